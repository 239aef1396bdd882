// Which nodes both back ends give a register: those that compute a value.
#pragma once

#include "kcc/dag.h"

namespace kcc::burs {

// Constants, reads, conversions, calls, the arithmetic operators and the address operators both
// back ends read into registers; alsoAddress(generic) names the back end's further address
// operators.
template <typename AlsoAddress>
bool ComputesValue(int op, const AlsoAddress& alsoAddress) {
    const int g = OpGeneric(op);
    switch (g) {
    case kCNST:
    case kINDIR:
    case kCVF:
    case kCVI:
    case kCVP:
    case kCVU:
    case kCVT:
    case kNEG:
    case kCALL:
    case kLOAD:
    case kADDRG:
    case kADDRF:
    case kADDRL:
    case kADDRC:
    case kADDRS:
    case kIOCALL:
    case kSCALL: return true;
    default: return (g >= kADD && g <= kMUL) || alsoAddress(g);
    }
}

} // namespace kcc::burs
