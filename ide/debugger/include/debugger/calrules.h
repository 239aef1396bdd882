// The C dialects of the watch-expression evaluator: every decision that depends on the project's
// tool chain (the type of a constant, the type a specifier names, the operand and result types of
// an operator) is asked of one rule set, so that expressions compute as the target's compiler does.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/debuginfo.h"

namespace debugger {

// A type as the evaluator carries it: a basic id of the debug information, or a type-table entry
// (id -1), and the bit number of a bit variable or bit field.
struct ExprType {
    int id = -1;
    const Type* entry = nullptr;
    int bit = -1;
    // The bit-field description of a structure member; null for every other type.
    const Member* field = nullptr;
};

// A type specifier as the parser builds it from the words of a type name.
struct TypeSpecifier {
    static constexpr int kVoid = 300, kChar = 301, kInt = 302, kShort = 303, kLong = 304, kSigned = 305,
                         kUnsigned = 306, kFloat = 307, kDouble = 308, kBit = 309, kLongLong = 608;
    int basic = 0;  // 0, kVoid, kChar, kInt, kFloat, kDouble or kBit
    int sign = 0;   // 0, kSigned or kUnsigned
    int size = 0;   // 0, kShort, kLong or kLongLong
    const Type* structure = nullptr;
    std::string text;
};

// The evaluator's error text and count; every message replaces the one before.
struct WatchErrors {
    std::string text;
    int count = 0;
    void Report(std::string message) {
        text = std::move(message);
        ++count;
    }
};

// The constant token as the scanner hands it to the rule set.
struct ConstantToken {
    uint64_t value = 0;
    int type = 0;
    std::string text;
};

// Operator codes of PromoteBinary and PromoteUnary.
enum : int {
    kOpShiftRight = 1, kOpShiftLeft = 2, kOpAdd = 3, kOpSub = 4, kOpMul = 5, kOpDiv = 6, kOpMod = 7, kOpAnd = 8,
    kOpXor = 9, kOpOr = 10, kOpOrOr = 11, kOpAndAnd = 12, kOpEqual = 13, kOpNotEqual = 14, kOpLess = 15,
    kOpGreater = 16, kOpLessEqual = 17, kOpGreaterEqual = 18, kOpNegate = 19, kOpNot = 26, kOpComplement = 27,
    kOpSizeof = 29,
};

// The type services the rule sets use: the type table and the data pointer size.
struct RuleTypes {
    CTypeIDTable* table = nullptr;
    int PointerSize() const { return table ? table->m_pointerSize : 2; }
};

class CCalRules {
public:
    virtual ~CCalRules() = default;
    virtual int TypeIntConstant(ConstantToken& token, std::string_view suffix, uint64_t value, bool overflow,
                                int radix) const = 0;
    virtual void TypeFloatConstant(ConstantToken& token, std::string_view text) const = 0;
    virtual void TypeCharConstant(ConstantToken& token, int ch) const = 0;
    // False with an error reported when the dialect names no type by the specifier.
    virtual bool TypeFromSpecifier(const TypeSpecifier& spec, ExprType& out, WatchErrors& errors) const = 0;
    virtual bool PromoteBinary(ExprType& left, ExprType& right, int code, ExprType& result,
                               const RuleTypes& types) const = 0;
    virtual bool PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes& types) const = 0;
    virtual void PromoteIntegral(ExprType& type) const = 0;
    virtual int ArithmeticConversion(int left, int right) const = 0;
    // The type of comparisons and logical results.
    virtual int BooleanType() const = 0;
};

// The basic id of a type for the category tests: an alias or bit field stands for its base id,
// a pointer entry for 17 (any pointer), a structure, union or array for -1.
int BaseTypeId(const ExprType& type, const CTypeIDTable* table);
bool IsIntegerId(int id);
bool IsFloatId(int id);
bool IsPointerType(const ExprType& type, const CTypeIDTable* table);
bool IsIntegerType(const ExprType& type, const CTypeIDTable* table);
bool IsFloatType(const ExprType& type, const CTypeIDTable* table);
bool IsArithmeticType(const ExprType& type, const CTypeIDTable* table);
bool IsSignedId(int id);

// The version-1 compiler: 8-bit int, no floating point, no long long.
class CQoC_CalRules : public CCalRules {
public:
    int TypeIntConstant(ConstantToken& token, std::string_view suffix, uint64_t value, bool overflow,
                        int radix) const override;
    void TypeFloatConstant(ConstantToken& token, std::string_view text) const override;
    void TypeCharConstant(ConstantToken& token, int ch) const override;
    bool TypeFromSpecifier(const TypeSpecifier& spec, ExprType& out, WatchErrors& errors) const override;
    bool PromoteBinary(ExprType& left, ExprType& right, int code, ExprType& result,
                       const RuleTypes& types) const override;
    bool PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes& types) const override;
    void PromoteIntegral(ExprType& type) const override;
    int ArithmeticConversion(int left, int right) const override;
    int BooleanType() const override { return 7; }

protected:
    // The type of the difference of two pointers.
    virtual int PointerDifferenceType(const RuleTypes& types) const;
};

// The enhanced version-2 compiler: 16-bit int, 32-bit long, single-precision float and double.
class CEnC_CalRules : public CQoC_CalRules {
public:
    int TypeIntConstant(ConstantToken& token, std::string_view suffix, uint64_t value, bool overflow,
                        int radix) const override;
    void TypeFloatConstant(ConstantToken& token, std::string_view text) const override;
    bool TypeFromSpecifier(const TypeSpecifier& spec, ExprType& out, WatchErrors& errors) const override;
    bool PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes& types) const override;
    int ArithmeticConversion(int left, int right) const override;

protected:
    int PointerDifferenceType(const RuleTypes& types) const override;
};

// The GCC-based compiler: integral promotion to int, three-byte float, double and long long.
class CGcc_CalRules : public CEnC_CalRules {
public:
    void TypeFloatConstant(ConstantToken& token, std::string_view text) const override;
    void TypeCharConstant(ConstantToken& token, int ch) const override;
    bool TypeFromSpecifier(const TypeSpecifier& spec, ExprType& out, WatchErrors& errors) const override;
    bool PromoteUnary(ExprType& operand, int code, ExprType& result, const RuleTypes& types) const override;
    void PromoteIntegral(ExprType& type) const override;
    int ArithmeticConversion(int left, int right) const override;
    int BooleanType() const override { return 11; }

protected:
    int PointerDifferenceType(const RuleTypes& types) const override;
};

// The rule set of a tool-chain kind: 0 and 1 the version-1 compiler, 2 the enhanced compiler, 3
// the GCC-based compiler; null for any other kind.
const CCalRules* RulesForToolChain(int kind);

} // namespace debugger
