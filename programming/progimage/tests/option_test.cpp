/*
 * Exercises the option objects that MakeOptionObject creates for a chip family over a pair of
 * option buffers. Setters write into optionCopy, while getters read whichever buffer they are
 * asked for, so the tests assign the copy to option before reading from there. An object works on
 * the caller's ImageAreas and sees such later assignments, which means the areas must outlive it.
 * The same facts are stored and read back across families that place them in different words.
 */
#include <gtest/gtest.h>

#include "progimage/option.h"

namespace {

using namespace progimage;

// The length is in bytes, so 64 gives 32 option words. Both buffers start equal, and the other
// areas stay empty.
ImageAreas Areas(size_t length, uint8_t fill = 0) {
    ImageAreas a;
    a.option.assign(length, fill);
    a.optionCopy.assign(length, fill);
    return a;
}

uint16_t WordOf(const std::vector<uint8_t>& b, size_t w) { return uint16_t(b[2 * w] | b[2 * w + 1] << 8); }

TEST(ProgimageOption, FamiliesPlaceTheirFacts) {
    // 40 bytes are words 0 to 19, too few for the checksum in words 20 to 23. The object is still
    // created but reports type 1, no identification and a checksum of 0; an unknown family such as
    // 33 gives no object at all.
    ImageAreas shortArea = Areas(40);
    auto nine = MakeOptionObject(shortArea, 10, 0);
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->GetChecksumType(), 1);
    EXPECT_FALSE(nine->HasIdentification());
    EXPECT_EQ(nine->GetChecksum(OptionSource::Area), 0u);
    EXPECT_EQ(MakeOptionObject(shortArea, 33, 0), nullptr);

    // The checksum goes into the high bits of words 20 to 23; their low bytes stay.
    ImageAreas a = Areas(64, 0x5A);
    auto o = MakeOptionObject(a, 10, 0);
    o->SetChecksum(2, 0xABCD);
    a.option = a.optionCopy;
    EXPECT_EQ(o->GetChecksum(OptionSource::Area), 0xABCDu);
    EXPECT_EQ(o->GetChecksumType(), 2);
    for (size_t w = 20; w <= 23; ++w) EXPECT_EQ(WordOf(a.option, w) & 0xFF, 0x5A) << w;

    // With sub 16 word 57 takes the whole checksum. With sub 0 it keeps the low 14 bits, so 0xC123
    // leaves 0x0123 there, and the top two bits, both set, go to bits 8 and 9 of word 60. Reading
    // must join them again.
    for (int sub : {16, 0}) {
        ImageAreas b = Areas(128);
        auto t31 = MakeOptionObject(b, 19, sub);
        t31->SetChecksum(1, 0xC123);
        t31->SetCrc(1, 0x8765);
        EXPECT_EQ(t31->GetChecksum(OptionSource::Copy), 0xC123u) << sub;
        EXPECT_EQ(t31->GetCrc(OptionSource::Copy), 0x8765u) << sub;
        if (sub == 16) {
            EXPECT_EQ(WordOf(b.optionCopy, 57), 0xC123);
        } else {
            EXPECT_EQ(WordOf(b.optionCopy, 57), 0x0123);
            EXPECT_EQ(WordOf(b.optionCopy, 60) >> 8 & 3, 3);
        }
    }
}

TEST(ProgimageOption, FactsRoundTripInEveryFamily) {
    struct { int family, sub; size_t length; bool crc, identification; } cases[] = {
        {10, 0, 64, true, true}, {19, 16, 128, true, true}, {20, 0, 128, true, true}, {29, 0, 128, true, true},
        {26, 0, 32, true, true}, {16, 0, 8, false, false},  {21, 0, 64, false, false}, {27, 0, 64, false, false},
    };
    for (auto& c : cases) {
        ImageAreas a = Areas(c.length);
        auto o = MakeOptionObject(a, c.family, c.sub);
        ASSERT_TRUE(o) << c.family;
        OptionFacts in;
        in.checksumType = 2;
        in.checksum = 0x1234;
        in.crc = 0xBEEF;
        in.identificationCode = 1;
        in.identification = {0x12, 0x34, 0x56};
        in.flag2 = 1;
        in.guardBit = 1;
        // The last two arguments name the guard bit's word and mask; ReadFacts below must be given
        // the same pair to find it.
        WriteFacts(*o, in, 0, 0x0001);
        a.option = a.optionCopy;
        OptionFacts out;
        ReadFacts(*o, out, true, 0, 0x0001);
        EXPECT_EQ(out.checksum, 0x1234u) << c.family;
        EXPECT_EQ(out.hasCrc != 0, c.crc) << c.family;
        if (c.crc) {
            EXPECT_EQ(out.crc, 0xBEEFu) << c.family;
        }
        EXPECT_EQ(out.hasIdentification != 0, c.identification) << c.family;
        if (c.identification) {
            EXPECT_EQ(out.identificationCode, 1) << c.family;
            EXPECT_EQ(out.identification[2], 0x56) << c.family;
        }
        EXPECT_EQ(out.guardBit, 1) << c.family;
        // These two families keep a checksum but report no type for it.
        EXPECT_EQ(out.checksumType, c.family == 21 || c.family == 27 ? -1 : 2) << c.family;
    }
}

