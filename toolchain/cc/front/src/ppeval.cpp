// The "#if" expression evaluator.
#include "preprocessor.h"

#include <cstring>

namespace kcc::pp {

namespace {

// Arithmetic is done on 32 bits, with the sign kept as a flag beside the bits. The undefined flag
// marks a result that depends on a division by zero; it travels with the value so that an operand
// which does not matter can drop it.
struct Value {
    uint32_t v = 0;
    bool isUnsigned = false;
    bool undefined = false;
};

} // namespace

// Evaluates the tokens from index i with two stacks, operators and values, and returns whether the
// result is nonzero. A malformed expression is reported and gives false, so DoIf and DoElif treat
// it as a condition that does not hold. For "1 + 2 * 3" the "*" binds tighter than the waiting
// "+", so both stay stacked until the end, where 2 * 3 is reduced first and then 1 + 6.
bool Preprocessor::Eval(const Row& row, size_t i) {
    // defined NAME and defined(NAME) become 1 or 0 before the expansion.
    Row r;
    for (size_t k = i; k < row.size() && row[k].type != T::NewLine && row[k].type != T::End; k++) {
        const Tok& t = row[k];
        // This has to come before Expand, which would otherwise replace the tested name by its
        // body.
        if (t.type == T::Name && t.text == "defined") {
            size_t n = k + 1;
            bool paren = false;
            if (n < row.size() && row[n].type == T::LParen) {
                paren = true;
                n++;
            }
            bool ok = n < row.size() && row[n].type == T::Name;
            if (ok && paren) ok = n + 1 < row.size() && row[n + 1].type == T::RParen;
            if (!ok) {
                Error(1014, 114);
                return false;
            }
            Entry* e = Find(row[n].text);
            Tok v;
            v.type = T::Number;
            v.ws = t.ws;
            v.text = e != nullptr && (e->flags & (kDefined | kBuiltin)) != 0 ? "1" : "0";
            r.push_back(v);
            // Moves to the last token of the operator; the loop's own increment then steps past
            // it.
            k = paren ? n + 1 : n;
            continue;
        }
        r.push_back(t);
    }
    // The copy loop stopped before the line end, so the row needs its terminator back before it is
    // expanded.
    r.push_back(NewLineTok());
    Expand(&r, 0, false);

    enum Prio { kComma = 1, kCond = 2, kLor = 3, kLand = 4, kBor = 5, kXor = 6, kBand = 7, kEqu = 8, kRel = 9, kShift = 10, kAdd = 11, kMul = 12, kUnary = 13 };
    struct Op {
        T type;
        int prio;
    };
    std::vector<Op> ops;
    std::vector<Value> vals;
    bool failed = false;
    // Only the first error is reported. After it the stacks may be out of step, so the loops that
    // reduce test failed before they go on.
    auto fail = [&](int code, uint32_t id, std::vector<PArg> args = {}) {
        if (!failed) Error(code, id, args);
        failed = true;
    };
    auto binaryPrio = [](T t) -> int {
        switch (t) {
        case T::Comma: return kComma;
        case T::Question: return kCond;
        case T::OrOr: return kLor;
        case T::AndAnd: return kLand;
        case T::Or: return kBor;
        case T::Caret: return kXor;
        case T::And: return kBand;
        case T::Eq: case T::Neq: return kEqu;
        case T::Lt: case T::Gt: case T::Leq: case T::Geq: return kRel;
        case T::LShift: case T::RShift: return kShift;
        case T::Plus: case T::Minus: return kAdd;
        case T::Star: case T::Slash: case T::Percent: return kMul;
        default: return 0;
        }
    };
    // The operators of #if expressions; any other token is a bad operator there.
    auto isOperator = [&](T t) {
        return binaryPrio(t) > 0 || t == T::Colon || t == T::LParen || t == T::RParen || t == T::Tilde || t == T::Not;
    };
    // Applies the operator on top of the stack.
    auto reduce = [&]() {
        Op op = ops.back();
        ops.pop_back();
        // An opening parenthesis or "?" still on the stack when it is reduced never met its
        // partner.
        if (op.type == T::LParen || op.type == T::Question) {
            fail(op.type == T::Question ? 1028 : 1046, op.type == T::Question ? 128 : 146);
            return;
        }
        if (op.type == T::Comma) {
            fail(1041, 141);
            return;
        }
        if (op.type == T::UMinus || op.type == T::Tilde || op.type == T::Not) {
            if (vals.empty()) {
                fail(1046, 146);
                return;
            }
            Value& a = vals.back();
            // Subtracting from unsigned zero wraps, so -1 becomes 0xFFFFFFFF, and the operand
            // keeps its signedness.
            if (op.type == T::UMinus) a.v = 0u - a.v;
            else if (op.type == T::Tilde) a.v = ~a.v;
            else {
                a.v = a.v == 0 ? 1 : 0;
                a.isUnsigned = false;
            }
            return;
        }
        // The values were pushed as condition, first arm, second arm, so they come off in reverse.
        // The result is unsigned if either arm is, whichever is chosen. An undefined arm that is
        // not chosen is dropped: "1 ? 2 : 1/0" gives 2.
        if (op.type == T::Colon) {
            if (vals.size() < 3) {
                fail(1046, 146);
                return;
            }
            Value b = vals.back();
            vals.pop_back();
            Value a = vals.back();
            vals.pop_back();
            Value c = vals.back();
            vals.pop_back();
            Value res = c.v != 0 ? a : b;
            res.isUnsigned = a.isUnsigned || b.isUnsigned;
            if (c.undefined) res.undefined = true;
            vals.push_back(res);
            return;
        }
        if (vals.size() < 2) {
            fail(1046, 146);
            return;
        }
        Value b = vals.back();
        vals.pop_back();
        Value a = vals.back();
        vals.pop_back();
        Value res;
        bool uns = a.isUnsigned || b.isUnsigned;
        res.isUnsigned = uns;
        res.undefined = a.undefined || b.undefined;
        int32_t sa = static_cast<int32_t>(a.v), sb = static_cast<int32_t>(b.v);
        auto truth = [&](bool x) {
            res.v = x ? 1 : 0;
            res.isUnsigned = false;
        };
        switch (op.type) {
        case T::OrOr:
            truth(a.v != 0 || b.v != 0);
            // Both operands have already been computed, so short-circuiting is imitated through
            // the flag: the result is undefined only if the other side does not settle it. "1 ||
            // 1/0" is 1, while "0 || 1/0" stays undefined.
            res.undefined = (a.undefined && (b.undefined || b.v == 0)) || (!a.undefined && a.v == 0 && b.undefined);
            break;
        case T::AndAnd:
            truth(a.v != 0 && b.v != 0);
            // The mirror case: a defined zero on either side settles the result, so "0 && 1/0" is
            // simply 0.
            res.undefined = (a.undefined && (b.undefined || b.v != 0)) || (!a.undefined && a.v != 0 && b.undefined);
            break;
        case T::Or: res.v = a.v | b.v; break;
        case T::Caret: res.v = a.v ^ b.v; break;
        case T::And: res.v = a.v & b.v; break;
        case T::Eq: truth(a.v == b.v); break;
        case T::Neq: truth(a.v != b.v); break;
        // One unsigned operand makes the whole comparison unsigned: "-1 < 0" is true, but "-1 <
        // 0u" compares 0xFFFFFFFF with 0 and is false.
        case T::Lt: truth(uns ? a.v < b.v : sa < sb); break;
        case T::Gt: truth(uns ? a.v > b.v : sa > sb); break;
        case T::Leq: truth(uns ? a.v <= b.v : sa <= sb); break;
        case T::Geq: truth(uns ? a.v >= b.v : sa >= sb); break;
        case T::LShift:
            // Shifting a 32-bit value by 32 or more is undefined in C++, so such counts get an
            // explicit result. The count is read as unsigned, so a negative one lands here too.
            res.v = b.v >= 32 ? 0 : a.v << b.v;
            break;
        case T::RShift:
            // A long right shift leaves only copies of the sign: "-8 >> 40" gives all ones, which
            // is -1, and a nonnegative or unsigned value gives 0.
            if (b.v >= 32)
                res.v = (uns || sa >= 0) ? 0 : 0xFFFFFFFFu;
            else
                res.v = uns ? a.v >> b.v : static_cast<uint32_t>(sa >> b.v);
            break;
        case T::Plus: res.v = a.v + b.v; break;
        case T::Minus: res.v = a.v - b.v; break;
        case T::Star: res.v = a.v * b.v; break;
        case T::Slash:
        case T::Percent:
            // Division by zero does not fail at once, since an enclosing "&&", "||" or "?:" may
            // still discard it. It is reported at the end if the flag survives.
            if (b.v == 0) {
                res.undefined = true;
                res.v = 0;
            } else if (uns) {
                res.v = op.type == T::Slash ? a.v / b.v : a.v % b.v;
            } else if (sb == -1) {
                // The quotient of the most negative value and -1 wraps as the hardware does.
                res.v = op.type == T::Slash ? 0u - a.v : 0;
            } else {
                res.v = static_cast<uint32_t>(op.type == T::Slash ? sa / sb : sa % sb);
            }
            break;
        default:
            fail(1041, 141);
            break;
        }
        vals.push_back(res);
    };
    auto number = [&](const Tok& t) -> Value {
        Value v;
        const std::string& s = t.text;
        uint32_t base = 10;
        size_t p = 0;
        // The prefix picks the base. A lone "0" takes the octal path and still gives 0.
        if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            p = 2;
        } else if (s[0] == '0') {
            base = 8;
        }
        for (; p < s.size(); p++) {
            char c = s[p];
            if (!IsHexDigit(c)) break;
            uint32_t d = static_cast<uint32_t>(HexValue(c));
            // Every hexadecimal digit is read whatever the base, so a digit too large for it is
            // caught here: "09" is octal and fails on the 9.
            if (d >= base) {
                fail(3004, 604, {t.text});
                return v;
            }
            // Values past 32 bits wrap, so 4294967297 becomes 1.
            v.v = v.v * base + d;
        }
        for (; p < s.size(); p++) {
            char c = s[p];
            // "u" makes the value unsigned; "l" is accepted without effect, so "10UL" is an
            // unsigned 10.
            if (c == 'u' || c == 'U')
                v.isUnsigned = true;
            else if (c != 'l' && c != 'L') {
                fail(1030, 130, {t.text});
                return v;
            }
        }
        return v;
    };
    auto charValue = [&](const Tok& t) -> Value {
        Value v;
        std::string_view s = t.text;
        if (!s.empty() && s[0] == 'L') {
            fail(3006, 606);
            s.remove_prefix(1);
        }
        if (s.size() < 2) return v;
        std::string_view body = s.substr(1, s.size() - 1);
        // The closing quote is removed only if present, so a constant that lacks it keeps its last
        // character.
        if (!body.empty() && body.back() == '\'') body.remove_suffix(1);
        if (body.empty()) {
            fail(1031, 131);
            return v;
        }
        std::vector<uint32_t> chars;
        for (size_t p = 0; p < body.size();) {
            unsigned char c = static_cast<unsigned char>(body[p]);
            if (c != '\\') {
                chars.push_back(c);
                p++;
                continue;
            }
            p++;
            if (p >= body.size()) break;
            char e = body[p];
            if (e >= '0' && e <= '7') {
                uint32_t n = 0;
                // At most three octal digits belong to one escape: '\101' is 65, while '\1012'
                // holds two characters and fails below.
                for (int k = 0; k < 3 && p < body.size() && body[p] >= '0' && body[p] <= '7'; k++, p++)
                    n = n * 8 + static_cast<uint32_t>(body[p] - '0');
                chars.push_back(n);
                continue;
            }
            if (e == 'x') {
                uint32_t n = 0;
                // Hexadecimal escapes have no length limit, so the mask holds the running value to
                // 20 bits and the multiplication cannot overflow.
                for (p++; p < body.size() && IsHexDigit(body[p]); p++) n = (n * 16 + static_cast<uint32_t>(HexValue(body[p]))) & 0xFFFFF;
                chars.push_back(n);
                continue;
            }
            // The two tables run in parallel: "n" is at index 2 of the first, and index 2 of the
            // second holds 10. They must be changed together.
            const char* from = "bfnrtv'\"?\\";
            const uint32_t to[] = {8, 12, 10, 13, 9, 11, 39, 34, 63, 92};
            const char* f = std::strchr(from, e);
            // strchr also matches the terminating zero, which would index past the end of the
            // second table, so a zero character is excluded separately.
            if (f == nullptr || e == '\0') {
                fail(3008, 608);
                chars.push_back(static_cast<unsigned char>(e));
            } else {
                chars.push_back(to[f - from]);
            }
            p++;
        }
        if (chars.size() > 1) fail(3009, 609);
        if (!chars.empty()) {
            v.v = chars[0];
            if (v.v > 127) fail(3010, 610);
        }
        return v;
    };

