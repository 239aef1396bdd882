// The steps of the link sequence, grouped by the module that owns each. Those not built yet are
// seams that do nothing (steps.cpp), so that the sequence already runs in its order.
#pragma once

namespace binder {

struct LinkState;

// Module reading (objread.cpp).
void Pass1(LinkState& ls, bool libraryMode, bool memberFlag);
void RemapFileEntries(LinkState& ls);

// Fix-up targets, reference counts, debug types (targets.cpp).
void CheckReferenceModule(LinkState& ls);
void MergeTypes(LinkState& ls);
void PlacementRepeat(LinkState& ls);
void ResolveFixupTargets(LinkState& ls);
void CountReferences(LinkState& ls);

// Section combination and symbol resolution (combine.cpp).
void NumberNamesAndClasses(LinkState& ls);
void CombineSections(LinkState& ls);
// mode -1 after pass 1 and in the placement repeat; 1 for library members and the
// interrupt-context pass. Sets or clears kFlagUnresolved.
void ResolveExternals(LinkState& ls, int mode);
void ResolveBlockSymbols(LinkState& ls);
void AttachPublics(LinkState& ls);
void MergeDataPieces(LinkState& ls);

// Helper references of C links named for the main program's context (helpers.cpp).
void RenameHelperReferences(LinkState& ls);
// Call graphs (callgraph.cpp): the C links' call map graphs and their warnings, and the final
// resolution of the call lists with their depths.
void InterruptContextPass(LinkState& ls);
void ResolveCallEdges(LinkState& ls);

// Library search (libsearch.cpp): the members that resolve the open externals are read by pass 1
// and the combination and resolution run again; the member files are deleted when it ends.
void LibraryStep(LinkState& ls);

// Start-up routines and initialised-data tables (startup.cpp).
void PruneStartupRoutines(LinkState& ls);
void WriteStartupTables(LinkState& ls);

// Const data (constdata.cpp): mode 0 gathers the constant sections and makes the read routine's
// module (placement repeat), mode 1 finds that routine's section (after the data pieces merge).
void GatherConstData(LinkState& ls, int mode);

// Call map graphs at the start of pass two (callgraph.cpp).
void BuildCallGraphs(LinkState& ls);

// Section address allocation (allocate.cpp), with dead procedure removal first (deadcode.cpp);
// overlays and const data are not built yet.
void AllocateSections(LinkState& ls);

// Task file (taskfile.cpp).
void CreateTaskFile(LinkState& ls);
void WriteImageData(LinkState& ls);
void CloseTaskFile(LinkState& ls);

// Generated const-data read routine (constdata.cpp).
void WriteConstReadRoutine(LinkState& ls);

// Fix-ups and module finishing (fixups.cpp).
void ApplyFixupsPass2(LinkState& ls);
void WriteEepromImage(LinkState& ls);

// Debug file (debugfile.cpp).
void WriteDebugFile(LinkState& ls);

// Map file (mapfile.cpp). Creating the map file sets kFlagMapCreated.
void WriteMapFile(LinkState& ls);
void PrintUnallocatedSections(LinkState& ls);

} // namespace binder
