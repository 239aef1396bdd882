// The in-circuit engine's body reader: lookup by name and by identity, the fields and sections it
// takes, and no work copy left behind whatever the driver holds.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <utility>

#include "records/cfgcodec.h"
#include "icpbody/icpbody.h"
#include "testing/tempdir.h"

namespace {

// Exercises the body reader from lookup down to single section values. The fixture encodes the
// driver text below, writes it to a temporary folder and reads it back by name or by identity, so
// decoding, line matching and section parsing are checked together. Other tests hand plain strings
// straight to the section parsers and to the type-token mapping, with no file involved. One test
// reads a bundled driver from the binaries' folder and needs that file to be there. Expected
// values elsewhere come from positions in this text, so moving a token here breaks assertions
// further down.
const char* kDriver =
    "[Body]\ncount=4\n"
    "body1=QXA1,0,0x10,0x20,5,0x400,0x8000,8,0,0,F0000000H,16,13,14,15,16,0,1,0,,0x13,17,1,9,8,1,0,0,1,0,8,TEXT32_IS_LONG\n"
    "body2=qxa1,1\n"
    "body3=QXB2,14,0x11,0x22,0,0x800,0,0,0,0,4026531840,0\n"
    "body4=QXC3,6,0x11,0x23\n"
    "[PartialLock]\nQXA1=0x1.0x2{0x100-0x1FF},0x3.0x4{0x200}\nQXB2=0x1.0x2{0x100-0x1FF}\n"
    "[EEData]\n\n"
    "[EV_ProgrammingIndex]\nQXA1=0x15\n"
    "[Programming]\n0x13=1,2,3\n0x15=7,8,9\n"
    "[TimeTable]\n1=0,0,0,0,0,0,0,0,0,0,0,0,13,14,0x01,0,0,0,0,0,0,22,5.5,0,0,0,0x0C\n"
    "[Ignore]\nQXA1=0x20,0x0F,0x21\n"
    "[ConditionalCheck]\nQXA1=1,2,{0x10,0x11},3,0x300\n"
    "[Trim_RC]\nQXA1=1.2{3},5.6{1,2,3,4,5.6,7.8},1,2,3,4,5,6,7\n"
    "[Trim_Temperature]\nQXA1=0x12.0x3{1,2},{3,4},{5,6},7\nQXB2=7\n";

// Two separate folders keep the final count meaningful: the driver files go to dir_, while tmp_
// receives only what is created through TMPDIR and so must end up empty.
class IcpBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = dir_.Write("DriverMCU_1_1.drv", chipdata::EncodeCfgBytes(kDriver));
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    }
    void TearDown() override {
        // Runs after each fixture test, so the lookups that fail on a damaged driver are held to
        // the same rule as those that succeed.
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << "a work copy was left behind";
        ::unsetenv("TMPDIR");
    }
    bltest::TempDir dir_, tmp_;
    std::string driver_;
};

// The lower-case query matches both QXA1 and the later qxa1 line. Kind 1 shows that the first line
// won, since the type 1 of the second would give kind 2, and the name comes back as the file
// spells it.
TEST_F(IcpBodyTest, FieldsAndSectionsOfTheFirstMatchingLine) {
    auto b = icpbody::ReadIcpBodyByName("qxa1", driver_, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "QXA1");
    EXPECT_EQ(b->kind, 1u);
    EXPECT_EQ(b->programWords, 0x400u);
    EXPECT_EQ(b->optionAddress, 0x8000u);
    EXPECT_EQ(b->noDataArea, 1u);
    EXPECT_EQ(b->protection[3], 16u);
    ASSERT_EQ(b->partialLock.size(), 2u);
    // A single address in braces becomes a range of one: {0x200} gives start and end 0x200,
    // whereas the first entry has both ends written out.
    EXPECT_EQ(b->partialLock[1].start, 0x200u);
    EXPECT_EQ(b->partialLock[1].end, 0x200u);
    EXPECT_EQ(b->programmingIndex, 0x13);
    EXPECT_EQ(b->programming[2], 3);
    EXPECT_EQ(b->powerOnKey, 17);
    EXPECT_EQ(b->timeTableIndex, 1);
    EXPECT_EQ(b->timeTableFlag, 1u);
    ASSERT_TRUE(b->timeTable.has_value());
    // Items count from 1 along the row: 13 is the thirteenth value, 22 the twenty-second, 5.5 the
    // twenty-third and 0x0C the twenty-seventh.
    EXPECT_EQ(b->timeTable->item13, 13);
    EXPECT_EQ(b->timeTable->item22, 22);
    EXPECT_DOUBLE_EQ(b->timeTable->maxVoltage, 5.5);
    EXPECT_EQ(b->timeTable->item27, 0x0C);
    EXPECT_EQ(b->romWidth, 9);
    EXPECT_EQ(b->powerFlagsSet, 1u);
    EXPECT_EQ(b->propertyFlags, 8u);
    EXPECT_EQ(b->text, "TEXT32_IS_");  // ten characters fill the field
    EXPECT_EQ(b->ignore.size(), 1u);
    ASSERT_TRUE(b->conditionalCheck.has_value());
    EXPECT_EQ(b->conditionalCheck->size(), 1u);
    ASSERT_TRUE(b->trimRc.has_value());
    EXPECT_EQ(b->trimRc->entries.size(), 1u);
    EXPECT_EQ(b->trimTemperature, 7);
    // With the last argument true, the EV section's entry overrides the index on the body line:
    // 0x15 replaces 0x13, so the programming row is 7,8,9 instead of 1,2,3.
    auto ev = icpbody::ReadIcpBodyByName("QXA1", driver_, true);
    EXPECT_EQ(ev->programmingIndex, 0x15);
    EXPECT_EQ(ev->programming[0], 7);

    auto c = icpbody::ReadIcpBodyByName("QXB2", driver_, true);  // no EV entry: token 21
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, 0u);  // 14 is no engine kind
    EXPECT_EQ(c->noDataArea, 1u);
    // The PartialLock section does have a line for QXB2, so an entry there is not enough by itself
    // to fill the list.
    EXPECT_TRUE(c->partialLock.empty());
    EXPECT_FALSE(c->timeTable.has_value());
    // QXB2's line ends after twelve tokens, so it names no programming row and the bytes stay 0.
    EXPECT_EQ(c->programming[0], 0);
    EXPECT_FALSE(c->conditionalCheck.has_value());
    EXPECT_FALSE(c->trimRc.has_value());
    EXPECT_EQ(c->trimTemperature, 0);  // a value without the form
}

