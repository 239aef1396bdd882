// The board test plug-ins as icecheck32 runs them, on boards plugged into the virtual classic
// ICE: each board passes with every window bit and loop-back wire sound, and a worn bit or wire
// gives the code of the first step that meets it.
#include <gtest/gtest.h>

#include <algorithm>

#include <utility>
#include <vector>

#include "evboards/boards.h"
#include "pintest/steps.h"
#include "platform/process.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

// The boards of `boards` ("slot:type:version,...") tested in their slots; the results pane.
std::string RunBoards(const std::string& boards, const std::string& worn = {}, const std::string& locale = "C") {
    bltest::TempDir home;
    plat::RunOptions o;
    o.timeoutMs = 120000;
    o.spawn.env = {{"QXBIN", bltest::BinDir()},         {"QXCFG", bltest::ChipsDir()}, {"QXVICE", "QX48R30"},
                   {"QXVICE_BOARDS", boards},            {"QXVICE_WORN", worn},         {"HOME", home.path()},
                   {"XDG_RUNTIME_DIR", home.path()},     {"QXMSGBOX", "log"},
                   {"LC_ALL", locale},                   {"LANG", locale}};
    const plat::RunResult r = plat::Run({bltest::BinDir() + "/icecheck32", "/PORT=2", "/TEST=E0", "/MCU=QX48R30"}, o);
    return r.output;
}

std::string Result(int slot, const char* id, const char* text) {
    return "Testing IO EV " + std::to_string(slot) + "...\nID " + id + "\n" + text + "\n\n";
}

TEST(BoardPlugins, EveryBoardPassesOnSoundHardware) {
    struct Case {
        const char* boards;
        std::vector<std::string> results;
    } cases[] = {
        // The 42H board is two wide: its second half answers in slot 2, whose window its option
        // test checks from slot 0; its test there has nothing more to do.
        {"0:0x42:0,1:0x03:0",
         {Result(0, "42, ver. 00", "Pass"), Result(1, "03, ver. 00", "Pass"), Result(2, "42, ver. 00", "Pass")}},
        // No other board fits into slot 2 beside it, in either order.
        {"0:0x42:0,2:0x45:0",
         {"the 42H board in slot 0 fills slots 0 and 2: board 45H is not plugged into slot 2",
          Result(0, "42, ver. 00", "Pass"), Result(2, "42, ver. 00", "Pass")}},
        {"2:0x45:0,0:0x42:0",
         {"the 42H board in slot 0 fills slots 0 and 2: board 42H is not plugged into slot 0",
          Result(2, "45, ver. 00", "Pass")}},
        {"0:0x08:1,1:0x08:2,2:0x43:0",
         {Result(0, "08, ver. 01", "Pass"), Result(1, "08, ver. 02", "Pass"), Result(2, "43, ver. 00", "Pass")}},
        {"0:0x43:6,1:0x45:0,2:0x53:0",
         {Result(0, "43, ver. 06", "Pass"), Result(1, "45, ver. 00", "Pass"), Result(2, "53, ver. 00", "Pass")}},
        {"0:0x5E:0,1:0x5F:0,2:0x06:0",
         {Result(0, "5E, ver. 00", "Pass"), Result(1, "5F, ver. 00", "Test Pass!"), Result(2, "06, ver. 00", "Pass")}},
        {"0:0x41:0,1:0x4F:1,2:0x03:1",
         {Result(0, "41, ver. 00", "Pass"), Result(1, "4F, ver. 01", "Pass"), Result(2, "03, ver. 01", "Pass")}},
        // The 42H board tests only from slot 0.
        {"1:0x42:0", {Result(1, "42, ver. 00", "Pass")}},
    };
    for (const Case& c : cases) {
        const std::string out = RunBoards(c.boards);
        for (const std::string& r : c.results) EXPECT_NE(out.find(r), std::string::npos) << c.boards << "\n" << r << "\n" << out;
        EXPECT_NE(out.find("Total Error: 0\n"), std::string::npos) << c.boards << "\n" << out;
    }
}

