// The assembler driver: command line, file names, the two passes with their intermediate files,
// the fatal end and the end of the run.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "mnemox/assembler.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace mnemox {

namespace {

struct Keyword {
    const char* word;
    uint32_t id;
    uint16_t cls;
};

constexpr Keyword kKeywords[] = {
    {"if", 0, 1}, {"ifb", 1, 1}, {"ifnb", 2, 1}, {"ife", 3, 1}, {"ifdef", 4, 1}, {"ifndef", 5, 1},
    {"elseif", 6, 1}, {"else", 7, 1}, {"endif", 8, 1}, {"include", 9, 1}, {"define", 10, 1}, {"extern", 11, 1},
    {"public", 12, 1}, {"rambank", 13, 1}, {"rombank", 14, 1}, {"macro", 15, 1}, {"endm", 16, 1}, {"equ", 17, 1},
    {"org", 18, 1}, {"dc", 19, 1}, {"dw", 20, 1}, {"dd", 21, 1}, {"db", 22, 1}, {"dbit", 23, 1}, {"dup", 24, 1},
    {"section", 25, 1}, {"near", 26, 1}, {"bit", 28, 1}, {"byte", 30, 1}, {"word", 31, 1}, {"para", 33, 1},
    {"page", 34, 1}, {"inpage", 35, 1}, {"at", 36, 1}, {"common", 37, 1}, {"end", 38, 1}, {"proc", 39, 1},
    {"endp", 40, 1}, {"com_e", 41, 1}, {"com_l", 42, 1}, {"label", 43, 1}, {"local", 44, 1},
    {"and", 45, 0x1000}, {"high", 46, 0x1000}, {"low", 47, 0x1000}, {"mid", 48, 0x1000}, {"mod", 49, 0x1000},
    {"not", 50, 0x1000}, {"offset", 51, 0x1000}, {"bank", 52, 0x1000}, {"or", 53, 0x1000}, {"shl", 54, 0x1000},
    {"shr", 55, 0x1000}, {"xor", 56, 0x1000}, {"chip", 57, 1}, {"list", 58, 1}, {"nolist", 59, 1},
    {"listmacro", 60, 1}, {"nolistmacro", 61, 1}, {"listinclude", 62, 1}, {"nolistinclude", 63, 1},
    {"message", 64, 1}, {"errmessage", 65, 1}, {"HIGH_NIBBLE", 66, 0x1000}, {"LOW_NIBBLE", 67, 0x1000},
    {"DEFINED", 68, 1},
    {"private", kwPrivate, 1},  // the compiler's dialect only
};
static_assert(std::size(kKeywords) == 67);

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool HasExtension(std::string_view n) {
    size_t dot = n.rfind('.');
    if (dot == std::string_view::npos) return false;
    size_t sep = n.find_last_of("\\/");
    return sep == std::string_view::npos || dot > sep;
}

std::string WithoutExtension(std::string_view n) {
    return HasExtension(n) ? std::string(n.substr(0, n.rfind('.'))) : std::string(n);
}

uint32_t LetterValue(std::string_view s) {
    uint32_t v = 0;
    for (char c : s) v = (v << 4) | static_cast<uint32_t>((c - 'a') & 0xF);
    return v;
}

// A name at i: the text between double quotes, or up to the first of `ends`; i moves past it.
std::string TakeName(std::string_view s, size_t& i, std::string_view ends) {
    if (i < s.size() && s[i] == '"') {
        size_t e = s.find('"', i + 1);
        if (e == std::string_view::npos) e = s.size();
        std::string n(s.substr(i + 1, e - i - 1));
        i = e < s.size() ? e + 1 : e;
        return n;
    }
    size_t b = i;
    while (i < s.size() && ends.find(s[i]) == std::string_view::npos) ++i;
    return std::string(s.substr(b, i - b));
}

void RemoveFile(const std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
}

} // namespace

Asm::Asm(toolchan::ToolChannel& channel, AsmEnvironment e, plat::LangId lang)
    : channel_(channel), env(std::move(e)), texts(lang) {}

Asm::~Asm() = default;

