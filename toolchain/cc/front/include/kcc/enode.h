// Typed operator trees: the typing rules of C for this compiler (no widening to int before
// arithmetic, char-valued comparisons, the bit type in arithmetic, unscaled indexes in some memory
// spaces, pointer widths and ROM targets in assignments). Calls and the built-in functions are in
// call.h.
#pragma once

#include <cstdint>

#include "kcc/tree.h"

namespace kcc {

CcType* ArithmeticResultType(CcType* a, CcType* b);
CcType* BitwiseResultType(CcType* a, CcType* b);
CcTree* ConstantTree(CcType* type, CcValue value);
CcTree* IntegerConstantTree(int32_t value, CcType* type);

CcTree* BuildAddition(int op, CcTree* l, CcTree* r);
CcTree* BuildSubtraction(int op, CcTree* l, CcTree* r);
CcTree* BuildMultiplicative(int op, CcTree* l, CcTree* r);
CcTree* BuildBitwise(int op, CcTree* l, CcTree* r);
CcTree* BuildShift(int op, CcTree* l, CcTree* r);
CcTree* BuildRelational(int op, CcTree* l, CcTree* r);
CcTree* BuildEquality(int op, CcTree* l, CcTree* r);
CcTree* BuildLogical(int op, CcTree* l, CcTree* r);
CcTree* BuildAssignment(int op, CcTree* l, CcTree* r);
CcTree* BuildConditional(CcTree* condition, CcTree* l, CcTree* r);

CcType* AssignableType(CcType* target, CcTree* value);
CcTree* AddressOf(CcTree* p);
CcTree* AssignToSymbol(CcSymbol* p, CcTree* e);
void ReportTypeError(int op, CcTree* l, CcTree* r);
bool IsNullPointer(const CcTree* p);
bool ArePointersCompatible(CcType* a, CcType* b);

// The builder of a binary operator token, by the parser's operator table.
using OperatorBuilder = CcTree* (*)(int op, CcTree* l, CcTree* r);
OperatorBuilder BuilderOf(int token);
int TreeOperatorOf(int token);
int PrecedenceOf(int token);

} // namespace kcc
