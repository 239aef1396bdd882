// The dbgconsole program: its command line, the usage text, and the console at a terminal (no
// display): lines read from standard input, the console's text on standard output.
#pragma once

#include <string>
#include <vector>

#include "dbgconsole/console.h"

namespace dbgconsole {

// Exit codes of the program.
inline constexpr int kExitOk = 0;          // every command succeeded
inline constexpr int kExitCommandFailed = 1;  // a command (or a script line) failed
inline constexpr int kExitNotStarted = 2;     // bad command line, another console, no window

std::string UsageMessage();
// What --help prints: the usage and the words the console takes.
std::string HelpMessage();
// The command text of the arguments after the program name: the words joined by a blank, so that
// a project path with blanks needs no quotes.
std::string JoinArguments(const std::vector<std::string>& args);
bool IsHelpRequest(const std::vector<std::string>& args);

// Runs the console at the terminal until Q, end of input or the IDE closes it; the exit code.
int RunTerminal(const StartLine& start, int inputFd, int outputFd);

} // namespace dbgconsole
