#include "selector.h"

#include <cstdio>
#include <cstdlib>

#include "chipformat/chipformat.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "toolchan/toolchan.h"

namespace ccpick {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsWordBreak(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// The text between the first two double quotes of s; *rest gets what follows the closing one.
std::optional<std::string> Quoted(std::string_view s, std::string_view* rest) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    size_t close = s.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    *rest = s.substr(close + 1);
    return std::string(s.substr(1, close - 1));
}

std::string_view RestOfWord(std::string_view s) {
    size_t e = 0;
    while (e < s.size() && !IsWordBreak(s[e]))
        ++e;
    return s.substr(e);
}

} // namespace

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string cur;
    bool inQuotes = false, any = false;
    for (char c : text) {
        if (c == '"') inQuotes = !inQuotes;
        if (!inQuotes && IsWordBreak(c)) {
            if (any) words.push_back(cur);
            cur.clear();
            any = false;
            continue;
        }
        if (c == '\r' && !inQuotes) continue;
        cur += c;
        any = true;
    }
    if (any) words.push_back(cur);
    return words;
}

CommandLine ParseCommandLine(std::string_view text, Version version) {
    CommandLine cl;
    for (std::string& w : SplitWords(text)) {
        if (version == Version::V2 && plat::IStartsWith(w, "/OPT")) continue;
        cl.compilerWords.push_back(std::move(w));
    }

    std::string_view rest = text;
    if (plat::IStartsWith(rest, "/hide=")) {
        rest = SkipBlanks(rest.substr(6));
        plat::U32Result h = plat::StrToU32(rest, 16);
        if (h.ok) cl.receiver = h.value;
        rest = RestOfWord(rest);
    }
    rest = SkipBlanks(rest);
    if (plat::IStartsWith(rest, "/ERRLOG=")) {
        std::string_view after;
        if (auto name = Quoted(rest.substr(8), &after)) {
            cl.errorLog = *name;
            rest = after;
        } else {
            rest = RestOfWord(rest);
        }
    }
    rest = SkipBlanks(rest);
    if (version == Version::V2 && plat::IStartsWith(rest, "/OPT")) {
        cl.optimise = true;
        rest = SkipBlanks(RestOfWord(rest));
    }

    std::string args;
    if (!rest.empty() && rest.front() == '@') {
        std::string_view after;
        // A response file that cannot be read gives no chip name: the selector then fails as for
        // a missing chip format file.
        if (auto name = Quoted(rest.substr(1), &after))
            if (auto line = plat::ReadResponseFirstLine(*name, 511)) args = *line;
    } else {
        args = std::string(rest);
    }
    for (const std::string& w : SplitWords(args)) {
        if (w.starts_with("-") && !w.starts_with("-D") && cl.badOption.empty()) cl.badOption = w;
        if (cl.chipFound || !plat::IStartsWith(w, "/CHIP=")) continue;
        std::string chip = w.substr(6);
        std::erase(chip, '"');
        cl.chip = chip;
        cl.chipFound = true;
    }
    return cl;
}

std::string ChooseCompiler(Version version, const Layout& layout, bool optimise, std::string_view chip) {
    if (version == Version::V1) {
        if (layout.multiRom) return "kcc1c";
        if (layout.multiRam) return "kcc1b";
        return "kcc1a";
    }
    if (plat::IStartsWith(chip, "QX58")) return "kcc3";
    if (layout.extendedOperands) return "kcc2e";
    if (optimise) return "kcc2d";
    if (layout.multiRom) return "kcc2c";
    if (layout.multiRam) return "kcc2b";
    return "kcc2";
}

std::optional<std::string> FindFormatFile(std::string_view chip, const std::string& ownDir) {
    // The chip name becomes part of a file name: only a plain name may.
    if (chip.empty() || !plat::IsPlainFileName(chip)) return std::nullopt;
    std::string name = std::string(chip) + ".fmt";
    if (auto p = plat::FindNoCase(".", name)) return p;
    if (const char* cfg = std::getenv("QXCFG"))
        for (const std::string& dir : plat::SplitPathList(cfg))
            if (auto p = plat::FindNoCase(dir, name)) return p;
    if (auto p = plat::FindNoCase(ownDir, name)) return p;
    return plat::FindNoCase(plat::JoinPath(ownDir, "chips"), name);
}

int Run(Version version, std::string_view commandText) {
    CommandLine cl = ParseCommandLine(commandText, version);
    const std::string ownDir = plat::SelfExeDir();
    toolchan::NoReceiverPolicy policy = toolchan::NoReceiverPolicyOf(toolchan::Tool::Selector);
    toolchan::ToolChannel channel(toolchan::Tool::Selector, cl.receiver);
    toolchan::ToolChannel lines(cl.receiver, toolchan::kCodeAssembler, policy);
    const char* name = version == Version::V2 ? "CCPICK2" : "CCPICK1";

    if (!cl.badOption.empty()) {
        // A slip at a shell ("--bogus"): no compiler is run with it, as none would take it.
        channel.SendStart();
        lines.SendText(std::string(name) + " Invalid option " + cl.badOption + "\n");
        channel.SendEnd(toolchan::kStatusFailure);
        return 1;
    }
    std::optional<Layout> layout;
    if (cl.chipFound)
        if (auto path = FindFormatFile(cl.chip, ownDir))
            if (auto text = plat::ReadFileBytes(*path)) layout = chipformat::ReadSelectorLayout(*text, version);
    // ccpick1 does not look at the read: without a layout the flags stay clear and the single-bank
    // compiler runs, which then reports a chip it cannot use for itself.
    if (!layout && version == Version::V1) layout = Layout{};
    if (!layout) {
        lines.SendText(std::string(name) + " Fail to get MCU format information\n");
        channel.SendEnd(0xFFFF);
        return 255; // -1
    }

    std::string program = ChooseCompiler(version, *layout, cl.optimise, cl.chip);
    std::optional<std::string> path = plat::FindNoCase(ownDir, program);
    // The compiler gets the selector's words as its command text, the "/hide=" word first, as a
    // program started with that command line sees it.
    std::string raw;
    for (const std::string& w : cl.compilerWords)
        raw += (raw.empty() ? "" : " ") + w;
    plat::RunResult r;
    if (path) {
        plat::RunOptions options;
        plat::PassCommandText(options.spawn, raw);
        r = plat::Run(plat::CommandTextArgv(*path, raw), options);
    }
    if (!path || r.outcome != plat::RunOutcome::Exited) {
        channel.SendStart();
        lines.SendText(std::string(name) + " Fail to run " + program + "\n");
        channel.SendEnd(toolchan::kStatusFailure);
        return 1;
    }
    if (!r.output.empty()) std::fwrite(r.output.data(), 1, r.output.size(), stdout);
    return r.exitCode == 0 ? 0 : 1;
}

} // namespace ccpick
