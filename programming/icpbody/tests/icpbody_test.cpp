// The in-circuit engine's body reader: lookup by name and by identity, the fields and sections it
// takes, and no work copy left behind whatever the driver holds.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "chipdata/cfgcodec.h"
#include "icpbody/icpbody.h"
#include "testing/tempdir.h"

namespace {

const char* kDriver =
    "[Body]\ncount=4\n"
    "body1=QXA1,0,0x10,0x20,5,0x400,0x8000,8,0,0,F0000000H,16,13,14,15,16,0,1,0,,0x13,17,1,9,8,1,0,0,1,0,8,TEXT32_IS_LONG\n"
    "body2=qxa1,1\n"
    "body3=QXB2,14,0x11,0x22,0,0x800,0,0,0,0,4026531840,0\n"
    "body4=QXC3,6,0x11,0x23\n"
    "[PartialLock]\nQXA1=0x1.0x2{0x100-0x1FF},0x3.0x4{0x200}\nQXB2=0x1.0x2{0x100-0x1FF}\n"
    "[EEData]\n\n"
    "[EV_ProgrammingIndex]\nQXA1=0x15\n"
    "[Programming]\n0x13=1,2,3\n0x15=7,8,9\n"
    "[TimeTable]\n1=0,0,0,0,0,0,0,0,0,0,0,0,13,14,0x01,0,0,0,0,0,0,22,5.5,0,0,0,0x0C\n"
    "[Ignore]\nQXA1=0x20,0x0F,0x21\n";

class IcpBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = dir_.Write("DriverMCU_1_1.drv", chipdata::EncodeCfgBytes(kDriver));
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << "a work copy was left behind";
        ::unsetenv("TMPDIR");
    }
    bltest::TempDir dir_, tmp_;
    std::string driver_;
};

TEST_F(IcpBodyTest, FieldsAndSectionsOfTheFirstMatchingLine) {
    auto b = icpbody::ReadIcpBodyByName("qxa1", driver_, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "QXA1");
    EXPECT_EQ(b->kind, 1u);
    EXPECT_EQ(b->programWords, 0x400u);
    EXPECT_EQ(b->optionAddress, 0x8000u);
    EXPECT_EQ(b->noDataArea, 1u);
    EXPECT_EQ(b->lineWord13to16[3], 16u);
    ASSERT_EQ(b->partialLock.size(), 2u);
    EXPECT_EQ(b->partialLock[1].start, 0x200u);
    EXPECT_EQ(b->partialLock[1].end, 0x200u);
    EXPECT_EQ(b->programmingIndex, 0x13);
    EXPECT_EQ(b->programming[2], 3);
    EXPECT_EQ(b->lineByte22, 17);
    EXPECT_EQ(b->timeTableIndex, 1);
    EXPECT_EQ(b->timeTableFlag, 1u);
    ASSERT_TRUE(b->timeTable.has_value());
    EXPECT_EQ(b->timeTable->item13, 13);
    EXPECT_EQ(b->timeTable->item22, 22);
    EXPECT_DOUBLE_EQ(b->timeTable->maxVoltage, 5.5);
    EXPECT_EQ(b->timeTable->item27, 0x0C);
    EXPECT_EQ(b->lineByte24, 9);
    EXPECT_EQ(b->lineFlag29, 1u);
    EXPECT_EQ(b->propertyFlags, 8u);
    EXPECT_EQ(b->lineText32, "TEXT32_IS_");  // ten characters fill the field
    EXPECT_EQ(b->ignore.size(), 1u);
    auto ev = icpbody::ReadIcpBodyByName("QXA1", driver_, true);
    EXPECT_EQ(ev->programmingIndex, 0x15);
    EXPECT_EQ(ev->programming[0], 7);

    auto c = icpbody::ReadIcpBodyByName("QXB2", driver_, true);  // no EV entry: token 21
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, 0u);  // 14 is no engine kind
    EXPECT_EQ(c->noDataArea, 1u);
    EXPECT_TRUE(c->partialLock.empty());
    EXPECT_FALSE(c->timeTable.has_value());
    EXPECT_EQ(c->programming[0], 0);
}

TEST_F(IcpBodyTest, ByIdentityAndFailures) {
    auto b = icpbody::ReadIcpBodyById(0x11, 0x23, driver_, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "QXC3");
    EXPECT_EQ(b->kind, 4u);
    EXPECT_EQ(icpbody::ReadIcpBodyById(0x11, 0x24, driver_, false), nullptr);
    EXPECT_EQ(icpbody::ReadIcpBodyByName("QXNONE", driver_, false), nullptr);
    std::string encoded = chipdata::EncodeCfgBytes(kDriver);
    std::string wrong = encoded;
    wrong[8] = static_cast<char>(wrong[8] ^ 2);
    for (const std::string& bad : {encoded.substr(0, encoded.size() / 2), wrong, std::string("plain")}) {
        std::string path = dir_.Write("bad.drv", bad);
        EXPECT_EQ(icpbody::ReadIcpBodyByName("QXA1", path, false), nullptr);
    }
}

TEST_F(IcpBodyTest, TheBundledChipsReadAsInProgspec) {
    struct Chip {
        const char* name;
        uint32_t romWords, kind, index;
    } chips[] = {{"QX48C10", 0x400, 1, 1}, {"QX48R30", 0x4000, 1, 2}, {"QX66X50", 0x8000, 1, 3}};
    for (const Chip& c : chips) {
        auto b = icpbody::ReadIcpBodyByName(c.name, bltest::BinDir() + "/DriverMCU_2026_1.drv", false);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->programWords, c.romWords) << c.name;
        EXPECT_EQ(b->kind, c.kind) << c.name;
        EXPECT_EQ(b->programmingIndex, c.index) << c.name;
    }
}

} // namespace