[[noreturn]] void Asm::Fatal(uint32_t stringId, std::string_view arg) {
    Send(FormatTableText(texts.Text(stringId), {arg}));
    throw FatalEnd{FatalEnd::Kind::Fatal};
}

[[noreturn]] void Asm::Immediate(std::string_view text) {
    Send(text);
    throw FatalEnd{FatalEnd::Kind::Immediate};
}

[[noreturn]] void Asm::NameTooLong(std::string_view name) {
    if (dialect.extensions) Immediate(texts.Text(kStrNameTooLong));
    Immediate(texts.Text(kStrNameTooLong) + ": '" + std::string(name) + "'");
}

void Asm::SetupTables() {
    for (const Keyword& k : kKeywords) {
        // The compiler's dialect lacks mnemox's three additions and has PRIVATE.
        if (!dialect.extensions ? (k.id >= kwHighNibble && k.id <= kwDefined) : k.id == kwPrivate) continue;
        NameEntry* e = names.Find(k.word, true, true);
        if (!e) Fatal(kStrNoMemory);
        e->kind = k.cls;
        e->number = k.id;
    }
    for (const char* c : {"CODE", "DATA", "CROM", "EEPROM"}) {
        if (!dialect.extensions && tables.names.entries().size() == 2) break;
        NameEntry* e = names.Find(c, true);
        if (!e) Fatal(kStrNoMemory);
        tables.names.Add(e);
    }
}

