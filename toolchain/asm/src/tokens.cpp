/*
 * Splits one source line into tokens and converts the text of numbers to values. ScanLine picks
 * one of two scanner variants by whether the line ends in a line feed; the scanner sorts
 * characters through tables built at compile time, appends to the caller's list and closes with
 * one end-of-line token. Token text is a view into the scanned line, so the line must outlive the
 * tokens, except that a known local label takes its name from the hooks. Without hooks, numbers go
 * through ConvertNumber and no messages are issued.
 */
#include "mnemox/tokens.h"

#include <array>
#include <utility>

namespace mnemox {

namespace {

// Character classes of the scanner, one table look-up each.
enum : uint8_t { kBlank = 1, kDigit = 2, kAlnum = 4, kWordChar = 8, kWordStart = 16 };
// The bits overlap: a digit is also kAlnum, a letter both kAlnum and kWordStart. A zero byte
// counts as a blank, so it is skipped and does not end the line.
constexpr auto kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        uint8_t k = 0;
        if (ch == ' ' || ch == '\t' || ch == '\v' || ch == '\0') k |= kBlank;
        if (IsAsciiDigit(ch)) k |= kDigit | kAlnum;
        if (IsAsciiLetter(ch)) k |= kAlnum | kWordStart;
        if (IsWordChar(ch)) k |= kWordChar;
        if (ch == '_' || ch == '@') k |= kWordStart;
        t[static_cast<size_t>(c)] = k;
    }
    return t;
}();
// The token kind of a character that is a token of its own whatever follows it (0 for the rest).
constexpr auto kSingle = [] {
    std::array<uint8_t, 256> t{};
    // Characters whose kind depends on what follows, such as '<' or '$', must stay out of this
    // list, because the table is consulted before any look-ahead.
    const std::pair<char, uint8_t> kinds[] = {
        {'(', kTokLParen}, {')', kTokRParen}, {'*', kTokStar},    {'[', kTokLBracket}, {']', kTokRBracket},
        {'.', kTokDot},    {'+', kTokPlus},   {'-', kTokMinus},   {'^', kTokCaret},    {'~', kTokTilde},
        {'%', kTokPercent}, {'/', kTokSlash}, {'{', kTokLBrace},  {'}', kTokRBrace},   {':', kTokColon},
        {',', kTokComma},  {'#', kTokHash},
    };
    for (const auto& [c, k] : kinds) t[static_cast<unsigned char>(c)] = k;
    return t;
}();
// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
bool Is(char c, uint8_t k) { return (kClass[static_cast<unsigned char>(c)] & k) != 0; }
bool IsAlnum(char c) { return Is(c, kAlnum); }
bool IsBlank(char c) { return Is(c, kBlank); }

// Letters past F give 16 to 35, and 99 stands for no digit at all, so one comparison with the
// radix rejects both.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

} // namespace

// The last character chooses the radix: "1Fh" is 31 and "101b" is 5, while text without a suffix
// is decimal. Since the suffix wins, "1b" is binary 1, not hexadecimal 1B.
NumberValue ConvertNumber(std::string_view text) {
    if (text.empty()) return {};
    uint32_t radix = 10;
    std::string_view digits = text;
    switch (text.back()) {
    case 'b': case 'B': radix = 2; break;
    case 'o': case 'O': radix = 8; break;
    case 'h': case 'H': radix = 16; break;
    case 'd': case 'D': radix = 10; break;
    // Zero marks "no suffix", which keeps the last character among the digits; radix 10 set by a
    // 'd' has it cut off.
    default: radix = 0; break;
    }
    if (radix != 0) {
        digits = text.substr(0, text.size() - 1);
    } else {
        radix = 10;
    }
    return DigitsValue(digits, radix);
}

