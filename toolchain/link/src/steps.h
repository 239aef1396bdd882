// The steps of the link sequence that other Parts specify, by the Part that owns each. Those not
// built yet are seams that do nothing (steps.cpp), so that the sequence already runs in its order.
#pragma once

namespace binder {

struct LinkState;

// Part 8.111 (objread.cpp).
void Pass1(LinkState& ls, bool libraryMode, bool memberFlag);
void RemapFileEntries(LinkState& ls);

// Part 8.124.
void CheckReferenceModule(LinkState& ls);
void MergeTypes(LinkState& ls);
void PlacementRepeat(LinkState& ls);
void ResolveFixupTargets(LinkState& ls);
void CountReferences(LinkState& ls);

// Part 8.112.
void NumberNamesAndClasses(LinkState& ls);
void CombineSections(LinkState& ls);
// mode -1 after pass 1 and in the placement repeat; 1 for library members and the
// interrupt-context pass. Sets or clears kFlagUnresolved.
void ResolveExternals(LinkState& ls, int mode);
void ResolveBlockSymbols(LinkState& ls);
void AttachPublics(LinkState& ls);
void MergeDataPieces(LinkState& ls);

// Part 8.121.
void RenameHelperReferences(LinkState& ls);
void InterruptContextPass(LinkState& ls);
void ResolveCallEdges(LinkState& ls);

// Part 8.122.
void LibraryStep(LinkState& ls);

// Part 8.135.
void PruneStartupRoutines(LinkState& ls);
void WriteStartupTables(LinkState& ls);

// Part 8.133. mode 0 in the placement repeat.
void GatherConstData(LinkState& ls, int mode);

// Part 8.131.
void BuildCallGraphs(LinkState& ls);

// Parts 8.106, 8.107.
void AllocateSections(LinkState& ls);

// Part 8.103.
void CreateTaskFile(LinkState& ls);
void WriteImageData(LinkState& ls);
void CloseTaskFile(LinkState& ls);

// Part 8.132.
void WriteConstReadRoutine(LinkState& ls);

// Part 8.114.
void ApplyFixupsPass2(LinkState& ls);
void WriteEepromImage(LinkState& ls);

// Part 8.104.
void WriteDebugFile(LinkState& ls);

// Part 8.113. Creating the map file sets kFlagMapCreated.
void WriteMapFile(LinkState& ls);
void PrintUnallocatedSections(LinkState& ls);

} // namespace binder
