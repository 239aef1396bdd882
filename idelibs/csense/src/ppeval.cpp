// The condition of #if, #elif, #eval, #ifdef and #ifndef: operator precedence over two fixed
// stacks, in 32-bit values that carry a type (signed, unsigned or undefined).
#include <cstdint>

#include "ppinternal.h"

namespace csense::pp {

namespace {

// Decides a preprocessor condition from a row of tokens. EvaluateCondition settles #ifdef and
// #ifndef with one name lookup; for other conditions it expands the row in place, then walks its
// tokens once, tracking whether an operand or an operator is due. Values and operators wait on
// separate stacks, and Reduce applies a waiting operator when the next operator, a closing
// parenthesis or the end of the row shows that its operands are complete. Failures inside the
// stacks leave as a thrown Outcome, which EvaluateCondition turns into its result.
enum ValueType { kSigned = 0, kUnsigned = 1, kUndefined = 2 };
// The bits are kept unsigned so that sums and products wrap at 32 bits without undefined
// behaviour; type says how to read them. A default Value is a signed 0, which is what a plain name
// left after expansion counts for.
struct Value {
    uint32_t v = 0;
    int type = kSigned;
};

// A higher priority binds tighter. Reduce pops a right operand only for arity 2, so the 0 of
// TkNegate still means one operand. cls picks the branch in Apply, and class 0 cannot be applied.
struct OpInfo {
    int priority = 0;
    int arity = 0;
    int cls = 0;
};

OpInfo Info(int kind) {
    switch (kind) {
    case TkLParen:
    case TkRParen: return {3, 0, 0};
    // The comma can be stacked, but its class 0 makes Reduce give up on it, so 1,2 is false.
    case TkComma: return {4, 2, 0};
    case TkQuestion:
    case TkColon: return {5, 2, 4};
    case TkOrOr: return {6, 2, 3};
    case TkAndAnd: return {7, 2, 3};
    case TkOr: return {8, 2, 2};
    case TkCaret: return {9, 2, 2};
    case TkAmp: return {10, 2, 2};
    case TkEq:
    case TkNe: return {11, 2, 1};
    case TkLe:
    case TkGe:
    case TkLt:
    case TkGt: return {12, 2, 1};
    case TkShl:
    case TkShr: return {13, 2, 5};
    case TkPlus:
    case TkMinus: return {14, 2, 2};
    case TkStar:
    case TkSlash:
    case TkPercent: return {15, 2, 2};
    case TkTilde:
    case TkNot:
    case TkDefined: return {16, 1, 6};
    case TkNegate: return {16, 0, 6};
    default: return {};
    }
}

// A failure that decides the condition: syntax errors make it true, the others false.
struct Outcome {
    // -1 stands for a syntax error and makes EvaluateCondition return 1; a 0 is returned as it is.
    int value;
};

struct Evaluator {
    Value vals[32];
    int nv = 0;
    int ops[32];
    // Slot 0 is kept for the TkEnd at the bottom, so 1 means empty and 31 operators and open
    // parentheses fit.
    int no = 1;

    void PushValue(Value v) {
        if (nv >= 32) {
            Report("Eval botch (stack overflow)", 1);
            throw Outcome{0};
        }
        vals[nv++] = v;
    }
    void PushOp(int k) {
        if (no >= 32) {
            Report("Eval botch (stack overflow)", 1);
            throw Outcome{0};
        }
        ops[no++] = k;
    }
    Value Pop() {
        if (nv <= 0) {
            Report("Botch in #if/#elsif", 1);
            throw Outcome{0};
        }
        return vals[--nv];
    }

    // Binary operators group from the left (leftAssoc), the conditional from the right.
    void Reduce(int p, bool leftAssoc = false) {
        // In 8-3-2 the equal priorities reduce 8-3 to 5 before the second minus is stacked, giving
        // 3. For ? and : equal priorities wait, so a ? b : c ? d : e is settled from the right.
        while (no > 1 && (leftAssoc ? p <= Info(ops[no - 1]).priority : p < Info(ops[no - 1]).priority)) {
            int op = ops[--no];
            OpInfo info = Info(op);
            if (info.cls == 0) {
                Report("Syntax error in #if/#endif", 0);
                throw Outcome{0};
            }
            Value right{}, left{};
            // The right operand was pushed last, so it comes off first. For a unary operator it
            // stays a signed 0 and cannot change the result's type.
            if (info.arity == 2) right = Pop();
            left = Pop();
            PushValue(Apply(op, info.cls, left, right));
        }
    }

