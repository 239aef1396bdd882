// The [ICE_TYPE] and [FPGA] readers on plain chip-file text.
#include "chipfile.h"

#include <gtest/gtest.h>

using namespace iceport;

// The last letter picks the base, so "101B" is 5 while plain "101" stays decimal. "1BH" is 1*16+11
// = 27: only the final letter is the radix. 0FFFFH is the largest value accepted.
TEST(ChipFileNumbers, RadixLettersAndLimits) {
    struct Case {
        const char* text;
        int value;  // -1: does not parse
    } cases[] = {
        {"101B", 5}, {"101", 101}, {"1FH", 31}, {"17O", 15}, {"1fh", 31}, {" \t0FFH  ", 255},
        {"1BH", 27}, {"0FFFFH", 0xFFFF}, {"10000H", -1}, {"", -1}, {"H", -1}, {"1G", -1},
        {"12 3", -1}, {"FF", -1}, {"2B", -1}, {"18O", -1},
    };
    for (const Case& c : cases) {
        auto v = ParseChipNumber(c.text);
        // The fallback 0x10000 lies above every expected value, so an empty result cannot pass as
        // a match.
        if (c.value < 0)
            EXPECT_FALSE(v) << c.text;
        else
            EXPECT_EQ(v.value_or(0xFFFF + 1), c.value) << c.text;
    }
}

TEST(IceTypeLines, ParseAndMatchTheBoards) {
    EXPECT_FALSE(ParseIceTypeLine("5"));
    EXPECT_FALSE(ParseIceTypeLine("5, 255")) << "no comma after the second value";
    EXPECT_FALSE(ParseIceTypeLine("5, 255, 80H, zz"));
    auto any = ParseIceTypeLine("5, 255, 80H, 255");
    // After the type and the slot 3 board come pairs: 80H,1 for the core and 31H,2 for slot 0.
    // That makes two.
    auto exact = ParseIceTypeLine("7, 0FFH, 80H, 1, 31H, 2, 9");  // the lone 9 is ignored
    auto board3 = ParseIceTypeLine("9, 44H,");
    ASSERT_TRUE(any && exact && board3);
    EXPECT_EQ(exact->pairs.size(), 2u);
    EXPECT_TRUE(board3->pairs.empty());

    hw::IceIdVersion id{};
    id.coreType = 0x80;
    id.coreVersion = 1;
    id.ioBoard[0] = {0x31, 2};
    id.ioBoard[3] = {0x44, 0};
    EXPECT_EQ(MatchIceType({*exact, *any}, id), 7);
    id.ioBoard[0].version = 3;
    EXPECT_EQ(MatchIceType({*exact, *any}, id), 5) << "the first line that fits, in file order";
    id.coreType = 0x81;
    EXPECT_EQ(MatchIceType({*exact, *any}, id), 0);
    EXPECT_EQ(MatchIceType({*exact, *any, *board3}, id), 9);
    id.ioBoard[3].type = 0x45;
    EXPECT_EQ(MatchIceType({*board3}, id), 0);
}

TEST(IceTypeLines, SectionStopsAtTheNextHeaderOrABadLine) {
    IceTypeScan s = ScanIceTypeSection("[Other]\n1, 2, 3\n  [ice_type] \r\n; note\n\n3, 255, 80H, 1 ; c\r\n"
                                       "4, 255\n5, 255, 1, 1\n");
    EXPECT_TRUE(s.found);
    EXPECT_TRUE(s.malformed);
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].type, 3);
    s = ScanIceTypeSection("[ICE_TYPE]\n3, 255, 1, 1\n[NEXT]\n4, 255, 1, 1\n");
    EXPECT_FALSE(s.malformed);
    EXPECT_EQ(s.entries.size(), 1u);
    EXPECT_FALSE(ScanIceTypeSection("[ICE_TYPES]\n3, 255, 1, 1\n").found);
}

TEST(FpgaLines, FindTheBoardsImage) {
    // The unclosed quote at 22H must not stop the search for later boards.
    const char* text = "[FPGA]\n21H, \"a;b.bit\", 5 ; comment\n22H, \"open\n23H, \"x.bit\"\n"
                       "24H, \"y.bit\", 7\n[NEXT]\n25H, \"z.bit\", 1\n";
    std::string name;
    uint16_t value = 0;
    // 1 means found, -2 a section without a match, 0 no section.
    EXPECT_EQ(ScanFpgaSection(text, 0x21, &name, &value), 1);
    EXPECT_EQ(name, "a;b.bit");
    EXPECT_EQ(value, 5);
    EXPECT_EQ(ScanFpgaSection(text, 0x23, &name, &value), -2) << "no closing comma: no match";
    EXPECT_EQ(ScanFpgaSection(text, 0x24, &name, &value), 1);
    EXPECT_EQ(ScanFpgaSection(text, 0x25, &name, &value), -2) << "past the section";
    EXPECT_EQ(ScanFpgaSection("[X]\n", 0x21, &name, &value), 0);
}

TEST(IceTypeLines, TheCBoardWithAQx46ChipFile) {
    hw::IceIdVersion id{};
    EXPECT_FALSE(IsCBoardWithQx46(id, "/chips/QX46A10.cfg"));
    // Both conditions must hold: a 'C' board in slot 2 and a QX46 file name, in either case.
    id.ioBoard[2] = {'C', 0};
    EXPECT_TRUE(IsCBoardWithQx46(id, "/chips/qx46a10.cfg"));
    EXPECT_FALSE(IsCBoardWithQx46(id, "/chips/QX46]QX48C10.cfg")) << "only the text after the last ']'";
    EXPECT_FALSE(IsCBoardWithQx46(id, "/chips/QX48C10.cfg"));
}
