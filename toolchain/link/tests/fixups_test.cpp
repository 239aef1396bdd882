// Fix-up values and bit fields, module finishing and the EEPROM image.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "fixups.h"
#include "lookups.h"
#include "steps.h"

namespace {

using binder::FixupBitField;
using linktest::StepState;

TEST(Fixups, FieldBitsMoveTheValueIntoTheCodeWord) {
    // The fields are, after a leading 0, the right shift, the left shift and the mask, which
    // applies between the two shifts. In the third case 1800h >> 11 is 3, the mask 3 keeps it, and
    // 3 << 14 is C000h.
    struct Case {
        FixupBitField field;
        uint32_t value;
        uint16_t bits;
    };
    const Case cases[] = {
        {{0, 0, 0, 0x07FF}, 0x1234, 0x0234},
        {{0, 8, 0, 0x001F}, 0x1F00, 0x001F},
        {{0, 11, 14, 0x0003}, 0x1800, 0xC000},  // address bits 11-12 to 14-15
        {{0, 7, 14, 0x0001}, 0x00C5, 0x4000},   // data address bit 7 to bit 14
        {{0, 0, 7, 0x0007}, 0x0005, 0x0280},    // bit number to bits 7-9
    };
    for (const Case& c : cases) EXPECT_EQ(binder::FieldBits(c.field, c.value), c.bits) << c.value;
}

// A combined DATA section placed by hand at bank 1, start 20h, so that its address, 1 x 256 + 20h
// = 120h, shows whether the bank was counted. The pointers refer to objects held by `st` and are
// good only as long as it lives.
struct Target {
    StepState st;
    binder::Module* m;
    binder::Section* data;
    binder::Fixup fixup;