    Value Apply(int op, int cls, Value l, Value r) {
        Value out;
        bool undef = l.type == kUndefined || r.type == kUndefined;
        // One unsigned operand makes the comparison unsigned: -1 < 1u compares 0xFFFFFFFF with 1
        // and is false, while -1 < 1 is true.
        bool uns = l.type == kUnsigned || r.type == kUnsigned;
        auto sv = [](uint32_t x) { return static_cast<int32_t>(x); };
        switch (cls) {
        case 1: {
            bool b = false;
            switch (op) {
            case TkEq: b = l.v == r.v; break;
            case TkNe: b = l.v != r.v; break;
            case TkLt: b = uns ? l.v < r.v : sv(l.v) < sv(r.v); break;
            case TkGt: b = uns ? l.v > r.v : sv(l.v) > sv(r.v); break;
            case TkLe: b = uns ? l.v <= r.v : sv(l.v) <= sv(r.v); break;
            case TkGe: b = uns ? l.v >= r.v : sv(l.v) >= sv(r.v); break;
            default: break;
            }
            out.v = b ? 1 : 0;
            out.type = undef ? kUndefined : kSigned;
            return out;
        }
        case 2: {
            out.type = undef ? kUndefined : uns ? kUnsigned : kSigned;
            switch (op) {
            case TkOr: out.v = l.v | r.v; break;
            case TkCaret: out.v = l.v ^ r.v; break;
            case TkAmp: out.v = l.v & r.v; break;
            case TkPlus: out.v = l.v + r.v; break;
            case TkMinus: out.v = l.v - r.v; break;
            case TkStar: out.v = l.v * r.v; break;
            case TkSlash:
            case TkPercent:
                // Division by zero does not stop the evaluation: 5/0 gives 5 marked undefined,
                // which && or || may still discard.
                if (r.v == 0) {
                    out.v = l.v;
                    out.type = kUndefined;
                } else if (out.type == kUnsigned) {
                    out.v = op == TkSlash ? l.v / r.v : l.v % r.v;
                } else if (sv(l.v) == INT32_MIN && sv(r.v) == -1) {
                    out.v = op == TkSlash ? l.v : 0;
                } else {
                    out.v = static_cast<uint32_t>(op == TkSlash ? sv(l.v) / sv(r.v) : sv(l.v) % sv(r.v));
                }
                break;
            default: break;
            }
            return out;
        }
        // Both sides are already computed, so the short circuit only concerns the undefined mark:
        // 0 && 1/0 is a plain 0, but 1 && 1/0 stays undefined.
        case 3:
            if (op == TkAndAnd) {
                if (l.type == kUndefined) return {l.v, kUndefined};
                if (l.v == 0) return {0, kSigned};
                if (r.type == kUndefined) return {l.v, kUndefined};
                return {r.v != 0 ? 1u : 0u, kSigned};
            }
            if (l.type == kUndefined) return {l.v, kUndefined};
            if (l.v != 0) return {1, kSigned};
            if (r.type == kUndefined) return {0, kUndefined};
            return {r.v != 0 ? 1u : 0u, kSigned};
        case 4: {
            if (op == TkQuestion) {
                Report("Eval botch (unknown operator)", 1);
                throw Outcome{0};
            }
            if (no <= 1 || ops[no - 1] != TkQuestion) {
                Report("Bad ?: in #if/endif", 1);
                return l;
            }
            --no;
            // Reduce has popped both branches, so the condition is now on top. For 1 ? 2 : 3, l is
            // 2, r is 3, cond is 1 and the result is 2.
            Value cond = Pop();
            return cond.v != 0 ? l : r;
        }
        case 5: {
            out.type = undef ? kUndefined : l.type;
            // C++ leaves shifts by 32 or more undefined, so only the low five bits count: 1 << 33
            // shifts by 1 and gives 2.
            unsigned n = r.v & 31;
            if (op == TkShl)
                out.v = l.v << n;
            else
                out.v = l.type == kUnsigned ? l.v >> n : static_cast<uint32_t>(sv(l.v) >> n);
            return out;
        }
        case 6:
            switch (op) {
            case TkNegate: return {0u - l.v, l.type};
            case TkTilde: return {~l.v, l.type};
            case TkNot: return {l.v == 0 ? 1u : 0u, l.type == kUndefined ? kUndefined : kSigned};
            // TkDefined changes nothing here, because its operand became 0 or 1 when it was
            // pushed.
            default: return l;
            }
        default: break;
        }
        return l;
    }
};

// Recognises the $n$ tokens that expansion puts around a macro use; they carry positions and are
// skipped as operands.
bool IsMarker(const PpToken& t) { return t.len >= 2 && t.text[0] == '$' && t.text[t.len - 1] == '$'; }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Value NumberValue(const PpToken& t) {
    std::string_view s = t.view();
    size_t i = 0;
    unsigned base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (!s.empty() && s[0] == '0') {
        base = 8;
        i = 1;
    }
    uint32_t v = 0;
    Value out;
    for (; i < s.size(); ++i) {
        int d = DigitValue(s[i]);
        if (d < 0) break;
        // DigitValue takes a to f in every base, so a digit too large for the base is reported but
        // still added: 08 gives 8.
        if (static_cast<unsigned>(d) >= base) Report("Bad digit in number %t", 0);
        v = v * base + static_cast<uint32_t>(d);
    }
    // Hex and octal numbers with the top bit set become unsigned, decimal ones do not: 0xFFFFFFFF
    // > 0 is true, but 4294967295 > 0 compares -1 with 0 and is false.
    if (v >= 0x80000000u && base != 10) out.type = kUnsigned;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == 'u' || c == 'U')
            out.type = kUnsigned;
        else if (c == 'l' || c == 'L')
            ;
        else {
            Report("Bad number %t in #if/#elsif", 1);
            break;
        }
    }
    out.v = v;
    return out;
}

