// Source input of the front end, and its control lines: line markers, pragmas and
// inline-assembly blocks.
#include "kcc/dialect.h"
#include "kcc/input.h"

#include <cstring>
#include <string_view>

#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/lex.h"
#include "kcc/output.h"
#include "kcc/stmt.h"
#include "kcc/string.h"
#include "platform/text.h"

namespace kcc {
namespace {

InputState g_in;
PragmaState g_pragmas;

bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The word w at p, not followed by another letter or digit.
bool WordAt(const char* d, size_t p, const char* w) {
    size_t n = std::strlen(w);
    return std::strncmp(d + p, w, n) == 0 && !IsIdentChar(d[p + n]);
}

size_t SkipBlanks(const char* d, size_t p) {
    while (d[p] == ' ' || d[p] == '\t') p++;
    return p;
}

// Whether the text from p to the line end holds only blanks and comments.
bool OnlyBlanksAndComments(const char* d, size_t p) {
    for (;;) {
        while (d[p] == ' ' || d[p] == '\t' || d[p] == '\v' || d[p] == '\f' || d[p] == '\r') p++;
        if (d[p] == '\n') return true;
        if (d[p] == '/' && d[p + 1] == '/') return true;
        if (d[p] == '/' && d[p + 1] == '*') {
            const char* close = std::strstr(d + p + 2, "*/");
            const char* eol = std::strchr(d + p + 2, '\n');
            if (close == nullptr || (eol != nullptr && eol < close)) return true;  // runs on
            p = static_cast<size_t>(close - d) + 2;
            continue;
        }
        return false;
    }
}

// A line marker at p (the number's first digit): the next line gets the number, and a quoted
// name becomes the current file.
void LineMarker(size_t p) {
    const char* d = g_in.data.data();
    uint32_t n = 0;
    for (; IsDigit(d[p]); p++) n = n > 100000000u ? n : n * 10 + static_cast<uint32_t>(d[p] - '0');
    p = SkipBlanks(d, p);
    if (d[p] == '"') {
        size_t start = ++p;
        while (d[p] != '"' && d[p] != '\n') p++;
        g_in.file = InternCounted(d + start, p - start);
        if (d[p] != '"') WarningById(4031, 731);
        if (g_pragmas.firstFile == nullptr) {
            g_pragmas.firstFile = g_in.file;
            g_pragmas.firstFileName = g_in.file;
        }
    }
    // NextLine counts the next line.
    g_in.line = n - 1;
}

bool IsLineMarker(const char* d, size_t p, size_t* digits) {
    if (IsDigit(d[p])) {
        *digits = p;
        return true;
    }
    if (WordAt(d, p, "line")) {
        size_t q = p + 4;
        size_t r = SkipBlanks(d, q);
        if (r > q && IsDigit(d[r])) {
            *digits = r;
            return true;
        }
    }
    return false;
}

void MoveToLineEnd() {
    while (g_in.data[g_in.cp] != '\n') g_in.cp++;
}

const char* PragmaWord() {
    const LexToken& tk = Token();
    if (tk.code == kTokId) return tk.text;
    return InternCounted(tk.src, tk.srcLength);
}

constexpr uint32_t kVersion1Vectors = 19;

void PlacePragma(std::vector<PlacedFunction>* table, int placement) {
    if (GetToken() != kTokId) return;
    const char* name = Token().text;
    if (GetToken() != kTokAt) {
        ErrorById(2125, 426);
        return;
    }
    uint32_t address = Token().intValue;
    Marks().hasAddress = false;
    for (const PlacedFunction& f : *table)
        if (f.name == name) {
            ErrorById(2134, 435, name);
            break;
        }
    PlacedFunction entry;
    entry.name = name;
    entry.asmName = FormatInterned("_%s", name);
    entry.address = address;
    entry.pos = CurrentPosition();
    entry.placement = placement;
    table->push_back(entry);
    if (placement != 2) return;
    uint32_t slot = address / 4;
    if (Dialect().version1Pragmas) {
        // The version-1 compilers know the 19 vectors 4 to 76 of their family whatever the chip says.
        if (address % 4 != 0 || slot < 1 || slot > kVersion1Vectors) {
            ErrorById(2135, 436);
            return;
        }
        if ((g_pragmas.usedVectorSlots >> slot) & 1u) ErrorById(2136, 437, address);
        g_pragmas.usedVectorSlots |= 1u << slot;
        return;
    }
    int64_t max = Settings().interruptMax;
    if (static_cast<int64_t>(address) > max || address % 4 != 0 || address == 0) ErrorById(2135, 436);
    if (slot >= 1 && slot <= 7) {
        if ((g_pragmas.usedVectorSlots >> slot) & 1u) ErrorById(2136, 437, address);
        g_pragmas.usedVectorSlots |= 1u << slot;
    }
}

bool OneRomBankPragmas() {
    return Dialect().version1Pragmas && !Dialect().version1RomBanks;
}

// The one-ROM-bank compiler has no banks to place functions in: the pragma is an error, and its
// line names the functions by their assembly names.
void OneBankRomPragma() {
    ErrorById(2117, 418, "rombank");
    OutPrint("#pragma rombank %d ", Token().intValue);
    bool first = true;
    for (int t = GetToken(); t == kTokId;) {
        if (!first) OutPrint(", ");
        OutPrint("_%s", Token().text);
        first = false;
        t = GetToken();
        if (t == kTokComma) t = GetToken();
    }
    OutPrint("\n");
}

void RomBankPragma() {
    if (GetToken() != kTokICon) return;
    if (OneRomBankPragmas()) return OneBankRomPragma();
    uint32_t bank = Token().intValue;
    const bool version1 = Dialect().version1RomBanks;
    int64_t banks = version1 ? static_cast<int64_t>(Settings().romLast) / 8191 : (static_cast<int64_t>(Settings().romLast) + 1) / 8192;
    // The bank lists hold eight banks; a chip with more is out of their range too.
    const bool listed = bank < static_cast<uint32_t>(kRomBankLists);
    if (static_cast<int64_t>(bank) >= banks || !listed) {
        ErrorById(50, 61);
        // The borrowed text has no line end of its own.
        FormatTo(ErrStream(), "\n");
        if (!version1) return;
    }
    OutPrint("#pragma rombank %d ", bank);
    bool first = true;
    int t = GetToken();
    while (t == kTokId) {
        const char* name = Token().text;
        if (!first) OutPrint(", ");
        OutPrint("@%s", name);
        first = false;
        if (listed) {
            auto& list = g_pragmas.romBanks[bank];
            bool present = false;
            for (const char* n : list)
                if (n == name) present = true;
            if (!present) list.push_back(name);
        }
        t = GetToken();
        if (t == kTokComma) t = GetToken();
    }
    OutPrint("\n");
}

} // namespace

InputState& Input() { return g_in; }
PragmaState& Pragmas() { return g_pragmas; }

void ResetInput() {
    g_in = InputState{};
    g_in.data = "\n";
    g_pragmas = PragmaState{};
}

void InitInput(FILE* in) {
    g_in = InputState{};
    if (in != nullptr) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) g_in.data.append(buf, n);
        if (std::ferror(in)) {
            ErrorById(2202, 502);
            throw RunAbort{1, false};
        }
    }
    // Lines end at LF; a CR before it is dropped.
    std::string text;
    text.reserve(g_in.data.size() + 1);
    for (size_t i = 0; i < g_in.data.size(); i++) {
        if (g_in.data[i] == '\r' && i + 1 < g_in.data.size() && g_in.data[i + 1] == '\n') continue;
        text.push_back(g_in.data[i]);
    }
    g_in.data = std::move(text);
    g_in.end = g_in.data.size();
    g_in.data.push_back('\n');
    NextLine();
}

