// The simplifier: every operator node is made here, folding constants with the compiler's
// overflow warnings, dropping operations without effect, replacing some by cheaper ones for the
// 8-bit target and folding address arithmetic into address symbols; and the constant-expression
// entry points.
#pragma once

#include <cstdint>

#include "kcc/tree.h"

namespace kcc {

CcTree* SimplifyTree(int op, CcType* type, CcTree* left, CcTree* right);

CcTree* ParseConstantExpression(int stopToken);
int32_t IntegerConstantExpression(int stopToken, int32_t defaultValue);
int32_t LongConstantExpression(int stopToken, int32_t defaultValue);

CcTree* AddressTree(CcTree* address, int32_t offset, CcType* type);
// n when the value is 2 to the power n with n at least 1, else 0.
int PowerOfTwo(uint32_t value);

// Raised while a constant expression is parsed: a fold that overflows is still done, with a
// warning.
int32_t ConstantExpressionDepth();
void RaiseConstantExpressionDepth(int32_t delta);

} // namespace kcc