// An identification code of -1 clears the code and keeps the three bytes, in every family that
// keeps an identification.
TEST(ProgimageOption, IdentificationCodeMinusOneKeepsTheBytes) {
    struct { int family, sub; size_t length; } cases[] = {{10, 0, 64}, {19, 16, 128}, {20, 0, 128}, {26, 0, 32}};
    for (auto& c : cases) {
        ImageAreas a = Areas(c.length);
        auto o = MakeOptionObject(a, c.family, c.sub);
        const uint8_t id[3] = {0x12, 0x34, 0x56};
        o->StoreIdentification(1, id, 3);
        o->StoreIdentification(-1, nullptr, 0);
        // Preset to a value other than the expected 0, so that a call that leaves it alone is
        // noticed.
        int code = -1;
        std::array<uint8_t, 3> bytes{};
        ASSERT_TRUE(o->GetIdentification(code, bytes)) << c.family;
        EXPECT_EQ(code, 0) << c.family;
        EXPECT_EQ(bytes, (std::array<uint8_t, 3>{0x12, 0x34, 0x56})) << c.family;
    }
}

TEST(ProgimageOption, WordsForChecksumsAndSaving) {
    ImageAreas a = Areas(64);
    auto o = MakeOptionObject(a, 10, 0);
    std::vector<uint16_t> words(32, 0xFFFF);
    // The length here is a count of words, 32, while the two Clear calls below take 64, the same
    // array in bytes.
    o->AdjustWords(words.data(), words.size(), 3, 0x0F00);
    EXPECT_EQ(words[0], 0xC0FF);
    // Word 3 is the one named in the call, and its mask bits end up set: 0xC0FF with 0x0F00 added
    // is 0xCFFF, while word 0 stays at 0xC0FF.
    EXPECT_EQ(words[3], 0xCFFF);
    EXPECT_EQ(words[16], 0);
    EXPECT_EQ(words[31], 0xFFFF);
    std::vector<uint16_t> saved(32, 0xFFFF);
    o->ClearFlag2Bit(saved.data(), 64);
    EXPECT_EQ(saved[30], 0xFEFF);
    // A plain identification (code 0) stays in a saved file; one with a code is taken out.
    o->ClearIdentificationBits(saved.data(), 64);
    EXPECT_EQ(saved[16], 0);
    EXPECT_EQ(saved[26], 0xFFFF);
    const uint8_t id[3] = {1, 2, 3};
    // The object decides by the code now stored in its areas, not by the words passed in, so the
    // same call on the same array now clears bits.
    o->StoreIdentification(1, id, 3);
    o->ClearIdentificationBits(saved.data(), 64);
    EXPECT_EQ(saved[26], 0xC0FF);
    EXPECT_EQ(saved[20], 0xDFFF);
    EXPECT_EQ(o->GetMaskList().size(), 15u);
    std::array<uint16_t, 32> defaults{};
    ImageAreas b = Areas(128);
    EXPECT_EQ(MakeOptionObject(b, 19, 0)->GetDefaultWords(defaults), 7);
    EXPECT_EQ(defaults[7], 0xFFFF);
    EXPECT_EQ(MakeOptionObject(b, 21, 0)->GetFamilyByte(), 30);
    EXPECT_EQ(MakeOptionObject(b, 24, 0)->GetFamilyByte(), 33);
}

}  // namespace
