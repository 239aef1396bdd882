// Finding a chip's description: the newest driver file of each kind, its decoded work copy (never
// left behind), the chip's body lines in both lists, the version code and the resistor tolerance
// adjustment; and the shell host's answers over the bundled drivers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "records/cfgcodec.h"
#include "ddfmaker/image.h"
#include "ddfmaker/lookup.h"
#include "host.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testing/tempdir.h"

namespace {

class DescriptionLookup : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("TMPDIR", tmp_.path().c_str(), 1); }
    void TearDown() override {
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << "a work copy was left behind";
        ::unsetenv("TMPDIR");
    }
    void Driver(const std::string& name, const std::string& text) { dir_.Write(name, chipdata::EncodeCfgBytes(text)); }
    std::string Chosen(int kind) { return plat::FileNameOf(ddfmaker::findNewestDriver(dir_.path(), kind)); }
    bltest::TempDir tmp_, dir_;
};

const char kMcu[] =
    "[Version]\nVersionCode=%s\n"
    "[Body]\ncount=3\nbody1=QXA1,1,2\nbody2=qxb2,5\nbody3=QXB2,6\n"
    "[Body2]\ncount=1\nbody1=QXB2,7,second\n";
const char kOther[] = "[OtherChip]\ncount=1\nbody1=QXMEM,2\n[OtherChip2]\ncount=1\nbody1=qxmem,3\n";

std::string Mcu(const char* version) {
    std::string s = kMcu;
    return s.replace(s.find("%s"), 2, version);
}

TEST_F(DescriptionLookup, NewestDriverOfAKind) {
    Driver("DriverMCU_2_9.DRV", "");
    Driver("DriverMCU_2_10.DRV", "");
    Driver("DriverOtherChip_9_9.DRV", "");
    EXPECT_EQ(Chosen(0), "DriverMCU_2_10.DRV");
    Driver("DRIVERMCU_3_1.drv", "");
    EXPECT_EQ(Chosen(0), "DRIVERMCU_3_1.drv");
    EXPECT_EQ(Chosen(1), "DriverOtherChip_9_9.DRV");
    bltest::TempDir zero;
    zero.Write("DriverMCU_0_0.DRV", chipdata::EncodeCfgBytes(Mcu("1")));
    EXPECT_EQ(ddfmaker::findNewestDriver(zero.path(), 0), "");
    ddfmaker::Description d = ddfmaker::loadDescription(zero.path(), "QXA1");
    EXPECT_EQ(d.code, ddfmaker::kNoDriverFiles);
    EXPECT_EQ(ddfmaker::errorText(d.code, "QXA1"), "ddfmaker_ERR_0001: Find no Driver Files(Body: QXA1)");
}

TEST_F(DescriptionLookup, BodyLinesOfBothListsAndTheirErrors) {
    Driver("DriverMCU_1_1.drv", Mcu("3"));
    Driver("DriverOtherChip_1_1.drv", kOther);
    dir_.Write("Config.ini", "[RToleranceAdjust]\nDefault=0x00020001\n");
    struct {
        const char* chip;
        int code;
        const char* body;
        const char* body2;
        bool other;
    } cases[] = {
        {"QXA1", 1, "QXA1,1,2", "", false},   {"qxa1", 1, "QXA1,1,2", "", false},
        {"QXB2", 1, "qxb2,5", "QXB2,7,second", false}, {"QXMEM", 1, "QXMEM,2", "qxmem,3", true},
        {"QXNONE", 5, "", "", true},
    };
    for (const auto& c : cases) {
        ddfmaker::Description d = ddfmaker::loadDescription(dir_.path(), c.chip);
        EXPECT_EQ(d.code, c.code) << c.chip;
        EXPECT_EQ(d.body, c.body) << c.chip;
        EXPECT_EQ(d.body2, c.body2) << c.chip;
        EXPECT_EQ(d.otherChip, c.other) << c.chip;
        EXPECT_EQ(d.versionCode, 3);
        EXPECT_EQ(d.toleranceAdjust[0], 0) << "Config.ini is read only for version code 0";
        EXPECT_EQ(d.workCopy != nullptr, c.code == 1) << c.chip;
        if (d.workCopy) {
            EXPECT_TRUE(plat::FileExists(d.workCopy->path())) << "the work copy stays for the body readers";
        }
    }
}

TEST_F(DescriptionLookup, VersionZeroTakesTheToleranceAdjustment) {
    Driver("DriverMCU_1_1.drv", Mcu("0") + "[Other]\n");
    dir_.Write("config.INI", "[RToleranceAdjust]\nQXA1=0x00030004\nDefault=0x00020001\n");
    ddfmaker::Description a = ddfmaker::loadDescription(dir_.path(), "QXA1");
    ASSERT_EQ(a.code, 1);
    EXPECT_EQ(a.toleranceAdjust[0], 4);
    EXPECT_EQ(a.toleranceAdjust[1], 3);
    ddfmaker::Description b = ddfmaker::loadDescription(dir_.path(), "QXB2");
    EXPECT_EQ(b.toleranceAdjust[0], 1);
    EXPECT_EQ(b.toleranceAdjust[1], 2);
}

TEST_F(DescriptionLookup, MissingCountsAndUnreadableDrivers) {
    Driver("DriverMCU_1_1.drv", "[Version]\nVersionCode=1\n[Body]\ncount=0\nbody1=QXA1,1\n");
    EXPECT_EQ(ddfmaker::loadDescription(dir_.path(), "QXA1").code, ddfmaker::kNoDriverFiles)
        << "a count of 0 sends the lookup to the other chips, and there is no such driver";
    Driver("DriverOtherChip_1_1.drv", "[OtherChip]\nbody1=QXA1,1\n");
    EXPECT_EQ(ddfmaker::loadDescription(dir_.path(), "QXA1").code, ddfmaker::kChipNotSupported);
    dir_.Write("DriverMCU_1_2.drv", "not an encoded driver");
    ddfmaker::Description d = ddfmaker::loadDescription(dir_.path(), "QXA1");
    EXPECT_EQ(d.code, ddfmaker::kLoadDriverFailed);
    EXPECT_EQ(d.workCopy, nullptr);
}

using ddftest::RunHost;

TEST_F(DescriptionLookup, ShellHostOverTheBundledDrivers) {
    plat::RunResult r = RunHost({"lookup", "QX66X50"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_NE(r.output.find("body QX66X50,12,"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("version code 13"), std::string::npos) << r.output;

    dir_.Write("DriverMCU_0_0.DRV", chipdata::EncodeCfgBytes(Mcu("1")));
    r = RunHost({"--folder", dir_.path(), "lookup", "QX48C10"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "ddfmaker_ERR_0001: Find no Driver Files(Body: QX48C10)\n");

    r = RunHost({"checksum", "set", "Version", "1", "checksum", "lockmap", "0xFF{0-1}"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.output.rfind("0x0000\nVersion(1) at 14: 01\n0xFFFF\n", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("LockMapData(2) at 123: FF FF\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("CommandSize offset 383, image length 609\n"), std::string::npos) << r.output;

    r = RunHost({"ignore", "64,1", "64", "-"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "ddfmaker_ERR_0012: Part of Ignore in INI is incorrect\n");
    r = RunHost({"nosuch"});
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
