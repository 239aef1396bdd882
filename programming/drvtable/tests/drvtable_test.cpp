// The driver table over the bundled drivers and over damaged or unusual ones: the chips listed, the
// chip map, the body records and the work copies that must never stay behind.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "records/cfgcodec.h"
#include "chipdata/drvtext.h"
#include "drvtable/drvtable.h"
#include "platform/ini.h"
#include "testing/tempdir.h"

namespace {

using drvtable::CDriverTable;

// Each test decodes into a temporary folder of its own, so that a work copy left behind shows.
class DriverTableTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("TMPDIR", tmp_.path().c_str(), 1); }
    void TearDown() override {
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << "a work copy was left behind";
        ::unsetenv("TMPDIR");
    }
    std::string Drivers(const std::string& mcu, const std::string& other = "[Version]\nVersionCode=13\n",
                        const char* mcuName = "DriverMCU_1_1.drv") {
        dir_.Write(mcuName, chipdata::EncodeCfgBytes(mcu));
        dir_.Write("DriverOtherChip_1_1.drv", chipdata::EncodeCfgBytes(other));
        return dir_.path();
    }
    bltest::TempDir tmp_, dir_, map_;
};

const char* kLines =
    "[Version]\nVersionCode=13\n[Body]\ncount=5\n"
    "body1=QXA1,0,0x10,0x20,0,0x400,0,8,0,3{2},0xF0000000,16,0,0,0,0,0,1,0,0,21,7,1,9,8,1,0,0,0x10,5,0x48,LONGTEXT_32\n"
    "body2=qxa1,1,1,1\n"
    "body3=QXHIDDEN,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4\n"
    "body4=QX00000B,0\n"
    "body5=QXB2,6,0x11,0x22,0,0x400,0,8,0,3,0,16,0,0,0,0,0,0,0,,5\n"
    "[PartialLock]\nQXA1=0.1{0-0x1F},0.1{0x40}\n"
    "[EEData]\n1=a,b,7,8\n"
    "[Programming]\n21=4,5,1\n"
    "[TimeTable]\n1=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0x01,0,0,0,0,0,0,0,3.2\n"
    "[Ignore]\nQXA1=0x20,0x0F,0x21\nQXB2=0x20,0x0F,0x21\n"
    "[DriverChangeable]\nQXA1=2,QXB2,QXNONE\nQXB2=1,QXA1\n"
    "[PinConfigTable]\ncount=2\nconfig1=0,DIP8,0x1\nconfig2=0,SOP8,0xab\n"
    "[ConvertToDIP]\n0x000000ab=1\n"
    "[BodyPinConfig]\nQXA1=3,2,1,9\n"
    "[ISPData]\nQXA1=5,  isp text  \n"
    "[ProgSpeed]\nCount=3\n0=Slow,1;100\n2=Fast,2;65537\n";

TEST_F(DriverTableTest, AllChipsAreListedWithTheirFieldsAndSpeeds) {
    CDriverTable table(Drivers(kLines, "[Version]\nVersionCode=13\n[OtherChip]\ncount=1\nbody1=QXMEM,2,5,6\n"
                                       "[ProgSpeed]\nCount=1\n0=Other,3;7\n"),
                       map_.path());
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.LoadMessage(), "");
    // The first line of a name wins (case ignored); bit 2 of the flags and QX00000 drop a line.
    ASSERT_EQ(table.entries().size(), 3u);
    const drvtable::ChipEntry* a = table.FindEntry("qxa1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, 1u);
    EXPECT_EQ(a->idWord1, 0x10);
    EXPECT_EQ(a->romWords, 0x400u);
    EXPECT_EQ(a->extraSize, 16u);
    EXPECT_EQ(a->bodyClass, 21);
    EXPECT_EQ(a->propertyFlags, 0x48u);
    EXPECT_EQ(a->alternatives, std::vector<std::string>{"QXB2"});  // an unknown alternative is dropped
    EXPECT_EQ(table.FindEntryById(0x11, 0x22)->name, "QXB2");
    EXPECT_EQ(table.FindEntry("QXB2")->kind, 4u);
    EXPECT_NE(table.FindEntry("QXMEM"), nullptr);
    EXPECT_EQ(table.FindEntry(""), nullptr);
    ASSERT_EQ(table.speeds().size(), 3u);
    EXPECT_EQ(table.speeds()[1].name, "Fast");
    EXPECT_EQ(table.speeds()[1].step, 2);
    EXPECT_EQ(table.speeds()[1].speed, 1);
    EXPECT_EQ(table.speeds()[2].name, "Other");
    EXPECT_FALSE(table.useDefaultSpeed());
    EXPECT_EQ(table.GetPinConfigName(2, false), "SOP8");
    EXPECT_TRUE(table.GetPinConfigFlag(2, false));
    EXPECT_FALSE(table.GetPinConfigFlag(1, false));
    EXPECT_EQ(table.GetPinConfigName(3, false), "");
    EXPECT_EQ(table.Caption(), "DRV: 00000001-0001 ");
}