void Asm::ParseOptions(std::string_view s) {
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && Blank(s[i])) ++i;
    };
    auto skipSpaces = [&] {
        while (i < s.size() && s[i] == ' ') ++i;
    };
    auto optionText = [&](size_t from) {
        size_t e = from;
        while (e < s.size() && !Blank(s[e])) ++e;
        return std::string(s.substr(from, e - from));
    };
    while (true) {
        skip();
        if (i >= s.size() || (s[i] != '/' && s[i] != '-')) break;
        size_t start = i++;
        char c = i < s.size() ? plat::AsciiLower(s[i]) : '\0';
        std::string_view rest = s.substr(i);
        if (VariantOption(s, i, start)) continue;
        if (c == '?' || c == 'h') {
            for (uint32_t id = kStrUsageFirst; id <= kStrUsageLast; ++id) Send(texts.Text(id));
            throw FatalEnd{FatalEnd::Kind::Usage};
        } else if (c == 'c' && plat::IStartsWith(rest, "combine_string")) {
            optCombine = true;
            i += 14;
        } else if (c == 'c' && plat::IStartsWith(rest, "chip")) {
            i += 4;
            skipSpaces();
            if (i >= s.size() || s[i] != '=') Fatal(kStrBadSyntax);
            ++i;
            skipSpaces();
            // A chip name in quotes too, as a shell's own form of "/chip = name" gives it.
            std::string name = TakeName(s, i, " ,;\t");
            // The name picks a data file by name: it must be a plain name that fits its buffer.
            if (name.empty() || name.size() > chipNameLimit || name.find_first_of("/\\") != std::string::npos ||
                name.find("..") != std::string::npos)
                Fatal(kStrBadOption, optionText(start));
            chipName = name;
            chipKnown = true;
            chipFromOption = true;
        } else if (c == 'c' && plat::IStartsWith(rest, "case")) {
            optCase = true;
            names.SetCaseSensitive(true);
            i += 4;
        } else if (c == 'd') {
            ++i;
            skipSpaces();
            size_t b = i;
            while (i < s.size() && !Blank(s[i]) && s[i] != '=') ++i;
            std::string name(s.substr(b, i - b));
            if (name.empty()) Fatal(kStrBadOption, optionText(start));
            NameEntry* known = names.Find(name, false);
            if (known && known->kind != kNameUndefined) Fatal(kStrRedefined, name);
            skipSpaces();
            TextDef def;
            if (i < s.size() && s[i] == '=') {
                ++i;
                skipSpaces();
                size_t vb = i;
                while (i < s.size() && !Blank(s[i])) ++i;
                std::string_view value = s.substr(vb, i - vb);
                if (!value.empty()) {
                    Token t;
                    t.blanks = 1;
                    t.text = ArenaCopy(value);
                    // (By the build's own number rule, as the same text in the source.)
                    NumberValue n = Number(value);
                    if (IsAsciiDigit(value[0]) && !n.nonDigit) {
                        t.kind = kTokNumber;
                        t.value = n.value;
                    } else {
                        t.kind = kTokWord;
                    }
                    def.tokens.push_back(t);
                }
            }
            NameEntry* e = names.Find(name, true);
            if (!e) Fatal(kStrNoMemory);
            textDefs.push_back(std::move(def));
            e->kind = kNameTextSub;
            e->subkind = 4;
            e->def = &textDefs.back();
        } else if (c == 'i') {
            ++i;
            skipSpaces();
            std::string_view folder;
            if (i < s.size() && s[i] == '"') {
                // A folder in quotes keeps its blanks.
                size_t e = s.find('"', i + 1);
                if (e == std::string_view::npos) e = s.size();
                folder = s.substr(i + 1, e - i - 1);
                i = e < s.size() ? e + 1 : e;
            } else {
                size_t b = i;
                while (i < s.size() && !Blank(s[i])) ++i;
                folder = s.substr(b, i - b);
            }
            if (folder.empty()) Fatal(kStrBadOption, optionText(start));
            includeDirs.push_back(plat::JoinPath(env.currentDir, plat::ToSlashes(folder)));
        } else if (c == 'z') {
            optDebug = true;
            ++i;
        } else {
            Fatal(kStrBadOption, optionText(start));
        }
    }
    // File names: source [, object [, listing]] [;]
    auto name = [&]() {
        std::string n = TakeName(s, i, " ,;");
        if (n.size() > 255) NameTooLong(n);
        return n;
    };
    std::string names3[3];
    int count = 0;
    for (; count < 3; ++count) {
        names3[count] = name();
        if (count == 0 && names3[0].empty()) Fatal(kStrNoSource);
        if (count == 2) break;  // text after the listing name is not read
        skipSpaces();
        if (i >= s.size()) break;
        if (s[i] == ';') break;
        if (s[i] != ',') Fatal(kStrBadSyntax);
        ++i;
        skip();
        if (i >= s.size()) break;
    }
    std::string given = names3[0];
    if (!HasExtension(given)) given += ".asm";
    sourceGiven = given;
    std::string local = plat::ToSlashes(given);
    sourcePath = plat::IsAbsolutePath(local) ? local : plat::JoinPath(env.currentDir, local);
    sourceDir = plat::DirOf(sourcePath);
    std::string base = plat::JoinPath(env.currentDir, plat::ToSlashes(WithoutExtension(given)));
    tmpPath = base + ".tmp";
    tbnPath = base + ".tbn";
    objectPath = base + ".obj";
    if (!names3[1].empty()) {
        std::string o = names3[1];
        if (!HasExtension(o)) o += ".obj";
        objectPath = plat::JoinPath(env.currentDir, plat::ToSlashes(o));
    }
    if (!names3[2].empty()) {
        std::string l = names3[2];
        if (!HasExtension(l)) l += ".lst";
        listingPath = plat::JoinPath(env.currentDir, plat::ToSlashes(l));
        listingWanted = true;
    }
    // An output is never the source, nor a file of the kind the assembler reads (a slip in the
    // order of the names would otherwise empty or delete a source).
    for (const std::string* out : {&objectPath, &listingPath}) {
        if (out->empty()) continue;
        const std::string ext = plat::ExtensionOf(*out);
        if (plat::SameFile(*out, sourcePath) || plat::IEquals(ext, ".asm") || plat::IEquals(ext, ".inc"))
            Fatal(kStrOutputIsInput, *out);
    }
}

std::vector<std::string> Asm::ConfigFolders() {
    std::vector<std::string> dirs;
    if (const char* cfg = std::getenv("QXCFG")) {
        for (const std::string& d : plat::SplitPathList(cfg)) dirs.push_back(plat::ToSlashes(d));
    }
    return dirs;
}

