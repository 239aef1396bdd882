// The C compiler selectors: ccpick2 picks among the version-2 compilers, ccpick1 among the
// version-1 compilers, by the memory layout of the chip's format file, then runs the compiler
// with the selector's own command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chipformat/chipformat.h"
#include "platform/window.h"

namespace ccpick {

using Version = chipformat::SelectorVersion;

struct CommandLine {
    plat::Hwnd receiver = 0;
    std::string errorLog;  // read, not used further
    bool optimise = false; // ccpick2 only
    std::string chip;      // from the /CHIP= argument; "" when there is none
    bool chipFound = false;
    // The first argument that begins with '-' and is no compiler option (only -D is); "" none.
    std::string badOption;
    // The words of the command line for the compiler (quotes kept), in order.
    std::vector<std::string> compilerWords;
};

// Reads the command text. A response file (@"name") is read for the chip name only; it is passed
// on unexpanded.
CommandLine ParseCommandLine(std::string_view text, Version version);

// Words at blanks, tabs and line feeds; a double-quoted part stays in its word, quotes kept.
std::vector<std::string> SplitWords(std::string_view text);

// The memory layout, as chipformat::ReadSelectorLayout reads it from the chip format file.
using Layout = chipformat::SelectorLayout;

// The compiler's program name (in the selector's folder).
std::string ChooseCompiler(Version version, const Layout& layout, bool optimise, std::string_view chip);

// Where the chip format file of the chip is: the current folder, the QXCFG folders, then the
// selector's own folder. nullopt when the name is not a plain file name or no folder holds it.
std::optional<std::string> FindFormatFile(std::string_view chip, const std::string& ownDir);

// The whole run; returns the exit code.
int Run(Version version, std::string_view commandText);

} // namespace ccpick
