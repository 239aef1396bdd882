// The Build menu's helpers: the summary count over the output lines, the option file's chip name
// and version, the build folder's lock.
#include <gtest/gtest.h>

#include "buildfeature/buildcommands.h"
#include "testing/records.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

TEST(BuildSummary, CountsEveryMarkerALineHolds) {
    std::vector<std::string> lines = {
        "Error(A0010) /p/demo.asm 3 : Unexpected symbol 'BOGUS'",
        "error: lower case counts too",
        "a.c:4:2: error: two markers? no, one",
        "a.c:5: fatal error: x.h",
        "Error: a.c:6: error: both",          // prefix and marker: counted twice
        "Warning:Unable to connect to Varnel ICE.",
        "a.c:7: warning: unused",
        "a.c:8: note: here",
        "Err",                                  // shorter than the marker
        "\tTotal 0 error(s)",
    };
    EXPECT_EQ(FormatBuildSummary("demo", lines), "'demo' - Total 6 error(s), 3 warning(s)");
    EXPECT_EQ(FormatBuildSummary("demo.asm", {}), "'demo.asm' - Total 0 error(s), 0 warning(s)");
}

TEST(OptionFile, ChipNameAndVersionFromTheRecords) {
    bltest::TempDir dir;
    // A QCONFIG header record, the version record 0x0200 (1.2, major byte first, as the chip-file
    // version the program files carry) and the chip-name record.
    using bltest::Rec;
    std::string file = Rec(0x48).Name("QCONFIG").Bytes() + Rec(0x88).B(0).B(2).B(1).B(2).Bytes() +
                       Rec(0x88).B(0).B(1).Name("qx48c10").Bytes();
    std::string path = dir.Write("demo.opt", file);
    std::string name;
    EXPECT_TRUE(ReadOptionFileChipName(path, &name));
    EXPECT_EQ(name, "QX48C10");
    EXPECT_EQ(ReadOptionFileVersion(path), 0x0102);

    // A bad checksum ends the scan before the name.
    std::string broken = file;
    broken[broken.size() - 1] ^= 1;
    EXPECT_FALSE(ReadOptionFileChipName(dir.Write("bad.opt", broken), &name));
    EXPECT_FALSE(ReadOptionFileChipName(dir / "none.opt", &name));
}

// The chip name: the first COMENT of class 1 among the records up to the first that is cut short
// or does not sum to 0 (the empty type-0 record is passed over). The version: the first COMENT of
// class 2, walking the header, option, clock, end and COMENT records by their lengths.
TEST(OptionFile, WhereTheChipNameAndVersionReadsEnd) {
    using bltest::Rec;
    auto badSum = [](std::string r) { return r.back() = static_cast<char>(r.back() ^ 1), r; };
    auto cut = [](std::string r) { return r.substr(0, r.size() - 1); };
    const std::string header = Rec(0x48).Name("QCONFIG").Bytes();
    const std::string version = Rec(0x88).B(0).B(2).B(1).B(2).Bytes();
    const std::string name = Rec(0x88).B(0).B(1).Name("qx48c10").Bytes();
    const std::string misc = Rec(0x62).Name("SysFreq=External").Bytes();
    const std::string ev = Rec(0x60).B(0).B(0x80).B(1).Raw(std::string(8, '\0')).Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        const char* chip;  // null: no name
        uint16_t version;
    } cases[] = {
        {"the records in another order", name + ev + version + header, "QX48C10", 0x0102},
        {"sums wrong", badSum(header) + badSum(version) + name, nullptr, 0x0102},
        {"the name's sum wrong", header + version + badSum(name), nullptr, 0x0102},
        {"the empty type-0 record", header + std::string("\0\0\0", 3) + name, "QX48C10", 0},
        {"a record of length 0", header + std::string("\x50\0\0", 3) + name, nullptr, 0},
        {"a misc record ends the version's walk", header + misc + version + name, "QX48C10", 0},
        {"the name cut short", header + cut(name), nullptr, 0},
        {"the version cut short", header + version.substr(0, 5), nullptr, 0},
        {"a name counted past its record", header + Rec(0x88).B(0).B(1).B(9).Raw("QX").Bytes() + name,
         "QX48C10", 0},
        {"another class first", Rec(0x88).B(0).B(4).B(3).B(4).Bytes() + version + name, "QX48C10", 0x0102},
        {"an empty file", "", nullptr, 0},
    };
    bltest::TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.Write("case.opt", c.bytes);
        std::string chip;
        EXPECT_EQ(ReadOptionFileChipName(path, &chip), c.chip != nullptr) << c.what;
        if (c.chip) {
            EXPECT_EQ(chip, c.chip) << c.what;
        }
        EXPECT_EQ(ReadOptionFileVersion(path), c.version) << c.what;
    }
}

// A whole option file: the header first, then records that sum to 0, up to the end record.
TEST(OptionFile, WholeOnlyWithItsHeaderSumsAndEnd) {
    using bltest::Rec;
    const std::string header = Rec(0x48).Name("QCONFIG").Bytes();
    const std::string name = Rec(0x88).B(0).B(1).Name("qx48c10").Bytes();
    const std::string options = Rec(0x50).Raw(std::string(6, '\0')).B(0x12).B(0x34).Bytes();
    const std::string end = Rec(0x8A).B(0).Bytes();
    std::string flipped = header + name + options + end;
    flipped[header.size() + name.size() + 9] ^= 0x04;
    const struct {
        const char* what;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"whole", header + name + options + end, true},
        {"bytes after the end", header + name + options + end + "xyz", true},
        {"cut by its last byte", (header + name + options + end).substr(0, header.size() + name.size() + options.size() + 2),
         false},
        {"without its end", header + name + options, false},
        {"an option byte flipped", flipped, false},
        {"without its header", name + options + end, false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OptionFileIntact(c.bytes), c.whole) << c.what;
}

} // namespace
