#include "chipinfo/fmcuinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/env.h"
#include "testing/tempdir.h"

using chipinfo::CFmtFile;
using chipinfo::CFMCUInfo;

namespace {
std::string Bundled() { return std::string(BL_SOURCE_DIR) + "/chips"; }
} // namespace

TEST(FmcuInfo, NumbersAndFields) {
    EXPECT_EQ(chipinfo::ParseHexOrDecNumber("0x1f"), 0x1F);
    EXPECT_EQ(chipinfo::ParseHexOrDecNumber(" 31 "), 31);
    EXPECT_EQ(chipinfo::ParseHexOrDecNumber("64K"), 65536);
    std::string t = "  abc , 0x10, 8K ";
    EXPECT_EQ(CFMCUInfo::ReadBodyField(t, ','), "abc");
    EXPECT_EQ(t, "0x10, 8K");
    EXPECT_EQ(CFMCUInfo::ReadBodyField(t, ','), "0x10");
    EXPECT_EQ(CFMCUInfo::ReadBodyField(t, ','), "8K");
    EXPECT_EQ(t, "");
}

TEST(FmcuInfo, BodyList) {
    CFMCUInfo bundled;
    ASSERT_TRUE(chipinfo::LoadFMCUInfoIni(bundled, Bundled() + "/DriverMCU"));
    ASSERT_EQ(bundled.m_arrBodies.size(), 1u);
    const chipinfo::FMCUBody* b = chipinfo::FindMcuRecord(bundled.m_arrBodies, "qx66x50");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_nValue1, 32768);
    EXPECT_EQ(b->m_nValue2, 64);
    EXPECT_EQ(chipinfo::FindMcuRecord(bundled.m_arrBodies, "QX48C10"), nullptr);

    bltest::TempDir t;
    CFMCUInfo none;
    EXPECT_FALSE(chipinfo::LoadFMCUInfoIni(none, t.path()));
    t.Write("FMCUInfo.INI", "[Body]\ncount=3\nbody1=abc, 0x10, 8K\nbody2=d,1,2\n");
    CFMCUInfo cut;
    EXPECT_FALSE(chipinfo::LoadFMCUInfoIni(cut, t.path()));  // body3 is missing
    ASSERT_EQ(cut.m_arrBodies.size(), 2u);
    EXPECT_EQ(cut.m_arrBodies[0].m_sName, "ABC");
    EXPECT_EQ(cut.m_arrBodies[0].m_nValue1, 16);
    EXPECT_EQ(cut.m_arrBodies[0].m_nValue2, 8192);
    t.Write("FMCUInfo.INI", "[Body]\ncount=0\n");
    CFMCUInfo empty;
    EXPECT_TRUE(chipinfo::LoadFMCUInfoIni(empty, t.path()));
    EXPECT_TRUE(empty.m_arrBodies.empty());
}

