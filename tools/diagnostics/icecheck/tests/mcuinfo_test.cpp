// The chip description's readers: the configuration's BANK and ROM lines with every number form,
// the format file's special ranges, the option file's EV blocks, and the bundled chip as a whole.
#include <gtest/gtest.h>

#include "icecheck/mcuinfo.h"
#include "platform/fs.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace icecheck {
namespace {

TEST(IcecheckMcuInfo, ConfigBanksAndRomLine) {
    struct Case {
        const char* text;
        std::vector<std::array<uint16_t, 3>> banks;
        std::array<uint16_t, 3> rom;
    };
    const Case cases[] = {
        {"[PROGRAM]\nBANK, 0, 40H, 0FFH\nBANK, 1, 60H, 0FFH\nBANK, 2, 20H, 7FH\nROM, 0, 3FFFH, 16\n",
         {{0, 0x40, 0xFF}, {1, 0x60, 0xFF}, {2, 0x20, 0x7F}}, {0, 0x3FFF, 16}},
        // A second line of a bank takes its place; a two-value ROM line leaves the third at 0.
        {"[PROGRAM]\nBANK, 1, 60H, 0FFH\nBANK, 1, 40H, 5FH, 'LCD'\nROM, 0, 0FFFFH\n", {{1, 0x40, 0x5F}}, {0, 0xFFFF, 0}},
        // Binary, octal, decimal and hexadecimal; 1B is one in base 2.
        {"[Version]\nROM, 9, 9, 9\n[program]\nROM, 0101B, 17O, 1B\nBANK, 1FH, 255, 0\n", {{0x1F, 255, 0}}, {5, 15, 1}},
        // No [PROGRAM]: nothing, and no error.
        {"[BODY]\nBANK, 0, 1, 2\nROM, 1, 2, 3\n", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CRamMap banks;
        uint16_t rom[3] = {};
        ReadChipConfig(c.text, &banks, rom);
        std::vector<std::array<uint16_t, 3>> got;
        for (const auto& [n, r] : banks) got.push_back({r.w[0], r.w[1], r.w[2]});
        EXPECT_EQ(got, c.banks) << c.text;
        EXPECT_EQ((std::array<uint16_t, 3>{rom[0], rom[1], rom[2]}), c.rom) << c.text;
    }
}

TEST(IcecheckMcuInfo, TheWholeSixtyFourKRomIsEveryWord) {
    EXPECT_EQ(CMcuInfo("X", 0, 0xFFFF, 0, {}, {}, {}).CodeWords(), 65536u);
    EXPECT_EQ(CMcuInfo("X", 0, 0x3FFF, 0, {}, {}, {}).CodeWords(), 0x4000u);
    EXPECT_EQ(CMcuInfo("X", 0x100, 0xFF, 0, {}, {}, {}).CodeWords(), 0u);
}

TEST(IcecheckMcuInfo, SpecialRangesOfTheFormatFile) {
    const char* text = "ram 100H, 1FFH, 0, Special\n"
                       "\t%MicroComputer QX\n"
                       "ram 040H, 0FFH, 000H\n"
                       "  ram 140H, 15FH, 000H, Special\n"
                       "RAM 2A0H, 2AFH,0,special\r\n"
                       // The start value ends at a blank: here it takes the whole rest.
                       "ram 300H,30FH,0,Special\n"
                       "ram 300H, 30FH, 0, Normal\n";
    std::vector<std::array<uint16_t, 3>> got;
    for (const RAMInfo& r : ReadChipFormat(text)) {
        EXPECT_EQ(r.special, 1);
        got.push_back({r.w[0], r.w[1], r.w[2]});
    }
    EXPECT_EQ(got, (std::vector<std::array<uint16_t, 3>>{{1, 0x40, 0x5F}, {2, 0xA0, 0xAF}}));
}

std::string Record(uint8_t type, std::string payload) {
    std::string r(1, char(type));
    const size_t n = payload.size() + 1;
    r += char(n & 0xFF);
    r += char(n >> 8);
    r += payload;
    r += char(0);
    return r;
}

std::string EvPayload(uint8_t socket, std::string code, int claimed = -1) {
    std::string p(11, '\0');
    p[0] = char(socket);
    const size_t n = claimed < 0 ? code.size() : size_t(claimed);
    p[9] = char(n & 0xFF);
    p[10] = char(n >> 8);
    return p + code;
}

TEST(IcecheckMcuInfo, EvBlocksOfTheOptionFile) {
    std::string code(70, '\x11');
    code[64] = '\x34';
    code[65] = '\x12';
    const std::string file = Record(0x48, "\x07QCONFIG") + Record(0x60, EvPayload(0x10, "abc")) +
                             Record(0x60, EvPayload(0x80, code)) + Record(0x62, "x") + Record(0x60, EvPayload(0x90, "xy"));
    bool ok = false;
    const std::vector<EVOPT> blocks = ReadEvOptions(file, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes.size(), 70u);
    EXPECT_EQ(blocks[0].RealChipId(), 0x1234);
    EXPECT_EQ(blocks[1].bytes, (std::vector<uint8_t>{'x', 'y'}));
    // Only blocks of bit-7 sockets count; a length beyond the record is refused, not read past.
    EXPECT_TRUE(ReadEvOptions(Record(0x60, EvPayload(0x7F, "abc"))).empty());
    EXPECT_TRUE(ReadEvOptions(Record(0x60, EvPayload(0x80, "abc", 200)), &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadEvOptions(std::string("\x60\xFF\x00\x80", 4)).empty());
    // A file cut inside a later record is a read error even with blocks before the cut.
    EXPECT_EQ(ReadEvOptions(file + std::string("\x60\x20\x00\x80", 4), &ok).size(), 2u);
    EXPECT_FALSE(ok);
}

TEST(IcecheckMcuInfo, TheBundledChipAndItsFailures) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    const CMcuInfo chip("QX48R30");
    EXPECT_EQ(chip.CodeWords(), 0x4000u);
    EXPECT_EQ(chip.banks().size(), 2u);
    ASSERT_FALSE(chip.specials().empty());
    ASSERT_EQ(chip.blocks().size(), 1u);
    EXPECT_EQ(chip.blocks()[0].RealChipId(), 0x2010);
    bltest::TempDir dir;
    struct Case {
        std::string chip;
        int code;
        const char* text;
    };
    dir.Write("BAD.CFG", "not a chip file");
    // The chip without its USB ICE block: its EV blocks are all for the classic ICE's sockets.
    {
        bltest::TempDir classic;
        const std::string chips = bltest::ChipsDir();
        std::string plain;
        chipdata::DecodeCfgBytes(*plat::ReadFileBytes(chips + "/QX48R30.cfg"), &plain);
        const size_t name = plain.find("'QX48R30 USB ICE'");
        ASSERT_NE(name, std::string::npos);
        const size_t usb = plain.rfind("[EV_CHIP]", name);
        plain.erase(usb, plain.find("[REG_RD_SEQ]") - usb);
        classic.Write("QX48R30.cfg", chipdata::EncodeCfgBytes(plain));
        for (const char* other : {"QX48R30.fmt", "QX48R30.unb"})
            classic.Write(other, *plat::ReadFileBytes(chips + "/" + other));
        bltest::ScopedEnv noUsb("QXCFG", classic.path().c_str());
        try {
            CMcuInfo m("QX48R30");
            ADD_FAILURE() << "no USB ICE block";
        } catch (const CMcuInfoException& e) {
            EXPECT_EQ(e.code(), 5);
            EXPECT_STREQ(e.what(), "Internal error: QX48R30 does have ev section for USB ICE");
        }
    }
    bltest::ScopedEnv own("QXCFG", dir.path().c_str());
    for (const Case& c : {Case{"NOSUCH", 1, "Cannot find cfg: NOSUCH!"}, Case{"../BAD", 1, "Cannot find cfg: ../BAD!"},
                          Case{"BAD", 2, "Load cfg: BAD failed!"}}) {
        try {
            CMcuInfo m(c.chip);
            ADD_FAILURE() << c.chip;
        } catch (const CMcuInfoException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

} // namespace
} // namespace icecheck
