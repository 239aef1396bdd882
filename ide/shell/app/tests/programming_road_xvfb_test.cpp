// In-circuit programming and the smart-programming settings from the real mcubench's Tools menu and
// the programmer's window, on Xvfb with real keys, against the virtual debug adapter (its program
// memory written out at exit) and the virtual writer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/process.h"

#include "shelltest/road.h"

namespace {

class ProgrammingRoad : public road::RoadTest {
protected:
    // The example built at a shell, as a user does before programming it: its program file, the
    // build's image of program memory beside it.
    std::string BuiltExample() {
        const std::string project = CopyExample("QX48R30", "icp");
        plat::RunOptions o;
        o.spawn.env = {{"HOME", dir_ / "home"},
                       {"XDG_CONFIG_HOME", dir_ / "home/.config"},
                       {"XDG_RUNTIME_DIR", dir_ / "run"},
                       {"TMPDIR", dir_ / "tmp"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"QXVTAP", "QX48R30"}};
        o.timeoutMs = 120000;
        const plat::RunResult r = plat::Run({std::string(BL_BIN_DIR) + "/mcubench", "--rebuildall", "--silence",
                                             "--output" + project + "/build.log", project + "/demo.pjtx"},
                                            o);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(plat::FileExists(project + "/demo.OTP"));
        return project;
    }
    // The start with the target on line: its box, answered.
    void StartConnected(const std::string& project, const std::string& said) {
        Step("start");
        ASSERT_TRUE(StartBench({project + "/demo.pjtx"}));
        // The box once it is said: windows that come and go by themselves during the start are no box.
        EXPECT_EQ(BoxText(road::Window()), said);
        road::Window box = WaitBox("Benchline", main_.id);
        ASSERT_TRUE(box);
        WaitScreenChange(QImage(), box.rect, "the box to be drawn");
        ASSERT_TRUE(Answer(box, "Return"));
    }
    // Tools, then `ups` times Up from its first item (grayed items are passed over), Return.
    void ToolsItem(int ups) {
        Key("alt+t");
        for (int i = 0; i < ups; ++i) Key("Up");
        Key("Return");
    }
    bool WaitOutput(const std::string& part, int ms = kWaitMs) {
        return WaitUntil([&] { return BenchOutput().find(part) != std::string::npos; },
                         "mcubench to say \"" + part + "\"", ms);
    }
    // The project on the simulator (no adapter is needed: the settings are the project's), and its
    // smart-programming settings opened from the Tools menu; the project has no settings file yet.
    void OpenSmartSettings(const std::string& project, road::Window* settings) {
        dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
        ASSERT_NO_FATAL_FAILURE(StartConnected(project, "Simulator is connected."));
        ASSERT_FALSE(plat::FileExists(project + "/demo.SPC"));
        Step("tools smart programming");
        // Up from the first item: Register Project File Type, Smart programming settings.
        ToolsItem(2);
        *settings = WaitWindow("Smart Programming Setting", main_.id);
        ASSERT_TRUE(*settings);
        WaitScreenChange(QImage(), settings->rect, "the settings to be drawn");
    }
    // mcubench connected to the virtual adapter (benchEnv_), Tools > ICP's dialog open for the
    // built program and Start pressed.
    void StartIcp(const std::string& project, road::Window* dialog) {
        ASSERT_NO_FATAL_FAILURE(StartConnected(project, "Connected to Tapbridge8."));
        // The connection is done when the program counter is read.
        ASSERT_TRUE(WaitStatus("PC=0000H"));
        Step("tools icp");
        // Up from the first item: Register Project File Type, Smart programming, ICP.
        ToolsItem(3);
        *dialog = WaitWindow("ICP", main_.id);
        ASSERT_TRUE(*dialog);
        ASSERT_TRUE(WaitOutput("IcpStatus: Press \"Start\" key to program"));
        Step("start");
        Focus(*dialog);
        Key("Return");
    }
    // Some pixel of the area is dark (a text is drawn there).
    bool Dark(const QRect& r) {
        const QImage shot = Screen();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 80) return true;
        return false;
    }
    // The programmer window on the virtual writer, drawn, its log (below the area tabs) saying that
    // the writer is on line.
    void StartProgrammer(road::Window* programmer) {
        benchEnv_ = {{"QXVWRITER", "8007"}};
        Step("start");
        *programmer = StartProgram({"burnhost", "window"}, "Corvane");
        ASSERT_TRUE(*programmer);
        WaitScreenChange(QImage(), programmer->rect.intersected(Screen().rect()), "the programmer window to be drawn");
        // The screen (800 rows) is shorter than the window's left column: the window still fits it.
        EXPECT_TRUE(Screen().rect().contains(programmer->rect)) << "the window at " << programmer->rect.y() << ", "
                                                                << programmer->rect.height() << " rows tall";
        // The log's first line, over the progress bar at the window's bottom (a short screen makes
        // the window shorter).
        const QRect log(programmer->rect.left() + 260, programmer->rect.bottom() - 226, 300, 30);
        ASSERT_TRUE(WaitUntil([&] { return Dark(log); }, "the log's line about the writer"));
    }
    // In the settings: User Specified Data chosen from the keyboard, its Setting opened, and the
    // first field set to two bytes at 10H from N+1 with the seed 100 (the window left open).
    void SetFirstUserDataField(const road::Window& settings, road::Window* data) {
        Step("choose user specified data");
        Focus(settings);
        // The available list, its item found by its first letter, then "---->".
        Key("Tab");
        Type("U");
        Keys({"Tab", "Tab", "space"});
        Shot();
        Step("setting");
        // Past "<-----" (the areas are off for this operation): Setting.
        Keys({"Tab", "Tab", "space"});
        *data = WaitWindow("User Specified Data", settings.id);
        ASSERT_TRUE(*data);
        WaitScreenChange(QImage(), data->rect, "the user data to be drawn");
        Step("first field");
        Focus(*data);
        // Area, then the start address, the length (two bytes), packing, Check Empty, the sources.
        Key("Tab");
        Key("ctrl+a");
        Type("10");
        Keys({"Tab", "Down", "Tab", "Tab", "Tab", "Down"});
        // Exp =, Select, Expression, then the seed.
        Keys({"Tab", "Tab", "Tab", "Tab", "ctrl+a"});
        Type("100");
        Shot();
    }
    void Keys(std::initializer_list<const char*> keys) {
        for (const char* k : keys) Key(k);
    }
    void Exit() {
        Key("alt+f");
        Key("x");
        WaitBenchEnds();
    }
};

