// The emulator configuration image files: unscrambled copies, Intel HEX read into memory, and the
// texts of the download's codes.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "shelllib/configimage.h"
#include "testing/tempdir.h"

using namespace shell;

namespace {

TEST(ConfigImage, ErrorTextsAndHexDigits) {
    EXPECT_EQ(ConfigImageErrorText(1), "Firmware file open error or does not exist!");
    EXPECT_EQ(ConfigImageErrorText(3), "ICE not ready or ID incorrect!\nPlease RESET the ICE and try again!");
    EXPECT_EQ(ConfigImageErrorText(7), "Firmware file format error!");
    // Only codes with a message have a text; 0, the success result, and 8 give an empty one.
    EXPECT_EQ(ConfigImageErrorText(0), "");
    EXPECT_EQ(ConfigImageErrorText(8), "");
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('b'), 11);
    // A character that is no hex digit gives 0, just as '0' does, so the result alone cannot
    // reveal bad input.
    EXPECT_EQ(HexDigitValue('G'), 0);
}

TEST(ConfigImage, IntelHexRecords) {
    // The bytes of a record, checksum included, add up to 0 modulo 256: 02+00+10+00+01+02 is 0x15,
    // and 0x15 + 0xEB = 0x100. The record of the last case has a right checksum too (0x7F + 0x81 =
    // 0x100), so its length alone is what gets it refused.
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"file order, not address order", ":020010000102EB\r\n:02000000AABB99\n:00000001FF\n", 0, {1, 2, 0xAA, 0xBB}},
        {"lower-case digits", ":02001000aabb89\n:00000001ff\n", 0, {0xAA, 0xBB}},
        {"extended address skipped unchecked", ":020000040000FF\n:0100000011EE\n:00000001FF\n", 0, {0x11}},
        {"after the end record nothing is read", ":0100000011EE\n:00000001FF\n:garbage\n", 0, {0x11}},
        {"no end record", ":0100000011EE\n", 0, {0x11}},
        {"bad checksum", ":0100000011EF\n:00000001FF\n", 7, {}},
        {"empty line before the end", ":0100000011EE\n\n:00000001FF\n", 7, {}},
        {"wrong length", ":0200000011EE\n:00000001FF\n", 7, {}},
        {"no colon", "0100000011EE\n", 7, {}},
        {"too long", ":7F000000" + std::string(254, '0') + "81\n", 7, {}},
    };
    bltest::TempDir dir;
    for (const Case& c : cases) {
        // The 9 must be gone afterwards, even on an error: the loader empties the buffer whatever
        // the outcome.
        std::vector<uint8_t> out{9};
        const std::string path = dir.Write("img.hex", c.text);
        EXPECT_EQ(LoadIntelHexToBuffer(path, out), c.result) << c.what;
        EXPECT_EQ(out, c.bytes) << c.what;
    }
    std::vector<uint8_t> out;
    EXPECT_EQ(LoadIntelHexToBuffer(dir / "missing.hex", out), 1);
}

TEST(ConfigImage, DescrambledCopies) {
    bltest::TempDir dir;
    const std::string plain = ":0100000011EE\n:00000001FF\n";
    std::string scrambled = plain;
    // XOR with the same key undoes itself, so scrambling here is the same step as unscrambling.
    for (char& c : scrambled) c = static_cast<char>(c ^ kConfigImageKey);
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {{"board.bin", scrambled}, {"board.MCS", plain}, {"board.mcs", plain}, {"a.McS.old", plain}};
    // A name with ".mcs" in it, in any case and not just at the end, marks a plain file that is
    // copied as it is.
    for (const Case& c : cases) {
        const std::string source = dir.Write(c.name, c.stored);
        ASSERT_EQ(DescrambleFileCopy(source, dir / "copy.hex"), 1) << c.name;
        EXPECT_EQ(dir.Read("copy.hex"), plain) << c.name;
    }
    plat::MessageRecorder messages;
    EXPECT_EQ(DescrambleFileCopy(dir / "missing.bin", dir / "copy.hex"), 0);
    // board.bin exists since the loop above, so here it is the target that cannot be opened.
    EXPECT_EQ(DescrambleFileCopy(dir / "board.bin", dir / "no/such/folder/copy.hex"), 0);
    ASSERT_EQ(messages.count(), 2u);
    EXPECT_EQ(messages.texts()[0], "An error occurred while reading '" + dir / "missing.bin" + "'.");
    EXPECT_EQ(dir.Read("copy.hex"), plain) << "a failed copy leaves the old file as it was";
}

} // namespace