TEST(IcpSections, ConditionalChecksAndRcTrimming) {
    // A plus sign separates groups; within one come two numbers, a brace list, then pairs. The
    // first group's tail 3,0x300,4,5 therefore gives the pairs (3, 0x300) and (4, 5).
    auto groups = icpbody::ParseConditionalCheck("1,2,{0x10,0x11},3,0x300,4,5+255,9,{7,8},6,0x1FF+0x20,0,{},");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, 1u);
    EXPECT_EQ(groups[0].second, 2u);
    EXPECT_EQ(groups[0].words, (std::vector<uint16_t>{0x10, 0x11}));
    ASSERT_EQ(groups[0].pairs.size(), 2u);
    EXPECT_EQ(groups[0].pairs[0].value8, 3);
    EXPECT_EQ(groups[0].pairs[0].value16, 0x300);
    EXPECT_EQ(groups[0].pairs[1].value16, 5);
    EXPECT_TRUE(groups[1].words.empty());  // first number 255: the words are not read, the pairs are
    ASSERT_EQ(groups[1].pairs.size(), 1u);
    EXPECT_EQ(groups[1].pairs[0].value16, 0x1FF);
    EXPECT_EQ(groups[2].first, 0x20u);
    EXPECT_TRUE(groups[2].pairs.empty());
    // Beyond the limits the value is not read.
    std::string many;
    // The 40 groups here and the 600 words below must exceed the parser's limits; if a limit is
    // raised past them, offer more or the cut-off is no longer reached.
    for (int i = 0; i < 40; ++i) many += "1,2,{3},4,5+";
    EXPECT_EQ(icpbody::ParseConditionalCheck(many).size(), icpbody::kMaxCheckGroups);
    std::string words = "1,2,{";
    for (int i = 0; i < 600; ++i) words += std::to_string(i) + ",";
    EXPECT_EQ(icpbody::ParseConditionalCheck(words + "},1,2")[0].words.size(), icpbody::kMaxCheckWords);

    // Six items make one entry, the last two written as word.mask, so the twelve items in the
    // second brace give two entries. In the first, 5.6 yields flatMask 6 and 7.8 yields fineMask
    // 8.
    icpbody::IcpTrimRc t = icpbody::ParseIcpTrimRc(
        "1.2{3,4},5.6{0x11,0x12345,3,4,5.6,7.8,21,0x22,23,24,25.26,27.28},1,2,3,4,5,6,0x77");
    EXPECT_EQ((std::vector<uint16_t>{t.selectorWord, t.selectorMask, t.head3, t.head4, t.listWord, t.listMask}),
              (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].code, 0x11);
    // Needs more than 16 bits, so narrowing this field would lose the leading 1.
    EXPECT_EQ(t.entries[0].second, 0x12345u);
    EXPECT_EQ(t.entries[0].flatMask, 6);
    EXPECT_EQ(t.entries[0].fineMask, 8);
    EXPECT_EQ(t.entries[1].second, 0x22u);
    EXPECT_EQ(t.entries[1].fineWord, 27);
    EXPECT_EQ(t.tail[0], 1u);
    EXPECT_EQ(t.tail[6], 0x77u);
    EXPECT_EQ(icpbody::ParseIcpTrimRc("1.2{3},5.6{}").head4, 0);  // no fourth head value
}

