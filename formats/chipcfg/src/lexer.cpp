/*
 * Turns decoded text into tokens in two stages. LineReader cuts the text at its line feeds, counts
 * the lines, drops comments and blank lines and hands what is left to TokenizeLine, which scans it
 * from left to right into a vector of tokens. A line that cannot be tokenized is passed over and
 * the reader goes on with the following one. ReadLine replaces the stored tokens and Next moves a
 * position through them, so ReadLine has to come first, and the pointers both return last only
 * until the next ReadLine.
 */
#include "chipcfg/lexer.h"

#include <array>

#include "platform/text.h"

namespace chipcfg {

namespace {

struct KeywordRow {
    std::string_view word;
    int32_t number;
};

// Words are compared whole and without regard to case, so neither the order of the rows nor their
// mixed spelling matters.
constexpr KeywordRow kKeywords[] = {
    {"version", kKwVersion},         {"version_opn", kKwVersionOpn},   {"warning", kKwWarning},
    {"body", kKwBody},               {"option", kKwOption},            {"voice", kKwVoice},
    {"option_code", kKwOptionCode},  {"misc", kKwMisc},                {"ev_chip", kKwEvChip},
    {"ev_modify", kKwEvModify},      {"program", kKwProgram},          {"ICE_TYPE", kKwIceType},
    {"VERIFY", kKwVerify},           {"non_io_item", kKwNonIoItem},    {"io_item", kKwIoItem},
    {"io2_item", kKwIo2Item},        {"internal_item", kKwInternalItem}, {"non_display", kKwNonDisplay},
    {"TYPEIN_MODE", kKwTypeinMode},  {"NON_TYPEIN_MODE", kKwNonTypeinMode}, {"MULTIPLE_MODE", kKwMultipleMode},
    {"AND", kKwAnd},                 {"OR", kKwOr},
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentStart(unsigned char c) { return IsLetter(c) || c == '_' || c == '@'; }
bool IsIdentPart(unsigned char c) { return IsIdentStart(c) || IsDigit(c) || c == '?'; }

// The single characters that stand alone as tokens.
constexpr std::array<int32_t, 128> MakeSingles() {
    // Entries not set below stay 0, which is kTokOther, so a character such as '"' needs no row of
    // its own.
    std::array<int32_t, 128> t{};
    t['('] = kTokLParen;  t[')'] = kTokRParen; t['*'] = kTokStar;    t['['] = kTokLBracket;
    t[']'] = kTokRBracket; t['.'] = kTokDot;   t['!'] = kTokBang;    t['+'] = kTokPlus;
    t['-'] = kTokMinus;   t['|'] = kTokBar;    t['$'] = kTokDollar;  t['>'] = kTokGt;
    t['<'] = kTokLt;      t['^'] = kTokCaret;  t['~'] = kTokTilde;   t['?'] = kTokQuestion;
    t['%'] = kTokPercent; t['/'] = kTokSlash;  t['{'] = kTokLBrace;  t['}'] = kTokRBrace;
    t[':'] = kTokColon;   t[','] = kTokComma;  t['#'] = kTokHash;    t['='] = kTokEq;
    t['&'] = kTokAmp;
    return t;
}
constexpr std::array<int32_t, 128> kSingles = MakeSingles();

// An empty text is refused too, and *out is written only on success. The sum is unsigned, so a
// value over 32 bits wraps: the hexadecimal digits 100000000 give 0.
bool DigitsOf(std::string_view text, unsigned base, uint32_t* out) {
    if (text.empty()) return false;
    uint32_t v = 0;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        unsigned d;
        if (IsDigit(c)) d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Letters up to f are read as digits first and sorted out here: the 9 of 19b and the F of
        // 0F both fail.
        if (d >= base) return false;
        v = v * base + d;
    }
    *out = v;
    return true;
}

int32_t Digits(std::string_view text, unsigned base) {
    uint32_t v = 0;
    return DigitsOf(text, base, &v) ? static_cast<int32_t>(v) : -1;
}

// A number token's value by its last character; false when a character is no digit of the base.
bool ConvertNumber(std::string_view text, int32_t* value) {
    char last = plat::AsciiLower(text.back());
    std::string_view body = text.substr(0, text.size() - 1);
    unsigned base = last == 'b' ? 2 : last == 'o' ? 8 : last == 'h' ? 16 : 10;
    // Only a base letter is cut off. In 0Bh the h goes and B stays a digit, giving 11, while 12
    // has no such letter and is converted whole.
    std::string_view digits = (last == 'b' || last == 'o' || last == 'h' || last == 'd') ? body : text;
    uint32_t v = 0;
    if (!DigitsOf(digits, base, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

} // namespace

int32_t BinaryDigits(std::string_view text) { return Digits(text, 2); }
int32_t OctalDigits(std::string_view text) { return Digits(text, 8); }
int32_t DecimalDigits(std::string_view text) { return Digits(text, 10); }
int32_t HexDigits(std::string_view text) { return Digits(text, 16); }

int32_t LookupKeyword(std::string_view text) {
    for (const KeywordRow& k : kKeywords)
        if (plat::IEquals(k.word, text)) return k.number;
    return kKwNone;
}

int32_t ParseThousandths(std::string_view text) {
    uint32_t v = 0;
    size_t i = 0;
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) v = v * 10 + (text[i++] - '0');
    if (i >= text.size() || text[i] != '.') return static_cast<int32_t>(v * 1000);
    ++i;
    int read = 0;
    while (read < 3 && i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
        // The fraction's digits join the same number, so 4.19430 goes 4, 41, 419, 4194 and the
        // digits after the third are not read.
        v = v * 10 + (text[i++] - '0');
        ++read;
    }
    // Pads to three places: 4.5 has v at 45 after one digit, and two more rounds make it 4500.
    for (; read < 3; ++read) v *= 10;
    return static_cast<int32_t>(v);
}

std::optional<std::vector<Token>> TokenizeLine(std::string_view line, bool* overlong) {
    std::vector<Token> out;
    auto tooLong = [&]() -> std::optional<std::vector<Token>> {
        // The flag is set here but not cleared on success, so the caller has to start it at false.
        if (overlong) *overlong = true;
        return std::nullopt;
    };
    size_t i = 0;
    auto push = [&](int32_t kind, size_t start, size_t end) {
        Token t;
        t.kind = kind;
        t.length = static_cast<int32_t>(end - start);
        t.text = std::string(line.substr(start, end - start));
        out.push_back(std::move(t));
    };
    while (i < line.size()) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t' || c == '\v') {
            ++i;
            continue;
        }
        size_t start = i;
        if (c == '\n' || c == '\r') {
            // The line break ends the line; what follows it is not part of it.
            push(kTokEol, start, start);
            break;
        }
        // Letters and points are taken along with the digits, so a base letter or unit stays in
        // the token. '_' is not, so 12_A gives the number 12 and the word _A.
        if (IsDigit(c)) {
            while (i < line.size() &&
                   (IsDigit(static_cast<unsigned char>(line[i])) || IsLetter(static_cast<unsigned char>(line[i])) ||
                    line[i] == '.'))
                ++i;
            if (i - start > kTokenTextMax) return tooLong();
            std::string_view text = line.substr(start, i - start);
            int32_t value = 0;
            // Built without push, which would store the whole slice as text: for 4.5V the text is
            // V alone while length stays 4.
            Token t;
            t.length = static_cast<int32_t>(i - start);
            if (ConvertNumber(text, &value)) {
                t.kind = kTokNumber;
                t.value = value;
                t.text = std::string(text);
            } else {
                t.kind = kTokQuantity;
                t.value = ParseThousandths(text);
                size_t unit = 0;
                while (unit < text.size() && (IsDigit(static_cast<unsigned char>(text[unit])) || text[unit] == '.'))
                    ++unit;
                t.text = std::string(text.substr(unit));
            }
            out.push_back(std::move(t));
            continue;
        }
        // A '?' opens a word only before a letter, a digit, '@' or another '?'; otherwise it ends
        // up as kTokQuestion.
        if (IsIdentStart(c) ||
            (c == '?' && i + 1 < line.size() &&
             (IsLetter(static_cast<unsigned char>(line[i + 1])) || IsDigit(static_cast<unsigned char>(line[i + 1])) ||
              line[i + 1] == '@' || line[i + 1] == '?'))) {
            ++i;
            while (i < line.size() && IsIdentPart(static_cast<unsigned char>(line[i]))) ++i;
            if (i - start > kTokenTextMax) return tooLong();
            push(kTokIdent, start, i);
            continue;
        }
        if (c == '\'') {
            // The search also stops at a line break, so a quoted text cannot run past its line.
            // This failure leaves `overlong` unset, which is how ReadLine tells it from a token
            // that is too long.
            size_t close = line.find_first_of("'\n\r", i + 1);
            if (close == std::string_view::npos || line[close] != '\'') return std::nullopt;
            i = close + 1;
            if (i - start > kTokenTextMax) return tooLong();
            push(kTokQuoted, start, i);
            continue;
        }
        if (i + 1 < line.size()) {
            // Pairs are tried before single characters, or << would come out as two kTokLt. A kind
            // of 0 means no pair; && is not one and gives two kTokAmp.
            std::string_view two = line.substr(i, 2);
            int32_t kind = two == "||" ? kTokOrOr : two == "!=" ? kTokNe : two == "<<" ? kTokShl : two == ">>" ? kTokShr : 0;
            if (kind) {
                i += 2;
                push(kind, start, i);
                continue;
            }
        }
        ++i;
        // The table has 128 entries, so a byte of 128 or more must not index it.
        push(c < 128 ? kSingles[c] : kTokOther, start, i);
    }
    // A line without a break gets its end token here, so a successful result is never empty;
    // ReadLine relies on that when it takes element 0.
    if (out.empty() || out.back().kind != kTokEol) push(kTokEol, line.size(), line.size());
    return out;
}

const Token* LineReader::ReadLine() {
    tokens_.clear();
    pos_ = 0;
    while (at_ < text_.size()) {
        size_t e = text_.find('\n', at_);
        std::string_view raw = std::string_view(text_).substr(at_, e == std::string::npos ? std::string::npos : e - at_);
        // Moved on before the checks below, so that each `continue` reaches the following line.
        at_ = e == std::string::npos ? text_.size() : e + 1;
        ++line_;
        // Measured on the raw line, so blanks, the comment and a '\r' count towards the limit.
        if (raw.size() > kLineMax) {
            if (overlong_) overlong_(line_);
            continue;
        }
        std::string_view line = plat::TrimView(raw);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\v' || line.back() == '\f')) {
            line.remove_suffix(1);
            line = plat::TrimView(line);
        }
        if (line.empty()) continue;
        if (line.front() == ';') {
            // A marker must be the whole line. It only switches the flag: lines inside the block
            // are still returned, and the caller asks conditionBlock() about them.
            if (markers_) {
                if (plat::IEquals(line, ";{{SHOWCONDITION")) conditionBlock_ = true;
                else if (plat::IEquals(line, ";}}SHOWCONDITION")) conditionBlock_ = false;
            }
            continue;
        }
        // The cut is at the first ';' even inside quotes, so REG = 'P;A' becomes REG = 'P and the
        // line is skipped as an unterminated quote.
        std::string cut(line.substr(0, line.find(';')));
        cut += '\n';
        bool overlong = false;
        std::optional<std::vector<Token>> tokens = TokenizeLine(cut, &overlong);
        if (!tokens) {
            // An unterminated quote is dropped quietly; a token too long to hold is a format error.
            if (overlong && overlong_) overlong_(line_);
            continue;
        }
        tokens_ = std::move(*tokens);
        pos_ = 1;
        return &tokens_[0];
    }
    return nullptr;
}

const Token* LineReader::Next(size_t skip) {
    pos_ += skip;
    if (pos_ >= tokens_.size()) {
        // Held at the end, so Peek finds nothing and further calls keep returning nullptr.
        pos_ = tokens_.size();
        return nullptr;
    }
    return &tokens_[pos_++];
}

} // namespace chipcfg
