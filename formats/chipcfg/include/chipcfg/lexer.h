// The chip configuration file's line reader and tokenizer: the decoded text is read line by line,
// comments dropped, the ";{{SHOWCONDITION" blocks tracked and each line cut into tokens (numbers in
// the chip files' notation, quantities in thousandths with their unit, quoted texts, operators).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chipcfg {

enum TokenKind : int32_t {
    kTokOther = 0,
    kTokIdent = 1,
    kTokNumber = 2,
    kTokQuantity = 4,  // value in thousandths, text the unit after the digits
    kTokEol = 6,
    kTokOrOr = 8,      // stored conditions also use it for OR
    kTokAnd = 9,       // stored conditions only
    kTokNe = 11,
    kTokShl = 12,
    kTokShr = 13,
    kTokLParen = 14,
    kTokRParen = 15,
    kTokStar = 16,
    kTokLBracket = 17,
    kTokRBracket = 18,
    kTokDot = 19,
    kTokBang = 20,
    kTokPlus = 21,
    kTokMinus = 22,
    kTokBar = 23,
    kTokQuoted = 24,   // the text keeps both quotes
    kTokDollar = 25,
    kTokGt = 26,
    kTokLt = 27,
    kTokCaret = 28,
    kTokTilde = 29,
    kTokQuestion = 30,
    kTokPercent = 31,
    kTokSlash = 32,
    kTokLBrace = 33,
    kTokRBrace = 34,
    kTokColon = 35,
    kTokComma = 36,
    kTokHash = 38,
    kTokEq = 39,
    kTokAmp = 40,
};

// Keyword numbers of LookupKeyword.
enum Keyword : int32_t {
    kKwNone = 0,
    kKwNonIoItem = 1,
    kKwIoItem = 2,
    kKwIo2Item = 3,
    kKwTypeinMode = 4,
    kKwNonTypeinMode = 5,
    kKwMultipleMode = 6,
    kKwInternalItem = 7,
    kKwNonDisplay = 8,
    kKwVersion = 9,
    kKwWarning = 10,
    kKwVersionOpn = 11,
    kKwBody = 12,
    kKwOption = 13,
    kKwVoice = 14,
    kKwOptionCode = 15,
    kKwMisc = 16,
    kKwEvChip = 17,
    kKwAnd = 18,
    kKwOr = 19,
    kKwProgram = 20,
    kKwIceType = 21,
    kKwVerify = 22,
    kKwEvModify = 23,
};

inline constexpr size_t kLineMax = 1022;
inline constexpr size_t kTokenTextMax = 511;

struct Token {
    int32_t kind = kTokOther;
    int32_t value = 0;   // kinds 2 and 4
    int32_t length = 0;  // characters of the token in the line
    std::string text;
};

// The keyword number of a word, compared without regard to case; 0 for any other word.
int32_t LookupKeyword(std::string_view text);

// The tokens of one line, the end-of-line token last; none when the line holds an unterminated
// quoted text or a token longer than kTokenTextMax (then `overlong`, when given, is set).
std::optional<std::vector<Token>> TokenizeLine(std::string_view line, bool* overlong = nullptr);

// Decimal digits, then up to three digits after a point, in thousandths: 4 -> 4000, 4.5 -> 4500,
// 4.19430 -> 4194.
int32_t ParseThousandths(std::string_view text);

// The digit converters of the number tokens; -1 on a character that is not a digit of the base.
int32_t BinaryDigits(std::string_view text);
int32_t OctalDigits(std::string_view text);
int32_t DecimalDigits(std::string_view text);
int32_t HexDigits(std::string_view text);

// Reads the decoded text line by line. Line numbers count every line of the text from 1.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}  // keeps a copy

    // The first token of the next line that has any, with the position on the second one; none
    // at the end of the text.
    const Token* ReadLine();
    // Passes over `skip` tokens, then takes the next one; none when the line has no more.
    const Token* Next(size_t skip = 0);
    // The token at the position, without taking it.
    const Token* Peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }

    int line() const { return line_; }
    bool conditionBlock() const { return conditionBlock_; }
    // Whether ";{{SHOWCONDITION" and ";}}SHOWCONDITION" are block markers (else plain comments).
    void SetConditionMarkers(bool on) { markers_ = on; }
    // Called with the line number for a line, or a token of it, too long to be read (it is skipped).
    void SetOverlongHandler(std::function<void(int)> handler) { overlong_ = std::move(handler); }

private:
    std::string text_;
    size_t at_ = 0;
    int line_ = 0;
    bool conditionBlock_ = false;
    bool markers_ = true;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::function<void(int)> overlong_;
};

} // namespace chipcfg