// A bad digit counts as 0 but keeps its place, and the flag is left for the caller to report:
// "1G2" in radix 16 gives 102h with nonDigit set.
NumberValue DigitsValue(std::string_view digits, uint32_t radix) {
    NumberValue r;
    for (char c : digits) {
        int d = DigitValue(c);
        if (d >= static_cast<int>(radix)) {
            d = 0;
            r.nonDigit = true;
        }
        r.value = r.value * radix + static_cast<uint32_t>(d);
    }
    return r;
}

namespace {

// The scanner over a line; with kLineFeedLast the line's last character is its line feed, which
// ends every run of blanks, word characters, digits and string characters, so that those runs
// need not watch the line's end.
template <bool kLineFeedLast>
[[gnu::always_inline]] inline void Scan(std::string_view line, TokenList& out, ScanHooks* hooks) {
    const char* const p = line.data();
    const size_t n = line.size();
    size_t i = 0;
    size_t blanks = 0;  // in front of the next token: every pass of the loop below ends in one
    // The blank count is capped at 65535 because it is stored in 16 bits.
    auto push = [&](uint8_t kind, size_t start, size_t end, uint32_t value = 0) {
        out.push_back(Token{kind, static_cast<uint16_t>(blanks < 0xFFFF ? blanks : 0xFFFF), value,
                            std::string_view(p + start, end - start), nullptr});
    };
    // Each pass emits one token, then either returns or leaves i past that token, so the loop must
    // end.
    while (true) {
        const size_t b = i;
        while ((kLineFeedLast || i < n) && IsBlank(p[i])) ++i;
        blanks = i - b;
        // Only a line without a line feed gets here; its closing token has empty text. An empty
        // line yields just this token.
        if (i >= n) {
            push(kTokEol, n, n);
            return;
        }
        const char c = p[i];
        const uint8_t k = kClass[static_cast<unsigned char>(c)];
        const size_t s = i;
        if (k & kWordStart) {
            ++i;
            while ((kLineFeedLast || i < n) && Is(p[i], kWordChar)) ++i;
            push(kTokWord, s, i);
            continue;
        }
        // Zero means no entry, so a kind has to be non-zero to be taken here.
        if (const uint8_t single = kSingle[static_cast<unsigned char>(c)]) {
            ++i;
            push(single, s, i);
            continue;
        }
        if (k & kDigit) {
            ++i;
            while ((kLineFeedLast || i < n) && IsAlnum(p[i])) ++i;
            // The run takes in every letter and digit, so "12xyz" is one number token with
            // nonDigit set, not a number followed by a word.
            std::string_view digits(p + s, i - s);
            NumberValue v = hooks ? hooks->Number(digits) : ConvertNumber(digits);
            if (v.nonDigit && hooks) hooks->ScanMessage(43);
            push(kTokNumber, s, i, v.value);
            continue;
        }
        // Past the end this reads as a line feed, which matches none of the two-character forms
        // below.
        const char next = i + 1 < n ? p[i + 1] : '\n';
        if (c == '\n') {
            push(kTokEol, s, s + 1);
            return;
        }
        // The comment becomes the text of the end-of-line token, line feed included. A semicolon
        // inside quotes never gets here, as the string branch has consumed it.
        if (c == ';') {
            size_t e = line.find('\n', s);
            push(kTokEol, s, e == std::string_view::npos ? n : e + 1);
            return;
        }
        // '?' followed by another '?' also starts a word: the generated names of local labels and
        // macro locals ("??0001") are written into the intermediate file as text and must scan
        // back as one word in pass 2.
        if (c == '?' && (IsAlnum(next) || next == '?')) {
            ++i;
            while ((kLineFeedLast || i < n) && Is(p[i], kWordChar)) ++i;
            push(kTokWord, s, i);
            continue;
        }
        if (c == '\'' || c == '"') {
            // The text keeps its quotes. An unclosed string stops before the line feed and simply
            // lacks the closing one. There is no escape, so 'a''b' gives two tokens, the second
            // with no blanks before it.
            size_t j = i + 1;
            while ((kLineFeedLast || j < n) && p[j] != c && p[j] != '\n') ++j;
            if (j < n && p[j] == c) ++j;
            push(c == '"' ? kTokDString : kTokSString, s, j);
            i = j;
            continue;
        }
        if (c == '$' && IsAsciiDigit(next)) {
            size_t j = i + 1;
            while ((kLineFeedLast || j < n) && IsAlnum(p[j])) ++j;
            // Drops the '$': for "$12" at the start of a line, s is 0 and j is 3, which leaves
            // "12". Radix suffixes work here too.
            std::string_view digits = line.substr(s + 1, j - s - 1);
            NumberValue v = hooks ? hooks->Number(digits) : ConvertNumber(digits);
            if (v.nonDigit && hooks) hooks->ScanMessage(43);
            // A number below the label count becomes an ordinary word token carrying the label's
            // name, so later stages need not know about '$'. Otherwise the number itself is kept
            // in a kTokLocal token.
            if (hooks && v.value < hooks->LocalLabelCount()) {
                Token& t = out.emplace_back();
                t.kind = kTokWord;
                t.blanks = static_cast<uint16_t>(blanks < 0xFFFF ? blanks : 0xFFFF);
                t.text = hooks->LocalLabelName(v.value);
            } else {
                if (hooks) hooks->ScanMessage(48);
                push(kTokLocal, s, j, v.value);
            }
            i = j;
            continue;
        }
        // The two-character form is tried first, so "<<=" scans as kTokShl and then kTokAssign. A
        // character that matches nothing becomes a one-character kTokOther without a message.
        uint8_t kind = kTokOther;
        size_t len = 1;
        switch (c) {
        case '<':
            if (next == '<') kind = kTokShl, len = 2;
            else if (next == '=') kind = kTokLe, len = 2;
            else kind = kTokLt;
            break;
        case '>':
            if (next == '>') kind = kTokShr, len = 2;
            else if (next == '=') kind = kTokGe, len = 2;
            else kind = kTokGt;
            break;
        case '=':
            if (next == '=') kind = kTokEqEq, len = 2;
            else kind = kTokAssign;
            break;
        case '!':
            if (next == '=') kind = kTokNe, len = 2;
            else kind = kTokBang;
            break;
        case '&':
            if (next == '&') kind = kTokAndAnd, len = 2;
            else kind = kTokAmp;
            break;
        case '|':
            if (next == '|') kind = kTokOrOr, len = 2;
            else kind = kTokBar;
            break;
        case '$': kind = kTokDollar; break;
        case '?': kind = kTokQuestion; break;
        case '(': kind = kTokLParen; break;
        case ')': kind = kTokRParen; break;
        case '*': kind = kTokStar; break;
        case '[': kind = kTokLBracket; break;
        case ']': kind = kTokRBracket; break;
        case '.': kind = kTokDot; break;
        case '+': kind = kTokPlus; break;
        case '-': kind = kTokMinus; break;
        case '^': kind = kTokCaret; break;
        case '~': kind = kTokTilde; break;
        case '%': kind = kTokPercent; break;
        case '/': kind = kTokSlash; break;
        case '{': kind = kTokLBrace; break;
        case '}': kind = kTokRBrace; break;
        case ':': kind = kTokColon; break;
        case ',': kind = kTokComma; break;
        case '#': kind = kTokHash; break;
        default: kind = kTokOther; break;
        }
        push(kind, s, s + len);
        i = s + len;
    }
}

} // namespace

// (Flattened: the token pushes are the hot path and stay out of line otherwise.)
[[gnu::flatten]] void ScanLine(std::string_view line, TokenList& out, ScanHooks* hooks) {
    // The emptiness test must come first, since back() needs at least one character.
    if (!line.empty() && line.back() == '\n') Scan<true>(line, out, hooks);
    else Scan<false>(line, out, hooks);
}

} // namespace mnemox
