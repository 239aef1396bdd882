// Expression values: each reduction of the expression grammar checks its operands, reports what
// is wrong with them, and leaves in its value the expression's type, whether it is a constant
// with its folded value, whether it is an lvalue or a bit-field, and its span.
#pragma once

#include "feinternal.h"

namespace csense::fe {

struct TypeRec;

// The value of a constant token as it is handed to the parser.
void SetConstantValue(SemVal& token, const ConstantSym& constant);

void IdentifierExpr(SemVal& r, const SemVal& token, int next);
void StringExpr(SemVal& r, const SemVal* previous, const SemVal& token);
// A postfix suffix: its code (EX_CALL, EX_SUBSCRIPT, '.', PTR_OP, INC_OP, DEC_OP).
void PostfixExpr(SemVal& r, const SemVal& operand, const SemVal& suffix);
void UnaryExpr(SemVal& r, const SemVal& op, const SemVal& operand);
void SizeofExpr(SemVal& r, const SemVal& operand, const SourceSpan& keyword);
void SizeofTypeExpr(SemVal& r, TypeRec* type, const SourceSpan& parentheses, const SourceSpan& keyword);
void CastExpr(SemVal& r, TypeRec* type, const SemVal& operand, const SourceSpan& parentheses);
// A binary operator by its token code.
void BinaryExpr(SemVal& r, const SemVal& left, int op, const SourceSpan& opSpan, const SemVal& right);
void ConditionalExpr(SemVal& r, const SemVal& condition, const SourceSpan& question, const SemVal& second,
                     const SourceSpan& colon, const SemVal& third);
// '=' or a compound assignment by its token code.
void AssignExpr(SemVal& r, const SemVal& left, int op, const SourceSpan& opSpan, const SemVal& right);
void CommaExpr(SemVal& r, const SemVal& left, const SourceSpan& comma, const SemVal& right);
// A value that stands for an expression lost to a syntax error.
void DefaultExpr(SemVal& r);

// The argument lists of calls live until the external declaration ends.
std::vector<SemVal>* NewArgumentList();
void ReleaseExpressions();

// The type a value may be assigned to (the target's unqualified type), or null; and the
// warnings of an accepted conversion between pointers and integers.
TypeRec* CheckAssignable(const SemVal& value, TypeRec* target);
void CheckPointerConversion(const SemVal& value, TypeRec* target);

// Whether the value is an integer constant, with its value.
bool IntegerConstant(const SemVal& v, int& value);
bool IsArithmeticConstant(const SemVal& v);

} // namespace csense::fe
