/*
 * Loads chip descriptions into CChipInfo and checks the fields, status codes and queries that
 * follow. LoadCfg takes a chip name, looks for its file in the folders of QXCFG and decodes it;
 * LoadCfgText takes the plain text directly, which most of the ChipInfoLoad tests use. Their texts
 * start from kBase, a small complete description, and change or add a few lines, so that a
 * different result points to that change. The last test covers the USEICP line and its lookups
 * without a chip.
 */
#include "chipinfo/chipinfo.h"
#include "chipinfo/eepromport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using chipinfo::CChipInfo;
using chipinfo::CIcpInfo;

namespace {

// Loads with status 0 as it stands. [PROGRAM] must stay the last section, because WithProgram
// appends its lines there. The two ranges of bank 0 are listed high one first, which lets a test
// see that the RAM map is sorted.
constexpr const char kBase[] = R"([Version] 1.2
[BODY]
'X',0,800H
[MISC]
'SysVolt'
2.2V, 5.5V
[PROGRAM]
ROM, 0, 1FFFH, 16
STACK, 8
BANK, 0, 80H, 0FFH
BANK, 0, 40H, 5FH
REG, 'ACC', 05H
)";

// Replaces the first occurrence only. A pattern that is not found fails the test, since the case
// would otherwise run on unchanged text and prove nothing.
std::string Replace(std::string s, std::string_view from, std::string_view to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

std::string WithProgram(std::string_view extra) { return std::string(kBase) + std::string(extra); }

std::string ChipsDir() { return std::string(BL_SOURCE_DIR) + "/chips"; }

size_t FileCount(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

} // namespace

TEST(ChipInfoBundled, EverySampleChipLoads) {
    bltest::TempDir tmp;
    // Both variables must be set before LoadCfg runs: one leads it to the sample chips, the other
    // collects its temporary files for the count at the end.
    bltest::ScopedEnv qxcfg("QXCFG", ChipsDir().c_str());
    bltest::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    struct Chip {
        const char* name;
        uint32_t romEnd;
        uint16_t stack;
        std::vector<uint16_t> banks;
        size_t registers;
        uint8_t mpWidth;
        int32_t longInstr, hasLcd;
        double sysVolt;
        uint32_t thirdEv;
    } chips[] = {
        {"QX48C10", 0x3FF, 4, {0}, 17, 7, 0, 0, 3.85, 0xFFFF},
        {"QX48R30", 0x3FFF, 8, {0, 1}, 22, 8, 0, 1, 3.95, 0x01008080},
        {"QX66X50", 0x7FFF, 16, {0, 1, 2}, 25, 8, 1, 0, 2.7, 0xFFFF},
    };
    for (const Chip& c : chips) {
        SCOPED_TRACE(c.name);
        CChipInfo info;
        ASSERT_EQ(info.LoadCfg(c.name), 0);
        EXPECT_EQ(info.m_sMcuName, c.name);
        // The high byte is the major number and the low byte the minor one, so 0x0100 is version
        // 1.0 and "1.2" gives 0x0102.
        EXPECT_EQ(info.m_wCfgVersion, 0x0100);
        EXPECT_EQ(info.m_nVersionKind, 4);
        EXPECT_EQ(info.m_nRomStart, 0u);
        EXPECT_EQ(info.m_nRomEnd, c.romEnd);
        // The ROM starts at 0 and its end is the last address, so the size is one more: 3FFH gives
        // 400H.
        EXPECT_EQ(info.m_nRomSize, c.romEnd + 1);
        EXPECT_EQ(info.m_wRomWidth, 16);
        EXPECT_EQ(info.m_wStackDepth, c.stack);
        std::vector<uint16_t> banks;
        // The banks come back through the vector and their number as the return value.
        EXPECT_EQ(info.GetSortedRamBanks(banks), static_cast<int32_t>(c.banks.size()));
        EXPECT_EQ(banks, c.banks);
        EXPECT_EQ(info.m_listRegisters.size(), c.registers);
        EXPECT_EQ(info.m_byMpWidth, c.mpWidth);
        EXPECT_EQ(info.m_bLongInstr, c.longInstr);
        EXPECT_EQ(info.m_bHasLcd, c.hasLcd);
        EXPECT_DOUBLE_EQ(info.m_dSysVolt, c.sysVolt);
        EXPECT_EQ(info.m_bOtpNoDll, 1);
        EXPECT_EQ(info.m_nEepromKind, -1);
        EXPECT_EQ(info.m_bHasVoice, 0);
        // The core's EV chip (socket 0, id 80H, version 1) and the I/O board's (socket 1, id 81H);
        // QX48R30 also the USB ICE's (socket 80H, id 80H), which its self-test needs.
        EXPECT_EQ(info.m_nEvChipId[0], 0x01000080u);
        EXPECT_EQ(info.m_nEvChipId[1], 0x01000181u);
        EXPECT_EQ(info.m_nEvChipId[2], c.thirdEv);
        EXPECT_EQ(info.m_nEvChipId[3], 0xFFFFu);
        EXPECT_EQ(info.IsSmallSingleBankChip(), std::string(c.name) == "QX48C10");
        uint16_t acc = 0;
        // The register is asked for in lower case on purpose, as names match without regard to
        // case.
        EXPECT_TRUE(info.FindWordByName("acc", &acc));
        EXPECT_EQ(acc, 5);
        EXPECT_STREQ(info.FindFieldByName("STATUS", 2), "Z");
        EXPECT_EQ(info.ReadCfgOptionCode(), 0);
    }
    EXPECT_EQ(FileCount(tmp.path()), 0u);  // every decoded copy is gone
}

TEST(ChipInfoBundled, RamRangesOfTheSampleChips) {
    bltest::ScopedEnv qxcfg("QXCFG", ChipsDir().c_str());
    CChipInfo r30;
    ASSERT_EQ(r30.LoadCfg("QX48R30"), 0);
    // Bank 1 holds the LCD memory below its general range.
    ASSERT_EQ(r30.m_RamMap.at(1).size(), 2u);
    EXPECT_EQ(r30.m_RamMap.at(1)[0].start, 0x40);
    EXPECT_EQ(r30.m_RamMap.at(1)[0].special, 1);
    EXPECT_EQ(r30.m_RamMap.at(1)[1].start, 0x60);
    uint16_t bank = 0, start = 0, end = 0;
    ASSERT_TRUE(r30.FindFlaggedRamRange(&bank, &start, &end));
    EXPECT_EQ(bank, 1);
    EXPECT_EQ(start, 0x40);
    EXPECT_EQ(end, 0x5F);
    EXPECT_EQ(r30.m_wLcdBank, 1);
    EXPECT_EQ(r30.m_nMaxBank, 1u);
    std::vector<int32_t> gaps;
    // The two ranges touch: their "gap" is the empty pair 60H, 5FH, which the RAM window masks.
    EXPECT_EQ(r30.GetRamBankGaps(1, gaps), 1);
    EXPECT_EQ(gaps, (std::vector<int32_t>{0x60, 0x5F}));
    EXPECT_TRUE(r30.IsInRamBank(0, 0xFF));
    EXPECT_FALSE(r30.IsInRamBank(0, 0x3F));
    // One shared address is enough: 30H to 40H meets the range that starts at 40H. Bank 2 does not
    // exist on this chip, so nothing overlaps there.
    EXPECT_TRUE(r30.OverlapsRamBank(1, 0x30, 0x40));
    EXPECT_FALSE(r30.OverlapsRamBank(2, 0x60, 0x70));

    CChipInfo c10;
    ASSERT_EQ(c10.LoadCfg("qx48c10"), 0);  // the file is found without regard to case
    bank = 0;
    ASSERT_TRUE(c10.FindFlaggedRamRange(&bank, &start, &end));  // none flagged: bank 0's first
    EXPECT_EQ(start, 0x40);
    EXPECT_EQ(end, 0x7F);
}

// Ties the encoded chips to their plain sources: a source edited without encoding it again fails
// here, and the message names the file to redo.
TEST(ChipInfoBundled, EncodedFilesAreThePlainSources) {
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        bltest::TempDir t;
        std::string plain = t.Read(ChipsDir() + "/plain/" + chip + ".cfg.txt");
        std::string decoded;
        ASSERT_EQ(chipdata::DecodeCfgBytes(t.Read(ChipsDir() + "/" + chip + ".cfg"), &decoded), chipdata::CFG_OK);
        EXPECT_EQ(decoded, plain) << "re-encode chips/" << chip << ".cfg";
    }
}