    // The flag tells whether an operand or an operator is expected next. It separates unary minus
    // from subtraction and catches two operands, or two binary operators, in a row.
    bool operand = true;
    for (size_t k = 0; k < r.size() && !failed; k++) {
        const Tok& t = r[k];
        if (t.type == T::NewLine || t.type == T::End) break;
        if (operand) {
            switch (t.type) {
            case T::Number:
                vals.push_back(number(t));
                operand = false;
                break;
            case T::CharConst:
                vals.push_back(charValue(t));
                operand = false;
                break;
            case T::Name:
                // A name that is left after expansion is not a macro and counts as a signed 0.
                vals.push_back(Value{});
                operand = false;
                break;
            case T::String:
                fail(1034, 134);
                break;
            case T::LParen:
                // Priority 0 lies below every binary operator, so the priority loops stop at the
                // parenthesis and cannot reduce past it. An operand is still expected after it.
                ops.push_back({T::LParen, 0});
                break;
            case T::Minus:
                // Prefix operators are pushed without reducing anything, so the one nearest the
                // operand is applied first.
                ops.push_back({T::UMinus, kUnary});
                break;
            case T::Tilde:
            case T::Not:
                ops.push_back({t.type, kUnary});
                break;
            // Unary plus changes nothing and is not stacked.
            case T::Plus:
                break;
            case T::Star:
            case T::And:
                fail(1004, 104);
                break;
            default:
                if (isOperator(t.type))
                    fail(1040, 140);
                else
                    fail(1005, 105, {t.text});
                break;
            }
            continue;
        }
        int prio = binaryPrio(t.type);
        // Waiting operators of equal or higher priority are applied first, so in "8 - 3 - 2" the
        // second minus reduces 8 - 3 to 5 before it is pushed.
        if (prio > 0) {
            // Left to right, except ?: which groups to the right.
            if (t.type == T::Question) {
                while (!failed && !ops.empty() && ops.back().prio > kCond) reduce();
            } else {
                while (!failed && !ops.empty() && ops.back().prio >= prio) reduce();
            }
            ops.push_back({t.type, prio});
            operand = true;
            continue;
        }
        if (t.type == T::Colon) {
            while (!failed && !ops.empty() && ops.back().prio > kCond) reduce();
            if (failed) break;
            if (ops.empty() || ops.back().type != T::Question) {
                fail(1028, 128);
                break;
            }
            // The waiting "?" becomes the ":" that reduce applies, and it keeps its priority. A
            // "?" that never meets a colon keeps its type and is reported there.
            ops.back().type = T::Colon;
            operand = true;
            continue;
        }
        if (t.type == T::RParen) {
            while (!failed && !ops.empty() && ops.back().type != T::LParen) reduce();
            if (failed) break;
            if (ops.empty()) {
                fail(1040, 140);
                break;
            }
            // Only the parenthesis is removed. Its value stays on the stack and the operand flag
            // stays false, so an operator must follow.
            ops.pop_back();
            continue;
        }
        if (isOperator(t.type) || t.type == T::Number || t.type == T::Name || t.type == T::CharConst ||
            t.type == T::String)
            fail(1040, 140);
        else
            fail(1005, 105, {t.text});
    }
    // An operand is still due here for an empty expression as well as for one that ends in an
    // operator, such as "1 +".
    if (!failed && operand) fail(1040, 140);
    while (!failed && !ops.empty()) reduce();
    if (!failed && vals.size() != 1) fail(1046, 146);
    if (failed) return false;
    if (vals[0].undefined) {
        Error(1027, 127);
        return false;
    }
    return vals[0].v != 0;
}

} // namespace kcc::pp