TEST(IcpSections, TrimTemperature) {
    // One input, whether a byte is expected from it, and which; the byte column has no meaning in
    // rows that expect false.
    struct Case {
        const char* value;
        bool stored;
        uint8_t byte;
    } cases[] = {
        {"0x12.0x3{1,2},{3,4},{5,6},7", true, 7},
        {"0X12.0X3{1,2},{3,{4}},{5,6},0x1FF ; comment 9", true, 0xFF},  // nested group, low byte
        {"/* 0x1.2{3} */ 0x12 . 0x3 {1,2}, {3,4} {5,6} {8 9}", true, 0},  // a brace item reads as 0
        {"zz0x1f.x{a},{b},{c},42", true, 42},                               // a search, not a whole match
        {"0x12.0x3{1,2},{3,4},{5,6}", false, 0},                            // nothing behind the groups
        {"0x12.0x3{},{3,4},{5,6},7", false, 0},                             // an empty brace text
        {"0x12{1,2},{3,4},{5,6},7", false, 0},                              // no second number
        {"12.3{1},{2},{3},4", false, 0},                                    // no "0x"
        {"", false, 0},
        {";0x12.0x3{1},{2},{3},4", false, 0},
    };
    for (const Case& c : cases) {
        // Preset to a value no row expects, so a reader that reports success without storing
        // anything fails the comparison.
        uint8_t byte = 0xEE;
        EXPECT_EQ(icpbody::ReadTrimTemperature(c.value, &byte), c.stored) << c.value;
        if (c.stored) {
            EXPECT_EQ(byte, c.byte) << c.value;
        }
    }
    // A long value is read without deep recursion.
    std::string longValue = "0x1.2{" + std::string(3990, '5') + "},{},{},9";
    uint8_t byte = 0;
    EXPECT_TRUE(icpbody::ReadTrimTemperature(longValue, &byte));
}

TEST_F(IcpBodyTest, ByIdentityAndFailures) {
    // QXB2 shares the first number 0x11 but has 0x22 as its second, so both numbers must match.
    // The line has only four tokens and is still accepted.
    auto b = icpbody::ReadIcpBodyById(0x11, 0x23, driver_, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "QXC3");
    EXPECT_EQ(b->kind, 4u);
    EXPECT_EQ(icpbody::ReadIcpBodyById(0x11, 0x24, driver_, false), nullptr);
    EXPECT_EQ(icpbody::ReadIcpBodyByName("QXNONE", driver_, false), nullptr);
    std::string encoded = chipdata::EncodeCfgBytes(kDriver);
    std::string wrong = encoded;
    // Flips a single bit near the start, leaving the length unchanged, so this case is told apart
    // by content and not by size as the halved file could be.
    wrong[8] = static_cast<char>(wrong[8] ^ 2);
    for (const std::string& bad : {encoded.substr(0, encoded.size() / 2), wrong, std::string("plain")}) {
        std::string path = dir_.Write("bad.drv", bad);
        EXPECT_EQ(icpbody::ReadIcpBodyByName("QXA1", path, false), nullptr);
    }
}

TEST_F(IcpBodyTest, TheBundledChipsReadAsInProgspec) {
    struct Chip {
        const char* name;
        uint32_t romWords, kind, index;
    } chips[] = {{"QX48C10", 0x400, 1, 1}, {"QX48R30", 0x4000, 3, 2}, {"QX66X50", 0x8000, 1, 3}};
    for (const Chip& c : chips) {
        auto b = icpbody::ReadIcpBodyByName(c.name, bltest::BinDir() + "/DriverMCU_2026_1.drv", false);
        // A fatal assertion ends the whole test, so chips after the first one not found go
        // unchecked.
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->programWords, c.romWords) << c.name;
        EXPECT_EQ(b->kind, c.kind) << c.name;
        EXPECT_EQ(b->programmingIndex, c.index) << c.name;
    }
}

} // namespace

// The engine's body kind of a body line's type token: 14 gives no kind, unlike the programmer's
// table (drvtable), and the whole token counts.
TEST(IcpBodyKind, TheTypeToken) {
    // Several types share a kind, and 0 means none. 0x10C has the low byte 12, which alone would
    // give kind 1; expecting 0 catches a token cut down to a byte.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1},  {12, 1}, {14, 0}, {1, 2},  {2, 3},  {5, 5},    {6, 4},
                                                   {7, 7},  {8, 6},  {9, 6},  {10, 6}, {3, 0},  {4, 0},    {11, 0},
                                                   {13, 0}, {255, 0}, {0x10C, 0}};
    for (const auto& [type, kind] : cases) EXPECT_EQ(icpbody::IcpKindOf(type), kind) << type;
}