TEST(FmtFile, FactsOfTheSampleChips) {
    bltest::ScopedEnv qxcfg("QXCFG", Bundled().c_str());
    struct Case {
        const char* chip;
        bool bigRom, severalRam, tabrdc;
    } cases[] = {
        {"QX48C10", false, false, true},
        {"QX48R30", true, true, true},
        {"QX66X50", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        bool big = !c.bigRom, several = !c.severalRam, tab = !c.tabrdc;
        std::string msg;
        ASSERT_TRUE(CFmtFile::Load(c.chip, &big, &several, &tab, &msg)) << msg;
        EXPECT_EQ(big, c.bigRom);
        EXPECT_EQ(several, c.severalRam);
        EXPECT_EQ(tab, c.tabrdc);
    }
}

TEST(FmtFile, FormatRules) {
    bltest::TempDir t;
    bltest::ScopedEnv qxcfg("QXCFG", t.path().c_str());
    auto fmt = [](const char* rom, const char* ram2, const char* mnemonic) {
        return std::string("; chip\n%microcomputer\nversion 100\nrom ") + rom + "\nram 040H, 07FH, 000H\n" + ram2 +
               "%register\nA = 05H\n%mnemonic\n" + mnemonic;
    };
    struct Case {
        const char* what;
        std::string text;
        bool ok, bigRom, severalRam, tabrdc;
    } cases[] = {
        {"end 1FFFH", fmt("0000H, 1FFFH, 0FFFFH, 0000H", "", "1, 00003H, 0FFFFH, RET\n"), true, false, false, false},
        {"end 2000H", fmt("0000H, 2000H, 0FFFFH, 0000H", "", ""), true, true, false, false},
        {"upper-case hex letter last", fmt("0000H, 1AF, 0FFFFH, 0000H", "", ""), false, false, false, false},
        {"lower-case hex letter last", fmt("0000H, 1Af, 0FFFFH, 0000H", "", ""), true, false, false, false},
        {"second ram line is not read", fmt("0, 10, 0", "ram X, Y\n", ""), true, false, true, false},
        {"rom short", fmt("0000H, 03FFH", "", ""), false, false, false, false},
        {"TABRDC in the one-word forms", fmt("0, 10, 0", "", "1, 01D00H, 0BF80H, TABRDC &1\n"), true, false, false, true},
        {"two-word forms end the scan", fmt("0, 10, 0", "", "2, 1, 2, 3, 4, TABRDC\n1, 0, 0, TABRDC\n"), true, false, false, false},
        {"instruction line without number", fmt("0, 10, 0", "", "x, 1, 2, NOP\n"), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.Write("T.fmt", c.text);
        bool big = true, several = true, tab = true;
        std::string msg;
        EXPECT_EQ(CFmtFile::Load("T", &big, &several, &tab, &msg), c.ok);
        if (c.ok) {
            EXPECT_EQ(big, c.bigRom);
            EXPECT_EQ(several, c.severalRam);
            EXPECT_EQ(tab, c.tabrdc);
        } else {
            EXPECT_EQ(msg, "Error:T.fmt format error");
        }
    }
    std::string msg;
    EXPECT_FALSE(CFmtFile::Load("NONE", nullptr, nullptr, nullptr, &msg));
    EXPECT_EQ(msg, "Error:NONE.fmt not found!");
    EXPECT_FALSE(CFmtFile::Load("../T", nullptr, nullptr, nullptr, &msg));
    EXPECT_EQ(msg, "Error:../T.fmt not found!");
}

TEST(FmtFile, BankLinesCutAndWritten) {
    CFmtFile::Banks banks;
    CFmtFile::ParseBankLine("ram 040H, 0FFH, 000H", banks);
    CFmtFile::ParseBankLine("ram 160H, 1FFH, 000H", banks);
    CFmtFile::ParseBankLine("ram 140H, 15FH, 000H, Special", banks);
    CFmtFile::ParseBankLine("ram 180H", banks);  // ends before its end value: ignored
    ASSERT_EQ(banks.size(), 2u);
    ASSERT_EQ(banks[1].size(), 2u);
    EXPECT_EQ(banks[1][0].start, 0x140);  // reverse file order
    EXPECT_EQ(banks[1][0].special, 1);

    std::string out;
    CFmtFile::WriteRamLines(banks, out);
    EXPECT_EQ(out, "ram     00040H, 000ffH, 00000H\nram     00140H, 0015fH, 00000H, Special\n"
                   "ram     00160H, 001ffH, 00000H\n");

    CFmtFile f;
    CFmtFile::ParseRomLine("rom 0000H, 3FFFH, 0FFFFH, 0000H", f);
    EXPECT_EQ(f.m_wRom, (std::array<uint16_t, 4>{0, 0x3FFF, 0xFFFF, 0}));

    // Cuts pass over the special range and take from the plain ranges of the listed banks.
    CFmtFile::Banks a;
    CFmtFile::ParseBankLine("ram 080H, 0FFH, 000H", a);
    const uint8_t list0[] = {0};
    CFmtFile::CutBankRanges(a, 0x30, list0, 1);
    EXPECT_EQ(a[0][0].end, 0xCF);
    CFmtFile::Banks b;
    CFmtFile::ParseBankLine("ram 040H, 07FH, 000H", b);
    CFmtFile::ParseBankLine("ram 080H, 0FFH, 000H", b);  // front of the list
    CFmtFile::CutBankRanges(b, 0x90, list0, 1);
    ASSERT_EQ(b[0].size(), 1u);
    EXPECT_EQ(b[0][0].start, 0x40);
    EXPECT_EQ(b[0][0].end, 0x6F);
    CFmtFile::Banks c = banks;
    const uint8_t list[] = {0, 5, 1};  // bank 5 has no list; bank 1 first (last entry)
    CFmtFile::CutBankRanges(c, 0xB0, list, 3);
    ASSERT_EQ(c[1].size(), 1u);
    EXPECT_EQ(c[1][0].special, 1);  // the LCD range stays
    EXPECT_EQ(c[0][0].end, 0xEF);   // 0xA0 from bank 1, the other 0x10 from bank 0
}
