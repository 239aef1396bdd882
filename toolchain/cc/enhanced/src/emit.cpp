// Template expansion: the text of a node as derived for a nonterminal, from its rule's template.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kcc/dag.h"
#include "kcc/enhanced/codegen.h"
#include "kcc/enhanced/emit.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/debugrec.h"
#include "kcc/driver.h"
#include "kcc/input.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::enhanced {
namespace {

EmitState g_state;

std::string Hex(const char* format, uint32_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

bool IsConstantText(const char* s) { return s && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '+' || s[0] == '-'); }

// "x[i]" splits into x and i. The names of the predefined RAM bytes ("[1A0H]") carry their
// address in hexadecimal.
bool Indexed(const std::string& name, std::string& base, int& index, bool hexIndex = false) {
    const size_t open = name.rfind('[');
    if (open == std::string::npos || name.back() != ']') return false;
    base = name.substr(0, open);
    index = static_cast<int>(std::strtol(name.c_str() + open + 1, nullptr, hexIndex ? 16 : 10));
    return true;
}

std::string ByteOfName(const std::string& name, int byte) {
    std::string base;
    int index = 0;
    if (Indexed(name, base, index)) return base + "[" + std::to_string(index + byte) + "]";
    return name + "[" + std::to_string(byte) + "]";
}

// The address of the `#pragma vector` entry whose handler's assembly name is `name` ("_" and the
// entry's name), or of the function `#pragma function` puts at a fixed ROM address; -1 for any
// other name.
int64_t PlacedAddressOf(const char* name, bool function) {
    if (name[0] == '\0') return -1;
    for (const PlacedFunction& v : Pragmas().vectors)
        if (v.name != nullptr && std::strcmp(v.name, name + 1) == 0) return v.address;
    // A function at a fixed address may live outside the program (no EXTERN names it): it is
    // called by its address.
    if (function)
        for (const PlacedFunction& v : Pragmas().functions)
            if (v.name != nullptr && std::strcmp(v.name, name + 1) == 0) return v.address;
    return -1;
}

std::string SymbolText(const CcSymbol* s, int mode) {
    if (!s) return mode == kModeNone ? "NULL" : "";
    const char* name = s->asmname ? s->asmname : (s->name ? s->name : "");
    const uint32_t v = s->value.u();
    switch (mode) {
    case kModeNegLow: return Hex("0%xH", (0u - v) & 0xFF);
    case kModeNegHigh: return Hex("0%xH", ((0u - v) >> 8) & 0xFF);
    case kModeFlipLowHex: return Hex("0%xH", (v & 0xFF) ^ 0x80);
    case kModeNone:
        // An interrupt handler is reached through its vector, as the interrupt reaches it: the
        // vector's code saves what the handler's return restores.
        if (const int64_t at = PlacedAddressOf(name, IsFunction(s->type)); at >= 0)
            return Hex("0%xH", static_cast<uint32_t>(at));
        break;
    default: break;
    }
    if (IsConstantText(name)) {
        switch (mode) {
        case kModeLow: return Hex("0%xh", v & 0xFF);
        case kModeHigh: return Hex("0%xh", (v >> 8) & 0xFF);
        case kModeThird: return Hex("0%xh", (v >> 16) & 0xFF);
        case kModeFourth: return Hex("0%xh", v >> 24);
        case kModeFlipHigh: return Hex("0%xH", ((v >> 8) & 0xFF) ^ 0x80);
        case kModeFlipLow: return Hex("0%x", (v & 0xFF) ^ 0x80);
        case kModeAddress: return std::string("OFFSET ") + name;
        default: break;
        }
    }
    // A `constant` array lives in program memory as the words after its label "l_" and its
    // name: its address is that label's.
    const bool programWords = ContainsConstant(s->type);
    const bool fileScope = s->scope == kLevelGlobal;
    if (programWords && mode == kModeHigh) {
        if (fileScope) return std::string("HIGH l_") + (s->name ? s->name : "");
        if (!IsArray(s->type)) return name + std::string("[1]");
    }
    std::string base;
    int index = 0;
    if (programWords && mode == kModeAddress && !Indexed(name, base, index))
        return std::string("OFFSET l_") + (fileScope && s->name ? s->name : name);
    switch (mode) {
    case kModeHigh:
    case kModeFlipHigh: return ByteOfName(name, 1);
    case kModeThird: return ByteOfName(name, 2);
    case kModeFourth: return ByteOfName(name, 3);
    case kModeAddress: {
        std::string base;
        int index = 0;
        if (Indexed(name, base, index, s->placement == 6))
            return index < 0 ? "OFFSET " + base + "\nADD A," + std::to_string(index)
                             : "OFFSET " + base + "[" + std::to_string(index) + "]";
        return std::string("OFFSET ") + name;
    }
    case kModeRomHigh: return std::to_string(((s->romindex - 1) >> 8) & 0xFF);
    case kModeRomLow: return std::to_string((s->romindex - 1) & 0xFF);
    case kModeBitRegister: {
        const std::string src = s->name ? s->name : "";
        return "[0" + (src.size() >= 3 ? src.substr(1, 2) : std::string()) + "H]";
    }
    case kModeBitNumber: {
        const std::string src = s->name ? s->name : "";
        return src.size() >= 5 ? src.substr(4, 1) : std::string();
    }
    default: return name;
    }
}

std::string ConstantText(const CcNode* p, int mode) {
    const CcSymbol* s = p->syms[0];
    uint32_t v = 0;
    if (s) {
        if (OpTypeCode(p->op) == kTcF) {
            const float f = static_cast<float>(s->value.d);
            std::memcpy(&v, &f, sizeof v);
        } else {
            v = s->value.u();
        }
    }
    switch (mode) {
    case kModeHigh: return Hex("0%xh", (v >> 8) & 0xFF);
    case kModeThird: return Hex("0%xh", (v >> 16) & 0xFF);
    case kModeFourth: return Hex("0%xh", v >> 24);
    // The sign bit flipped, whatever the sign: signed compares are done as unsigned ones of the
    // flipped high bytes.
    case kModeFlipHigh: return Hex("0%xh", ((v >> 8) & 0xFF) ^ 0x80);
    case kModeFlipLow: return Hex("0%xh", (v & 0xFF) ^ 0x80);
    default: return Hex("0%xh", v & 0xFF);
    }
}

int ModeOfLetter(char c) {
    switch (c) {
    case 'L': return kModeLow;
    case 'H': return kModeHigh;
    case 'M': return kModeThird;
    case 'U': return kModeFourth;
    case 'S': return kModeAddress;
    case 'P': return kModeRomHigh;
    case 'R': return kModeRomLow;
    case 'T': return kModeBitRegister;
    case 'V': return kModeBitNumber;
    default: return -1;
    }
}

// "%-" followed by neither L nor H: nothing is printed, and the character after the "-" is taken.
constexpr int kNoOperand = -2;

// The selector that starts at t (the character after "%"): its mode, with t left on the selector's
// last character; kNoOperand for a lone "%-"; -1 when no selector starts there.
int Selector(const char*& t) {
    switch (*t) {
    case '~':
        if (t[1] == 'H' || t[1] == 'L') return *++t == 'H' ? kModeFlipHigh : kModeFlipLowHex;
        return kModeFlipLow;
    case '-':
        if (t[1] == 'H' || t[1] == 'L') return *++t == 'H' ? kModeNegHigh : kModeNegLow;
        if (t[1]) ++t;
        return kNoOperand;
    default: return ModeOfLetter(*t);
    }
}

void Expand(CcNode* p, int32_t nt, int mode, std::string& out, const char* text = nullptr);

// The characters of a template that are not copied as they stand (and its end).
constexpr auto kTemplateMark = [] {
    std::array<bool, 256> m{};
    for (unsigned char c : {'\0', '?', '=', '!', '[', '%'}) m[c] = true;
    return m;
}();

// Operand k of the rule, printed through its own rule for the leaf's nonterminal.
void Operand(int32_t rule, CcNode* const* kids, int k, int mode, std::string& out) {
    if (k < 0 || k > 9) return;
    const int16_t* leaves = kRules[rule].leaves;
    for (int i = 0; i <= k; ++i)
        if (!leaves[i]) return;
    Expand(kids[k], leaves[k], mode, out);
}

// The outermost program-memory table a node's address refers to: symbol 0 of a table address
// (or of a register variable that holds one) climbs its table links; any other node looks in
// kid 1, then kid 0.
const CcSymbol* ConstTable(const CcNode* p) {
    if (p == nullptr) return nullptr;
    const int g = OpGeneric(p->op), t = OpTypeCode(p->op);
    const bool holder = ((g == kADDRM || g == kADDRX || g == kVREGC || g == kVREGM) && t == kTcP) ||
                        (g == kADDRC && (t == kTcP || t == kTcB));
    if (holder) {
        const CcSymbol* s = p->syms[0];
        while (s != nullptr && s->owner != nullptr) s = s->owner;
        return s != nullptr && s->name != nullptr ? s : nullptr;
    }
    if (const CcSymbol* s = ConstTable(p->kids[1])) return s;
    return ConstTable(p->kids[0]);
}

// "l_" and the name of that table.
std::string TableLabel(const CcNode* p) {
    const CcSymbol* table = ConstTable(p);
    if (table == nullptr) {
        FormatTo(ErrStream(), "getconstlabel - fails %d\n", static_cast<int32_t>(p->op));
        FatalInternal("emitasm()");
    }
    return std::string("l_") + table->name;
}

void Expand(CcNode* p, int32_t nt, int mode, std::string& out, const char* text) {
    if (p != nullptr && p->op == 0) {
        // A scope marker of the forest.
        OutPrint("%s", out.c_str());
        out.clear();
        EmitScopePragma(p->debugScope[1], p->debugScope[2]);
        return;
    }
    p = RecomputedValueOf(p, nt);
    const int32_t rule = GetRule(p, nt);
    const char* t = text != nullptr ? text : kRules[rule].templ;
    while (t[0] == '&' && t[1]) {
        const char c = t[1];
        if (c == 'b') g_state.wideScratch = true;
        if (c >= 'a' && c - 0x60 > g_state.scratchCount) g_state.scratchCount = c - 0x60;
        t += 2;
    }
    if (kRules[rule].isInstruction && p->Has(kNodeEmitted)) {
        const CcSymbol* r = p->syms[2];
        const std::string name = r && r->asmname ? r->asmname : "";
        switch (mode) {
        case kModeHigh: out += name + "[1]"; break;
        case kModeAddress: out += "OFFSET " + name; break;
        case kModeThird: out += name + "[2]"; break;
        case kModeFourth: out += name + "[3]"; break;
        default: out += name; break;
        }
        return;
    }
    if (*t == '#' || *t == '@') {
        if (g_state.special) g_state.special(p, *t == '#' ? -1 : std::atoi(t + 1), out);
        return;
    }
    if (*t == '+') ++t;
    CcNode* kids[4] = {};
    RuleKids(p, rule, kids);
    auto sameRegister = [&] { return p->syms[2] && p->kids[0] && p->syms[2] == p->kids[0]->syms[2]; };
    for (; *t; ++t) {
        // The characters up to the next one that means something are copied at once.
        const char* run = t;
        while (!kTemplateMark[static_cast<unsigned char>(*t)]) ++t;
        if (t != run) out.append(run, static_cast<size_t>(t - run));
        if (!*t) break;
        const char c = *t;
        if (c == '?') {
            if (sameRegister()) {
                while (*t && *t != '\n') ++t;
                if (!*t) break;
            }
            continue;
        }
        if (c == '=') {
            g_state.label = NewLabelNumbers(1);
            continue;
        }
        if (c == '!') {
            if (t[1] >= '1' && t[1] <= '5') ++t;
            continue;
        }
        // The templates name the table pointer's high byte [1Fh]; the chip's own address is used.
        if (c == '[' && std::strncmp(t + 1, "1F", 2) == 0 && (t[3] == 'h' || t[3] == 'H') && t[4] == ']') {
            out += Hex("[0%02XH]", static_cast<uint32_t>(Settings().tableHigh) & 0xFF);
            t += 4;
            continue;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        const char e = *++t;
        if (!e) break;
        if (e >= '0' && e <= '9') {
            Operand(rule, kids, e - '0', mode, out);
        } else if (e >= 'a' && e <= 'd') {
            out += SymbolText(p->syms[e - 'a'], mode);
        } else if (e == 'A') {
            out += std::to_string(p->syms[0] ? p->syms[0]->romindex - 1 : -1);
        } else if (e == 'B') {
            out += std::to_string(g_state.label);
        } else if (e == 'C') {
            out += ConstantText(p, mode);
        } else if (e == 'D') {
            out += TableLabel(p);
        } else if (e == 'F') {
            out += std::to_string(g_state.frameSize);
        } else if (const int m = Selector(t); m >= 0) {
            if (t[1]) Operand(rule, kids, *++t - '0', m, out);
        } else if (m == -1) {
            out += e;
        }
    }
}

void SurveyOperand(int32_t rule, CcNode* const* kids, int k, int mode) {
    if (k < 0 || k > 9) return;
    const int16_t* leaves = kRules[rule].leaves;
    for (int i = 0; i <= k; ++i)
        if (!leaves[i]) return;
    SurveyTemplate(kids[k], leaves[k], mode);
}

} // namespace

EmitState& Emission() { return g_state; }

std::string ExpandTemplate(CcNode* p, int32_t nt, int mode) {
    std::string out;
    Expand(p, nt, mode, out);
    return out;
}

std::string ExpandTemplateText(CcNode* p, int32_t nt, const char* text, int mode) {
    std::string out;
    Expand(p, nt, mode, out, text);
    return out;
}

void EmitTemplate(CcNode* p, int32_t nt, int mode) {
    if (g_state.survey) {
        SurveyTemplate(p, nt, mode);
        return;
    }
    const std::string text = ExpandTemplate(p, nt, mode);
    WriteText(text.c_str(), OutStream(), nullptr);
}

void SurveyTemplate(CcNode* p, int32_t nt, int mode) {
    if (p == nullptr || p->op == 0) return;
    p = RecomputedValueOf(p, nt);
    const int32_t rule = GetRule(p, nt);
    const char* t = kRules[rule].templ;
    while (t[0] == '&' && t[1]) {
        const char c = t[1];
        if (c == '1') g_state.surveyPointer0 = true;
        else if (c == '2') g_state.surveyPointer1 = true;
        else if (c >= 'a') {
            g_state.surveyScratch = std::max(g_state.surveyScratch, c - 0x60);
            g_state.surveyScratchMax = std::max(g_state.surveyScratchMax, c - 0x60);
        }
        t += 2;
    }
    const char* body = t[0] == '!' ? t + 1 : t;
    if (*body == '@') {
        // The numbered sequences carry no marks of their own: those that store through [02H] aim
        // memory pointer 1 at the destination, and the table pointer's load leaves its high byte
        // for readers that keep it in RH.
        const int code = std::atoi(body + 1);
        if (code == 24 || code == 28 || code == 29) g_state.surveyPointer1 = true;
        if (code == 22) {
            g_state.surveyScratch = std::max(g_state.surveyScratch, 1);
            g_state.surveyScratchMax = std::max(g_state.surveyScratchMax, 1);
        }
        return;
    }
    if (*body == '#') return;
    if (kRules[rule].isInstruction && p->Has(kNodeEmitted)) return;
    CcNode* kids[4] = {};
    RuleKids(p, rule, kids);
    for (; *t; ++t) {
        if (*t != '%' || !t[1]) continue;
        const char e = *++t;
        if (e >= '0' && e <= '9') {
            SurveyOperand(rule, kids, e - '0', mode);
        } else if (const int m = Selector(t); m >= 0 && t[1]) {
            const char d = *++t;
            if (d >= '0' && d <= '9') SurveyOperand(rule, kids, d - '0', m);
        }
    }
}

} // namespace kcc::enhanced
