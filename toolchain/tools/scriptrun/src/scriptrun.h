// scriptrun: runs a build script written by the IDE's build driver. It starts the tools the script
// names one after another, skips a rule whose target is newer than its inputs, relays every
// message of its tools to its own receiver and stops the build at a checkpoint after a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"
#include "platform/window.h"

namespace scriptrun {

// ---- the runner's command line ----

struct Options {
    bool hasReceiver = false;
    plat::Hwnd receiver = 0;
    bool rebuildAll = false;  // "-All" or "/All": every command runs, whatever the time stamps
    std::string scriptPath;
};

enum class CommandLineError {
    None,
    BadHide,   // "/HIDE=" is there but no handle can be read
    NoScript,  // no double-quoted string
};

// "-All" / "/All" (exact case) are taken out wherever they stand outside double quotes, then
// "/HIDE=" must open the text (exact case) and the last double-quoted string is the script. Inside
// quotes "/All" is left alone: there it is a folder of a path, not an option.
CommandLineError ParseCommandLine(std::string_view text, Options* out);

// ---- script lines ----
//
// Lines end at LF (a CR before it is dropped) and have no length limit of their own; a zero byte
// ends a line's text. A blank line is skipped, except where a rule wants its command line: there
// it is "No execution line" (B1008). An unclosed quote in a rule or a program path is "Invalid
// format" (B1006).

enum class LineKind {
    Blank,    // nothing but blanks and tabs: skipped
    Comment,  // '#' first
    Control,  // ':' first
    Rule,     // holds " : "
    Command,
};

LineKind ClassifyLine(std::string_view line);

// ":CheckBreak", without regard to case (blanks after it ignored).
bool IsCheckBreak(std::string_view line);

// The double-quoted names of one line of a dependency list. Characters outside quotes are not
// names; a '/' outside quotes ends the list of this line and says it goes on in the next.
// False when a quote is not closed on the line.
bool ParseNames(std::string_view text, std::vector<std::string>* names, bool* more);

struct RuleHead {
    std::string target;  // before " : ", blanks and tabs around it removed
    std::vector<std::string> deps;
    bool more = false;   // the list goes on in the next line
};

// A rule line: target, then its first line of dependencies. False on an unclosed quote.
bool ParseRuleLine(std::string_view line, RuleHead* rule);

struct CommandParts {
    std::string program;  // without its quotes
    bool quoted = false;
    std::string args;     // for "path" < x: "< x"
};

// Either a program name, a blank or tab, and the arguments; or a program path in double quotes, a
// blank and the arguments. False when the quote of the program path is not closed.
bool SplitCommand(std::string_view line, CommandParts* parts);

// ---- messages ----

// Ids of the runner's string table: 1 to 8 the texts of messages B1001 to B1008, 9 "Building...",
// 10 the "Error(B%04d) : %s" frame.
enum Msg : uint32_t {
    kMsgOpenError = 1,        // '%s' open error (the script)
    kMsgNotFound = 2,         // Command file '%s' not found
    kMsgCannotExecute = 3,    // Unable to execute '%s'
    kMsgArgsTooLong = 4,      // Command argument too long
    kMsgTimeOut = 5,          // '%s' time out
    kMsgInvalidFormat = 6,    // Invalid format
    kMsgUnknownControl = 7,   // Unrecognized command
    kMsgNoExecutionLine = 8,  // No execution line
    kStrBuilding = 9,
    kStrErrorFrame = 10,
};

const plat::StringTable& Strings();

// "Error(B1000+n) : " and text n with its argument, in the given language.
std::string FormatMessage(uint32_t n, std::string_view arg, plat::LangId lang);
std::string FormatMessage(uint32_t n, std::string_view arg);

// ---- running ----

// The longest argument text of one command: with a receiver " /HIDE=xxxxxxxx " goes before it.
inline constexpr size_t kMaxArgsWithReceiver = 1012;
inline constexpr size_t kMaxArgsWithoutReceiver = 1023;

// Runs the whole program after the command line was read; returns the end status (0 success,
// 1 failure, 2 no window could be made), which is also the exit code.
int RunScriptRunner(const Options& options);

} // namespace scriptrun