void NextLine() {
    const char* d = g_in.data.data();
    for (;;) {
        if (g_in.cp >= g_in.end) {
            g_in.cp = g_in.end;
            return;
        }
        g_in.line++;
        g_in.lineStart = g_in.cp;
        while (d[g_in.cp] == ' ' || d[g_in.cp] == '\t') g_in.cp++;
        if (d[g_in.cp] != '#') return;
        ControlLine();
        // The lexer returns the ';' of a new block at this line end.
        if (g_pragmas.asmPending) return;
        if (g_in.cp < g_in.end) g_in.cp++;
    }
}

int SkipSpaceAcrossLines() {
    const char* d = g_in.data.data();
    for (;;) {
        char c = d[g_in.cp];
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            g_in.cp++;
            continue;
        }
        if (c == '\n' && g_in.cp < g_in.end && !g_pragmas.asmPending) {
            g_in.cp++;
            NextLine();
            continue;
        }
        return static_cast<unsigned char>(c);
    }
}

void ControlLine() {
    const char* d = g_in.data.data();
    CcSourcePos here;
    here.file = g_in.file;
    here.line = g_in.line;
    here.column = static_cast<uint32_t>(g_in.cp - g_in.lineStart);
    SetCurrentPosition(here);
    size_t p = SkipBlanks(d, g_in.cp + 1);
    size_t digits = 0;
    if (WordAt(d, p, "pragma")) {
        p += 6;
        if (d[p] == '\n') {
            ErrorById(2117, 910);
        } else {
            g_in.cp = p;
            SetLineMode(true);
            HandlePragma();
            SetLineMode(false);
        }
    } else if (WordAt(d, p, "asm")) {
        if (!g_pragmas.asmPending) {
            if (!g_pragmas.inFunction) ErrorById(2138, 439);
            if (!OnlyBlanksAndComments(d, p + 3)) ErrorById(2137, 438);
            g_pragmas.asmPending = true;
            g_pragmas.asmSemicolonGiven = false;
        }
    } else if (IsLineMarker(d, p, &digits)) {
        LineMarker(digits);
    }
    MoveToLineEnd();
}

