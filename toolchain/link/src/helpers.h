// Per-interrupt copies of the run-time helpers and of the compiler's scratch registers: in a link
// of compiled C an interrupt must never share the static work cells of the code it interrupts, so
// every interrupt context calls helpers and uses scratch registers of its own.
#pragma once

#include "state.h"

namespace binder {

// The helper references of one module that have a copy per context (multiply, divide, delay) take
// the main program's name, ending in "_isr00".
void RenameModuleHelpers(LinkState& ls, Module& module);

// Points every helper call of an interrupt context at that context's copy, copying the modules
// that define the helpers, then drops the main program's helpers that it does not use.
void AssignHelperContexts(LinkState& ls);

// The module "isr:ra~rh" that receives the interrupts' scratch-register copies.
void MakeScratchModule(LinkState& ls);

// A fix-up of a procedure's code that names a scratch register ("@data_r" and a letter): the
// interrupts whose graphs hold the procedure get a copy of the register, and the fix-up uses it.
void ScratchRegisterFixup(LinkState& ls, Module& module, DataPiece& piece, Fixup& fixup);
// After the fix-ups: the scratch registers that nothing uses any more take no RAM.
void PruneScratchSections(LinkState& ls);

} // namespace binder
