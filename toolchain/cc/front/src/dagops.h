// Operator tests the forest modules share.
#pragma once

#include "kcc/dag.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc {

inline bool IsPlainAddressOp(int op) {
    switch (OpGeneric(op)) {
    case kADDRG:
    case kADDRF:
    case kADDRL:
    case kADDRZ:
    case kADDRS: return true;
    default: return false;
    }
}

inline bool IsCall(int op) { return OpGeneric(op) == kCALL; }

// A multiplication, division or remainder that the target makes a call of its run-time routine.
inline bool IsMulCall(int op) {
    const int g = OpGeneric(op);
    return TargetFlag(kTargetMulOpsAreCalls) && (g == kMUL || g == kDIV || g == kMOD) &&
           (OpTypeCode(op) == kTcI || OpTypeCode(op) == kTcU);
}

inline CcSymbol* IntSymbol(int32_t v) { return SmallIntConstant(v); }

} // namespace kcc
