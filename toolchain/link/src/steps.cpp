// Seams for the link steps whose Parts are not built yet: each does nothing, so the link sequence
// runs in its full order meanwhile. A Part that is built moves its step out of this file.
#include "steps.h"

#include "state.h"

namespace binder {

void RenameHelperReferences(LinkState&) {}
void InterruptContextPass(LinkState&) {}
void ResolveCallEdges(LinkState&) {}

void LibraryStep(LinkState&) {}

void PruneStartupRoutines(LinkState&) {}
void WriteStartupTables(LinkState&) {}

void GatherConstData(LinkState&, int) {}

void BuildCallGraphs(LinkState&) {}

void WriteConstReadRoutine(LinkState&) {}

} // namespace binder
