#include "chipinfo/partiallock.h"

#include <gtest/gtest.h>

#include "testing/tempdir.h"

using chipinfo::CPartialLockMcuInfo;

TEST(PartialLock, TableByChip) {
    bltest::TempDir t;
    t.Write("PartialLockMcuInfo.ini",
            "[MCUA_LIB1]\nROM=0000H, 0FFFH ; comment\nRAMBlockCount=2\nRAM0=040H, 05FH\nRAM1=160H, 17FH;x\n"
            "[MCUA_LIB2]\nROM=1\n[A_B_C]\nRAMBlockCount=0\n[NOUNDERSCORE]\nROM=2\n");
    CPartialLockMcuInfo table(t.path());
    const auto* a = table.Find("McuA");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 2u);
    EXPECT_EQ((*a)[0].GetLibName(), "LIB1");
    EXPECT_EQ((*a)[0].m_sRom, "0000H, 0FFFH ");  // the blank before ';' stays
    EXPECT_EQ((*a)[0].m_arrRam, (std::vector<std::string>{"040H, 05FH", "160H, 17FH"}));
    EXPECT_EQ((*a)[1].GetLibName(), "LIB2");
    const auto* ab = table.Find("a_b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ((*ab)[0].m_sLibName, "C");
    EXPECT_EQ((*ab)[0].m_sMcuName, "A_B");
    EXPECT_TRUE((*ab)[0].m_arrRam.empty());
    const auto* whole = table.Find("");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ((*whole)[0].m_sLibName, "NOUNDERSCORE");
    EXPECT_EQ(table.Find("other"), nullptr);

    bltest::TempDir empty;
    EXPECT_TRUE(CPartialLockMcuInfo(empty.path()).m_mapMcuLib.empty());
}

TEST(PartialLock, BundledTable) {
    CPartialLockMcuInfo table(std::string(BL_SOURCE_DIR) + "/chips/DriverMCU");
    const auto* x50 = table.Find("QX66X50");
    ASSERT_NE(x50, nullptr);
    ASSERT_EQ(x50->size(), 1u);
    EXPECT_EQ((*x50)[0].GetLibName(), "PLIB");
    EXPECT_EQ((*x50)[0].m_sRom, "0000H, 6FFFH, 0FFFFH, 0000H ");
    ASSERT_EQ((*x50)[0].m_arrRam.size(), 3u);
    EXPECT_EQ((*x50)[0].m_arrRam[2], "260H, 2FFH, 000H");
}
