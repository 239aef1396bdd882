// Reading a chip body's whole description into a device image and finishing it: power-on
// commands, package pin tables and the ASIC and socket block, the body line with its data areas,
// the image build, the trim lines and the RC calibration; then the application object's road
// through InitialAreaInfo, GetAreaData and the description check, and the shell host over it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>

#include "records/cfgcodec.h"
#include "ddfmaker/app.h"
#include "ddfmaker/lookup.h"
#include "host.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "testing/tempdir.h"

namespace {

using ddfmaker::DeviceImageApp;
using ddfmaker::DeviceImageBuilder;

std::string Hex(const std::vector<uint8_t>& v, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && i < v.size(); ++i) s += plat::StrPrintf(i ? " %02X" : "%02X", v[i]);
    return s;
}

std::string CommandOp(const DeviceImageBuilder& b, int image = 0) {
    return Hex(b.field("CommandOP", image)->data, b.fieldValue("CommandSize", image));
}

uint32_t Rc(const DeviceImageBuilder& b, const char* name, int image = 0) {
    uint8_t v[4] = {};
    b.getRcBytes(name, v, 4, image);
    return uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
}

// Every RC entry of the table holds its value.
void ExpectRc(const DeviceImageBuilder& b, const std::map<std::string, uint32_t>& entries, const std::string& what) {
    for (const auto& [name, value] : entries) EXPECT_EQ(Rc(b, name.c_str()), value) << what << ": " << name;
}

TEST(PowerOn, CommandsCompileToTheirBytes) {
    std::string waits;
    for (int i = 0; i < 31; ++i) waits += "WAITc,1,";
    struct Case {
        std::string line;
        int mode;
        int code;
        const char* bytes;
    } cases[] = {
        {"CSB_LOW, VDD, 5, WAITm, 300, CLK_HIGH", 0, 1, "40 15 6D 2C 31"},
        {"WAITu,1023,WAITu,1024", 0, 1, "6B FF 68 00"},
        {"Dummy_Clock,0x1234,REPEAT_BEGIN,0x105,REPEAT_END", 0, 1, "C0 34 12 A8 05 A0"},
        {"Serial_Pattern,8,0xA5", 0, 1, "B1 08 A5"},
        {"Serial_Pattern,8,0xA5", 1, 1, "B1 08 A4"},
        {"Serial_Pattern,8,0xA5", 2, 1, "B1 08 A5"},
        {"Serial_Pattern,8,0xA4", 2, 1, "B1 08 A5"},
        {"Parallel_Pattern,16,0x1234", 0, 1, "B0 10 34 12"},
        {"csb_low,vpp,0x1F,port_low,6,PORT_HIGH,1,SET_AD1,3,SET_AD4,0x12,RWB_HIGH", 0, 1, "40 2F 72 79 81 92 51"},
        {waits, 0, 1, nullptr},
        {waits + "WAITc,1", 0, 10, nullptr},
        {"", 0, 9, nullptr},
        {"CSB_LOW,JUMP", 0, 9, nullptr},
        {"VDD", 0, 9, nullptr},
        {"Parallel_Pattern,2", 0, 9, nullptr},
        {"Parallel_Pattern,2,1234", 0, 9, nullptr},  // pattern data is a "0x" byte string
    };
    for (const Case& c : cases) {
        DeviceImageBuilder b;
        ASSERT_EQ(b.compilePowerOn("CLK_LOW", 0, 0), 1);
        EXPECT_EQ(b.compilePowerOn(c.line, c.mode, 0), c.code) << c.line;
        if (c.code != 1) {
            EXPECT_EQ(CommandOp(b), "30") << "a refused line keeps the commands before it: " << c.line;
        } else if (c.bytes) {
            EXPECT_EQ(CommandOp(b), c.bytes) << c.line;
        } else {
            EXPECT_EQ(b.fieldValue("CommandSize", 0), 62u);
        }
    }
    DeviceImageBuilder b;
    ASSERT_EQ(b.compilePowerOn("CLK_HIGH", 0, 0), 1);
    EXPECT_EQ(b.compilePowerOn("null", 0, 0), 1);
    EXPECT_EQ(CommandOp(b), "31");
}

TEST(PinTables, PackageLinesGiveTheirPinWords) {
    struct Case {
        const char* line;
        int code;
        std::vector<uint16_t> words;
    } cases[] = {
        {"1,QFN16,0x12,1000,3,4", 1, {0x0043, 0x0044}},
        {"1,P,0,0,0xFF00,5", 1, {0x2045}},
        {"1,P,0,0,0xFD00,5", 1, {0x1445}},
        {"1,P,0,0,0xFE00,1,2,3", 1, {0x3041, 0xC042, 0xC443}},
        {"1,P,0,0,0xFE00,1,,2,,3", 1, {0x3041, 0xC442, 0xC243}},  // empty tokens step through the roles
        {"1,P,0,0,0xFB00,6,7", 1, {0x0046, 0x2447}},  // a new FB00 pin, then the pins after it
        {"1,P,0,0,6,0xFB00,6,7", 1, {0x0046, 0x2446, 0x3047}},
        {"1,P,0,0,49", 21, {}},
    };
    for (const Case& c : cases) {
        bool newFb00 = false;
        ddfmaker::PackageLine line;
        ASSERT_EQ(ddfmaker::parsePackageLine(c.line, &newFb00, &line), c.code) << c.line;
        if (c.code == 1) {
            EXPECT_EQ(line.words, c.words) << c.line;
        }
    }
    std::string many = "1,P,0,0";
    for (int i = 0; i < 50; ++i) many += ",1";
    bool flag = false;
    ddfmaker::PackageLine line;
    EXPECT_EQ(ddfmaker::parsePackageLine(many, &flag, &line), 21) << "NewPinDef holds 49 words";
}

