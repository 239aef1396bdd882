// The Build menu's helpers: the summary count over the output lines, the option file's chip name
// and version, the remembered project path.
#include <gtest/gtest.h>

#include "shellapp/buildcommands.h"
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

TEST(CloneProjectName, FirstFreeNumber) {
    EXPECT_EQ(CloneProjectName({"demo"}, "demo"), "demo_1");
    EXPECT_EQ(CloneProjectName({"demo", "demo_1"}, "demo"), "demo_2");
    EXPECT_EQ(CloneProjectName({"demo", "demo_2"}, "demo"), "demo_1");
    EXPECT_EQ(CloneProjectName({"demo_1", "demo_1_1"}, "demo_1"), "demo_1_2");
}

TEST(RememberedProjectPath, OldBinaryFormGetsTheXmlExtension) {
    EXPECT_EQ(RememberedProjectPath("/p/demo.PJT"), "/p/demo.PJTx");
    EXPECT_EQ(RememberedProjectPath("/p/demo.pjtx"), "/p/demo.pjtx");
    EXPECT_EQ(RememberedProjectPath("/p.pjt/demo"), "/p.pjt/demo");
}

} // namespace
