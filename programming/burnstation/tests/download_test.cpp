#include "burnstation/download.h"

#include <gtest/gtest.h>

namespace burnstation {
namespace {

drvtable::DriverBody Chip(uint32_t programWords, uint32_t optionWords, uint32_t dataBytes, uint32_t voiceBytes,
                          uint8_t bodyClass = 0) {
    drvtable::DriverBody b;
    b.fields3to9[3] = programWords;
    b.fields3to9[5] = optionWords;
    b.field10 = dataBytes;
    b.fields12to16[0] = voiceBytes;
    b.bodyClass = bodyClass;
    return b;
}

TEST(DownloadImage, PartsLieAt256ByteBoundaries) {
    const struct {
        const char* what;
        drvtable::DriverBody chip;
        bool security;
        int model;
        DownloadLayout want;
    } cases[] = {
        {"program 0x300 and data 0x40", Chip(0x180, 8, 0x40, 0), false, 0, {0, 0x300, -1, 0x400, 64, 0, 0, 0x442}},
        {"0x1F0 words", Chip(0x1F0, 16, 0, 0), false, 0, {0, -1, -1, 0x400, 64, 0, 0, 0x442}},
        {"no data, no voice, 32 option words", Chip(0x400, 32, 0, 0), false, 0, {0, -1, -1, 0x800, 64, 0, 0, 0x842}},
        {"group C keeps its own option length", Chip(0x100, 8, 0, 0, 16), false, 0, {0, -1, -1, 0x200, 16, 0, 0, 0x212}},
        {"security mode starts with the data", Chip(0x400, 8, 0x20, 0), true, 0, {-1, 0, -1, 0x100, 64, 0, 0, 0x142}},
        {"voice inside for model 0", Chip(0x80, 8, 0, 0x1000), false, 0, {0, -1, 0x100, 0x1100, 64, 0x1000, 0, 0x1142}},
        {"voice apart for model 2", Chip(0x80, 8, 0, 0x1000), false, 2, {0, -1, -1, 0x100, 64, 0, 0, 0x142}},
        {"voice cut to the room", Chip(0x80, 8, 0, 0x200000), false, 0,
         {0, -1, 0x100, 0x1EFF00, 64, 0x1EFE00, 0x200000 - 0x1EFE00, 0x1EFF42}},
        {"a voice file's chip", Chip(0, 0, 0, 0), false, 0, {-1, -1, -1, -1, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DownloadLayout l = ComputeAreaLayout(c.chip, c.security, c.model == 0);
        EXPECT_EQ(l.program, c.want.program);
        EXPECT_EQ(l.data, c.want.data);
        EXPECT_EQ(l.voice, c.want.voice);
        EXPECT_EQ(l.option, c.want.option);
        EXPECT_EQ(l.optionLength, c.want.optionLength);
        EXPECT_EQ(l.voiceInImage, c.want.voiceInImage);
        EXPECT_EQ(l.voiceRest, c.want.voiceRest);
        EXPECT_EQ(l.length, c.want.length);
    }
}

uint16_t Sum(const std::vector<uint8_t>& b, size_t n) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += b[i];
    return uint16_t(s);
}

TEST(DownloadImage, BytesFillAndChecksum) {
    const drvtable::DriverBody chip = Chip(0x1F0, 32, 0, 0x100);
    CBurnData image;
    image.SetArea(Area::Program, 0x3E0, 0x11);
    image.SetArea(Area::Option, 64, 0x22);
    image.area(Area::Option)[63] = 0x1A;
    image.SetArea(Area::Voice, 0x100, 0x03);
    for (int model : {0, 1, 2}) {
        SCOPED_TRACE(model);
        DownloadLayout l;
        const std::vector<uint8_t> out = BuildDownloadImage(image, chip, model, false, &l);
        ASSERT_EQ(out.size(), l.length);
        EXPECT_EQ(out[0x3DF], 0x11);
        // 32 bytes of 0xFF after the program, before the next part at 1024.
        for (size_t i = 0x3E0; i < 0x400; ++i) ASSERT_EQ(out[i], 0xFF) << i;
        const size_t option = size_t(l.option);
        EXPECT_EQ(out[option], 0x22);
        // Byte 63 of 0x1A is sent as two zero bytes to writer models 0 and 1 only.
        EXPECT_EQ(out[option + 63], model <= 1 ? 0 : 0x1A);
        EXPECT_EQ(out[option + 62], model <= 1 ? 0 : 0x22);
        // The checksum makes the image sum to 0; other writers' separate voice enters it too.
        const uint16_t check = uint16_t(out[out.size() - 2] | out[out.size() - 1] << 8);
        const uint16_t voice = model == 0 ? 0 : uint16_t(0x100 * 3);
        EXPECT_EQ(uint16_t(Sum(out, out.size() - 2) + check + voice), 0);
    }
}

TEST(DownloadImage, TheVoiceWarningNamesTheCutAndTheUsableRange) {
    EXPECT_EQ(VoiceRestrictionText(0x200000, 0x10200, "last", "range"),
              "last 64.50K range 000000H ~ 1EFDFFH (=2M - 64.50K Bytes)");
    EXPECT_EQ(VoiceRestrictionText(0x180000, 0x100400, "last", "range"),
              "last 1.00098M range 000000H ~ 07FBFFH (=1.50M - 1.00098M Bytes)");
    EXPECT_EQ(VoiceRestrictionText(5000, 1024, "last", "range"), "last 1024 range 000000H ~ 000F87H (=5000 - 1024 Bytes)");
}

}  // namespace
}  // namespace burnstation
