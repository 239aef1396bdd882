// Function pointers held in data memory (kcc2). The core has no indirect jump and a write of the
// program counter's low byte stays in its page, so a function's value is the place of a stub of
// its own in the dispatch section (in one page of program bank 0): the stub selects the
// function's bank and jumps to it. A call through the pointer stores the pointer's low byte in the
// module's selector cell and calls the module's dispatcher, which writes that byte to the program
// counter; the function returns to the caller.
#pragma once

#include "kcc/sym.h"
#include "kcc/tree.h"

namespace kcc {

// The stub that stands for function f as a value, made on its first use in the file.
CcSymbol* FunctionValueStub(CcSymbol* f);
// Whether s is one of the dispatch section's symbols (called directly, never given a stub).
bool IsDispatchSymbol(const CcSymbol* s);
// A call without arguments through the function pointer value f, returning rty.
CcTree* DispatchedCall(CcTree* f, CcType* rty);
// The dispatch section and the selector cell, when the file made a stub or a dispatched call.
void WriteDispatchSection();
void ResetFunctionPointers();
// The address ("0%xH") a stub jumps to for a function `#pragma function` puts at a fixed ROM
// address, which may live outside the program (no EXTERN names it); null for any other function.
const char* PlacedStubTarget(const CcSymbol* f);

} // namespace kcc