// Tools > ICP (for development) opens the engine's dialog for the built program; Start programs it
// through the virtual adapter, whose program memory is then the build's image.
TEST_F(ProgrammingRoad, IcpFromTheToolsMenuProgramsTheBuiltProgram) {
    const std::string project = BuiltExample();
    benchEnv_ = {{"QXVTAP", "QX48R30"}, {"QXVTAP_DUMP", Work("dump.bin")}};
    road::Window dialog;
    ASSERT_NO_FATAL_FAILURE(StartIcp(project, &dialog));
    ASSERT_TRUE(WaitOutput("IcpStatus: Download OK and IC is locked!", 60000));
    Step("quit");
    Key("Escape");
    ASSERT_TRUE(WaitGone(dialog));
    Exit();
    const std::optional<std::string> dumped = plat::ReadFileBytes(Work("dump.bin"));
    const std::optional<std::string> image = plat::ReadFileBytes(project + "/demo.bin");
    ASSERT_TRUE(dumped && image);
    EXPECT_EQ(dumped->size(), 0x8000u);
    EXPECT_TRUE(*dumped == *image) << "the adapter's program memory is not the build's image";
}

// The adapter unplugged once programming starts: the dialog says so, not that a command timed out.
TEST_F(ProgrammingRoad, IcpFromTheToolsMenuSaysTheAdapterIsDisconnected) {
    const std::string project = BuiltExample();
    benchEnv_ = {{"QXVTAP", "QX48R30"}, {"QXVTAP_FAULT", "disconnect@program"}};
    road::Window dialog;
    ASSERT_NO_FATAL_FAILURE(StartIcp(project, &dialog));
    ASSERT_TRUE(WaitOutput("IcpStatus: Tapbridge is Disconnected", 60000));
    EXPECT_EQ(BenchOutput().find("Command Timeout"), std::string::npos) << BenchOutput();
    Step("quit");
    Key("Escape");
    ASSERT_TRUE(WaitGone(dialog));
    Exit();
}

