// Source colouring: each case shows the blocks as category[text], so a block that starts one
// character off or takes the wrong category shows in the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "project/syntaxcolour.h"

namespace {

using namespace project;

std::string Render(std::u16string_view text, const std::vector<ColourBlock>& blocks) {
    std::string out;
    for (size_t i = 0; i < blocks.size(); ++i) {
        size_t from = static_cast<size_t>(blocks[i].pos);
        size_t to = i + 1 < blocks.size() ? static_cast<size_t>(blocks[i + 1].pos) : text.size();
        EXPECT_LE(from, to) << "blocks out of order";
        out += std::to_string(blocks[i].category) + "[" + plat::Utf16ToUtf8(std::u16string(text.substr(from, to - from))) + "]";
    }
    return out;
}

// Colours the lines one after the other, each starting in the state the one before left.
std::vector<std::string> Colour(const char* path, std::vector<std::string> lines, const SyntaxContext& ctx = {},
                                std::vector<int>* states = nullptr) {
    std::vector<std::string> out;
    int state = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string text = plat::Utf8ToUtf16(lines[i]);
        std::vector<ColourBlock> blocks;
        int before = state;
        state = ParseSourceLine(LanguageOfPath(path), state, text, static_cast<int>(i), ctx, &blocks);
        // Parsing for the state alone ends in the same state.
        EXPECT_EQ(ParseSourceLine(LanguageOfPath(path), before, text, static_cast<int>(i), ctx, nullptr), state);
        out.push_back(Render(text, blocks));
        if (states) states->push_back(state);
    }
    return out;
}

struct LineCase {
    const char* path;
    const char* line;
    const char* blocks;
};

TEST(SyntaxColour, OneLineTokens) {
    const LineCase cases[] = {
        // assembler: instruction, register word, number, comment from ';'
        {"a.asm", "mov a, 12h ; x", "6[mov]2[ ]30[a]2[, ]8[12h]2[ ]7[; x]"},
        // a hex number needs a digit first; binary, decimal and octal suffixes; DB is a directive
        {"a.asm", "0FFH FFH 1010B 1012B 12D 17O 19O DB", "8[0FFH]2[ FFH ]8[1010B]2[ 1012B ]8[12D]2[ ]8[17O]2[ 19O ]31[DB]"},
        {"a.asm", "1e+5 2.5 7", "8[1e+5]2[ ]8[2.5]2[ ]8[7]"},
        // the first table wins: OR and XOR are instructions, LOW and NOT operator words
        {"a.asm", "or xor low not shr bank", "6[or]2[ ]6[xor]2[ ]29[low]2[ ]29[not]2[ ]29[shr]2[ ]31[bank]"},
        {"a.inc", "#include 'x.inc'", "31[#include]2[ ]10['x.inc']"},
        {"a.as", ".section 'code' wdt1", "31[.section]2[ ]10['code']2[ ]30[wdt1]"},
        // a quote after ';' does not end the string, and ';' in a string starts no comment
        {"a.asm", "db 'a;'b' ; c", "31[db]2[ ]10['a;'b']2[ ]7[; c]"},
        {"a.asm", "LITABRDC x", "6[LITABRDC]2[ x]"},
        // C: hex and binary forms, suffixes make no number, an exponent's sign stays in the word
        {"a.c", "x = 0x1F + 10UL;", "2[x = ]8[0x1F]2[ + 10UL;]"},
        {"a.c", "x = 1e+5;", "2[x = ]8[1e+5]2[;]"},
        {"a.c", "0b101 0b12 1.5 0x1E+1", "8[0b101]2[ 0b12 ]8[1.5]2[ ]8[0x1E]2[+]8[1]"},
        {"a.c", "#include <stdio.h> // c", "11[#include]2[ <stdio.h> ]7[// c]"},
        {"a.c", "#include \"x.h\"", "11[#include]2[ ]10[\"x.h\"]"},
        {"a.c", "#define X 1 /* a */ y", "11[#define]2[ X ]8[1]2[ ]7[/* a */]2[ y]"},
        {"a.c", "  #if 0", "2[  ]11[#if]2[ ]8[0]"},
        {"a.c", "a # b", "2[a # b]"},
        {"a.c", "char *s = \"a\\\"b\"; int c;", "6[char]2[ *s = ]10[\"a\\\"b\"]2[; ]6[int]2[ c;]"},
        {"a.c", "c = '\\'';", "2[c = ]10['\\'']2[;]"},
        {"a.c", "Int if_x unsigned", "2[Int if_x ]6[unsigned]"},
        {"a.h", "static bit f;", "6[static]2[ ]6[bit]2[ f;]"},
        // the .CD language: its keywords and numbers, no strings
        {"a.cd", "x DC 12h ; c", "2[x ]31[DC]2[ ]8[12h]2[ ]7[; c]"},
        {"a.CD", "at 'a' 1010b 12a", "31[at]2[ 'a' ]8[1010b]2[ 12a]"},
        {"a.txt", "int x; // no language", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Colour(c.path, {c.line})[0], c.blocks);
    }
}

