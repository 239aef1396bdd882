// What the project settings and build-option pages compute, apart from their windows: the comma
// texts of the symbol, library and section edits, the defines that follow a change of tool chain,
// the USB FIFO size check, and the switch catalogue of the compiler and linker pages with the texts
// their checked switches give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "project/project.h"

namespace chipinfo {
class CChipInfo;
}

namespace build {

using StringList = std::vector<std::string>;

// --- the comma texts ---
// Every non-empty entry followed by ",".
std::string JoinStringList(const StringList& list);
// Pieces before each comma (leading blanks of the rest dropped), empty ones left out, then the
// non-empty rest.
void SplitCommaList(std::string_view text, StringList& list);
// Every non-empty piece between commas, untrimmed.
StringList SplitAtCommas(std::string_view text);
// The library edit's text: each piece a library with no placement, except that a library already
// in the list (names compared lower-cased and without ".lib") keeps its ROM start and end.
void ParseLibraryText(std::string_view text, project::LibList& list);

// --- a change of tool chain ---
// The symbol list after the chain changes from `oldVendor` to `newVendor`: the old chain's
// defines go, the new chain's come (the printf type drops to 0 unless the new chain is 3).
void UpdateToolChainDefines(int32_t oldVendor, int32_t newVendor, uint32_t romSize, std::string_view compilerFlags,
                            int32_t* printfType, StringList& symbols);

// --- the USB FIFO size ---
enum class FifoCheck { Ok, NotMultipleOf8, TooLarge };
// The room: the sum of the chip's USB FIFO bank sizes, kept to 16 bits.
uint16_t UsbFifoRoom(const chipinfo::CChipInfo& chip);
// Checks a typed size; *size gets the stored value (0 on a chip without FIFO banks).
FifoCheck CheckUsbFifoSize(const chipinfo::CChipInfo& chip, uint32_t typed, uint16_t* size);

// --- the build-option pages ---
struct CompilerFlag {
    std::string name;       // shown
    int32_t category = 0;
    std::string parameter;  // the switch text
    bool checked = false;
    bool operator==(const CompilerFlag&) const = default;
};

struct FlagPage {
    StringList categories;
    std::vector<CompilerFlag> flags;
    std::vector<CompilerFlag> defines;  // the predefined symbols offered
    bool hasDefines = false;
    // The flags of a category position; position 0 lists them all.
    std::vector<size_t> FlagsOf(int32_t position) const;
};

struct CompilerPageChip {
    bool largeRom = false;  // more than 0x2000 ROM words
    uint16_t romWidth = 16;
    bool longInstr = false;
    StringList registers;
};
CompilerPageChip CompilerPageChipOf(const chipinfo::CChipInfo& chip);

// The compiler page of the chain in a loaded settings document, its switches checked from the
// compiler and assembler texts and its symbols from the definition list.
FlagPage LoadCompilerFlags(const pugi::xml_document& doc, int32_t toolId, uint32_t compilerId,
                           const CompilerPageChip& chip, std::string_view compilerText, std::string_view assemblerText,
                           const StringList& definitions);
// The texts of the checked switches: category 1 to the assembler, the others to the compiler.
void CollectCheckedFlags(const std::vector<CompilerFlag>& flags, std::string* compilerText, std::string* assemblerText);
// Checks the symbols named in a comma text.
void SyncDefineChecks(std::string_view text, std::vector<CompilerFlag>& defines);

// The linker page; "/Startup0" only for a project with C sources.
FlagPage LoadLinkerFlags(const pugi::xml_document& doc, int32_t toolId, bool hasCSource, std::string_view linkText);
std::string CollectLinkerFlags(const std::vector<CompilerFlag>& flags);

// The "/OptimizeParam=" sum of a link text split into one switch per bit, and merged back.
void NormalizeOptimizeParamForLoad(std::string& text);
void NormalizeOptimizeParamForStore(std::string& text);

// The settings file of the tool chains in the tools folder loaded; false when it cannot be read.
bool LoadToolChainSettings(const std::string& toolsFolder, pugi::xml_document& doc);

} // namespace build
