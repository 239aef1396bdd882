// What the companion programs are handed: the LCD simulator's segment masks and map file, its
// arguments, and the voice programming file writer's parameter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "platform/le.h"
#include "toolsfeature/companions.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

// An option file whose walk reaches a type-0x50 record holding `bytes` at its offsets.
std::string OptionFile(const std::vector<std::pair<int, uint8_t>>& bytes, std::string before = {}) {
    // Offsets in `bytes` count from the type byte, so 0 would overwrite 0x50. They are not checked
    // against the 40 bytes, which are enough for 35, the highest offset used below.
    std::string record(40, '\0');
    record[0] = 0x50;
    for (auto [at, v] : bytes) record[size_t(at)] = static_cast<char>(v);
    return before + record;
}

// The row bytes of the block: every row must carry the same ones.
std::array<uint8_t, 16> Row(const LcdSegmentBlock& b) {
    // Row 0 is the reference, and rows 1 to 63 are compared with it at r * 16 + i, which covers
    // all 1024 bytes. A differing byte is reported without stopping, so the caller still gets row
    // 0 to compare.
    std::array<uint8_t, 16> row{};
    for (int i = 0; i < 16; ++i) row[size_t(i)] = b[size_t(i)];
    for (int r = 1; r < 64; ++r)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(b[size_t(r * 16 + i)], row[size_t(i)]) << "row " << r << " byte " << i;
    return row;
}

} // namespace

TEST(LcdSimulator, SegmentMasksOfTheFamilysModels) {
    struct Case {
        const char* what;
        std::string chip;
        std::optional<std::string> options;
        std::vector<std::pair<int, uint8_t>> changed;  // row byte and its value, the others 0xFF
    };
    // Two records, each a type byte, a two-byte length with the low byte first, and that many
    // bytes: 0x48 with 2 bytes, 0x8A with none. They take 5 + 3 = 8 bytes, so the 0x50 record
    // starts at offset 8. The explicit counts keep the zero bytes, where a plain literal would
    // end.
    const std::string skipped = std::string("\x48\x02\x00\xAA\xBB", 5) + std::string("\x8A\x00\x00", 3);
    // The polarity differs by model. For 4031 and 4052 a set option bit clears mask bits: 0x80 in
    // byte 19 turns row byte 2 into 0xFE. For 4093 a clear bit does: 0x7E in byte 31 lacks bit 0
    // and gives 0xFE. An empty last list means that the masks stay all 0xFF, also for damaged
    // input.
    const std::vector<Case> cases = {
        {"4031: byte 19 bits 7 to 4, byte 23 bits 0 and 1", "QXK4031", OptionFile({{19, 0xF0}, {23, 0x03}}),
         {{1, 0x1F}, {2, 0xF0}}},
        {"4031 in lower case, one bit each", "qxk4031", OptionFile({{19, 0x40}, {23, 0x02}}), {{1, 0x7F}, {2, 0xF3}}},
        {"4052", "QXK4052", OptionFile({{19, 0x90}, {23, 0x01}}), {{4, 0xCD}}},
        {"4052 byte 23 bit 1", "QXK4052", OptionFile({{23, 0x02}}), {{4, 0x3F}}},
        {"4093: clear bits of 31, 33, 35; bits 7 and 6 of 31 are 0 and 1", "QXK4093",
         OptionFile({{31, 0x7E}, {33, 0xFF}, {35, 0xF0}}), {{7, 0xFE}, {5, 0xF0}}},
        {"4093: bits 7 and 6 of 31 not 0 and 1", "QXK4093", OptionFile({{31, 0xBF}, {33, 0xFF}, {35, 0xFF}}),
         {{7, 0x3F}}},
        {"records before the 0x50 one are skipped", "QXK4031", OptionFile({{19, 0x80}}, skipped), {{2, 0xFE}}},
        {"another record type ends the walk", "QXK4031", std::string("\x33") + OptionFile({{19, 0xF0}}), {}},
        {"a record length beyond the file", "QXK4031", std::string("\x60\xFF\x00", 3), {}},
        {"no option file", "QXK4031", std::nullopt, {}},
        {"a model of the family without masks", "QXK4099", OptionFile({{19, 0xF0}, {31, 0}}), {}},
        {"a chip of another family", "QX48R30", OptionFile({{19, 0xF0}}), {}},
        {"a record too short for the model", "QXK4093", OptionFile({}).substr(0, 20), {}},
    };
    for (const Case& c : cases) {
        // A case without an option file passes a null pointer, which is different from an empty
        // file.
        const LcdSegmentBlock block = MakeLcdSegmentBlock(c.chip, c.options ? &*c.options : nullptr);
        std::array<uint8_t, 16> expected;
        expected.fill(0xFF);
        for (auto [at, v] : c.changed) expected[size_t(at)] = v;
        EXPECT_EQ(Row(block), expected) << c.what;
    }
}