Value CharValue(const PpToken& t) {
    std::string_view s = t.view();
    size_t i = 0;
    if (!s.empty() && s[0] == 'L') {
        Report("Wide char constant value undefined", 0);
        ++i;
    }
    ++i;  // the opening quote
    size_t end = s.size() && s.back() == '\'' ? s.size() - 1 : s.size();
    if (i >= end) {
        Report("Empty character constant", 1);
        return {0, kSigned};
    }
    uint32_t v = 0;
    if (s[i] != '\\') {
        // The cast keeps a byte above 127 positive whatever the signedness of char.
        v = static_cast<unsigned char>(s[i++]);
    } else {
        ++i;
        char c = i < end ? s[i] : 0;
        if (c >= '0' && c <= '7') {
            // Takes at most three octal digits: '\101' is 1*64 + 0*8 + 1 = 65.
            for (int n = 0; n < 3 && i < end && s[i] >= '0' && s[i] <= '7'; ++n) v = v * 8 + static_cast<uint32_t>(s[i++] - '0');
        } else if (c == 'x') {
            ++i;
            while (i < end && DigitValue(s[i]) >= 0) v = v * 16 + static_cast<uint32_t>(DigitValue(s[i++]));
        } else {
            ++i;
            switch (c) {
            case 'b': v = 8; break;
            case 'f': v = 12; break;
            case 'n': v = 10; break;
            case 'r': v = 13; break;
            case 't': v = 9; break;
            case 'v': v = 11; break;
            case '\'': v = 39; break;
            case '"': v = 34; break;
            case '?': v = 63; break;
            case '\\': v = 92; break;
            case 0: v = 0; break;
            default: Report("Undefined escape in character constant", 0); v = 0; break;
            }
        }
    }
    // Only the first character counts, so 'ab' is reported and gives 97.
    if (i < end) Report("Multibyte character constant undefined", 0);
    if (v > 127) Report("Character constant taken as not signed", 0);
    return {v, kSigned};
}

} // namespace