plat::IniFile Description(const std::string& text) {
    plat::IniFile ini;
    ini.Parse(text);
    return ini;
}

TEST(AsicBlock, PackagesFromTheTablesAndTheBlock) {
    DeviceImageBuilder b;
    EXPECT_EQ(b.asic.blockBytes().size(), 18u);
    b.asic.updateChecksum();
    EXPECT_EQ(Hex(b.asic.blockBytes(), 18).substr(48), "00 00") << "no packages, CheckSum 0";

    plat::IniFile ini = Description(
        "[PinConfigTable]\nconfig1=0,QFN16,0x12,1000,3,4\nconfig3=0,dice-20,0x13,0\n"
        "[LDOPinConfigTable]\nconfig1=0,LDO8,1,2,5\n"
        "[PinConfigTableForMultiICProgram]\ncount=1\nconfig1=0,ICP4,2,3\n");
    EXPECT_EQ(b.asic.readPinConfigTables("", ini, false, false, false), 20);
    EXPECT_EQ(b.asic.readPinConfigTables("2,1,2", ini, false, false, false), 21);
    EXPECT_EQ(b.asic.readPinConfigTables("256,1", ini, false, false, false), 20);
    ASSERT_EQ(b.asic.readPinConfigTables("2,1,3", ini, false, false, false), 1);
    std::vector<uint8_t> v;
    ASSERT_TRUE(b.asic.getBytes("1_", "SocketID", &v));
    EXPECT_EQ(Hex(v, 2), "12 00");
    ASSERT_TRUE(b.asic.getBytes("1_", "SocketLifeCount", &v));
    EXPECT_EQ(Hex(v, 4), "E8 03 00 00");
    ASSERT_TRUE(b.asic.getBytes("1_", "NewPinDef", &v));
    EXPECT_EQ(Hex(v, 6), "43 00 44 00 00 00");
    ASSERT_TRUE(b.asic.getBytes("2_", "ASICFlag", &v));
    EXPECT_EQ(v[0], 4) << "a DICE package";
    ASSERT_TRUE(b.asic.getBytes("1_", "ASICFlag", &v));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(b.asic.selectedPackOffset(1), 0x110);
    EXPECT_EQ(b.asic.selectedPackOffset(5), 0x10);
    b.asic.setSelectedPackOffset(1);
    b.asic.updateChecksum();
    std::vector<uint8_t> block = b.asic.blockBytes();
    ASSERT_EQ(block.size(), 530u);
    EXPECT_EQ(Hex(block, 5), "12 02 02 10 01");
    uint32_t sum = 0;
    for (size_t i = 0; i < 528; ++i) sum += block[i];
    EXPECT_EQ((sum + (block[528] | block[529] << 8)) & 0xFFFF, 0u);

    ASSERT_EQ(b.asic.readPinConfigTables("2,1,3", ini, true, false, false), 1);
    EXPECT_EQ(b.asic.packageCount, 1) << "the multi-IC table's count";
    ASSERT_TRUE(b.asic.getBytes("1_", "ASICFlag", &v));
    EXPECT_EQ(v[0], 4) << "an ICP package";
    ASSERT_EQ(b.asic.readPinConfigTables("1,1", ini, false, true, true), 1);
    ASSERT_TRUE(b.asic.getBytes("1_", "PackageName", &v));
    EXPECT_EQ(std::string(v.begin(), v.begin() + 4), "LDO8");
    ASSERT_TRUE(b.asic.getBytes("1_", "ASICFlag", &v));
    EXPECT_EQ(v[0], 4) << "the no-count marker counts every package";
}

// A description with every section a body reads; its chips name the examples they check.
const char kDescription[] =
    "[Version]\nVersionCode=13\n"
    "[Body]\ncount=5\n"
    "body1=QXA,1,0x12,0xFFFF,0,0x800,0x3F80,0x40,0x40000000,130{1,2},0,0,1,2,3,4,0,0,0,0,5,4,0,4,0,0,0,0x05,0x50,0,0\n"
    "body2=QXB,6,0,0xFFFF,0,0,0,0,0x100,64,0xF0000000,0x200,0,0,0,0,1,0,0,2,16,0,0,0\n"
    "body3=QXC,0,0,0xFFFF,0,0x400,0x3F80,20,0x100,8,0,0,0,0,0,0,0,0,0,0,16,0,20\n"
    "body4=QXD,5,0,0xFFFF,0,0x100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,21,19,0,4,0,0,0,0,0,0,0x38\n"
    "body5=QXF,5,0,0x0FFF,0,0x100,0,0,0,0,0,0,0,0,0,0,0,0,0,2,5,0,0,20\n"
    "[Body2]\ncount=1\nbody1=QXA,1,0x13,0xFFFF,0,0x400,0,0,0,0,0,0,0,0,0,0,0,0,0,2,5,4,0\n"
    "[OtherChip]\ncount=0\n"
    "[Programming]\n5=4,5,2;comment\n16=1,1,0\n21=2,2,0\n"
    "[Poweron]\n0=CSB_LOW\n4=CSB_LOW,Serial_Pattern,8,0xA5\n19=NULL\n"
    "[Timetable]\n0=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0x00\n20=1\n"
    "[EEData]\n1=0,3,16\n"
    "[PartialLock]\nQXB=1.3{112-127}\n"
    "[Trim_RC]\n"
    "QXA=0.0x07{1,2},1.0x0F{0,8000000,10,10,0.0x0F,1.0x30},1,8000{8.0,1,3},4,0,0,0,0,0,0,2.0x01,3.0x01{1},0,0,0x0C\n"
    "[Trim_Temperature]\nQXA=3.0x00FF{0x12}{low}{high},text\n"
    "[BodyPinConfig]\nQXA=2,1,2\n"
    "[PinConfigTable]\nconfig1=0,DIP16,0x10\nconfig2=0,SOP16,0x11\n"
    "[ConvertToDIP]\n0x00000010=1,3,30\n";

