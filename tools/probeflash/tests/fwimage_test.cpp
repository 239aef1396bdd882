// The firmware image reader: binary and Intel-HEX files placed into a window of the adapter's
// flash, with the records that fall outside it left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/cfgcodec.h"
#include "fwimage.h"
#include "testing/tempdir.h"

namespace {

using probeflash::IsBinaryImagePath;
using probeflash::ReadHexImage;

TEST(ProbeflashFwImage, FormatFollowsTheLastExtension) {
    EXPECT_TRUE(IsBinaryImagePath("fw.BIN"));
    EXPECT_TRUE(IsBinaryImagePath("/a.hex/fw.bin"));
    EXPECT_FALSE(IsBinaryImagePath("fw.bin.hex"));
    EXPECT_FALSE(IsBinaryImagePath("firmware"));
}

TEST(ProbeflashFwImage, HexRecords) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        size_t length;
        std::vector<uint8_t> buffer;  // the 8-byte window 0x10010-0x10017 after reading
    };
    const std::string eof = ":00000001FF\n";
    const std::string linear1 = ":020000040001F9\n";  // base 0x10000
    const std::string at10 = ":020010001122BB\n";   // 11 22 at 0x0010
    const std::vector<uint8_t> empty(8, 0xEE), placed = {0x11, 0x22, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const Case cases[] = {
        {"extended linear base", linear1 + at10 + eof, true, 2, placed},
        {"extended segment base", ":020000021000EC\n" + at10 + eof, true, 2, placed},
        {"no end record", linear1 + at10, false, 2, placed},
        {"a data record after the end", linear1 + eof + at10, true, 2, placed},
        {"type 5 after the end", linear1 + eof + ":04000005000000CD2A\n", false, 0, empty},
        {"a bad checksum ends the file", linear1 + ":020010001122BC\n" + eof, false, 0, empty},
        {"outside the window", at10 + eof, true, 0, empty},
        {"sticking out of the buffer", linear1 + ":0400160001020304DC\n" + eof, true, 0, empty},
        {"carriage returns", ":020000040001F9\r\n:020010001122BB\r\n:00000001FF\r\n", true, 2, placed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(8, 0xEE);
        size_t length = 99;
        EXPECT_EQ(ReadHexImage(c.text, buffer.data(), buffer.size(), &length, 0x10010, 0x1FFFF), c.ok);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(buffer, c.buffer);
    }
}

TEST(ProbeflashFwImage, BinaryAndEncodedFiles) {
    bltest::TempDir dir;
    std::vector<uint8_t> buffer(4, 0xFF);
    size_t length = 0;
    // A binary file longer than the buffer fills it and reports its own length.
    const std::string bin = dir.Write("fw.Bin", "ABCDEF");
    ASSERT_TRUE(probeflash::LoadFirmwareImage(bin, buffer.data(), buffer.size(), &length, 0, 3));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "ABCD");

    const std::string hex = ":0200000011AA43\n:00000001FF\n";
    const std::string encoded = dir.Write("enc.hex", chipdata::EncodeCfgBytes(hex));
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    EXPECT_FALSE(probeflash::LoadFirmwareImage(encoded, buffer.data(), buffer.size(), &length, 0, 3));
    ASSERT_TRUE(probeflash::LoadFirmwareImageOrEncoded(encoded, buffer.data(), buffer.size(), &length, 0, 3));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x11, 0xAA, 0xFF, 0xFF}));
    EXPECT_FALSE(probeflash::LoadFirmwareImageOrEncoded(dir / "missing.hex", buffer.data(), 4, &length, 0, 3));
}

} // namespace