TEST(ChipInfoLoad, StatusOfBrokenFiles) {
    // The status is built from bits, so a missing ROM (0x4) and a missing STACK (0x8) add up to
    // 0xC. Two values stand apart: 0xFF, given when a required section cannot be read, and 0x10,
    // which replaces the bits collected before it.
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
    } cases[] = {
        {"complete", kBase, 0},
        {"no [Version]", Replace(kBase, "[Version] 1.2", "[Versions] 1.2"), 0xFF},
        {"version without number", Replace(kBase, "[Version] 1.2", "[Version]"), 0xFF},
        {"version not major.minor", Replace(kBase, "[Version] 1.2", "[Version] 12"), 0xFF},
        {"version kind missing after comma", Replace(kBase, "[Version] 1.2", "[Version] 1.2,"), 0xFF},
        {"no [BODY]", Replace(kBase, "[BODY]", "[BOD]"), 0xFF},
        {"no [MISC]: the voltage search reads to the end", Replace(kBase, "[MISC]", "[MISX]"), 0xFF},
        {"[PROGRAM] before [MISC]",
         Replace(Replace(kBase, "[MISC]\n'SysVolt'\n2.2V, 5.5V\n", ""), "REG, 'ACC', 05H\n",
                 "REG, 'ACC', 05H\n[MISC]\n'SysVolt'\n2.2V, 5.5V\n"),
         0xFF},
        {"[MISC] without SysVolt right before [PROGRAM]", Replace(kBase, "'SysVolt'\n2.2V, 5.5V\n", ""), 0xFF},
        {"ROM missing", Replace(kBase, "ROM, 0, 1FFFH, 16\n", ""), 0x4},
        {"ROM short", Replace(kBase, "ROM, 0, 1FFFH, 16", "ROM, 0, 1FFFH"), 0x4},
        {"ROM width above 16 bits", Replace(kBase, "ROM, 0, 1FFFH, 16", "ROM, 0, 1FFFH, 10000H"), 0x4},
        {"STACK missing", Replace(kBase, "STACK, 8\n", ""), 0x8},
        {"ROM and STACK missing", Replace(Replace(kBase, "STACK, 8\n", ""), "ROM, 0, 1FFFH, 16\n", ""), 0xC},
        {"CDROM malformed", WithProgram("CDROM, 1FFFFFFFFFH\n"), 0x200},
        {"CDROM read", WithProgram("CDROM, 400H\n"), 0},
        {"bit index twice", WithProgram("REG, 'STATUS', 0AH, '0=C,1=AC,1=Z'\n"), 0x10},
        {"bit index 8", WithProgram("REG, 'STATUS', 0AH, '8=C'\n"), 0x10},
        {"bit item without =", WithProgram("REG, 'STATUS', 0AH, '0=C,Z'\n"), 0x10},
        {"empty bit list", WithProgram("REG, 'STATUS', 0AH, ''\n"), 0x10},
        {"0x10 replaces the other bits", Replace(WithProgram("REG, 'S', 0AH, '9=C'\n"), "STACK, 8\n", ""), 0x10},
        {"no-verify list without EEPROM", WithProgram("EEDATANOVERIFY, '00H, 0FH'\n"), 0x800},
        {"no-verify bound without suffix", WithProgram("EEDATA, 128, 0, 0, 1\nEEDATANOVERIFY, '00, 0F'\n"), 0x800},
        {"no-verify bound beyond the EEPROM", WithProgram("EEDATA, 128, 0, 0, 1\nEEDATANOVERIFY, '00H, 80H'\n"), 0x800},
        {"no-verify without end", WithProgram("EEDATA, 128, 0, 0, 1\nEEDATANOVERIFY, '00H'\n"), 0x800},
        {"no-verify list read", WithProgram("EEDATA, 128, 0, 0, 1\nEEDATANOVERIFY, '00H, 0FH'\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChipInfo info;
        // The returned status and the one kept in the object must agree.
        EXPECT_EQ(info.LoadCfgText("X", c.text), c.status);
        EXPECT_EQ(info.m_nLoadStatus, c.status);
        // The stack depth alone reads as the whole load reads it.
        if (c.status != 0xFF && c.status != 0x10) {
            std::optional<uint16_t> depth;
            if (!(c.status & 0x8)) depth = info.m_wStackDepth;
            EXPECT_EQ(CChipInfo::StackDepthOf(c.text), depth);
        }
        // One bad bit list empties the whole register list, so even the ACC of kBase is gone.
        if (c.status == 0x10) {
            EXPECT_TRUE(info.m_listRegisters.empty());
        }
    }
}

TEST(ChipInfoLoad, FilesThatCannotBeFoundOrDecoded) {
    bltest::TempDir dir, tmp;
    // QXCFG holds several folders separated by ';', and the test folder comes first.
    bltest::ScopedEnv qxcfg("QXCFG", (dir.path() + ";" + ChipsDir()).c_str());
    bltest::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    std::string enc = chipdata::EncodeCfgBytes(kBase);
    // A change to the last byte is enough to make decoding fail.
    enc.back() ^= 0x20;
    dir.Write("BAD.CFG", enc);
    dir.Write("PLAIN.CFG", kBase);  // a plain file where an encoded one belongs
    dir.Write("GOOD.cfg", chipdata::EncodeCfgBytes(kBase));
    // A missing file, a damaged one, a plain one and an unfit name all end in the same status.
    // "../chips/QX48C10" would lead to a real file from the second folder, so 0x40 there shows
    // that names with a folder part are refused.
    for (const char* name : {"MISSING", "BAD", "PLAIN", "../chips/QX48C10", "chips/QX48C10", "..", ""}) {
        SCOPED_TRACE(name);
        CChipInfo info;
        EXPECT_EQ(info.LoadCfg(name), 0x40);
    }
    CChipInfo good;
    EXPECT_EQ(good.LoadCfg("GOOD"), 0);  // the first folder of QXCFG
    EXPECT_EQ(good.m_wCfgVersion, 0x0102);
    EXPECT_EQ(good.m_nVersionKind, 2);
    EXPECT_EQ(FileCount(tmp.path()), 0u);
}

TEST(ChipInfoLoad, VersionKindAndVoltage) {
    CChipInfo info;
    // The number behind the comma is the version kind. Without it the same "1.2" gave kind 2 in
    // the test before.
    ASSERT_EQ(info.LoadCfgText("X", Replace(kBase, "[Version] 1.2", "[Version] 1.2, 0x3")), 0);
    EXPECT_EQ(info.m_wCfgVersion, 0x0102);
    EXPECT_EQ(info.m_nVersionKind, 3);
    // The voltage is the middle of the range: (2.2 + 5.5) / 2 = 3.85.
    EXPECT_DOUBLE_EQ(info.m_dSysVolt, 3.85);
    // Without the unit V the numbers are not used, and the voltage is 3.3.
    ASSERT_EQ(info.LoadCfgText("X", Replace(kBase, "2.2V, 5.5V", "2.2, 5.5")), 0);
    EXPECT_DOUBLE_EQ(info.m_dSysVolt, 3.3);
}

TEST(ChipInfoLoad, RamMapOrderGapsAndSmallChips) {
    CChipInfo info;
    ASSERT_EQ(info.LoadCfgText("X", kBase), 0);
    // The text lists 80H before 40H; the map holds them in ascending order.
    const auto& bank0 = info.m_RamMap.at(0);
    ASSERT_EQ(bank0.size(), 2u);
    EXPECT_EQ(bank0[0].start, 0x40);
    EXPECT_EQ(bank0[0].end, 0x5F);
    EXPECT_EQ(bank0[1].start, 0x80);
    std::vector<int32_t> gaps;
    ASSERT_EQ(info.GetRamBankGaps(0, gaps), 1);
    // The ranges 40H to 5FH and 80H to FFH leave 60H to 7FH free, both ends included.
    EXPECT_EQ(gaps, (std::vector<int32_t>{0x60, 0x7F}));
    EXPECT_EQ(info.m_byMpWidth, 8);  // the last range of bank 0 ends at FFH
    EXPECT_EQ(info.m_nRomSize, 8192u);
    EXPECT_TRUE(info.IsSmallSingleBankChip());
    // An end of 2000H makes 8193 words, one more than the 8192 of kBase, which still counts as
    // small.
    ASSERT_EQ(info.LoadCfgText("X", Replace(kBase, "1FFFH", "2000H")), 0);
    EXPECT_FALSE(info.IsSmallSingleBankChip());

    // With the upper range gone, bank 0 ends at 5FH, and seven bits are enough to address it.
    ASSERT_EQ(info.LoadCfgText("X", Replace(kBase, "BANK, 0, 80H, 0FFH\n", "")), 0);
    EXPECT_EQ(info.m_byMpWidth, 7);
}

TEST(ChipInfoLoad, BootLoaderLimits) {
    CChipInfo info;
    // Info gives the boot loader's size as 400H. The last number of Option is the set that is
    // checked below.
    std::string text = Replace(kBase, "[BODY]", "[BOOTLOADER]\nInfo, 1, 400H\nOption, 10H, 3, 4\nLIB, 'bl1.lib'\nLIB, 'bl2.lib'\n[BODY]");
    ASSERT_EQ(info.LoadCfgText("CHIP", text), 0);
    EXPECT_EQ(info.m_sBootLoaderMcuName, "CHIP_BL");
    EXPECT_EQ(info.m_bBootOptionValid, 1);
    EXPECT_EQ(info.m_wBootOptionSet, 4);
    EXPECT_EQ(info.m_listBootLoaderLibs, (std::vector<std::string>{"bl1.lib", "bl2.lib"}));
    info.UpdateRomLimits(true);
    // 1FFFH less the boot loader's 400H is 1BFFH. The next call shows that the full end comes
    // back, so the limit can be switched both ways on a loaded chip.
    EXPECT_EQ(info.m_nRomEnd, 0x1BFFu);
    info.UpdateRomLimits(false);
    EXPECT_EQ(info.m_nRomEnd, 0x1FFFu);

    // 2000H is the size of the whole ROM, so nothing would be left for the program.
    ASSERT_EQ(info.LoadCfgText("CHIP", Replace(text, "400H", "2000H")), 0);
    info.UpdateRomLimits(true);
    EXPECT_EQ(info.m_nRomEnd, 0x1FFFu);  // a boot loader not below the ROM leaves the end

    std::string name = "QX48C10_BL";
    // Cuts the suffix off the caller's string and keeps the full name in the info. The suffix must
    // be in upper case: for "_bl" the name stays whole and the flag set by the call before goes
    // back to 0.
    chipinfo::SplitBootloaderSuffix(name, info);
    EXPECT_EQ(name, "QX48C10");
    EXPECT_EQ(info.m_bUseBootLoader, 1);
    EXPECT_EQ(info.m_sBootLoaderMcuName, "QX48C10_BL");
    name = "QX48C10_bl";
    chipinfo::SplitBootloaderSuffix(name, info);
    EXPECT_EQ(name, "QX48C10_bl");
    EXPECT_EQ(info.m_bUseBootLoader, 0);
}

TEST(ChipInfoLoad, EepromDataPort) {
    // An EEDATA line gives size, start, type and kind. A fourth value of 0 or none gives kind 0, 1
    // gives 1, and 7 gives -1. The ports hold 320, 0, 0, 0 until a port line is read; port kind is
    // 0 when they come from EEDP and 1 in the other cases.
    struct Case {
        const char* what;
        const char* lines;
        int32_t kind;
        uint32_t size;
        std::array<uint16_t, 4> eedp;
        uint8_t portKind;
    } cases[] = {
        {"four values, kind 1", "EEDATA, 128, 2, 3, 1\n", 1, 128, {320, 0, 0, 0}, 1},
        {"three values", "EEDATA, 64, 10000H, 3\nEEDP, 1, 2, 3, 4\n", 0, 64, {1, 2, 3, 4}, 0},
        {"EEDP of three", "EEDATA, 64, 0, 0, 0\nEEDP, 1, 2, 3\n", 0, 64, {1, 2, 3, 0}, 0},
        {"EEDP matches the EEDPEV line first", "EEDATA, 64, 0, 0, 0\nEEDPEV, 5, 6, 7\nEEDP, 1, 2, 3, 4\nEEDS, 9\n", 0, 64, {9, 0, 0, 0}, 1},
        {"no port lines", "EEDATA, 64, 0, 0, 0\n", 0, 64, {320, 0, 0, 0}, 1},
        {"other fourth value", "EEDATA, 64, 0, 0, 7\n", -1, 64, {320, 0, 0, 0}, 1},
        {"emulated EEPROM", "EMULATED_EEPROM, 100H\n", 0, 0, {320, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChipInfo info;
        ASSERT_EQ(info.LoadCfgText("X", WithProgram(c.lines)), 0);
        EXPECT_EQ(info.m_nEepromKind, c.kind);
        EXPECT_EQ(info.m_nEepromSize, c.size);
        EXPECT_EQ(info.m_wEedp, c.eedp);
        EXPECT_EQ(info.m_byEepromPortKind, c.portKind);
    }
    CChipInfo info;
    // The list holds pairs of first and last address, both included: 00H to 0FH marks sixteen
    // bytes and 20H to 21H two more. The map has one entry for each byte of the EEPROM, hence 128.
    ASSERT_EQ(info.LoadCfgText("X", WithProgram("EEDATA, 128, 0, 0, 1\nEEDATANOVERIFY, '00H, 0FH, 20H, 21H'\n")), 0);
    ASSERT_EQ(info.m_pNoVerifyMap.size(), 128u);
    EXPECT_EQ(info.m_pNoVerifyMap[0], 1);
    EXPECT_EQ(info.m_pNoVerifyMap[15], 1);
    EXPECT_EQ(info.m_pNoVerifyMap[16], 0);
    EXPECT_EQ(info.m_pNoVerifyMap[0x21], 1);
}

// The registers the emulator and the data editor use: an internal EEPROM's from EEDP, a serial
// one's port from EEDS, the board bit from EEDPEV, the start and the serial type from EEDATA.
TEST(ChipInfoLoad, EepromPortOfTheChip) {
    CChipInfo info;
    // The values differ from one another, so a mix-up of fields would show. EEDP gives address,
    // data, control and high address in this order; EEDPEV gives board, option offset and bit
    // number.
    ASSERT_EQ(info.LoadCfgText("X", WithProgram("EEDATA, 64, 10H, 0, 0\nEEDP, 40H, 41H, 42H, 43H\nEEDPEV, 2, 21H, 3\n")), 0);
    chipinfo::EepromPort p = chipinfo::GetEepromPort(info);
    EXPECT_FALSE(p.serial);
    EXPECT_EQ(p.address, 0x40);
    EXPECT_EQ(p.data, 0x41);
    EXPECT_EQ(p.control, 0x42);
    EXPECT_EQ(p.addressHigh, 0x43);
    EXPECT_EQ(p.board, 2);
    EXPECT_EQ(p.optionOffset, 0x21);
    EXPECT_EQ(p.bitNumber, 3);
    EXPECT_EQ(p.start, 0x10u);
    // The same object is loaded again without EEDP and EEDPEV. The port now comes from EEDS, and
    // control is back at 0, so nothing of the first chip stays behind.
    ASSERT_EQ(info.LoadCfgText("X", WithProgram("EEDATA, 128, 0, 7, 0\nEEDS, 14H\n")), 0);
    p = chipinfo::GetEepromPort(info);
    EXPECT_TRUE(p.serial);
    EXPECT_EQ(p.port, 0x14);
    EXPECT_EQ(p.control, 0);
    EXPECT_EQ(p.mtpType, 7);
}

TEST(ChipInfoLoad, OptionalSectionsAndFlags) {
    // Puts many optional parts into one text, to see that they are read side by side. The added
    // body lines must stand in [BODY], so they go in behind the chip's own line and not at the
    // end.
    std::string text = Replace(kBase, "'X',0,800H", "'X',0,800H\n'voice',1,22\n'OCDS or IO Selection',0EH,1,NON_IO_ITEM,2");
    text += "LCD, 1, 20H\nNSLPCWRN\nOTPOnly\nLONGINSTR\nUSEICP, 1, 2, 3, 10, A, B, C, 20, D, E, F\n"
            "CONVERT, qx1, MAJOR, qx2,, qx3 ; comment\nFPGA, 'board', 7\nMXICFLASH, 1, 2\n"
            "[EV_CHIP]\n\n'EV', 48H, 10H, 00H, 01H\nOPTION_CODE, 01, 0A2\nOPTION_CODE, FF\n"
            "[EV_CHIP]\n'EV', 1, 2, 3, 4\n"
            "[OCDSShiftBit]\nValue, 1, 2, 3, 4, 5, 6\n[RegReadOnly]\nREG, 08H\nREG, 0AH\n"
            "[REG_RD_SEQ]\nREG, 0AH\nREG, 0BH\n[USBFIFO]\nBANK, '2, 1'\n"
            "[ToolsParams]\nGccAssembler, '-a'\nGccCompiler, '-c'\n[Tapbridge]\nTapbridgePro2FW, 12\nTapbridgeFW, 11\n"
            "[PAD]\n[RegInit]\n[Voice]\nSetVolume\n";
    CChipInfo info;
    ASSERT_EQ(info.LoadCfgText("X", text), 0);
    EXPECT_EQ(info.m_bHasVoice, 1);
    EXPECT_EQ(info.m_nVoiceValue, 22u);
    EXPECT_EQ(info.m_bOcdsSelectable, 1);
    EXPECT_EQ(info.m_bHasLcd, 1);
    EXPECT_EQ(info.m_wLcdParam, 0x20);
    EXPECT_EQ(info.m_bNoSleepWarning, 1);
    EXPECT_EQ(info.m_bNoRamMonitor, 0);
    EXPECT_EQ(info.m_bOtpOnly, 1);
    EXPECT_EQ(info.m_bLongInstr, 1);
    EXPECT_EQ(info.m_Icp.m_bUseIcp, 1);
    ASSERT_EQ(info.m_Icp.m_arrTypes.size(), 1u);
    // Names are stored in upper case. MAJOR is not taken as a name, and qx3 behind the empty item
    // is not taken either.
    EXPECT_EQ(info.m_listConvertNames, (std::vector<std::string>{"QX1", "QX2"}));
    EXPECT_EQ(info.m_bHasFpga, 1);
    EXPECT_EQ(info.m_szFpgaName, "board");
    EXPECT_EQ(info.m_nFlashValue2, 2u);
    // The first two numbers of the line, 48H and 10H, fill the low half; the last two, 00H and
    // 01H, fill the high half in the order written.
    EXPECT_EQ(info.m_nEvChipId[0], 0x00014810u);
    // The two OPTION_CODE lines of the section are joined into one run of bytes. Their numbers are
    // hexadecimal without a suffix, and "0A2" is A2H.
    EXPECT_EQ(info.m_pEvOptionCode[0], (std::vector<uint8_t>{0x01, 0xA2, 0xFF}));
    EXPECT_EQ(info.m_nEvOptionCodeLen[0], 3);
    EXPECT_EQ(info.m_nEvChipId[1], 0x03040102u);  // the second section is seen after the first
    EXPECT_EQ(info.m_nEvChipId[2], 0xFFFFu);
    EXPECT_EQ(info.m_bHasOcdsShiftBit, 1);
    EXPECT_EQ(info.m_byOcdsShiftBit[5], 6);
    EXPECT_EQ(info.m_bHasRegReadOnly, 1);
    EXPECT_EQ(info.m_mapRegReadOnly.count(0x0A), 1u);
    ASSERT_EQ(info.m_arrRegReadSeq.size(), 2u);
    // The read sequence keeps the order of the lines, so 0AH comes first and 0BH second.
    EXPECT_EQ(info.m_arrRegReadSeq[1].m_wAddr, 0x0B);
    EXPECT_EQ(info.m_wUsbFifoCount, 2);
    // The banks stay in the order written, "2, 1", and are not sorted.
    EXPECT_EQ(info.m_byUsbFifoBank[0], 2);
    EXPECT_EQ(info.m_sGccCompiler, "-c");
    EXPECT_EQ(info.m_sGccAssembler, "-a");
    // The Pro2 line comes first in the text, so this shows that it is not mistaken for the plain
    // TapbridgeFW line.
    EXPECT_EQ(info.m_nTapbridgeFw, 11);
    EXPECT_EQ(info.m_nTapbridgePro2Fw, 12);
    EXPECT_EQ(info.m_bPadRegInit, 1);
    EXPECT_EQ(info.m_bHasSetVolume, 1);

    // A reload of a plain chip clears what the last chip set.
    ASSERT_EQ(info.LoadCfgText("X", kBase), 0);
    EXPECT_EQ(info.m_bHasVoice, 0);
    EXPECT_EQ(info.m_bHasLcd, 0);
    EXPECT_EQ(info.m_Icp.m_bUseIcp, 0);
    // An unused slot has to read 0xFFFF again and its option bytes have to be gone, or the last
    // chip's board would seem to belong to this one.
    EXPECT_EQ(info.m_nEvChipId[0], 0xFFFFu);
    EXPECT_TRUE(info.m_pEvOptionCode[0].empty());
    EXPECT_EQ(info.m_nTapbridgeFw, -1);
    EXPECT_TRUE(info.m_sGccCompiler.empty());
}

TEST(ChipInfoLoad, LdoTable) {
    // The last number of the selection line, 2, says how many value lines follow, and the first
    // number of those lines is the index of their voltage. The trim bit is the last number of its
    // line, 5.
    std::string text = Replace(kBase, "'X',0,800H",
                               "'X',0,800H\n'TRIM_LDO C-code bit %0',3,5\n'LDO output voltage selection',0AH,0003H,NON_IO_ITEM,2\n"
                               "00H,{LDO18},'1.8V'\n01H,{LDO33},'3.3V'");
    CChipInfo info;
    ASSERT_EQ(info.LoadCfgText("X", text), 0);
    EXPECT_EQ(info.m_nLdoSelection, 0x0A);
    EXPECT_EQ(info.m_byTrimLdoBit, 5);
    EXPECT_DOUBLE_EQ(info.m_dLdoVoltage[0], 1.8);
    EXPECT_DOUBLE_EQ(info.m_dLdoVoltage[1], 3.3);
    // One value line short: the selection stays -1.
    ASSERT_EQ(info.LoadCfgText("X", Replace(text, "NON_IO_ITEM,2", "NON_IO_ITEM,3")), 0);
    EXPECT_EQ(info.m_nLdoSelection, -1);
}

TEST(ChipInfoLoad, RegisterQueries) {
    CChipInfo info;
    // Bit 1 is left out of the list, and ALIAS shares the address of ACC; the checks below use
    // both.
    ASSERT_EQ(info.LoadCfgText("X", WithProgram("REG, 'STATUS', 0AH, '0=C, 2=Z'\nREG, 'ALIAS', 05H\n")), 0);
    uint16_t w = 0;
    EXPECT_TRUE(info.FindWordByName("status", &w));
    EXPECT_EQ(w, 0x0A);
    EXPECT_FALSE(info.FindWordByName("NONE", &w));
    EXPECT_STREQ(info.FindFieldByName("STATUS", 0), "C");
    EXPECT_STREQ(info.FindFieldByName("STATUS", 2), "Z");
    // A bit without a name and a register that does not exist both give null, so a caller has to
    // test the pointer before using it.
    EXPECT_EQ(info.FindFieldByName("STATUS", 1), nullptr);
    EXPECT_EQ(info.FindFieldByName("NONE", 0), nullptr);
    EXPECT_EQ(info.GetRegNameByAddr(0x05), "ACC");  // the first register at that address
    EXPECT_EQ(info.GetRegNameByAddr(0x77), "");
    // The vector starts with an entry, which shows that the copy replaces the old content; the
    // names come in the order of the file.
    std::vector<std::string> names{"old"};
    info.CopyNameListNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"ACC", "STATUS", "ALIAS"}));
}

