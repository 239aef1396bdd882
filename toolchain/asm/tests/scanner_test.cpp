#include <gtest/gtest.h>

#include "mnemox/tokens.h"
#include "unit_fixture.h"

namespace {

using namespace mnemox;

TEST(AsmScanner, NumbersTakeTheirRadixFromTheLastCharacter) {
    struct Case {
        const char* text;
        uint32_t value;
        bool nonDigit;
    };
    const Case cases[] = {
        {"0FFh", 255, false}, {"1010b", 10, false}, {"17o", 15, false}, {"99d", 99, false},
        {"1B", 1, false},     {"12x", 120, true},   {"0abH", 0xAB, false}, {"19b", 2, true},
        {"4294967296", 0, false},  // wraps in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberValue v = ConvertNumber(c.text);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.nonDigit, c.nonDigit);
    }
}

TEST(AsmScanner, CutsALineIntoKindsWithTheirBlanks) {
    TokenList t;
    ScanLine("lbl:\tMOV  A,[x+1] <<>>!=== <= >= && || ?1 ? @a_b?  'q' \"s\" $ ; note\n", t, nullptr);
    std::vector<uint8_t> kinds;
    for (const Token& k : t) kinds.push_back(k.kind);
    std::vector<uint8_t> want = {kTokWord, kTokColon, kTokWord, kTokWord, kTokComma, kTokLBracket, kTokWord,
                                 kTokPlus, kTokNumber, kTokRBracket, kTokShl, kTokShr, kTokNe, kTokEqEq,
                                 kTokLe, kTokGe, kTokAndAnd, kTokOrOr, kTokWord, kTokQuestion, kTokWord,
                                 kTokSString, kTokDString, kTokDollar, kTokEol};
    EXPECT_EQ(kinds, want);
    EXPECT_EQ(t[2].blanks, 1u);  // the tab
    EXPECT_EQ(t[3].blanks, 2u);
    EXPECT_EQ(t[18].text, "?1");
    EXPECT_EQ(t.back().text, "; note\n");
}

TEST(AsmScanner, UnclosedStringsAndMissingLineFeed) {
    TokenList t;
    ScanLine("DB 'abc", t, nullptr);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].kind, kTokSString);
    EXPECT_EQ(t[1].text, "'abc");
    EXPECT_EQ(t[2].kind, kTokEol);
    EXPECT_EQ(t[2].text, "");
}

TEST(AsmScanner, GeneratedNamesScanBackAsOneWord) {
    // Pass 2 reads the deferred statements back as text.
    TokenList t;
    ScanLine("JMP ??001F\n", t, nullptr);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].kind, kTokWord);
    EXPECT_EQ(t[1].text, "??001F");
}

TEST(AsmScanner, LocalLabelsArePerScopeAndLimitedTo127) {
    asmtest::AsmFixture f;
    Asm& a = f.a();
    a.CutTokens("$3 $3 $127\n");
    std::string first(a.toks[0].text);
    EXPECT_EQ(a.toks[0].kind, kTokWord);
    EXPECT_EQ(a.toks[1].text, first);
    EXPECT_NE(a.toks[2].text, first);
    EXPECT_EQ(first.substr(0, 2), "??");
    // A code label renews the set: the same $3 is another label afterwards.
    a.localStale = true;
    a.CutTokens("$3\n");
    EXPECT_NE(std::string(a.toks[0].text), first);
    a.msg = 0;
    a.CutTokens("$200\n");
    EXPECT_EQ(a.toks[0].kind, kTokLocal);
    EXPECT_EQ(a.msg, 48u);
}

} // namespace
