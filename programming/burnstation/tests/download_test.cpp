/*
 * Pins down the bytes sent to a writer: where the parts of the image lie, how gaps, option bytes
 * and checksums are filled, and what changes with writer model, firmware and security mode.
 * Several tests describe a chip with Chip(), fill the areas of a CBurnData and check the output of
 * BuildDownloadImage, using the DownloadLayout it hands back to find the parts. The security
 * transform, lock map, address lookup and voice warning are called directly. The tests share no
 * state, and the expected offsets are literal, so a change of layout must be made here too.
 */
#include "burnstation/download.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace burnstation {
namespace {

// Program and option sizes are in 16-bit words, data and voice sizes in bytes: 0x180 program words
// take 0x300 bytes of the image.
drvtable::DriverBody Chip(uint32_t programWords, uint32_t optionWords, uint32_t dataBytes, uint32_t voiceBytes,
                          uint8_t bodyClass = 0) {
    drvtable::DriverBody b;
    b.romWords = programWords;
    b.optionWords = optionWords;
    b.eepromSize = dataBytes;
    b.extraSize = voiceBytes;
    b.bodyClass = bodyClass;
    return b;
}

TEST(DownloadImage, PartsLieAt256ByteBoundaries) {
    const struct {
        const char* what;
        drvtable::DriverBody chip;
        bool security;
        int model;
        // In order: offsets of program, data, voice and option, then option length, voice bytes
        // inside, voice bytes left over and total length; -1 marks a part not in the image. In the
        // first row the program ends at 0x300, already a boundary, so the data starts there; it
        // ends at 0x340, the option part moves up to 0x400, and 64 option bytes plus a 2-byte
        // checksum give 0x442.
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
        // The last argument says whether the voice travels inside the image. In the cut case it
        // starts at 0x100 and 0x1EFE00 bytes fit, so 0x10200 of the 0x200000 are left over.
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

// Adds the first n bytes modulo 65536; callers stop before the stored checksum and add that as a
// 16-bit word, not as two bytes.
uint16_t Sum(const std::vector<uint8_t>& b, size_t n) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += b[i];
    return uint16_t(s);
}

TEST(DownloadImage, BytesFillAndChecksum) {
    // 0x1F0 words end at 0x3E0, short of a boundary on purpose, so that there is a gap whose fill
    // can be checked.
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
        // The offset must come from the layout: with the 0x100 voice bytes inside, model 0 has its
        // option part at 0x500, the other two at 0x400.
        const size_t option = size_t(l.option);
        EXPECT_EQ(out[option], 0x22);
        // Byte 63 of 0x1A is sent as two zero bytes to writer models 0 and 1 only.
        EXPECT_EQ(out[option + 63], model <= 1 ? 0 : 0x1A);
        EXPECT_EQ(out[option + 62], model <= 1 ? 0 : 0x22);
        // The checksum makes the image sum to 0; other writers' separate voice enters it too.
        const uint16_t check = uint16_t(out[out.size() - 2] | out[out.size() - 1] << 8);
        // For model 0 the voice bytes are already in the sum over the image, so adding them again
        // would count them twice.
        const uint16_t voice = model == 0 ? 0 : uint16_t(0x100 * 3);
        EXPECT_EQ(uint16_t(Sum(out, out.size() - 2) + check + voice), 0);
    }
}

TEST(DownloadImage, OptionBitsTheWriterSetsItselfAreCleared) {
    // Bits 8-13 of words 20-29 by writer model and option words; the ignored bits unless write IC
    // protection is on.
    const struct {
        int model;
        uint32_t optionWords;
        int32_t firmware;
        bool writeProtection, cleared, ignoredCleared;
    } cases[] = {
        {1, 32, 0, false, true, true},   {0, 32, 0, false, true, true},   {0, 64, 0, false, false, true},
        {1, 64, 0, false, true, true},   {3, 32, 0, false, false, true},  {5, 32, 0x0A07, false, false, true},
        {5, 32, 0xE000, false, true, true}, {2, 16, 0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << ", " << c.optionWords << " words");
        drvtable::DriverBody chip = Chip(0x80, c.optionWords, 0, 0);
        chip.ignore = {{3, 0x00F0}};
        CBurnData image;
        // The area holds at least 64 bytes even for 16 option words; 64 words need 128. All bits
        // start set, so a cleared bit shows.
        image.SetArea(Area::Option, std::max<uint32_t>(64, 2 * c.optionWords), 0xFF);
        DownloadSettings settings;
        settings.firmwareVersion = c.firmware;
        settings.writeProtection = c.writeProtection;
        DownloadLayout l;
        const std::vector<uint8_t> out = BuildDownloadImage(image, chip, c.model, false, &l, settings);
        const uint8_t* option = out.data() + l.option;
        // Words 20-29 lie beyond the options of a 16-word chip, so these bytes are checked from 32
        // words up.
        if (c.optionWords >= 32) {
            // The high byte of word 25 holds bits 8-15; clearing bits 8-13 turns 0xFF into 0xC0.
            // Word 30 is the first one past the range and must stay whole.
            EXPECT_EQ(option[2 * 25 + 1], c.cleared ? 0xC0 : 0xFF);
            EXPECT_EQ(option[2 * 30 + 1], 0xFF);
        }
        // The ignore entry names word 3 and mask 0x00F0, so the low byte goes from 0xFF to 0x0F.
        EXPECT_EQ(option[2 * 3], c.ignoredCleared ? 0x0F : 0xFF);
    }
}

TEST(DownloadImage, ABootLoaderKeptApartGoesBackInFront) {
    const drvtable::DriverBody chip = Chip(0x400, 8, 0, 0);
    CBurnData image;
    image.SetArea(Area::Program, 0x800, 0x11);  // the program less its block, the tail zero
    std::fill_n(image.area(Area::Program) + 0x400, 0x400, 0);
    DownloadSettings settings;
    // The 0x400 boot bytes push the program up by as much, and the zero tail drops out, so the
    // image's program part keeps its 0x800 bytes.
    settings.bootBytes = 0x400;
    settings.bootBlock.assign(0x400, 0xB0);
    for (bool security : {false, true}) {
        SCOPED_TRACE(security);
        DownloadLayout l;
        const std::vector<uint8_t> out = BuildDownloadImage(image, chip, 0, security, &l, settings);
        if (security) {
            EXPECT_EQ(l.program, -1);  // the program travels transformed, apart
            continue;
        }
        EXPECT_EQ(out[0], 0xB0);
        EXPECT_EQ(out[0x3FF], 0xB0);
        EXPECT_EQ(out[0x400], 0x11);
        EXPECT_EQ(out[0x7FF], 0x11);
    }
    // A voice or data file travels as its checksum alone.
    settings = {};
    settings.voiceFile = true;
    image.SetArea(Area::Voice, 4, 0x10);
    EXPECT_EQ(BuildDownloadImage(image, chip, 0, false, nullptr, settings), (std::vector<uint8_t>{0, 0}));
    // Four voice bytes of 0x10 sum to 0x40, and 0x10000 - 0x40 is 0xFFC0, sent low byte first.
    // Model 0 gets a zero checksum instead.
    EXPECT_EQ(BuildDownloadImage(image, chip, 2, false, nullptr, settings), (std::vector<uint8_t>{0xC0, 0xFF}));
}

TEST(DownloadImage, TheSecurityModeTransformIsUndoneByTheWriter) {
    for (uint32_t width : {14u, 15u, 16u}) {
        for (uint32_t romType : {16u, 32u, 64u, 0u}) {
            SCOPED_TRACE(testing::Message() << width << " bits, ROM type " << romType);
            drvtable::DriverBody chip = Chip(0x400, 8, 0, 0);
            chip.programProtectOffset = romType;
            chip.romWidth = uint8_t(width);
            std::vector<uint8_t> program(0x800, 0);
            // The pattern also sets bits above the 14th in some words, so the round trip must keep
            // them at each width. The last 0x200 bytes stay zero, so the 0x100 bytes displaced by
            // the boot block carry no data.
            for (size_t i = 0x200; i < 0x600; ++i) program[i] = uint8_t(i * 5 + 1);
            const std::vector<uint8_t> boot(0x100, 0x42);
            const std::vector<uint8_t> sent = TransformProgram(program.data(), 0x800, chip, boot);
            ASSERT_EQ(sent.size(), 0x802u);
            EXPECT_NE(std::vector<uint8_t>(sent.begin(), sent.end() - 2), program);
            std::vector<uint8_t> expected = boot;
            expected.insert(expected.end(), program.begin(), program.end() - 0x100);
            EXPECT_EQ(UntransformProgram(sent, chip), expected);
            std::vector<uint8_t> damaged = sent;
            // One flipped bit breaks the trailing checksum, and the inverse reports that with an
            // empty result.
            damaged[7] ^= 1;
            EXPECT_TRUE(UntransformProgram(damaged, chip).empty());
        }
    }
    // The key is the program word width's, whatever the lock mask beside it: a 14-bit chip's word
    // comes out as (2A5CH xor word) + 0137H, in the first block, which travels last.
    {
        drvtable::DriverBody chip = Chip(0x400, 8, 0, 0);
        chip.romWidth = 14;
        chip.programProtectMask = 0x80;
        std::vector<uint8_t> program(0x800, 0);
        program[0] = 0x34;
        program[1] = 0x12;
        const std::vector<uint8_t> sent = TransformProgram(program.data(), 0x800, chip, {});
        ASSERT_EQ(sent.size(), 0x802u);
        // 0x2A5C xor 0x1234 is 0x3868, plus 0x0137 is 0x399F: 0x9F is expected at 0x7C0 and 0x39
        // at 0x7C1, the start of the last 64-byte block.
        const uint16_t want = uint16_t((0x2A5C ^ 0x1234) + 0x0137);
        EXPECT_EQ(sent[0x800 - 64], uint8_t(want));
        EXPECT_EQ(sent[0x800 - 63], uint8_t(want >> 8));
    }
    // A block of zero words stays zero.
    drvtable::DriverBody chip = Chip(0x40, 8, 0, 0);
    std::vector<uint8_t> zero(0x80, 0);
    const std::vector<uint8_t> sent = TransformProgram(zero.data(), 0x80, chip);
    // The checksum of zeros is zero too, so the whole buffer can be tested, its last two bytes
    // included.
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](uint8_t b) { return b == 0; }));
}