TEST(ChipInfoLoad, LongLinesComeInPieces) {
    // A line longer than 255 characters is read in pieces, as a 256-byte line reader sees it: the
    // tail of a long comment line stands as a line of its own.
    std::string text = WithProgram(std::string(255, ';') + "REG, 'HIDDEN', 07H\n");
    CChipInfo info;
    ASSERT_EQ(info.LoadCfgText("X", text), 0);
    uint16_t w = 0;
    EXPECT_TRUE(info.FindWordByName("HIDDEN", &w));  // the second piece starts with REG
}

TEST(IcpLists, LineGrammar) {
    // The numbers are hexadecimal. Behind the first comma a record is a type, the number of
    // entries and the number of values per entry, followed by an id and its values for each entry:
    // "1, 2, 3, 10, A, B, C, 20, D, E, F" is type 1 with the ids 10H and 20H. A record that ends
    // too early is dropped, and the ones before it stay.
    struct Case {
        const char* line;
        int32_t useIcp;
        size_t types;
    } cases[] = {
        {"USEICP", 1, 0},
        {"USEICP,", 1, 0},
        {"USEICP, 1, 2, 3, 10, A, B, C, 20, D, E, F", 1, 1},
        {"USEICP, 1, 1, 1, 10, A, 2, 2, 1, 20, B, 30", 1, 1},  // the second record is cut short
        {"USEICP, 1, 0, 5, 2, 1, 0, 7", 1, 2},                  // no entries; entries without values
        {"USEICP, 1,, 1, 1, 10,, A", 1, 1},                     // empty items are skipped
        {"USEICP, 1, 1, FFFFFFFF, 10", 1, 0},                   // a negative value count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CIcpInfo icp;
        // The flag is set by the keyword alone, so a line whose records are all dropped still has
        // m_bUseIcp at 1.
        chipinfo::ParseUseIcpLine(c.line, icp);
        EXPECT_EQ(icp.m_bUseIcp, c.useIcp);
        EXPECT_EQ(icp.m_arrTypes.size(), c.types);
    }
    CIcpInfo icp;
    // The id 20H stands in both records, under type 1 with D, E, F and under type 2 with 99H, so
    // the result tells which record was searched first.
    chipinfo::ParseUseIcpLine("USEICP, 1, 2, 3, 10, A, B, C, 20, D, E, F, 2, 1, 1, 20, 99", icp);
    uint32_t type = 7;
    std::vector<uint32_t> values;
    CChipInfo::FindEvIcp(icp, 0x20, &type, &values);
    EXPECT_EQ(type, 1u);  // the first type in line order
    EXPECT_EQ(values, (std::vector<uint32_t>{0xD, 0xE, 0xF}));
    // 99H occurs in the line as a value, not as an id, so it is not found and the type is set to
    // 0.
    CChipInfo::FindIcpType(0x99, icp, &type);
    EXPECT_EQ(type, 0u);
    values = {42};
    CChipInfo::FindEvIcp(icp, 0x99, &type, &values);
    EXPECT_EQ(values, std::vector<uint32_t>{42});  // left as it was
}
