// Fix-up targets, reference counts and debug type merging: the reference-module check, the
// global type table, the section every fix-up refers to, the sections' reference counts, two tests
// on the linker's own helper names and the placement repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state.h"

namespace binder {

// Indexes 0 to 31 and 241 to 255 are predefined and returned as they are; any other is looked up
// among the module's type entries (missing: fatal 1033).
uint16_t GetGlobalTypeIndex(LinkState& ls, const Module& module, uint16_t localIndex);

// "%s:%d:" with the source file and the line of the last line entry at or before the fix-up's
// code word in the piece's section; "" when no line entry or file names it.
std::string FixupSourcePosition(const Fixup& fixup, const DataPiece& piece, const Module& module);

// 0 when the link is a C-debug one ("QGASM"), the name is a delay helper ("__DELAY...",
// "_builtin_varnel_delay_2") and no fix-up of the module refers to the external at that position;
// 1 otherwise.
int DelayHelperUnreferenced(const LinkState& ls, std::string_view name, const Module& module);

// 1 when some module refers to its external _Crom2Prom or _Crom2PromNext by a fix-up, else 0; in
// every module without such a fix-up both externals are removed (with the renumbering).
int RemoveUnreferencedConstReadExternals(LinkState& ls);

} // namespace binder