bool Asm::FindInFolders(const std::vector<std::string>& dirs, const std::string& file, std::string& path) {
    for (const std::string& d : dirs) {
        // A name that is there but is no file to read (a folder) is the one meant: its read fails
        // in words, never a file of the same name further on.
        std::optional<std::string> p = plat::FindNoCase(d, file);
        if (p && (plat::FileExists(*p) || plat::DirectoryExists(*p))) {
            path = *p;
            return true;
        }
    }
    return false;
}

bool Asm::FindChipFile(std::string& path) const {
    std::string file = chipName + ".fmt";
    std::vector<std::string> dirs{env.currentDir};
    for (std::string& d : ConfigFolders()) dirs.push_back(std::move(d));
    dirs.push_back(env.ownDir);
    // The data folder that ships beside the program.
    dirs.push_back(plat::JoinPath(env.ownDir, "chips"));
    if (FindInFolders(dirs, file, path)) return true;
    path = plat::JoinPath(env.ownDir, file);
    return false;
}

void Asm::LoadChip() {
    std::string path = chipPath;
    if (path.empty()) FindChipFile(path);
    std::optional<std::string> text = plat::ReadFileBytes(path);
    if (!text) Fatal(kStrNoFile, path);
    text->push_back('\n');
    switch (LoadChipFormat(*text, names, chip)) {
    case ChipLoadResult::Ok: break;
    case ChipLoadResult::Bad: Fatal(kStrBadFormat);
    case ChipLoadResult::ScanFailure: Fatal(kStrInternal);
    }
    for (size_t id = 5; id < kOperandSlots; ++id) extendedOperands = extendedOperands || chip.operands[id].has_value();
}

uint32_t Asm::AssembleFile(std::string_view text) {
    if (const char* inc = std::getenv("QXINCLUDE")) {
        for (const std::string& d : plat::SplitPathList(inc)) envIncludeDirs.push_back(plat::ToSlashes(d));
    }
    SetupTables();
    ParseOptions(text);
    Send(sourceGiven + "\n");
    RunAssembly(sourceGiven);
    EndOfRun();
    return errors;
}

void Asm::MakeIntermediateFile(std::string& path, bool& made) {
    if (made) return;
    // A file of this run's own in the folder the name gives: a file of that name, or a link
    // there, is the user's and is left alone.
    const std::string dir = plat::DirOf(path), name = plat::FileNameOf(path);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string own = plat::CreateTempFile("." + stem + "-", suffix, dir.empty() ? "." : dir);
    if (own.empty()) Fatal(kStrNoFile, path);
    path = std::move(own);
    made = true;
}

void Asm::RemoveIntermediateFiles() {
    if (tmpMade) RemoveFile(tmpPath);
    if (tbnMade) RemoveFile(tbnPath);
    tmpMade = tbnMade = false;
}

void Asm::RunAssembly(std::string_view moduleName) {
    // Both intermediates stay in memory. Their files are still made in the folder they always
    // were, so that a folder the run cannot write to is reported by the same names; they stay
    // empty and are removed at the end.
    MakeIntermediateFile(tmpPath, tmpMade);
    tmpText.clear();
    listed.Clear();
    listRuns.clear();
    listRunEnd = SIZE_MAX;
    closedSources.clear();
    deferred.clear();
    deferredTokens.clear();
    deferredText.clear();
    tbnBuffer.clear();
    msg = 0;
    errors = warnings = 0;
    OpenMainSource();
    // The module body is mostly smaller than its source: room for it without copying it as it grows.
    tbnBuffer.reserve(inputs.back().data.size());
    // Sources name about one new label or constant every ten to twenty lines: the name table is
    // made that large at once rather than rehashed on each doubling.
    names.Reserve(inputs.back().data.size() / 256);
    // Room for the kept listing lines without copying them as they grow (pages not written to are
    // never taken).
    if (listingWanted) listed.Reserve(inputs.back().data.size() / 2 + 65536);
    // Likewise the statements deferred to pass 2 (about one in twenty lines of a long module
    // refers forward), their token texts and the intermediate text: what a reserve leaves
    // unwritten costs nothing, each doubling copies and touches all of it again.
    const size_t sourceSize = inputs.back().data.size();
    deferred.reserve(sourceSize / 256);
    deferredText.reserve(sourceSize / 16);
    tmpText.reserve(sourceSize / (listingWanted ? 8 : 64));
    MakeIntermediateFile(tbnPath, tbnMade);
    if (!object.Open(objectPath, plat::Durability::kBuildProduct)) Fatal(kStrNoFile, objectPath);
    objectCreated = true;
    {
        RecordBuilder b;
        b.Begin(kRecTheadr);
        b.Name(moduleName);
        WriteRecordTo(b, true);
    }
    BeforeFirstStatement();
    RunPassOne();
    RunPassTwo();
    if (errors == 0) {
        FlushObject(true);
        if (!object.Commit()) Fatal(kStrNoWrite, objectPath);
    }
}

