// The scanner and parser of watch expressions with the builders of their values: each construct
// is computed (and the target read) as soon as it has been parsed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/watchexpr.h"

namespace debugger {

enum class Tok {
    End, Keyword, Identifier, Typename, Constant, LShift, RShift, AndAnd, OrOr, PlusPlus, MinusMinus, PointsAt,
    ArithCompare, EqCompare, AssignOp, Char,
};

enum Keyword : int { KwVoid, KwChar, KwInt, KwShort, KwLong, KwSigned, KwUnsigned, KwFloat, KwDouble, KwBit,
                     KwConst, KwVolatile, KwSizeof };

struct Token {
    Tok kind = Tok::End;
    int code = 0;  // the keyword, the operator code, or the character of Tok::Char
    std::string text;
    ConstantToken constant;
    const Type* structure = nullptr;  // of a type name
};

// A type name as the parser builds it.
struct TypeName {
    ExprType type;
    std::string text;
};

// An operator before a unary expression, applied once the expression is parsed.
struct UnaryPrefix {
    enum Kind { Op, Cast, Sizeof } kind;
    char op = 0;
    TypeName type;
};

class WatchParser {
public:
    explicit WatchParser(CWatchEvaluator& evaluator);
    // False on any error. `produced` is false when the text held no expression.
    bool Run(std::string_view text, ExprValue& result, bool& produced);

    // ---- used by the operators ----
    void Report(std::string message) { m_errors.Report(std::move(message)); }
    const CCalRules& Rules() const { return m_rules; }
    RuleTypes Types() const { return RuleTypes{Table()}; }
    CTypeIDTable* Table() const { return m_context.info ? &m_context.info->Types() : nullptr; }
    bool Collecting() const { return m_evaluator.m_mode == EvalMode_CollectRanges; }
    bool Mapped(int size, int address) const;
    bool CastType(ExprValue& v, const ExprType& t) const { return m_evaluator.CastType(v, t); }
    bool SetType(int id, ExprType& out) const { return m_evaluator.SetType(id, out); }
    // An array operand becomes a pointer to its first element; `where` names the construct in
    // the message when that fails.
    bool ArrayToPointer(ExprValue& v, const char* where);
    bool Pointee(const ExprType& pointer, ExprType& out, bool& known) const;
    uint32_t SizeOf(const ExprType& t) const;
    bool SameType(const ExprType& a, const ExprType& b) const;

    [[gnu::noinline]] ExprValue Binary(Tok kind, int code, char ch, ExprValue left, ExprValue right);
    [[gnu::noinline]] ExprValue Unary(char op, ExprValue operand);

private:
    struct Stop {};

    // ---- scanner ----
    Token Scan();
    bool ScanNumber(Token& t);
    bool ScanCharConstant(Token& t, size_t from, bool wide);
    const Token& Peek(size_t ahead = 0);
    Token Take();

    // ---- parser ----
    void Check() {
        if (m_errors.count > 0) throw Stop{};
    }
    [[noreturn]] void SyntaxError();
    [[noreturn, gnu::noinline]] void Refuse(const char* message);
    [[gnu::noinline]] void Expect(char c);
    void Enter();
    void Leave() { --m_depth; }
    bool StartsTypeName(const Token& t) const;
    ExprValue ParseExpression();
    ExprValue ParseAssign();
    ExprValue ParseConditional(bool& unaryOnly);
    ExprValue ParseBinary(int level, bool& unaryOnly);
    ExprValue ParseUnary();
    [[gnu::noinline]] bool CollectPrefixes(std::vector<UnaryPrefix>& prefixes, ExprValue& v);
    [[gnu::noinline]] void ApplyPrefixes(std::vector<UnaryPrefix>& prefixes, ExprValue& v);
    ExprValue ParsePostfix();
    [[gnu::noinline]] ExprValue ParsePrimary();
    [[gnu::noinline]] void PostfixOperators(ExprValue& v);
    [[gnu::noinline]] TypeName ParseTypeName();

    // ---- builders ----
    // (Kept out of line: the parser's frames stay small, and deep nesting fits its stack.)
    [[gnu::noinline]] ExprValue Name(const std::string& name);
    [[gnu::noinline]] ExprValue Constant(const Token& t);
    [[gnu::noinline]] ExprValue MemberAccess(ExprValue left, const std::string& member, bool arrow);
    [[gnu::noinline]] ExprValue Subscript(ExprValue left, ExprValue index);
    [[gnu::noinline]] ExprValue AddressOf(ExprValue v);
    [[gnu::noinline]] ExprValue Deref(ExprValue v);
    [[gnu::noinline]] ExprValue Cast(const TypeName& type, ExprValue v);
    [[gnu::noinline]] ExprValue SizeofValue(ExprValue v);
    [[gnu::noinline]] ExprValue SizeofType(const TypeName& type);
    [[gnu::noinline]] void CheckResult(const ExprValue& v);
    bool ReadValue(ExprValue& v);
    bool ReadBitField(ExprValue& v);
    bool PointerTo(const ExprType& t, ExprType& out) const;

    CWatchEvaluator& m_evaluator;
    WatchContext& m_context;
    WatchErrors& m_errors;
    const CCalRules& m_rules;
    std::string_view m_text;
    size_t m_at = 0;
    std::deque<Token> m_ahead;
    int m_depth = 0;
};

} // namespace debugger
