// The data editors' rules without a window: Fill Memory's checks, the fills over bytes and masked
// words, and the memory file.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fs.h"
#include "hardware/dataeditors.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

// Fixed byte source for the random fills, so their results can be compared exactly. Its high
// nibble is set, which lets the 12-bit cases below show that masking clears it.
uint8_t Seven() { return 0xF7; }

// Each row is one dialog input with its limits and either the expected error text or the expected
// parsed request. Fields left out of a row take their defaults, under which numbers are read as
// hexadecimal: "100" is 0x100 = 256 and is refused for a byte, while the same text with the flag
// false is 100 and passes.
TEST(FillMemoryInput, RangesValuesAndMessages) {
    struct Case {
        const char* what;
        FillInput in;
        // Both limits are inclusive: with 63, address 3f is accepted and 40 is refused.
        uint32_t maxAddress, maxData;
        std::string message;  // empty: accepted
        // Compared only in rows with an empty message; the error rows leave it at its defaults.
        FillRequest request{};
    } cases[] = {
        {"start above end", {"10", "F", "1"}, 63, 255, "Start address must be less than or equal end address"},
        {"equal ends", {"a", "A", "5a"}, 63, 255, "", {10, 10, 0x5A, kFillValue}},
        {"random needs no data", {"0", "3f", "", true, kFillRandom}, 63, 255, "", {0, 63, 0, kFillRandom}},
        {"random ignores bad data", {"0", "1", "zz", true, kFillRandom}, 63, 255, "", {0, 1, 0, kFillRandom}},
        {"decimal 100", {"0", "1", "100", false}, 63, 255, "", {0, 1, 100, kFillValue}},
        {"decimal 255", {"0", "1", "255", false, kFillSequence}, 63, 255, "", {0, 1, 255, kFillSequence}},
        {"decimal 256", {"0", "1", "256", false}, 63, 255, "Data must between 0 and 255"},
        {"hexadecimal 100", {"0", "1", "100"}, 63, 255, "Data must between 0x0 and 0xff"},
        {"decimal with a letter", {"0", "1", "1a", false}, 63, 255, "Data must be Decimal."},
        {"letter G in start", {"1G", "2", "1"}, 63, 255, "Start Address must be Hex."},
        {"letter G in end", {"1", "G", "1"}, 63, 255, "End Address must be Hex."},
        {"a sign", {"-1", "2", "1"}, 63, 255, "Start Address must be Hex."},
        {"start beyond the EEPROM", {"40", "40", "1"}, 63, 255, "Start Address must between 0x0 and 0x3f"},
        {"end beyond the EEPROM", {"0", "40", "1"}, 63, 255, "End Address must between 0x0 and 0x3f"},
        {"many digits", {"0", "123456789", "1"}, 63, 255, "End Address must between 0x0 and 0x3f"},
        {"empty start", {"", "2", "1"}, 63, 255, "Start address can not be empty"},
        {"empty end", {"1", "", ""}, 63, 255, "End address can not be empty"},
        {"empty data", {"1", "2", ""}, 63, 255, "Data can not be empty"},
        {"word value", {"0", "f", "ffff"}, 15, 0xFFFF, "", {0, 15, 0xFFFF, kFillValue}},
    };
    for (const Case& c : cases) {
        // The result holds either a request or an error text. The row with both end and data empty
        // expects the end message, so the order of the checks matters too.
        auto r = CheckFillInput(c.in, c.maxAddress, c.maxData);
        if (c.message.empty()) {
            // The ASSERT guards the std::get below, which would throw on the wrong alternative.
            // The streamed text is evaluated only on failure, when the result holds the error
            // string.
            ASSERT_TRUE(std::holds_alternative<FillRequest>(r)) << c.what << ": " << std::get<std::string>(r);
            const FillRequest& got = std::get<FillRequest>(r);
            EXPECT_EQ(got.start, c.request.start) << c.what;
            EXPECT_EQ(got.end, c.request.end) << c.what;
            // A random fill expects 0 here even when the data text was "zz".
            EXPECT_EQ(got.data, c.request.data) << c.what;
            EXPECT_EQ(got.mode, c.request.mode) << c.what;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.what;
            EXPECT_EQ(std::get<std::string>(r), c.message) << c.what;
        }
    }
}

