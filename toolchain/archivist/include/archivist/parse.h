// The command line of the library manager: a sequence of commands, each an action switch, its
// arguments and any number of -r modifiers. The whole line is parsed before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace archivist {

enum CMD_ACTION : int {
    CMD_NONE = -1,
    CMD_ADD = 0,     // -a, --add
    CMD_DELETE = 1,  // -d, --delete
    CMD_GET = 2,     // -g, --get
    CMD_SHOW = 3,    // -s, --show
    CMD_OUTPUT = 4,  // -o, --output
    CMD_REMOVE = 257,  // -r, --remove: the modifier
};

// The switch a token names (compared exactly), or CMD_NONE.
CMD_ACTION SwitchOf(std::string_view token);

// Splits the command text into tokens: blanks and tabs separate them; double quotes enclose a
// run that may hold blanks and are removed.
std::vector<std::string> SplitCommandTokens(std::string_view text);

// One command of the line.
class CParseCommandLine {
public:
    CMD_ACTION action = CMD_NONE;
    std::vector<CMD_ACTION> modifiers;
    std::string library;
    std::string reportFile;
    std::vector<std::string> objects;      // -a: object files to add
    std::vector<std::string> deleteNames;  // -d: modules to delete
    std::vector<std::string> getNames;     // -g: modules to take out
    std::vector<std::string> getPaths;     //     and their destinations
    std::vector<std::string> showNames;    // -s: modules to show ("/?" = every module in full)

    bool HasModifier(CMD_ACTION m) const;
};

struct ParsedLine {
    std::vector<CParseCommandLine> commands;
    // The report file of the line: that of the last output command, with its -r.
    std::string reportFile;
    bool replaceReport = false;
    bool hasOutput = false;
    // A parse error: the message id and the text that goes into it (a token or a path); 0 when
    // the line parsed.
    uint32_t errorId = 0;
    std::string errorArg;
};

// Parses the whole line. Destination paths of -g must not exist yet.
ParsedLine ParseCommandLine(std::string_view text);

} // namespace archivist
