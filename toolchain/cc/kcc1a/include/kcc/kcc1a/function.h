// kcc1a's function operation and the storage line of a parameter or local.
#pragma once

#include <cstdint>

namespace kcc {
struct CcSymbol;
}

namespace kcc::kcc1a {

// Writes a whole function: heading, parameter areas, code, end, register slots and locals.
void EmitFunction(CcSymbol* f, CcSymbol** caller, CcSymbol** callee, int32_t calls);
// The "LOCAL" line of a parameter or local, with "PUBLIC" before it when asked.
void DeclareParameter(CcSymbol* p, bool withPublic);

} // namespace kcc::kcc1a