TEST(FillMemory, BytesAndMaskedWords) {
    std::vector<uint8_t> bytes(8, 0);
    // The end address is included, so 2 to 4 writes three bytes.
    FillBytes(bytes.data(), bytes.size(), {2, 4, 0xAB, kFillValue}, &Seven);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0}));
    FillBytes(bytes.data(), bytes.size(), {5, 7, 0xFE, kFillSequence}, &Seven);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0xAB, 0xAB, 0xAB, 0xFE, 0xFF, 0x00}));  // wraps at 256
    FillBytes(bytes.data(), bytes.size(), {0, 0, 0, kFillRandom}, &Seven);
    EXPECT_EQ(bytes[0], 0xF7);

    // A sequence from 0x10 over words 0-1: bytes 10 11 12 13, that is words 0x1110 and 0x1312.
    std::vector<uint8_t> words(6, 0);
    // The size and addresses count words, not bytes: 3 words cover the 6-byte vector. The sequence
    // advances per byte, low byte first.
    FillWords(words.data(), 3, {0, 1, 0x10, kFillSequence}, 0xFFFF, &Seven);
    EXPECT_EQ(words, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0, 0}));
    // A 12-bit word keeps its top nibble 0: 0xFFFF stores 0x0FFF; so do the sequence and random bytes.
    FillWords(words.data(), 3, {1, 2, 0xFFFF, kFillValue}, 0x0FFF, &Seven);
    EXPECT_EQ(words, (std::vector<uint8_t>{0x10, 0x11, 0xFF, 0x0F, 0xFF, 0x0F}));
    // The low byte takes 0x1F and the high byte the next value, 0x20, whose set bit lies outside
    // the mask.
    FillWords(words.data(), 3, {0, 0, 0x1F, kFillSequence}, 0x0FFF, &Seven);
    EXPECT_EQ(words[0], 0x1F);
    EXPECT_EQ(words[1], 0x00);  // 0x20 & 0x0F
    // Word 2 is bytes 4 and 5: 0xF7F7 & 0x0FFF = 0x07F7.
    FillWords(words.data(), 3, {2, 2, 0, kFillRandom}, 0x0FFF, &Seven);
    EXPECT_EQ(words[4], 0xF7);
    EXPECT_EQ(words[5], 0x07);

    EXPECT_EQ(EmulatedWordMask(12), 0x0FFF);
    EXPECT_EQ(EmulatedWordMask(16), 0xFFFF);
    EXPECT_EQ(EmulatedWordMask(14), 0x3FFF);
    std::vector<uint8_t> loaded{0x23, 0xF1, 0xFF, 0xFF};
    // Unlike FillWords, the size passed here is in bytes.
    MaskWords(loaded.data(), loaded.size(), 0x0FFF);
    EXPECT_EQ(loaded, (std::vector<uint8_t>{0x23, 0x01, 0xFF, 0x0F}));  // F123 shows as 0123
    loaded = {0x23, 0xF1};
    MaskWords(loaded.data(), loaded.size(), 0xFFFF);
    EXPECT_EQ(loaded, (std::vector<uint8_t>{0x23, 0xF1}));
}

TEST(MemoryFile, ShortFilesChecksumAndSave) {
    bltest::TempDir dir;
    const uint8_t three[] = {0xFF, 0xFF, 0x02};
    // The image is the data followed by its 16-bit byte sum, low byte first: 0xFF + 0xFF + 0x02 =
    // 0x0200 gives 00 02. The explicit length 5 keeps the string from ending at the embedded zero.
    EXPECT_EQ(MemoryFileImage(three, 3), std::string("\xFF\xFF\x02\x00\x02", 5));

    // Ten bytes for a 64-byte EEPROM: the rest keeps the blank byte; Save writes 66 bytes.
    const std::string path = dir / "demo.MEM";
    dir.Write("demo.MEM", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
    // Prefilled with 0xFF so that bytes the short file does not reach can be recognised after
    // loading.
    std::vector<uint8_t> buffer(64, 0xFF);
    ASSERT_TRUE(LoadMemoryFile(path, buffer.data(), buffer.size()));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[9], 10);
    EXPECT_EQ(buffer[10], 0xFF);
    EXPECT_EQ(buffer[63], 0xFF);
    ASSERT_TRUE(SaveMemoryFile(path, buffer.data(), buffer.size()));
    auto saved = plat::ReadFileBytes(path);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 66u);
    // 1 to 10 add up to 55 and the other 54 bytes are 0xFF: 13825 = 0x3601, stored as 01 36.
    uint16_t sum = 55 + 54 * 0xFF;
    EXPECT_EQ(uint8_t((*saved)[64]), sum & 0xFF);
    EXPECT_EQ(uint8_t((*saved)[65]), sum >> 8);

    // A longer file: only the first bytes are read, the sum and the rest are not examined.
    std::vector<uint8_t> small(2, 0);
    // The path now holds the 66 bytes just saved, so the 2-byte buffer limits the read.
    ASSERT_TRUE(LoadMemoryFile(path, small.data(), small.size()));
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 2}));
    // A missing file leaves the buffer as it was; a file that cannot be written is refused.
    EXPECT_FALSE(LoadMemoryFile(dir / "none.MEM", small.data(), small.size()));
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 2}));
    // The parent folders do not exist, and saving reports failure instead of creating them.
    EXPECT_FALSE(SaveMemoryFile(dir / "no/such/folder/demo.MEM", buffer.data(), buffer.size()));
}

} // namespace
