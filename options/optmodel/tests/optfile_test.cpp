/*
 * Tests how Model reads and writes .opt files: examples on disk must come back byte for byte, a
 * small chip text must give a fixed sequence of records, and damaged files must each give their
 * error code. The example tests find their files with Examples and load them with Prepare, which
 * reads the file before the chip and then settles the two. The record tests work on raw bytes: a
 * type byte, a 16-bit little-endian length, then that many bytes, the last of them a checksum.
 * Every case builds a new Model, so no error or setting carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "optmodel/model.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"

namespace optmodel {
namespace {

// Every option file under examples/, as a path below it ("QX66X50/c/demo.opt"): the chip is the
// first folder.
std::vector<std::string> Examples() {
    const std::filesystem::path root = std::filesystem::path(BL_SOURCE_DIR) / "examples";
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(root))
        if (f.is_regular_file() && f.path().extension() == ".opt")
            out.push_back(f.path().lexically_relative(root).generic_string());
    // Directory iteration has no fixed order; sorting makes each run visit the files alike.
    std::sort(out.begin(), out.end());
    return out;
}

// The option file read and the chip loaded, as the save step does it.
bool Prepare(Model& m, const std::string& chip, const std::string& path) {
    // A failed read does not return here: the chip is still loaded and Settle is told the outcome.
    // Only a failed chip load ends early.
    bool read = m.ReadOptionFile(chip, path);
    if (!m.LoadChipConfig(chip, std::string(BL_BIN_DIR))) return false;
    m.Settle(read);
    return read;
}

// Cuts a file into records of 3 + n bytes, n being the length at offsets 1 and 2: 8A 02 00 00 74
// has n = 2 and takes five bytes. A last record cut short is kept as far as it goes; one or two
// leftover bytes are dropped.
std::vector<std::string> Records(const std::string& bytes) {
    std::vector<std::string> out;
    for (size_t at = 0; at + 3 <= bytes.size();) {
        size_t n = static_cast<uint8_t>(bytes[at + 1]) | static_cast<uint8_t>(bytes[at + 2]) << 8;
        out.push_back(bytes.substr(at, 3 + n));
        at += 3 + n;
    }
    return out;
}

TEST(OptionFile, EveryExampleIsReadCheckedAndWrittenBackByteForByte) {
    const std::vector<std::string> examples = Examples();
    // Without this floor an empty folder would pass with nothing tested.
    ASSERT_GE(examples.size(), 3u);
    for (const std::string& e : examples) {
        std::string path = std::string(BL_SOURCE_DIR) + "/examples/" + e;
        // Chip folders need seven-character names: QX66X50/c/demo.opt gives QX66X50.
        std::string chip = std::string(e).substr(0, 7);
        plat::MessageRecorder rec;
        Model m;
        ASSERT_TRUE(Prepare(m, chip, path)) << e;
        EXPECT_EQ(m.RunOptionChecks(), std::vector<std::string>{}) << e;
        EXPECT_EQ(rec.texts(), std::vector<std::string>{}) << e;
        EXPECT_EQ(m.BuildOptionFile(), *plat::ReadFileBytes(path)) << e;
    }
}

// The option editor's voltage page refuses a supply outside the chip's range whenever it loses
// the focus, so an example that opens there must hold one the chip allows.
TEST(OptionFile, EveryExampleSupplyIsOneItsChipAllows) {
    for (const std::string& e : Examples()) {
        SCOPED_TRACE(e);
        plat::MessageRecorder rec;
        Model m;
        ASSERT_TRUE(Prepare(m, e.substr(0, 7), std::string(BL_SOURCE_DIR) + "/examples/" + e));
        MiscItem* volt = m.FindMisc("SysVolt");
        // A fatal assertion, because the pointer is dereferenced below.
        ASSERT_NE(volt, nullptr);
        MiscSel* range = m.GetMiscSelection(*volt, -1);
        ASSERT_NE(range, nullptr);
        EXPECT_GE(volt->current, range->minimum);
        EXPECT_LE(volt->current, range->maximum);
    }
}

TEST(OptionFile, EveryRecordSumsToZeroAndTheOrderIsFixed) {
    Model m;
    m.ReadChipText("[version] 1.0, 4\n[body]\n'QX1', 100h, 800h, 900h\n'voice', 1000h, 20h\nOPTION_CODE = 0, 0\n"
                   "'HIRC frequency selection', 0, 0Ch, non_io_item, 2, 'h'\n0, '8MHz'\n8, '12MHz'\n"
                   "[misc]\n'SysFreq', TYPEIN_MODE, 8000KHz, 1, 'f'\n1KHz, 20000KHz\n'L', NON_TYPEIN_MODE, 0, 0, 'l'\n"
                   "[program]\nHIRC = 1, 2, 3, 4\nEEDATA = 1, 64\nMXICFLASH = 5, 6\n"
                   "[ICE_TYPE]\n1, 2, 3, 4\n[ev_modify]\n7, 8, 'ab'\n[ev_chip]\n'E', 93h, 80h, 2, 1\nOPTION_CODE = 9\n");
    // Picks the second choice, '12MHz' with value 8. The lowest set bit of the item's 0Ch is bit
    // 2, so the HIRC entry checked below carries 8 >> 2 = 2.
    m.options[0].current = 1;
    m.clockSource = 0;
    std::string file = m.BuildOptionFile();
    std::vector<std::string> records = Records(file);
    std::vector<std::string> heads;
    for (const std::string& r : records) {
        unsigned sum = 0;
        for (unsigned char c : r) sum += c;
        EXPECT_EQ(sum % 256, 0u);
        // Records of type 88h differ by their second payload byte, at offset 4, so that byte joins
        // the type in the list; other types stand alone.
        heads.push_back(r.substr(0, 1) + (static_cast<uint8_t>(r[0]) == 0x88 ? r.substr(4, 1) : std::string()));
    }
    // The checks below index into this order, so a record added or moved shifts their numbers too.
    // The 88 00 literal needs its length given, or its zero would end it.
    EXPECT_EQ(heads, (std::vector<std::string>{"\x48", std::string("\x88\x00", 2), "\x88\x01", "\x88\x02",
                                               "\x88\x04", "\x88\x05", "\x88\x06", "\x88\x09", "\x88\x1C", "\x50",
                                               "\x62", "\x68", "\x88\x0C", "\x88\x0D", "\x60", "\x8A"}));
    // Length 15h is 21: the text's length byte, 19 characters and the checksum. The checksum is
    // taken from the record itself, since the loop above has already proved the sum.
    EXPECT_EQ(records[10], std::string("\x62\x15\x00\x13SysFreq=8000.000KHz", 23) + records[10].back());
    // HIRC entry: 1+60h, 2+60h, word 3, 4 + 2 * 2 + 60h and one more (the current selection is 8 >> 2).
    EXPECT_EQ(records[11].substr(3, 7), std::string("\x01\x61\x62\x03\x00\x68\x69", 7));
    // One [ev_modify] entry: the count 1, then 7 and 8 as 32-bit values, then length 3 for "ab"
    // with its zero. The literal is split because \x03 would otherwise take a and b as further hex
    // digits.
    EXPECT_EQ(records[13].substr(3, 18),
              std::string("\x00\x0D\x01\x00\x00\x00\x07\x00\x00\x00\x08\x00\x00\x00\x03"
                          "ab\x00",
                          18));
    EXPECT_EQ(records[14].substr(3, 12), std::string("\x93\x80\x02\x01\x00\x00\x00\x00\x00\x0E\x00\x09", 12));
}

TEST(OptionFile, ReaderOutcomes) {
    bltest::TempDir dir;
    // Builds one record. The length counts the checksum as well, and the outer % 256 turns 256
    // into 0 when the sum is already a multiple of 256. For the end record 8A + 02 + 00 + 00 is
    // 140, so the checksum is 116, or 74h.
    auto rec = [](uint8_t type, std::string payload) {
        std::string r;
        r += static_cast<char>(type);
        r += static_cast<char>((payload.size() + 1) & 0xFF);
        r += static_cast<char>((payload.size() + 1) >> 8);
        r += payload;
        unsigned sum = 0;
        for (unsigned char c : r) sum += c;
        r += static_cast<char>((256 - sum % 256) % 256);
        return r;
    };
    const std::string head = rec(0x48, std::string("\x07qconfig", 8));
    const std::string chip = rec(0x88, std::string("\x00\x01\x05QX1AB", 8));
    const std::string end = rec(0x8A, std::string("\x00", 1));
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int32_t error;
    } cases[] = {
        {"good.opt", head + chip + end, true, 0},
        {"noend.opt", head + chip, false, kErrInvalidOpt},
        {"nohead.opt", chip + end, false, kErrInvalidOpt},
        {"other.opt", head + rec(0x88, std::string("\x00\x01\x03QX2", 6)) + end, false, kErrChipMismatch},
        {"short.opt", head + chip + end.substr(0, 3), false, kErrInvalidOpt},
    };
    for (const Case& c : cases) {
        Model m;
        EXPECT_EQ(m.ReadOptionFile("QX1", dir.Write(c.name, c.bytes)), c.ok) << c.name;
        EXPECT_EQ(m.lastError, c.error) << c.name;
    }
    Model missing;
    EXPECT_FALSE(missing.ReadOptionFile("QX1", dir / "none.opt"));
    EXPECT_EQ(missing.lastError, kErrOpenOpt);

    // sysfreq=External keeps the clock source; anything else makes it the divider.
    Model ext;
    // The text's length byte must match: "SysFreq=External" has 16 characters, hence 10h.
    ASSERT_TRUE(ext.ReadOptionFile("QX1", dir.Write("e.opt", head + rec(0x62, "\x10SysFreq=External") + end)));
    EXPECT_EQ(ext.clockSource, 2);
    Model freq;
    ASSERT_TRUE(freq.ReadOptionFile("QX1", dir.Write("f.opt", head + rec(0x62, "\x0fSysFreq=4000KHz") + end)));
    EXPECT_EQ(freq.clockSource, 0);
}

TEST(OptionFile, FormatThousandths) {
    // The last three digits are the fraction, padded with zeros, and a whole part is always
    // written: 5 gives 0.005.
    EXPECT_EQ(FormatThousandths(4194304), "4194.304");
    EXPECT_EQ(FormatThousandths(304), "0.304");
    EXPECT_EQ(FormatThousandths(5), "0.005");
    EXPECT_EQ(FormatThousandths(0), "0.000");
}

TEST(OptionFile, WriterReportsAFileItCannotCreate) {
    Model m;
    // A missing parent folder makes creation fail whatever rights the test runs with.
    EXPECT_FALSE(m.WriteOptionFile("/nonexistent-folder/x.opt"));
    EXPECT_EQ(m.lastError, kErrWriteOpt);
}

} // namespace
} // namespace optmodel