TEST(DownloadImage, LockMapAndWriterAddresses) {
    drvtable::DriverBody chip = Chip(0x400, 8, 0x40, 0x1000);
    // The first two numbers of an entry are option word and bit: word 1, bit 3 sets 0x08 in byte
    // 2. Word 33 would fall at byte 66, past the 32 words of the map, and must not wrap round to
    // word 1.
    chip.partialLock = {{1, 3, 112, 127}, {5, 0, 0, 3}, {33, 1, 0, 0}, {2, 9, 0, 0}};
    const std::vector<uint8_t> map = BuildLockMap(chip);
    ASSERT_EQ(map.size(), 66u);
    EXPECT_EQ(map[2], 0x08);
    EXPECT_EQ(map[10], 0x01);
    EXPECT_EQ(map[4], 0);  // bit 9 sets nothing
    EXPECT_EQ(uint16_t(Sum(map, 64) + (map[64] | map[65] << 8)), 0);
    const struct {
        uint32_t address;
        int model;
        bool voiceNamed;
        const char* area;
        uint32_t offset;
    } cases[] = {
        {0x100, 0, false, "Unknown", 0},     {0x10000, 0, false, "Code", 0},      {0x107FE, 0, false, "Code", 0x3FF},
        {0x10800, 0, false, "Data", 0},      {0x10900, 0, false, "Voice", 0},     {0x11900, 0, false, "Option", 0},
        {0x10900, 2, false, "Option", 0},    {0x10940, 2, false, "Unknown", 0},   {0x200, 2, true, "Voice", 0x200},
    };
    for (const auto& c : cases) {
        // Without a named voice file, addresses count from 0x10000 and follow the image layout.
        // Code offsets are in words, so 0x107FE gives 0x7FE / 2 = 0x3FF. For model 2 the voice is
        // apart, so the option part moves down to 0x10900 and its 64 bytes end before 0x10940.
        // With a voice file named, the address is the voice offset itself.
        const WriterPlace p = AreaOfWriterAddress(chip, c.address, c.model, c.voiceNamed);
        EXPECT_EQ(p.area, c.area) << std::hex << c.address;
        EXPECT_EQ(p.offset, c.offset) << std::hex << c.address;
    }
}

TEST(DownloadImage, TheVoiceWarningNamesTheCutAndTheUsableRange) {
    // The usable range ends at size minus cut minus one: 0x200000 - 0x10200 - 1 = 0x1EFDFF. The
    // unit follows the size of each number: 0x10200 bytes read as 64.50K, while 1024 and 5000 stay
    // plain bytes.
    EXPECT_EQ(VoiceRestrictionText(0x200000, 0x10200, "last", "range"),
              "last 64.50K range 000000H ~ 1EFDFFH (=2M - 64.50K Bytes)");
    EXPECT_EQ(VoiceRestrictionText(0x180000, 0x100400, "last", "range"),
              "last 1.00098M range 000000H ~ 07FBFFH (=1.50M - 1.00098M Bytes)");
    EXPECT_EQ(VoiceRestrictionText(5000, 1024, "last", "range"), "last 1024 range 000000H ~ 000F87H (=5000 - 1024 Bytes)");
}

}  // namespace
}  // namespace burnstation
