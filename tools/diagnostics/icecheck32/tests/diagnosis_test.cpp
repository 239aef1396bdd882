// icecheck32's readers (command line, firmware HEX text, the chip's FPGA entry) and the program at
// a terminal against the virtual classic ICE: "&Test" with no switch, Test All, the firmware load
// and a firmware file the reader refuses, and the board plug-ins found by type and version.
#include <gtest/gtest.h>

#include <filesystem>

#include "icecheck32/diagnosis.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace icecheck32 {
namespace {

// Calls the parsers directly on small inputs, then starts the icecheck32 program as a child
// process and compares its output and exit code. The process tests share the Terminal fixture:
// SetUp lays out a chip folder, Firmware writes the firmware file, and Run describes the virtual
// ICE to the program through environment variables. Firmware has to come before a Run that should
// load it. The chip folder handed to Run decides whether the configuration has an FPGA entry, and
// so whether any firmware can be loaded.
TEST(Icecheck32Readers, CommandLineAndTitle) {
    struct Case {
        const char* line;
        // A missing switch or a value that is no number, such as "x", gives port 0, which is LPT1.
        int port;
        // The name runs to the end of the line, spaces included, and is cut at 31 characters: the
        // 36-character one in the last row ends at its "4".
        const char* chip;
        const char* title;
    } cases[] = {
        {"", 0, "", "QX-ICE Diagnosis - Connect to LPT1"},
        {"/PORT=2 /MCU=QX48R30", 2, "QX48R30", "QX-ICE Diagnosis - Connect to USB"},
        {" /PORT=1 /MCU=QX48R30", 1, "QX48R30", "QX-ICE Diagnosis - Connect to LPT2"},
        {"/PORT=x /MCU=A B", 0, "A B", "QX-ICE Diagnosis - Connect to LPT1"},
        {"/MCU=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", nullptr},
    };
    for (const Case& c : cases) {
        const CommandLine l = ParseCommandLine(c.line);
        EXPECT_EQ(l.port, c.port) << c.line;
        EXPECT_EQ(l.chip, c.chip) << c.line;
        // The row with the long name tests only the cut, so its title is null and is not compared.
        if (c.title) {
            EXPECT_EQ(Title(l.port), c.title) << c.line;
        }
    }
    // Type and version become two upper-case hex digits each; a version of 1 keeps its leading
    // zero.
    EXPECT_EQ(PluginName(0x4F, 0x01), "pintest_4F01.DLL");
}

// The checksum makes a record's bytes add up to 0 modulo 256. In the first row 02+00+00+00+12+AB
// is BFH, so 41H closes it, and 42H in the bad row fails. Data bytes are joined in file order: the
// record for address 5 lands right behind 12 AB, with no gap filled in.
TEST(Icecheck32Readers, FirmwareHexText) {
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::vector<uint8_t> data;
    } cases[] = {
        {"two data records, an end", ":0200000012AB41\r\n:0100050000FA\n:00000001FF\n", kFirmwareLoaded, {0x12, 0xAB, 0x00}},
        {"lower case, other records passed over", ":020000021000EC\n:0100000055aa\n:00000001FF\n", kFirmwareLoaded, {0x55}},
        {"no end record", ":010000007788\n", kFirmwareLoaded, {0x77}},
        {"a line one digit short", ":0200000012AB4\n:00000001FF\n", kFirmwareFormat, {}},
        {"a bad checksum", ":0200000012AB42\n:00000001FF\n", kFirmwareFormat, {}},
        {"an empty line", "\n:00000001FF\n", kFirmwareFormat, {}},
        {"no colon", "010000007788\n", kFirmwareFormat, {}},
        {"after the end record nothing is read", ":00000001FF\ngarbage\n", kFirmwareLoaded, {}},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that the row expecting no data also proves that a successful read
        // drops what the vector held.
        std::vector<uint8_t> data{1, 2, 3};
        EXPECT_EQ(ReadFirmwareHex(c.text, &data), c.code) << c.what;
        // After a refusal the contents of the vector are left open; only the code is checked.
        if (c.code == kFirmwareLoaded) {
            EXPECT_EQ(data, c.data) << c.what;
        }
    }
    // The extension is matched in either case, anywhere in the path except at its very start.
    EXPECT_TRUE(IsPlainFirmware("/fw/x.mcs"));
    EXPECT_TRUE(IsPlainFirmware("/fw.MCS/x.bin")) << "the whole path counts";
    EXPECT_FALSE(IsPlainFirmware("/fw/x.bin"));
    EXPECT_FALSE(IsPlainFirmware(".mcs")) << "not at the first character";
}

