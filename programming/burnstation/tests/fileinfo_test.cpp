#include "burnstation/fileinfo.h"

#include <gtest/gtest.h>

namespace burnstation {
namespace {

std::string At(const std::array<uint8_t, kFileInfoSize>& b, size_t from, size_t n) {
    return std::string(reinterpret_cast<const char*>(&b[from]), n);
}

TEST(FileInfoBlock, NamesKindAndEveryCheckValue) {
    FileInfoInputs in;
    in.currentFile = "/p/LongProjectName01.MTP";
    in.fileKind = 1;
    in.identityB = 0x1234;
    in.checksum = 0xFC00;
    in.minutes = 0x0A0B0C0D;
    in.verifyCode = 0xBEEF;
    in.speedIndex = 2;
    in.icSetup = true;
    const uint8_t head[8] = {0x10, 0, 0, 0, 0xFF, 0x3F, 0x81, 0x04};
    in.headEntries = head;
    in.headEntriesSize = 8;
    in.driverPath = "/opt/DriverMCU_0003_0012.drv";
    in.ldoTrim = 0x5C;
    in.serial4 = 0x11223344;
    in.serial6 = {1, 2, 3, 4, 5, 6};
    const auto b = BuildFileInfoBlock(in);
    // A name longer than 15 characters of an MTP file: kind 8, 15 characters, then all of them.
    EXPECT_EQ(b[0], 8);
    EXPECT_EQ(At(b, 1, 15), "LongProjectName");
    EXPECT_EQ(At(b, 118, 18), std::string("LongProjectName01") + '\0');
    EXPECT_EQ(b[16] | b[17] << 8, 0x1234);
    EXPECT_EQ(b[20] | b[21] << 8 | b[22] << 16, 0x0B0C0D);
    EXPECT_EQ(b[23], 255);
    EXPECT_EQ(b[31], 1 | 2 * 2);
    EXPECT_EQ(b[30], 8);
    EXPECT_EQ(b[38], 0x81);
    EXPECT_EQ(b[72], 0x5C);
    EXPECT_EQ(b[80] | b[81] << 8, 0xBEEF);
    EXPECT_EQ(At(b, 82, 10), std::string("\x44\x33\x22\x11\x01\x02\x03\x04\x05\x06", 10));
    EXPECT_EQ(b[98], 0x1F);
    EXPECT_EQ(At(b, 101, 3), "381");
    EXPECT_EQ(At(b, 104, 9), std::string("0003_001") + '\0');
    // Each check value and the bytes before it sum to 0 modulo 0x10000.
    for (size_t at : {24, 96, 99, 116, 148}) {
        unsigned sum = 0;
        for (size_t i = 0; i < at; ++i) sum += b[i];
        EXPECT_EQ(uint16_t(sum + (b[at] | b[at + 1] << 8)), 0) << at;
    }
    // Without display bit 0 the kind is 7 and the product name stands in front.
    in.displayFlags = 0x1E;
    in.productName = "Widget";
    const auto p = BuildFileInfoBlock(in);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(At(p, 1, 7), std::string("Widget") + '\0');
}

TEST(FileInfoBlock, DriverVersionTrims) {
    EXPECT_EQ(DriverVersionField("DriverMCU_0003_0012.drv"), "0003_001");
    EXPECT_EQ(DriverVersionField("/bin/DriverMCU_2026_1.drv"), "2026_1");
    EXPECT_EQ(DriverVersionField(""), "");
}

TEST(FileInfoBlock, AnUploadedBlockGivesItsFileButNoFolder) {
    FileInfoInputs in;
    in.currentFile = "/p/demo.MTP";
    in.fileKind = 1;
    const uint8_t head[8] = {0x10, 0x80, 0, 0, 0xFF, 0xFF, 0x81, 0x04};
    in.headEntries = head;
    in.headEntriesSize = 8;
    in.fileWord = 0x0100;
    in.icSetup = true;
    in.speedIndex = 1;
    auto b = BuildFileInfoBlock(in);
    UploadedFileInfo u = ReadUploadedFileInfo(b.data(), b.size());
    EXPECT_TRUE(u.good);
    EXPECT_FALSE(u.shortForm);
    EXPECT_EQ(u.name, "demo.MTP");
    EXPECT_EQ(u.fileWord, 0x0100);
    EXPECT_EQ(u.headEntries, std::vector<uint8_t>(head, head + 8));
    EXPECT_TRUE(u.icSetup);
    EXPECT_EQ(u.speedIndex, 1);
    // A damaged block, and a writer naming a folder: only the file's name, the check failing.
    b[40] ^= 1;
    EXPECT_FALSE(ReadUploadedFileInfo(b.data(), b.size()).good);
    std::copy_n("../../etc/x", 11, &b[1]);
    EXPECT_EQ(ReadUploadedFileInfo(b.data(), b.size()).name.find('/'), std::string::npos);
    EXPECT_FALSE(ReadUploadedFileInfo(b.data(), 149).good);
    // The lengths a writer's probe gives.
    const uint8_t probe[2] = {0x00, 0x02};
    EXPECT_EQ(UploadedBlockLength(probe, 2, 0, 97, 4096), 0x200);
    EXPECT_EQ(UploadedBlockLength(probe, 2, 0, 97, 0x100), -1);
    EXPECT_EQ(UploadedBlockLength(probe, 1, 0, 97, 4096), -1);
    const uint8_t none[2] = {0, 0};
    EXPECT_EQ(UploadedBlockLength(none, 2, 0, 97, 4096), 0);
    // The chip whose user data gives a 24-bit length: a third byte counts.
    const uint8_t wide[3] = {0x00, 0x02, 0x01};
    EXPECT_EQ(UploadedBlockLength(wide, 3, 0, 0, 16384), 0x200);
    EXPECT_EQ(UploadedBlockLength(wide, 3, 0, 0, 16384, true), -1) << "0x10200 is more than 16384";
    EXPECT_EQ(UploadedBlockLength(wide, 3, 0, 0, 0x20000, true), 0x10200);
    EXPECT_EQ(UploadedBlockLength(wide, 2, 0, 0, 16384, true), -1) << "a probe too short for 24 bits";
}

}  // namespace
}  // namespace burnstation