// The USB board's device never shows up here (no test program ships for it): the test fails with
// its text, in Simplified Chinese where the user's locale is Chinese (PRC), and at a terminal
// without asking to try again.
TEST(BoardPlugins, TheUsbBoardSaysItsResultInTheUsersLanguage) {
    const struct {
        const char* locale;
        std::string result;
    } cases[] = {{"C", "\nUSB device connect fail.\n\nTotal Error: 1\n"}, {"zh_CN.UTF-8", "\nUSB 设备连接失败。\n\n错误总数：1\n"}};
    for (const auto& c : cases) {
        const std::string out = RunBoards("0:0x8B:0", {}, c.locale);
        EXPECT_NE(out.find("\nID 8B, ver. 00\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.result), std::string::npos) << c.locale << "\n" << out;
        for (const char* retry : {"Try Again?", "是否重试"})
            EXPECT_EQ(out.find(retry), std::string::npos) << "nobody at a terminal answers it\n" << out;
    }
}

// The register boards' results too, in Simplified Chinese where the locale is Chinese (PRC).
TEST(BoardPlugins, TheRegisterBoardsSayTheirResultsInTheUsersLanguage) {
    const struct {
        const char* boards;
        const char* worn;
        std::string result;
    } cases[] = {{"0:0x08:2", "1:0x14:0x80", "\nID 08, ver. 02\nPB 输出错误\n"},
                 {"0:0x45:0", "", "\nID 45, ver. 00\n通过\n"},
                 {"0:0x5F:0", "", "\nID 5F, ver. 00\n测试通过！\n"},
                 {"0:0x41:0", "1:0x100:0x04", "\nID 41, ver. 00\nLCD RAM 错误\n"}};
    for (const auto& c : cases) {
        const std::string out = RunBoards(c.boards, c.worn, "zh_CN.UTF-8");
        EXPECT_NE(out.find(c.result), std::string::npos) << c.boards << "\n" << out;
    }
}

// The seven-port boards follow every write of the mode byte or of a port's control byte with a
// write of 0 to data-space byte 5, the restore after an output test too.
namespace seven {
std::vector<std::pair<int32_t, int32_t>> writes;
int32_t data[0x2000];
int32_t last = 0;
int32_t Zero() { return 0; }
int32_t WriteData(int32_t a, int32_t v) {
    writes.emplace_back(a, v);
    data[a & 0x1FFF] = v;
    return 0;
}
int32_t ReadData(int32_t a) { return data[a & 0x1FFF]; }
int32_t Modify(int32_t, int32_t v) { return last = v, 0; }
int32_t ReadRam(int32_t) { return last; }
int32_t ReadExt() { return last; }
int32_t ReadWindow(int32_t, int32_t, char* p, int32_t n, int32_t) {
    std::fill(p, p + n, 0);
    return 0;
}
int32_t WriteWindow(int32_t, int32_t, const char*, int32_t, int32_t) { return 0; }
int32_t Cor(int32_t) { return 0; }
int32_t Io(int32_t, int32_t, const char*) { return 0; }
int32_t Rsc(int32_t, const char*) { return 0; }
} // namespace seven

TEST(BoardPlugins, TheSevenPortBoardsClearByteFiveAfterEveryControlWrite) {
    pintest::Ice ice;
    ice.resetIoOption = ice.beginConfig = ice.endConfig = ice.swReset = seven::Zero;
    ice.writeData = seven::WriteData;
    ice.readData = seven::ReadData;
    ice.modifyRam = seven::Modify;
    ice.readRam = seven::ReadRam;
    ice.readExtData = seven::ReadExt;
    ice.hreadary = seven::ReadWindow;
    ice.hwriteary = seven::WriteWindow;
    ice.writeCorControl = seven::Cor;
    ice.writeIoOption = seven::Io;
    ice.writeRscOption = seven::Rsc;
    const evboards::Board* board = evboards::FindBoard(0x03, 0);
    ASSERT_NE(board, nullptr);
    pintest::Steps steps(ice, 0);
    ASSERT_EQ(steps.PortSteps(*board, pintest::Steps::Variant::Seven), 0);
    size_t controlWrites = 0;
    for (size_t i = 0; i < seven::writes.size(); ++i) {
        if (seven::writes[i] == std::pair<int32_t, int32_t>{5, 0}) continue;
        ++controlWrites;
        ASSERT_LT(i + 1, seven::writes.size());
        EXPECT_EQ(seven::writes[i + 1], (std::pair<int32_t, int32_t>{5, 0})) << "after write " << i << " to "
                                                                            << seven::writes[i].first;
    }
    // Seven output tests (mode, set, restore) and seven pair tests (mode and two ports).
    EXPECT_EQ(controlWrites, 7u * 3 + 7u * 3);
}

TEST(BoardPlugins, AWornBitGivesTheCodeOfItsStep) {
    struct Case {
        const char* what;
        const char* boards;
        const char* worn;  // data space: 1:address:bits
        std::string result;
    } cases[] = {
        {"a window bit the table checks", "0:0x45:0", "1:0x1C82:0x01", Result(0, "45, ver. 00", "IO option space error")},
        {"a bit the table leaves out", "0:0x08:1", "1:0x1C84:0x80", Result(0, "08, ver. 01", "Pass")},
        {"PB's routing bit: the mask test finds it first", "0:0x08:2", "1:0x1CA1:0x80",
         Result(0, "08, ver. 02", "IO option space error")},
        {"a PB pin that does not echo AAH", "0:0x08:2", "1:0x14:0x80", Result(0, "08, ver. 02", "PB output error")},
        {"a PG pin of the seven-port board", "0:0x03:1", "1:0x1E:0x02", Result(0, "03, ver. 01", "PG output error")},
        {"the 43H board's PC pin", "0:0x43:6", "1:0x16:0x01", Result(0, "43, ver. 06", "PC output error")},
        {"the LCD board's RAM", "0:0x41:0", "1:0x100:0x04", Result(0, "41, ver. 00", "LCD RAM error")},
        {"the slot-2 window of the 42H board", "0:0x42:0", "1:0x1E91:0x01", Result(0, "42, ver. 00", "IO option space error")},
        {"the EEPROM's data-out line", "0:0x4F:1", "1:0x140:0x80", Result(0, "4F, ver. 01", "93c56 test fail")},
    };
    for (const Case& c : cases) {
        const std::string out = RunBoards(c.boards, c.worn);
        EXPECT_NE(out.find(c.result), std::string::npos) << c.what << "\n" << out;
    }
}

} // namespace