void HandlePragma() {
    int t = GetToken();
    if (t != kTokId && t != kTokICon && t != kTokFCon && t != kTokSCon) {
        ErrorById(2117, 910);
        return;
    }
    const char* word = PragmaWord();
    const bool version1 = Dialect().version1Pragmas;
    const bool bankModes = !OneRomBankPragmas();
    if (std::strcmp(word, "vector") == 0) {
        PlacePragma(&g_pragmas.vectors, 2);
    } else if (std::strcmp(word, "function") == 0) {
        PlacePragma(&g_pragmas.functions, 4);
    } else if (plat::IEquals(word, "rombank")) {
        RomBankPragma();
    } else if (plat::IEquals(word, "rambank0")) {
        if (bankModes) g_pragmas.ramBank0 = true;
    } else if (plat::IEquals(word, "norambank")) {
        if (bankModes) g_pragmas.ramBank0 = false;
    } else if (plat::IEquals(word, "rombank0")) {
        if (bankModes) g_pragmas.romBank0 = true;
    } else if (plat::IEquals(word, "norombank")) {
        if (bankModes) g_pragmas.romBank0 = false;
    } else if (!version1 && plat::IEquals(word, "NOLOCAL")) {
        if (GetToken() == kTokId) g_pragmas.noLocal.push_back(Token().text);
    } else if (!version1 && plat::IEquals(word, "NOVECTORNEST")) {
        g_pragmas.noVectorNest = true;
    } else if (!version1 && std::strcmp(word, "redirect") == 0) {
        if (GetToken() == kTokId) {
            const char* name = Token().text;
            // The name must fit its 259-character buffer; an identifier is a plain file name.
            if (std::strlen(name) > kRedirectNameMax)
                ErrorById(2117, 418, name);
            else
                g_pragmas.redirect = name;
        }
    } else {
        ErrorById(2117, 418, word);
    }
}

void ResumeControlLine() {
    g_pragmas.asmPending = false;
    g_pragmas.asmSemicolonGiven = false;
    g_in.line = Token().pos.line;
    // The rest of the "#asm" line is skipped; the counter then names the block's first line.
    MoveToLineEnd();
    if (g_in.cp < g_in.end) {
        g_in.cp++;
        g_in.line++;
    }
    // The statement module reads the rest of the block.
    AsmBlockStatement(ReadAsmLine());
    NextLine();
}

const char* ReadAsmLine() {
    if (g_in.cp >= g_in.end) return InternString("");
    const char* d = g_in.data.data();
    size_t start = g_in.cp;
    size_t e = start;
    while (d[e] != '\n') e++;
    g_in.lineStart = start;
    CcSourcePos here;
    here.file = g_in.file;
    here.line = g_in.line;
    SetCurrentPosition(here);
    g_in.cp = e < g_in.end ? e + 1 : g_in.end;
    g_in.line++;
    size_t p = SkipBlanks(d, start);
    if (d[p] == '#') {
        size_t q = SkipBlanks(d, p + 1);
        size_t digits = 0;
        if (WordAt(d, q, "endasm")) {
            if (!OnlyBlanksAndComments(d, q + 6)) ErrorById(2137, 438);
            return nullptr;
        }
        if (WordAt(d, q, "line") && IsLineMarker(d, q, &digits)) {
            LineMarker(digits);
            g_in.line++;  // the marker names the next line; after a line the counter is one past it
            return InternString("\n");
        }
    }
    size_t len = e - start;
    if (len > kAsmLineMax) {
        // The block's line buffer holds 511 characters: a longer line is reported and cut.
        ErrorById(2078, 283, "inline assembly line");
        len = kAsmLineMax;
        while (len > 0 && (static_cast<unsigned char>(d[start + len]) & 0xC0) == 0x80) len--;
    }
    std::string text(d + start, len);
    text.push_back('\n');
    return InternCounted(text.data(), text.size());
}

} // namespace kcc