TEST(Icecheck32Readers, TheChipsFpgaEntry) {
    // The entry under [OTHER] comes first as a decoy: only the [PROGRAM] section counts. The H
    // suffix marks hex, so 21H is 0x21.
    auto entry = ReadFpgaEntry("[OTHER]\nFPGA, 'no.hex', 1\n[PROGRAM]\nROM, 0, 3FFFH\nFPGA, 'fw.hex', 21H\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->file, "fw.hex");
    EXPECT_EQ(entry->id, 0x21u);
    EXPECT_FALSE(ReadFpgaEntry("[PROGRAM]\nFPGA, 'fw.hex'\n")) << "both values are needed";
    // The section ends at the next header, so an FPGA line under a later one is not taken.
    EXPECT_FALSE(ReadFpgaEntry("[PROGRAM]\nROM, 0\n[OTHER]\nFPGA, 'fw.hex', 21H\n"));
}

// A chip folder with QX48R30 whose configuration names a firmware file, the file itself, and the
// virtual classic ICE whose child board (slot 3) holds the FPGA of that identity.
class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "chips");
        std::filesystem::create_directories(dir_ / "fw");
        std::string plain = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/QX48R30.cfg.txt");
        // The leading line end makes the search match only a header at the start of a line. If it
        // is absent the assertion fails and the test body does not run.
        const size_t program = plain.find("\n[PROGRAM]");
        ASSERT_NE(program, std::string::npos);
        // The search from program + 1 skips the line end in front of the header and finds the one
        // behind it, so the entry becomes the section's first line.
        plain.insert(plain.find('\n', program + 1) + 1, "FPGA, 'fw.hex', 21H\n");
        dir_.Write("chips/QX48R30.cfg", chipdata::EncodeCfgBytes(plain));
    }
    // The firmware file as the child board's tools store it: scrambled.
    void Firmware(const std::string& text) {
        std::string stored = text;
        // XOR with one constant undoes itself, so the program gets the text back by applying the
        // same value.
        for (char& c : stored) c = char(uint8_t(c) ^ kFirmwareScramble);
        dir_.Write("fw/fw.hex", stored);
    }
    // Each board reads slot:type:version, so the default puts type 0x21 in slot 3, matching the
    // 21H that SetUp wrote. An empty chips string stands for a user who has set no QXCFG.
    plat::RunResult Run(const std::string& test, const std::string& chips, const std::string& boards = "3:0x21:0",
                        const std::string& locale = "C") {
        plat::RunOptions o;
        o.timeoutMs = 120000;
        // LC_ALL and LANG are both given so that the language checked does not depend on the
        // machine's own locale. HOME and the runtime folder point into the temporary folder, which
        // keeps runs apart from the user's files.
        o.spawn.env = {{"QXBIN", bltest::BinDir()}, {"QXCFG", chips},          {"QXDES", dir_ / "fw"},
                       {"QXVICE", "QX48R30"},     {"QXVICE_BOARDS", boards}, {"HOME", dir_.path()},
                       {"XDG_RUNTIME_DIR", dir_.path()}, {"QXMSGBOX", "log"}, {"LC_ALL", locale}, {"LANG", locale}};
        return plat::Run({bltest::BinDir() + "/icecheck32", "/PORT=2", test, "/MCU=QX48R30"}, o);
    }
    bltest::TempDir dir_;
};

TEST_F(Terminal, AnIceThatDoesNotAnswerEndsWithStatus2) {
    plat::RunOptions o;
    o.timeoutMs = 120000;
    o.spawn.env = {{"QXBIN", bltest::BinDir()}, {"QXCFG", bltest::ChipsDir()}, {"HOME", dir_.path()},
                   {"XDG_RUNTIME_DIR", dir_.path()}, {"QXMSGBOX", "log"}, {"LC_ALL", "C"}, {"LANG", "C"}};
    // Started by hand rather than through Run, which would set QXVICE and so supply an ICE that
    // answers.
    const plat::RunResult r = plat::Run({bltest::BinDir() + "/icecheck32", "/PORT=0", "/TEST=0", "/MCU=QX48R30"}, o);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("ICE not ready"), std::string::npos) << r.output;
}