class BodyReader : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
        app_.show = [this](const std::string& text) { shown_.push_back(text); };
        ini_ = Description(kDescription);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }
    std::string Body(const char* section, const char* chip) { return ddfmaker::findBodyLine(ini_, section, chip); }
    uint32_t F(const char* name, int image = 0) { return app_.builder.fieldValue(name, image); }
    bltest::TempDir tmp_, dir_;
    DeviceImageApp app_{dir_.path(), dir_.path()};
    plat::IniFile ini_;
    std::vector<std::string> shown_;
};

TEST_F(BodyReader, DataAreasAndTheirFields) {
    DeviceImageBuilder& b = app_.builder;
    ASSERT_EQ(app_.readBody(Body("Body", "QXA"), ini_, 0, 0, 0, {}), 1);
    EXPECT_EQ(b.getHolderText(3, 0), "QXA");
    // First 4096 bytes, second 130 bytes at 0x40000000 (type 10), trim 128 bytes.
    struct Area {
        int n;
        uint32_t type, size, flash, chip;
    } areas[] = {{1, 1, 0x1000, 0x10000, 0}, {2, 10, 130, 0x11000, 0x40000000}, {3, 128, 128, 0x11100, 0x3F80},
                 {0, 128, 128, 0x11100, 0x3F80}};
    for (const Area& a : areas) {
        std::string n = std::to_string(a.n);
        EXPECT_EQ(F(("DataType" + n).c_str()), a.type) << n;
        EXPECT_EQ(F(("DataSize" + n).c_str()), a.size) << n;
        EXPECT_EQ(F(("DataAddrInFlash" + n).c_str()), a.flash) << n;
        EXPECT_EQ(F(("DataAddrInChip" + n).c_str()), a.chip & 0xFFFFFF) << n << ": three bytes";
    }
    EXPECT_EQ(F("AddrShift1"), 2u);
    EXPECT_EQ(F("AddrShift2"), 0u) << "the second area takes no address shift";
    EXPECT_EQ(F("DataSize"), 0x11180u - 0xFFFE);
    EXPECT_EQ(F("PID"), 0x12u);
    EXPECT_EQ(F("PCP_Offset"), 1u);
    EXPECT_EQ(F("DCP_Mask"), 4u);
    EXPECT_EQ(F("DataCLK"), 4u);
    EXPECT_EQ(F("AddrCLK"), 5u);
    EXPECT_EQ(F("OID"), 15u) << "four one-bits";
    EXPECT_EQ(F("Version"), 18u) << "the page buffer size of the EEPROM data";
    EXPECT_EQ(F("EEADDClk"), 3u);
    EXPECT_EQ(F("BodyPropertyFlag"), 0x05u);
    EXPECT_EQ(F("BodyPropertyFlag2"), 1u) << "bit 6 of item 29";
    EXPECT_EQ(b.getHolderText(2, 0), "CSB_LOW,Serial_Pattern,8,0xA5");
    EXPECT_EQ(b.asic.packageCount, 2);

    // Area flag bit 0 leaves the first area out: numbering starts with the second.
    ASSERT_EQ(app_.readBody(Body("Body", "QXA"), ini_, 1 | 2, 0, 0, {}), 1);
    EXPECT_EQ(F("DataType1"), 10u);
    EXPECT_EQ(F("DataAddrInFlash1"), 0x10000u);

    struct Case {
        const char* chip;
        std::map<std::string, uint32_t> fields;
    } cases[] = {
        // MCU type 6: the second area is 68 at any address; the third at 0xF0000000 is 73.
        {"QXB", {{"DataType1", 68}, {"DataType2", 73}, {"LockMapSize", 16}, {"OID", 0}, {"Version", 16}}},
        // ROM index 16 keeps a 40-byte trim area; timing table 20 sets FuncMap2 bit 1; EEPROM data key 0
        // reads key 1 but leaves the second area of MCU type 0 at 66.
        {"QXC", {{"DataType2", 66}, {"DataSize3", 40}, {"FuncMap2", 0x02}, {"OID", 0x3FF}}},
        // ROM index 21: OID 0xFFFF and offset 30; power-on 19 sets FuncMap2 bit 7.
        {"QXD", {{"OID", 0xFFFF}, {"OID_Offset", 30}, {"FuncMap2", 0x80}, {"BodyPropertyFlag3", 0x10}}},
        // An OID of twenty one-bits keeps 16 of them, masked by item 4.
        {"QXF", {{"OID", 0x0FFF}, {"OID_Offset", 17}}},
    };
    for (const Case& c : cases) {
        b.resetBuilder();
        ASSERT_EQ(app_.readBody(Body("Body", c.chip), ini_, 0, 0, 0, {}), 1) << c.chip;
        for (const auto& [name, value] : c.fields) EXPECT_EQ(F(name.c_str()), value) << c.chip << " " << name;
    }
}

