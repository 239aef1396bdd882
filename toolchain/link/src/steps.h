// The steps of the link sequence (driver.cpp), grouped by the module that owns each. The call
// graphs' steps are in callgraph.h, the interrupt contexts' helper copies in helpers.h.
#pragma once

namespace binder {

struct LinkState;

// Module reading (objread.cpp).
void Pass1(LinkState& ls, bool libraryMode, bool memberFlag);
void RemapFileEntries(LinkState& ls);

// Fix-up targets, reference counts, debug types (targets.cpp).
void CheckReferenceModule(LinkState& ls);
void MergeTypes(LinkState& ls);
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

// Library search (libsearch.cpp): the members that resolve the open externals are read by pass 1
// and the combination and resolution run again; the member files are deleted when it ends.
void LibraryStep(LinkState& ls);

// Start-up routines and initialised-data tables (startup.cpp).
void PruneStartupRoutines(LinkState& ls);
void WriteStartupTables(LinkState& ls);

// Const data (constdata.cpp): mode 0 gathers the constant sections and makes the read routine's
// module (placement repeat), mode 1 finds that routine's section (after the data pieces merge).
void GatherConstData(LinkState& ls, int mode);

// Section address allocation (allocate.cpp), with dead procedure removal first (deadcode.cpp).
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
// After RAM bank 0 overflowed while other RAM banks have room: the variables that #pragma rambank0
// put in bank 0, which the pragma's end would let the linker place in those banks.
void PrintBankZeroHint(LinkState& ls);

} // namespace binder
