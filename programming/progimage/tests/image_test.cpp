/*
 * Checks the image buffers that CreateAreas lays out from a body record, how CopyAreaData moves
 * data between buffers of different sizes, and the lookups from writer flags to kinds and groups.
 * The sizes in the body record count words for program and option memory and bytes for the data
 * and fourth areas. The lookups are plain functions of their arguments and need no image.
 */
#include <gtest/gtest.h>

#include "progimage/imagebase.h"

namespace {

using namespace progimage;

// The blank value 0x5A differs from both 0 and 0xFF, so a data area filled with it must have taken
// it from the body.
BodyRecord Record(uint32_t romWords, uint32_t optionWords, uint32_t eepromSize, uint32_t extraSize) {
    BodyRecord r;
    r.head.romWords = romWords;
    r.head.optionWords = optionWords;
    r.head.chipKind = 15;
    r.head.eepromSize = eepromSize;
    r.head.eepromBlank = 0x5A;
    r.head.extraSize = extraSize;
    r.head.romAddress = 0;
    r.head.optionAddress = 0x8000;
    r.head.eepromAddress = 0x40000000;
    return r;
}

TEST(ProgimageImage, AreasFromTheBodyAndTheirCopies) {
    // 0x400 program words make 0x800 bytes and 8 option words make 16; the second argument comes
    // back as programUsed.
    ImageAreas a = CreateAreas(Record(0x400, 8, 0, 4), true);
    EXPECT_EQ(a.program.size(), 0x800u);
    EXPECT_EQ(a.option.size(), 16u);
    EXPECT_EQ(a.optionCopy.size(), 16u);
    EXPECT_TRUE(a.data.empty());
    EXPECT_EQ(a.dataUsed, 0u);
    EXPECT_EQ(a.programUsed, 1u);
    EXPECT_EQ(a.fourth, std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(a.optionStart, 0x8000u);
    ImageAreas unmarked = CreateAreas(Record(0x400, 8, 3, 0), false);
    EXPECT_EQ(unmarked.programUsed, 0u);
    EXPECT_EQ(unmarked.data, std::vector<uint8_t>(3, 0x5A));

    // A larger source fills only the destination's size; its option bytes reach both option buffers.
    ImageAreas big = CreateAreas(Record(0x800, 8, 0, 0), true);
    big.program.assign(big.program.size(), 0x11);
    big.option.assign(16, 0x22);
    big.optionCopy.assign(16, 0x33);
    CopyAreaData(big, a);
    EXPECT_EQ(a.program, std::vector<uint8_t>(0x800, 0x11));
    EXPECT_EQ(a.option, std::vector<uint8_t>(16, 0x22));
    EXPECT_EQ(a.optionCopy, std::vector<uint8_t>(16, 0x22));
    EXPECT_EQ(a.fourth, std::vector<uint8_t>(4, 0xFF));
}

TEST(ProgimageImage, WriterFlagsKindsAndItemSizes) {
    struct { uint32_t flag; int kind, group; } flags[] = {
        {0x1, 2, 1},   {0x2, 1, 0},     {0x4, 5, 3},      {0x8, 8, 1},      {0x20, 7, 4},    {0x40, 11, 6},
        {0x100, 4, 5}, {0x200, 3, 6},   {0x800, 6, 7},    {0x1000, 9, 8},   {0x4000, 12, 7}, {0x8000, 10, 6},
        {0x20000, 13, 6}, {0x10000, 0, 7}, {0x3, 0, 0},   {0x400, 0, 2},
    };
    for (auto& f : flags) {
        // A value with two flags, such as 0x3, has neither kind nor group; 0x400 has group 2 but
        // no kind.
        EXPECT_EQ(KindForWriterFlag(f.flag), f.kind) << std::hex << f.flag;
        EXPECT_EQ(WriterFlagGroup(f.flag), f.group) << std::hex << f.flag;
    }
    EXPECT_EQ(WriterGroupFlags(7), 0x4800u | 0x10000u);
    EXPECT_EQ(WriterGroupFlags(9), 0u);
    // The bundled chips' writers (0x1A07): one flag of group 8 is left, two of group 1.
    EXPECT_EQ(KindForHostWriter(0x2000, 0x1A07), 9);
    // Flags 0x1 and 0x8 share group 1. 0x1A07 contains just 0x1 of them, so the answer is that
    // flag's kind, 2; 0x1A0F contains both, the choice is open and the answer is 0.
    EXPECT_EQ(KindForHostWriter(0x8, 0x1A07), 2);
    EXPECT_EQ(KindForHostWriter(0x8, 0x1A0F), 0);

    struct { int id, sub; uint32_t size; } items[] = {
        {3, 0, 2}, {34, 0, 2}, {17, 0, 4}, {21, 0, 1}, {25, 0, 4}, {26, 0, 1000}, {27, 0, 15}, {30, 0, 0},
        {31, 2, 2}, {31, 3, 1}, {31, 4, 2032}, {31, 5, 0}, {39, 0, 1}, {40, 0, 0},
    };
    for (auto& i : items) EXPECT_EQ(ItemSize(i.id, i.sub), i.size) << i.id << " " << i.sub;
}

}  // namespace
