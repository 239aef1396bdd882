// Bank-switch optimisation of C links: the bank selects that the compiler writes around a call are
// removed where caller and callee share the bank, and (at optimisation level 2) become one bit
// instruction per bank-pointer bit in which the banks differ.
#pragma once

#include <cstdint>

#include "state.h"

namespace binder {

// Plans the edits of the calls of a code section that has its bank (and of the members behind
// it) with the banks its callees have now, and keeps the plan for OptimiseBankSwitches; the bytes
// they save, which the section need not take when it is placed. With `mayGrow` a call whose banks
// differ in three bits gets its extra bit instructions, and the answer is negative when the
// section needs more room than it was written with; without it no call adds words.
int32_t PlanCallEdits(LinkState& ls, Section& s, bool mayGrow);
// Once every section is placed: the kept plans and those of the other calls are made.
void OptimiseBankSwitches(LinkState& ls);
// Extended core, once RAM is placed and before ROM is: one-word accesses to data outside RAM bank
// 0 become two-word ones (and, with `OptimizeLInst=1`, two-word accesses to bank 0 one-word).
void PlanLongWords(LinkState& ls);
// Whether every reference to the data section keeps working outside RAM bank 0: in code the
// edits may change, a direct address or bit (PlanLongWords gives it its second word), the
// section's bank as a value, or its offset beside its bank (a banked access, a two-byte address);
// no offset alone (an address of bank 0) and nothing in plain assembly.
bool LongWordsReach(const LinkState& ls, const Section& data);
// Whether the module is compiled code (whatever its translator name says): its procedures are in
// a call map graph, or it is no plain assembly.
bool CompiledModule(const LinkState& ls, const Module& m);
// Places a compiled procedure's locals bound to RAM bank 0 there or, when bank 0 has no room and
// LongWordsReach allows it, in another bank; false, with nothing placed, when neither has room.
bool PlaceLocalsOfBankZero(LinkState& ls, Module* m, Section& s);

} // namespace binder
