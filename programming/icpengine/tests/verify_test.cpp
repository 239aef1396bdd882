// The engine's verification: which part of each option word is compared, how the first adapter's
// read-back is adjusted, and the texts of the first difference of each kind.
#include <gtest/gtest.h>

#include "icpengine/verify.h"

namespace {

using namespace icpengine;

// Lays each word out low byte first, the order in which the comparisons read their buffers: 0x3412
// becomes the bytes 12 34 and is reported as "3412" again.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}

// Each case passes 0xFFFF as the word's value, so the result is the mask itself: 0 for a word left
// out of the comparison, 0xFFFF for one compared whole.
TEST(Verify, WhichPartOfAnOptionWordIsCompared) {
    struct Case {
        uint16_t classCode;
        uint8_t family;
        size_t word;
        uint16_t mask;  // of 0xFFFF
    } cases[] = {
        {0, 1, 3, 0xFFFF}, {0, 1, 16, 0}, {0, 1, 31, 0xFFFF}, {0, 1, 40, 0},
        {9, 1, 8, 0}, {9, 1, 30, 0}, {9, 1, 31, 0xFFFF}, {13, 1, 7, 0xFFFF}, {0, 30, 20, 0}, {0, 32, 40, 0xFFFF},
        {0, 16, 8, 0}, {0, 16, 15, 0xFFFF}, {0, 18, 40, 0},
        {0, 21, 16, 0}, {10, 1, 21, 0}, {10, 1, 22, 0xFFFF},
    };
    for (const Case& c : cases) {
        // The null body leaves just the class code and family to decide, so these masks hold for a
        // programming file that brings no masks of its own.
        OptionRules rules{c.classCode, c.family, true, nullptr};
        EXPECT_EQ(OptionWordMask(rules, c.word, 0xFFFF), c.mask) << c.classCode << "/" << int(c.family) << " " << c.word;
    }
    icpbody::IcpBody body;
    // Set bits in an entry are bits not to compare. The first entry alone gives 0xFF0F; with the
    // second applied as well the result would be 0xFF00.
    body.ignore = {{3, 0x00F0}, {3, 0x000F}};
    icpbody::IcpTrimRc trim;
    // The second entry names word 9, yet its masks count for words 4 and 5 too: 0x0F | 0x30 = 0x3F
    // is dropped from word 4, and 0xF000 | 0x0F00 = 0xFF00 from word 5.
    trim.entries = {{0, 0, 0, 0, 4, 0x0F, 5, 0xF000}, {0, 0, 0, 0, 9, 0x30, 9, 0x0F00}};
    body.trimRc = trim;
    icpbody::ConditionalCheckGroup group;
    // Unlike the trim entries, the pairs do not add up: the first one gives 0x7FFF, both together
    // would give 0x7FFE.
    group.pairs = {{6, 0x8000}, {6, 0x0001}};
    body.conditionalCheck = std::vector<icpbody::ConditionalCheckGroup>{group};
    OptionRules rules{0, 1, true, &body};
    EXPECT_EQ(OptionWordMask(rules, 3, 0xFFFF), 0xFF0F) << "the first word-mask entry of the word";
    EXPECT_EQ(OptionWordMask(rules, 4, 0xFFFF), uint16_t(~0x3F)) << "every entry's sixth value";
    EXPECT_EQ(OptionWordMask(rules, 5, 0xFFFF), uint16_t(~0xFF00)) << "every entry's eighth value";
    EXPECT_EQ(OptionWordMask(rules, 6, 0xFFFF), 0x7FFF) << "the first pair of the word";
    // A word that no rule names comes back as it was passed in.
    EXPECT_EQ(OptionWordMask(rules, 7, 0x1234), 0x1234);
}

TEST(Verify, OptionComparison) {
    icpbody::IcpBody body;
    body.ignore = {{2, 0x00FF}};
    body.timeTable = icpbody::IcpTimeTable{1, 0, 0, 0, 0x08, 5.0};
    OptionRules rules{0, 1, false, &body};
    // Word n sits in bytes 2n and 2n + 1. The buffers hold 48 words so that words 40 to 47, which
    // the class 9 case needs, exist.
    std::vector<uint8_t> expected(2 * 48, 0), read(2 * 48, 0);
    expected[4] = 0x55;  // word 2: its low byte is not compared
    expected[30] = 1;    // word 15: not compared with byte 78's bit clear
    expected[40] = 9;    // word 20: past the compared words
    EXPECT_EQ(CompareOption(rules, expected, read), std::nullopt);
    rules.checkWord15 = true;
    // The differences in words 2 and 20 are still there, but word 15 is the first one that counts.
    // The position is the word number in hex, not the byte offset 30.
    EXPECT_EQ(CompareOption(rules, expected, read), "Verify Option error: 000FH correct=0001,read=0000\r\n");
    // Class 9 with bit 3 of the timing word leaves words 40 to 47 out as well.
    OptionRules nine{9, 1, true, &body};
    std::vector<uint8_t> e9(2 * 48, 0), r9(2 * 48, 0);
    e9[2 * 41] = 1;
    EXPECT_EQ(CompareOption(nine, e9, r9), std::nullopt);
    // Byte 15 is the high byte of word 7, hence 0200 in the text. Word 41 still differs and stays
    // unreported.
    e9[2 * 7 + 1] = 2;
    EXPECT_EQ(CompareOption(nine, e9, r9), "Verify Option error: 0007H correct=0200,read=0000\r\n");
}

// Starting from buffers full of 0xFF makes each byte that the adjustment clears stand out as 0.
// The adjustment works in place, so each set of arguments gets a fresh buffer.
TEST(Verify, ReadBackAdjustmentAndTheOtherComparisons) {
    std::vector<uint8_t> b(64, 0xFF);
    AdjustOptionReadBack(9, 1, &b);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[2 * 7 + 1], 0);
    EXPECT_EQ(b[2 * 15 + 1], 0xFF) << "word 15 keeps its high byte";
    EXPECT_EQ(b[2 * 16 + 1], 0xFF);
    std::vector<uint8_t> twelve(64, 0xFF);
    // These arguments turn the previous result round: word 7 keeps its high byte and word 16 loses
    // it. In word 31 just the high byte goes.
    AdjustOptionReadBack(12, 21, &twelve);
    EXPECT_EQ(twelve[2 * 7 + 1], 0xFF);
    EXPECT_EQ(twelve[2 * 16 + 1], 0);
    EXPECT_EQ(twelve[2 * 31 + 1], 0);
    EXPECT_EQ(twelve[2 * 31], 0xFF);

    EXPECT_EQ(CompareProgram(Words({1, 2, 0x3412}), Words({1, 2, 0x3412})), std::nullopt);
    // A read-back shorter than the expected program is not an error of its own: the absent word
    // counts as 0000 and is reported as a difference.
    EXPECT_EQ(CompareProgram(Words({1, 2, 0x3412}), Words({1, 2})), "Verify Program error: 0002H correct=3412,read=0000\r\n");
    std::vector<uint8_t> data = {1, 2, 3}, got = {1, 9, 3};
    EXPECT_EQ(CompareData(data, got, {}), "Verify EEData error: 0001H correct=02,read=09\r\n");
    // The predicate gets the byte index and returns true for a byte to leave out. An empty
    // function, as in the call before, leaves nothing out.
    EXPECT_EQ(CompareData(data, got, [](int i) { return i == 1; }), std::nullopt);
    EXPECT_EQ(CompareInitialBlock(Words({0x5A00}), Words({0x5A01})),
              "Verify Initial Block Unit Data error: 0000H correct=5A00,read=5A01\r\n");
    EXPECT_EQ(CompareVoice({0xFF, 0x10}, {0xFF, 0x11}), "Verify Voice error: 0001H correct=0010,read=0011\r\n");
}

} // namespace
