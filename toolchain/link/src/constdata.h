// Constant data of C links read by the table-read instruction: the placement of the CROM sections
// near the pages already in use, the pointer values that name them, and the generated routine that
// reads a byte through such a pointer (entry points `_Crom2PromNext` and `_Crom2Prom`).
#pragma once

#include <cstdint>

#include "state.h"

namespace binder {

// Adds a placed constant section to the page summary (more than 64 pages: fatal 1070).
void AddConstPages(LinkState& ls, const Section& section);
// The value a pointer to the constant section's first byte holds in table-read mode.
uint32_t ConstPointer(const LinkState& ls, const Section& section);
// ROM phase: places the relocatable constant sections (table-read mode) and gives the read
// routine's section the length of the routine the placement calls for.
void FinishTranslateSection(LinkState& ls);

} // namespace binder
