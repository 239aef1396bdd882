// The driver files' number and item rules, the choice of a folder's driver file, and the work copy
// that must never outlive its reader.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "records/cfgcodec.h"
#include "chipdata/drvtext.h"
#include "testing/tempdir.h"

namespace {

using chipdata::CutFirstToken;
using chipdata::ParseIniNumber;

TEST(DrvText, NumbersAndItems) {
    struct Number {
        const char* text;
        uint32_t value;
    } numbers[] = {{"0x1F", 31},      {"1FH", 31},     {"31", 31},         {"1F", 1},      {" 0001.drv ", 1},
                   {"3fh", 0x3F},     {"", 0},         {"x", 0},           {"0XFFFFFFFF", 0xFFFFFFFF},
                   {"0x1FFFFFFFF", 0xFFFFFFFF},        {"99999999999", 0xFFFFFFFF}, {"12{3}", 12}};
    for (const Number& n : numbers) EXPECT_EQ(ParseIniNumber(n.text), n.value) << n.text;

    struct Cut {
        const char* text;
        const char* delimiter;
        const char* head;
        const char* rest;
    } cuts[] = {{"a , b", ",", "a", "b"},
                {"abc", ",", "abc", ""},
                {"  ,x", ",", "", "x"},
                {"0.1{0-0x1F},0.1{0x40}", "},", "0.1{0-0x1F", "0.1{0x40}"},
                {"a}b},c", "},", "a}b", "c"},
                {"", ",", "", ""}};
    for (const Cut& c : cuts) {
        std::string rest = c.text;
        EXPECT_EQ(CutFirstToken(rest, c.delimiter), c.head) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(DrvText, TheNewestDriverOfAKindIsChosen) {
    struct Case {
        std::vector<const char*> files;
        int kind;
        const char* chosen;  // "" none
        uint32_t major, minor;
        const char* tag;
    } cases[] = {
        {{"DriverMCU_2014_2.drv", "DriverMCU_2013_99.drv"}, 0, "DriverMCU_2014_2.drv", 2014, 2, ""},
        {{"DriverMCU_1_2_x.drv", "DriverMCU_1_2.drv"}, 0, "DriverMCU_1_2.drv", 1, 2, ""},
        {{"DriverMCU_2014_12_ab.drv", "drivermcu_2014_11.DRV"}, 0, "DriverMCU_2014_12_ab.drv", 2014, 12, "ab"},
        {{"DriverMCUX_1_1.drv", "DriverMCU_0_0.drv"}, 0, "", 0, 0, ""},
        {{"DriverMCU_0_1.drv"}, 0, "DriverMCU_0_1.drv", 0, 1, ""},
        {{"DriverMCU_5_5.txt", "DriverOtherChip_3_4.drv"}, 0, "", 0, 0, ""},
        {{"DriverMCU_5_5.drv", "DRIVEROTHERCHIP_3_4.drv"}, 1, "DRIVEROTHERCHIP_3_4.drv", 3, 4, ""},
    };
    for (const Case& c : cases) {
        bltest::TempDir dir;
        for (const char* f : c.files) dir.Write(f, "x");
        chipdata::DriverName name;
        std::string got = chipdata::FindDriverFile(dir.path(), c.kind, &name);
        EXPECT_EQ(got, *c.chosen ? dir / c.chosen : "") << c.files[0];
        if (*c.chosen) {
            EXPECT_EQ(name.major, c.major) << c.files[0];
            EXPECT_EQ(name.minor, c.minor) << c.files[0];
            EXPECT_EQ(name.tag, c.tag) << c.files[0];
        }
    }
    EXPECT_EQ(chipdata::FindDriverFile("/nonexistent/folder", 0), "");
    // A brand's own suffix in place of ".drv", in any case, after a dot.
    bltest::TempDir brand;
    for (const char* f : {"DriverMCU_4_1.drv", "DriverMCU_3_1.xdr", "DriverMCU_5_1XDR"}) brand.Write(f, "x");
    EXPECT_EQ(chipdata::FindDriverFile(brand.path(), 0, nullptr, "XDR"), brand / "DriverMCU_3_1.xdr");
    EXPECT_EQ(chipdata::FindDriverFile(brand.path(), 0), brand / "DriverMCU_4_1.drv");
}

TEST(DrvText, TheWorkCopyGoesOnSuccessAndFailure) {
    bltest::TempDir dir, tmp;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    std::string good = dir.Write("good.drv", chipdata::EncodeCfgBytes("[Version]\nVersionCode=13\n"));
    std::string encoded = chipdata::EncodeCfgBytes("[Body]\ncount=1\n");
    encoded[5] = static_cast<char>(encoded[5] ^ 0x40);
    std::string damaged = dir.Write("sum.drv", encoded);
    std::string cut = dir.Write("cut.drv", "CF");
    {
        chipdata::DriverWorkCopy work;
        ASSERT_TRUE(work.Decode(good));
        EXPECT_EQ(bltest::TempDir().Read(work.path()), "[Version]\nVersionCode=13\n");
        EXPECT_NE(work.path().find("~TEMPINI"), std::string::npos);
        EXPECT_EQ(bltest::EntryCount(tmp.path()), 1u);
    }
    EXPECT_EQ(bltest::EntryCount(tmp.path()), 0u);
    for (const std::string& bad : {damaged, cut, dir / "missing.drv"}) {
        chipdata::DriverWorkCopy work;
        EXPECT_FALSE(work.Decode(bad)) << bad;
        EXPECT_EQ(bltest::EntryCount(tmp.path()), 0u) << bad;
    }
    ::unsetenv("TMPDIR");
}

} // namespace