TEST_F(DriverTableTest, TheBodyRecordReadsItsSections) {
    CDriverTable table(Drivers(kLines), map_.path());
    ASSERT_TRUE(table.Load());
    auto b = table.LoadBody("qxa1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "QXA1");
    EXPECT_EQ(b->eepromSize, 3u);
    EXPECT_EQ(b->eepromBlank, 2);
    EXPECT_EQ(b->noDataArea, 1u);
    ASSERT_EQ(b->partialLock.size(), 2u);
    EXPECT_EQ(b->partialLock[0].end, 0x1Fu);
    EXPECT_EQ(b->partialLock[1].start, 0x40u);
    EXPECT_EQ(b->partialLock[1].end, 0x40u);
    EXPECT_EQ(b->eeData3, 7u);
    EXPECT_EQ(b->programming[1], 5);
    EXPECT_EQ(b->timeTableBit0, 1u);
    EXPECT_EQ(b->timeTableVersion, 3 * 256 + 2);
    EXPECT_EQ(b->bodyClass, 21);
    EXPECT_EQ(b->ignore.size(), 1u);  // a trailing lone address is dropped; class 21 adds no defaults
    EXPECT_EQ(b->ldoTrim, 1u);
    EXPECT_EQ(b->deviceCode, 5u);
    EXPECT_EQ(b->flagBit3, 1u);
    EXPECT_EQ(b->flagBit6, 1u);
    EXPECT_EQ(b->text, "LONGTEXT_");
    EXPECT_EQ(b->packages, (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(b->hasIspData, 1u);
    EXPECT_EQ(b->ispFirst, 5);
    EXPECT_EQ(b->ispText, "isp text");
    auto c = table.LoadBody("QXB2");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->eepromBlank, 0xFF);
    EXPECT_EQ(c->ignore.size(), 6u);  // class 5: the five defaults follow
    EXPECT_EQ(table.LoadBody("QXNONE"), nullptr);

    // The current chip's ignored option bits; a word past the caller's image counts as 0.
    table.SetCurrentBody(std::move(b));
    uint16_t words[0x22] = {};
    EXPECT_TRUE(table.CheckIgnoredBits(words, 0x22));
    words[0x20] = 0x10;
    EXPECT_TRUE(table.CheckIgnoredBits(words, 0x22));
    words[0x20] = 0x01;
    EXPECT_FALSE(table.CheckIgnoredBits(words, 0x22));
    EXPECT_TRUE(table.CheckIgnoredBits(words, 0x10));
    uint16_t address = 0, mask = 0;
    ASSERT_TRUE(table.GetLastIgnorePair(&address, &mask));
    EXPECT_EQ(address, 0x20);
    EXPECT_EQ(mask, 0x0F);
    std::string trim;
    EXPECT_FALSE(table.ReadTrimLdo(&trim));
    table.SetCurrentBody(std::move(c));
    EXPECT_TRUE(table.GetLastIgnorePair(&address, &mask));

    struct Run {
        uint32_t value, width, position;
    } runs[] = {{0, 0, 0}, {0x01, 1, 0}, {0x1C, 3, 2}, {0x80, 1, 7}, {0xF0F, 4, 0}, {0x1FF00, 0, 0}, {0xB0, 2, 4}};
    for (const Run& r : runs) {
        uint32_t width = 9, position = 9;
        drvtable::BitRun(r.value, &width, &position);
        EXPECT_EQ(width, r.width) << r.value;
        EXPECT_EQ(position, r.position) << r.value;
    }
}

// An LDO-trim chip with RC-trim parameters, packages coded for the information block and ISP data.
const char* kTrimLines =
    "[Version]\nVersionCode=12\n[Body]\ncount=2\n"
    "body1=QXL1,0,0x31,0x32,0,0x400,0,8,0,0,0,0,0,0,0,0,0,0,0,0,20,0,0,0,0,0,0,0,0x10\n"
    "body2=QXR2,0,0x41,0x42\n"
    "[Trim_RC]\nQXL1=0.1{2},0.1{1,2,3,4,0x10.0x20,0x30.0x40},9,{1,{2}},a,b,c,1,2,3,4,0x12.0x80,7.8{0x31,0x32}\n"
    "QXR2=0.1{2},0.1{1,2,3,4,5.6,7.8},9,10,a,b,c,1,2,3,4,3.4,7,8\n"
    "[LDOBodyPinConfig]\nQXL1=3,1,2,3\n"
    "[LDOPinConfigTable]\ncount=3\nconfig1=0,SOP8-A,0x5,0xFB00,2\nconfig2=0,16ICP(X)-B,0x6,0xfb00,1\n"
    "config3=0,DIP8,0x7,0x1\n"
    "[DPToAN]\nSOP8=10,11,0x0C\nICP=20,21\n"
    "[ISPData]\nQXL1=7,BOOT-QXL1\n";

TEST_F(DriverTableTest, TrimParametersPackageCodesAndTheFormsOfTheChipLookups) {
    CDriverTable table(Drivers(kTrimLines), map_.path());
    ASSERT_TRUE(table.Load());
    auto l = table.LoadBody("QXL1");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(l->trimValues, l->trimValues + 4), (std::vector<uint16_t>{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(l->trimP, 0x12);
    EXPECT_EQ(l->trimQ, 0x80);
    EXPECT_EQ(l->trimText, "0x31,0x32");  // after a nested brace group in place of the fourth item
    auto r = table.LoadBody("QXR2");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(r->trimValues, r->trimValues + 4), (std::vector<uint16_t>{5, 6, 7, 8}));
    EXPECT_EQ(r->trimP, 3);
    EXPECT_EQ(r->trimQ, 4);
    EXPECT_EQ(r->trimText, "");

    EXPECT_EQ(table.FindDpToAnCode("SOP8-A"), 0) << "no current chip yet";
    uint8_t block[CDriverTable::kIspBlockSize];
    std::memset(block, 0xAA, sizeof block);
    table.SetCurrentBody(std::move(l), block);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 10), "BOOT-QXL1");
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[59], 0);
    struct Code {
        const char* package;
        uint8_t code;
    } codes[] = {{"sop8-a", 0x0C}, {"16ICP(X)-B", 21}, {"DIP8", 0}, {"TSSOP20", 0}};
    for (const Code& c : codes) EXPECT_EQ(table.FindDpToAnCode(c.package), c.code) << c.package;

    const drvtable::DriverBody* current = table.currentBody();
    EXPECT_EQ(table.FindChip("qxl1", true, true).entry, table.FindEntry("QXL1"));
    EXPECT_EQ(table.FindChip("QXR2", false, true).current, current);
    auto fresh = table.FindChipById(0x41, 0x42, false, false);
    ASSERT_NE(fresh.body, nullptr);
    EXPECT_EQ(fresh.body->name, "QXR2");
    EXPECT_FALSE(table.FindChip("", true, false));
    EXPECT_FALSE(table.FindChip("QXNONE", false, false));
    EXPECT_FALSE(table.FindChipById(0x41, 0x43, true, false));
}

