// The message table and the front end's reports: line formats, the error limit, syntax errors.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/messages.h"
#include "kcc/error.h"
#include "kcc/lex.h"
#include "kcc/output.h"
#include "support.h"

namespace {

// Compares the texts character by character, with their line ends, since reports add none of their
// own where a text lacks one. Besides the printf conversions there are some of the front end's
// own: the reports below show %w as a source position and %k as a token.
TEST(MessageTableTest, TextsInTheirOwnWords) {
    struct Case {
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {2, "\n\t%d Errors\n"},
        {11, "\"\""},
        {68, "\"File: %-12s  Varnel Cross-Assembler  %s      Page %d"},
        {80, "Error(A4009) : Out of memory\n"},
        {100, "Unterminated conditional in #include"},
        {150, "#warning directive: %r"},
        {211, "redeclaration of '%s' previously declared at %w\n"},
        {255, "syntax error; found"},
        {256, " expecting `%k'\n"},
        {285, "illegal character `\\0%o'\n"},
        {309, "the value '%d' of the argument exceeds the maximum '263690'\n"},
        {437, "vecotr 0x%X is used\n"},
        {449, "RAM-space limit exceeded"},
        {503, "Insufficient memory for constant\n"},
        {610, "Character constant taken as not signed"},
        {731, "missing \\\" in preprocessor line\n"},
        {763, "Unary minus operator applied to unsigned variables, the result still unsigned\n"},
        {800, "The function called by ISR should be written in assembly\n"},
        {911, "the size of array of pointer to function is more than 255 bytes "},
        {1000, "internal error\n"},
        {1010, "total array size can not exceed 256 bytes"},
        {1015, "nesting too deep\n"},
        {2014, "No batch file name"},
        {2015, "Batch file %s open error"},
        {2016, "const varibale shoud be initialized\n"},
        {912, "Unable to write output file %s"},
        {2017, "Write output %s file error\n"},
        {2018, "Invalid option %s"},
        {2019, "Output file %s would replace a source file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(kcc::LoadMessageText(c.id, 1024), c.text);
        // The same text must come back when this language is asked for, so the entries in this
        // list read alike in both.
        EXPECT_EQ(kcc::MessageTable().Load(c.id, plat::kLangTraditionalChinese), c.text);
    }
    // Gaps of the list stay empty.
    for (uint32_t id : {1u, 69u, 106u, 129u, 203u, 442u, 605u, 707u, 740u, 1021u})
        EXPECT_EQ(kcc::LoadMessageText(id), "") << id;
    // The exact number of entries; adding or removing a message means changing it here.
    EXPECT_EQ(kcc::MessageTable().size(), 409u);
}

// Arguments are passed in the order of the original text. A translation that swapped, say, %s and
// %d would read a string as a number.
TEST(MessageTableTest, TranslationsKeepTheConversionsInOrder) {
    bltest::ExpectTranslationsKeepConversions(kcc::MessageTable(), 3000);
}

TEST(MessageTableTest, LongTextsAreCutToTheirBuffer) {
    // The size counts the terminating zero as in a C buffer, so 20 leaves 19 characters. A size of
    // 0 gives an empty string.
    EXPECT_EQ(kcc::LoadMessageText(763, 20), "Unary minus operato");
    EXPECT_EQ(kcc::LoadMessageText(763, 0), "");
}

TEST(ReportTest, ErrorAndWarningLines) {
    kcctest::FrontEnd fe("#line 12 \"main.c\"\nx\n");
    // The #line directive takes effect as the scanner reads on, so a token must be fetched before
    // the reports can show main.c 12.
    kcc::GetToken();
    kcc::CcSourcePos first{"main.c", 0, 5};
    // The first number is the code printed in brackets, the second selects the text. The third
    // member of the position is its line, so first prints as "main.c 5".
    kcc::ErrorById(2011, 211, "x", first);
    // A null type prints as void.
    kcc::WarningById(4016, 717, nullptr, "y");
    kcc::ErrorById(0, 1000);
    // Without a file name the report shows the bare line number, here 0.
    kcc::SetCurrentPosition({"", 0, 0});
    kcc::ErrorById(6006, 1007);
    // Errors have a blank before the colon and warnings have none. Tools that parse these lines
    // depend on such details.
    EXPECT_EQ(fe.Messages(),
              "Error(C2011) main.c 12 : redeclaration of 'x' previously declared at main.c 5\n"
              "Warning(W4016) main.c 12: static `void y' is not referenced\n"
              "Error(C0) main.c 12 : internal error\n"
              "Error(C6006) 0 : Statement is not supported yet - fatal( ) \n");
    // Errors and warnings are counted apart, and an error with code 0 counts like the others.
    EXPECT_EQ(kcc::ErrorCount(), 3);
    EXPECT_EQ(kcc::WarningCount(), 1);
}

TEST(ReportTest, TheErrorPastTheLimitEndsTheRun) {
    kcctest::FrontEnd fe("x\n");
    // Starts one below the limit, so the next error is the last one printed normally.
    kcc::SetErrorCount(199);
    kcc::ErrorById(2007, 207);  // the 200th is printed
    EXPECT_EQ(kcc::ErrorCount(), 200);
    // The next error is not printed itself. "too many errors" takes its place, the run is left by
    // an exception, and the count stays at 200.
    EXPECT_THROW(kcc::ErrorById(2007, 207), kcc::RunAbort);
    EXPECT_EQ(kcc::ErrorCount(), 200);
    EXPECT_EQ(fe.Messages(), "Error(C2007) 0 : missing identifier\nError(C2050) 0 : too many errors\n");
    // Warnings have no limit.
    kcc::WarningById(4001, 701);
    // Reporting still works after the abort, and a warning is counted although the error limit has
    // been reached.
    EXPECT_EQ(kcc::WarningCount(), 1);
}

// The internal failure leaves by an exception as well, so a caller can clean up and a test can
// catch it.
TEST(ReportTest, FatalInternal) {
    kcctest::FrontEnd fe("x\n");
    EXPECT_THROW(kcc::FatalInternal("_kids"), kcc::RunAbort);
}

TEST(SyntaxErrorTest, ExpectAndPrintToken) {
    struct Case {
        const char* src;
        int expect;
        const char* messages;
    };
    // Names, numbers and punctuation print between ` and ', while constants keep their own quotes.
    // A control character in a string prints in octal, so a tab (9) becomes \11. A string is cut
    // after 20 characters and then shows dots instead of its closing quote.
    const Case cases[] = {
        {"x", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found `x' expecting `;'\n"},
        {"12", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found `12' expecting `;'\n"},
        {"'a'", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found 'a' expecting `;'\n"},
        {"\"tab\there\"", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found \"tab\\11here\" expecting `;'\n"},
        {"\"a string longer than twenty\"", kcc::kTokSemi,
         "Error(C2049) 1 : syntax error; found \"a string longer than ... expecting `;'\n"},
        {"++", kcc::kTokRParen, "Error(C2049) 1 : syntax error; found \"++\" expecting `)'\n"},
        {"@ 5", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found @ expecting `;'\n"},
        {"{", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found `{' expecting `;'\n"},
        {"", kcc::kTokSemi, "Error(C2049) 1 : syntax error; found `end of input' expecting `;'\n"},
        {";", kcc::kTokSemi, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        kcctest::FrontEnd fe(std::string(c.src) + "\n");
        // Expect compares with the current token, so one has to be read first. A match, as in the
        // last row, prints nothing.
        kcc::GetToken();
        kcc::Expect(c.expect);
        EXPECT_EQ(fe.Messages(), c.messages);
    }
}

TEST(SyntaxErrorTest, SkippingPrintsEightTokensThenUpTo) {
    {
        kcctest::FrontEnd fe("a b c d e f g h i j k l ; m\n");
        kcc::GetToken();
        const char stop[] = {static_cast<char>(77), 0};  // statement starters: ';' among them
        // Skips until the wanted token or one of a kind in the stop list. Of the twelve names
        // skipped here eight are printed, then dots and the token that ended the skip.
        kcc::SkipTo(kcc::kTokRBrace, stop);
        EXPECT_EQ(fe.Messages(), "Error(C2051) 1 : skipping `a' `b' `c' `d' `e' `f' `g' `h' ... up to `;'\n");
        // The token that stopped the skip stays current, so the caller can go on parsing from it.
        EXPECT_EQ(kcc::CurrentCode(), kcc::kTokSemi);
    }
    {
        kcctest::FrontEnd fe("a b }\n");
        kcc::GetToken();
        // Test reports the mismatch first and then skips. With an empty stop list it runs on to
        // the brace, and since few tokens were skipped the message has no "up to" part.
        kcc::Test(kcc::kTokRBrace, "");
        EXPECT_EQ(fe.Messages(), "Error(C2049) 1 : syntax error; found `a' expecting `}'\n"
                                 "Error(C2051) 1 : skipping `a' `b'\n");
        EXPECT_EQ(kcc::CurrentCode(), kcc::kTokEoi);  // the } was taken
    }
    {
        kcctest::FrontEnd fe("");
        kcc::GetToken();
        // At the end of input there is nothing to skip: the call returns without a message instead
        // of looking for a brace that can't come.
        kcc::SkipTo(kcc::kTokRBrace, "");
        EXPECT_EQ(fe.Messages(), "");
    }
}

} // namespace
