// The simplifier and constant folding. Integer folds use the target's 32-bit arithmetic (wrapping
// in uint32_t, never the host's long); floating folds are done in IEEE single precision, the
// target's only floating format.
#include "kcc/simp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "kcc/dialect.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/stmt.h"
#include "kcc/string.h"

namespace kcc {
namespace {

// A counter, not a flag, so that constant expressions can nest: above zero, folds that overflow
// are still carried out, with a warning, because the caller needs a constant. Each raise has to be
// matched by a lowering.
int32_t g_constantDepth = 0;

// An operator code is a generic operation plus a type code, so this asks for a constant of exactly
// that type code. Null answers false, which lets the rules below test an absent operand without a
// check of their own.
bool IsC(const CcTree* t, int tc) { return t != nullptr && t->op == kCNST + tc; }
bool IsIU(const CcTree* t) { return IsC(t, kTcI) || IsC(t, kTcU); }
bool IsConst(const CcTree* t) { return t != nullptr && OpGeneric(t->op) == kCNST; }

int32_t Width(const CcType* t) { return t != nullptr ? 8 * t->size : 0; }
// A mask of the low w bits: w = 3 gives 7, w = 8 gives 0xFF. Widths of 32 and more are handled
// apart because shifting a 32-bit value by 32 is undefined in C++.
uint32_t Ones(int32_t w) { return w >= 32 ? 0xFFFFFFFFu : w <= 0 ? 0u : (uint32_t{1} << w) - 1; }

// Reads the low w bits of v as a signed number. With v = 200 and w = 8, bit 7 is set, so the upper
// bits are filled with ones and the result is -56; 300 keeps only 44. A width of 0, or of 32 and
// more, leaves the bits as they are.
int32_t SignExtend(uint32_t v, int32_t w) {
    if (w >= 32 || w <= 0) return static_cast<int32_t>(v);
    if ((v & (uint32_t{1} << (w - 1))) != 0) return static_cast<int32_t>(v | ~Ones(w));
    return static_cast<int32_t>(v & Ones(w));
}

CcTree* ConstI(CcType* t, int32_t i) {
    CcValue v;
    v.i = i;
    return ConstantTree(t, v);
}
// Stores the same 32 bits as ConstI; whether they count as signed or unsigned is decided by the
// reader, through value.i or value.u(). Nothing is cut to the width of the type here, so a caller
// that needs that masks first.
CcTree* ConstU(CcType* t, uint32_t u) { return ConstI(t, static_cast<int32_t>(u)); }
CcTree* ConstD(CcType* t, double d) {
    CcValue v;
    v.d = d;
    return ConstantTree(t, v);
}

const CcBasicTypes& B() { return BasicTypes(); }

// A fold that overflows: done, with warning 4042, only inside a constant expression.
bool FoldAllowed(bool overflow) {
    if (!overflow) return true;
    if (g_constantDepth > 0) {
        WarningById(4042, 742);
        return true;
    }
    // Outside a constant expression the caller gives up the fold and an ordinary node is built,
    // leaving the operation to run time.
    return false;
}

// The version-1 compilers test a signed sum, difference or product of two constants against its
// type: one that leaves it in a constant expression is warned of and folded all the same. (kcc2,
// and the version-1 compilers outside a constant expression, fold it wrapped.)
void WarnOfSignedOverflow(int64_t value, const CcLimits& lim) {
    // The caller computes the value in 64 bits. Two 32-bit operands cannot overflow there, so the
    // comparison with the limits sees the true result and not a wrapped one.
    if (Dialect().version1Expressions && g_constantDepth > 0 && (value > lim.max.i || value < lim.min.i)) WarningById(4042, 742);
}

// A folded signed result as the type holds it: the version-1 compilers cut it to the type's
// bytes, as the instructions do (100 + 100 in a one-byte int is -56, widened as such).
CcTree* SignedResult(CcType* ty, uint32_t value) {
    // Here 100 + 100 arrives as 200 and leaves as -56 for a one-byte type. The other dialects keep
    // all 32 bits, so the constant holds 200.
    if (Dialect().version1Expressions) return ConstI(ty, SignExtend(value, Width(ty)));
    return ConstU(ty, value);
}

// Single precision, with out-of-range values going to infinity rather than through an undefined
// narrowing.
float ToFloat(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    if (d > kMax) return std::numeric_limits<float>::infinity();
    if (d < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// A floating value as the target holds it: 4-byte types in single precision.
double TargetValue(const CcType* t, double d) { return t != nullptr && t->size == 4 ? ToFloat(d) : d; }

// Truncation toward zero into 32 bits; values beyond the range wrap as the 32-bit register would.
int32_t DoubleToInt32(double d) {
    // NaN and the infinities are taken out first: fmod of an infinity is NaN, and converting NaN
    // to an integer is undefined in C++.
    if (std::isnan(d)) return 0;
    if (std::isinf(d)) return d > 0 ? INT32_MAX : INT32_MIN;
    d = std::trunc(d);
    if (d >= -2147483648.0 && d < 2147483648.0) return static_cast<int32_t>(d);
    // Reduces modulo 2^32. 3000000000.0 stays as it is and reads back as -1294967296;
    // -3000000000.0 has a negative remainder, so 2^32 is added and the result is 1294967296.
    double m = std::fmod(d, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// Used where the result is known but the operand may still have side effects, as in f() % 1: the
// RIGHT node keeps the operand, reduced by RootTree, and takes its type and value from the
// constant.
CcTree* WithEffects(CcTree* x, CcTree* constant) { return MakeTree(kRIGHT, constant->type, RootTree(x), constant); }

// ---- overflow tests: true when the fold would overflow ----

bool FloatAddOverflows(double x, double y, const CcLimits& l) {
    // Operands of opposite sign cannot overflow a sum, so only equal signs are tested. The limit
    // is moved to the other side so that the test itself does not form the sum. Subtraction uses
    // this function with its right operand negated.
    if (x > 0 && y > 0) return x > l.max.d - y;
    if (x < 0 && y < 0) return x < l.min.d - y;
    return false;
}

bool FloatMultiplyOverflows(double x, double y, const CcLimits& l) {
    double ax = std::fabs(x), ay = std::fabs(y);
    // If either magnitude is below 1 the product is no larger than the other operand. Otherwise
    // the limit is divided by one factor, which avoids computing a product that could itself
    // overflow.
    return ax >= 1 && ay >= 1 && ax > l.max.d / ay;
}

bool FloatDivideOverflows(double x, double y, const CcLimits& l) {
    if (y == 0) return true;
    // A quotient can exceed the dividend only when the divisor's magnitude is below 1, and in that
    // case |y| * max cannot overflow.
    return std::fabs(y) < 1 && std::fabs(x) > std::fabs(y) * l.max.d;
}

// The minimum is a parameter because Division passes different ones: the type from DivisionMinimum
// for a quotient, int's for a signed remainder.
bool IntDivideOverflows(int32_t x, int32_t y, int32_t minimum) { return y == 0 || (x == minimum && y == -1); }

bool IntMultiplyOverflows(int64_t x, int64_t y, const CcLimits& l) {
    // A factor of 0 or 1 is never reported, whatever the other operand is. Shift depends on this
    // outside the version-1 dialects: 1 << 7 in a one-byte int is not counted as an overflow.
    if (x == 0 || x == 1 || y == 0 || y == 1) return false;
    int64_t p = x * y;  // both within 32 bits: the product fits in 64
    return p > l.max.i || p < l.min.i;
}

// Signed quotient and remainder in 32 bits. The caller never divides by zero; the one quotient
// that does not fit (the most negative value by -1) wraps as the target's does, so the compiler
// itself never traps.
int32_t Quotient(int32_t x, int32_t y) { return (x == INT32_MIN && y == -1) ? INT32_MIN : x / y; }
int32_t Remainder(int32_t x, int32_t y) { return (x == INT32_MIN && y == -1) ? 0 : x % y; }

// The minimum of the type that governs an integer division: long when either operand is 4 bytes
// wide, int when either is 2, else char.
int32_t DivisionMinimum(const CcTree* l, const CcTree* r) {
    int32_t size = std::max(l->type->size, r->type->size);
    const CcType* t = size >= 4 ? B().longType : size >= 2 ? B().intType : B().charType;
    return LimitsOf(t).min.i;
}

// A mixed division of constants whose divisor is zero: in a constant expression the overflow is
// reported and the node is built, so the caller finds no constant; elsewhere the node is left to
// run time. (A plain zero divisor, and the most negative value by -1, are built without a word.)
// Such a fold is never attempted, as the host's division would trap.
void ReportUnfoldableDivision() {
    if (g_constantDepth > 0) WarningById(4042, 742);
}

// A constant conversion: warned when out of range outside an explicit cast, folded in a constant
// expression or when in range; null: build the node.
CcTree* FoldConversion(CcType* ty, bool inRange, CcValue folded) {
    if (ExplicitConversionDepth() == 0 && !inRange) WarningById(4042, 742);
    // Null makes the caller build a conversion node, so outside a constant expression an
    // out-of-range constant is converted at run time.
    if (g_constantDepth > 0 || inRange) return ConstantTree(ty, folded);
    return nullptr;
}

// Folds a conversion of a constant to ty. Each case first checks that the operand is a constant of
// the expected type code and returns null if not. The range test looks at the value against the
// destination's limits, while the folded value is already cut to the destination's width.
CcTree* Conversion(int op, CcType* ty, CcTree* l) {
    CcLimits lim = LimitsOf(ty);
    int32_t w = Width(ty);
    CcValue v;
    switch (op) {
    case kCVF + kTcF:
        if (!IsC(l, kTcF)) return nullptr;
        v.d = TargetValue(ty, l->value.d);
        // The range is tested on the value before rounding, since TargetValue has already turned
        // an out-of-range one into infinity.
        return FoldConversion(ty, l->value.d >= lim.min.d && l->value.d <= lim.max.d, v);
    case kCVF + kTcI:
        if (!IsC(l, kTcF)) return nullptr;
        v.i = DoubleToInt32(l->value.d);
        return FoldConversion(ty, l->value.d >= lim.min.i && l->value.d <= lim.max.i, v);
    case kCVI + kTcF:
        if (!IsC(l, kTcI)) return nullptr;
        v.d = TargetValue(ty, static_cast<double>(l->value.i));
        return FoldConversion(ty, v.d >= lim.min.d && v.d <= lim.max.d, v);
    case kCVI + kTcI:
    case kCVI + kTcT:
    case kCVT + kTcI: {
        int tc = op == kCVT + kTcI ? kTcT : op == kCVI + kTcT ? kTcT : kTcI;
        if (!IsC(l, tc)) return nullptr;
        // For a one-byte destination 300 becomes 44 and 200 becomes -56. Both fail the range test
        // below, so they are folded only inside a constant expression.
        v.i = SignExtend(l->value.u(), w);
        return FoldConversion(ty, l->value.i >= lim.min.i && l->value.i <= lim.max.i, v);
    }
    case kCVI + kTcU:
        if (!IsC(l, kTcI)) return nullptr;
        v.i = l->value.i;
        if (Dialect().version1Expressions) {
            // A signed value is taken by its bits: only one outside long's range is an overflow.
            const CcLimits wide = LimitsOf(B().longType);
            v.i = static_cast<int32_t>(l->value.u() & Ones(w));
            return FoldConversion(ty, l->value.i >= wide.min.i && l->value.i <= wide.max.i, v);
        }
        // The comparison is unsigned, so a negative value counts as very large: -1 reads as
        // 0xFFFFFFFF and is out of range for a one-byte type, which draws the warning unless a
        // cast is explicit.
        return FoldConversion(ty, l->value.u() >= lim.min.u() && l->value.u() <= lim.max.u(), v);
    case kCVP + kTcU:
    case kCVP + kTcP:
        if (!IsC(l, kTcP)) return nullptr;
        v.i = l->value.i;
        return FoldConversion(ty, l->value.u() <= lim.max.u(), v);
    case kCVU + kTcF:
        if (!IsC(l, kTcU)) return nullptr;
        v.d = TargetValue(ty, static_cast<double>(l->value.u()));
        // An unsigned source is never negative, so only the upper limit has to be tested.
        return FoldConversion(ty, v.d <= lim.max.d, v);
    case kCVU + kTcI:
        if (!IsC(l, kTcU)) return nullptr;
        v.i = SignExtend(l->value.u(), w);
        return FoldConversion(ty, l->value.u() <= lim.max.u(), v);
    case kCVU + kTcU:
        if (!IsC(l, kTcU)) return nullptr;
        v.i = static_cast<int32_t>(l->value.u() & Ones(w));
        // Narrowing unsigned to unsigned is reduction modulo the destination's size. It is passed
        // as in range, so it folds everywhere without a warning: 300 becomes 44 in one byte.
        return FoldConversion(ty, true, v);
    case kCVU + kTcP:
        if (!IsC(l, kTcU)) return nullptr;
        v.i = l->value.i;
        return FoldConversion(ty, l->value.u() <= lim.max.u(), v);
    case kCVT + kTcF:
        if (!IsC(l, kTcT)) return nullptr;
        v.d = static_cast<double>(l->value.i);
        return FoldConversion(ty, true, v);
    case kCVT + kTcU:
        if (!IsC(l, kTcT)) return nullptr;
        v.i = l->value.i;
        return FoldConversion(ty, true, v);
    default: return nullptr;
    }
}

// The generics that have rules for the bit type; any other operation on bits is error 2115.
// Conversions count among them: the bit type supports conversions.
bool HasBitRule(int generic) {
    switch (generic) {
    case kCVF:
    case kCVI:
    case kCVP:
    case kCVU:
    case kCVT:
    case kNEG:
    case kBCOM:
    case kBAND:
    case kBOR:
    case kBXOR:
    case kEQ:
    case kNE: return true;
    default: return false;
    }
}

// Compares two constants and writes the truth of the relation to out. The result is false, with
// out untouched, when the generic is not a relation. The caller must already have checked that
// both operands are constants of a matching kind.
bool CompareFold(int generic, bool signedCompare, const CcTree* l, const CcTree* r, bool floating, bool* out) {
    int c;
    if (floating) {
        double x = l->value.d, y = r->value.d;
        // An operand that is NaN gives 2, which matches none of the tests below except kNE, so
        // every other relation comes out false, as IEEE comparison requires.
        c = x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;  // 2: unordered
    } else if (signedCompare) {
        c = l->value.i < r->value.i ? -1 : l->value.i > r->value.i ? 1 : 0;
    } else {
        c = l->value.u() < r->value.u() ? -1 : l->value.u() > r->value.u() ? 1 : 0;
    }
    switch (generic) {
    case kEQ: *out = c == 0; break;
    case kNE: *out = c != 0; break;
    case kLT: *out = c == -1; break;
    case kLE: *out = c == -1 || c == 0; break;
    case kGT: *out = c == 1; break;
    case kGE: *out = c == 1 || c == 0; break;
    default: return false;
    }
    return true;
}

// The integer value of an I or U constant as the unsigned int offset of an address.
int32_t OffsetOf(const CcTree* c) { return static_cast<int32_t>(c->value.u() & Ones(Width(B().unsignedType))); }

// c + k of two constants, in c's type (the other rules of ADD would leave a mixed pair unfolded).
CcTree* ConstantSum(CcTree* c, CcTree* k) {
    if (IsIU(c) && IsIU(k)) return ConstU(c->type, c->value.u() + k->value.u());
    return SimplifyTree(kADD, c->type, c, k);
}

// Builds pointer plus integer and tries to gather all constant parts into one address or one
// constant. The rules are tried in order, and many of them call SimplifyTree again with a
// regrouped sum, so that the new inner sums can fold in turn. The integer may be on either side.
CcTree* AddressArithmetic(CcType* ty, CcTree* l, CcTree* r) {
    const int addP = kADD + kTcP;
    if (IsC(l, kTcP) && IsIU(r)) return ConstU(ty, l->value.u() + r->value.u());
    if (IsC(r, kTcP) && IsIU(l)) return ConstU(ty, r->value.u() + l->value.u());
    // Puts a lone constant on the right, so the offset rules that follow need to look for it only
    // in r.
    if (IsConst(l) && !IsConst(r)) std::swap(l, r);
    if (IsIU(r) && r->value.i == 0) return RetypeTree(l, ty);
    // A named address plus a constant becomes a new address symbol with the offset built in, so no
    // addition is left to run time.
    if (IsPlainAddress(l->op) && IsIU(r)) return AddressTree(l, OffsetOf(r), ty);
    if (l->op == addP && l->kids[1] != nullptr && IsPlainAddress(l->kids[1]->op) && IsIU(r)) {
        // The address of an array member is typed as the array; the address inside the sum is a
        // pointer to its first element (s[i].m[0] reads it as it stands).
        CcType* inner = IsArray(ty) ? PointerTo(Unqual(ty)->type) : ty;
        return SimplifyTree(addP, ty, l->kids[0], AddressTree(l->kids[1], SignExtend(r->value.u(), Width(B().intType)), inner));
    }
    // The sum has the form (i + c) + &a or (i - c) + &a. Moving the constant over gives i + (&a +
    // c) or i + (&a - c), which separates the variable index from the constant part.
    if ((l->op == kADD + kTcI || l->op == kSUB + kTcI || l->op == kADD + kTcU || l->op == kSUB + kTcU) &&
        IsIU(l->kids[1]) && IsPlainAddress(r->op)) {
        // The one-bank compiler steps back from the element's address (it has no rule for an
        // address less a constant as an operand).
        if (Dialect().version1IndexBack && OpGeneric(l->op) == kSUB)
            return SimplifyTree(kSUB + kTcP, ty, SimplifyTree(addP, ty, l->kids[0], r), l->kids[1]);
        return SimplifyTree(addP, ty, l->kids[0], SimplifyTree(OpGeneric(l->op) + kTcP, ty, r, l->kids[1]));
    }
    // Two steps by constants become one: (p + 2) + 3 is rebuilt as p + 5.
    if (l->op == addP && IsConst(l->kids[1]) && IsConst(r))
        return SimplifyTree(addP, ty, l->kids[0], ConstantSum(l->kids[1], r));
    // Both sides carry a constant: (i + 2) + (p + 3) becomes i + (p + 5).
    if ((l->op == kADD + kTcI || l->op == kADD + kTcU) && IsConst(l->kids[1]) && r->op == addP && IsConst(r->kids[1]))
        return SimplifyTree(addP, ty, l->kids[0], SimplifyTree(addP, ty, r->kids[0], ConstantSum(r->kids[1], l->kids[1])));
    // The sum is pushed into the operand that yields the comma expression's value: (a, p) + 1
    // becomes (a, p + 1). The first operand keeps its place, so its side effects still come first,
    // and the address rules get another chance on the inner sum.
    if (OpGeneric(l->op) == kRIGHT) {
        if (l->kids[1] != nullptr) return MakeTree(kRIGHT, ty, l->kids[0], SimplifyTree(addP, ty, l->kids[1], r));
        if (l->kids[0] != nullptr) return MakeTree(kRIGHT, ty, SimplifyTree(addP, ty, l->kids[0], r), nullptr);
    }
    return MakeTree(addP, ty, l, r);
}

// Folds a shift of constants, or returns null to have the node built. A shift that cannot be
// folded falls through to the count check at the end, which warns but still leaves the node.
CcTree* Shift(int op, CcType* ty, CcTree* l, CcTree* r) {
    if (IsC(r, kTcI) && r->value.i == 0) return l;
    int32_t w = Width(ty);
    int32_t lw = Width(l->type);
    bool countI = IsC(r, kTcI);
    int32_t count = r != nullptr ? r->value.i : 0;
    // The count is checked against the width of the left operand before any host shift is made, as
    // a negative count or one of 32 and more would be undefined in C++.
    bool inRange = countI && count >= 0 && count < lw;
    switch (op) {
    case kLSH + kTcI:
        if (IsC(l, kTcI) && inRange) {
            int64_t factor = int64_t{1} << count;
            const CcLimits lim = LimitsOf(ty);
            // The version-1 test is exact: 1 << 7 leaves a one-byte int.
            const int64_t product = int64_t{l->value.i} * factor;
            const bool overflow = Dialect().version1Expressions ? product > lim.max.i || product < lim.min.i
                                                                : IntMultiplyOverflows(l->value.i, factor, lim);
            if (FoldAllowed(overflow)) return SignedResult(ty, l->value.u() << count);
        }
        break;
    case kLSH + kTcU:
        if (IsC(l, kTcU) && inRange) return ConstU(ty, l->value.u() << count);
        break;
    case kRSH + kTcI:
        // The operand is sign-extended from its own width first, so the shift brings in copies of
        // its sign bit: the byte 0xF0 is -16, and shifted right by 2 it gives -4.
        if (IsC(l, kTcI) && inRange) return ConstI(ty, SignExtend(l->value.u(), lw) >> count);
        break;
    case kRSH + kTcU:
        // Bits above the operand's width are cleared first, or they would be shifted down into the
        // result.
        if (IsC(l, kTcU) && inRange) return ConstU(ty, (l->value.u() & Ones(lw)) >> count);
        break;
    default: break;
    }
    bool outOfRange = (countI && (count < 0 || count >= w)) ||
                      (op != kLSH + kTcU && IsC(r, kTcU) && r->value.u() >= static_cast<uint32_t>(w));
    if (outOfRange) WarningById(4044, 744, ty, count);
    return nullptr;
}

// Folds or reduces quotient and remainder. Null means that the caller builds the node from its own
// operands. Divisors of 1 and 0 are dealt with before any arithmetic, so the host never divides by
// zero.
CcTree* Division(int op, CcType* ty, CcTree* l, CcTree* r) {
    const CcLimits lim = LimitsOf(ty);
    switch (op) {
    case kDIV + kTcI:
        if (IsC(r, kTcI) && r->value.i == 1) return l;
        if (IsC(r, kTcI) && r->value.i == 0) return nullptr;
        if (IsC(l, kTcI) && IsC(r, kTcI) && l->value.i == lim.min.i && r->value.i == -1) return nullptr;
        if (IsC(l, kTcI) && IsC(r, kTcI)) {
            bool overflow = IntDivideOverflows(l->value.i, r->value.i, DivisionMinimum(l, r));
            if (FoldAllowed(overflow)) return ConstI(ty, Quotient(l->value.i, r->value.i));
        }
        return nullptr;
    case kDIV + kTcU: {
        if (IsC(r, kTcU) && r->value.u() == 1) return l;
        if (IsC(r, kTcU) && r->value.u() == 0) return nullptr;
        if (IsC(l, kTcU) && IsC(r, kTcU)) {
            // Dividing by a power of two turns into a right shift, which the nested call folds at
            // once as both operands are constants: 200 / 8 is 200 >> 3, which is 25.
            if (int n = PowerOfTwo(r->value.u()); n != 0)
                return SimplifyTree(kRSH, ty, l, ConstI(n < 9 ? B().charType : B().intType, n));
            return ConstU(ty, l->value.u() / r->value.u());
        }
        if (IsIU(l) && IsIU(r)) {
            int32_t x = l->value.i, y = r->value.i;
            if (y == 0) {
                ReportUnfoldableDivision();
                return nullptr;
            }
            if (FoldAllowed(IntDivideOverflows(x, y, DivisionMinimum(l, r)))) {
                if (IsC(l, kTcI))  // an I dividend by a U divisor: the unsigned quotient
                    return ConstU(ty, l->value.u() / r->value.u());
                // For 200 by -3 the magnitudes give 66, and the result is 0 - 66 in 32 bits. The
                // magnitude is formed in unsigned arithmetic, so the most negative divisor has one
                // too.
                if (y < 0)  // a U dividend by a negative I divisor: negated quotient by the magnitude
                    return ConstU(ty, 0u - l->value.u() / (0u - static_cast<uint32_t>(y)));
                return ConstU(ty, l->value.u() / static_cast<uint32_t>(y));
            }
            return nullptr;
        }
        if (IsC(l, kTcI)) l = ConvertTree(l, ty);
        if (IsC(r, kTcI)) r = ConvertTree(r, ty);
        if (IsC(r, kTcU))
            if (int n = PowerOfTwo(r->value.u()); n != 0) return SimplifyTree(kRSH, ty, l, ConstI(B().unsignedCharType, n));
        // The node is built here and not left to the caller: l and r are this function's own
        // copies, so a null return would lose the conversions made above.
        return MakeTree(op, ty, l, r);
    }
    case kMOD + kTcI:
        // The remainder by 1 is 0, but the dividend is still evaluated for its effects.
        if (IsC(r, kTcI) && r->value.i == 1) return WithEffects(l, ConstI(ty, 0));
        if (IsC(r, kTcI) && r->value.i == 0) return nullptr;
        if (IsC(l, kTcI) && IsC(r, kTcI) && l->value.i == lim.min.i && r->value.i == -1) return nullptr;
        if (IsC(l, kTcI) && IsC(r, kTcI)) {
            bool overflow = IntDivideOverflows(l->value.i, r->value.i, LimitsOf(B().intType).min.i);
            if (FoldAllowed(overflow)) return ConstI(ty, Remainder(l->value.i, r->value.i));
        }
        return nullptr;
    case kMOD + kTcU: {
        // An unsigned remainder by a power of two keeps the low bits: x % 8 becomes x & 7.
        // PowerOfTwo gives 0 for both 0 and 1, so those divisors go on to the tests below.
        if (IsC(r, kTcU) && PowerOfTwo(r->value.u()) != 0) return BuildBitwise(kBAND, l, ConstU(ty, r->value.u() - 1));
        if (IsC(r, kTcU) && r->value.u() == 0) return nullptr;
        if (IsC(l, kTcU) && IsC(r, kTcU)) return ConstU(ty, l->value.u() % r->value.u());
        // A positive signed divisor can be replaced by a mask as well, provided the power fits the
        // result's size: for a one-byte type x % 16 has n = 4 and becomes x & 15. The mask's type
        // is chosen to match that size.
        if (IsC(r, kTcI) && r->value.i > 0) {
            int n = PowerOfTwo(r->value.u());
            CcType* mask = nullptr;
            if (ty->size == 1 && n >= 1 && n <= 7) mask = B().unsignedCharType;
            if (ty->size == 2 && n >= 1 && n <= 15) mask = B().unsignedType;
            if (ty->size == 4 && n >= 1 && n <= 31) mask = B().unsignedLongType;
            if (mask != nullptr) return BuildBitwise(kBAND, l, ConstU(mask, r->value.u() - 1));
        }
        return nullptr;
    }
    default: return nullptr;
    }
}

// The operands are passed by reference because the swap has to survive a null return: the caller
// then builds the node from l and r, with the constant on the left. This is the opposite side from
// the one used for sums and bitwise operations.
CcTree* Multiplication(int op, CcType* ty, CcTree*& l, CcTree*& r) {
    if (IsConst(r) && !IsConst(l)) std::swap(l, r);
    if (op == kMUL + kTcI) {
        if (IsC(l, kTcI) && IsC(r, kTcI)) {
            WarnOfSignedOverflow(int64_t{l->value.i} * r->value.i, LimitsOf(ty));
            return SignedResult(ty, static_cast<uint32_t>(static_cast<int64_t>(l->value.i) * r->value.i));
        }
        // Distributes a constant over a sum: 3 * (x + 5) becomes 3 * x + 15. The second product is
        // of two constants and folds at once, and the first may still turn into a shift.
        if (IsC(l, kTcI) && (r->op == kADD + kTcI || r->op == kSUB + kTcI) && IsC(r->kids[1], kTcI))
            return SimplifyTree(OpGeneric(r->op), ty, SimplifyTree(kMUL, ty, l, r->kids[0]),
                                SimplifyTree(kMUL, ty, l, r->kids[1]));
        // The sign test matters: the most negative 32-bit value has a single bit set and would
        // otherwise pass as a power of two.
        if (IsC(l, kTcI) && l->value.i > 0)
            if (int n = PowerOfTwo(l->value.u()); n != 0)
                return SimplifyTree(kLSH, ty, r, ConstI(n < 9 ? B().charType : B().intType, n));
        if (IsC(l, kTcU))
            if (int n = PowerOfTwo(l->value.u()); n != 0)
                return SimplifyTree(kLSH, ty, r, ConstI(n < 9 ? B().unsignedCharType : B().unsignedType, n));
        return nullptr;
    }
    // MUL U
    if (IsIU(l) && IsIU(r)) return ConstU(ty, l->value.u() * r->value.u());
    if (IsC(l, kTcU) && (r->op == kADD + kTcU || r->op == kSUB + kTcU) && IsC(r->kids[1], kTcU))
        return SimplifyTree(OpGeneric(r->op), ty, SimplifyTree(kMUL, ty, l, r->kids[0]), SimplifyTree(kMUL, ty, l, r->kids[1]));
    if (IsC(l, kTcU))
        if (int n = PowerOfTwo(l->value.u()); n != 0) return SimplifyTree(kLSH, ty, r, ConstI(B().charType, n));
    return nullptr;
}

// Handles the four unsigned orderings, where zero is the smallest value. A comparison that zero
// decides alone gets warning 4043 and a constant, with the other operand kept for its effects. One
// that can hold or fail only at zero becomes an equality: x > 0 is x != 0, and 0 >= x is x == 0.
CcTree* UnsignedCompare(int op, CcTree* l, CcTree* r) {
    CcType* c = B().charType;
    auto zero = [](const CcTree* t) { return IsC(t, kTcU) && t->value.u() == 0; };
    bool folded;
    switch (op) {
    case kGE + kTcU:
        // Tested before the constant fold, so the warning is also given when both operands are
        // constants, as in 5 >= 0.
        if (zero(r)) {
            WarningById(4043, 743);
            return WithEffects(l, ConstI(c, 1));
        }
        if (IsC(l, kTcU) && IsC(r, kTcU) && CompareFold(kGE, false, l, r, false, &folded)) return ConstI(c, folded);
        if (zero(l)) return BuildEquality(kEQ, r, l);
        return nullptr;
    case kGT + kTcU:
        if (zero(l)) {
            WarningById(4043, 743);
            return WithEffects(r, ConstI(c, 0));
        }
        if (IsC(l, kTcU) && IsC(r, kTcU) && CompareFold(kGT, false, l, r, false, &folded)) return ConstI(c, folded);
        if (zero(r)) return BuildEquality(kNE, l, r);
        return nullptr;
    case kLE + kTcU:
        if (zero(l)) {
            WarningById(4043, 743);
            return WithEffects(r, ConstI(c, 1));
        }
        if (IsC(l, kTcU) && IsC(r, kTcU) && CompareFold(kLE, false, l, r, false, &folded)) return ConstI(c, folded);
        if (zero(r)) return BuildEquality(kEQ, l, r);
        return nullptr;
    case kLT + kTcU:
        if (zero(r)) {
            WarningById(4043, 743);
            return WithEffects(l, ConstI(c, 0));
        }
        if (IsC(l, kTcU) && IsC(r, kTcU) && CompareFold(kLT, false, l, r, false, &folded)) return ConstI(c, folded);
        if (zero(l)) return BuildEquality(kNE, r, l);
        return nullptr;
    default: return nullptr;
    }
}

} // namespace

int32_t ConstantExpressionDepth() { return g_constantDepth; }
// For callers that raise the depth by hand; they must give the same amount back, or later
// overflowing folds would be treated as part of a constant expression.
void RaiseConstantExpressionDepth(int32_t delta) { g_constantDepth += delta; }

// Returns the exponent, or 0 when there is no usable one: 8 gives 3, while 6, 0 and 1 give 0.
// Since 1 is 2 to the power 0 it cannot be told from a failure, so callers that care about 1 test
// for it separately.
int PowerOfTwo(uint32_t value) {
    if (value < 2 || (value & (value - 1)) != 0) return 0;
    return std::countr_zero(value);
}

// The central entry for building an expression node: it tries the rules for the operation and,
// where none applies, ends in MakeTree. A case that leaves with break may have swapped l and r,
// and the final node uses the swapped order. The helpers above call back into this function, so a
// regrouped tree is simplified again.
CcTree* SimplifyTree(int op, CcType* ty, CcTree* l, CcTree* r) {
    int g = OpGeneric(op);
    int tc = OpTypeCode(op);
    // A caller may pass a bare generic such as kMUL; the type code is then taken from the result
    // type. An operator that already has a type code keeps it.
    if (tc == kTcNone) tc = OpTypeCode(TypeSuffix(ty));
    op = g + tc;
    if (g == kAND || g == kOR || g == kNOT) {
        // The logical operators keep no type suffix in their node.
        if (tc == kTcI && g == kAND && IsC(l, kTcI)) return l->value.i == 0 ? ConstI(ty, 0) : TruthValue(r);
        if (tc == kTcI && g == kOR && IsC(l, kTcI)) return l->value.i != 0 ? ConstI(ty, 1) : TruthValue(r);
        if ((tc == kTcI || tc == kTcU) && g == kNOT && IsC(l, kTcI)) return ConstI(ty, l->value.i == 0 ? 1 : 0);
        return MakeTree(g, ty, l, r);
    }
    const CcLimits lim = LimitsOf(ty);
    const int32_t w = Width(ty);
    bool folded = false;
    switch (op) {
    case kCVF + kTcF:
    case kCVF + kTcI:
    case kCVI + kTcF:
    case kCVI + kTcI:
    case kCVI + kTcT:
    case kCVI + kTcU:
    case kCVP + kTcU:
    case kCVP + kTcP:
    case kCVU + kTcF:
    case kCVU + kTcI:
    case kCVU + kTcU:
    case kCVU + kTcP:
    case kCVT + kTcF:
    case kCVT + kTcI:
    case kCVT + kTcU:
        if (CcTree* t = Conversion(op, ty, l)) return t;
        break;

    case kNEG + kTcF:
        if (IsC(l, kTcF)) return ConstD(ty, -l->value.d);
        if (l->op == kNEG + kTcF) return l->kids[0];
        break;
    case kNEG + kTcI:
    case kNEG + kTcU:
        if (IsC(l, kTcI)) {
            // The most negative value has no positive counterpart in its type, so it is negated
            // only in a constant expression, with the warning. The subtraction from 0u wraps,
            // where negating the signed value could be undefined.
            if (l->value.i != lim.min.i || FoldAllowed(true))
                return op == kNEG + kTcI ? SignedResult(ty, 0u - l->value.u()) : ConstU(ty, 0u - l->value.u());
            break;
        }
        if (l->op == kNEG + kTcI) return l->kids[0];
        break;
    case kNEG + kTcT:
        if (l->op == kNEG + kTcT) return l->kids[0];
        break;
    case kBCOM + kTcI:
        if (IsC(l, kTcI)) return ConstI(ty, SignExtend(~l->value.u(), w));
        if (l->op == kBCOM + kTcU) return l->kids[0];
        break;
    case kBCOM + kTcT:
    case kBCOM + kTcU:
        if (IsC(l, tc)) return ConstU(ty, ~l->value.u() & Ones(w));
        if (l->op == kBCOM + tc) return l->kids[0];
        break;

    case kADD + kTcF:
        // Each operand is rounded to single precision before the addition, so the result is the
        // target's: 16777216.0 + 1.0 stays 16777216.0. The overflow test comes first, and a
        // refused fold goes on to the ordinary node.
        if (IsC(l, kTcF) && IsC(r, kTcF) && FoldAllowed(FloatAddOverflows(l->value.d, r->value.d, lim)))
            return ConstD(ty, TargetValue(ty, ToFloat(l->value.d) + ToFloat(r->value.d)));
        if (IsConst(l) && !IsConst(r)) std::swap(l, r);
        break;
    case kADD + kTcI:
    case kADD + kTcU:
        if (IsC(l, tc) && IsC(r, tc)) {
            if (tc == kTcI) {
                WarnOfSignedOverflow(int64_t{l->value.i} + r->value.i, lim);
                return SignedResult(ty, l->value.u() + r->value.u());
            }
            return ConstU(ty, l->value.u() + r->value.u());
        }
        // A lone constant moves to the right, so the test for adding zero needs to look at one
        // side only.
        if (IsConst(l) && !IsConst(r)) std::swap(l, r);
        if (IsC(r, tc) && r->value.i == 0) return l;
        break;
    case kADD + kTcP: return AddressArithmetic(ty, l, r);
    case kSUB + kTcF:
        if (IsC(l, kTcF) && IsC(r, kTcF) && FoldAllowed(FloatAddOverflows(l->value.d, -r->value.d, lim)))
            return ConstD(ty, TargetValue(ty, ToFloat(l->value.d) - ToFloat(r->value.d)));
        break;
    case kSUB + kTcI:
    case kSUB + kTcU:
        if (IsC(l, tc) && IsC(r, tc)) {
            if (tc == kTcI) {
                WarnOfSignedOverflow(int64_t{l->value.i} - r->value.i, lim);
                return SignedResult(ty, l->value.u() - r->value.u());
            }
            return ConstU(ty, l->value.u() - r->value.u());
        }
        if (IsC(r, tc) && r->value.i == 0) return l;
        break;
    case kSUB + kTcP:
        if (IsC(l, kTcP) && IsC(r, kTcP)) return ConstU(ty, l->value.u() - r->value.u());
        // Regroups &a - (i + c) as (&a - c) - i, so that the constant is taken off the address
        // before the variable part.
        if (IsPlainAddress(l->op) && r->op == kADD + kTcI && IsC(r->kids[1], kTcI))
            return SimplifyTree(kSUB + kTcP, ty, SimplifyTree(kSUB + kTcP, ty, l, r->kids[1]), r->kids[0]);
        break;
    case kMUL + kTcF:
        if (IsC(l, kTcF) && IsC(r, kTcF) && FoldAllowed(FloatMultiplyOverflows(l->value.d, r->value.d, lim)))
            return ConstD(ty, TargetValue(ty, ToFloat(l->value.d) * ToFloat(r->value.d)));
        if (IsConst(r) && !IsConst(l)) std::swap(l, r);
        break;
    case kMUL + kTcI:
    case kMUL + kTcU:
        if (CcTree* t = Multiplication(op, ty, l, r)) return t;
        break;
    case kDIV + kTcF:
        // A zero divisor is never folded, even where the overflow rule would allow it.
        if (IsC(l, kTcF) && IsC(r, kTcF) && r->value.d != 0 &&
            FoldAllowed(FloatDivideOverflows(l->value.d, r->value.d, lim)))
            return ConstD(ty, TargetValue(ty, ToFloat(l->value.d) / ToFloat(r->value.d)));
        break;
    case kDIV + kTcI:
    case kDIV + kTcU:
    case kMOD + kTcI:
    case kMOD + kTcU:
        if (CcTree* t = Division(op, ty, l, r)) return t;
        break;
    case kLSH + kTcI:
    case kLSH + kTcU:
    case kRSH + kTcI:
    case kRSH + kTcU:
        if (CcTree* t = Shift(op, ty, l, r)) return t;
        break;

    case kBAND + kTcI:
    case kBAND + kTcT:
    case kBAND + kTcU: {
        if (IsC(l, tc) && IsC(r, tc)) return ConstU(ty, l->value.u() & r->value.u());
        if (IsConst(l) && !IsConst(r)) std::swap(l, r);
        int keepTc = tc == kTcU ? kTcU : kTcI;
        // A mask with all bits of the type set changes nothing, so x & 0xFF on a one-byte type is
        // just x. Only the low w bits are compared, as the constant may hold more. For the bit
        // type the constant looked for is a plain integer.
        if (IsC(r, keepTc) && (r->value.u() & Ones(w)) == Ones(w)) return l;
        if (tc != kTcT && IsC(r, keepTc) && r->value.i == 0) return WithEffects(l, ConstI(ty, 0));
        break;
    }
    case kBOR + kTcI:
    case kBOR + kTcT:
    case kBOR + kTcU:
    case kBXOR + kTcI:
    case kBXOR + kTcT:
    case kBXOR + kTcU: {
        if (IsC(l, tc) && IsC(r, tc))
            return ConstU(ty, g == kBOR ? (l->value.u() | r->value.u()) : (l->value.u() ^ r->value.u()));
        if (IsConst(l) && !IsConst(r)) std::swap(l, r);
        int zeroTc = tc == kTcU ? kTcU : kTcI;
        if (IsC(r, zeroTc) && r->value.i == 0) return l;
        break;
    }

    case kEQ + kTcF:
    case kNE + kTcF:
        if (IsC(l, kTcF) && IsC(r, kTcF) && CompareFold(g, true, l, r, true, &folded))
            return ConstI(B().charType, folded);
        if (IsConst(l) && !IsConst(r)) std::swap(l, r);
        break;
    case kEQ + kTcI:
    case kNE + kTcI:
    case kEQ + kTcT:
    case kNE + kTcT:
    case kEQ + kTcU:
    case kNE + kTcU: {
        if (IsC(l, tc) && IsC(r, tc) && CompareFold(g, tc != kTcU, l, r, false, &folded))
            return ConstI(B().charType, folded);
        if (IsConst(l) && !IsConst(r)) std::swap(l, r);
        int zeroTc = tc == kTcU ? kTcU : kTcI;
        // Testing a bit-field against zero needs no extraction: the containing value is masked in
        // place. lowbit counts from 1, so width 3 with lowbit 3 gives 7 << 2 = 0x1C, and the test
        // becomes (unit & 0x1C) == 0.
        if (l != nullptr && OpGeneric(l->op) == kFIELD && l->field != nullptr && IsC(r, zeroTc) && r->value.i == 0) {
            uint32_t mask = Ones(l->field->width) << (l->field->lowbit > 0 ? l->field->lowbit - 1 : 0);
            return BuildEquality(g, BuildBitwise(kBAND, l->kids[0], ConstU(B().unsignedCharType, mask)), r);
        }
        break;
    }
    case kLT + kTcF:
    case kLE + kTcF:
    case kGT + kTcF:
    case kGE + kTcF:
        if (IsC(l, kTcF) && IsC(r, kTcF) && CompareFold(g, true, l, r, true, &folded))
            return ConstI(B().charType, folded);
        break;
    case kLT + kTcI:
    case kLE + kTcI:
    case kGT + kTcI:
    case kGE + kTcI:
        if (IsC(l, kTcI) && IsC(r, kTcI) && CompareFold(g, true, l, r, false, &folded))
            return ConstI(B().charType, folded);
        break;
    case kLT + kTcU:
    case kLE + kTcU:
    case kGT + kTcU:
    case kGE + kTcU:
        if (CcTree* t = UnsignedCompare(op, l, r)) return t;
        break;
    default:
        // The error is reported, yet a node is still built below, so the caller gets a tree in
        // either case.
        if (tc == kTcT && !HasBitRule(g)) ErrorById(2115, 416);
        break;
    }
    return MakeTree(op, ty, l, r);
}

// Makes a symbol that stands for the symbol of e plus an offset, and returns an address node for
// it. The operand must be a plain address node, since its symbol is read without a check. The
// result keeps the operator of e, so AddressArithmetic can fold a further offset into it.
CcTree* AddressTree(CcTree* e, int32_t offset, CcType* ty) {
    CcSymbol* p = e->sym;
    bool fileLevel = p->scope == kLevelGlobal || p->sclass == kClassStatic || p->sclass == kClassExtern;
    // A file-level symbol can outlive the function being compiled, so it comes from the permanent
    // arena; one based on a local goes to the function's arena.
    CcSymbol* q = new (Allocate(sizeof(CcSymbol), fileLevel ? kPermArena : kFuncArena)) CcSymbol();
    q->name = InternDecimal(NewLabelNumbers(1));
    q->sclass = p->sclass;
    q->scope = p->scope;
    q->bank = p->bank;
    q->type = IsPointer(ty) ? Unqual(ty)->type : ty;
    // Only these properties pass to the new symbol; its other flags start clear, apart from the
    // two set on the next line.
    q->flags = p->flags & (kSymTemporary | kSymGenerated | kSymAddressed);
    q->Set(kSymComputed | kSymDefined);
    q->weight = 1.0f;
    // A file-level address is passed on at once through CallAddress. For a local, the base is
    // first registered with AddLocal and then an entry ties the new symbol to it, in that order.
    if (fileLevel) {
        if (p->sclass == kClassAuto) q->sclass = kClassStatic;
        CallAddress(q, p, offset);
    } else {
        AddLocal(p);
        AddAddressEntry(q, p, offset);
    }
    CcTree* t = MakeTree(e->op, ty, nullptr, nullptr);
    t->sym = q;
    return t;
}

// The depth is held by a local object, so it is lowered on every way out, but only after
// ParseAssignment has returned. Folds made during parsing thus see the raised depth.
CcTree* ParseConstantExpression(int stopToken) {
    struct Depth {
        Depth() { g_constantDepth++; }
        ~Depth() { g_constantDepth--; }
    } depth;
    return ParseAssignment(stopToken);
}

namespace {

// Parses a constant expression and returns its value converted to the given type. If the parser
// gives no tree, or one that is not an integer constant, error 2084 is reported and the default is
// returned.
int32_t ConstantValueAs(int stopToken, int32_t defaultValue, CcType* type) {
    CcTree* p = ParseConstantExpression(stopToken);
    // The parser has already lowered the depth again. It is raised once more for ConvertTree,
    // because an out-of-range value would otherwise become a conversion node, and reading value.i
    // from that would not give the constant.
    g_constantDepth++;
    int32_t n = defaultValue;
    if (p != nullptr && (p->op == kCNST + kTcI || p->op == kCNST + kTcU))
        n = ConvertTree(p, type)->value.i;
    else
        ErrorById(2084, 291);
    g_constantDepth--;
    return n;
}

} // namespace

int32_t IntegerConstantExpression(int stopToken, int32_t defaultValue) {
    return ConstantValueAs(stopToken, defaultValue, B().intType);
}

int32_t LongConstantExpression(int stopToken, int32_t defaultValue) {
    return ConstantValueAs(stopToken, defaultValue, B().longType);
}

} // namespace kcc
