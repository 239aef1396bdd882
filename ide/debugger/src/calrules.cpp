/*
 * Decides which type the constants, type words and operators of an expression get under three sets
 * of compiler rules. RulesForToolChain picks the rule object; its methods then type a constant,
 * turn type words into a type, or work out the operand and result types of an operator. A type is
 * either a basic id or an entry of the type table, and the category helpers follow aliases in that
 * table before they compare ids. The common type of two operands comes from an ordered list of
 * ids, in which the first one present wins. The later rule sets reuse parts of the version 1 rules
 * and replace the steps that differ.
 */
#include "debugger/calrules.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace debugger {

namespace {

// A kind missing both here and from the arrays, structures and unions tested in Unalias is treated
// as an alias and followed through its base.
bool IsPointerKind(uint8_t k) { return k == 4 || k == 6 || k == 7 || k == 8; }

// The ids that stand for another one of the same size and sign.
int NormalId(int id) {
    switch (id) {
    case 1: case 5: return 12;
    case 4: return 8;
    case 6: return 14;
    default: return id;
    }
}

// The entry below aliases: the first one that is an array, structure, union or pointer; null
// when the chain ends in a basic id (then `basic` holds it).
const Type* Unalias(const Type* e, const CTypeIDTable* table, int& basic) {
    // A result of null with basic still -1 means that there was no entry or that the chain did not
    // end within 64 steps. The step limit keeps entries that refer to each other in a circle from
    // hanging the debugger.
    basic = -1;
    for (int guard = 0; e && guard < 64; ++guard) {
        if (e->kind == 1 || e->kind == 2 || e->kind == 3 || IsPointerKind(e->kind)) return e;
        const Type* next = table ? table->Find(e->base) : nullptr;
        // A base that is not in the table, or that leads back to the entry itself, is taken as a
        // basic id.
        if (!next || next == e) {
            basic = NormalId(e->base);
            return nullptr;
        }
        e = next;
    }
    return nullptr;
}

ExprType Basic(int id) {
    ExprType t;
    t.id = id;
    return t;
}

// Setting bit 0x20 turns an upper-case ASCII letter into lower case, so the character passed in
// must be a lower-case letter.
bool FirstIs(std::string_view s, char c) { return !s.empty() && (s[0] | 0x20) == c; }

enum class Suffix { None, U, L, UL };

// Looks at no more than the first two characters. The pair is tested first, in either order,
// because "ul" would otherwise already match as a plain "u".
Suffix ReadSuffix(std::string_view s) {
    if (s.size() >= 2 && ((FirstIs(s, 'u') && (s[1] | 0x20) == 'l') || (FirstIs(s, 'l') && (s[1] | 0x20) == 'u')))
        return Suffix::UL;
    if (FirstIs(s, 'u')) return Suffix::U;
    if (FirstIs(s, 'l')) return Suffix::L;
    return Suffix::None;
}

// Conversion stops at the first character that does not belong to the number, so the suffix in
// "1.5f" does no harm. Text without a number gives 0.
double ParseDouble(std::string_view text) {
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

// The number is rounded to single precision and its bits are returned in the low half, with the
// upper 32 bits 0: 1.5 gives 0x3FC00000.
uint64_t SinglePattern(double d) { return std::bit_cast<uint32_t>(static_cast<float>(d)); }

constexpr const char* kVoidError = "Semantic error:expr cannot be converted to void type or point to void type";
constexpr const char* kFloatError = "Semantic error:Varnel C Compiler V1 does not support floating-point type";
constexpr const char* kBitError = "Semantic error:expr cannot be converted to bit type or point to bit type";
constexpr const char* kInvalidTypeWords = "Semantic error:invalid type specification";

// The three dialects differ in the types of the words only; this table holds them.
struct SpecifierTypes {
    // The tables below are filled by position, so a field added or moved here must be added or
    // moved in each of them.
    int intType, floatType, doubleType, bitType;  // -1: refused with the dialect's message
    const char* floatMessage;
    int shortType, ushortType, uintType, longType, ulongType, longDoubleType, longLongType, ulongLongType;
    const char* longLongMessage;
    // Tells whether "long double" is a valid combination.
    bool longWithDouble;
};

// Works in three steps: the basic word selects a type, size and sign are checked against that
// word, and then they adjust the type. False means the dialect refuses the type, and the message
// has been reported by then.
bool FromSpecifier(const SpecifierTypes& d, const TypeSpecifier& specifier, ExprType& out, WatchErrors& errors) {
    using S = TypeSpecifier;
    int basic = specifier.basic;
    switch (basic) {
    case S::kVoid: errors.Report(kVoidError); return false;
    case S::kChar: out = Basic(7); break;
    case S::kInt: out = Basic(d.intType); break;
    case S::kFloat:
        if (d.floatType < 0) {
            errors.Report(d.floatMessage);
            return false;
        }
        out = Basic(d.floatType);
        break;
    case S::kDouble:
        if (d.doubleType < 0) {
            errors.Report(d.floatMessage);
            return false;
        }
        out = Basic(d.doubleType);
        break;
    case S::kBit:
        if (d.bitType < 0) {
            errors.Report(kBitError);
            return false;
        }
        out = Basic(d.bitType);
        break;
    default:
        // With no basic word the type is a known structure or else int. Changing the local word to
        // int as well lets "unsigned" or "long" alone pass the checks below and be adjusted like
        // "unsigned int" or "long int".
        if (specifier.structure) {
            out = ExprType{};
            out.entry = specifier.structure;
        } else {
            out = Basic(d.intType);
            basic = S::kInt;
        }
        break;
    }
    const bool isInt = basic == S::kInt, isChar = basic == S::kChar, isDouble = basic == S::kDouble;
    bool valid = true;
    // "short" and "long long" go with int only, "long" also with double where the dialect allows
    // it, and a sign only with int or char. A structure accepts none of them.
    if ((specifier.size == S::kShort || specifier.size == S::kLongLong) && !isInt) valid = false;
    if (specifier.size == S::kLong && !isInt && !(d.longWithDouble && isDouble)) valid = false;
    if (specifier.sign != 0 && !isInt && !isChar) valid = false;
    if (!valid) {
        // A bad combination is reported but still returns true, with the type of the basic word
        // alone: "short char" yields 7. A caller that needs to know must look at the collected
        // errors, not just at the result.
        errors.Report(kInvalidTypeWords);
        return true;
    }
    const bool isUnsigned = specifier.sign == S::kUnsigned;
    if (isChar) {
        out = Basic(isUnsigned ? 8 : 7);
    } else if (isDouble) {
        if (specifier.size == S::kLong) out = Basic(d.longDoubleType);
    } else if (isInt) {
        switch (specifier.size) {
        case S::kShort: out = Basic(isUnsigned ? d.ushortType : d.shortType); break;
        case S::kLong: out = Basic(isUnsigned ? d.ulongType : d.longType); break;
        case S::kLongLong:
            if (d.longLongType < 0) {
                errors.Report(d.longLongMessage);
                return false;
            }
            out = Basic(isUnsigned ? d.ulongLongType : d.longLongType);
            break;
        default:
            // A signed or plain int already has its type from the first switch, so only the
            // unsigned case needs a change.
            if (isUnsigned) out = Basic(d.uintType);
            break;
        }
    }
    return true;
}

// Here int and short share id 7 with char, and long is 11. The -1 for long double is never used,
// because double is refused before the size is looked at.
constexpr SpecifierTypes kQoCSpecifiers{7,  -1, -1, 2,  kFloatError, 7, 8, 8, 11, 12, -1, -1, -1,
                             "Syntax error:Varnel C Compiler V1 does not support long long type", false};
// Long double has the same id as double, 16.
constexpr SpecifierTypes kEnCSpecifiers{11, 15, 16, 2,  kFloatError, 11, 12, 12, 13, 14, 16, -1, -1,
                             "Syntax error:Varnel C Compiler V2 does not support long long type", true};
// Float, double and long long all have types here, so neither their message nor the empty one can
// be reported; bit is the only refused word.
constexpr SpecifierTypes kGccSpecifiers{11, 28, 16, -1, kFloatError, 11, 12, 12, 13, 14, 31, 255, 254, "", true};

// The position in the list is the rank. With the order 12, 11, 8, 2 and the fallback 7, the
// operands 7 and 11 give 11, while 7 and 7 match nothing and give the fallback.
int ConversionByOrder(std::initializer_list<int> order, int fallback, int left, int right) {
    for (int id : order)
        if (left == id || right == id) return id;
    return fallback;
}

} // namespace

// ---- categories -----------------------------------------------------------------------------

bool IsIntegerId(int id) {
    switch (NormalId(id)) {
    case 2: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 254: case 255: return true;
    default: return false;
    }
}

bool IsFloatId(int id) { return id == 15 || id == 16 || id == 28 || id == 29 || id == 31; }

// Needs no call of NormalId: the ids 1, 4, 5 and 6 stand for 12, 8 and 14, and none of these is
// signed.
bool IsSignedId(int id) { return id == 7 || id == 9 || id == 11 || id == 13 || id == 255; }

int BaseTypeId(const ExprType& type, const CTypeIDTable* table) {
    if (!type.entry) return NormalId(type.id);
    int basic = -1;
    const Type* e = Unalias(type.entry, table, basic);
    if (!e) return basic;
    // Pointer entries all become 17, the first of the pointer ids 17 to 27. Arrays, structures and
    // unions give -1, which is in no category.
    return IsPointerKind(e->kind) ? 17 : -1;
}

bool IsPointerType(const ExprType& type, const CTypeIDTable* table) {
    if (!type.entry) return type.id >= 17 && type.id <= 27;
    int basic = -1;
    const Type* e = Unalias(type.entry, table, basic);
    return e ? IsPointerKind(e->kind) : basic >= 17 && basic <= 27;
}

bool IsIntegerType(const ExprType& type, const CTypeIDTable* table) {
    return IsIntegerId(BaseTypeId(type, table)) && !IsPointerType(type, table);
}

bool IsFloatType(const ExprType& type, const CTypeIDTable* table) { return IsFloatId(BaseTypeId(type, table)); }

bool IsArithmeticType(const ExprType& type, const CTypeIDTable* table) {
    return IsIntegerType(type, table) || IsFloatType(type, table);
}

// ---- version 1 ------------------------------------------------------------------------------

int CQoC_CalRules::TypeIntConstant(ConstantToken& token, std::string_view suffix, uint64_t value, bool overflow,
                                   int) const {
    // An overflow reported by the caller counts as large whatever the value holds, since the value
    // may have lost its upper bits.
    const bool large = overflow || (value >> 32) != 0;
    int id = 0;
    switch (ReadSuffix(suffix)) {
    case Suffix::UL: id = 12; break;
    case Suffix::U: id = large || value > 0xFF ? 12 : 8; break;
    case Suffix::L: id = large || value > 0x7FFF ? 12 : 11; break;
    // Without a suffix the smallest fitting type is used: 100 gives 7, 200 gives 11 and 40000
    // gives 12. With "u" the choice is between 8 and 12, so 200u gives 8 and 300u gives 12. The
    // value itself is stored unchanged.
    case Suffix::None: id = large || value > 0x7FFF ? 12 : value > 0x7F ? 11 : 7; break;
    }
    token.value = value;
    token.type = id;
    return id;
}

// This version has no floating-point type, so the token is left as it is.
void CQoC_CalRules::TypeFloatConstant(ConstantToken&, std::string_view) const {}

void CQoC_CalRules::TypeCharConstant(ConstantToken& token, int ch) const {
    // The character is treated as a signed byte and extended to 64 bits, so 0xFF is stored as -1
    // and not as 255.
    token.value = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(ch)));
    token.type = 7;
}