void Asm::RunPassOne() {
    listFlags = listingWanted ? 1 : 0;
    if (!chipKnown) {
        // The first statement that is not empty must name the chip.
        while (true) {
            if (++progress1 == 0) Life();
            msg = 0;
            msgName.clear();
            if (!ReadStatement()) {
                endOfSource = true;
                break;
            }
            if (toks[0].kind == kTokEol) {
                WriteStatementRecords();
                continue;
            }
            NameEntry* k = toks[0].kind == kTokDot && toks[1].kind == kTokWord ? names.Find(toks[1].text, false) : nullptr;
            if (!k || k->kind != kNameKeyword || k->number != kwChip || toks[2].kind != kTokWord) Fatal(kStrNoChip);
            if (toks[2].text.size() > chipNameLimit) Fatal(kStrBadFormat);
            chipName = std::string(toks[2].text);
            chipKnown = true;
            cur = 3;
            WriteStatementRecords();
            break;
        }
    }
    if (!endOfSource) LoadChip();
    WriteHeaderRecords();
    secKind = kKindCode;
    secIndex = 0;
    loc = 0;
    needNewData = true;
    condLevel = 0;
    skipLevel = 0;
    procOpen = false;
    secAbsolute = false;
    bitCounter = 0;
    while (!endOfSource) {
        if (++progress1 == 0) Life();
        msg = 0;
        msgName.clear();
        if (!ReadStatement()) break;
        inStatement = true;
        bool dummy = dummyMode;
        ProcessStatement();
        if (!dummy && !dummyMode) {
            if (stmtUnits > 0 && msg == 0) CheckRange(loc);
            WriteStatementRecords();
            LineEntry();
        }
        inStatement = false;
        nameSkip = false;
        msg = 0;  // written with the statement; only a message found at the end of input is left
        if (pendingClose) {
            pendingClose = false;
            CloseCurrentFile(false);
        }
    }
    inStatement = false;
    WriteEndOfPassOne();
}

