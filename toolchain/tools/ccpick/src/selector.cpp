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
        if (!plat::IStartsWith(w, "/CHIP=")) continue;
        std::string chip = w.substr(6);
        std::erase(chip, '"');
        cl.chip = chip;
        cl.chipFound = true;
        break;
    }
    return cl;
}

namespace {

// A number of the selectors' reader: decimal digits, or hexadecimal when a letter a-f occurs or
// it ends in h/H. Anything else makes it invalid.
bool ParseNumber(std::string_view w, uint32_t* value) {
    if (w.empty()) return false;
    bool hex = false;
    if (w.back() == 'h' || w.back() == 'H') {
        hex = true;
        w.remove_suffix(1);
        if (w.empty()) return false;
    }
    for (char c : w) {
        if (c >= '0' && c <= '9') continue;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
            hex = true;
            continue;
        }
        return false;
    }
    plat::U32Result r = plat::StrToU32(w, hex ? 16 : 10);
    if (!r.ok || r.end != w.size()) return false;
    *value = r.value;
    return true;
}

bool Numbers(std::span<const std::string_view> line, size_t count, std::vector<uint32_t>* out) {
    out->clear();
    if (line.size() < count + 1) return false;
    for (size_t i = 1; i <= count; ++i) {
        uint32_t v = 0;
        if (!ParseNumber(line[i], &v)) return false;
        out->push_back(v);
    }
    return true;
}

} // namespace

std::optional<Layout> ReadFormat(std::string_view text, Version version) {
    enum class Sec { None, Micro, Interrupt, Register, Operand, RegisterInfo, Other };
    Layout layout;
    Sec sec = Sec::None;
    bool ramSeen = false, skipSection = false;
    std::vector<uint32_t> n;
    std::vector<std::string_view> line;
    for (const chipformat::FormatLine& l : chipformat::ReadFormatLines(text)) {
        chipformat::CutFields(l.text, line);
        if (line.empty()) continue;
        std::string_view first = line[0];
        if (first[0] == ';') continue;
        if (!chipformat::SectionName(line).empty()) {
            skipSection = false;
            if (plat::IEquals(first, "%microcomputer")) {
                sec = Sec::Micro;
            } else if (plat::IEquals(first, "%interrupt")) {
                sec = Sec::Interrupt;
            } else if (plat::IEquals(first, "%register")) {
                if (version == Version::V1) return layout;
                sec = Sec::Register;
            } else if (plat::IEquals(first, "%operand")) {
                sec = Sec::Operand;
            } else if (plat::IEquals(first, "%register_info")) {
                sec = Sec::RegisterInfo;
            } else if (plat::IEquals(first, "%mnemonic")) {
                if (version == Version::V2) return layout;
                sec = Sec::Other;
            } else {
                sec = Sec::Other;
            }
            continue;
        }
        if (skipSection) continue;
        switch (sec) {
        case Sec::Micro:
            if (plat::IEquals(first, "rom")) {
                if (!Numbers(line, 3, &n)) return std::nullopt;
                if (n[1] > 8191) layout.multiRom = true;
            } else if (plat::IEquals(first, "ram")) {
                if (!Numbers(line, 2, &n)) return std::nullopt;
                if (!ramSeen) {
                    ramSeen = true;
                } else {
                    layout.multiRam = true;
                    if (version == Version::V1) return layout;
                    skipSection = true;
                }
            }
            break;
        case Sec::Interrupt:
            if (plat::IEquals(first, "max") && !Numbers(line, 1, &n)) return std::nullopt;
            break;
        case Sec::Operand:
            if (version == Version::V2 && (first[0] == '5' || first[0] == '6')) {
                layout.extendedOperands = true;
                return layout;
            }
            break;
        case Sec::RegisterInfo:
            if (plat::IEquals(first, "TBHP") && Numbers(line, 2, &n)) return layout;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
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

    std::optional<Layout> layout;
    if (cl.chipFound)
        if (auto path = FindFormatFile(cl.chip, ownDir))
            if (auto text = plat::ReadFileBytes(*path)) layout = ReadFormat(*text, version);
    if (!layout) {
        // Without the chip's memory layout no compiler is known to fit: running a default one would
        // build for the wrong memory model, so ccpick1 fails here as ccpick2 does.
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
