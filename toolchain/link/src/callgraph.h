// Call graphs and call map graphs: the services that later steps (dead code, bank placement,
// the per-interrupt helper copies) ask of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state.h"

namespace binder {

// True when some member of the graph has that local section.
bool HasLocal(const CmgRecord& cmg, const Section* local);

// Resolves the callees of every call list to local sections (an unresolved one leaves its list)
// and gives every procedure its call depth; a recursion is fatal error 1061. With `keepKinds`
// the entries that named externals keep saying so.
void ResolveCallGraph(LinkState& ls, bool keepKinds);

// The main, interrupt and other-root graphs from the depth-1 procedures.
void BuildCallMapGraphs(LinkState& ls);

// mask bit 0: the main graph, bit 1 the interrupt ones, bit 2 the other roots. A CODE section is
// compared with the members' code sections, a DATA section with their local sections.
bool IsInCallMapGraph(const LinkState& ls, uint32_t mask, const Section* section);

// Warnings 3009 (a subroutine of main also called by an interrupt) and 3008 (of two interrupts).
void WarnSharedSubroutines(LinkState& ls);

} // namespace binder