void Asm::RunPassTwo() {
    errors = warnings = 0;
    pass2 = true;
    WriteDefinitionRecords();
    // The module body as pass 1 left it; nothing of pass 2 goes into it.
    copier = std::make_unique<BodyCopier>(
        std::move(tbnBuffer), [this](std::string_view r) { ObjAppend(r); }, [this] { RecordOverflow(); });
    tbnBuffer.clear();
    if (listingWanted) {
        if (!listing.Open(listingPath)) Fatal(kStrNoFile, listingPath);
        listing.Configure(texts.Text(pageHeaderId), plat::FileNameOf(plat::ToSlashes(sourceGiven)),
                          texts.Text(kStrVersion), pageLength);
    }
    auto listLine = [&](std::string_view line) {
        if (listing.open() && !listing.Line(line)) Fatal(kStrNoWrite, listingPath);
    };
    std::string_view t = tmpText;
    size_t pos = 0;
    size_t nextDeferred = 0;
    size_t nextRun = 0;
    ListedLines::Reader listedReader(listed);
    auto lineAt = [&](size_t p) {
        size_t e = t.find('\n', p);
        return e == std::string_view::npos ? t.substr(p) : t.substr(p, e - p + 1);
    };
    while (pos < t.size()) {
        // The line feed written in front of a file-name record starts no record of its own.
        if (t[pos] == '\n') {
            ++pos;
            continue;
        }
        if (++progress2 == 0) Life();
        msg = 0;
        msgName.clear();
        char kind = t[pos];
        if (kind == 'c') {
            uint32_t n = pos + 5 <= t.size() ? LetterValue(t.substr(pos + 1, 4)) : 0;
            currentFile = std::string(t.substr(pos + 5, n));
            pos = std::min(t.size(), pos + 5 + n);
            continue;
        }
        if (kind == 'L' && nextRun < listRuns.size()) {
            // A run of listed lines, formatted straight into the listing.
            uint32_t lines = 0;
            if (listing.open()) {
                uint32_t before = listing.lineCount();
                if (!listing.Listed(listedReader, listRuns[nextRun])) Fatal(kStrNoWrite, listingPath);
                lines = listing.lineCount() - before;
            }
            ++nextRun;
            ++pos;
            for (uint32_t k = 1; k < lines; ++k) {
                if (++progress2 == 0) Life();
            }
            continue;
        }
        std::string_view line = lineAt(pos);
        pos += line.size();
        if (kind == 'A' || kind == 'a') {
            std::string_view text = line.substr(1);
            if (plat::IStartsWith(text, "Error")) ++errors;
            else if (plat::IStartsWith(text, "Warning")) ++warnings;
            Send(text);
            if (kind == 'a') listLine(text);
        } else if ((kind == 'B' || kind == 'b') && nextDeferred < deferred.size()) {
            const DeferredStatement& d = deferred[nextDeferred++];
            bool listed = kind == 'b';
            std::string_view listingText;
            if (listed) {
                listingText = lineAt(pos);
                pos += listingText.size();
            }
            secKind = d.kind;
            secIndex = d.section;
            loc = d.location;
            stmtLine = d.line;
            stmtUnits = d.units;
            stmtMarker = d.marker;
            stmtLoc = loc;
            stmtFile = currentFile;
            secAbsolute = false;
            secBase = 0;
            if (tables.HasSection(secIndex)) {
                const Section& s = tables.section(secIndex);
                secAbsolute = AlignOf(s.attr) == kAlignAbsolute;
                secBase = s.address;
            }
            code.Clear();
            codeFlag = ' ';
            RedoStatement(d, listed, listingText);
        } else {
            // Listing lines up to the next record go to the listing together.
            size_t end = pos;
            uint32_t count = 1;
            while (end < t.size() && t[end] != '\n' && t[end] != 'A' && t[end] != 'a' && t[end] != 'B' &&
                   t[end] != 'b' && t[end] != 'c' && t[end] != 'L') {
                end += lineAt(end).size();
                ++count;
            }
            if (listing.open() && !listing.Lines(t.substr(pos - line.size(), end - (pos - line.size()))))
                Fatal(kStrNoWrite, listingPath);
            pos = end;
            while (--count > 0) {
                if (++progress2 == 0) Life();
            }
        }
        if (errors > 29) {
            std::string tooMany = FormatMessageLine(texts, kMsgTooMany, currentFile, 0, {}, false);
            ++errors;
            Send(tooMany);
            listLine(tooMany);
            break;
        }
    }
    copier->Finish();
    if (listing.open()) {
        if (!listing.Summary(errors, warnings, dialect.warnings) || !listing.Commit()) Fatal(kStrNoWrite, listingPath);
    }
}

void Asm::EndOfRun() {
    CleanUp();
    Send(FormatTableText(texts.Text(kStrSummary), {static_cast<int32_t>(errors), static_cast<int32_t>(warnings)}));
}

void Asm::CleanUp() {
    if (objectCreated && errors != 0) {
        object.Abort();
        RemoveFile(objectPath);
    }
    RemoveIntermediateFiles();
    for (const std::string& d : decFiles) RemoveFile(d);
    decFiles.clear();
    listing.Abort();
}

void Asm::FinishFatal(FatalEnd::Kind kind) {
    if (kind != FatalEnd::Kind::Immediate) {
        errors = 1;
        EndOfRun();
        return;
    }
    // Ends at once, yet leaves no partial object or intermediate file behind.
    if (objectCreated) {
        object.Abort();
        RemoveFile(objectPath);
    }
    RemoveIntermediateFiles();
    for (const std::string& d : decFiles) RemoveFile(d);
    listing.Abort();
}

