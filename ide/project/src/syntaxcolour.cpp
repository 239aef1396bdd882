#include "project/syntaxcolour.h"

#include <cwctype>
#include <initializer_list>
#include <string>

namespace project {

namespace {

using WordList = std::initializer_list<std::string_view>;

const WordList kInstructions = {
    "ADC",    "ADCM",    "ADD",     "ADDM",    "AND",     "ANDM",    "CALL",    "CLR",    "CPL",    "CPLA",   "DAA",
    "DEC",    "DECA",    "HALT",    "INC",     "INCA",    "JMP",     "MOV",     "NOP",    "OR",     "ORM",    "RET",
    "RETI",   "RL",      "RLA",     "RLC",     "RLCA",    "RR",      "RRA",     "RRC",    "RRCA",   "SBC",    "SBCM",
    "SDZ",    "SDZA",    "SET",     "SIZ",     "SIZA",    "SNZ",     "SUB",     "SUBM",   "SWAP",   "SWAPA",  "SZ",
    "SZA",    "TABRDC",  "TABRDL",  "TABRD",   "ITABRD",  "LITABRD", "LTABRD",  "XOR",    "XORM",   "LADD",   "LADDM",
    "LADC",   "LADCM",   "LSUB",    "LSUBM",   "LSBC",    "LSBCM",   "LAND",    "LANDM",  "LOR",    "LORM",   "LXOR",
    "LXORM",  "LCPL",    "LCPLA",   "LINC",    "LINCA",   "LDEC",    "LDECA",   "LRR",    "LRRA",   "LRRC",   "LRRCA",
    "LRL",    "LRLA",    "LRLC",    "LRLCA",   "LMOV",    "LCLR",    "LSET",    "LSZ",    "LSZA",   "LSNZ",   "LSIZ",
    "LSIZA",  "LSDZ",    "LSDZA",   "LSWAP",   "LSWAPA",  "LTABRDC", "LTABRDL", "LITABRDC", "LITABRDL", "LDAA",
    "ITABRDC", "ITABRDL"};
const WordList kOperatorWords = {"HIGH", "LOW", "MOD", "NOT", "OR", "SHR", "SHL", "XOR"};
const WordList kRegisterWords = {"A", "WDT", "WDT1", "WDT2"};
const WordList kDirectives = {
    ".SECTION", ".LIST",   ".LISTINCLUDE", ".LISTMACRO", ".NOLIST", "NOLISTINCLUDE", "NOLISTMACRO", "#INCLUDE",
    "#DEFINE",  "AT",      "AND",          "BANK",       "BIT",     "BYTE",          "DB",          "DBIT",
    "DC",       "DUP",     "DW",           "DEFINED",    "ELSE",    "END",           "ENDIF",       "ENDM",
    "ENDP",     "EQU",     "ERRMESSAGE",   "EXTERN",     "ELSEIF",  "HIGH_NIBBLE",   "IF",          "IFDEF",
    "IFE",      "IFNDEF",  "INCLUDE",      "LABEL",      "LOCAL",   "LOW",           "LOW_NIBBLE",  "MACRO",
    "MESSAGE",  "MID",     "NEAR",         "NOT",        "OFFSET",  "OR",            "ORG",         "PAGE",
    "PARA",     "PROC",    "PUBLIC",       "RAMBANK",    "ROMBANK", "WORD"};
const WordList kCdKeywords = {"AT", "DC"};
const WordList kCBase = {"auto",     "double", "int",    "struct",   "break",  "else",    "long",   "switch", "case",
                         "enum",     "register", "typedef", "char",  "extern", "return",  "union",  "const",  "float",
                         "short",    "unsigned", "continue", "for",  "signed", "void",    "default", "goto",  "sizeof",
                         "volatile", "do",       "if",       "static", "while", "bit"};
const WordList kCVendor2 = {"constant"};
const WordList kCStandardMacros = {"__LINE__", "__FILE__", "__DATE__", "__TIME__", "__STDC__"};
const WordList kCVendor1 = {"persistent",      "asm",      "interrupt", "HI_TECH_C", "_HTC_VER_MAJOR_", "_HTC_VER_MINOR_",
                            "_HTC_VER_PATCH_", "_QXKC_",   "__LINE__",  "__FILE__",  "__DATE__",        "__TIME__"};
const WordList kCVendor3 = {"inline", "interrupt", "attribute", "at", "reg_acc", "isr_at", "redirect_at", "bitoffset"};

char16_t Upper(char16_t c) { return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 'a' + 'A') : c; }

bool InList(const WordList& list, std::u16string_view word, bool ignoreCase) {
    for (std::string_view entry : list) {
        if (entry.size() != word.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < word.size(); ++i) {
            char16_t a = word[i], b = static_cast<char16_t>(static_cast<unsigned char>(entry[i]));
            same = ignoreCase ? Upper(a) == Upper(b) : a == b;
        }
        if (same) return true;
    }
    return false;
}

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (Upper(c) >= 'A' && Upper(c) <= 'F'); }
bool IsAlnum(char16_t c) {
    if (c < 0x80) return IsDigit(c) || (Upper(c) >= 'A' && Upper(c) <= 'Z');
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}
bool IsSpace(char16_t c) { return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : std::iswspace(static_cast<wint_t>(c)) != 0; }