bool CQoC_CalRules::TypeFromSpecifier(const TypeSpecifier& specifier, ExprType& out, WatchErrors& errors) const {
    return FromSpecifier(kQoCSpecifiers, specifier, out, errors);
}

// Nothing is widened in this version; a shift of a one-byte operand keeps its type.
void CQoC_CalRules::PromoteIntegral(ExprType&) const {}

int CQoC_CalRules::ArithmeticConversion(int left, int right) const {
    return ConversionByOrder({12, 11, 8, 2}, 7, left, right);
}

bool CQoC_CalRules::PromoteBinary(ExprType& left, ExprType& right, int code, ExprType& result,
                                  const RuleTypes& types) const {
    // Pointers and structures yield ids that are in none of the conversion lists. In a mixed
    // operation the other operand, or else the fallback, therefore decides the type.
    const int l = BaseTypeId(left, types.table), r = BaseTypeId(right, types.table);
    switch (code) {
    case kOpShiftRight:
    case kOpShiftLeft:
        // The result of a shift depends on the left operand alone; the count is converted
        // separately and has no influence on it.
        PromoteIntegral(left);
        right = Basic(BooleanType());
        result = left;
        return true;
    case kOpAdd: case kOpMul: case kOpDiv: case kOpMod: case kOpAnd: case kOpXor: case kOpOr:
        // Only the result is set here. The operands keep their own types, unlike those of the
        // comparisons below.
        result = Basic(ArithmeticConversion(l, r));
        return true;
    case kOpSub:
        if (IsPointerType(left, types.table) && IsPointerType(right, types.table))
            result = Basic(PointerDifferenceType(types));
        else
            result = Basic(ArithmeticConversion(l, r));
        return true;
    default:
        // Relies on the order of the operator codes: the logical and comparison operators must lie
        // between these two without gaps. Both operands are brought to their common type so that
        // they compare alike, while the result has the Boolean type.
        if (code >= kOpOrOr && code <= kOpGreaterEqual) {
            left = right = Basic(ArithmeticConversion(l, r));
            result = Basic(BooleanType());
            return true;
        }
        return false;
    }
}