// (Visible outside the file, so that the store to it stays and the run stays reachable.)
extern Asm* leftToSystem;
Asm* leftToSystem = nullptr;

int AsmMain(std::string_view text, const AsmEnvironment& env, const AsmFactory& make) {
    size_t p = 0;
    while (p < text.size() && Blank(text[p])) ++p;
    plat::Hwnd hwnd = 0;
    if (plat::IStartsWith(text.substr(p), "/hide=")) {
        toolchan::HideArg h = toolchan::ParseHide(text.substr(p), toolchan::HideMatch::AnyCase);
        if (h.found()) {
            hwnd = h.hwnd;
            p += h.consumed;
        } else {
            // Fewer or other characters: a character that is not a hexadecimal digit counts as 0.
            p += 6;
            for (int k = 0; k < 8 && p < text.size(); ++k, ++p) {
                char c = plat::AsciiLower(text[p]);
                uint32_t d = (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0')
                           : (c >= 'a' && c <= 'f') ? static_cast<uint32_t>(c - 'a' + 10) : 0;
                hwnd = (hwnd << 4) | d;
            }
        }
    }
    toolchan::ToolChannel channel(toolchan::Tool::Assembler, hwnd);
    std::unique_ptr<Asm> made = make ? make(channel, env) : std::make_unique<Asm>(channel, env);
    Asm& a = *made;
    struct LeaveToSystem {
        std::unique_ptr<Asm>& made;
        ~LeaveToSystem() {
            if (!made->env.processEnds) return;
            made->listing.Abort();  // (both are committed or removed by now; this only makes sure)
            made->object.Abort();
            leftToSystem = made.release();  // (still reachable, so not counted as a leak)
        }
    } leave{made};
    channel.SendStart();
    try {
        while (p < text.size() && Blank(text[p])) ++p;
        if (plat::IStartsWith(text.substr(p), "/nologo")) p += 7;
        else a.Send(FormatTableText(a.texts.Text(kStrBanner), {a.texts.Text(kStrVersion)}));
        while (p < text.size() && Blank(text[p])) ++p;
        std::string rest(text.substr(p));
        if (p < text.size() && text[p] == '@') {
            size_t b = p + 1, e;
            if (b < text.size() && text[b] == '"') {
                ++b;
                e = text.find('"', b);
                if (e == std::string_view::npos) e = text.size();
            } else {
                e = b;
                while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != '\n') ++e;
            }
            std::string name(text.substr(b, e - b));
            if (name.empty()) a.Fatal(kStrBadSyntax);
            std::optional<std::string> line =
                plat::ReadResponseFirstLine(plat::JoinPath(env.currentDir, plat::ToSlashes(name)), 1034);
            if (!line) a.Fatal(kStrNoFile, name);
            rest = *line;
        }
        uint32_t n = a.AssembleFile(rest);
        channel.SendEnd(n ? toolchan::kStatusFailure : toolchan::kStatusSuccess);
        return n > 255 ? 255 : static_cast<int>(n);
    } catch (const FatalEnd& f) {
        a.FinishFatal(f.kind);
        if (f.kind != FatalEnd::Kind::Immediate) channel.SendEnd(toolchan::kStatusFailure);
        return 1;
    } catch (const std::bad_alloc&) {
        a.Send(a.texts.Text(kStrNoMemory));
        a.FinishFatal(FatalEnd::Kind::Fatal);
        channel.SendEnd(toolchan::kStatusFailure);
        return 1;
    }
}

int AsmProgram(int argc, char** argv, std::span<const plat::ShellOption> options, const AsmFactory& make) {
    plat::ShellGrammar grammar;
    grammar.options = options;
    grammar.switches = "/-";
    grammar.separators = ",;";
    plat::InitCommandLine(argc, argv, grammar);
    // A file-size limit then shows as a failed write, which fails the run and removes the partial
    // file, instead of ending the process with its files half-written.
    ::signal(SIGXFSZ, SIG_IGN);
    AsmEnvironment env;
    env.ownDir = plat::SelfExeDir();
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size())) cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    else cwd = ".";
    env.currentDir = cwd;
    env.processEnds = true;
    return AsmMain(plat::CommandLineText(), env, make);
}

} // namespace mnemox