TEST(SyntaxColour, DialectKeywordsFollowTheToolVendor) {
    struct Case {
        const char* word;
        bool keyword[4];  // vendors 0 to 3
    } cases[] = {
        {"interrupt", {false, true, false, true}},
        {"constant", {false, false, true, false}},
        {"__LINE__", {true, true, true, false}},
        {"__STDC__", {true, false, true, false}},
        {"persistent", {false, true, false, false}},
        {"isr_at", {false, false, false, true}},
        {"while", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        for (int vendor = 0; vendor < 4; ++vendor) {
            SCOPED_TRACE(std::string(c.word) + " vendor " + std::to_string(vendor));
            SyntaxContext ctx;
            ctx.vendor = vendor;
            std::string expected = c.keyword[vendor] ? "6[" + std::string(c.word) + "]2[ f;]" : "2[" + std::string(c.word) + " f;]";
            EXPECT_EQ(Colour("a.c", {std::string(c.word) + " f;"}, ctx)[0], expected);
        }
    }
}

TEST(SyntaxColour, StatesCarryAcrossLines) {
    struct Case {
        const char* path;
        std::vector<std::string> lines;
        std::vector<std::string> blocks;
        std::vector<int> states;
    } cases[] = {
        // a block comment opened on one line and closed on the next
        {"a.c", {"x; /* open", "", "close */ y"}, {"2[x; ]7[/* open]", "", "7[close */]2[ y]"}, {4, 4, 0}},
        // a backslash at the end continues a string and a line comment, not a plain line
        {"a.c", {"s = \"ab\\", "cd\";"}, {"2[s = ]10[\"ab\\]", "10[cd\"]2[;]"}, {8, 0}},
        {"a.c", {"// note \\", "still", "x"}, {"7[// note \\]", "7[still]", "2[x]"}, {1, 0, 0}},
        // assembler lines never carry anything
        {"a.asm", {"db 'open", "x"}, {"31[db]2[ ]10['open]", "2[x]"}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        std::vector<int> states;
        EXPECT_EQ(Colour(c.path, c.lines, {}, &states), c.blocks);
        EXPECT_EQ(states, c.states);
    }
    EXPECT_EQ(ParseSourceLine(SourceLanguage::None, 4, u"x", 0, {}, nullptr), 2);
    EXPECT_EQ(ParseSourceLine(SourceLanguage::Assembler, 1, u"", 0, {}, nullptr), 1);
    EXPECT_EQ(Colour("a.asm", {"x"}, {}, nullptr)[0], "2[x]");
}

TEST(SyntaxColour, InactiveCodeAndMacrosAsTheSourceIntelligenceSays) {
    SyntaxContext ctx;
    ctx.isInactiveLine = [](int line) { return line == 1; };
    ctx.isMacro = [](std::u16string_view word, int) { return word == u"LED"; };
    std::vector<std::string> lines = {"LED = 1;", "int x;"};
    EXPECT_EQ(Colour("a.c", lines, ctx), (std::vector<std::string>{"2[LED = ]8[1]2[;]", "6[int]2[ x;]"}));
    ctx.markInactive = ctx.colourMacros = true;
    EXPECT_EQ(Colour("a.c", lines, ctx), (std::vector<std::string>{"12[LED]2[ = ]8[1]2[;]", "33[int x;]"}));
}

TEST(SyntaxColour, LanguageByExtension) {
    struct Case {
        const char* path;
        SourceLanguage language;
    } cases[] = {
        {"/p/a.c", SourceLanguage::C},         {"/p/A.H", SourceLanguage::C},
        {"/p/a.b.c", SourceLanguage::C},       {"/p/a.ASM", SourceLanguage::Assembler},
        {"/p/a.as", SourceLanguage::Assembler}, {"/p/io.INC", SourceLanguage::Assembler},
        {"/p/x.cd", SourceLanguage::Cd},       {"/p/a.txt", SourceLanguage::None},
        {"/p/makefile", SourceLanguage::None},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageOfPath(c.path), c.language) << c.path;
}

} // namespace
