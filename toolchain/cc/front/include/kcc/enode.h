// Typed operator trees: the typing rules of C for this compiler (no widening to int before
// arithmetic, char-valued comparisons, the bit type in arithmetic, unscaled indexes in some memory
// spaces, pointer widths and ROM targets in assignments); and calls with the built-in functions.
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

// ---- calls and built-in functions ----

// Built-in codes.
inline constexpr int32_t kBuiltinPeek = 0x10;      // peekP<X>: 0x10 + port; the control register 0x20 + port
inline constexpr int32_t kBuiltinPoke = 0x30;
inline constexpr int32_t kBuiltinClrWdt = 0x500;
inline constexpr int32_t kBuiltinHalt = 0x503;
inline constexpr int32_t kBuiltinNop = 0x504;
inline constexpr int32_t kBuiltinDelay = 0x505;
inline constexpr int32_t kBuiltinRotate = 0x600;   // _rr .. _swap: 0x600 to 0x60A
inline constexpr uint32_t kDelayMaximum = 263690;

CcTree* BuildCall(CcTree* callee, CcType* functionType, const CcSourcePos& pos);
CcTree* BuildCallNode(CcTree* callee, CcType* resultType, CcTree* args, CcSymbol* structTemp);
CcTree* BuildDelayCallNode(CcTree* callee, CcType* resultType, CcTree* arg);
CcTree* BuildPortCallNode(CcTree* callee, CcType* resultType, CcTree* arg);
CcTree* CallSymbol(CcSymbol* function, CcType* resultType, CcTree* const* args, int32_t count);
bool RecogniseRotateBuiltin(CcSymbol* p);
bool RecogniseDelayBuiltin(CcSymbol* p);
bool RecognisePortBuiltin(CcSymbol* p);
bool IsStructCallResult(const CcTree* p);
// The result type of a port, watchdog, halt or no-operation built-in.
CcType* PortBuiltinResultType(int32_t code);

} // namespace kcc
