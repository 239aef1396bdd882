// Placement that follows the call map graphs of a C link: the local sections of procedures
// (procedures that are never active together share RAM, interrupt contexts stay apart) and the ROM
// banks of code sections (callers and callees tend to share a bank).
#pragma once

#include <cstdint>
#include <vector>

#include "state.h"

namespace binder {

// The banks in depth-first order over the graph that links banks whose numbers differ in one bit
// (banks 0 to 7), neighbours in ascending number; banks beyond 7 follow in ascending order.
std::vector<uint16_t> BankOrder(uint32_t banks);

// RAM phase: the local sections of every call map graph, interrupts first.
void PlaceLocalSectionsByCmg(LinkState& ls);
// ROM phase: the code sections of every call map graph get banks in bank order (with an
// optimisation level set).
void PlaceCodeBanksByCmg(LinkState& ls);

// With an optimisation level set on a chip of more than one ROM bank: a code section of a call
// map graph placed alone by the bank order, as PlaceCodeBanksByCmg places the graphs' sections;
// `ranged` keeps it inside its allowed words (fatal 1072 when none has room). False, with nothing
// done, for any other section.
bool PlaceCodeSectionByBankOrder(LinkState& ls, Section& section, bool ranged);

// A procedure's local section that the call map graph placement put in RAM (and that is still live).
bool IsPlacedLocalProcedure(const Section& section);

// Marks [start, start + length - 1] of the section's RAM or ROM bank as used by pieces of the
// section, cutting it into the stretches no piece covers yet.
void PlaceOverlayPiece(LinkState& ls, Module* module, Section& section);

// Takes out of the RAM groups the pieces of every section whose combination code (attribute
// bits 1-4) is a or b, so that the space may be shared; the locals of a call map graph's
// procedures, whose sharing that graph decides, keep theirs.
void ReleaseOverlayPieces(LinkState& ls, uint8_t a, uint8_t b);

} // namespace binder