TEST_F(DriverTableTest, TheChipMapIsBuiltOnceAndThenReadsOnlyTheNeededLines) {
    std::string folder = Drivers(kLines);
    {
        CDriverTable table(folder, map_.path());
        ASSERT_TRUE(table.Load("QXB2"));
        EXPECT_EQ(table.entries().size(), 2u);
        EXPECT_EQ(plat::ini::GetString(table.mapPath(), "Body", "QXB2", ""), "body5");
        EXPECT_EQ(plat::ini::GetString(table.mapPath(), "Body", "QX00000B", ""), "body4");
    }
    CDriverTable table(folder, map_.path());
    ASSERT_TRUE(table.Load("QXB2"));
    EXPECT_EQ(table.entries().size(), 1u);  // only the chip's own line (the default chip is not in this driver)
    ASSERT_NE(table.LoadBody("QXB2"), nullptr);
    // On demand the package slots are filled when a body names them.
    auto a = table.LoadBody("QXA1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(table.GetPinConfigName(2, false), "SOP8");
}

TEST_F(DriverTableTest, DamagedOrOutdatedDriversFailWithTheirMessages) {
    std::string encoded = chipdata::EncodeCfgBytes(kLines);
    std::string wrongSum = encoded;
    wrongSum[10] = static_cast<char>(wrongSum[10] ^ 1);
    struct Case {
        const char* what;
        std::string mcu;  // encoded bytes
        bool loads;
        const char* message;
    } cases[] = {
        {"cut", encoded.substr(0, 3), false, drvtable::kMsgLoadFailed},
        {"wrong sum", wrongSum, false, drvtable::kMsgLoadFailed},
        {"outdated", chipdata::EncodeCfgBytes("[Version]\nVersionCode=11\n[Body]\ncount=1\nbody1=QXA1,0\n"), false,
         drvtable::kMsgOutdated},
        {"engineering", chipdata::EncodeCfgBytes("[Version]\nVersionCode=x\n[Body]\ncount=1\nbody1=QXA1,0\n"), true,
         ""},
        {"over-long line", chipdata::EncodeCfgBytes("[Version]\nVersionCode=13\n[Body]\ncount=1\nbody1=QXLONG," +
                                                     std::string(5000, '1') + "\n"),
         true, ""},
    };
    for (const Case& c : cases) {
        dir_.Write(std::string(c.what) + "/DriverMCU_1_1.drv", c.mcu);
        dir_.Write(std::string(c.what) + "/DriverOtherChip_1_1.drv", chipdata::EncodeCfgBytes("[OtherChip]\ncount=0\n"));
        CDriverTable table(dir_ / c.what, map_.path());
        EXPECT_EQ(table.Load(), c.loads) << c.what;
        EXPECT_EQ(table.LoadMessage(), c.message) << c.what;
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << c.what;
    }
    CDriverTable none(map_.path(), map_.path());
    EXPECT_FALSE(none.Load());
    EXPECT_EQ(none.LoadMessage(), drvtable::kMsgLoadFailed);
}

// The bundled driver in the tool folder lists the chips of PROGSPEC.ini with the same ROM size,
// kind and class.
TEST_F(DriverTableTest, BundledDriverAgreesWithProgspec) {
    std::string bin = bltest::BinDir();
    CDriverTable table(bin, map_.path());
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.major(), 2026u);
    plat::IniFile spec;
    ASSERT_TRUE(spec.Load(bin + "/PROGSPEC.ini"));
    uint32_t count = chipdata::ParseIniNumber(spec.GetString("Body", "count"));
    ASSERT_EQ(count, table.entries().size());
    for (uint32_t i = 1; i <= count; ++i) {
        std::string line = spec.GetString("Body", "Body" + std::to_string(i));
        std::string name = chipdata::CutFirstToken(line, ',');
        uint32_t fields[23] = {};
        for (int f = 2; f <= 23; ++f) fields[f - 1] = chipdata::ParseIniNumber(chipdata::CutFirstToken(line, ','));
        auto body = table.LoadBody(name);
        ASSERT_NE(body, nullptr) << name;
        EXPECT_EQ(body->romWords, fields[5]) << name;
        EXPECT_EQ(body->kind, drvtable::BodyKindOf(fields[1])) << name;
        EXPECT_EQ(body->bodyClass, fields[20]) << name;
        EXPECT_EQ(table.FindEntry(name)->romWords, fields[5]) << name;
    }
}

} // namespace

// The programmer's body kind of a body line's type field: its low byte, with 14 grouped with 0 and
// 12 (the in-circuit engine maps 14 to no kind: icpbody's table).
TEST(DriverBodyKind, TheTypeFieldsLowByte) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1},  {12, 1}, {14, 1},    {1, 2},     {2, 3},  {5, 5},
                                                   {6, 4},  {7, 7},  {8, 6},     {9, 6},     {10, 6}, {3, 0},
                                                   {4, 0},  {11, 0}, {13, 0},    {15, 0},    {255, 0}, {0x10E, 1},
                                                   {0x101, 2}};
    for (const auto& [type, kind] : cases) EXPECT_EQ(drvtable::BodyKindOf(type), kind) << type;
}
