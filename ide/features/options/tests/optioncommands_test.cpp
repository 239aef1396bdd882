// The configuration option commands' decisions without a window: the chip an option file was
// made for, the import's chip check, the viewer's program file and its staleness, and the
// EEPROM data file resized after a chip-file change (by the build driver's routine).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "builddriver/buildcheck.h"
#include "builddriver/chipservices.h"
#include "options/optioncommands.h"
#include "platform/fs.h"
#include "testing/records.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;
using bltest::Rec;

TEST(OptionFileChip, NameFromTheChipRecordAfterTheHeader) {
    bltest::TempDir dir;
    // The header's name is in lower case here and in upper case in the window tests, and both are
    // accepted.
    std::string header = Rec(0x48).Name("qconfig").Bytes();
    // Each row is a whole file image. A name is returned only if the header comes first and a
    // complete chip record of the right class follows before the end record. Otherwise the result
    // is empty, with no separate error. In the second row the length byte 9 covers "QX48", the
    // 0x80 byte and "junk", but the name stops before 0x80.
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"header, other records, chip record", header + Rec(0x50).B(9).Bytes() + Rec(0x88).B(0).B(1).Name("QX48C10").Bytes(),
         "QX48C10"},
        {"name ended by a byte with its top bit set", header + Rec(0x88).B(0).B(1).B(9).Raw("QX48\x80junk").Bytes(), "QX48"},
        {"no header record", Rec(0x88).B(0).B(1).Name("QX48C10").Bytes(), ""},
        {"the end record comes first", header + Rec(0x8A).Bytes() + Rec(0x88).B(0).B(1).Name("QX48C10").Bytes(), ""},
        {"a record of another class", header + Rec(0x88).B(0).B(2).Name("QX48C10").Bytes(), ""},
        {"a cut record", header + Rec(0x88).B(0).B(1).Name("QX48C10").Bytes().substr(0, 6), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOptionFileChipName(dir.Write("o.opt", c.bytes)), c.expected) << c.what;
    EXPECT_EQ(GetOptionFileChipName(dir / "missing.opt"), "");
}

// The file's chip comes first and the project's second. Only the second is split at the slash, so
// a file naming the whole pair matches neither half.
TEST(OptionFileChip, ImportAcceptsEitherNameOfAPairedChip) {
    EXPECT_TRUE(OptionChipMatches("qx48c10", "QX48C10"));
    EXPECT_TRUE(OptionChipMatches("QX48R30", "QX48C10/QX48R30"));
    EXPECT_TRUE(OptionChipMatches("QX48C10", "QX48C10/QX48R30"));
    EXPECT_FALSE(OptionChipMatches("QX48C10/QX48R30", "QX48C10/QX48R30"));
    EXPECT_FALSE(OptionChipMatches("QX66X50", "QX48C10"));
}

// The same chip object is changed step by step, so each check builds on the earlier values. This
// shows the precedence: m_nFlashValue2 wins over the OTP settings, and a brand extension wins over
// the chip.
TEST(OptionTableViewer, ProgramKindByChipAndStaleness) {
    chipinfo::CChipInfo chip;
    EXPECT_EQ(ViewerProgramKind(chip), "COD");
    chip.m_bOtpOnly = 1;
    chip.m_nEepromKind = 0;
    EXPECT_EQ(ViewerProgramKind(chip), "MTP");
    chip.m_nEepromKind = 1;
    EXPECT_EQ(ViewerProgramKind(chip), "OTP");
    chip.m_nFlashValue2 = 1;
    EXPECT_EQ(ViewerProgramKind(chip), "PND");
    EXPECT_EQ(ViewerProgramKind(chip, "XTP"), "XTP") << "an OEM brand's own program-file extension";

    bltest::TempDir dir;
    auto at = [&](const std::string& name, time_t t) {
        std::string p = dir.Write(name, "x");
        struct utimbuf times {t, t};
        ::utime(p.c_str(), &times);
        return p;
    };
    // Against options of time 2000, a program file of 3000 is current and one of 1000 is stale. A
    // missing task file also calls for a build, but without an option file even the old program
    // file passes.
    std::string opt = at("demo.opt", 2000), newer = at("demo.COD", 3000), task = at("demo.TSK", 3000),
                older = at("old.COD", 1000);
    EXPECT_FALSE(ViewerNeedsBuild(opt, newer, task));
    EXPECT_TRUE(ViewerNeedsBuild(opt, older, task));
    EXPECT_TRUE(ViewerNeedsBuild(opt, newer, dir / "none.TSK"));
    EXPECT_FALSE(ViewerNeedsBuild(dir / "none.opt", older, task));
}

// The file is the data followed by a 16-bit sum of its bytes, low byte first. In the first row 1 +
// 2 + 255 + 255 = 513 = 0x0201, stored as 01 02. Shrinking to two bytes gives 3, stored as 03 00.
TEST(EepromDataFile, ResizedKeepingItsBytesWithTheFillAndANewSum) {
    bltest::TempDir dir;
    struct Case {
        std::string data;
        uint32_t length;
        uint8_t fill;
        std::string expected;
    } cases[] = {
        {"\x01\x02", 4, 0xFF, std::string("\x01\x02\xFF\xFF\x01\x02", 6)},
        {"\x01\x02\x03\x04", 2, 0x00, std::string("\x01\x02\x03\x00", 4)},
        {"", 3, 0x00, std::string("\0\0\0\0\0", 5)},
    };
    for (const Case& c : cases) {
        uint16_t sum = 0;
        // The cast to an unsigned byte keeps values from 0x80 up from being added as negative
        // numbers where char is signed.
        for (char ch : c.data) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(ch));
        std::string file = c.data + static_cast<char>(sum & 0xFF) + static_cast<char>(sum >> 8);
        std::string path = dir.Write("demo.MEM", file);
        // The old length passed in counts the data only, without the two sum bytes.
        ASSERT_TRUE(build::ResizeMemoryFile(path, c.length, static_cast<uint32_t>(c.data.size()), c.fill));
        EXPECT_EQ(*plat::ReadFileBytes(path), c.expected) << c.length;
    }
}

TEST(BuildChecks, ChainsTheSettingsDoNotListAreNotRefusedLongInstructions) {
    EXPECT_TRUE(build::VendorSupportsLongInstructions(7));
}

} // namespace
