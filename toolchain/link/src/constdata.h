// Constant data of C links read by the table-read instruction: the placement of the CROM sections
// near the pages already in use, the pointer values that name them, and the generated routine that
// reads a byte through such a pointer (entry points `_Crom2PromNext` and `_Crom2Prom`).
#pragma once

#include <cstdint>

#include "state.h"

namespace binder {

// Adds a placed constant section to the page summary (more than 64 pages: fatal 1070).
void AddConstPages(LinkState& ls, const Section& section);
// Table-read mode: the page value (bits 9-14 of a pointer) that names a page of 256 words in use.
uint32_t ConstPageValue(const LinkState& ls, uint32_t page);
// Table-read mode: best fit of a constant section inside the linear byte range [low, high], which
// may run across banks; its pages join the page summary. False when no gap holds it; `largest`
// then holds the largest free run met (bytes).
bool PlaceConstInRange(LinkState& ls, Module* m, Section& s, uint64_t low, uint64_t high, uint64_t* largest = nullptr);
// The value a pointer to the constant section's first byte holds in table-read mode.
uint32_t ConstPointer(const LinkState& ls, const Section& section);
// ROM phase: places the relocatable constant sections (table-read mode) or their packed return
// table, and gives the read routine's section the length of the routine the placement calls for.
void FinishTranslateSection(LinkState& ls);
// A relocatable constant section that goes into the packed return table of a C link without
// table-read mode: the table is placed as one, never section by section.
bool InReturnTable(const LinkState& ls, const Section& section);
// The data word of the return table where the section's data begin (0 outside the table).
uint32_t ReturnTableIndex(const LinkState& ls, const Section& section);
// An absolute constant section, which may cover several ROM banks: one placed piece per bank
// (fatal 1038 past the last bank, 1036 in no bank, 1037 on an overlap).
void PlaceAbsoluteConstSection(LinkState& ls, Module* module, Section& section);

} // namespace binder