TEST_F(Terminal, TestWithNoSwitchAndTestAll) {
    Firmware(":0200000012AB41\n:00000001FF\n");
    // This chip folder has no FPGA entry, so the firmware file written above is not loaded.
    const plat::RunResult none = Run("/TEST=0", bltest::ChipsDir());
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_NE(none.output.find("Testing the QX-ICE on USB\n\nCore EV detected: ID 80, ver. 01\n\n"
                               "Trace EV detected: ID A0, ver. 01\n\n\n\nTotal Error: 0\n"),
              std::string::npos)
        << "no FPGA entry: the firmware step adds a line end\n" << none.output;

    // The fixture's own chip folder has the entry, so here the same file is downloaded. A board
    // without a plug-in counts as a warning, not an error, and the exit code stays 0.
    const plat::RunResult all = Run("/TEST=ALL", dir_ / "chips");
    EXPECT_EQ(all.exitCode, 0) << all.output;
    for (const char* line : {"Testing uC resource option space...\nPass\n\n", "Testing code space...\nPass\n\n",
                             "Testing trace space...\nPass\n\n", "Testing data space...\nPass\n\n",
                             "Testing system space...\nPass\n\n", "Download firmware success!\n",
                             "\nTotal Error: 0\n"})
        EXPECT_NE(all.output.find(line), std::string::npos) << line << "\n" << all.output;
    // Slot 0 holds the chip's own I/O board, for which no plug-in ships; slots 1 and 2 are empty.
    EXPECT_NE(all.output.find("Download firmware success!\nWarning : 'pintest_8101.so' not found,\nor EV ID error!\n\n"
                              "Total Waring: 1\nTotal Error: 0\n"),
              std::string::npos)
        << all.output;
}

// In a Chinese (PRC) locale the run speaks Simplified Chinese; any other locale reads English.
TEST_F(Terminal, TheRunSpeaksTheUsersLanguage) {
    Firmware(":0200000012AB41\n:00000001FF\n");
    // /TEST=1 selects the uC resource option space; 3 adds the code space. The firmware step runs
    // with any selection.
    const plat::RunResult zh = Run("/TEST=3", dir_ / "chips", "3:0x21:0", "zh_CN.UTF-8");
    EXPECT_EQ(zh.exitCode, 0) << zh.output;
    for (const char* line : {"正在测试 USB 上的 QX-ICE\n\n检测到内核 EV：ID 80，版本 01\n", "正在测试 uC 资源选项空间...\n通过\n\n",
                             "正在测试程序空间...\n通过\n\n", "下载固件成功！\n", "错误总数：0\n"})
        EXPECT_NE(zh.output.find(line), std::string::npos) << line << "\n" << zh.output;
    // Traditional Chinese is the near miss: matching on "zh" alone would wrongly switch the
    // language here.
    const plat::RunResult tw = Run("/TEST=1", dir_ / "chips", "3:0x21:0", "zh_TW.UTF-8");
    EXPECT_NE(tw.output.find("Testing uC resource option space...\nPass\n\n"), std::string::npos) << tw.output;
}

// At a terminal without QXCFG the chip data that ships with the tools serves, as for icecheck.
TEST_F(Terminal, FindsTheBundledChipDataWithoutQxcfg) {
    const plat::RunResult r = Run("/TEST=ALL", "");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // An unreadable configuration would show this message, so its absence proves that chip data
    // was found.
    EXPECT_EQ(r.output.find("Decode cfg fail!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Testing data space...\nPass\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nTotal Error: 0\n"), std::string::npos) << r.output;
}

TEST_F(Terminal, FirmwareTheReaderRefusesOrAnotherFpga) {
    // Scrambled like a good file, so the refusal comes from the missing digit and not from the
    // decoding.
    Firmware(":0200000012AB4\n:00000001FF\n");
    const plat::RunResult wrong = Run("/TEST=0", dir_ / "chips");
    EXPECT_NE(wrong.output.find("Firmware file format error!\n"), std::string::npos) << wrong.output;
    EXPECT_NE(wrong.output.find("Total Error: 0\n"), std::string::npos) << "the firmware step counts no error";
    // Another FPGA: nothing is loaded, the step adds a line end.
    Firmware(":0200000012AB41\n:00000001FF\n");
    // The file is valid again, leaving the identity as the only difference: the board says 0x22,
    // the configuration 21H.
    const plat::RunResult other = Run("/TEST=0", dir_ / "chips", "3:0x22:0");
    EXPECT_EQ(other.output.find("Download firmware"), std::string::npos) << other.output;
    std::filesystem::remove(dir_ / "fw/fw.hex");
    // Back on the matching default board, because with another FPGA the step would end before it
    // tried to open the file.
    const plat::RunResult missing = Run("/TEST=0", dir_ / "chips");
    EXPECT_NE(missing.output.find("Firmware file open error does not exist!\n"), std::string::npos) << missing.output;
}

TEST_F(Terminal, BoardsAreTestedByTheirPlugIns) {
    // Slot 0 a board with a plug-in for an older version, slot 1 one without any, slot 2 empty.
    const plat::RunResult r = Run("/TEST=60", bltest::ChipsDir(), "0:0x45:3,1:0x77:1");
    // Board 45H version 3 is served by the plug-in built for version 0, yet the output names the
    // board's own version. Board 77H has no plug-in of any version, and the warning names the
    // exact one looked for.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Testing IO EV 0...\nID 45, ver. 03\nPass\n\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Warning : 'pintest_7701.so' not found,\nor EV ID error!\n\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Total Waring: 1\nTotal Error: 0\n"), std::string::npos) << r.output;
}

} // namespace
} // namespace icecheck32