// Tools > Smart programming settings (for mass production) opens the programmer library's settings
// for the project's chip; OK writes the project's settings file.
TEST_F(ProgrammingRoad, SmartProgrammingSettingsWriteTheProjectsFile) {
    const std::string project = CopyExample("QX48R30", "smart");
    road::Window settings;
    ASSERT_NO_FATAL_FAILURE(OpenSmartSettings(project, &settings));
    Step("ok");
    Focus(settings);
    Key("Return");
    ASSERT_TRUE(WaitGone(settings));
    EXPECT_TRUE(WaitUntil([&] { return plat::FileExists(project + "/demo.SPC"); }, "demo.SPC to be written"));
    Exit();
}

// The README's road to the stand-alone writer: the programmer window on the virtual writer, the
// example's program file opened from its File menu and shown in the area tabs.
TEST_F(ProgrammingRoad, TheProgrammerWindowShowsTheExample) {
    const std::string project = BuiltExample();
    road::Window programmer;
    ASSERT_NO_FATAL_FAILURE(StartProgrammer(&programmer));
    const QRect shown = programmer.rect.intersected(Screen().rect());
    Step("file open");
    // The window's first menu, then its first item.
    Click(programmer.rect.left() + 19, programmer.rect.top() + 8);
    Click(programmer.rect.left() + 49, programmer.rect.top() + 29);
    road::Window open = WaitWindow("Open", programmer.id);
    ASSERT_TRUE(open);
    Focus(open);
    const QImage before = Screen();
    Type(project + "/demo.OTP");
    Key("Return");
    ASSERT_TRUE(WaitGone(open));
    Step("the image is shown");
    // The hex view of the program area fills the window's right half.
    const QRect view(programmer.rect.left() + 241, programmer.rect.top() + 60, 560, 480);
    ASSERT_FALSE(WaitScreenChange(before, view, "the program file's image in the area tabs").isNull());
    DocumentShot("programmer", shown);
}

// File > Exit keeps the programmer's settings for the user, in his settings folder: the tool
// folder's Config.ini stays as shipped and gains no lock file beside it.
TEST_F(ProgrammingRoad, TheProgrammersExitKeepsItsSettingsInTheUsersFolder) {
    const std::string config = std::string(BL_BIN_DIR) + "/Config.ini";
    const std::optional<std::string> shipped = plat::ReadFileBytes(config);
    ASSERT_TRUE(shipped);
    road::Window programmer;
    ASSERT_NO_FATAL_FAILURE(StartProgrammer(&programmer));
    Step("file exit");
    Click(programmer.rect.left() + 19, programmer.rect.top() + 8);
    Key("Up");
    Key("Return");
    ASSERT_TRUE(WaitGone(programmer));
    const std::string user = dir_.Read("home/.config/Benchline/burnstation.ini");
    EXPECT_NE(user.find("Buzzer_Sound="), std::string::npos) << user;
    EXPECT_NE(user.find("VDD Detection="), std::string::npos) << user;
    EXPECT_EQ(plat::ReadFileBytes(config), shipped);
    EXPECT_FALSE(plat::FileExists(std::string(BL_BIN_DIR) + "/.Config.ini.lock"));
}