int CQoC_CalRules::PointerDifferenceType(const RuleTypes&) const { return 11; }

bool CQoC_CalRules::PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes&) const {
    switch (code) {
    // The operand is not widened first, so negating a type 7 value gives type 7 again.
    case kOpNegate:
    case kOpComplement: result = operand; return true;
    case kOpNot: result = Basic(7); return true;
    case kOpSizeof: result = Basic(12); return true;
    default: return false;
    }
}

// ---- version 2 ------------------------------------------------------------------------------

int CEnC_CalRules::TypeIntConstant(ConstantToken& token, std::string_view suffix, uint64_t value, bool overflow,
                                   int) const {
    const bool large = overflow || (value >> 32) != 0;
    int id = 0;
    switch (ReadSuffix(suffix)) {
    case Suffix::UL: id = 14; break;
    case Suffix::U: id = large || value > 0xFFFF ? 14 : 12; break;
    case Suffix::L: id = large || value > 0x7FFFFFFF ? 14 : 13; break;
    // Same scheme as version 1 with wider steps: 1000 gives 11, 40000 gives 13 and 3000000000
    // gives 14. With "u" the limit is 0xFFFF, so 40000u gives 12 and 70000u gives 14.
    case Suffix::None: id = large || value > 0x7FFFFFFF ? 14 : value > 0x7FFF ? 13 : 11; break;
    }
    token.value = value;
    token.type = id;
    return id;
}