TEST_F(BodyReader, RefusedBodiesSayWhy) {
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"QXE,3,0", 16},
        {"QXE,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", 6},          // partial lock without a line
        {"QXE,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7", 8},  // no Programming line 7
        {"QXE,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5,0,9", 11},  // no timing table 9
    };
    for (const Case& c : cases) {
        app_.builder.resetBuilder();
        EXPECT_EQ(app_.readBody(c.line, ini_, 0, 0, 0, "QXE-1"), c.code) << c.line;
        EXPECT_EQ(app_.builder.getHolderText(3, 0), "QXE-1") << "the device name is stored first";
    }
}

TEST_F(BodyReader, ImageBuildPlacesTheAreasAndCompilesTheCommands) {
    DeviceImageBuilder& b = app_.builder;
    ASSERT_EQ(app_.readBody(Body("Body", "QXB"), ini_, 0, 0, 0, {}), 1);
    // Third area at flash 0x10100 of 0x1F0000 bytes, trim area 64 bytes.
    b.setNumericParam(15, 0x10100, 0);
    b.setNumericParam(17, 0x1F0000, 0);
    b.setNumericParam(16, 0x200100, 0);
    b.setNumericParam(18, 64, 0);
    b.setNumericParam(19, 0x200142, 0);
    b.setFieldValue("DataType3", 128, 0);
    ASSERT_EQ(app_.buildImage(nullptr, 64, 1, 1, 0, 0, 0), 1);
    EXPECT_EQ(F("DataSize2"), 0x200000u - 0x10200);
    EXPECT_EQ(F("DataAddrInFlash2"), 0x10100u);
    EXPECT_EQ(F("DataAddrInFlash3"), 0x200100u - 0x200);
    EXPECT_EQ(F("DataAddrInFlash0"), 0x200100u - 0x200);
    EXPECT_EQ(F("DataSize"), 0x200142u - 0x200);
    ASSERT_EQ(app_.buildImage(nullptr, 64, 1, 0, 0, 0, 0), 1) << "the build runs again from the layout";
    EXPECT_EQ(F("DataAddrInFlash2"), 0u);
    EXPECT_EQ(F("DataSize2"), 0x1F0000u);
    EXPECT_EQ(F("DataAddrInFlash3"), 0x200100u - 0x1F0000);
    EXPECT_EQ(F("DataSize"), 0x200142u);
    EXPECT_EQ(F("DDSize"), uint32_t(b.imageLength(0)));
    EXPECT_EQ(F("PowerOnCmdPtr"), uint32_t(b.fieldOffset("CommandSize", 0)));
    EXPECT_EQ(F("FuncMap") & 1, 0u) << "MCU type 6 leaves FuncMap bit 0";

    // Power-on sequence 4: the FuncMap switch clears bit 0 of the serial pattern, its absence sets it.
    b.resetBuilder();
    ASSERT_EQ(app_.readBody(Body("Body", "QXA"), ini_, 0, 0, 0, {}), 1);
    ASSERT_EQ(app_.buildImage(nullptr, 64, 1, 1, 0, 0, 0), 1);
    EXPECT_EQ(CommandOp(b), "40 B1 08 A4");
    EXPECT_EQ(F("FuncMap") & 1, 1u);
    ASSERT_EQ(app_.buildImage(nullptr, 64, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(CommandOp(b), "40 B1 08 A5");
    EXPECT_EQ(F("FuncMap") & 1, 0u);
}

TEST_F(BodyReader, TrimLinesFillTheRcFields) {
    DeviceImageBuilder& b = app_.builder;
    struct Case {
        const char* line;
        uint32_t base, protect, oscAddr, divider, select, flags;
    } cases[] = {
        // kind 1 in a 128-byte trim area at 0x3F80; divider 8000{8.0,1,3}
        {"4.0x07{1},1.0x0F{0},1,8000{8.0,1,3},4", 0x3FC0, 0x4000, 0x3FC4, 8000, 3, 0x01 | 0x04 | 0x08},
        // kind 5: half of the address, no protect address; a plain divider 1
        {"4.0xFF{1},1.0x0F{0},5,1,4", 0x5F40, 0, 0x5F44, 1, 0, 0},
        {"4.0x07{1},1.0x0F{0},3,2,4", 0x5F40, 0, 0x5F44, 2, 0, 0x04 | 0x08 | 0x10},
    };
    for (const Case& c : cases) {
        b.resetBuilder();
        ASSERT_EQ(app_.readHircTrim(c.line, 0x3F80, 128, 0), 1) << c.line;
        EXPECT_EQ(b.getNumericParam(7, 0), c.base) << c.line;
        EXPECT_EQ(Rc(b, "CalibrationProtectAddr"), c.protect) << c.line;
        EXPECT_EQ(Rc(b, "OSCAddr"), c.oscAddr) << c.line;
        EXPECT_EQ(Rc(b, "HIRCModeAddress"), 0x4000u) << c.line;
        EXPECT_EQ(Rc(b, "HIRCModeMask"), 2u) << c.line;
        EXPECT_EQ(b.getNumericParam(2, 0), c.divider) << c.line;
        EXPECT_EQ(Rc(b, "HIRCDividerSelectValue"), c.select) << c.line;
        EXPECT_EQ(Rc(b, "CalibrationFlag"), c.flags) << c.line;
        EXPECT_EQ(b.getNumericParam(4, 0), 1u);
    }
    b.resetBuilder();
    ASSERT_EQ(app_.readBody(Body("Body", "QXA"), ini_, 0, 0, 0, {}), 1);
    EXPECT_EQ(app_.trimType, 3) << "numeric parameter 23 = 0x0C";
    EXPECT_EQ(Rc(b, "FreqDividerFlag"), 1u);
    EXPECT_EQ(Rc(b, "2_TrimVDDMask"), 1u) << "the brace group after the mask is dropped";
    EXPECT_EQ(b.getNumericParam(41, 0), 0u) << "no MIRC line";
    EXPECT_EQ(b.getNumericParam(7, 0), 0x3FC0u);
    ASSERT_EQ(b.trims.size(), 1u);
    const ddfmaker::TrimDescriptor& t = b.trims[0];
    EXPECT_EQ(t.wordIndex, 3);
    EXPECT_EQ(t.mask, 0xFF);
    EXPECT_EQ(t.expected, 0x12);
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.addresses + "|" + t.pairs + "|" + t.tail, "low|high|text");

    b.resetBuilder();
    ASSERT_EQ(app_.readMircTrim("5.0x03{1},6.0x0F{0,4000000,10,10,2.0x3C,0.0},1,2{1.0,1,6},0,0,0,0,7.0x01,0.{1},1,0x80,3",
                                0x3F80, 128, 0),
              1);
    ExpectRc(b, {{"MIRCOSCAddr", 0x3FC5}, {"MIRCDividerSelectValue", 6}, {"MIRCModeAddr", 0x3F81},
                 {"MIRCModeMask", 0x80}, {"M_FreqDividerFlag", 1}},
             "Trim_MIRC");
    EXPECT_EQ(b.getNumericParam(41, 0), 1u);
}

// Trim_RC of a chip whose oscillator option (word 0, mask 7) needs trimming at 1, whose
// frequency option is word 1 and trim-VDD bit word 2, with ready times 1, 2 (bit clear) and 3, 4
// (bit set); the frequency, divider m and item k come from the case.
std::string TrimLine(uint32_t m, uint32_t k, uint32_t f) {
    return plat::StrPrintf("0.0x07{1},1.0x0F{0,%u,10,20,0.0x3C,1.0x03},1,%u,%u,0,0,1,2,3,4,2.0x01,2.0x01,0,0,0", f, m, k);
}

TEST_F(BodyReader, CountsOfTheHircCalibration) {
    DeviceImageBuilder& b = app_.builder;
    struct Case {
        int trimArgument;
        uint32_t m, k, f;
        uint32_t count, driverFlag;
    } cases[] = {
        {1, 2, 0, 8000000, 12, 0},
        {3, 2, 0, 8000000, 12, 0},
        {0, 1, 4, 8000000, 64, 0},    // above 4 MHz k becomes 8
        {0, 2, 10, 3000000, 20, 0},
        {0, 1, 3, 1000000, 3, 0},
        {0, 3, 1, 7000000, 2, 0},     // 1 x 3 x 3,000,000 / 7,000,000 rounded up
        {1, 2000, 0, 1000000, 96000 / 4, 2},
        {1, 10000, 0, 1000000, 480000 / 12, 4},
    };
    for (const Case& c : cases) {
        b.resetBuilder();
        ASSERT_EQ(app_.readHircTrim(TrimLine(c.m, c.k, c.f), 0, 64, 0), 1);
        std::vector<uint16_t> words(32, 0);
        words[0] = 1;
        words[2] = 1;  // trim-VDD bit
        ASSERT_EQ(app_.buildHircData(&words, 64, c.trimArgument, 0), 1) << c.m << " " << c.k << " " << c.f;
        EXPECT_EQ(Rc(b, "R_Count"), c.count & 0xFFFF) << c.trimArgument << " " << c.m << " " << c.k << " " << c.f;
        EXPECT_EQ(Rc(b, "Driver_flag"), c.driverFlag);
    }
    // The last run: tolerances, program fields, trim voltage and the reports.
    ExpectRc(b, {{"R_Tolerance", 10 * 480000 / 1000 / 12}, {"R_ProgramShift", 2}, {"R_ProgramSize", 4},
                 {"C_ProgramAddr", 1}, {"C_CalibrationAddr", 33}, {"TrimRCVDD", 0x0300}, {"FreqReadyTime", 3},
                 {"LFreqReadyTime2", 4}},
             "the last count");
    EXPECT_EQ(Rc(b, "CalibrationFlag") & 0x80, 0x80u);
    EXPECT_EQ(app_.reports.hircTrimNeeded, 1);
    EXPECT_EQ(app_.reports.state[ddfmaker::kHirc], 1);
    EXPECT_FLOAT_EQ(app_.reports.value[ddfmaker::kHirc], 1.0f);
    EXPECT_EQ(app_.reports.message[0], 3);
    EXPECT_EQ(app_.trimType, 1);

    struct Refused {
        std::vector<uint16_t> words;
        uint16_t bytes;
        std::string line;
        int code;
    } refused[] = {
        {{1, 5, 0, 0}, 8, TrimLine(1, 1, 8000000), 19},  // no row for frequency option 5
        {{1, 0, 0, 0}, 8, TrimLine(1, 1, 0), 19},        // a frequency of 0 counts nothing
        {{1, 0}, 4, TrimLine(1, 1, 8000000), 18},        // trim-VDD word 2 beyond the option words
        {{2, 0, 0, 0}, 8, TrimLine(1, 1, 8000000), 1},   // oscillator 2 needs no trim
    };
    for (const Refused& r : refused) {
        b.resetBuilder();
        ASSERT_EQ(app_.readHircTrim(r.line, 0, 64, 0), 1);
        EXPECT_EQ(app_.buildHircData(&r.words, r.bytes, 0, 0), r.code) << r.line;
    }
    EXPECT_EQ(app_.reports.hircTrimNeeded, 0);
    b.resetBuilder();
    ASSERT_EQ(app_.readHircTrim(TrimLine(1, 1, 8000000), 0, 64, 0), 1);
    std::vector<uint16_t> clear = {1, 0, 0, 0};
    ASSERT_EQ(app_.buildHircData(&clear, 8, 0, 0), 1);
    ExpectRc(b, {{"FreqReadyTime", 1}, {"FreqReadyTime2", 2}, {"TrimRCVDD", 0x0500}}, "the trim-VDD bit clear");
    EXPECT_EQ(app_.reports.message[0], 5);
}

TEST_F(BodyReader, WordIndexesOfTheOptionAddresses) {
    DeviceImageBuilder& b = app_.builder;
    std::vector<uint16_t> words(256, 0);
    words[1] = words[31] = words[0x21] = 1;
    for (auto [address, bytes, frequencyAddress, code] :
         std::vector<std::tuple<uint32_t, uint16_t, uint32_t, int>>{
             {0x21, 64, 2, 1}, {255, 64, 2, 1}, {0x21, 512, 255, 1}, {0x21, 64, 255, 19}}) {
        b.resetBuilder();
        ASSERT_EQ(app_.readHircTrim(TrimLine(1, 1, 8000000), 0, 64, 0), 1);
        uint8_t a[3] = {uint8_t(address), 0, 0}, f[3] = {uint8_t(frequencyAddress), 0, 0};
        b.setRcBytes("OSCAddr", a, 3, 0);
        b.setRcBytes("RCFreqAddr", f, 3, 0);
        // Word 31 (255 AND 31) holds a real option: key 1 has no row; 255 of 512 bytes is none.
        EXPECT_EQ(app_.buildHircData(&words, bytes, 0, 0), code) << address << " " << bytes << " " << frequencyAddress;
    }
}

TEST_F(BodyReader, MircAndLircCalibration) {
    DeviceImageBuilder& b = app_.builder;
    ASSERT_EQ(app_.readMircTrim("5.0x03{1},6.0x0F{0,4000000,10,10,2.0x3C,0.0},1,2{1.0,1,6},1,2,3,4,7.0x01,0.{1},1,0x80,3",
                                0x3F80, 128, 0),
              1);
    std::vector<uint16_t> words(32, 0);
    words[5] = 1;  // the MIRC oscillator
    words[7] = 1;  // the ready-time bit
    ASSERT_EQ(app_.buildMircData(&words, 64, 0, 0), 1);
    EXPECT_EQ(app_.reports.mircTrimPending, 1);
    // 2 x 48 MHz / 4 MHz; the ready times of the bit set
    ExpectRc(b, {{"MIRC_R_Count", 24}, {"MIRC_R_Tolerance", 1}, {"MIRC_R_ProgramAddr", 2},
                 {"MIRC_R_CalibrationAddr", 0x3FC2}, {"MIRC_R_ProgramShift", 2}, {"MCalibrationFlag", 0x80},
                 {"MIRCFreqReadyTime", 3}, {"MIRCFreqReadyTime2", 4}},
             "MIRC");
    EXPECT_EQ(app_.reports.message[1], 3);
    EXPECT_EQ(app_.reports.state[ddfmaker::kMirc], 1);
    EXPECT_FLOAT_EQ(app_.reports.value[ddfmaker::kMirc], 4.0f);
    EXPECT_EQ(app_.trimType & 4, 4);
    EXPECT_EQ(b.getNumericParam(43, 0), 1u);
    words[5] = 2;
    ASSERT_EQ(app_.buildMircData(&words, 64, 0, 0), 1);
    EXPECT_EQ(app_.reports.mircTrimPending, 0);

    // The LIRC line runs inside the HIRC build.
    b.resetBuilder();
    ASSERT_EQ(app_.readHircTrim(TrimLine(1, 1, 8000000), 0, 64, 0), 1);
    b.setHolderText(7, "4.0x03{0,5,2{1.0,1,7},32000,8.0x1F,0.0},0x40,0x01,1", 0);
    words.assign(32, 0);
    words[0] = 1;
    words[2] = 1;
    ASSERT_EQ(app_.buildHircData(&words, 64, 0, 0), 1);
    // 2 x 3,000,000 / 32,000 rounded up; no LC part; the HIRC count goes on (k becomes 2, 2 x 8 MHz / 1 MHz)
    ExpectRc(b, {{"LR_Count", 188}, {"LR_Tolerance", 1}, {"LR_ProgramAddr", 8}, {"LR_CalibrationAddr", 40},
                 {"LR_ProgramSize", 5}, {"LIRCDividerSelectValue", 7}, {"LIRCModeAddress", 0x40},
                 {"L_FreqDividerFlag", 1}, {"LCalibrationFlag", 0x81}, {"LC_Count", 0}, {"R_Count", 16}},
             "LIRC");
    EXPECT_EQ(app_.reports.state[ddfmaker::kLirc], 0);
    EXPECT_FLOAT_EQ(app_.reports.value[ddfmaker::kLirc], 32.0f);
}

TEST_F(BodyReader, ImageBuildKeepsWhatItDoesNotOwn) {
    DeviceImageBuilder& b = app_.builder;
    b.addSecondImage();
    ASSERT_EQ(app_.readBody(Body("Body", "QXA"), ini_, 0, 0, 0, {}), 1);
    ASSERT_EQ(app_.readBody(Body("Body2", "QXA"), ini_, 0, 1, 0, {}), 1);
    b.asic.setSelectedPackOffset(1);
    ASSERT_EQ(app_.buildImage(nullptr, 64, 1, 1, 0, 0, 1), 1);
    std::vector<uint8_t> v;
    ASSERT_TRUE(b.asic.getBytes("", "SelectedPackOffset", &v));
    EXPECT_EQ(Hex(v, 2), "10 01") << "image 1 selects no package";
    // Without an HIRC trim no RC data is made and NewHIRCFormat loses bit 4, unless it is 255.
    for (auto [before, after] : std::vector<std::pair<uint8_t, uint8_t>>{{0x1C, 0x0C}, {255, 255}}) {
        b.setRcBytes("NewHIRCFormat", &before, 1, 1);
        ASSERT_EQ(app_.buildImage(nullptr, 64, 1, 1, 0, 0, 1), 1);
        EXPECT_EQ(Rc(b, "NewHIRCFormat", 1), after);
        EXPECT_EQ(b.getNumericParam(5, 1), 0u);
    }
}

class DriverFolder : public BodyReader {
protected:
    void SetUp() override {
        BodyReader::SetUp();
        dir_.Write("DriverMCU_1_1.DRV", chipdata::EncodeCfgBytes(kDescription));
        dir_.Write("DriverOtherChip_1_1.DRV", chipdata::EncodeCfgBytes("[OtherChip]\ncount=0\n"));
    }
    void TearDown() override {
        std::filesystem::remove_all(plat::PrivateTempDirectory());
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << "a work copy was left behind";
        BodyReader::TearDown();
    }
};

TEST_F(DriverFolder, InitialAreaInfoAndGetAreaDataOfATwoBodyChip) {
    DeviceImageBuilder& b = app_.builder;
    EXPECT_EQ(app_.initialAreaInfo("QXZ", 0, 1, 0, {}), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "ddfmaker_ERR_0004: This IC isn't support in INI(Body: QXZ)");
    shown_.clear();
    ASSERT_EQ(app_.initialAreaInfo("QXA", 0, 0, 0, {}), 1);
    ASSERT_TRUE(b.hasImage(1));
    EXPECT_EQ(F("Version", 1), 17u);
    EXPECT_EQ(F("PID", 1), 0x13u);

    std::vector<uint16_t> words(32, 0);
    ddfmaker::BuildOptions o;
    o.words = words.data();
    o.optionBytes = 64;
    o.package = 1;
    o.flashLimit = 1;
    o.trimArgument = 1;
    o.convertToDip = 1;
    app_.configShift = 2;
    ddfmaker::AreaBlocks blocks;
    ASSERT_EQ(app_.getAreaData(o, &blocks), 1) << (shown_.empty() ? "" : shown_[0]);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(blocks.ignoreMap.size(), 64u);
    EXPECT_EQ(blocks.rcData, std::vector<uint8_t>(2 * 244, 0)) << "no RC data: zero areas of both images";
    ASSERT_EQ(blocks.asic.size(), 530u);
    EXPECT_EQ(blocks.asic[3], 0x10);
    EXPECT_EQ(blocks.asic[4], 0x01);
    EXPECT_EQ(b.imageChecksum(0), uint16_t(F("CheckSum")));
    EXPECT_EQ(b.imageChecksum(1), uint16_t(F("CheckSum", 1)));
    EXPECT_EQ(app_.reports.hircTrimNeeded, 0);
    EXPECT_EQ(app_.lastCode, 1);

    // Package 0's socket 0x10 converts pin 3 to 30 + 2; the block carries it, the model not.
    o.package = 0;
    b.asic.setBytes("1_", "NewPinDef", reinterpret_cast<const uint8_t*>("\x43\x00"), 2);
    ASSERT_EQ(app_.getAreaData(o, &blocks), 1);
    constexpr size_t kNewPinDef = 16 + 1 + 2 + 4 + 16 + 98;
    EXPECT_EQ(blocks.asic[16], 4) << "ASICFlag while converted";
    EXPECT_EQ(Hex(blocks.asic, kNewPinDef + 2).substr(3 * kNewPinDef), "60 00");
    std::vector<uint8_t> v;
    ASSERT_TRUE(b.asic.getBytes("1_", "NewPinDef", &v));
    EXPECT_EQ(Hex(v, 2), "43 00");
    ASSERT_TRUE(b.asic.getBytes("1_", "ASICFlag", &v));
    EXPECT_EQ(v[0], 0);

    // The SIP work file learns the package offsets while a slave IC is prepared.
    std::string sip = ddfmaker::makeTempIniName("~SIP_COM");
    ASSERT_TRUE(plat::ini::WriteString(sip, "SIP_COMMON", "SLAVE", "0"));
    ASSERT_EQ(app_.getAreaData(o, &blocks), 1);
    EXPECT_EQ(plat::ini::GetString(sip, "SIP_COMMON", "Pack"), "");
    ASSERT_TRUE(plat::ini::WriteString(sip, "SIP_COMMON", "SLAVE", "1"));
    ASSERT_EQ(app_.getAreaData(o, &blocks), 1);
    EXPECT_EQ(plat::ini::GetString(sip, "SIP_COMMON", "Pack"), "0x10,0x110");
    EXPECT_EQ(plat::ini::GetString(sip, "SIP_COMMON", "ASIC_PACK_OFFSET"), "0x3,0x2,0x10");
    std::filesystem::remove(sip);

    // With RC data the two images' RC areas exceed 256 bytes: no block is handed out.
    words[0] = 1;
    o.showMessages = 1;
    EXPECT_EQ(app_.getAreaData(o, &blocks), 0);
    EXPECT_EQ(Rc(b, "R_Count"), 48000u) << "8000 x 48 MHz / 8 MHz";
    EXPECT_TRUE(blocks.asic.empty() && blocks.rcData.empty() && blocks.ignoreMap.empty());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "ddfmaker_ERR_0014: Buffer is not enough(Body: QXA)");
}