// row.cur must be on the directive's keyword, with a token before it. The result is 1 when the
// condition holds and 0 when it does not.
int EvaluateCondition(int code, TokenRow& row) {
    Run& r = R();
    size_t kw = row.cur;
    if (code == kKwIfdef || code == kKwIfndef) {
        bool ifdef = code == kKwIfdef;
        // Counts from the token before the keyword, so #ifdef X with its line end makes exactly 4.
        // A malformed line gives 0 for #ifndef too.
        size_t count = row.size() - (kw - 1);
        if (count < 4) {
            Diagnose(row.tokens[kw], ifdef ? "ERR_CPP_IFDEFMISSNAME" : "ERR_CPP_IFNDEFMISSNAME");
            return 0;
        }
        if (count > 4) {
            Diagnose(row.tokens[kw + 2], ifdef ? "ERR_CPP_IFDEFTOKENNUM" : "ERR_CPP_IFNDEFTOKEN");
            return 0;
        }
        PpToken& name = row.tokens[kw + 1];
        if (name.kind != TkName) {
            Diagnose(name, "ERR_CPP_IFDEFNAME");
            return 0;
        }
        PpName* e = LookupName(name, false);
        bool defined = e && (e->flags & (kFlagDefined | kFlagBuiltin));
        if (defined) RecordUse(e, name);
        return ifdef == defined ? 1 : 0;
    }
    // ExpandRow treats `defined` as an operator only while it has this code. The code must go back
    // to 2 even when expansion throws, or the word would stay an operator in ordinary text.
    r.definedName->code = kKwDefined;
    row.cur = kw + 1;
    size_t cursor;
    try {
        cursor = ExpandRow(row, "<if>");
    } catch (...) {
        r.definedName->code = 2;
        throw;
    }
    r.definedName->code = 2;
    Evaluator ev;
    ev.ops[0] = TkEnd;
    // True right after a complete operand; it decides whether + - * and & are taken as binary.
    bool operand = false;
    try {
        for (size_t i = kw + 1; i < row.size(); ++i) {
            PpToken& t = row.tokens[i];
            if ((t.kind == TkName || t.kind == TkOther) && IsMarker(t)) continue;
            auto syntax = [&](const char* key) {
                Diagnose(t, key);
                throw Outcome{-1};
            };
            switch (t.kind) {
            case TkName:
            case TkNumber:
            case TkString:
            case TkCharConst:
            case TkDefinedName: {
                if (operand) syntax("ERR_CPP_EVAL8");
                Value v;
                if (t.kind == TkNumber) {
                    v = NumberValue(t);
                } else if (t.kind == TkCharConst) {
                    v = CharValue(t);
                } else if (t.kind == TkString) {
                    Report("String in #if/#elsif", 1);
                } else if (t.kind == TkDefinedName) {
                    PpName* e = LookupName(t, false);
                    if (e && (e->flags & (kFlagDefined | kFlagBuiltin))) {
                        v.v = 1;
                        RecordUse(e, t);
                    }
                }
                ev.PushValue(v);
                operand = true;
                break;
            }
            case TkNewline:
            case TkEnd: break;
            case TkEq: case TkNe: case TkLe: case TkGe: case TkShl: case TkShr: case TkAndAnd: case TkOrOr:
            case TkSlash: case TkPercent: case TkLt: case TkGt: case TkCaret: case TkOr: case TkQuestion:
            case TkColon: case TkComma:
                if (!operand) syntax("ERR_CPP_EVAL4");
                ev.Reduce(Info(t.kind).priority, t.kind != TkQuestion && t.kind != TkColon);
                ev.PushOp(t.kind);
                operand = false;
                break;
            case TkAmp: case TkStar: case TkPlus: case TkMinus:
                if (operand) {
                    ev.Reduce(Info(t.kind).priority, true);
                    ev.PushOp(t.kind);
                    operand = false;
                } else if (t.kind == TkStar) {
                    Report("Illegal operator * or & in #if/#elsif", 1);
                    Diagnose(t, "ERR_CPP_EVAL1");
                    throw Outcome{0};
                } else if (t.kind == TkAmp) {
                    Diagnose(t, "ERR_CPP_EVAL2");
                    throw Outcome{0};
                } else if (t.kind == TkMinus) {
                    // A prefix operator is stacked without a Reduce, as its operand is still to
                    // come: in -2*3 the * applies it first, giving -6. A unary plus stacks
                    // nothing.
                    ev.PushOp(TkNegate);
                }
                break;
            case TkTilde: case TkNot: case TkDefined:
                if (operand) syntax("ERR_CPP_EVAL3");
                ev.PushOp(t.kind);
                break;
            case TkLParen:
                if (operand) syntax("ERR_CPP_EVAL5");
                ev.PushOp(TkLParen);
                break;
            case TkRParen:
                if (!operand) syntax("ERR_CPP_EVAL6");
                // Priority 3 applies everything down to the nearest open parenthesis and stops
                // there. operand stays true, since the bracketed value is itself an operand.
                ev.Reduce(3);
                if (ev.no <= 1 || ev.ops[ev.no - 1] != TkLParen) syntax("ERR_CPP_EVAL7");
                --ev.no;
                break;
            default:
                Report("Bad operator (%t) in #if/#elsif", 1);
                throw Outcome{0};
            }
        }
        if (!operand) {
            // Reached for an empty condition or one ending in an operator, such as 1 +. When
            // nothing was expanded, cursor - 1 is the keyword itself.
            size_t at = cursor > 0 ? cursor - 1 : kw;
            if (at < kw) at = kw;
            Diagnose(row.tokens[at], "ERR_C_MISSEXPR");
            throw Outcome{-1};
        }
        // Priority 0 is below that of an open parenthesis, so an unclosed one is popped here as
        // well and makes the condition false.
        ev.Reduce(0);
        if (ev.no != 1 || ev.nv != 1) {
            Report("Botch in #if/#elsif", 1);
            return 0;
        }
        // An undefined result is still judged by its bits, so 5/0 holds 5 and counts as true.
        if (ev.vals[0].type == kUndefined) Report("Undefined expression value", 1);
        return ev.vals[0].v != 0 ? 1 : 0;
    } catch (const Outcome& o) {
        if (o.value < 0) {
            Report("Syntax error in #if/#elsif", 1);
            return 1;
        }
        return o.value;
    }
}

} // namespace csense::pp
