// Tokens of the assembler and the scanner that cuts a line into them. The chip format file
// reader, the statement processor and the expression evaluator read only tokens.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mnemox {

struct NameEntry;

// Token kinds (the codes are shared with the chip format file's pattern items).
enum TokKind : uint8_t {
    kTokOther = 0,      // any other single character
    kTokWord = 1,
    kTokNumber = 2,
    kTokDString = 3,    // "..." (the closing quote belongs to the token when present)
    kTokSString = 4,    // '...'
    kTokEol = 6,        // line feed, or ';' and its comment up to the line feed
    kTokOrOr = 8,
    kTokAndAnd = 9,
    kTokAmp = 10,
    kTokNe = 11,
    kTokEqEq = 12,
    kTokShl = 13,
    kTokShr = 14,
    kTokLParen = 15,
    kTokRParen = 16,
    kTokStar = 17,
    kTokLBracket = 18,
    kTokRBracket = 19,
    kTokDot = 20,
    kTokBang = 21,
    kTokPlus = 22,
    kTokMinus = 23,
    kTokBar = 24,
    kTokDollar = 25,    // '$' not followed by a digit: the location counter
    kTokLocal = 26,     // '$' and digits that name no local label (message 48 was set)
    kTokGt = 27,
    kTokGe = 28,
    kTokLt = 29,
    kTokLe = 30,
    kTokCaret = 31,
    kTokTilde = 32,
    kTokQuestion = 33,  // '?' not starting a word
    kTokPercent = 34,
    kTokSlash = 35,
    kTokLBrace = 36,
    kTokRBrace = 37,
    kTokColon = 38,
    kTokComma = 39,
    kTokHash = 40,
    kTokAssign = 41,
};

struct Token {
    uint8_t kind = kTokOther;
    uint16_t blanks = 0;    // blank characters skipped in front of the token (at most 65,535 counted)
    uint32_t value = 0;     // a number's value
    std::string_view text;  // the token's characters (the storage outlives the token's use)
    // A word's entry in the name store once it was looked up (Asm::NameOf): an entry never moves
    // and a text, once it has one, always finds the same. Whoever changes text clears it.
    mutable NameEntry* entry = nullptr;
};

using TokenList = std::vector<Token>;

// A number token's value: the last character picks the radix (b, o, h, d in either case, over the
// characters before it), otherwise decimal over the whole token. A character that is not a digit
// of the radix counts as 0 and sets nonDigit. Arithmetic wraps in 32 bits.
struct NumberValue {
    uint32_t value = 0;
    bool nonDigit = false;
};
NumberValue ConvertNumber(std::string_view text);
// The value of digits in a radix (letters are digits 10 and up, in either case), by the same rule.
NumberValue DigitsValue(std::string_view digits, uint32_t radix);

// What the scanner needs from its owner.
class ScanHooks {
public:
    virtual ~ScanHooks() = default;
    // The generated word for local label $n (n below LocalLabelCount), in storage that outlives
    // the line.
    virtual std::string_view LocalLabelName(uint32_t n) = 0;
    virtual uint32_t LocalLabelCount() const { return 128; }
    // A number token's value (the C-debug build has its own number rule).
    virtual NumberValue Number(std::string_view text) { return ConvertNumber(text); }
    // A statement message code raised while scanning (43 non-digit, 48 too many local labels).
    virtual void ScanMessage(uint32_t code) = 0;
};

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Letters, digits, '_', '@', '?'.
constexpr bool IsWordChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '@' || c == '?'; }

// Cuts one line into tokens (appended to out). The list always ends with a kEol token; a line
// without its line feed gets an end token with empty text. Without hooks, local labels stay kLocal
// tokens and scan messages are dropped.
void ScanLine(std::string_view line, TokenList& out, ScanHooks* hooks);

} // namespace mnemox
