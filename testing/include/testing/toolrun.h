// Running the built tools from tests: the options of a run in a test folder and the assembler
// step that tool tests of later stages start from.
#pragma once

#include <string>

#include "platform/process.h"

namespace bltest {

// The programs, modules and data of the tool folder `from` put into `bin` (a folder the test made)
// as links, all but `leftOut`; mcubench, which finds its folder from its own file, as a hard link
// or a copy. Empty when all went well, else what failed.
std::string LinkToolFolder(const std::string& from, const std::string& bin, const std::string& leftOut);

// The bundled chip data of the source tree (format and configuration files).
std::string ChipsDir();

// True when mnemox is built and the bundled chips are there, so that a test can assemble.
bool CanAssemble();

// A run in `workDir` with the bundled chips, the C locale, output and errors apart, and a
// 30-second limit; `raw` is handed over as the tool's command text when it is not empty.
plat::RunOptions ToolOptions(const std::string& workDir, const std::string& raw = {});

// Assembles `name`.asm in `workDir` for `chip` with debug records, with mnemox or the program
// named; the run's result.
plat::RunResult Assemble(const std::string& workDir, const std::string& chip, const std::string& name,
                         const std::string& program = "mnemox");

// Links `name`.obj in `workDir` for `chip` into `name`.tsk (and its map), as the build driver does.
plat::RunResult Link(const std::string& workDir, const std::string& chip, const std::string& name);
// The same through a response file, with the debug file `name`.dbg as well.
plat::RunResult LinkWithDebug(const std::string& workDir, const std::string& chip, const std::string& name);

} // namespace bltest