// Tools > Smart programming settings: User Specified Data chosen, its Setting sets the first field
// from N+1 at 10H with the seed 100, the preview lists the values IC after IC, and OK writes the
// field into the project's settings file.
TEST_F(ProgrammingRoad, SmartProgrammingSetsUserDataWithAPreview) {
    const std::string project = CopyExample("QX48R30", "usd");
    road::Window settings;
    ASSERT_NO_FATAL_FAILURE(OpenSmartSettings(project, &settings));
    road::Window data;
    ASSERT_NO_FATAL_FAILURE(SetFirstUserDataField(settings, &data));
    Step("preview");
    Key("alt+p");
    road::Window preview = WaitWindow("User Data Preview");
    ASSERT_TRUE(preview);
    WaitScreenChange(QImage(), preview.rect, "the preview to be drawn");
    Shot();
    Key("Escape");
    ASSERT_TRUE(WaitGone(preview));
    Step("ok");
    Focus(data);
    Key("Return");
    ASSERT_TRUE(WaitGone(data));
    Focus(settings);
    Key("Return");
    ASSERT_TRUE(WaitGone(settings));
    // The settings file: the block, then the section of one field (tag, one field, N+1 at 10H).
    ASSERT_TRUE(WaitUntil([&] { return plat::FileExists(project + "/demo.SPC"); }, "demo.SPC to be written"));
    const std::optional<std::string> spc = plat::ReadFileBytes(project + "/demo.SPC");
    ASSERT_TRUE(spc && spc->size() > 23);
    const size_t block = size_t(uint8_t((*spc)[21]) | uint8_t((*spc)[22]) << 8), at = 21 + block;
    ASSERT_GT(spc->size(), at + 32);
    EXPECT_EQ(uint8_t((*spc)[at]), 0xC5);
    EXPECT_EQ((*spc)[at + 1], 1);
    EXPECT_EQ(uint8_t((*spc)[at + 16]), 4) << "N+1";
    EXPECT_EQ((*spc)[at + 16 + 2], 0x10);
    EXPECT_EQ((*spc)[at + 16 + 8], 100) << "the seed";
    Exit();
}

// The programmer window's Smart Programming Setting after Open and Download: User Specified Data
// set in its Setting, then Save Config, which stores the operation file in the programming file.
TEST_F(ProgrammingRoad, TheProgrammersSaveConfigStoresUserDataInTheFile) {
    const std::string project = BuiltExample();
    road::Window programmer;
    ASSERT_NO_FATAL_FAILURE(StartProgrammer(&programmer));
    Step("open and download");
    Click(programmer.rect.left() + 19, programmer.rect.top() + 8);
    Click(programmer.rect.left() + 94, programmer.rect.top() + 51);
    road::Window open = WaitWindow("Open", programmer.id);
    ASSERT_TRUE(open);
    Focus(open);
    Type(project + "/demo.OTP");
    Key("Return");
    ASSERT_TRUE(WaitGone(open));
    // The Plus writer lacks two functions of the Pro's firmware: the download says so and goes on.
    road::Window note = WaitBox("Warning", programmer.id);
    ASSERT_TRUE(note);
    ASSERT_TRUE(Answer(note, "Return"));
    // The settings button's text turns dark once the download went through.
    const QRect smart(programmer.rect.left() + 60, programmer.rect.top() + 226, 130, 10);
    ASSERT_TRUE(WaitUntil([&] { return Dark(smart); }, "Smart Programming Setting to be offered", 60000));
    Shot();
    Step("smart programming");
    Click(programmer.rect.left() + 123, programmer.rect.top() + 231);
    road::Window settings = WaitWindow("Smart Programming Setting", programmer.id);
    ASSERT_TRUE(settings);
    WaitScreenChange(QImage(), settings.rect, "the settings to be drawn");
    road::Window data;
    ASSERT_NO_FATAL_FAILURE(SetFirstUserDataField(settings, &data));
    Key("Return");
    ASSERT_TRUE(WaitGone(data));
    Shot();
    Step("save config");
    const std::optional<std::string> before = plat::ReadFileBytes(project + "/demo.OTP");
    ASSERT_TRUE(before);
    // The window grew by the next values' row once user data was set: its place is read again.
    // Save Config stands in the button row along the window's foot.
    settings = WaitWindow("Smart Programming Setting", programmer.id);
    ASSERT_TRUE(settings);
    Click(settings.rect.left() + 187, settings.rect.bottom() - 22);
    road::Window question = WaitWindow("Save Prompt", settings.id);
    ASSERT_TRUE(question);
    WaitScreenChange(QImage(), question.rect, "the question to be drawn");
    Shot();
    ASSERT_TRUE(Answer(question, "Return"));
    // File Save stores the operation file (its version text and the chip's name first) in the
    // programming file.
    auto stored = [&] {
        const std::optional<std::string> now = plat::ReadFileBytes(project + "/demo.OTP");
        return now && now != before &&
               (now->find("V1.02QX48R30") != std::string::npos || now->find("V1.03QX48R30") != std::string::npos);
    };
    EXPECT_TRUE(WaitUntil(stored, "demo.OTP to carry the operation file"));
    Shot();
}

} // namespace
