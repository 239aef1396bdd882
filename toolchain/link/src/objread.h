// Object module reading (pass 1) and the symbol indexes: every object file and library member is
// read record by record into the link state, the machine descriptions are checked against the
// first one, modules are classified by their translator, and source files, line entries, debug
// symbols and blocks are numbered globally.
#pragma once

#include <cstdint>
#include <string>

#include "state.h"

namespace binder {

// Reads one object file (or extracted member) into a new module at the end of the module list.
// Pass1 (steps.h) runs it for every entry of the object list, or of LinkState::members in
// library mode.
Module* ReadModuleFile(LinkState& ls, const FileEntry& entry, bool libraryMode, bool memberFlag);

// Local-to-global lookups for a module (local indexes are 1-based in record order). `block` is
// the block record being read, for the line rule of a block whose two leading values are 1.
uint16_t GetGlobalFileIndex(LinkState& ls, const Module& module, uint32_t n);
uint32_t GetGlobalLineIndex(LinkState& ls, const Module& module, uint32_t n, const Block* block = nullptr);
uint32_t GetGlobalSymbolIndex(LinkState& ls, const Module& module, uint32_t n);
// The 1-based position of a line id over all line pairs of all modules; 0 when none has it.
uint32_t GlobalLinePosition(const LinkState& ls, uint32_t lineId);
// Numbers every module's blocks in module order: a block whose two leading values are both 1
// gets 1, the others 2, 3, ...
void NumberBlocks(LinkState& ls);
// The global number of a block's parent among its module's blocks; none: fatal 1052.
uint16_t GlobalBlockParent(LinkState& ls, const Module& module, const Block& block);
// A module's source file by local index ("" when none).
std::string SourceFileName(const Module& module, uint32_t n);
// Gives the module's n-th source file (0-based) its global index: the index of the first earlier
// entry of the same name (case ignored), else the highest index seen so far + 1.
void AssignGlobalFileIndex(LinkState& ls, Module& module, size_t entry);

// The machine description's RAM ranges (bank << 8 | offset).
bool RamBankValid(const LinkState& ls, uint32_t bank);
bool RamAddressValid(const LinkState& ls, uint16_t address, bool fromZero);

// Reads the instruction table of the link's chip (fatal 1074 when its format file is missing or
// unusable).
void LoadChipFormat(LinkState& ls);

} // namespace binder