template <typename Pred>
bool All(std::u16string_view s, Pred pred) {
    for (char16_t c : s)
        if (!pred(c)) return false;
    return true;
}

// A digit first, then digits and the characters of a decimal fraction and exponent.
bool IsDecimalNumber(std::u16string_view w) {
    return !w.empty() && IsDigit(w[0]) &&
           All(w, [](char16_t c) { return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; });
}

bool IsAsmNumber(std::u16string_view w) {
    if (w.size() >= 2) {
        std::u16string_view body = w.substr(0, w.size() - 1);
        switch (Upper(w.back())) {
        case 'H': return IsDigit(w[0]) && All(body, IsHexDigit);
        case 'B': return All(body, [](char16_t c) { return c == '0' || c == '1'; });
        case 'D': return All(body, IsDigit);
        case 'O': return All(body, [](char16_t c) { return c >= '0' && c <= '7'; });
        default: break;
        }
    }
    return IsDecimalNumber(w);
}

bool IsCdNumber(std::u16string_view w) {
    if (w.size() >= 2) {
        std::u16string_view body = w.substr(0, w.size() - 1);
        if (Upper(w.back()) == 'H' && IsDigit(w[0])) return All(body, IsHexDigit);
        if (Upper(w.back()) == 'B') return All(body, [](char16_t c) { return c == '0' || c == '1'; });
    }
    return !w.empty() && All(w, IsDigit);
}

bool IsCNumber(std::u16string_view w) {
    if (w.size() >= 3 && w[0] == '0' && Upper(w[1]) == 'B')
        return All(w.substr(2), [](char16_t c) { return c == '0' || c == '1'; });
    if (w.size() >= 3 && w[0] == '0' && Upper(w[1]) == 'X') return All(w.substr(2), IsHexDigit);
    return IsDecimalNumber(w);
}

bool IsCKeyword(std::u16string_view w, int vendor) {
    if (InList(kCBase, w, false)) return true;
    switch (vendor) {
    case 0: return InList(kCStandardMacros, w, false);
    case 1: return InList(kCVendor1, w, false);
    case 2: return InList(kCVendor2, w, false) || InList(kCStandardMacros, w, false);
    case 3: return InList(kCVendor3, w, false);
    default: return false;
    }
}

// The blocks of one line: a block that would start before the last one is dropped, one at the
// same place takes the place of the last.
class Blocks {
public:
    explicit Blocks(std::vector<ColourBlock>* out) : out_(out) {}
    void Add(int pos, int category) {
        if (!out_) return;
        if (!out_->empty()) {
            if (pos < out_->back().pos) return;
            if (pos == out_->back().pos) {
                out_->back().category = category;
                return;
            }
            if (out_->back().category == category) return;
        }
        out_->push_back({pos, category});
    }
    bool Wanted() const { return out_ != nullptr; }

private:
    std::vector<ColourBlock>* out_;
};

