/*
 * Checks the tokenizer from the inside out: number tokens first, then the kinds of whole lines,
 * the keyword and digit helpers, and last LineReader on top of them. The first two tests run
 * tables through TokenizeLine and name the failing text in the message. The reader test depends on
 * call order, since each ReadLine and Next moves the state that the next check looks at.
 */
#include "chipcfg/lexer.h"

#include <gtest/gtest.h>

namespace chipcfg {
namespace {

// For a number, tokenText is the token as written; for a quantity it is only the unit, empty when
// there is none.
struct NumberCase {
    const char* text;
    int32_t kind;
    int32_t value;
    const char* tokenText;
};

TEST(ChipCfgLexer, NumbersAndQuantities) {
    const NumberCase cases[] = {
        {"0FFh", kTokNumber, 255, "0FFh"},   {"1010b", kTokNumber, 10, "1010b"}, {"17o", kTokNumber, 15, "17o"},
        {"12d", kTokNumber, 12, "12d"},      {"12", kTokNumber, 12, "12"},       {"0FFFFH", kTokNumber, 0xFFFF, "0FFFFH"},
        {"8MHz", kTokQuantity, 8000, "MHz"}, {"4.5V", kTokQuantity, 4500, "V"},  {"1.2", kTokQuantity, 1200, ""},
        {"4.19430", kTokQuantity, 4194, ""}, {"4.000KHz", kTokQuantity, 4000, "KHz"},
        {"19b", kTokQuantity, 19000, "b"},   // 9 is no binary digit
        {"100.005", kTokQuantity, 100005, ""},
    };
    for (const NumberCase& c : cases) {
        auto t = TokenizeLine(c.text);
        ASSERT_TRUE(t) << c.text;
        // The token and its end-of-line token; a third would mean that the text was split, for
        // instance at the point of 4.5V.
        ASSERT_EQ(t->size(), 2u) << c.text;
        EXPECT_EQ((*t)[0].kind, c.kind) << c.text;
        EXPECT_EQ((*t)[0].value, c.value) << c.text;
        EXPECT_EQ((*t)[0].text, c.tokenText) << c.text;
        EXPECT_EQ((*t)[1].kind, kTokEol);
    }
}

TEST(ChipCfgLexer, TokenKindsOfALine) {
    struct Case {
        const char* line;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"12_A", {kTokNumber, kTokIdent, kTokEol}},
        {"a&&b", {kTokIdent, kTokAmp, kTokAmp, kTokIdent, kTokEol}},
        {"'OPT' = 1 || 'B' != 2", {kTokQuoted, kTokEq, kTokNumber, kTokOrOr, kTokQuoted, kTokNe, kTokNumber, kTokEol}},
        {"<< >> < > ( ) [ ] { } : , # $ ^ ~ % / * + - | . !",
         {kTokShl, kTokShr, kTokLt, kTokGt, kTokLParen, kTokRParen, kTokLBracket, kTokRBracket, kTokLBrace,
          kTokRBrace, kTokColon, kTokComma, kTokHash, kTokDollar, kTokCaret, kTokTilde, kTokPercent, kTokSlash,
          kTokStar, kTokPlus, kTokMinus, kTokBar, kTokDot, kTokBang, kTokEol}},
        {"? ?a @x1? \"", {kTokQuestion, kTokIdent, kTokIdent, kTokOther, kTokEol}},
        {"\t\vx\n", {kTokIdent, kTokEol}},
    };
    for (const Case& c : cases) {
        auto t = TokenizeLine(c.line);
        ASSERT_TRUE(t) << c.line;
        std::vector<int32_t> kinds;
        for (const Token& k : *t) kinds.push_back(k.kind);
        EXPECT_EQ(kinds, c.kinds) << c.line;
    }
    // TokenizeLine itself knows no comments, so the ';' stays in the quoted text here. It is
    // LineReader that cuts at it.
    auto q = TokenizeLine("'P;A' x");
    ASSERT_TRUE(q);
    EXPECT_EQ((*q)[0].text, "'P;A'");
    EXPECT_EQ((*q)[0].length, 5);
    EXPECT_FALSE(TokenizeLine("REG = 'PA"));
    // The closing quote stands after the line break, which is too late.
    EXPECT_FALSE(TokenizeLine("'a\nb'"));
    // 511 characters is the longest token accepted, so this pair of checks stands on both sides of
    // the limit.
    EXPECT_FALSE(TokenizeLine(std::string(512, 'x')));
    EXPECT_TRUE(TokenizeLine(std::string(511, 'x')));
}

TEST(ChipCfgLexer, KeywordsAndHelpers) {
    EXPECT_EQ(LookupKeyword("BODY"), kKwBody);
    EXPECT_EQ(LookupKeyword("ice_type"), kKwIceType);
    EXPECT_EQ(LookupKeyword("Typein_Mode"), kKwTypeinMode);
    EXPECT_EQ(LookupKeyword("bodyx"), kKwNone);
    EXPECT_EQ(ParseThousandths("4"), 4000);
    EXPECT_EQ(ParseThousandths("4.5"), 4500);
    EXPECT_EQ(ParseThousandths("0.005"), 5);
    EXPECT_EQ(HexDigits("fF"), 255);
    EXPECT_EQ(HexDigits("g"), -1);
    EXPECT_EQ(OctalDigits("8"), -1);
    // The digit helpers take bare digits without a base letter, and a digit too large for the base
    // gives -1, not a partial value.
    EXPECT_EQ(BinaryDigits("2"), -1);
    EXPECT_EQ(DecimalDigits("a"), -1);
}

TEST(ChipCfgLexer, LineReaderSkipsCommentsAndTracksConditionBlocks) {
    LineReader r(
        "  ; only a comment\n"
        "\n"
        "ROM = 0, 0FFFh ; end\r\n"
        ";{{SHOWCONDITION\n"
        "REG = 'P;A', 1\n"
        "a\n"
        ";}}showcondition\n"
        "b");
    const Token* t = r.ReadLine();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "ROM");
    EXPECT_EQ(r.line(), 3);
    EXPECT_FALSE(r.conditionBlock());
    // The position is on '=' after ReadLine, so one token is passed and the 0 is taken.
    EXPECT_EQ(r.Next(1)->kind, kTokNumber);      // = skipped
    EXPECT_EQ(r.Next(1)->value, 0xFFF);          // , skipped
    EXPECT_EQ(r.Next()->kind, kTokEol);
    // The end-of-line token was the last one, so the line has nothing more to give.
    EXPECT_EQ(r.Next(), nullptr);
    t = r.ReadLine();                           // the cut quote makes line 5 unreadable
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "a");
    EXPECT_EQ(r.line(), 6);
    EXPECT_TRUE(r.conditionBlock());
    t = r.ReadLine();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "b");
    EXPECT_FALSE(r.conditionBlock());
    EXPECT_EQ(r.ReadLine(), nullptr);

    // With the markers off, the same line is a plain comment and leaves the flag alone.
    LineReader plain(";{{SHOWCONDITION\nx\n");
    plain.SetConditionMarkers(false);
    plain.ReadLine();
    EXPECT_FALSE(plain.conditionBlock());

    std::vector<int> overlong;
    LineReader big(std::string(1023, 'x') + "\ny\n");
    big.SetOverlongHandler([&](int line) { overlong.push_back(line); });
    ASSERT_TRUE(big.ReadLine());
    EXPECT_EQ(big.line(), 2);
    EXPECT_EQ(overlong, std::vector<int>{1});

    // A line short enough whose one token is not: refused as a format error too, while an
    // unterminated quote stays a quiet skip.
    overlong.clear();
    LineReader token("REG = '" + std::string(600, 'x') + "'\nREG = 'P;A'\nz\n");
    token.SetOverlongHandler([&](int line) { overlong.push_back(line); });
    ASSERT_TRUE(token.ReadLine());
    EXPECT_EQ(token.line(), 3);
    EXPECT_EQ(overlong, std::vector<int>{1});
}

} // namespace
} // namespace chipcfg
