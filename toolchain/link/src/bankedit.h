// Bank-switch optimisation of C links: once every section has its bank, the bank selects that the
// compiler writes around a call are removed where caller and callee share the bank, and (at
// optimisation level 2) cut to one bit instruction each where the banks differ in one or two
// bank-pointer bits.
#pragma once

#include "state.h"

namespace binder {

void OptimiseBankSwitches(LinkState& ls);
// Extended core, once RAM is placed and before ROM is: one-word accesses to data outside RAM bank
// 0 become two-word ones (and, with `OptimizeLInst=1`, two-word accesses to bank 0 one-word).
void PlanLongWords(LinkState& ls);
// Whether every reference to the data section is an operand that PlanLongWords gives its second
// word: a direct address or bit in code it edits (no address or bank taken as a value, nothing
// in plain assembly), so that the section may lie outside RAM bank 0.
bool LongWordsReach(const LinkState& ls, const Section& data);

} // namespace binder
