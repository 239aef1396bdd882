// The programmer's Intel-HEX text: the export's lines as written by hand, and the reader over
// whole, damaged and hostile files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "burnstation/hexfile.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

std::string Written(uint32_t start, const std::vector<uint8_t>& bytes) {
    FILE* f = std::tmpfile();
    EXPECT_EQ(WriteHexData(f, start, bytes.data(), uint32_t(bytes.size())), 1);
    EXPECT_EQ(WriteHexEnd(f), 1);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += char(c);
    std::fclose(f);
    return text;
}

TEST(HexWrite, LinesMatchHandWrittenOnes) {
    // 300 bytes: one type-4 record, then 255 and 45 bytes.
    EXPECT_EQ(Written(0, std::vector<uint8_t>(300, 0)), ":020000040000FA\r\n:FF000000" +
                                                            std::string(510, '0') + "01\r\n:2D00FF00" +
                                                            std::string(90, '0') + "D4\r\n:00000001FF\r\n");
    // 10 bytes at 0x1FFFA: 6 at 0xFFFA of segment 1, 4 at 0 of segment 2, each opened by its record.
    EXPECT_EQ(Written(0x1FFFA, std::vector<uint8_t>(10, 0x41)),
              ":020000040001F9\r\n:06FFFA004141414141417B\r\n:020000040002F8\r\n:0400000041414141F8\r\n"
              ":00000001FF\r\n");
}

TEST(HexWrite, ReadsBackWhatItWrote) {
    std::vector<uint8_t> bytes(0x20100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + (i >> 8));
    const std::string text = Written(0x30, bytes);
    std::vector<uint8_t> back(bytes.size(), 0xFF);
    uint32_t end = 0;
    ASSERT_TRUE(ReadHexText(text, back.data(), back.size(), &end, 0x30, 0xFFFFFFFF));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(end, bytes.size());
}

struct ReadCase {
    const char* what;
    std::string text;
    uint32_t base, limit;
    bool complete;
    uint32_t maxEnd;
    std::string buffer; // 8 bytes after the read, from "--------"
};

TEST(HexRead, WholeDamagedAndHostileFiles) {
    const std::string end = ":00000001FF\n";
    const std::string ab = ":02000200414279\n"; // "AB" at 2
    const ReadCase cases[] = {
        {"whole", ab + end, 0, ~0u, true, 4, "--AB----"},
        {"CR LF lines", ":02000200414279\r\n:00000001FF\r\n", 0, ~0u, true, 4, "--AB----"},
        {"no end record: the data stays", ab, 0, ~0u, false, 4, "--AB----"},
        {"bad sum stops the reading", ab + ":020004004344F0\n" + end, 0, ~0u, false, 4, "--AB----"},
        {"cut line", ab + ":0400040043\n" + end, 0, ~0u, false, 4, "--AB----"},
        {"not hexadecimal", ab + ":02000400G344F3\n" + end, 0, ~0u, false, 4, "--AB----"},
        {"too long a line", ab + ":02000400434473" + std::string(800, ' ') + "\n" + end, 0, ~0u, false, 4,
         "--AB----"},
        {"empty line", ab + "\n" + end, 0, ~0u, false, 4, "--AB----"},
        {"unknown type after the end", ab + end + ":00000003FD\n", 0, ~0u, false, 4, "--AB----"},
        {"unknown type before the end", ":00000003FD\n" + ab + end, 0, ~0u, true, 4, "--AB----"},
        {"type 2 places at segment x 16", ":020000020001FB\n:0200000041427B\n" + end, 0, ~0u, true, 18,
         "--------"},
        {"base moves the data down", ":02001200414269\n" + end, 0x10, ~0u, true, 4, "--AB----"},
        {"above the limit: skipped", ab + end, 0, 1, true, 0, "--------"},
        {"past the buffer: not copied", ":02000700414274\n" + end, 0, ~0u, true, 9, "--------"},
        // Below the base: in 32 bits the offset wraps to the top and its end back into the buffer.
        {"below the base", ab + ":0800FC004142434445464748D8\n" + end, 0x100, ~0u, true, 0, "--------"},
        // At the top of the 32-bit space: a 32-bit end would wrap back into the buffer.
        {"end past 4 GiB", ":02000004FFFFFC\n:04FFFE0041424344F5\n" + end, 0, ~0u, true, 0xFFFFFFFF,
         "--------"},
    };
    for (const ReadCase& c : cases) {
        std::string buffer(8, '-');
        uint32_t maxEnd = 12345;
        EXPECT_EQ(ReadHexText(c.text, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), &maxEnd,
                              c.base, c.limit),
                  c.complete)
            << c.what;
        EXPECT_EQ(maxEnd, c.maxEnd) << c.what;
        EXPECT_EQ(buffer, c.buffer) << c.what;
    }
}

TEST(HexRead, FilesAndLines) {
    bltest::TempDir dir;
    uint8_t buffer[4] = {};
    uint32_t maxEnd = 7;
    EXPECT_FALSE(ReadHexFile(dir / "missing.hex", buffer, sizeof buffer, &maxEnd, 0, ~0u));
    EXPECT_EQ(maxEnd, 0u);
    const std::string path = dir.Write("a.hex", ":0200000041427B\n:00000001FF\n");
    EXPECT_TRUE(ReadHexFile(path, buffer, sizeof buffer, &maxEnd, 0, ~0u));
    EXPECT_EQ(std::string(buffer, buffer + 2), "AB");

    // A line that does not parse keeps the values of the one before.
    FILE* f = std::fopen(path.c_str(), "r");
    HexLine line;
    ASSERT_TRUE(line.Read(f));
    EXPECT_EQ(line.count, 2u);
    EXPECT_FALSE(line.Parse(":0200000041427C"));
    EXPECT_EQ(line.data, (std::vector<uint8_t>{0x41, 0x42}));
    ASSERT_TRUE(line.Read(f));
    EXPECT_EQ(line.type, 1u);
    EXPECT_FALSE(line.Read(f));
    std::fclose(f);
    // CopyTo: no data, or not inside the buffer, copies nothing.
    EXPECT_FALSE(line.CopyTo(0, buffer, sizeof buffer));
    ASSERT_TRUE(line.Parse(":0200000041427B"));
    EXPECT_TRUE(line.CopyTo(2, buffer, sizeof buffer));
    EXPECT_FALSE(line.CopyTo(3, buffer, sizeof buffer));
    EXPECT_FALSE(line.CopyTo(~uint64_t(0), buffer, sizeof buffer));
}

} // namespace
