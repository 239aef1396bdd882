// The colouring of one source line: the language chosen by the file's extension, the line cut
// into blocks of one colour category (keywords, numbers, comments, strings, directives ...) and
// the parse state carried to the next line, so that block comments, strings and continued lines
// colour right across lines.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace project {

namespace colour {
inline constexpr int kNormal = 2;
inline constexpr int kKeyword = 6;  // assembler instruction, C keyword
inline constexpr int kComment = 7;
inline constexpr int kNumber = 8;
inline constexpr int kString = 10;
inline constexpr int kPreprocessor = 11;
inline constexpr int kMacro = 12;
inline constexpr int kOperator = 29;   // assembler operator word
inline constexpr int kRegister = 30;   // assembler register word
inline constexpr int kDirective = 31;  // assembler directive, keyword of a .CD file
inline constexpr int kInactive = 33;   // a whole line of inactive code
} // namespace colour

// Parse state bits.
namespace cookie {
inline constexpr int kLineComment = 0x1;
inline constexpr int kPreprocessor = 0x2;
inline constexpr int kBlockComment = 0x4;
inline constexpr int kString = 0x8;
inline constexpr int kChar = 0x10;
} // namespace cookie

enum class SourceLanguage { None, Assembler, C, Cd };

// By the upper-cased text after the last '.': C and H are C, ASM, AS and INC assembler, CD the
// .CD language; anything else (or no '.') none.
SourceLanguage LanguageOfPath(std::string_view path);

struct ColourBlock {
    int pos;       // first character of the block
    int category;  // colour category
    bool operator==(const ColourBlock&) const = default;
};

struct SyntaxContext {
    int vendor = 2;  // the current project's tool vendor: picks the C dialect's keyword tables
    // The source intelligence, when its data is in use for the view: whether a line is inactive
    // code, whether the word at a position is a known macro. Consulted only with the settings on.
    bool markInactive = false;
    bool colourMacros = false;
    std::function<bool(int line)> isInactiveLine;
    std::function<bool(std::u16string_view word, int pos)> isMacro;
};

// Colours line `lineIndex` (its text `text`) starting in the state `state`; returns the state for
// the next line. Blocks (null: only the state is wanted) come in increasing start order; a block
// runs to the next one or the end of the line. A language of None gives no blocks and state 2.
int ParseSourceLine(SourceLanguage language, int state, std::u16string_view text, int lineIndex,
                    const SyntaxContext& context, std::vector<ColourBlock>* blocks);

} // namespace project
