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
// The data line of a local of an interrupt routine, in the routine's own data section.
void DeclareInterruptLocal(CcSymbol* p);
// True while the code of an interrupt routine is generated and written.
bool InInterruptRoutine();
// Defines the file-scope variables with a fixed address that are not defined yet, ahead of the
// function that begins.
void DefineFixedGlobals();

} // namespace kcc::kcc1a