TEST_F(DriverFolder, DescriptionCheckReportsTheFirstFaultOfEachList) {
    std::string report;
    EXPECT_TRUE(app_.checkDescriptions(&report));
    EXPECT_EQ(report, "Check INI Success !");
    app_.debugProgspecIni();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Check INI Success !");

    std::string broken = kDescription;
    broken.replace(broken.find("body3=QXC,0"), 11, "body3=QXC,3");
    dir_.Write("DriverMCU_1_2.DRV", chipdata::EncodeCfgBytes(broken));
    dir_.Write("DriverOtherChip_1_2.DRV", chipdata::EncodeCfgBytes("[OtherChip]\ncount=1\n"));
    EXPECT_FALSE(app_.checkDescriptions(&report));
    EXPECT_EQ(report, "ddfmaker_ERR_0015: Not supported MCU type(QXC)\n"
                      "ddfmaker_ERR_0003: Body count mismatch in INI(body1 in OtherChip.INI)\n");
    dir_.Write("DriverOtherChip_1_3.DRV", chipdata::EncodeCfgBytes("[OtherChip]\n"));
    EXPECT_FALSE(app_.checkDescriptions(&report));
    EXPECT_NE(report.find("ddfmaker_ERR_0002: Load Driver Files Fail(OtherChip.INI)\n"), std::string::npos);
}