void CEnC_CalRules::TypeFloatConstant(ConstantToken& token, std::string_view text) const {
    // The suffix changes the type but not the stored form: 1.5f and 1.5 become types 15 and 16,
    // both with the single-precision pattern 0x3FC00000.
    const bool single = !text.empty() && (text.back() | 0x20) == 'f';
    token.type = single ? 15 : 16;
    token.value = SinglePattern(ParseDouble(text));
}

bool CEnC_CalRules::TypeFromSpecifier(const TypeSpecifier& specifier, ExprType& out, WatchErrors& errors) const {
    return FromSpecifier(kEnCSpecifiers, specifier, out, errors);
}

int CEnC_CalRules::ArithmeticConversion(int left, int right) const {
    // The one-byte types are in the list, so two operands of type 7 stay 7 and are not widened to
    // 11. The fallback is left for operands that have no listed id, such as two pointers.
    return ConversionByOrder({16, 15, 14, 13, 12, 11, 8, 7, 2}, 11, left, right);
}

// The difference of one-byte pointers has type 7, that of wider ones type 11.
int CEnC_CalRules::PointerDifferenceType(const RuleTypes& types) const { return types.PointerSize() == 1 ? 7 : 11; }

bool CEnC_CalRules::PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes& types) const {
    switch (code) {
    case kOpNot: {
        const int id = BaseTypeId(operand, types.table);
        // The type of "!" follows the operand in this version: 8 for a bit, 13 for floating point,
        // 11 for a pointer and 7 for the rest.
        result = Basic(id == 2                                 ? 8
                       : IsFloatId(id)                         ? 13
                       : IsPointerType(operand, types.table)   ? 11
                                                               : 7);
        return true;
    }
    case kOpSizeof: result = Basic(8); return true;
    default: return CQoC_CalRules::PromoteUnary(operand, code, result, types);
    }
}

