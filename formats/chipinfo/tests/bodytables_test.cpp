/*
 * Checks the parsers that turn the comma-separated text of INI values into the tables of a body
 * record. The tests feed in literal strings and compare the fields; pin patterns are compared as
 * packed 32-bit words, which Step builds. Several cases go past what a record can hold and expect
 * the extra input to be cut, not the whole text refused.
 */
#include "chipinfo/bodytables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace chipinfo;

namespace {

// Packs the level into bits 0 and 1, the pin from bit 4 and the value from bit 8. Pin 7, level 0
// and value 1024 give 0x40070; a pin above 15 would run into the value.
uint32_t Step(uint32_t pin, uint32_t level, uint32_t value) { return (pin << 4) | (level & 3) | (value << 8); }

// Takes the first count entries, as the array behind them has a fixed size.
std::vector<uint32_t> Steps(const PINPATTERN& p) { return {p.steps.begin(), p.steps.begin() + p.count}; }

UnicodeIni Ini(const char* text) {
    UnicodeIni ini;
    ParseUnicodeIni(ini, text);
    return ini;
}

} // namespace

TEST(BodyTables, Tokenizers) {
    std::string t = "  a , b,c  ";
    // The token is taken off the front of t itself. When the separator does not occur, the whole
    // rest is the token and t ends up empty.
    EXPECT_EQ(TokenizeByString(t, ","), "a");
    EXPECT_EQ(t, "b,c");
    EXPECT_EQ(TokenizeByString(t, "x"), "b,c");
    EXPECT_EQ(t, "");
    std::string_view c = " a \t, b";
    // Here only the view moves on and the text stays as it is; a view that is used up gives empty
    // tokens.
    EXPECT_EQ(TokenizeByChars(c, ","), "a");
    EXPECT_EQ(TokenizeByChars(c, ","), "b");
    EXPECT_EQ(TokenizeByChars(c, ","), "");
    // Leading blanks are skipped and reading stops at the first character that is no digit, here
    // 'z' and then '{'.
    EXPECT_EQ(ParseBodyNumber(" 0x1Fz"), 0x1Fu);
    EXPECT_EQ(ParseBodyNumber("12{3"), 12u);
    EXPECT_EQ(ParseBodyNumber(""), 0u);
}

TEST(BodyTables, DefaultPatterns) {
    // With an empty [OTPTiming] the patterns come from the built-in timings.
    BODYPATTERNS b = BuildBodyPatterns(Ini("[OTPTiming]\n"));
    EXPECT_EQ(Steps(b.reset), (std::vector<uint32_t>{Step(PIN_CSB, 1, 0), Step(PIN_CLK, 1, 0), Step(PIN_VDD, 1, 0),
                                                      Step(PIN_VPP, 1, 200000), Step(PIN_VPP, 0, 2000),
                                                      Step(PIN_VPP, 2, 200000), Step(PIN_MP, 0, 0)}));
    ASSERT_EQ(b.powerOn.count, 5u);
    EXPECT_EQ(b.powerOn.steps[4], Step(PIN_MP, 0, 200000));
    ASSERT_EQ(b.dummyClock1024.count, 6u);
    // The low byte 0x70 is pin 7 at level 0 in the layout of Step, and the value is the number of
    // clocks.
    EXPECT_EQ(b.dummyClock1024.steps[5], 0x70u | (1024u << 8));
    EXPECT_EQ(b.dummyClock512.steps[5], 0x70u | (512u << 8));
    EXPECT_EQ(b.nonReset.count, 6u);

    // A [Programming] Pro_Reset replaces the reset pattern only.
    b = BuildBodyPatterns(Ini("[OTPTiming]\nVpp5=7\n[Programming]\nPro_NonReset=VDD,1,3\n"));
    EXPECT_EQ(Steps(b.nonReset), std::vector<uint32_t>{Step(PIN_VDD, 1, 3)});
    EXPECT_EQ(b.reset.count, 7u);
    EXPECT_EQ(b.reset.steps[3], Step(PIN_VPP, 1, 7));
}

TEST(BodyTables, PinPatternText) {
    // A lower-case pin name is a zero step that still counts; a trailing comma adds nothing.
    EXPECT_EQ(Steps(ParsePinPattern("VDD,1,5, clk,1,0, MP,2,9,")),
              (std::vector<uint32_t>{Step(PIN_VDD, 1, 5), 0, Step(PIN_MP, 2, 9)}));
    EXPECT_EQ(ParsePinPattern("").count, 0u);
    std::string many;
    for (int i = 0; i < 20; ++i) many += "CLK,1,0,";
    EXPECT_EQ(ParsePinPattern(many).count, PINPATTERN::kMaxSteps);  // the record holds 16 steps
}