int StateCategory(int state, bool c) {
    if (state & (cookie::kLineComment | cookie::kBlockComment)) return colour::kComment;
    if (state & (cookie::kString | cookie::kChar)) return colour::kString;
    if (c && (state & cookie::kPreprocessor)) return colour::kPreprocessor;
    return colour::kNormal;
}

// The word that a sign continues: a number with an exponent such as 1e+5.
bool ContinuesExponent(std::u16string_view text, int wordStart, int i) {
    char16_t c = text[static_cast<size_t>(i)];
    if ((c != '+' && c != '-') || wordStart < 0 || i == 0) return false;
    char16_t prev = text[static_cast<size_t>(i - 1)];
    return (prev == 'E' || prev == 'e') &&
           IsDecimalNumber(text.substr(static_cast<size_t>(wordStart), static_cast<size_t>(i - wordStart)));
}

int AsmWordCategory(std::u16string_view w) {
    if (InList(kInstructions, w, true)) return colour::kKeyword;
    if (InList(kOperatorWords, w, true)) return colour::kOperator;
    if (InList(kRegisterWords, w, true)) return colour::kRegister;
    if (InList(kDirectives, w, true)) return colour::kDirective;
    if (IsAsmNumber(w)) return colour::kNumber;
    return 0;
}

int CdWordCategory(std::u16string_view w) {
    if (InList(kCdKeywords, w, true)) return colour::kDirective;
    if (IsCdNumber(w)) return colour::kNumber;
    return 0;
}

// The assembler and .CD languages: ';' comments to the end of the line, words by their tables,
// single-quoted strings in assembler only. Nothing carries to the next line.
int ParseAssemblerLike(bool strings, int state, std::u16string_view text, std::vector<ColourBlock>* out) {
    if (text.empty()) return state & cookie::kLineComment;
    Blocks blocks(out);
    const int len = static_cast<int>(text.size());
    if (state & cookie::kLineComment) {
        blocks.Add(0, colour::kComment);
        return 0;
    }
    state = 0;
    blocks.Add(0, colour::kNormal);
    auto isIdent = [](char16_t c) { return IsAlnum(c) || c == '#' || c == '.' || c == '_'; };
    int wordStart = -1;
    auto endWord = [&](int at) {
        if (wordStart < 0) return;
        std::u16string_view w = text.substr(static_cast<size_t>(wordStart), static_cast<size_t>(at - wordStart));
        if (int k = strings ? AsmWordCategory(w) : CdWordCategory(w)) blocks.Add(wordStart, k);
        if (at < len) blocks.Add(at, colour::kNormal);
        wordStart = -1;
    };
    for (int i = 0; i < len; ++i) {
        char16_t c = text[static_cast<size_t>(i)];
        if (state & cookie::kString) {
            if (c == '\'' && !(i > 0 && text[static_cast<size_t>(i - 1)] == ';')) {
                state &= ~cookie::kString;
                if (i + 1 < len) blocks.Add(i + 1, colour::kNormal);
            }
            continue;
        }
        if (isIdent(c) || ContinuesExponent(text, wordStart, i)) {
            if (wordStart < 0) wordStart = i;
            continue;
        }
        endWord(i);
        if (c == ';') {
            blocks.Add(i, colour::kComment);
            return 0;
        }
        if (strings && c == '\'') {
            blocks.Add(i, colour::kString);
            state |= cookie::kString;
        }
    }
    endWord(len);
    return 0;
}

