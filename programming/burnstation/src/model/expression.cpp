#include "burnstation/expression.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/strings.h"

namespace burnstation {

namespace {

int Priority(char op) {
    switch (op) {
    case '*':
    case '/': return 20;
    case '+':
    case '-': return 10;
    case '<':
    case '>': return 5;
    default: return 0;  // "("
    }
}

}  // namespace

int ExpressionToPostfix(const std::string& infix, std::string* postfix) {
    std::string out;
    std::string stack;
    int operands = 0;
    auto emitOperator = [&](char op) {
        if (operands < 2) return false;
        --operands;
        out += op;
        out += ',';
        return true;
    };
    for (size_t i = 0; i < infix.size();) {
        const char c = infix[i];
        if (c >= '0' && c <= '9') {
            size_t end = i;
            uint64_t value = 0;
            while (end < infix.size() && infix[end] >= '0' && infix[end] <= '9') {
                value = std::min<uint64_t>(value * 10 + uint64_t(infix[end] - '0'), uint64_t(1) << 40);
                ++end;
            }
            if (value > 0xFFFFFFFFu) return kExpressionOverflow;
            out += std::to_string(value) + ",";
            ++operands;
            i = end;
            continue;
        }
        if (c == 'N') {
            out += "N,";
            ++operands;
        } else if (c == '(') {
            stack += c;
        } else if (c == ')') {
            for (;;) {
                if (stack.empty()) return kExpressionFormat;
                const char top = stack.back();
                stack.pop_back();
                if (top == '(') break;
                if (!emitOperator(top)) return kExpressionFormat;
            }
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '<' || c == '>') {
            // A shift is written twice ("<<", ">>") and stands as one operator.
            if (c == '<' || c == '>') {
                if (i + 1 >= infix.size() || infix[i + 1] != c) return kExpressionFormat;
                ++i;
            }
            while (!stack.empty() && stack.back() != '(' && Priority(stack.back()) >= Priority(c)) {
                if (!emitOperator(stack.back())) return kExpressionFormat;
                stack.pop_back();
            }
            stack += c;
        } else {
            return kExpressionFormat;
        }
        ++i;
    }
    while (!stack.empty()) {
        if (stack.back() == '(' || !emitOperator(stack.back())) return kExpressionFormat;
        stack.pop_back();
    }
    if (operands != 1) return kExpressionFormat;
    out.pop_back();
    *postfix = out;
    return kExpressionOk;
}

int EvaluateExpressionList(uint32_t seed, uint32_t count, const std::string& postfix, std::vector<uint32_t>* values) {
    values->clear();
    std::vector<std::string> tokens;
    for (size_t at = 0; at <= postfix.size();) {
        const size_t comma = std::min(postfix.find(',', at), postfix.size());
        tokens.push_back(postfix.substr(at, comma - at));
        at = comma + 1;
    }
    uint32_t n = seed;
    std::vector<uint32_t> stack;
    for (uint32_t record = 0; record < count; ++record) {
        stack.clear();
        for (const std::string& t : tokens) {
            if (t == "N") {
                stack.push_back(n);
                continue;
            }
            if (!t.empty() && t[0] >= '0' && t[0] <= '9') {
                stack.push_back(uint32_t(std::strtoul(t.c_str(), nullptr, 10)));
                continue;
            }
            if (t.size() != 1 || stack.size() < 2) return kExpressionFormat;
            const uint32_t r = stack.back();
            stack.pop_back();
            uint32_t& l = stack.back();
            switch (t[0]) {
            case '+': l += r; break;
            case '-': l -= r; break;
            case '*': l *= r; break;
            case '/':
                // A user's expression may reach a zero divisor for some N; that ends the list.
                if (r == 0) return kExpressionOverflow;
                l /= r;
                break;
            case '<': l <<= (r & 31); break;
            case '>': l >>= (r & 31); break;
            default: return kExpressionFormat;
            }
        }
        if (stack.size() != 1) return kExpressionFormat;
        n = stack.back();
        values->push_back(n);
    }
    return kExpressionOk;
}

std::string ExpressionBackspace(const std::string& text) {
    if (text.size() >= 2 && (text.ends_with("<<") || text.ends_with(">>"))) return text.substr(0, text.size() - 2);
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

std::string CheckKeypadExpression(const std::string& text, std::string* postfix) {
    if (text.size() >= 65) return std::string("Expression is too long !") + " 64)";
    std::string out;
    switch (ExpressionToPostfix(text, &out)) {
    case kExpressionOk:
        if (postfix) *postfix = out;
        return {};
    case kExpressionOverflow: return "Overflow value !";
    default: return "Incorrect expression format !";
    }
}

std::string StepExpression(bool plus, const std::string& step) {
    if (step.empty() || step.size() > 3 || !std::all_of(step.begin(), step.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int k = std::atoi(step.c_str());
    if (k > 255) return {};
    return plat::StrPrintf(plus ? "N+%d" : "N-%d", k);
}

std::string StepOf(const std::string& expression) { return expression.size() > 2 ? expression.substr(2) : std::string(); }

std::string PreloadValueLine(int number, uint32_t value, int size, bool numbering) {
    static const char* const kForms[] = {"%02Xh", "%04Xh", "%06Xh", "%08Xh"};
    const int s = std::clamp(size, 1, 4);
    const uint32_t masked = s == 4 ? value : value & ((1u << (8 * s)) - 1);
    const std::string v = plat::StrPrintf(kForms[s - 1], unsigned(masked));
    return numbering ? plat::StrPrintf("%5d  :  ", number) + v : "  " + v;
}

void ClampPreloadRange(int count, int* start, int* end) {
    *end = std::clamp(*end, 1, std::max(count, 1));
    *start = std::clamp(*start, 1, *end);
}

bool ExportPreloadValues(UserDataSettings* s, const std::string& base,
                         const std::function<void(const std::string&, bool)>& saved) {
    bool all = true;
    for (size_t i = 0; i < kUserDataFields; ++i) {
        if (s->descriptors[i][0] != kUdPreload) continue;
        const std::vector<uint8_t>& v = s->values[i];
        const std::string bin = plat::StrPrintf("%s%d.BIN", base.c_str(), int(i));
        const std::string txt = plat::StrPrintf("%s%d.TXT", base.c_str(), int(i));
        std::string lines;
        for (size_t at = 0; at + 4 <= v.size(); at += 4)
            lines += plat::StrPrintf("%08Xh\n", unsigned(plat::GetU32LE(v.data() + at)));
        const bool binOk = plat::WriteFileAtomic(bin, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
        const bool txtOk = plat::WriteFileAtomic(txt, lines);
        s->preloadNames[i] = bin.substr(0, kPreloadNameSize - 1);
        if (saved) {
            saved(bin, binOk);
            saved(txt, txtOk);
        }
        all = all && binOk && txtOk;
    }
    return all;
}

}  // namespace burnstation
