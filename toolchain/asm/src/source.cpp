// Source files, the include search, encoded include files and the lines of macro expansions.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mnemox/assembler.h"
#include "mnemox/seal.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace mnemox {

namespace {

// Creates the file only when no file of that name exists; false (and nothing left behind) when it
// cannot be made whole.
bool WriteNewFile(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = plat::WriteAll(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

std::string LetterHex(uint32_t v, int digits) {
    std::string s(static_cast<size_t>(digits), 'a');
    for (int i = digits - 1; i >= 0; --i) {
        s[static_cast<size_t>(i)] = static_cast<char>('a' + (v & 0xF));
        v >>= 4;
    }
    return s;
}

// The first line feed at or after pos (npos when none). Most lines are shorter than 32
// characters: their end is found in the 32 bytes at pos at once, without a call or a branch
// on which half holds it.
size_t FindLineFeed(std::string_view d, size_t pos) {
#if defined(__SSE2__)
    if (d.size() - pos >= 32) {
        const __m128i feed = _mm_set1_epi8('\n');
        const char* p = d.data() + pos;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, feed))) |
                           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, feed))) << 16;
        if (m != 0) return pos + static_cast<size_t>(__builtin_ctz(m));
        pos += 32;
    }
#endif
    return d.find('\n', pos);
}

// A line NextLine cannot answer where it stands: its CR dropped, or a line feed added after a
// last line without one; built in store. (Out of line: the usual line needs none of it.)
[[gnu::noinline]] std::string_view RebuiltLine(InputFile& f, std::string& store, size_t e) {
    size_t end = e == std::string_view::npos ? f.data.size() : e;
    store.assign(f.data, f.pos, end - f.pos);
    if (!store.empty() && store.back() == '\r') store.pop_back();
    store.push_back('\n');
    f.pos = e == std::string_view::npos ? f.data.size() : e + 1;
    return store;
}

// The next line of a file's text: up to its line feed (a CR before it is dropped); a last line
// without one gets one. The usual line is answered where it stands in the file; a changed one is
// built in store.
inline std::string_view NextLine(InputFile& f, std::string& store) {
    size_t e = FindLineFeed(f.data, f.pos);
    if (e != std::string_view::npos && (e == f.pos || f.data[e - 1] != '\r')) {
        std::string_view line = f.data.substr(f.pos, e + 1 - f.pos);
        f.pos = e + 1;
        return line;
    }
    return RebuiltLine(f, store, e);
}

} // namespace

std::string_view Asm::ArenaCopy(std::string_view text) {
    bool ok = true;
    std::string_view v = arena.Copy(text, &ok);
    if (!ok) Fatal(kStrNoMemory);
    return v;
}

std::string Asm::GeneratedName() {
    char b[16];
    std::snprintf(b, sizeof b, "??%04X", static_cast<unsigned>(genCounter++ & 0xFFFF));
    return b;
}

std::string_view Asm::LocalLabelName(uint32_t n) {
    const uint32_t count = dialect.localLabels;
    if (localStale || localNames.size() != count) {
        localNames.clear();
        for (uint32_t i = 0; i < count; ++i) localNames.push_back(ArenaCopy(GeneratedName()));
        localStale = false;
    }
    return localNames[n % count];
}

void Asm::CutTokens(std::string_view line) {
    toks.clear();
    ScanLine(line, toks, this);
    cur = 0;
}

void Asm::WriteFileRecord(std::string_view name) {
    tmpText.append("\nc").append(LetterHex(static_cast<uint32_t>(name.size()), 4)).append(name);
}

void Asm::OpenMainSource() {
    std::optional<plat::SharedBytes> data = plat::ReadFileShared(sourcePath);
    if (!data) Fatal(kStrNoFile, sourceGiven);
    InputFile f;
    f.SetText(std::move(*data));
    f.name = sourcePath;
    inputs.push_back(std::move(f));
    currentFile = sourcePath;
    WriteFileRecord(currentFile);
}

void Asm::ReplaceMacroArguments(Expansion& x) {
    TokenList& out = tokScratch;
    out.clear();
    for (const Token& t : toks) {
        bool done = false;
        if (t.kind != kTokEol) {
            for (size_t p = 0; p < x.macro->params.size() && !done; ++p) {
                if (!plat::IEquals(t.text, x.macro->params[p])) continue;
                done = true;
                stmtSubstituted = true;
                if (p < x.args.size()) {
                    bool first = true;
                    for (Token a : x.args[p]) {
                        if (first) a.blanks = t.blanks;
                        first = false;
                        out.push_back(a);
                    }
                }
            }
            for (size_t k = 0; k < x.macro->locals.size() && !done; ++k) {
                if (!plat::IEquals(t.text, x.macro->locals[k])) continue;
                done = true;
                Token w = t;
                w.kind = kTokWord;
                w.text = x.localNames[k];
                w.entry = nullptr;
                out.push_back(w);
            }
        }
        if (!done) out.push_back(t);
    }
    toks.swap(out);
}

