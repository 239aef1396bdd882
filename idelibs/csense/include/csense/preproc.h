// The engine's C preprocessor: tokens, rows of tokens, and the run that writes the preprocessed
// text of one unit (one output line per source line, "#line" records, and a pair of position
// markers "$n$" around every macro expansion that stands in the source), recording inactive lines,
// include edges, macro definitions and uses and keyed diagnostics in the engine's tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace csense::pp {

// Token kinds; the numbers index the evaluator's and the expander's tables.
enum PpTokenKind : uint8_t {
    TkEnd, TkOther, TkName, TkNumber, TkString, TkCharConst, TkNewline, TkSpace, TkPaste, TkEq,
    TkNe, TkLe, TkGe, TkShl, TkShr, TkAndAnd, TkOrOr, TkInc, TkDec, TkArrow,
    TkLBracket, TkRBracket, TkLParen, TkRParen, TkDot, TkAmp, TkStar, TkPlus, TkMinus, TkTilde,
    TkNot, TkSlash, TkPercent, TkLt, TkGt, TkCaret, TkOr, TkQuestion, TkColon, TkAssign,
    TkComma, TkSharp, TkSemicolon, TkLBrace, TkRBrace, TkPlusAssign, TkMinusAssign, TkStarAssign,
    TkSlashAssign, TkPercentAssign, TkCaretAssign, TkShlAssign, TkShrAssign, TkOrAssign, TkAndAssign,
    TkEllipsis, TkArgPaste, TkDefinedName, TkDefined, TkNegate,
    kTokenKinds
};

inline constexpr uint8_t kGeneratedSpace = 1;  // the blank in front was made by the preprocessor
inline constexpr uint8_t kEndMarker = 2;       // the closing position marker of an expansion
// A token on a later physical line than the tokens before it on the logical line (after a block
// comment or a macro call that ran on to later lines): the output starts that physical line (its
// line, its column) before it, so that the tokens on each side keep their own positions.
inline constexpr uint8_t kStartsSourceLine = 4;

struct PpToken {
    uint8_t kind = TkOther;
    uint8_t flags = 0;
    uint32_t hideset = 0;  // 0 is the empty set
    int32_t wslen = 0;     // white space directly in front of text that is written with it
    uint32_t len = 0;
    char* text = nullptr;  // not terminated; in a source buffer or a block of its own
    int32_t column = 0;    // of the first text byte, from 1 on its physical line
    int32_t line = 0;
    std::string_view view() const { return {text, len}; }
};

struct TokenRow {
    std::vector<PpToken> tokens;
    size_t cur = 0;
    size_t size() const { return tokens.size(); }
    bool AtEnd() const { return cur >= tokens.size(); }
};

// 0 no error, 1 errors reported (or an empty input or output name), -1 a fatal error ended the
// run (its text is the engine's last message).
int RunPreprocessor(const char* options, const char* input, const char* output);

} // namespace csense::pp
