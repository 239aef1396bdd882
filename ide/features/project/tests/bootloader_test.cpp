// The bootloader files: the newest standard file of a prefix and the image of a bootloader file.
#include <gtest/gtest.h>

#include "projectfeature/bootloaderdlg.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

// One data record: type 0x65, length, word address, data, the byte that makes the sum 0.
std::string Record(uint32_t address, const std::string& data, int type = 0x65, int sumError = 0) {
    std::string r;
    r.push_back(char(type));
    // The length covers the 4 address bytes, the data and the checksum byte, but not the type or
    // the length itself. Eight data bytes give 13, stored low byte first as 0D 00.
    const size_t length = data.size() + 5;
    r.push_back(char(length & 0xFF));
    r.push_back(char(length >> 8));
    for (int i = 0; i < 4; ++i) r.push_back(char((address >> (8 * i)) & 0xFF));
    r += data;
    // The sum wraps at 8 bits. A record of type 0x10 at address 0 without data sums to 0x15, so
    // its last byte is 0xEB. A nonzero sumError makes the total miss 0 by that amount.
    uint8_t sum = 0;
    for (char c : r) sum = uint8_t(sum + uint8_t(c));
    r.push_back(char(uint8_t(0x100 - sum + sumError)));
    return r;
}

TEST(BootloaderFiles, TheNewestFileOfAPrefix) {
    bltest::TempDir dir;
    // Versions compare as numbers: 150 beats 99, although "A_99" sorts later as text. The others
    // must be passed over for "A": another prefix, no number, another extension, no version part.
    for (const char* n : {"A_99.BCL", "A_150.BCL", "AB_300.BCL", "A_x.BCL", "A_400.txt", "A.BCL"}) dir.Write(n, "x");
    int version = 0;
    std::string name;
    ASSERT_EQ(FindNewestBootloaderFile(dir.path(), "A", &version, &name), 1);
    EXPECT_EQ(version, 150);
    EXPECT_EQ(name, "A_150.BCL");
    // The extension matches in lower case too.
    dir.Write("A_200.bcl", "x");
    ASSERT_EQ(FindNewestBootloaderFile(dir.path(), "A", &version, &name), 1);
    EXPECT_EQ(version, 200);
    ASSERT_EQ(FindNewestBootloaderFile(dir.path(), "AB", &version, &name), 1);
    EXPECT_EQ(version, 300);
    EXPECT_EQ(FindNewestBootloaderFile(dir.path(), "B", &version, &name), 0);
    bltest::TempDir zero;
    zero.Write("A_0.BCL", "x");
    // A version of 0 counts as no file found.
    EXPECT_EQ(FindNewestBootloaderFile(zero.path(), "A", &version, &name), 0);
    EXPECT_EQ(FindNewestBootloaderFile(dir / "none", "A", &version, &name), 0);
}

TEST(BootloaderFiles, TheImageFillsExactlyTheBootloaderWords) {
    // Each word is stored low byte first, so the bytes 01 10 read as 0x1001.
    const std::string words4("\x01\x10\x02\x20\x03\x30\x04\x40", 8);
    struct Case {
        const char* what;
        std::string file;
        std::string message;  // empty: read
    } cases[] = {
        {"one record", Record(0, words4), ""},
        {"two records and other types", Record(2, words4.substr(4)) + Record(0, "", 0x10) + Record(0, words4.substr(0, 4)), ""},
        {"zeros past the area and records at the limit", Record(0, words4 + std::string(4, '\0')) + Record(0x100, "\x55"), ""},
        {"zero data after the area", Record(0, words4) + Record(4, std::string(2, '\0')), ""},
        {"short", Record(0, words4.substr(0, 6)), "Bootloader size mismatch between cfg file and 'f.BCL'"},
        {"data past the area", Record(0, words4 + "\x01"), "Bootloader size mismatch between cfg file and 'f.BCL'"},
        {"a record after the area", Record(0, words4) + Record(8, "\x01\x00"), "Bootloader size mismatch between cfg file and 'f.BCL'"},
        {"a bad sum", Record(0, words4, 0x65, 1), "f.BCL checksum error"},
        {"a cut data record", Record(0, words4) + std::string("\x65\x40\x00\x01", 4), "f.BCL checksum error"},
        {"empty", "", "Bootloader size mismatch between cfg file and 'f.BCL'"},
    };
    for (const Case& c : cases) {
        // The image must fill 4 words, which is 8 bytes. Addresses count words, so the record at
        // address 2 starts at byte 4 and records may come in any order. Past the area zeros are
        // accepted and other data is a mismatch, while a record at the limit of 0x100 is ignored.
        BootloaderImage image = ParseBootloaderImage(c.file, 0x100, 4, "f.BCL");
        EXPECT_EQ(image.message, c.message) << c.what;
        if (c.message.empty()) EXPECT_EQ(image.words, (std::vector<uint16_t>{0x1001, 0x2002, 0x3003, 0x4004})) << c.what;
        else EXPECT_TRUE(image.words.empty()) << c.what;
    }
    // An unreadable file is reported with its full path.
    EXPECT_EQ(ReadBootloaderImage(0x100, 4, "/no/such/f.BCL").message, "Unable to open '/no/such/f.BCL'");
}

} // namespace