bool Asm::ReadStatement() {
    stmtSubstituted = false;
    while (true) {
        if (!expansions.empty()) {
            Expansion& x = *expansions.back();
            if (x.nextLine < x.macro->lines.size()) {
                std::string_view raw = x.macro->lines[x.nextLine++];
                CutTokens(raw);
                ReplaceMacroArguments(x);
                stmtSource = raw;
                stmtSourceStable = true;  // (in the arena)
                stmtFromMacro = true;
                stmtFromInclude = InInclude();
                size_t depth = expansions.size();
                stmtMarker = InInclude() ? 'C' : depth >= 10 ? '+' : static_cast<char>('0' + depth);
                break;
            }
            expansions.pop_back();
            continue;
        }
        if (endOfSource || inputs.empty()) return false;
        InputFile& f = inputs.back();
        if (f.pos >= f.data.size()) {
            CloseCurrentFile(true);
            if (endOfSource) return false;
            continue;
        }
        std::string_view line = NextLine(f, lineStore);
        if (lineCounting) {
            ++f.line;
            if (f.line >= 65536) longLines = true;
        }
        CutTokens(line);
        stmtSource = line;
        stmtSourceStable = line.data() != lineStore.data();
        stmtFromMacro = false;
        stmtFromInclude = InInclude();
        stmtMarker = InInclude() ? 'C' : ' ';
        break;
    }
    stmtLine = inputs.empty() ? 0 : inputs.back().line;
    stmtFile = currentFile;
    stmtListed = false;
    code.Clear();
    codeFlag = ' ';
    stmtUnits = 0;
    stmtKind = secKind;
    stmtSection = secIndex;
    stmtLoc = loc;
    originMarked = false;
    return true;
}

bool Asm::ReadRawLine(std::string& out) {
    if (inputs.empty()) return false;
    InputFile& f = inputs.back();
    if (f.pos >= f.data.size()) return false;
    std::string_view line = NextLine(f, out);
    if (line.data() != out.data()) out.assign(line);
    if (lineCounting) {
        ++f.line;
        if (f.line >= 65536) longLines = true;
    }
    return true;
}

void Asm::CloseCurrentFile(bool checkConditional) {
    if (inputs.empty()) return;
    InputFile& f = inputs.back();
    if (checkConditional && condLevel != 0 && condLevel != f.condLevel) SetMsg(31);
    if (f.include) {
        if (listingWanted) closedSources.push_back(std::move(f.bytes));
        inputs.pop_back();
        currentFile = inputs.back().name;
        WriteFileRecord(currentFile);
        if (optDebug) needNewData = true;
    } else {
        f.pos = f.data.size();
        endOfSource = true;
    }
}

std::string Asm::FindInclude(std::string_view name) const {
    std::string n = plat::ToSlashes(name);
    if (plat::IsAbsolutePath(n) || (n.size() > 1 && n[1] == ':')) return n;
    std::vector<std::string> dirs = includeDirs;
    dirs.push_back(sourceDir);
    dirs.insert(dirs.end(), envIncludeDirs.begin(), envIncludeDirs.end());
    for (const std::string& d : dirs) {
        std::string p = plat::JoinPath(d, n);
        if (plat::FileExists(p)) return p;
        // Include files written on another system may differ in case.
        if (std::optional<std::string> r = plat::ResolveNoCase(p); r && plat::FileExists(*r)) return *r;
    }
    return plat::JoinPath(sourceDir, n);
}

void Asm::Include(std::string_view name) {
    if (inputs.size() - 1 >= 9) {
        SetMsg(26);
        return;
    }
    ListStatementNow();
    std::string found = FindInclude(name);
    std::string fileName = plat::FileNameOf(found);
    size_t dot = fileName.rfind('.');
    std::string decName;
    bool encoded = false;
    if (dot != std::string::npos) {
        std::string stem = found.substr(0, found.size() - (fileName.size() - dot));
        if (stem.size() >= 256) NameTooLong(found);
        decName = stem + ".DEC";
        encoded = dialect.extensions && !cdebug && plat::IEquals(fileName.substr(dot), ".ENC");  // mnemoxg reads plain text only
    }
    InputFile f;
    f.name = found;
    f.include = true;
    f.condLevel = condLevel;
    std::optional<std::string> data = plat::ReadFileBytes(found);
    if (encoded) {
        if (!data) Immediate(FormatTableText(texts.Text(kStrNoFile), {found}));
        if (std::optional<std::string> plain = DecodeInclude(*data, IncludeKey())) {
            // The deciphered copy stands beside the encoded file until the end of the run. It is
            // made only under a name that no file holds: a user's own file of that name is neither
            // replaced nor removed at the end. The text is read from memory, so a folder that
            // takes no new file (a read-only include folder) costs only the copy.
            if (WriteNewFile(decName, *plain)) decFiles.push_back(decName);
            encodedSeen = true;
            data = std::move(plain);
        }
    }
    if (!data) Fatal(kStrNoFile, found);
    f.SetText(std::move(*data));
    inputs.push_back(std::move(f));
    currentFile = found;
    WriteFileRecord(currentFile);
    if (optDebug) needNewData = true;
}

} // namespace mnemox