// ---- GCC-based ------------------------------------------------------------------------------

void CGcc_CalRules::TypeFloatConstant(ConstantToken& token, std::string_view text) const {
    const char last = text.empty() ? 0 : static_cast<char>(text.back() | 0x20);
    const double d = ParseDouble(text);
    // Only the "l" suffix keeps double precision: 1.5l is stored as the 64-bit pattern
    // 0x3FF8000000000000, the others as a 32-bit pattern. Code that reads the token value must
    // therefore look at its type first.
    if (last == 'l') {
        token.type = 31;
        token.value = std::bit_cast<uint64_t>(d);
    } else {
        token.type = last == 'f' ? 28 : 16;
        token.value = SinglePattern(d);
    }
}

void CGcc_CalRules::TypeCharConstant(ConstantToken& token, int ch) const {
    // The value is sign-extended as in version 1; only the type differs, since a character
    // constant is an int here.
    CQoC_CalRules::TypeCharConstant(token, ch);
    token.type = 11;
}

bool CGcc_CalRules::TypeFromSpecifier(const TypeSpecifier& specifier, ExprType& out, WatchErrors& errors) const {
    return FromSpecifier(kGccSpecifiers, specifier, out, errors);
}

void CGcc_CalRules::PromoteIntegral(ExprType& type) const {
    const int id = BaseTypeId(type, nullptr);
    // The one-byte types and bit widen to 9; wider types stay as they are.
    if (id == 7 || id == 2 || id == 8) type = Basic(9);
}

int CGcc_CalRules::ArithmeticConversion(int left, int right) const {
    // Smaller types, 9 included, are missing from the list on purpose of the fallback: two
    // operands of type 7 give 11. The unsigned id stands before the signed one of each pair, so
    // 254 wins over 255 and 14 over 13.
    return ConversionByOrder({31, 16, 29, 15, 28, 254, 255, 14, 13, 12}, 11, left, right);
}

int CGcc_CalRules::PointerDifferenceType(const RuleTypes&) const { return 11; }

bool CGcc_CalRules::PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes& types) const {
    switch (code) {
    case kOpNegate:
    case kOpComplement:
        // Unlike version 1, the operand itself is widened first and the result takes the widened
        // type, so negating type 7 gives 9.
        PromoteIntegral(operand);
        result = operand;
        return true;
    case kOpNot:
        // Converting against 11 widens small operands and leaves larger ones alone: 7 becomes 11,
        // 14 stays 14. The result is 11 in either case.
        operand = Basic(ArithmeticConversion(BaseTypeId(operand, types.table), 11));
        result = Basic(11);
        return true;
    case kOpSizeof: result = Basic(12); return true;
    default: return false;
    }
}

// ---- choice ---------------------------------------------------------------------------------

const CCalRules* RulesForToolChain(int kind) {
    // The rule objects are created on the first call and shared by all callers, which must not
    // delete them. Kinds 0 and 1 use the same rules, and an unknown kind gives null, so the result
    // has to be checked.
    static const CQoC_CalRules qoc;
    static const CEnC_CalRules enc;
    static const CGcc_CalRules gcc;
    switch (kind) {
    case 0: case 1: return &qoc;
    case 2: return &enc;
    case 3: return &gcc;
    default: return nullptr;
    }
}

} // namespace debugger