using ddftest::RunHost;

TEST_F(DriverFolder, ShellHostBuildsEveryBundledChipAndChecksTheDrivers) {
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        plat::RunResult r = RunHost({"load", chip, "build"});
        ASSERT_EQ(r.exitCode, 0) << chip << r.errorOutput;
        EXPECT_NE(r.output.find("CommandSize=5 CommandOP=40 15 6D 2C 31\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("sum with CheckSum 0x0000"), std::string::npos) << r.output;
    }
    plat::RunResult r = RunHost({"checkini"});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.output, "Check INI Success !\n");

    r = RunHost({"--folder", dir_.path(), "load", "QXA", "build", "0", "64", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "ddfmaker_ERR_0014: Buffer is not enough(Body: QXA)\n");
    r = RunHost({"--folder", dir_.path(), "load", "QXA", "10", "build", "0", "64", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_NE(r.output.find("DataSize=0x1084\n"), std::string::npos) << "4096 and 130 bytes\n" << r.output;
    r = RunHost({"--folder", dir_.path(), "load", "QXE"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "ddfmaker_ERR_0004: This IC isn't support in INI(Body: QXE)\n");
    r = RunHost({"build"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "no chip is loaded: load CHIP first\n");
    bltest::TempDir empty;
    r = RunHost({"--folder", empty.path(), "checkini"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "ddfmaker_ERR_0001: Find no Driver Files(DriverMCU)\n"
                        "ddfmaker_ERR_0001: Find no Driver Files(DriverOtherChip)\n");
    r = RunHost({"poweron", "WAITu,1024,CSB_LOW"});
    EXPECT_EQ(r.output, "CommandSize=3 CommandOP=68 00 40\nSuccess !\n");
    r = RunHost({"pins", "1,QFN16,0x12,1000,0xFE00,1,2,3"});
    EXPECT_EQ(r.output, "package QFN16, socket id 0x12, life count 1000, pins 0x3041 0xC042 0xC443\n");
}

}  // namespace
