// Section address allocation: the ROM and RAM bank tables, the `ADDR:` addresses, absolute
// sections and fixed ranges, then the relocatable sections by kind and alignment (best fit).
// ROM offsets inside a bank are bytes; a ROM bank holds 8192 words, a RAM bank 256 bytes.
#pragma once

#include <cstdint>
#include <functional>

#include "state.h"

namespace binder {

// Bank modes of PlaceSection.
inline constexpr int kBankOwn = 1;        // only the section's own bank, excluded banks skipped
inline constexpr int kBankAny = 0;        // every bank that is not excluded
inline constexpr int kBankNotZero = 2;    // every bank but bank 0
inline constexpr int kBankEvery = 3;      // every bank

// Without a status a failure is fatal 1038; with one, success sets it to 1 and failure to 0xFFFF.
void PlaceSection(LinkState& ls, Module* module, Section& section, int bankMode, uint16_t* status,
                  bool rangeFlag);
// The group of the section's bank (ROM groups for non-DATA sections); with `checkAddress` the
// section's start must lie inside it. None: fatal 1036.
BankGroup& FindBankGroup(LinkState& ls, Section& section, bool checkAddress);
void BuildBankGroups(LinkState& ls);
void ApplyExplicitAddresses(LinkState& ls);
// Places an absolute section into its bank group (fatal 1036 outside it, 1037 on an overlap).
void PlaceAbsoluteSection(LinkState& ls, Module* module, Section& section);
// Places a code section; with `plan` (and its bank known) it takes the room its planned call edits
// leave or need. `place` places the section with its length as it stands
// then; given a status it reports a failure there (1 placed, 0xFFFF no room), else a failure is
// fatal. Words the bit instructions add are taken where they fit: beside a section at a fixed
// address up to the next placed or fixed one; else wherever the grown section fits; where
// nothing fits, the section keeps its written room and those calls their selects.
void PlaceWithCallEdits(LinkState& ls, Section& section, bool plan, const std::function<void(uint16_t*)>& place);
// Marks [start, start + length - 1] of the section's bank as used (ROM when `rom`), cutting it
// into the stretches no placed piece covers; overlaps give warning 3010.
void InsertAbsoluteRange(LinkState& ls, Section& section, bool rom);

} // namespace binder