TEST(BodyTables, MatchPatternsAndSmallEntries) {
    struct Case {
        const char* text;
        bool read;
        uint32_t bits;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"12,0xA5,0x0F,0x77", true, 12, {0xA5, 0x0F}},
        {"8,1,2", true, 8, {1}},
        {"0,1", true, 0, {}},
        {"", false, 0, {}},
        {"255,1", true, 128, {1}},  // cut to the 128 bits the record holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MATCHPATTERN m;
        ASSERT_EQ(ParseMatchPattern(c.text, &m), c.read);
        if (!c.read) continue;
        EXPECT_EQ(m.bits, c.bits);
        // Compares the listed bytes and no more: 12 bits reach into a second byte, so the third
        // number, 0x77, is outside the pattern.
        for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(m.pattern[i], c.bytes[i]);
    }
    // The second number is the value, and 0 stands in when there is none. The time table value two
    // lines down is the eighth number.
    EXPECT_EQ(ParseEeDataValue("5"), 0u);
    EXPECT_EQ(ParseEeDataValue("5, 0x20, 7"), 0x20u);
    EXPECT_EQ(ParseTimeTableValue("1,2,3,4,5,6,7,88,9"), 88u);
    // Numbers come in pairs, a byte and a 16-bit word stored low byte first: "2,0x1234" becomes 02
    // 34 12.
    EXPECT_EQ(ParseIgnoreList("1,0x00FF, 2,0x1234").bytes, (std::vector<uint8_t>{1, 0xFF, 0, 2, 0x34, 0x12}));
}

TEST(BodyTables, PartialLock) {
    PARTIALLOCKTABLE t;
    // "1.3{2,5-7}" reads as option word 1, bit 3 and pages 2, 5, 6 and 7; a range includes both
    // ends.
    ASSERT_TRUE(ParsePartialLock("1.3{2,5-7},2.0{8}", &t));
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].optionWord, 1u);
    EXPECT_EQ(t.entries[0].bit, 3u);
    EXPECT_EQ(std::vector<uint8_t>(t.entries[0].pages.begin(), t.entries[0].pages.begin() + t.entries[0].pageCount),
              (std::vector<uint8_t>{2, 5, 6, 7}));
    EXPECT_EQ(t.entries[1].pageCount, 1u);
    EXPECT_EQ(t.entries[1].pages[0], 8);
    EXPECT_FALSE(ParsePartialLock("", &t));
    // A group needs a number in front of the dot.
    EXPECT_FALSE(ParsePartialLock(".3{1}", &t));
    ASSERT_TRUE(ParsePartialLock("1.1{0-255}", &t));
    EXPECT_EQ(t.entries[0].pageCount, PARTIALLOCKENTRY::kMaxPages);  // 32 pages at most
    std::string groups;
    for (int i = 0; i < 300; ++i) groups += "1.1{1},";
    ASSERT_TRUE(ParsePartialLock(groups, &t));
    EXPECT_EQ(t.entries.size(), PARTIALLOCKTABLE::kMaxEntries);
}

TEST(BodyTables, ConditionalCheck) {
    CONDCHECKTABLE t;
    ASSERT_TRUE(ParseConditionalCheck("1,2,{10,20},3,0x100,4,5+255,6,{7,8},9,10+", &t));
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].first, 1u);
    EXPECT_EQ(t.entries[0].second, 2u);
    EXPECT_EQ(t.entries[0].values, (std::vector<uint16_t>{10, 20}));
    // '+' closes a group. Behind the braces a byte and a 16-bit word alternate, low byte first:
    // "3,0x100" becomes 03 00 01 and "4,5" becomes 04 05 00.
    EXPECT_EQ(t.entries[0].pairs, (std::vector<uint8_t>{3, 0x00, 0x01, 4, 5, 0}));
    EXPECT_TRUE(t.entries[1].values.empty());  // first number 255: no value list
    EXPECT_EQ(t.entries[1].pairs, (std::vector<uint8_t>{9, 10, 0}));
    EXPECT_FALSE(ParseConditionalCheck("", &t));
    std::string groups;
    for (int i = 0; i < 40; ++i) groups += "1,2,{3},4,5+";
    ASSERT_TRUE(ParseConditionalCheck(groups, &t));
    EXPECT_EQ(t.entries.size(), CONDCHECKTABLE::kMaxEntries);
}

TEST(BodyTables, TrimRc) {
    TRIMRCTABLE t;
    // The first braces hold the two head numbers. In the second ones a record is four numbers and
    // two word.mask pairs, so "10,11,12,13,1.0x80,2.0x40" is the first entry. Seven numbers follow
    // as the tail.
    ASSERT_TRUE(ParseTrimRc("1.2{3,4},5.6{10,11,12,13,1.0x80,2.0x40,20,21,22,23,3.1,4.2,},71,72,73,74,75,76,77", &t));
    EXPECT_EQ(t.selectorWord, 1);
    EXPECT_EQ(t.selectorMask, 2);
    EXPECT_EQ(t.head3, 3);
    EXPECT_EQ(t.head4, 4);
    EXPECT_EQ(t.listWord, 5);
    EXPECT_EQ(t.listMask, 6);
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].fourth, 13u);
    EXPECT_EQ(t.entries[0].flatMask, 0x80);
    EXPECT_EQ(t.entries[0].fineWord, 2);
    EXPECT_EQ(t.entries[1].code, 20);
    EXPECT_EQ(t.entries[1].fineMask, 2);
    EXPECT_EQ(t.tail, (std::array<uint32_t, 7>{71, 72, 73, 74, 75, 76, 77}));
    // The same table is used again: head4 was 4 and there were two entries, so 0 and an empty list
    // show that the parser clears old values.
    ASSERT_TRUE(ParseTrimRc("1.2{3},5.6{},7", &t));
    EXPECT_EQ(t.head4, 0);
    EXPECT_TRUE(t.entries.empty());
    EXPECT_FALSE(ParseTrimRc("  ", &t));
}