    Target() {
        m = &st.AddModule("a.obj");
        data = &st.AddSection(*m, "D", "DATA", 0x24, 8);
        st.Combine();
        data->bank = 1;
        data->start = 0x20;
    }
};

TEST(Fixups, ExternalBitVariableInDataBankOne) {
    Target t;
    binder::Public bit;
    bit.value = 3;
    bit.type = 2;
    binder::External e;
    e.target = &bit;
    t.fixup.targetKind = 1;
    t.fixup.target = t.data;
    t.fixup.external = &e;
    binder::FixupMethod bitMethod{4, 5, 0, 0, {}};
    // A bit address counts eight bits to the byte: 120h x 8 = 900h, plus the public's value 3 as
    // the bit number.
    EXPECT_EQ(binder::FixupValue(t.st.ls, t.fixup, bitMethod), 0x903u);
    EXPECT_TRUE(t.fixup.applied);
    // A byte variable through a data-address method: bank x 256 + start + offset.
    bit.type = 4;
    bit.value = 5;
    binder::FixupMethod byteMethod{1, 7, 0, 0, {}};
    // The same section without the factor of eight: 100h + 20h + 5.
    EXPECT_EQ(binder::FixupValue(t.st.ls, t.fixup, byteMethod), 0x125u);
}

TEST(Fixups, BankExtractionNeedsAClassThreeMethod) {
    Target t;
    t.fixup.targetKind = 0;
    t.fixup.target = t.data;
    // Asks for the target's bank instead of its address. The class is the second number of a
    // method, and with the wrong one the link ends with exit code 1.
    t.fixup.extraction = 7;
    binder::FixupMethod class3{0, 3, 0, 0, {}};
    EXPECT_EQ(binder::FixupValue(t.st.ls, t.fixup, class3), 1u);  // a DATA bank as it is
    binder::FixupMethod class2{2, 2, 0, 0, {}};
    EXPECT_EQ(t.st.Run([&] { binder::FixupValue(t.st.ls, t.fixup, class2); }), 1);
    // Comparing with 0 requires the message to be the very first output, not just to appear
    // somewhere.
    EXPECT_EQ(t.st.out.find("Error(L1060) : Error Fixmth data is referred to by Bank Fixupp\n"), 0u) << t.st.out;
}

TEST(Fixups, CodeTargetsBeyondTheRomEndTheLink) {
    // 400h words put the last one at byte address 7FEh, where the section below is placed.
    StepState st(0x400);
    binder::Module& m = st.AddModule("a.obj");
    binder::Section& code = st.AddSection(m, "C", "CODE", 0x24, 4);
    st.Combine();
    code.bank = 0;
    code.start = 0x7FE;  // word 3FFh
    binder::Fixup f;
    f.targetKind = 8;
    f.target = &code;
    binder::FixupMethod jump{3, 1, 0, 0, {}};
    EXPECT_EQ(binder::FixupValue(st.ls, f, jump), 0x3FFu);
    // One step further is word 400h, the first past the end, so the pair of checks pins the limit
    // exactly.
    f.displacement = 1;
    EXPECT_EQ(st.Run([&] { binder::FixupValue(st.ls, f, jump); }), 1);
    EXPECT_EQ(st.out.find("Error(L1025) : Program code is too large\n"), 0u) << st.out;
}

TEST(Fixups, FixupBeforeItsDataRecordIsIllegal) {
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    m.fixupMethods.push_back({0, 3, 0, 0xFFFF, {{0, 0, 0, 0xFFFF}}});
    binder::Section& code = st.AddSection(m, "C", "CODE", 0x24, 8);
    st.Combine();
    code.bank = 0;
    binder::DataPiece piece;
    piece.section = &code;
    // The piece holds bytes 4 and 5 of the section, while the fix-up names byte 2, which would lie
    // in front of the piece's data.
    piece.offset = 4;
    piece.bytes = {0, 0};
    binder::Fixup f;
    f.position = 2;
    f.target = &code;
    EXPECT_EQ(st.Run([&] { binder::ApplyFixup(st.ls, m, piece, f); }), 1);
    EXPECT_EQ(st.out.find("Error(L1043) : Illegal Fixupp record in the file a.obj\n"), 0u) << st.out;
}

TEST(Eeprom, ImageKeepsEachPieceAtItsOffsetAndEndsWithItsSum) {
    struct Case {
        const char* what;
        uint32_t size;
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> pieces;  // offset, bytes
        std::vector<uint8_t> image;
    };
    // An image is `size` bytes, FFh where nothing was placed, followed by the 16-bit sum of them
    // all, low byte first. In the first case 1 + 2 + FFh + FFh = 201h, stored as 01h 02h.
    const Case cases[] = {
        {"one piece", 4, {{0, {1, 2}}}, {1, 2, 0xFF, 0xFF, 0x01, 0x02}},
        // An ORG gap stays unprogrammed.
        {"a gap between pieces", 4, {{0, {1}}, {3, {4}}}, {1, 0xFF, 0xFF, 4, 0x03, 0x02}},
        {"no data", 2, {}, {0xFF, 0xFF, 0xFE, 0x01}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so no sections or pieces carry over.
        StepState st;
        binder::Module& m = st.AddModule("a.obj");
        // The section is four bytes long in each case, yet the "no data" case succeeds with a size
        // of 2: without pieces, the section's length alone does not count as too much.
        binder::Section& ee = st.AddSection(m, "EE", "EEPROM", 0x24, 4);
        for (const auto& [offset, bytes] : c.pieces) {
            auto p = std::make_unique<binder::DataPiece>();
            p->section = &ee;
            p->offset = offset;
            p->bytes = bytes;
            m.pieces.push_back(std::move(p));
        }
        st.Combine();
        bool copied = false;
        auto image = binder::BuildEepromImage(st.ls, c.size, &copied);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(*image, c.image) << c.what;
        // `copied` tells an image with real data from one that is only fill; the image is returned
        // either way.
        EXPECT_EQ(copied, !c.pieces.empty()) << c.what;
    }
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    binder::Section& ee = st.AddSection(m, "EE", "EEPROM", 0x24, 4);
    auto p = std::make_unique<binder::DataPiece>();
    p->section = &ee;
    // Three bytes from offset 2 end at 5, one past the size of 4, although the piece starts inside
    // the image.
    p->offset = 2;
    p->bytes = {1, 2, 3};
    m.pieces.push_back(std::move(p));
    st.Combine();
    bool copied = false;
    EXPECT_EQ(st.Run([&] { binder::BuildEepromImage(st.ls, 4, &copied); }), 1);
    EXPECT_EQ(st.out.find("Error(L1069) : Not enough EEPROM space\n"), 0u) << st.out;
}

} // namespace
