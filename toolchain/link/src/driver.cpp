// Linker driver and link sequence.
#include "driver.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "callgraph.h"
#include "helpers.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "state.h"
#include "steps.h"

namespace binder {
namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

size_t SkipBlanks(std::string_view text, size_t p) {
    while (p < text.size() && IsBlank(text[p])) ++p;
    return p;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The rest of the text up to its line end: what a message shows of a bad field.
std::string RestOfLine(std::string_view text) {
    size_t e = 0;
    while (e < text.size() && !IsLineEnd(text[e])) ++e;
    return std::string(text.substr(0, e));
}

std::string Text(LinkState& ls, uint32_t id, std::initializer_list<plat::MsgArg> args) {
    return FormatText(PlainText(ls, id), std::span<const plat::MsgArg>(args.begin(), args.size()));
}

// The option word: up to the first blank, '/', '-', ',', ';' or '+'.
std::string_view OptionWord(std::string_view text) {
    size_t e = 0;
    while (e < text.size() && std::string_view(" \t\n\r/-,;+").find(text[e]) == std::string_view::npos) ++e;
    return text.substr(0, e);
}

void SetFlagOption(LinkState& ls, uint32_t bit) { ls.flags |= bit; }

struct ExactOption {
    const char* word;
    uint32_t setBit;    // LinkerFlags bit to set
    uint32_t clearBit;  // LinkerFlags bit to clear
};

// Hex option value after its '=': fatal 1008 when it is not 1 to 4 digits.
size_t HexOption(LinkState& ls, std::string_view value, uint16_t* out) {
    size_t used = 0;
    int32_t v = ParseHexValue(value, &used);
    if (v < 0) Fatal(ls, 1008);
    *out = static_cast<uint16_t>(v);
    return used;
}

size_t ParseAddrOption(LinkState& ls, std::string_view text) {
    size_t p = 5;  // after "ADDR:"
    for (;;) {
        p = SkipBlanks(text, p);
        size_t b = p;
        while (p < text.size() && text[p] != '=' && !IsBlank(text[p]) && !IsLineEnd(text[p])) ++p;
        std::string name(text.substr(b, p - b));
        if (name.empty() || p >= text.size()) Fatal(ls, 1008);
        p = SkipBlanks(text, p);
        if (p >= text.size() || text[p] != '=') Fatal(ls, 1008);
        p = SkipBlanks(text, p + 1);
        size_t used = 0;
        int32_t v = ParseHexValue(text.substr(p), &used);
        if (v < 0) {
            size_t e = p;
            while (e < text.size() && std::string_view(" \t\n\r/-,;+").find(text[e]) == std::string_view::npos) ++e;
            Fatal(ls, 1004, {std::string(text.substr(p, e - p))});
        }
        p += used;
        if (name.size() > kTokenMax) name.resize(kTokenMax);
        ls.sectionAddresses.push_back({static_cast<uint16_t>(v), std::move(name)});
        p = SkipBlanks(text, p);
        if (p < text.size() && text[p] == ',') {
            ++p;
            continue;
        }
        return p;
    }
}

// Finds a file as given, then without regard to case.
std::optional<std::string> FindFile(const std::string& path) {
    if (plat::FileExists(path)) return path;
    if (auto r = plat::ResolveNoCase(path); r && plat::FileExists(*r)) return r;
    return std::nullopt;
}

// A library: the current folder (the name as given), then the folders of QXLIB.
std::optional<std::string> FindLibrary(const std::string& name) {
    if (auto f = FindFile(name)) return f;
    if (plat::IsAbsolutePath(name)) return std::nullopt;
    const char* lib = std::getenv("QXLIB");
    if (!lib) return std::nullopt;
    for (const std::string& dir : plat::SplitPathList(lib))
        if (auto f = FindFile(plat::JoinPath(dir, name))) return f;
    return std::nullopt;
}

void CheckNameLength(LinkState& ls, const std::string& name) {
    if (name.size() > kNameMax) Fatal(ls, 1007, {name.substr(0, kNameMax)});
}

void ParseRangeText(LinkState& ls, std::string_view r, FileEntry* entry) {
    size_t i = 0;
    for (;;) {
        i = SkipBlanks(r, i);
        if (i >= r.size()) return;
        if (r[i] != '/' && r[i] != '-') Fatal(ls, 1008);
        i = SkipBlanks(r, i + 1);
        std::string_view rest = r.substr(i);
        uint32_t* target = nullptr;
        size_t keyLength = 0;
        if (plat::IStartsWith(rest, "start_addr=")) {
            target = &entry->startAddr;
            keyLength = 11;
        } else if (plat::IStartsWith(rest, "end_addr=")) {
            target = &entry->endAddr;
            keyLength = 9;
        } else {
            Fatal(ls, 1008);
        }
        size_t used = 0;
        int32_t v = ParseHexValue(rest.substr(keyLength), &used);
        if (v < 0) Fatal(ls, 1008);
        *target = static_cast<uint32_t>(v);
        i += keyLength + used;
    }
}

// The usage counts of one bank group: size and used, in the table's unit.
struct BankRow {
    uint16_t bank;
    int32_t size;
    int32_t used;
};

int32_t Percent(int32_t used, int32_t size) {
    // A bank of size 0 shows 0%.
    return size > 0 ? static_cast<int32_t>(static_cast<int64_t>(used) * 100 / size) : 0;
}

void PrintUsageTable(LinkState& ls, bool rom) {
    const char* kind = rom ? "ROM" : "RAM";
    const char* unit = rom ? "Words" : "Bytes";
    PrintText(ls, Text(ls, 4001, {kind}));
    PrintText(ls, Text(ls, 4002, {unit, unit}));
    int32_t div = rom ? static_cast<int32_t>(ls.BytesPerWordOr1()) : 1;
    int32_t totalSize = 0, totalUsed = 0;
    for (const BankGroup& g : rom ? ls.romGroups : ls.ramGroups) {
        if (!rom && (g.flags & 0x80)) continue;
        int32_t used = 0;
        for (const PlacedPiece& p : g.pieces)
            if (rom || p.start >= g.startOffset) used += p.length;
        int32_t size = g.size / div;
        used /= div;
        totalSize += size;
        totalUsed += used;
        PrintText(ls, Text(ls, rom ? 4003 : 4004, {g.bank, size, size, used, used, Percent(used, size)}));
    }
    int32_t remain = totalSize - totalUsed;
    PrintText(ls, Text(ls, 4005, {kind, totalSize, totalSize, totalUsed, totalUsed, remain, remain,
                                  Percent(totalUsed, totalSize)}));
    PrintText(ls, PlainText(ls, 4000));
}

void EndOfLink(LinkState& ls) {
    BuildCallMapGraphs(ls);
    AllocateSections(ls);
    if (ls.flags & kFlagUnresolved) return;
    try {
        CreateTaskFile(ls);
        WriteConstReadRoutine(ls);
        ApplyFixupsPass2(ls);
        WriteImageData(ls);
        WriteStartupTables(ls);
        CloseTaskFile(ls);
    } catch (const LinkExit&) {
        // A link that stops in pass 2 leaves no task file: the half-written one is dropped and a
        // task file of an earlier link removed, as for unresolved externals. A file the linker
        // could not open (a read-only one) was never written and stays the user's.
        ls.taskFile.reset();
        if (ls.lastMessage != 1020) ::unlink(ls.taskName.c_str());
        throw;
    }
    // A link that reported an error (an operand out of its bank's reach among them) leaves no
    // task file behind.
    if (ls.errorCount + ls.fatalCount != 0) {
        ::unlink(ls.taskName.c_str());
        ls.pools.ReleaseMask(3);
        return;
    }
    WriteEepromImage(ls);
    ls.pools.ReleaseMask(3);
}

} // namespace

// ---- small readers ----

size_t ReadQuotedName(std::string_view text, std::string* out) {
    if (text.empty() || text[0] != '"') return 0;
    size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return 0;
    if (out) *out = std::string(text.substr(1, close - 1));
    return close + 1;
}

int32_t ParseHexValue(std::string_view text, size_t* used) {
    size_t n = 0;
    uint32_t v = 0;
    while (n < text.size() && IsHexDigit(text[n])) {
        if (n == 4) return -1;
        char c = text[n];
        v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        ++n;
    }
    if (n == 0) return -1;
    if (n < text.size()) {
        char c = text[n];
        if (c != ' ' && c != '\t' && c != '\n' && c != ',') return -1;
    }
    if (used) *used = n;
    return static_cast<int32_t>(v);
}

size_t CopyToken(std::string_view text, std::string* out) {
    size_t e = 0;
    while (e < text.size() && e < kTokenMax &&
           std::string_view(" /,;+\n\r").find(text[e]) == std::string_view::npos)
        ++e;
    std::string token(text.substr(0, e));
    TrimSpace(token);
    if (out) *out = std::move(token);
    return e;
}

std::string ApplyDefaultExtension(std::string_view name, std::string_view ext, bool force) {
    size_t sep = name.find_last_of("/\\:");
    size_t baseStart = sep == std::string_view::npos ? 0 : sep + 1;
    size_t dot = name.find_last_of('.');
    bool hasExt = dot != std::string_view::npos && dot >= baseStart;
    if (hasExt && !force) return std::string(name);
    std::string out(hasExt ? name.substr(0, dot) : name);
    out += '.';
    out += ext;
    return out;
}

// ---- output ----

bool AppendToFile(const std::string& path, std::string_view text) {
    std::string bytes;
    if (plat::FileExists(path)) {
        auto old = plat::ReadFileBytes(path);
        if (!old) return false;
        bytes = std::move(*old);
    }
    bytes.append(text);
    return plat::WriteFileAtomic(path, bytes, plat::Durability::kBuildProduct);
}

void SendProgress(LinkState& ls, uint16_t kind, uint16_t value) { ls.channel.SendValue(kind, value); }

void SendProgressText(LinkState& ls, std::string_view text) {
    ls.channel.SendText(text);
    // The error log is opened for each text; a failure to write it is ignored.
    if (!(ls.flags & kFlagErrorLog)) return;
    if (ls.errorLogChecked)
        AppendToFile(ls.errorLog, text);
    else
        ls.errorLogPending.append(text);
}

void SettleErrorLog(LinkState& ls) {
    ls.errorLogChecked = true;
    std::string pending = std::move(ls.errorLogPending);
    ls.errorLogPending.clear();
    if ((ls.flags & kFlagErrorLog) && !pending.empty() && !RefusedOutput(ls, ls.errorLog, false))
        AppendToFile(ls.errorLog, pending);
}

void PrintText(LinkState& ls, std::string_view text) {
    if (ls.channelMode()) {
        SendProgressText(ls, text);
        return;
    }
    if (ls.stdoutSink) ls.stdoutSink(text);
}

void AppendToMap(LinkState& ls, std::string_view text) {
    if (!(ls.flags & kFlagMap) || !(ls.flags & kFlagMapCreated) || !ls.mapFile) return;
    // Written on into the map's temporary file rather than read back and written anew for each
    // text: every new file and rename costs, and a busy disk makes them slow.
    if (!ls.mapFile->Write(text)) {
        // Nothing more goes to a map file that cannot be written.
        ls.mapFile.reset();
        ls.flags &= ~kFlagMapCreated;
        Fatal(ls, 1024, {ls.mapName});
    }
}

bool FlushMap(LinkState& ls) {
    if (!ls.mapFile) return true;
    bool ok = ls.mapFile->Commit();
    ls.mapFile.reset();
    if (!ok) ls.flags &= ~kFlagMapCreated;
    return ok;
}

void PrintUsage(LinkState& ls) {
    const std::string& nl = PlainText(ls, 37);
    PrintText(ls, PlainText(ls, 28) + nl + nl);
    PrintText(ls, PlainText(ls, 29) + nl);
    PrintText(ls, PlainText(ls, 30) + nl);
    PrintText(ls, PlainText(ls, 31) + nl + nl);
    for (uint32_t id = 32; id <= 36; ++id) PrintText(ls, PlainText(ls, id) + nl);
}

void PrintBanner(LinkState& ls) {
    PrintText(ls, PlainText(ls, 1));
    if (ls.flags & kFlagLogo) {
        PrintText(ls, PlainText(ls, 23));
        PrintText(ls, PlainText(ls, 24));
    }
}

void PrintUsageStatistics(LinkState& ls, int selector) {
    PrintText(ls, PlainText(ls, 4000));
    if (selector & 1) PrintUsageTable(ls, true);
    if (selector & 2) PrintUsageTable(ls, false);
}

void PrintSummary(LinkState& ls) {
    int32_t total = ls.fatalCount + ls.errorCount;
    std::string text = Text(ls, 2, {total, static_cast<int32_t>(ls.warningCount)});
    AppendToMap(ls, text);
    if (!FlushMap(ls)) Fatal(ls, 1024, {ls.mapName});
    PrintText(ls, text);
    RemoveTemporaryFiles(ls);
}

std::string EntryPointLine(LinkState& ls) {
    for (const BankGroup& g : ls.romGroups) {
        if (g.bank != 0) continue;
        if (!g.pieces.empty() && g.pieces.front().start == 0 && g.pieces.front().module) {
            const PlacedPiece& p = g.pieces.front();
            std::string section = p.section ? LocalSectionName(*p.section) : std::string();
            return Text(ls, 38, {section, p.module->input.name});
        }
        break;
    }
    return PlainText(ls, 39);
}

// ---- command line ----

size_t ParseOption(LinkState& ls, std::string_view text, char switchChar) {
    std::string_view word = OptionWord(text);
    size_t len = word.size();
    if (len == 1 && word[0] == '?') {
        PrintUsage(ls);
        throw LinkExit{0};
    }
    if (len == 1 && (word[0] == 'M' || word[0] == 'm')) {
        ls.flags |= kFlagMap;
        return 1;
    }
    if (len == 4 && plat::IEquals(word, "HELP")) {
        PrintUsage(ls);
        throw LinkExit{0};
    }
    if (len == 3 && plat::IEquals(word, "MAP")) {
        ls.flags |= kFlagMap;
        return 3;
    }
    if (plat::IStartsWith(word, "MCU=")) {
        ls.mcuGiven = true;
        return 4 + CopyToken(text.substr(4), &ls.mcuName);
    }

    static const ExactOption kExact[] = {
        {"NOLOGO", 0, kFlagLogo},
        {"novectornest", kFlagNoVectorNest, 0},
        {"fWExceedPage", kFlagNoW3011, 0},
        {"fWAccOverlay", kFlagNoW3016, 0},
        {"fwcrosscmg", kFlagFwCrossCmg, 0},
        {"fWNoSection", kFlagNoW3001, 0},
        {"fWStackOver", kFlagNoW3015, 0},
        {"fWIllAddr", kFlagNoW3002, 0},
        {"fWNoEntry", kFlagNoW3005, 0},
        {"fWRamMismatch", kFlagNoW3012, 0},
    };
    for (const ExactOption& o : kExact) {
        if (plat::IEquals(word, o.word)) {
            ls.flags = (ls.flags | o.setBit) & ~o.clearBit;
            return len;
        }
    }
    if (plat::IStartsWith(word, "OptimizeParam=")) {
        std::string_view value = text.substr(14);
        if (value.empty() || value[0] < '0' || value[0] > '9') Fatal(ls, 1008);
        std::string token;
        size_t used = CopyToken(value, &token);
        int32_t n = plat::AtoI32(token);
        ls.optimizeParam = n;
        uint32_t low = static_cast<uint32_t>(n) & 0xF;
        uint32_t level = low <= 2 ? low : 2;
        ls.flags &= ~(kFlagOptParamMask | kFlagOptBit4 | kFlagOptLevelMask);
        ls.flags |= low << kOptParamShift;
        if (n & 0x10) ls.flags |= kFlagOptBit4;
        ls.flags |= level << kOptLevelShift;
        return 14 + used;
    }
    if (plat::IStartsWith(word, "OptimizeLInst=")) {
        char v = text.size() > 14 ? text[14] : '\0';
        if (v != '0' && v != '1') Fatal(ls, 1008);
        if (v == '1')
            ls.flags |= kFlagOptimizeLInst;
        else
            ls.flags &= ~kFlagOptimizeLInst;
        return 15;
    }
    if (plat::IEquals(word, "Startup0")) {
        SetFlagOption(ls, kFlagStartup0);
        return len;
    }
    if (plat::IEquals(word, "WVarOverlay")) {
        SetFlagOption(ls, kFlagWVarOverlay);
        return len;
    }
    if (plat::IStartsWith(word, "EEPROM=")) return 7 + HexOption(ls, text.substr(7), &ls.eepromSize);
    if (plat::IStartsWith(word, "TBHP=")) return 5 + HexOption(ls, text.substr(5), &ls.tbhp);
    if (plat::IStartsWith(word, "CVER=")) {
        ls.cverGiven = true;
        return 5 + CopyToken(text.substr(5), &ls.cver);
    }
    if (plat::IStartsWith(word, "ERRORLOG=")) {
        std::string_view value = text.substr(9);
        if (value.empty() || value[0] != '"') Fatal(ls, 1008);
        std::string token;
        size_t used = CopyToken(value, &token);
        if (token.size() < 2 || token.back() != '"') Fatal(ls, 1008);
        ls.errorLog = plat::ToSlashes(token.substr(1, token.size() - 2));
        ls.flags |= kFlagErrorLog;
        return 9 + used;
    }
    if (plat::IEquals(word, "Tabrd")) {
        SetFlagOption(ls, kFlagTabrd);
        return len;
    }
    if (plat::IEquals(word, "compact_rom")) {
        SetFlagOption(ls, kFlagCompactRom);
        return len;
    }
    if (plat::IStartsWith(word, "stack=")) {
        std::string_view value = text.substr(6);
        if (value.empty() || value[0] < '0' || value[0] > '9') Fatal(ls, 1008);
        std::string token;
        size_t used = CopyToken(value, &token);
        ls.stack = plat::AtoI32(token);
        return 6 + used;
    }
    if (plat::IEquals(word, "LInsVarOpt")) {
        SetFlagOption(ls, kFlagLInsVarOpt);
        return len;
    }
    if (plat::IStartsWith(word, "codeoffset=")) return 11 + HexOption(ls, text.substr(11), &ls.codeOffset);
    if (plat::IStartsWith(word, "ADDR:")) return ParseAddrOption(ls, text);

    // Not an option: reported with the text up to the first blank, which is skipped. A word typed
    // with '-' ("--map" at a shell) is a slip that would otherwise be linked past: refused, named
    // as typed.
    size_t e = 0;
    while (e < text.size() && !IsBlank(text[e]) && !IsLineEnd(text[e])) ++e;
    if (switchChar == '-') Fatal(ls, 1005, {"-" + std::string(text.substr(0, std::min(e, kTokenMax)))});
    ReportMessage(ls, 3017, {std::string(text.substr(0, std::min(e, kTokenMax)))});
    return e;
}

size_t ReadFileEntry(LinkState& ls, std::string_view text, bool library) {
    std::string name;
    size_t n = ReadQuotedName(text, &name);
    if (n <= 2) Fatal(ls, 1007, {RestOfLine(text)});
    name = plat::ToSlashes(name);
    CheckNameLength(ls, name);
    FileEntry entry;
    size_t used = n;
    size_t q = SkipBlanks(text, n);
    if (q < text.size() && text[q] == '"') {
        // A second quoted text is always this entry's address range.
        std::string range;
        size_t m = ReadQuotedName(text.substr(q), &range);
        if (m == 0) Fatal(ls, 1008);
        ParseRangeText(ls, range, &entry);
        used = q + m;
    }
    if (library) {
        name = ApplyDefaultExtension(name, "LIB", false);
        CheckNameLength(ls, name);
        auto found = FindLibrary(name);
        if (!found) Fatal(ls, 1013, {name});
        entry.name = *found;
        CheckNameLength(ls, entry.name);
        ls.libraries.push_back(std::move(entry));
    } else {
        entry.name = ApplyDefaultExtension(name, "OBJ", false);
        CheckNameLength(ls, entry.name);
        ls.objects.push_back(std::move(entry));
    }
    return used;
}

ListResult ReadFileList(LinkState& ls, std::string_view text, bool library) {
    size_t p = 0;
    for (;;) {
        p += ReadFileEntry(ls, text.substr(p), library);
        p = SkipBlanks(text, p);
        if (p >= text.size() || IsLineEnd(text[p])) return {p, ListEnd::End};
        char c = text[p];
        if (c == ';') return {p, ListEnd::Semicolon};
        if (c == '+') {
            p = SkipBlanks(text, p + 1);
            if (p >= text.size() || IsLineEnd(text[p])) return {p, ListEnd::Plus};
            // "a.obj"+"b.obj": the list goes on in the same line, so that a command line can name
            // several objects.
            if (text[p] == '"') continue;
            Fatal(ls, 1007, {RestOfLine(text.substr(p))});
        }
        if (c == ',') return {p + 1, ListEnd::Comma};
        Fatal(ls, 1007, {RestOfLine(text.substr(p))});
    }
}

void ReadPositionalFiles(LinkState& ls, std::string_view text) {
    PrintBanner(ls);
    ListResult r = ReadFileList(ls, text, false);
    if (r.end != ListEnd::Comma) return;
    size_t p = r.pos;
    std::string* names[3] = {&ls.taskName, &ls.mapName, &ls.debugName};
    const uint32_t bits[3] = {0, kFlagMap, kFlagDebug};
    for (int field = 0; field < 3; ++field) {
        p = SkipBlanks(text, p);
        std::string name;
        size_t n = ReadQuotedName(text.substr(p), &name);
        if (n < 3) Fatal(ls, 1008);
        name = plat::ToSlashes(name);
        CheckNameLength(ls, name);
        *names[field] = std::move(name);
        ls.flags |= bits[field];
        p = SkipBlanks(text, p + n);
        if (p >= text.size() || text[p] == '\n') return;
        if (text[p] != ',') Fatal(ls, 1008);
        ++p;
    }
    ReadFileList(ls, text.substr(SkipBlanks(text, p)), true);
}

void ReadBatchFile(LinkState& ls, std::string_view text) {
    PrintBanner(ls);
    std::string name;
    if (ReadQuotedName(text, &name) < 3) Fatal(ls, 1008);
    name = ApplyDefaultExtension(plat::ToSlashes(name), "BAT", false);
    CheckNameLength(ls, name);
    auto path = FindFile(name);
    auto lines = path ? plat::ReadResponseLines(*path) : std::nullopt;
    if (!lines) Fatal(ls, 1006, {name});

    int& counter = ls.fieldCounter;
    counter = 0;
    for (const std::string& line : *lines) {
        // The line buffer holds 511 characters; a longer line is refused, not cut.
        if (line.size() > kLineMax) Fatal(ls, 1027, {name});
        std::string_view l(line);
        size_t p = SkipBlanks(l, 0);
        bool nextLine = false;
        while (!nextLine) {
            if (p >= l.size() || IsLineEnd(l[p])) break;
            char c = l[p];
            if (c == '+') {
                if (counter != 0 && counter != 4) Fatal(ls, 1027, {name});
                p = SkipBlanks(l, p + 1);
                continue;
            }
            if (c == ',') {
                if (counter == 0 && ls.objects.empty()) Fatal(ls, 1027, {name});
                ++counter;
                p = SkipBlanks(l, p + 1);
                continue;
            }
            if (c == ';') return;
            switch (counter) {
            case 0:
            case 5: {
                ListResult r = ReadFileList(ls, l.substr(p), counter == 5);
                if (r.end == ListEnd::Comma) {
                    if (counter == 5) return;
                    counter += 2;
                    p = SkipBlanks(l, p + r.pos);
                    continue;
                }
                if (r.end == ListEnd::Semicolon) return;
                nextLine = true;
                break;
            }
            case 2:
            case 3:
            case 4: {
                std::string field;
                size_t n = ReadQuotedName(l.substr(p), &field);
                if (n == 0) Fatal(ls, 1027, {name});
                field = plat::ToSlashes(field);
                CheckNameLength(ls, field);
                if (counter == 2) {
                    ls.taskName = std::move(field);
                } else if (counter == 3) {
                    ls.mapName = std::move(field);
                    ls.flags |= kFlagMap;
                } else {
                    ls.debugName = std::move(field);
                    ls.flags |= kFlagDebug;
                }
                p = SkipBlanks(l, p + n);
                continue;
            }
            default: Fatal(ls, 1027, {name});
            }
        }
    }
}

void ReadCommandLine(LinkState& ls, std::string_view text) {
    ls.objects.clear();
    ls.libraries.clear();
    ls.fieldCounter = 0;
    if (text.size() > kLineMax) {
        // Names as long as a folder takes fill the line buffer soon: the refusal says why, and
        // what takes them.
        PrintText(ls, plat::StrPrintf("The command line is %zu characters long, more than the %zu the linker reads: "
                                      "name the files in a link batch file (@name)\n",
                                      text.size(), kLineMax));
        Fatal(ls, 1008);
    }
    size_t p = SkipBlanks(text, 0);
    while (p < text.size() && (text[p] == '/' || text[p] == '-')) {
        p += 1 + ParseOption(ls, text.substr(p + 1), text[p]);
        p = SkipBlanks(text, p);
    }
    std::string_view rest = text.substr(std::min(p, text.size()));
    if (rest.empty() || std::string_view(" \t\n\r,+;").find(rest[0]) != std::string_view::npos) Fatal(ls, 1008);
    if (rest[0] == '@')
        ReadBatchFile(ls, rest.substr(1));
    else
        ReadPositionalFiles(ls, rest);

    if (ls.objects.empty()) Fatal(ls, 1001);
    if (ls.objects.size() > 1) ls.inputFlags |= kInputManyObjects;

    if (ls.taskName.empty())
        ls.taskName = ApplyDefaultExtension(ls.objects.front().name, "TSK", true);
    else
        ls.taskName = ApplyDefaultExtension(ls.taskName, "TSK", false);
    if (!ls.mapName.empty()) {
        ls.flags |= kFlagMap;
        ls.mapName = ApplyDefaultExtension(ls.mapName, "MAP", false);
    } else if (ls.flags & kFlagMap) {
        ls.mapName = ApplyDefaultExtension(ls.taskName, "MAP", true);
    }
    if (!ls.debugName.empty()) {
        ls.flags |= kFlagDebug;
        ls.debugName = ApplyDefaultExtension(ls.debugName, "DBG", false);
    } else if (ls.flags & kFlagDebug) {
        ls.debugName = ApplyDefaultExtension(ls.taskName, "DBG", true);
    }
    ls.eepromName = ApplyDefaultExtension(ls.taskName, "MEM", true);
    for (const std::string* n : {&ls.taskName, &ls.mapName, &ls.debugName, &ls.eepromName}) CheckNameLength(ls, *n);
    // No output is an input of the link, nor an object or a library by its name.
    for (const std::string* n : {&ls.taskName, &ls.mapName, &ls.debugName, &ls.eepromName, &ls.errorLog}) {
        if (!RefusedOutput(ls, *n, n != &ls.errorLog)) continue;
        // The report of the refusal must not go to the refused file either.
        if (n == &ls.mapName) ls.flags &= ~kFlagMap;
        if (n == &ls.errorLog) ls.flags &= ~kFlagErrorLog;
        Fatal(ls, kFatalOutputIsInput, {*n});
    }
    SettleErrorLog(ls);
}

bool RefusedOutput(const LinkState& ls, const std::string& name, bool byExtension) {
    if (name.empty()) return false;
    const std::string ext = plat::ExtensionOf(name);
    if (byExtension && (plat::IEquals(ext, ".obj") || plat::IEquals(ext, ".lib"))) return true;
    for (const auto* list : {&ls.objects, &ls.libraries})
        for (const auto& f : *list)
            if (plat::SameFile(name, f.name)) return true;
    return false;
}

// ---- the run ----

void LinkSequence(LinkState& ls, std::string_view commandLine) {
    ReadCommandLine(ls, commandLine);
    if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
    Pass1(ls, false, false);
    CheckReferenceModule(ls);
    NumberNamesAndClasses(ls);
    CombineSections(ls);
    MergeTypes(ls);
    ResolveExternals(ls, -1);
    ResolveBlockSymbols(ls);
    RenameHelperReferences(ls);
    if ((ls.flags & kFlagUnresolved) && !ls.libraries.empty()) LibraryStep(ls);
    // The placement repeat: the unused start-up routines dropped, the file entries renumbered, the
    // const data gathered, the sections combined again.
    ls.flags2 |= kFlag2SecondPlacement;
    PruneStartupRoutines(ls);
    RemapFileEntries(ls);
    GatherConstData(ls, 0);
    CombineSections(ls);
    AttachPublics(ls);
    if (ls.cLink()) {
        // Each interrupt context of compiled C gets its own copies of the helpers it calls.
        ResolveCallGraph(ls, true);
        BuildCallMapGraphs(ls);
        WarnSharedSubroutines(ls);
        AssignHelperContexts(ls);
        // The modules made since the first resolution (the const-data read routine's, the helper
        // copies) define names too; the contexts' helpers may come from the libraries.
        ResolveExternals(ls, 1);
        if ((ls.flags & kFlagUnresolved) && !ls.libraries.empty()) LibraryStep(ls);
        AttachPublics(ls);
        if (!ls.interruptCmgs.empty()) MakeScratchModule(ls);
    }
    if (ls.flags & kFlagUnresolved) {
        ReportMessage(ls, 2001);
        ::unlink(ls.taskName.c_str());
    }
    if (ls.channelMode()) SendProgress(ls, toolchan::kKindLife, 0);
    ResolveFixupTargets(ls);
    CountReferences(ls);
    MergeDataPieces(ls);
    ResolveCallGraph(ls, false);
    EndOfLink(ls);
    if (!(ls.flags & kFlagUnresolved) && (ls.flags & kFlagDebug)) {
        try {
            WriteDebugFile(ls);
        } catch (const LinkExit&) {
            // A program whose debug file could not be written is no program of a good link: the
            // debugger would run it without its sources.
            ::unlink(ls.taskName.c_str());
            throw;
        }
    }
    if (ls.flags & kFlagMap) WriteMapFile(ls);
    PrintUsageStatistics(ls, 3);
    PrintSummary(ls);
}

int LinkerMain(LinkState& ls, std::string_view commandLine) {
    try {
        try {
            LoadMessages(ls);
            ls.pools.SetExhaustedHandler([&ls] { Fatal(ls, 1003); });
            std::string text(commandLine);
            toolchan::HideArg hide = toolchan::ParseHide(text, toolchan::HideMatch::ExactCase);
            if (hide.found()) {
                ls.receiver = hide.hwnd;
                ls.flags |= kFlagChannel;
                ls.channel = toolchan::ToolChannel(toolchan::Tool::Linker, hide.hwnd);
                SendProgress(ls, toolchan::kKindStart, 0);
                text.erase(0, hide.consumed);
            } else {
                ls.flags &= ~kFlagChannel;
                // "/HIDE=" without its eight digits names no window that could be told.
                if (hide.status == toolchan::HideStatus::Malformed) Fatal(ls, 1008);
            }
            LinkSequence(ls, text);
            int32_t total = ls.fatalCount + ls.errorCount;
            if (ls.channelMode()) {
                if (total != 0) {
                    SendProgress(ls, toolchan::kKindEnd, 1);
                } else {
                    PrintText(ls, EntryPointLine(ls));
                    SendProgress(ls, toolchan::kKindEnd, 0);
                }
            }
            ls.pools.ReleaseMask(0xFF);
            return total != 0 ? 1 : 0;
        } catch (const std::bad_alloc&) {
            Fatal(ls, 1003);
        }
    } catch (const LinkExit& e) {
        return e.code;
    }
}

int LinkerMain(std::string_view commandLine) {
    LinkState ls;
    return LinkerMain(ls, commandLine);
}

} // namespace binder