TEST(LcdSimulator, MapFileOfABundledChipAndTheArguments) {
    LcdSegmentBlock block;
    block.fill(0xFF);
    // One byte unlike the rest shows that the block is copied into the file at its own offset.
    block[2] = 0xFE;
    const std::string bytes = LcdMapFileBytes(block, "QX48R30", 0x0012, 0x01E0, 0x01FF);
    ASSERT_EQ(bytes.size(), 1024u + 4 + 7 + 6);
    EXPECT_EQ(static_cast<uint8_t>(bytes[2]), 0xFE);
    EXPECT_EQ(plat::GetU32LE(reinterpret_cast<const unsigned char*>(bytes.data() + 1024)), 7u);
    EXPECT_EQ(bytes.substr(1028, 7), "QX48R30");
    // The three numbers follow the name as 16-bit values, low byte first: 0x01E0 becomes E0 01.
    EXPECT_EQ(bytes.substr(1035), std::string("\x12\x00\xE0\x01\xFF\x01", 6));
    EXPECT_EQ(LcdMapFileBytes(block, "QXK4093AB", 0, 0, 0).size(), 1043u) << "a name of nine characters";

    // With the flag false the chip and the path are dropped although they are passed, and the
    // blank after the mode stays.
    EXPECT_EQ(LcdSimulatorArguments(1, false, "QX48R30", "/p/out/demo.LCD"), " 1 ");
    EXPECT_EQ(LcdSimulatorArguments(0, true, "QX48R30", "/p/out/demo.LCD"), " 0 QX48R30 /p/out/demo.LCD");
}

TEST(VmfWriter, TheCodFileOnlyWhenStrictlyNewerThanTheOptionAndTaskFiles) {
    bltest::TempDir dir;
    const std::string cod = dir / "demo.COD", opt = dir / "demo.OPT", tsk = dir / "demo.TSK";
    // Sets the times explicitly, as files written moments apart could otherwise compare either
    // way. A failed ASSERT here leaves only the lambda, and the test goes on.
    auto at = [](const std::string& path, time_t when) {
        struct utimbuf t{when, when};
        ASSERT_EQ(utime(path.c_str(), &t), 0) << path;
    };
    EXPECT_EQ(VmfWriterParameter(cod, opt, tsk), "") << "no .COD file";
    dir.Write("demo.COD", "c");
    EXPECT_EQ(VmfWriterParameter(cod, opt, tsk), cod) << "missing files count as older";
    dir.Write("demo.OPT", "o");
    dir.Write("demo.TSK", "t");
    at(cod, 2000);
    at(opt, 1000);
    at(tsk, 1000);
    EXPECT_EQ(VmfWriterParameter(cod, opt, tsk), cod);
    at(tsk, 2000);
    EXPECT_EQ(VmfWriterParameter(cod, opt, tsk), "") << "as old as the task file";
    // The task file is made older again, so that the option file alone, 3000 against 2000, decides
    // the last result.
    at(tsk, 1000);
    at(opt, 3000);
    EXPECT_EQ(VmfWriterParameter(cod, opt, tsk), "");
}
