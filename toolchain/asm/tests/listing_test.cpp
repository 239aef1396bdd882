#include <gtest/gtest.h>

#include <string>

#include "mnemox/listing.h"
#include "testing/tempdir.h"

namespace {

using namespace mnemox;

TEST(AsmListing, LineLayoutAndContinuations) {
    CodeColumn none;
    EXPECT_EQ(FormatListingLine(12, 0x1A, none, ' ', ' ', "NOP\n"), "  12  001A              NOP\n");
    CodeColumn one;
    one.Add(0x0F12);
    EXPECT_EQ(FormatListingLine(3, 0, one, 'R', '2', "x\n"), "   3  0000  0F12     R2 x\n");
    CodeColumn ten;
    ten.SetBytes(true);
    for (uint16_t i = 1; i <= 10; ++i) ten.Add(i);
    EXPECT_EQ(FormatListingLine(1, 0, ten, ' ', ' ', "DB\n"),
              "   1  0000  01 02       DB\n"
              "            03 04 05 06 07 08 09 0A\n");
    CodeColumn dup;
    dup.SetBytes(true);
    dup.OpenRepeat(5);
    dup.Add(1);
    dup.Add(2);
    dup.CloseRepeat();
    dup.Add(9);
    EXPECT_EQ(FormatListingLine(2, 4, dup, ' ', 'C', "D\n"),
              "   2  0004  0005[     C D\n"
              "            01 02\n"
              "            ]\n"
              "            09\n");
    CodeColumn later;
    later.Add(0x1111);
    later.OpenRepeat(2);
    later.Add(0x2222);
    later.CloseRepeat();
    EXPECT_EQ(FormatListingLine(99999, 0x12345, later, ' ', ' ', "W"),
              "99999  2345  1111        W\n"
              "            0002[\n"
              "            2222\n"
              "            ]\n");
}

TEST(AsmListing, TheValueTableHasAFixedSize) {
    CodeColumn c;
    size_t n = 0;
    while (c.Add(static_cast<uint16_t>(n))) ++n;
    EXPECT_EQ(n + 2, CodeColumn::kMaxEntries);  // the group's repeat and item counts take two
    EXPECT_FALSE(c.OpenRepeat(2));
}

TEST(AsmListing, PagesStartEveryPageLengthLines) {
    bltest::TempDir dir;
    ListingFile f;
    ASSERT_TRUE(f.Open(dir / "p.lst"));
    f.Configure("\"File: %-12s  Assembler  %s      Page %d", "p.asm", "V", 10);
    for (int i = 1; i <= 21; ++i) ASSERT_TRUE(f.Line("l" + std::to_string(i) + "\n"));
    // Nothing is in place before the commit.
    EXPECT_EQ(dir.Read("p.lst"), "");
    ASSERT_TRUE(f.Summary(2, 1));
    ASSERT_TRUE(f.Commit());
    std::string t = dir.Read("p.lst");
    const std::string h1 = "\"File: p.asm         Assembler  V      Page 1\n\n";
    EXPECT_EQ(t.substr(0, h1.size() + 3), h1 + "l1\n");
    EXPECT_NE(t.find("l10\n\f\"File: p.asm         Assembler  V      Page 2\n\nl11\n"), std::string::npos);
    EXPECT_NE(t.find("l20\n\f\"File: p.asm         Assembler  V      Page 3\n\nl21\n"), std::string::npos);
    EXPECT_TRUE(t.ends_with("l21\n\n\n        2 Errors, 1 Warnings")) << t;
}

} // namespace
