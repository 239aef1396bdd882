// Which nodes both back ends give a register (those that compute a value), and which symbols
// name registers of their own.
#pragma once

#include "kcc/dag.h"
#include "kcc/sym.h"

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

// A compiler temporary that lives in a register.
inline bool IsRegisterTemporary(const CcSymbol* s) { return s != nullptr && s->Has(kSymTemporary) && s->sclass == kClassRegister; }

// A register variable: a register-class symbol that is no temporary and no set of registers
// (isSet). The symbol a spill makes names the register its value sits in and is one too.
inline bool IsRegisterVariable(const CcSymbol* s, bool isSet) {
    return s != nullptr && !isSet && s->sclass == kClassRegister && !IsRegisterTemporary(s);
}

} // namespace kcc::burs
