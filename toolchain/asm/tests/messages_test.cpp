/*
 * Checks the assembler's message texts at three levels. AsmStrings loads a text by id and
 * language, MessageTexts maps a statement's message code to its text, and FormatMessageLine builds
 * the printed line from that text, the file, the line number and a name. FormatTableText fills the
 * conversions of a table text without handing it to printf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnemox/messages.h"
#include "testing/messages.h"

namespace {

using namespace mnemox;

using bltest::PrintfConversions;

TEST(AsmMessages, EnglishTextsAreExact) {
    struct Case {
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {2, "\n\t%d Errors, %d Warnings\n"},
        {3, "usage: QASM [options] source, object, listing\n\n"},
        {9, "/z\t\tdebug information\n"},
        {16, "Undefined symbol"},
        {35, "Syntax error"},
        {63, "Too many errors"},
        {65, "ROMBANK/RAMBANK should be defined before SECTION is declared"},
        {68, "Cannot be addressed directly"},
        {70, "Version 2.98"},
        {71, "QASM 2.98"},
        {72, "Error(A4001) : Incorrect command line option '%s'\n"},
        {78, "Error(A4007) : Bad instruction format file\n"},
        {81, "\"File: %-12s  Assembler  %s      Page %d"},
        {100, "Wrong number for parameters"},
        {200, "Error(A4009) : File name length exceeds 256 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(AsmStrings().Load(c.id, plat::kLangEnglish), c.text);
    }
}

TEST(AsmMessages, TranslationsKeepTheConversionsAndTheirPrefixes) {
    // Ids have gaps, so absent ones are passed over. Equal conversions matter because the same
    // arguments fill the text in whichever language is loaded.
    for (uint32_t id = 0; id <= 200; ++id) {
        if (!AsmStrings().Contains(id)) continue;
        SCOPED_TRACE(id);
        std::string en = AsmStrings().Load(id, plat::kLangEnglish);
        for (plat::LangId lang : {plat::kLangTraditionalChinese, plat::kLangSimplifiedChinese}) {
            std::string t = AsmStrings().Load(id, lang);
            EXPECT_EQ(PrintfConversions(t), PrintfConversions(en));
            // The fatal lines keep the "Error(A4xxx)" head that tools look for.
            if (en.rfind("Error(", 0) == 0) {
                // 13 characters cover the head and the space after it, as in "Error(A4001) ".
                EXPECT_EQ(t.substr(0, 13), en.substr(0, 13));
            }
        }
    }
    // The translator text is read back by the linker: the same in every language.
    EXPECT_EQ(AsmStrings().Load(71, plat::kLangTraditionalChinese), "QASM 2.98");
    // Shows that a translation was really loaded; English text in its place would pass the checks
    // above.
    EXPECT_NE(AsmStrings().Load(16, plat::kLangSimplifiedChinese), "Undefined symbol");
}

TEST(AsmMessages, StatementMessageLines) {
    MessageTexts t(plat::kLangEnglish);
    // Codes are not string ids: code 5 gives the text of id 16, code 24 that of id 35, and code
    // 1000 that of id 100.
    EXPECT_EQ(t.CodeText(5), "Undefined symbol");
    EXPECT_EQ(t.CodeText(24), "Syntax error");
    EXPECT_EQ(t.CodeText(1000), "Wrong number for parameters");
    EXPECT_EQ(FormatMessageLine(t, 5, "a.asm", 12, "X", true), "Error(A0005) a.asm 12 : Undefined symbol 'X'\n");
    // Syntax error takes no name, so the X passed in is dropped.
    EXPECT_EQ(FormatMessageLine(t, 24, "a.asm", 3, "X", true), "Error(A0024) a.asm 3 : Syntax error\n");
    EXPECT_EQ(FormatMessageLine(t, 1000, "a.asm", 3, "", false), "Warning(A1000) a.asm 3 : Wrong number for parameters\n");
    // Code 52 leaves out the line number even though 3 is passed.
    EXPECT_EQ(FormatMessageLine(t, 52, "a.asm", 3, "", false), "Error(A0052) a.asm : Too many errors\n");
    EXPECT_EQ(FormatMessageLine(t, 51, "a.asm", 0, "S", false), "Error(A0051) a.asm : Section Undefined in ROMBANK directive\n");
    EXPECT_EQ(FormatMessageLine(t, 51, "a.asm", 4, "S", true),
              "Error(A0051) a.asm 4 : Section Undefined in ROMBANK directive 'S'\n");
    EXPECT_EQ(FormatMessageLine(t, 10, "a.asm", 0, "S", false), "Error(A0010) a.asm : " + t.CodeText(10) + " 'S'\n");
    // The text set here has 202 characters; code 56 gives back 127, so long texts are cut.
    t.SetErrMessage("'" + std::string(200, 'x') + "'");
    EXPECT_EQ(t.CodeText(56).size(), 127u);
}

TEST(AsmMessages, TableTextsAreFilledWithoutPrintf) {
    EXPECT_EQ(FormatTableText("\"File: %-12s  Assembler  %s      Page %d", {"a.asm", "Version 2.98", 3}),
              "\"File: a.asm         Assembler  Version 2.98      Page 3");
    // An argument is not scanned again, so the %d put in for %s stays as it is. A conversion with
    // no argument left and the %n are copied through, and %% becomes one percent sign.
    EXPECT_EQ(FormatTableText("x %s %d %n %%", {"%d"}), "x %d %d %n %");
}

} // namespace
