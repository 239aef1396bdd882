// Calls: the call trees with their arguments checked against the prototype, and the built-in
// functions (ports, watchdog, halt, no-operation, delay, rotates and table reads).
#pragma once

#include <cstdint>

#include "kcc/tree.h"

namespace kcc {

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
