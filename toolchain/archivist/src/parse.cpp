// The command-line parser.
#include "archivist/parse.h"

#include <sys/stat.h>

#include <algorithm>

#include "archivist/messages.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace archivist {

namespace {

// Any entry at all counts, a dangling link included: the destination would not be created there.
bool PathExists(const std::string& path) {
    // lstat examines a link itself and not its target. A call that fails for some other reason
    // than a missing entry also reads as absent.
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// The range test comes first so that tokens[i] is not read past the end. A word such as "-x" is no
// known switch and so counts as an argument here; the caller has to refuse it.
bool IsArgument(const std::vector<std::string>& tokens, size_t i) {
    return i < tokens.size() && SwitchOf(tokens[i]) == CMD_NONE;
}

} // namespace

CMD_ACTION SwitchOf(std::string_view t) {
    if (t == "-a" || t == "--add") return CMD_ADD;
    if (t == "-d" || t == "--delete") return CMD_DELETE;
    if (t == "-g" || t == "--get") return CMD_GET;
    if (t == "-s" || t == "--show") return CMD_SHOW;
    if (t == "-o" || t == "--output") return CMD_OUTPUT;
    if (t == "-r" || t == "--remove") return CMD_REMOVE;
    return CMD_NONE;
}

// Blanks and tabs part the tokens unless they stand inside double quotes. The quotes are dropped
// and may open in mid-word: ab"c d"e becomes the single token abc de. A quote cannot be escaped,
// and one left open runs to the end of the text.
std::vector<std::string> SplitCommandTokens(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string token;
        bool quoted = false;
        while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '"')
                quoted = !quoted;
            else
                token += text[i];
            ++i;
        }
        // An empty token is kept too, so a quoted "" still takes its place among the arguments.
        out.push_back(std::move(token));
    }
    return out;
}

bool CParseCommandLine::HasModifier(CMD_ACTION m) const {
    return std::find(modifiers.begin(), modifiers.end(), m) != modifiers.end();
}

ParsedLine ParseCommandLine(std::string_view text) {
    ParsedLine line;
    const std::vector<std::string> tokens = SplitCommandTokens(text);
    // Drops the commands gathered so far, so a line with one fault yields nothing to carry out.
    // The output fields keep what an earlier output command set.
    auto fail = [&](uint32_t id, std::string arg = {}) {
        line.errorId = id;
        line.errorArg = std::move(arg);
        line.commands.clear();
        return line;
    };
    size_t i = 0;
    while (i < tokens.size()) {
        CMD_ACTION action = SwitchOf(tokens[i]);
        // The remove switch can only follow a command, where the loop further down takes it, so in
        // first place it is refused like an unknown word.
        if (action == CMD_NONE || action == CMD_REMOVE) return fail(kMsgUnsupported, tokens[i]);
        ++i;
        CParseCommandLine cmd;
        cmd.action = action;
        std::vector<std::string> args;
        while (IsArgument(tokens, i)) {
            // A word typed with '-' that is no switch is a slip, never a name to act on.
            if (tokens[i].starts_with("-")) return fail(kMsgUnsupported, tokens[i]);
            args.push_back(tokens[i++]);
        }
        // "-a x.lib a.obj b.obj" gives the library x.lib and leaves a.obj and b.obj in args. An
        // output command names no library, so its first word stays where it is.
        if (action != CMD_OUTPUT && !args.empty()) {
            cmd.library = args.front();
            args.erase(args.begin());
        }
        switch (action) {
        case CMD_ADD:
            if (args.empty()) return fail(kMsgMissingObjPath);
            cmd.objects = std::move(args);
            break;
        case CMD_DELETE:
            if (args.empty()) return fail(kMsgMissingObjName);
            cmd.deleteNames = std::move(args);
            break;
        case CMD_GET:
            if (args.empty()) return fail(kMsgMissingObjName);
            // Names and destinations alternate: "a.obj out.obj b.obj" gives two names and one
            // path, which the count test after the loop refuses.
            for (size_t k = 0; k < args.size(); ++k) {
                if (k % 2 == 0) {
                    cmd.getNames.push_back(args[k]);
                } else {
                    if (PathExists(args[k])) return fail(kMsgDestinationExists, args[k]);
                    cmd.getPaths.push_back(args[k]);
                }
            }
            if (cmd.getPaths.size() < cmd.getNames.size()) return fail(kMsgPathCount);
            break;
        case CMD_SHOW: cmd.showNames = std::move(args); break;
        case CMD_OUTPUT:
            if (args.empty()) return fail(kMsgMissingOutput);
            // One file per output command: a further word stands where a switch belongs.
            if (args.size() > 1) return fail(kMsgUnsupported, args[1]);
            cmd.reportFile = args.front();
            break;
        default: break;
        }
        while (i < tokens.size() && SwitchOf(tokens[i]) == CMD_REMOVE) {
            cmd.modifiers.push_back(CMD_REMOVE);
            ++i;
        }
        // The output settings belong to the whole line, so a later output command overwrites an
        // earlier one.
        if (action == CMD_OUTPUT) {
            line.reportFile = cmd.reportFile;
            line.replaceReport = cmd.HasModifier(CMD_REMOVE);
            line.hasOutput = true;
        }
        line.commands.push_back(std::move(cmd));
    }
    // The report file is written, and a library rewritten: neither may be a file the line reads
    // as an object (names in the wrong order would otherwise lose it).
    auto objectKind = [](const std::string& name) { return plat::IEquals(plat::ExtensionOf(name), ".obj"); };
    uint32_t refused = 0;
    // A copy is needed, because the report name is cleared below before it goes into the message.
    std::string refusedName;
    // This check waits until the whole line is parsed, because an output command may stand after
    // the commands whose files it must not overwrite.
    for (const CParseCommandLine& cmd : line.commands) {
        if (!cmd.library.empty() && objectKind(cmd.library)) {
            refused = kMsgLibraryIsObject;
            refusedName = cmd.library;
            break;
        }
        if (line.reportFile.empty()) continue;
        bool input = objectKind(line.reportFile) || plat::IEquals(plat::ExtensionOf(line.reportFile), ".lib") ||
                     (!cmd.library.empty() && (plat::SameFile(line.reportFile, cmd.library) ||
                                               plat::SameFile(line.reportFile, cmd.library + ".LIB")));
        for (const std::string& o : cmd.objects) input = input || plat::SameFile(line.reportFile, o);
        if (input) {
            refused = kMsgReportIsInput;
            refusedName = line.reportFile;
            break;
        }
    }
    if (refused != 0) {
        // Said where a person sees it: the report file is not written.
        line.reportFile.clear();
        line.replaceReport = false;
        return fail(refused, refusedName);
    }
    return line;
}

} // namespace archivist
