// Seams for the link steps whose Parts are not built yet: each does nothing, so the link sequence
// runs in its full order meanwhile. A Part that is built moves its step out of this file.
#include "steps.h"

#include "state.h"

namespace binder {

void CheckReferenceModule(LinkState&) {}
void MergeTypes(LinkState&) {}
void ResolveFixupTargets(LinkState&) {}
void CountReferences(LinkState&) {}

void PlacementRepeat(LinkState& ls) {
    ls.flags2 |= kFlag2SecondPlacement;
    PruneStartupRoutines(ls);
    RemapFileEntries(ls);
    GatherConstData(ls, 0);
    CombineSections(ls);
}

void NumberNamesAndClasses(LinkState&) {}
void CombineSections(LinkState&) {}
void ResolveExternals(LinkState&, int) {}
void ResolveBlockSymbols(LinkState&) {}
void AttachPublics(LinkState&) {}
void MergeDataPieces(LinkState&) {}

void RenameHelperReferences(LinkState&) {}
void InterruptContextPass(LinkState&) {}
void ResolveCallEdges(LinkState&) {}

void LibraryStep(LinkState&) {}

void PruneStartupRoutines(LinkState&) {}
void WriteStartupTables(LinkState&) {}

void GatherConstData(LinkState&, int) {}

void BuildCallGraphs(LinkState&) {}

void AllocateSections(LinkState&) {}

void CreateTaskFile(LinkState&) {}
void WriteImageData(LinkState&) {}
void CloseTaskFile(LinkState&) {}

void WriteConstReadRoutine(LinkState&) {}

void ApplyFixupsPass2(LinkState&) {}
void WriteEepromImage(LinkState&) {}

void WriteDebugFile(LinkState&) {}

void WriteMapFile(LinkState&) {}
void PrintUnallocatedSections(LinkState&) {}

} // namespace binder