int ParseC(int state, std::u16string_view text, int lineIndex, const SyntaxContext& ctx,
           std::vector<ColourBlock>* out) {
    Blocks blocks(out);
    if (ctx.markInactive && ctx.isInactiveLine && ctx.isInactiveLine(lineIndex)) {
        blocks.Add(0, colour::kInactive);
        return 0;
    }
    if (text.empty()) return state & cookie::kBlockComment;
    const int len = static_cast<int>(text.size());
    bool lineStart = (state & ~cookie::kBlockComment) == 0;
    blocks.Add(0, StateCategory(state, true));
    int wordStart = -1;
    auto endWord = [&](int at) {
        if (wordStart < 0) return;
        std::u16string_view w = text.substr(static_cast<size_t>(wordStart), static_cast<size_t>(at - wordStart));
        if (IsCKeyword(w, ctx.vendor))
            blocks.Add(wordStart, colour::kKeyword);
        else if (IsCNumber(w))
            blocks.Add(wordStart, colour::kNumber);
        else if (ctx.colourMacros && ctx.isMacro && ctx.isMacro(w, wordStart))
            blocks.Add(wordStart, colour::kMacro);
        if (at < len) blocks.Add(at, colour::kNormal);
        wordStart = -1;
    };
    auto at = [&](int i) { return i >= 0 && i < len ? text[static_cast<size_t>(i)] : u'\0'; };
    for (int i = 0; i < len; ++i) {
        char16_t c = text[static_cast<size_t>(i)];
        if (state & cookie::kLineComment) {
            blocks.Add(i, colour::kComment);
            break;
        }
        if (state & (cookie::kString | cookie::kChar)) {
            char16_t quote = (state & cookie::kString) ? u'"' : u'\'';
            if (c == quote && at(i - 1) != '\\') {
                state &= ~(cookie::kString | cookie::kChar);
                if (i + 1 < len) blocks.Add(i + 1, StateCategory(state, true));
            }
            continue;
        }
        if (state & cookie::kBlockComment) {
            if (c == '/' && at(i - 1) == '*') {
                state &= ~cookie::kBlockComment;
                if (i + 1 < len) blocks.Add(i + 1, StateCategory(state, true));
            }
            continue;
        }
        const bool ident = IsAlnum(c) || c == '_' || c == '.' || ContinuesExponent(text, wordStart, i);
        if (ident && !(state & cookie::kPreprocessor)) {
            if (wordStart < 0) wordStart = i;
            lineStart = false;
            continue;
        }
        endWord(i);
        if (c == '/' && at(i - 1) == '/') {
            blocks.Add(i - 1, colour::kComment);
            state |= cookie::kLineComment;
            break;
        }
        if (c == '*' && at(i - 1) == '/') {
            blocks.Add(i - 1, colour::kComment);
            state |= cookie::kBlockComment;
            continue;
        }
        if (state & cookie::kPreprocessor) {
            if (c != '\t' && c != ' ' && c != '"' && c != '<') continue;
            state &= ~cookie::kPreprocessor;
            blocks.Add(i, colour::kNormal);
        }
        if (c == '"') {
            blocks.Add(i, colour::kString);
            state |= cookie::kString;
        } else if (c == '\'') {
            blocks.Add(i, colour::kString);
            state |= cookie::kChar;
        } else if (lineStart && c == '#') {
            blocks.Add(i, colour::kPreprocessor);
            state |= cookie::kPreprocessor;
        }
        if (!IsSpace(c)) lineStart = false;
    }
    if (!(state & cookie::kLineComment)) endWord(len);
    if (text.back() != '\\') state &= cookie::kBlockComment;
    return state;
}

} // namespace

SourceLanguage LanguageOfPath(std::string_view path) {
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return SourceLanguage::None;
    std::u16string ext;
    for (char c : path.substr(dot + 1)) ext += Upper(static_cast<char16_t>(static_cast<unsigned char>(c)));
    if (ext == u"C" || ext == u"H") return SourceLanguage::C;
    if (ext == u"ASM" || ext == u"AS" || ext == u"INC") return SourceLanguage::Assembler;
    if (ext == u"CD") return SourceLanguage::Cd;
    return SourceLanguage::None;
}

int ParseSourceLine(SourceLanguage language, int state, std::u16string_view text, int lineIndex,
                    const SyntaxContext& context, std::vector<ColourBlock>* blocks) {
    switch (language) {
    case SourceLanguage::Assembler: return ParseAssemblerLike(true, state, text, blocks);
    case SourceLanguage::Cd: return ParseAssemblerLike(false, state, text, blocks);
    case SourceLanguage::C: return ParseC(state, text, lineIndex, context, blocks);
    case SourceLanguage::None: break;
    }
    return 2;
}

} // namespace project
