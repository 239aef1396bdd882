// asmblock: turns the assembly blocks of a C source ("#asm" ... "#endasm") into inline-assembly
// statements of the C compiler, one output line per input line, and rewrites the headers the
// source includes the same way into companion files beside the output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asmblock {

// ---------------------------------------------------------------- one line

enum class LineClass { Ordinary, OpensComment, ClosesComment, Asm, EndAsm };

struct Classified {
    LineClass kind = LineClass::Ordinary;
    std::string comment;         // a directive's trailing comment
    bool commentOpens = false;   // that comment opens a block comment
};

bool OpensComment(std::string_view text);
bool ClosesComment(std::string_view text);
Classified ClassifyLine(std::string_view line);

struct Split {
    std::string code, comments;
};
Split SplitComment(std::string_view line);

// The names assembly lines declared with EQU in the current conversion.
using LocalNames = std::vector<std::string>;

// The C object an assembly instruction names with a leading "_", if any; a line that declares a
// name with EQU adds it to `locals`.
std::optional<std::string> FindCOperand(std::string_view s, LocalNames& locals);
// One assembly line as an inline-assembly statement; `continuation` is always left off.
std::string ConvertAsmLine(std::string_view code, LocalNames& locals, bool& continuation);

// ---------------------------------------------------------------- the library's state

struct State {
    std::string chipName;
    std::optional<std::vector<std::string>> includeDirs;
    std::vector<std::pair<std::string, std::string>> includeMap;  // include path, converted copy's name
    LocalNames localNames;
    int includeCounter = 0;
};
State& Library();

// The quoted items of the text, each without one trailing separator.
std::vector<std::string> ParseIncludePath(std::string_view text);
// Path joining of the include search: components split at "\" and "/", ".." and "." resolved.
std::string JoinSearchPath(std::string_view dir, std::string_view name);
// Converts one file; false when the input path is empty, no include list is set, or either file
// cannot be opened.
bool ConvertFile(State& state, const std::string& input, const std::string& output);

} // namespace asmblock
