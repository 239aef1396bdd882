// The arithmetic, bitwise, shift, comparison and logical operators of watch expressions: the
// operands have been read already; the dialect's rule set gives the types.
#include <bit>
#include <cstring>
#include <limits>

#include "watchparser.h"

namespace debugger {

namespace {

// Tells how to read the 64-bit value of an operand: as an integer of either sign, as a float in
// the low 32 bits, or as a double in all 64.
enum class Category { Signed, Unsigned, Single, Double };

double FloatOf(uint64_t value, Category c) {
    if (c == Category::Double) return std::bit_cast<double>(value);
    return std::bit_cast<float>(static_cast<uint32_t>(value));
}

// The inverse of FloatOf. For Single the number is rounded to float first and the upper 32 bits
// are zero, so 1.0 becomes 0x3F800000.
uint64_t BitsOf(double d, Category c) {
    if (c == Category::Double) return std::bit_cast<uint64_t>(d);
    return std::bit_cast<uint32_t>(static_cast<float>(d));
}

// Reduces the six comparisons to less, less-or-equal and equal plus a flag, so that legality,
// promotion and evaluation handle three cases instead of six.
struct BinaryOp {
    const char* spelling;
    int code;        // what PromoteBinary is asked
    bool negate;     // computed as the negation of `code`'s operator
};

// For a > b this returns less-or-equal with negate set: 5 > 3 computes 5 <= 3, which is 0, and
// turns it into 1. The spelling is that of the computed operator, so messages about != name ==.
// The character ch matters only when kind is not one of the listed tokens.
BinaryOp Describe(Tok kind, int code, char ch) {
    switch (kind) {
    case Tok::OrOr: return {"||", kOpOrOr, false};
    case Tok::AndAnd: return {"&&", kOpAndAnd, false};
    case Tok::LShift: return {"<<", kOpShiftLeft, false};
    case Tok::RShift: return {">>", kOpShiftRight, false};
    case Tok::EqCompare: return code == kOpEqual ? BinaryOp{"==", kOpEqual, false} : BinaryOp{"==", kOpEqual, true};
    case Tok::ArithCompare:
        switch (code) {
        case kOpLess: return {"<", kOpLess, false};
        case kOpGreater: return {"<=", kOpLessEqual, true};
        case kOpLessEqual: return {"<=", kOpLessEqual, false};
        default: return {"<", kOpLess, true};  // ">=" is the negation of "<"
        }
    default: break;
    }
    switch (ch) {
    case '+': return {"+", kOpAdd, false};
    case '-': return {"-", kOpSub, false};
    case '*': return {"*", kOpMul, false};
    case '/': return {"/", kOpDiv, false};
    case '%': return {"%", kOpMod, false};
    case '&': return {"&", kOpAnd, false};
    case '^': return {"^", kOpXor, false};
    default: return {"|", kOpOr, false};
    }
}

// Gives the operator as it was typed, for the result's text, where Describe gives the one that is
// computed.
const char* TokenSpelling(Tok kind, int code, char ch) {
    switch (kind) {
    case Tok::OrOr: return "||";
    case Tok::AndAnd: return "&&";
    case Tok::LShift: return "<<";
    case Tok::RShift: return ">>";
    case Tok::EqCompare: return code == kOpEqual ? "==" : "!=";
    case Tok::ArithCompare: return code == kOpLess ? "<" : code == kOpGreater ? ">" : code == kOpLessEqual ? "<=" : ">=";
    default: {
        static const char* const kOne[] = {"+", "-", "*", "/", "%", "&", "^", "|"};
        const char* chars = "+-*/%&^|";
        // The string and the array must keep the same order, as the position in one indexes the
        // other: '/' is at 3 in both. ch must be one of these eight characters, since strchr
        // returns null for others.
        return kOne[std::strchr(chars, ch) - chars];
    }
    }
}

// A null result tells Binary to build the context from the operator's spelling.
const char* ArrayContext(Tok kind) {
    switch (kind) {
    case Tok::ArithCompare: return "binary_expr ARITHCOMPARE binary_expr";
    case Tok::EqCompare: return "binary_expr EQCOMPARE binary_expr";
    default: return nullptr;
    }
}

} // namespace

// Works in a fixed order: arrays become pointers, pointer arithmetic is handled apart, then come
// legality, range check, promotion, casts and evaluation. A failed step returns v as far as it has
// been filled in, so the text and flags set at the top are there even on error. The operands are
// copies, which the conversions may change freely.
ExprValue WatchParser::Binary(Tok kind, int tokenCode, char ch, ExprValue left, ExprValue right) {
    const BinaryOp op = Describe(kind, tokenCode, ch);
    const std::string spelling = TokenSpelling(kind, tokenCode, ch);
    const std::string sp = op.spelling;
    const CTypeIDTable* table = Table();
    ExprValue v;
    v.text = left.text + spelling + right.text;
    v.status = 2;
    v.constant = left.constant && right.constant;
    // One operand read from RAM is enough to mark the result, whereas constant needs both.
    v.ramRead = left.ramRead || right.ramRead;

    const std::string where = ArrayContext(kind) ? ArrayContext(kind) : "binary_expr " + spelling + " binary_expr";
    if (!ArrayToPointer(left, where.c_str()) || !ArrayToPointer(right, where.c_str())) return v;

    // The flags are taken after the array conversion, so an array operand counts as a pointer. A
    // pointer is excluded from the arithmetic and integer flags, which lets the legality tests
    // treat the groups as separate.
    const bool lp = IsPointerType(left.type, table), rp = IsPointerType(right.type, table);
    const bool la = !lp && IsArithmeticType(left.type, table), ra = !rp && IsArithmeticType(right.type, table);
    const bool li = !lp && IsIntegerType(left.type, table), ri = !rp && IsIntegerType(right.type, table);
    const std::string illegal = "Semantic error:illegal type on operands of '" + sp + "'";
    // Acts only while Collecting() is true, and passes over operands with a negative address, such
    // as the results of Unary.
    auto checkRanges = [&] {
        for (const ExprValue* o : {&left, &right})
            if (Collecting() && o->address >= 0 && !Mapped(static_cast<int>(SizeOf(o->type)), o->address)) {
                Report("Error:Overload Ram Space");
                return false;
            }
        return true;
    };

    // Pointer arithmetic.
    if ((op.code == kOpAdd || op.code == kOpSub) && (lp || rp)) {
        const bool sub = op.code == kOpSub;
        const bool bothPointers = lp && rp;
        // Allowed are pointer plus integer in either order, pointer minus integer, and pointer
        // minus pointer. Two pointers cannot be added, and an integer cannot have a pointer
        // subtracted from it.
        if ((!sub && (bothPointers || (lp ? !ri : !li))) || (sub && (!lp || (!rp && !ri)))) {
            Report(illegal);
            return v;
        }
        // Lets 2 + p share the path of p + 2.
        const ExprValue& pointer = lp ? left : right;
        const ExprValue& offset = lp ? right : left;
        ExprType element;
        bool known = false;
        if (!Pointee(pointer.type, element, known)) {
            Report(std::string(known ? "Internal error:faild to SetType(operator" : "Internal error:faild to deref pointer(operator") + sp + ")");
            return v;
        }
        const uint32_t n = SizeOf(element);
        // Without a size the offset cannot be scaled, and the pointer difference below would
        // divide by zero.
        if (n == 0) {
            Report("Semantic error:unknown size for operands of '" + sp + "'");
            return v;
        }
        if (!checkRanges()) return v;
        // The difference is counted in elements, not bytes: 0x20 minus 0x26 with two-byte elements
        // is -6 / 2, which is -3.
        if (bothPointers) {
            if (!SameType(left.type, right.type)) {
                Report(illegal);
                return v;
            }
            ExprType l = left.type, r = right.type;
            // Works on copies of the operand types; what is needed from it here is v.type, the
            // type of a pointer difference.
            if (!m_rules.PromoteBinary(l, r, kOpSub, v.type, Types())) {
                Report("Internal error:faild to promote(operator-)");
                return v;
            }
            // Signed: a pointer below the other gives a negative count of elements.
            v.value = static_cast<uint64_t>(static_cast<int64_t>(left.value - right.value) / static_cast<int64_t>(n));
        } else {
            // With two-byte elements, 0x20 + 3 gives 0x26. An offset of -1 held as all ones also
            // works, because the unsigned product and sum wrap to 0x1E.
            const uint64_t step = offset.value * n;
            v.value = sub ? pointer.value - step : pointer.value + step;
            v.type = pointer.type;
            v.space = pointer.space;
        }
        if (!CastType(v, v.type)) Report("Internal error:faild to CastType(operator" + sp + ")");
        return v;
    }

    // The operand categories each operator takes.
    bool legal = false;
    switch (op.code) {
    case kOpAdd: case kOpSub: case kOpMul: case kOpDiv: legal = la && ra; break;
    case kOpMod: case kOpAnd: case kOpXor: case kOpOr: case kOpShiftLeft: case kOpShiftRight: legal = li && ri; break;
    case kOpLess: case kOpLessEqual: legal = (la && ra) || (lp && rp && SameType(left.type, right.type)); break;
    case kOpEqual:
        // A pointer may be compared with an integer only if that integer is the constant 0. An
        // integer variable is refused even when it happens to hold 0.
        legal = (la && ra) || (lp && rp && SameType(left.type, right.type)) ||
                (lp && ri && right.constant && right.value == 0) || (rp && li && left.constant && left.value == 0);
        break;
    case kOpAndAnd: case kOpOrOr: legal = (la || lp) && (ra || rp); break;
    default: break;
    }
    if (!legal) {
        Report(illegal);
        return v;
    }
    if (!checkRanges()) return v;
    // Promotion changes these copies. The operands keep their original types, which the logical
    // operators below still need.
    ExprType lt = left.type, rt = right.type;
    if (!m_rules.PromoteBinary(lt, rt, op.code, v.type, Types())) {
        Report("Internal error:faild to promote(operator" + sp + ")");
        return v;
    }
    const std::string castFailed = "Internal error:faild to CastType(operator" + sp + ")";
    const int boolean = m_rules.BooleanType();

    // Logical operators test each operand in its own type.
    if (op.code == kOpAndAnd || op.code == kOpOrOr) {
        // Converting to an integer first would turn 0.5 into 0 and make it false. Both operands
        // are already evaluated, so nothing is short-circuited here.
        auto nonzero = [&](const ExprValue& o) {
            const int id = BaseTypeId(o.type, table);
            if (IsFloatId(id)) return FloatOf(o.value, id == 31 ? Category::Double : Category::Single) != 0.0;
            return o.value != 0;
        };
        const bool a = nonzero(left), b = nonzero(right);
        v.value = (op.code == kOpAndAnd ? a && b : a || b) ? 1 : 0;
        return v;
    }

    const bool rawPointers = lp || rp;  // pointer comparisons take the values as they are
    if (!rawPointers) {
        // Operators in this range compute in the result type. The others cast each operand to its
        // own promoted type, since the result type of a comparison says nothing about how to
        // compare. The test relies on the numeric order of the kOp codes.
        const bool toResult = op.code >= kOpAdd && op.code <= kOpOr;
        if (!CastType(left, toResult ? v.type : lt) || !CastType(right, toResult ? v.type : rt)) {
            Report(castFailed);
            return v;
        }
    }
    // The left operand, after its cast, decides the category for both sides. For a shift this
    // means that the sign of the right operand plays no part.
    const int id = BaseTypeId(left.type, table);
    const Category c = rawPointers           ? Category::Unsigned
                       : id == 31            ? Category::Double
                       : IsFloatId(id)       ? Category::Single
                       : IsSignedId(id)      ? Category::Signed
                                             : Category::Unsigned;
    const bool floating = c == Category::Single || c == Category::Double;
    const double fl = floating ? FloatOf(left.value, c) : 0, fr = floating ? FloatOf(right.value, c) : 0;
    // Both views cover all 64 bits, so a negative value of a narrower type must be sign-extended
    // for the signed comparisons and divisions to come out right.
    const int64_t sl = static_cast<int64_t>(left.value), sr = static_cast<int64_t>(right.value);
    const uint64_t ul = left.value, ur = right.value;
    auto floatResult = [&](double d) {
        // Single-precision operands compute in single precision, as the target does.
        return c == Category::Single ? BitsOf(static_cast<float>(d), c) : BitsOf(d, c);
    };
    uint64_t r = 0;
    switch (op.code) {
    // The float casts make the addition itself round to single precision. Integers are added
    // unsigned, where wrapping is defined and the bits are the same for either sign.
    case kOpAdd: r = floating ? floatResult(c == Category::Single ? double(float(fl) + float(fr)) : fl + fr) : ul + ur; break;
    case kOpSub: r = floating ? floatResult(c == Category::Single ? double(float(fl) - float(fr)) : fl - fr) : ul - ur; break;
    case kOpMul: r = floating ? floatResult(c == Category::Single ? double(float(fl) * float(fr)) : fl * fr) : ul * ur; break;
    case kOpDiv:
    case kOpMod:
        // Integer division by zero is undefined in C++, so it must be caught here. The floating
        // test also catches -0.0.
        if (floating ? fr == 0.0 : ur == 0) {
            Report("Semantic error:divide by zero");
            return v;
        }
        // Only division can be floating here, as the remainder requires integer operands. Signed
        // results follow C++ and truncate toward zero: -7 / 2 is -3 and -7 % 2 is -1.
        if (floating)
            r = floatResult(c == Category::Single ? double(float(fl) / float(fr)) : fl / fr);
        else if (c == Category::Signed && sr == -1)
            r = op.code == kOpDiv ? 0 - ul : 0;  // the one quotient that overflows wraps, as the target's does
        else if (c == Category::Signed)
            r = static_cast<uint64_t>(op.code == kOpDiv ? sl / sr : sl % sr);
        else
            r = op.code == kOpDiv ? ul / ur : ul % ur;
        break;
    case kOpAnd: r = ul & ur; break;
    case kOpXor: r = ul ^ ur; break;
    case kOpOr: r = ul | ur; break;
    // C++ leaves a shift of a 64-bit value by 64 or more undefined, so that case is given its
    // result explicitly. A negative count, read as unsigned, lands there too.
    case kOpShiftLeft: r = ur >= 64 ? 0 : ul << ur; break;
    case kOpShiftRight:
        // A signed value keeps its sign: -8 >> 1 is -4, and a count of 64 or more leaves -1 for a
        // negative value and 0 otherwise.
        if (c == Category::Signed)
            r = static_cast<uint64_t>(ur >= 64 ? (sl < 0 ? -1 : 0) : sl >> ur);
        else
            r = ur >= 64 ? 0 : ul >> ur;
        break;
    case kOpLess:
        r = floating ? fl < fr : c == Category::Signed ? sl < sr : ul < ur;
        break;
    case kOpLessEqual:
        r = floating ? fl <= fr : c == Category::Signed ? sl <= sr : ul <= ur;
        break;
    // Equality needs no signed case, because equal integers have equal bits.
    case kOpEqual: r = floating ? fl == fr : ul == ur; break;
    default: break;
    }
    // For 3 >= 5 the switch computed 3 < 5, which is 1, and the result becomes 0.
    if (op.negate) r = r ? 0 : 1;
    v.value = r;
    // A comparison yields the dialect's boolean type whatever its operands were. The logical
    // operators share this code range but have already returned.
    if (op.code >= kOpOrOr && op.code <= kOpGreaterEqual) v.type = ExprType{boolean, nullptr, -1, nullptr};
    if (!CastType(v, v.type)) Report(castFailed);
    return v;
}

// The parameter v serves as both operand and result, so a failed step hands back the operand as
// converted so far.
ExprValue WatchParser::Unary(char op, ExprValue v) {
    const CTypeIDTable* table = Table();
    const std::string sp(1, op);
    const std::string context = std::string("case '") + op + "'";
    if (!ArrayToPointer(v, context.c_str())) return v;
    const bool pointer = IsPointerType(v.type, table);
    const bool arithmetic = !pointer && IsArithmeticType(v.type, table);
    const bool integer = !pointer && IsIntegerType(v.type, table);
    // Complement needs an integer and logical not also takes a pointer, while plus and minus take
    // arithmetic types only.
    const bool legal = op == '~' ? integer : op == '!' ? arithmetic || pointer : arithmetic;
    if (!legal) {
        Report("Semantic error:wrong type argument to unary '" + sp + "'");
        return v;
    }
    const std::string castFailed = "Internal error:CastType failded(operator" + sp + ")";
    if (Collecting() && op != '+' && v.address >= 0 && !Mapped(static_cast<int>(SizeOf(v.type)), v.address)) {
        Report("Error:Overload Ram Space");
        return v;
    }
    if (Collecting() && (op == '~' || op == '!')) return v;
    // Unary plus only promotes the type. It keeps the address and space, which the other operators
    // clear.
    if (op == '+') {
        ExprType promoted = v.type;
        m_rules.PromoteIntegral(promoted);
        if (!CastType(v, promoted)) Report(castFailed);
        v.text = "+" + v.text;
        return v;
    }
    // Promotion gives two types: operand, in which the value is computed, and result, to which it
    // is cast at the end.
    ExprType operand = v.type, result;
    const int code = op == '-' ? kOpNegate : op == '~' ? kOpComplement : kOpNot;
    if (!m_rules.PromoteUnary(operand, code, result, Types())) {
        Report("Internal error:faild to promote(operator" + sp + ")");
        return v;
    }
    if (!CastType(v, operand)) {
        Report(castFailed);
        return v;
    }
    const int id = BaseTypeId(v.type, table);
    const bool isPointer = IsPointerType(v.type, table);
    // Integers need no unsigned case, because negation, complement and the test for zero give the
    // same bits for either sign.
    const Category c = isPointer ? Category::Unsigned : id == 31 ? Category::Double : IsFloatId(id) ? Category::Single : Category::Signed;
    const bool floating = c == Category::Single || c == Category::Double;
    switch (op) {
    // Subtracting as unsigned negates the smallest integer too, without signed overflow; 5 becomes
    // 0xFFFFFFFFFFFFFFFB.
    case '-': v.value = floating ? BitsOf(-FloatOf(v.value, c), c) : 0 - v.value; break;
    case '~': v.value = ~v.value; break;
    default:
        // The value is still in the operand's type until the final cast, so the answer must be
        // stored as floating-point bits. A plain integer 1 would be read as a tiny fraction.
        if (floating)
            v.value = BitsOf(FloatOf(v.value, c) == 0.0 ? 1.0 : 0.0, c);
        else
            v.value = v.value == 0 ? 1 : 0;
        break;
    }
    // The result is a computed value with no place in memory, and a negative address makes the
    // range checks of an enclosing operator pass over it.
    v.address = -1;
    v.space = -1;
    v.text = sp + v.text;
    if (!CastType(v, result)) Report(castFailed);
    return v;
}

} // namespace debugger
