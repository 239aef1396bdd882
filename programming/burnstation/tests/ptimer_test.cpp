// The P-Timer's option grid rules, its option table and its ".opn" option files.
#include <gtest/gtest.h>

#include "burnstation/ptimer.h"
#include "platform/fs.h"
#include "testing/tempdir.h"

namespace burnstation {
namespace {

// Checks the option grid, the P-Timer's table for it and the option file built from the same
// bytes. ExchangeBits moves choices between a grid and a byte image: true writes the image, false
// reads it, so the grid tests write, read back and compare the indexes. The file tests take their
// data from SampleOptions, whose values wrap at 256 (byte 15 is 0xFF + 3 = 0x02), and load what
// SaveOpnFile or BuildOpnFile made. A load gives 0 on success, or the string number 18 with the
// caller's data left as it was.
std::vector<uint8_t> SampleOptions() {
    std::vector<uint8_t> data(kPTimerOptionBytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0x11 * i + 3);
    return data;
}

TEST(OptionGrid, RowsMoveTheirChoicesIntoAndOutOfTheImage) {
    COptionGrid grid;
    // The capacity is three rows: the third AddRow below is still taken, the fourth returns 0.
    grid.Init(3);
    // Mask 0x10F at byte 3: bit 8 comes from byte 2, bits 0-3 from byte 3.
    ASSERT_EQ(grid.AddRow("PCR1M", "", 0, 3, 0x10F, 3, 1, 0), 1);
    grid.AddChoice(0, 0x00F, "a");
    grid.AddChoice(1, 0x100, "b");
    grid.AddChoice(2, 0x102, "c");
    // The row was declared with three choices, so index 3 is refused although 0x103 fits the mask.
    EXPECT_EQ(grid.AddChoice(3, 0x103, "beyond the count"), 0);
    // No choices are added to this row: its index itself is spread over the mask's bits. The count
    // of 19 allows the indexes 0 to 18.
    ASSERT_EQ(grid.AddRow("N", "", 0, 1, 0xF0F, 19, 0, 0), 1);
    ASSERT_EQ(grid.AddRow("L", "", 0, 4, 0x07, 1, 1, 0), 1);
    grid.AddChoice(0, 0x05, "only");
    EXPECT_EQ(grid.AddRow("X", "", 0, 5, 0xFF, 1, 0, 0), 0);  // beyond the capacity
    EXPECT_EQ(grid.rows().size(), 3u);

    struct Case {
        uint8_t b0, b1, b2, b3, b4;
        uint32_t pcr, n, l;
    } cases[] = {
        {0x00, 0x00, 0x01, 0x02, 0x05, 2, 0, 0},   // 0x102: bit 8 read from byte 2
        {0x00, 0x00, 0xFE, 0x0F, 0x05, 0, 0, 0},   // bits outside the mask ignored
        {0x00, 0x00, 0x01, 0x00, 0x05, 1, 0, 0},
        {0x01, 0x02, 0x00, 0x0F, 0x05, 0, 0x12, 0},  // value field: bits 8-11 and 0-3 give index 0x12
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image{c.b0, c.b1, c.b2, c.b3, c.b4};
        grid.ExchangeBits(false, image.data(), image.size());
        EXPECT_EQ(grid.rows()[0].current, c.pcr) << int(c.b2) << " " << int(c.b3);
        EXPECT_EQ(grid.rows()[1].current, c.n);
        // The indexes are compared and not the bytes, because bits outside the masks are lost on
        // the way: the second case's 0xFE in byte 2 gives nothing to write back.
        std::vector<uint8_t> back(image.size(), 0);
        grid.ExchangeBits(true, back.data(), back.size());
        grid.ExchangeBits(false, back.data(), back.size());
        EXPECT_EQ(grid.rows()[0].current, c.pcr);
        EXPECT_EQ(grid.rows()[1].current, c.n);
    }
    // Index 18 of a row of numbers is the value 0x102; a value no choice has leaves the choice.
    EXPECT_EQ(COptionGrid::ChoiceValue(grid.rows()[1], 18), 0x102u);
    // Choose returns true only for a change, so repeating it gives false. Choice 2 also differs
    // from the 0 left by the last case, which lets the check below tell "kept" from "reset".
    ASSERT_TRUE(grid.Choose(0, 2));
    EXPECT_FALSE(grid.Choose(0, 2));
    // Bytes 2 and 3 give 0x003, which is none of 0x00F, 0x100 and 0x102.
    std::vector<uint8_t> unknown{0, 0, 0, 0x03, 0};
    grid.ExchangeBits(false, unknown.data(), unknown.size());
    EXPECT_EQ(grid.rows()[0].current, 2u);
}

TEST(OptionGrid, ThePTimerTableFillsTwentyRowsOverSixteenWords) {
    COptionGrid grid;
    FillPTimerGrid(grid);
    ASSERT_EQ(grid.rows().size(), 20u);
    const OptionRow& pcr1 = grid.rows()[4];
    EXPECT_EQ(pcr1.name, "PCR1M");
    // Position 7 is the low byte of word 3; the mask's bit 8 therefore falls in byte 6.
    EXPECT_EQ(pcr1.position, 7u);
    ASSERT_EQ(pcr1.choices.size(), 19u);
    // Index 18 is 0x12: its low four bits stay in bits 0-3 and its fifth bit moves up to bit 8.
    EXPECT_EQ(pcr1.choices[18].value, 0x102u);
    EXPECT_EQ(pcr1.choices[18].text, "TMR0_OV/2^18");
    EXPECT_EQ(grid.rows()[15].choices[3].text, "Fsys/18");  // kept as the chip's table has it
    EXPECT_EQ(grid.rows()[19].name, "TMR1B");
    EXPECT_EQ(grid.rows()[19].count, 256);
    for (const OptionRow& r : grid.rows()) EXPECT_LT(r.position, kPTimerOptionBytes) << r.name;
    // Every choice of every row comes back from the image it writes.
    for (size_t row = 0; row < grid.rows().size(); ++row)
        for (uint32_t c = 0; c < grid.rows()[row].count; ++c) {
            // A fresh grid for each choice keeps the selections of earlier rounds out of the
            // image.
            COptionGrid one;
            FillPTimerGrid(one);
            one.Choose(row, c);
            std::vector<uint8_t> image(kPTimerOptionBytes, 0);
            one.ExchangeBits(true, image.data(), image.size());
            // Without this reset the row would still hold c, and since an unknown value leaves the
            // choice alone, a failed read would pass unnoticed.
            one.ResetSelections();
            one.ExchangeBits(false, image.data(), image.size());
            ASSERT_EQ(one.rows()[row].current, c) << one.rows()[row].name;
        }
}

TEST(OpnFile, SavedFilesReadBackByteForByte) {
    bltest::TempDir dir;
    const std::vector<uint8_t> data = SampleOptions();
    ASSERT_TRUE(SaveOpnFile(dir / "TEST.OPN", "Inkpress", data));
    const std::string saved = dir.Read("TEST.OPN");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(uint8_t(saved[0]), 0x48);
    EXPECT_TRUE(IsOpnFileName(dir / "TEST.OPN"));
    EXPECT_FALSE(IsOpnFileName(dir / "test.otp"));

    OpnContent read;
    // With false the data must have exactly the given length.
    ASSERT_EQ(LoadOpnFile(dir / "TEST.OPN", kPTimerOptionBytes, false, &read), 0);
    EXPECT_EQ(read.tag, "Inkpress");
    // The chip was not passed to SaveOpnFile, which puts in the P-Timer's own.
    EXPECT_EQ(read.chip, "VQ114");
    EXPECT_EQ(read.data, data);
    // Tag, chip and data are all that is needed to rebuild the file, so nothing else in it may
    // vary between saves.
    const std::vector<uint8_t> again = BuildOpnFile(read.tag, read.chip, read.data);
    EXPECT_EQ(std::string(again.begin(), again.end()), saved);
    // The same file as the fuzz seed writes it by hand, record by record (after its rule byte).
    const std::optional<std::string> seed = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/opnfile/window.opn.bin");
    ASSERT_TRUE(seed);
    // The seed holds the same tag and sample bytes, so a change to SampleOptions or to the file's
    // layout needs a new seed as well.
    EXPECT_EQ(seed->substr(1), saved);
}

TEST(OpnFile, FilesThatAreNotThePTimersGiveString18) {
    bltest::TempDir dir;
    const std::vector<uint8_t> data = SampleOptions();
    const std::vector<uint8_t> good = BuildOpnFile("Inkpress", "VQ114", data);
    std::vector<uint8_t> badSum = good;
    badSum.back() ^= 0x5A;  // the data record's checksum
    // Four bytes off the end leave the last record incomplete, where the case above keeps its
    // length and spoils only the sum.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
    const std::vector<uint8_t> shortData(data.begin(), data.begin() + 10);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Lets data of another length through, as the 10 bytes below, but not an empty record.
        bool anyLength;
        int result;
    } cases[] = {
        {"another chip", BuildOpnFile("Inkpress", "QX48C10", data), false, 18},
        {"a bad checksum", badSum, false, 18},
        {"cut short", truncated, false, 18},
        {"no records", {}, false, 18},
        {"short data in the window", BuildOpnFile("Inkpress", "VQ114", shortData), false, 18},
        {"short data on the command line", BuildOpnFile("Inkpress", "VQ114", shortData), true, 0},
        {"empty data on the command line", BuildOpnFile("Inkpress", "VQ114", {}), true, 18},
        {"the chip in lower case", BuildOpnFile("", "vq114", data), false, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("x.opn", std::string(c.bytes.begin(), c.bytes.end()));
        OpnContent read;
        // Marker bytes, to show that a refused file does not touch the caller's data.
        read.data = {1, 2, 3};
        EXPECT_EQ(LoadOpnFile(path, kPTimerOptionBytes, c.anyLength, &read), c.result) << c.what;
        if (c.result) {
            EXPECT_EQ(read.data, (std::vector<uint8_t>{1, 2, 3})) << c.what;
        }
    }
    OpnContent read;
    // A file that cannot be read gives the same 18 as one with wrong content.
    EXPECT_EQ(LoadOpnFile(dir / "missing.opn", kPTimerOptionBytes, false, &read), 18);
}

}  // namespace
}  // namespace burnstation
