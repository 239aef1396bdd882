// What the project asks of the window around it, answered by the real mcubench on Xvfb with real
// keys: the backup of a hand-edited unbonded-pin file is kept where the user chose before the file
// is made afresh, the number of breakpoints a user may set follows the debug target, a close while
// a tool of the build runs ends the program at once, and the main window stands where the project
// last left it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <csignal>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"

#include "shelltest/road.h"

namespace {

class HostAnswers : public road::RoadTest {
protected:
    // The Work Space tree of the main window, as mcubench lays it out at a first start.
    QPoint InTree() const { return {main_.rect.left() + 120, main_.rect.top() + 200}; }
    // The start's one box (the connection), answered.
    void AnswerStartBox(const std::string& said) {
        EXPECT_EQ(BoxText(road::Window()), said);
        road::Window box = WaitBox("Benchline", main_.id);
        ASSERT_TRUE(box);
        ASSERT_TRUE(Answer(box, "Return"));
        ASSERT_TRUE(WaitFocus(main_));
    }
    // The project's first source opened from the tree (Project, MCU, Source Files, demo.asm).
    void OpenSource() {
        const auto opened = [&] { return !ActiveWindow().empty(); };
        for (int attempt = 1;; ++attempt) {
            ASSERT_TRUE(OpenTreeRow(InTree(), 3));
            if (WaitUntil(opened, "the source's window", attempt < 3 ? 15000 : kWaitMs, attempt < 3)) break;
            ASSERT_LT(attempt, 3);
        }
        ASSERT_TRUE(WaitFocus(main_));
    }
    // File > Exit, the project saved when mcubench asks.
    void ExitSaving() {
        Key("alt+f");
        Key("x");
        ASSERT_TRUE(WaitUntil([&] { return !BenchRunning() || Windows().size() > 1; }, "mcubench to end or ask"));
        if (BenchRunning()) {
            EXPECT_EQ(BoxText(road::Window()), "Save changes to demo?");
            road::Window question = WaitDialog();
            ASSERT_TRUE(question);
            ASSERT_TRUE(Answer(question, "y"));
        }
        ASSERT_TRUE(WaitBenchEnds());
    }
    // The main window as the window manager shows it now.
    road::Window MainNow() {
        for (const road::Window& w : Windows())
            if (w.id == main_.id) return w;
        return {};
    }
    // The main window's placement element of a project or state file: its start and length.
    static std::pair<size_t, size_t> PlacementAt(const std::string& text) {
        const size_t at = text.find("<m_wndplMainFrame ");
        const size_t end = at == std::string::npos ? at : text.find("/>", at);
        return end == std::string::npos ? std::pair<size_t, size_t>(std::string::npos, 0)
                                        : std::pair<size_t, size_t>(at, end + 2 - at);
    }
    // The project file with the main window's placement replaced.
    void StorePlacement(const std::string& pjtx, int showCmd, const QRect& r) {
        const std::string placement =
            "<m_wndplMainFrame flags=\"0\" length=\"44\" ptMaxPositionX=\"0\" ptMaxPositionY=\"0\" "
            "ptMinPositionX=\"0\" ptMinPositionY=\"0\" rcNormalPositionLeft=\"" +
            std::to_string(r.left()) + "\" rcNormalPositionTop=\"" + std::to_string(r.top()) +
            "\" rcNormalPositionRight=\"" + std::to_string(r.right() + 1) + "\" rcNormalPositionBottom=\"" +
            std::to_string(r.bottom() + 1) + "\" showCmd=\"" + std::to_string(showCmd) + "\" />";
        std::string text = Read(pjtx);
        const auto [at, length] = PlacementAt(text);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, length, placement);
        ASSERT_TRUE(plat::WriteFileAtomic(pjtx, text));
    }
    // The main window's placement in a saved file: show command and normal rectangle.
    static std::string SavedPlacement(const std::string& text) {
        const auto [at, length] = PlacementAt(text);
        if (at == std::string::npos) return "none";
        const std::string e = text.substr(at, length);
        const auto value = [&](const std::string& name) {
            const size_t v = e.find(" " + name + "=\"");
            if (v == std::string::npos) return std::string("?");
            const size_t from = v + name.size() + 3;
            return e.substr(from, e.find('"', from) - from);
        };
        return value("showCmd") + " " + value("rcNormalPositionLeft") + "," + value("rcNormalPositionTop") + "," +
               value("rcNormalPositionRight") + "," + value("rcNormalPositionBottom");
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

// A copy of the example for the 8-pin package whose unbonded_init.inc the user edited: Yes to the
// backup question opens the save dialog, the edited file is kept under the name typed (in a folder
// with a blank, the suffix added), and only then is the project's file made afresh.
TEST_F(HostAnswers, BackupOfAnEditedUnbondedFileGoesWhereTheUserChose) {
    const std::string project = CopyExample("QX48C10", "pins");
    const std::string pjtx = project + "/demo.pjtx";
    std::string file = Read(pjtx);
    const size_t package = file.find("m_strMCUPackage=\"\"");
    ASSERT_NE(package, std::string::npos);
    file.replace(package, 18, "m_strMCUPackage=\"8SOP\"");
    dir_.Write("work/pins/demo.pjtx", file);
    const std::string edited = "; my own settings of the unbonded pins\n\tMOV A,#0FFH\n";
    dir_.Write("work/pins/unbonded_init.inc", edited);
    dir_.Write("work/my backups/.keep", "");
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");

    Step("start with the project");
    ASSERT_TRUE(StartBench({pjtx}));
    EXPECT_EQ(BoxText(road::Window()), "The unbonded_init.h/.inc file has been modified, do you need to back it up? ");
    // The project's wait window ("Loading Project...") is up too: the question is the newest.
    road::Window question;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<road::Window> shown = Windows();
            if (shown.size() < 3) return false;
            question = shown.back();
            return true;
        },
        "the question over the wait window"));
    ASSERT_TRUE(Answer(question, "y"));

    Step("the save dialog");
    road::Window save = WaitWindow("Select the save path", main_.id);
    ASSERT_TRUE(save);
    // The file is not made afresh while the user chooses.
    EXPECT_EQ(Read(project + "/unbonded_init.inc"), edited);
    Focus(save);
    Type(Work("my backups/kept"));
    Key("Return");
    ASSERT_TRUE(WaitGone(save));

    Step("the start goes on");
    ASSERT_NO_FATAL_FAILURE(AnswerStartBox("Simulator is connected."));
    ASSERT_TRUE(WaitTitle(pjtx));
    EXPECT_EQ(Read(Work("my backups/kept.inc")), edited);
    const std::string made = Read(project + "/unbonded_init.inc");
    EXPECT_NE(made, edited);
    EXPECT_NE(made.find("@date"), std::string::npos) << made;
}

// On the on-chip debug adapter seven lines take a breakpoint and the eighth is refused; on the
// simulator three.
TEST_F(HostAnswers, BreakpointsAllowedFollowTheTarget) {
    struct Case {
        const char* name;
        bool adapter;
        int enabled;
    };
    for (const Case c : {Case{"adapter", true, 7}, Case{"simulator", false, 3}}) {
        SCOPED_TRACE(c.name);
        const std::string project = CopyExample("QX48R30", c.name);
        const std::string pjtx = project + "/demo.pjtx";
        benchEnv_.clear();
        if (c.adapter) {
            benchEnv_ = {{"QXVTAP", "QX48R30"}};
            dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=EMULATION\n");
        } else {
            dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
        }

        Step(std::string("start on the ") + c.name);
        ASSERT_TRUE(StartBench({pjtx}));
        ASSERT_NO_FATAL_FAILURE(AnswerStartBox(c.adapter ? "Connected to Tapbridge8." : "Simulator is connected."));
        ASSERT_TRUE(WaitTitle(pjtx));
        ASSERT_NO_FATAL_FAILURE(OpenSource());

        Step(std::string("F9 on eight lines on the ") + c.name);
        for (int line = 1; line <= 8; ++line) {
            Key("F9");
            Key("Down");
            ASSERT_TRUE(WaitStatus("| Ln " + std::to_string(line + 1) + ","));
        }
        Shot();
        ASSERT_NO_FATAL_FAILURE(ExitSaving());
        const std::string saved = Read(pjtx);
        EXPECT_EQ(Count(saved, "m_bEnable=\"1\""), c.enabled) << saved;
    }
}

// Project Settings' chip box as a user types into it: the first key opens its list, the keys that
// follow still go into the box (not into the list's own search), a name that starts no chip leaves
// the list open and empty, and Return takes the chip proposed.
TEST_F(HostAnswers, TypingInTheChipBoxOpensTheListAndTheKeysGoOnIntoTheBox) {
    const std::string project = CopyExample("QX66X50", "typing");
    const std::string pjtx = project + "/demo.pjtx";
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");

    Step("start with the project");
    ASSERT_TRUE(StartBench({pjtx}));
    ASSERT_NO_FATAL_FAILURE(AnswerStartBox("Simulator is connected."));
    ASSERT_TRUE(WaitTitle(pjtx));

    Step("Options > Project Settings");
    Key("alt+o");
    Key("p");
    road::Window sheet = WaitWindow("Project settings", main_.id);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(WaitFocus(sheet));
    // A click into the chip box's text (the first row of the first page), all of it selected.
    WaitScreenChange(QImage(), sheet.rect, "the sheet to be drawn");
    Click(sheet.rect.left() + 300, sheet.rect.top() + 57);
    Key("ctrl+a");
    const QImage closed = Screen();

    // The chip list: a drop-down window over the sheet.
    const auto listOpen = [&] {
        for (const road::Window& p : Popups())
            if (p.rect.intersects(sheet.rect) && p.rect.height() > 20) return true;
        return false;
    };
    ASSERT_FALSE(listOpen());

    Step("q opens the list");
    Type("q");
    ASSERT_TRUE(WaitUntil(listOpen, "the chip list open"));
    WaitScreenChange(closed, sheet.rect, "the list drawn");
    Shot();

    Step("a name that starts no chip");
    Type("z");
    WaitScreenChange(closed, sheet.rect, "the box showing QZ");
    EXPECT_TRUE(listOpen()) << "the list stays open, empty";
    Shot();
    Key("BackSpace");

    Step("x48r goes on into the box");
    Type("x48r");
    Shot("proposed");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !listOpen(); }, "the list closed by Return"));
    EXPECT_TRUE(Shown(sheet)) << "Return in the chip box keeps the sheet open";

    Step("OK");
    Key("Tab");
    Key("Return");
    // The new chip's package has unbonded pins: the sheet's OK reminds of them.
    EXPECT_NE(BoxText(road::Window()).find("there will be unbonded pins"), std::string::npos);
    road::Window reminder = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(reminder);
    ASSERT_TRUE(Answer(reminder, "Return"));
    ASSERT_TRUE(WaitGone(sheet));
    // Another chip: its configuration options are offered at once, in simulation after a warning.
    EXPECT_EQ(BoxText(road::Window()), "Invalid configuration options in the software simulation");
    road::Window warning = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(warning);
    ASSERT_TRUE(Answer(warning, "Return"));
    road::Window options = WaitWindow("Configuration Options for QX48R30", main_.id);
    ASSERT_TRUE(options);
    ASSERT_TRUE(WaitFocus(options));
    ASSERT_TRUE(Answer(options, "Escape"));
    ASSERT_TRUE(WaitFocus(main_));
    ASSERT_NO_FATAL_FAILURE(ExitSaving());
    const std::string saved = Read(pjtx);
    EXPECT_NE(saved.find("m_sTargetChip=\"QX48R30\""), std::string::npos)
        << "the chip typed, not the one the list's own search would pick: " << saved.substr(0, 400);
}

// File > Exit while the build's assembler still runs: mcubench ends at once with code 0, the
// recent projects kept, and leaves the assembler to end on its own.
TEST_F(HostAnswers, ExitWhileAToolRunsEndsAtOnce) {
    const std::string project = CopyExample("QX48C10", "slow");
    const std::string pjtx = project + "/demo.pjtx";
    // The tool folder as installed, but with an assembler that starts and then takes its time.
    const std::string bin = dir_ / "tools with slow asm", pidFile = dir_ / "asm.pid";
    std::filesystem::create_directories(bin);
    // Links to every other entry; the assembler (any case, with or without a suffix) is not
    // linked, so the script below cannot be written through a link onto the real one.
    for (const auto& e : std::filesystem::directory_iterator(BL_BIN_DIR)) {
        const std::string name = e.path().filename().string();
        if (plat::IEquals(name, "mnemox") || plat::IStartsWith(name, "mnemox.")) continue;
        std::filesystem::create_symlink(e.path(), bin + "/" + name);
    }
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(bin + "/mnemox")));
    dir_.Write("tools with slow asm/mnemox", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 300\n");
    std::filesystem::permissions(bin + "/mnemox", std::filesystem::perms::owner_all);
    // The tool folder as the user's settings name it.
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n[PATH]\nBIN=" + bin + "\n");

    Step("start with the project");
    ASSERT_TRUE(StartBench({pjtx}));
    ASSERT_NO_FATAL_FAILURE(AnswerStartBox("Simulator is connected."));
    ASSERT_TRUE(WaitTitle(pjtx));

    Step("build");
    Key("shift+F8");
    ASSERT_TRUE(WaitUntil([&] { return plat::FileExists(pidFile) && !Read(pidFile).empty(); }, "the assembler to run"));
    const int pid = std::stoi(Read(pidFile));

    Step("File > Exit while it runs");
    Key("alt+f");
    Key("x");
    // A question about the project comes first when it changed.
    WaitUntil([&] { return !BenchRunning() || Windows().size() > 1; }, "mcubench to end or ask", 20000);
    if (BenchRunning() && Windows().size() > 1) {
        EXPECT_EQ(BoxText(road::Window()), "Save changes to demo?");
        if (road::Window question = WaitDialog(5000)) Answer(question, "y");
    }
    const bool ended = WaitBenchEnds(20000);
    const bool toolRuns = ::kill(pid, 0) == 0;
    if (toolRuns) ::kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << "mcubench waited for the tool";
    EXPECT_EQ(BenchExitCode(), 0);
    EXPECT_TRUE(toolRuns) << "the tool is not ended with the program";
    const std::vector<std::string> recent =
        plat::ini::GetSection(SettingsDir() + "/Benchline.INI", "Recent Project List");
    EXPECT_FALSE(recent.empty()) << "the recent projects were not kept";
}

// The main window's placement that a project keeps, on a desktop with a window manager: a stored
// rectangle is where the window opens (one that lies off the screen is brought onto it); a
// maximised one opens maximised and goes back to the stored rectangle when the user restores it; a
// project that stores none opens maximised over the desktop inset by a fifth on each side; and
// where the user left the window is what the next start gives it again.
TEST_F(HostAnswers, TheMainWindowStandsWhereTheProjectLeftIt) {
    struct Case {
        const char* name;
        int showCmd;
        QRect stored;
        QRect normal;  // where the window stands when it is not maximised
    };
    const Case cases[] = {
        {"placed", 1, QRect(100, 80, 800, 600), QRect(100, 80, 800, 600)},
        // Where another, larger desktop had it: onto the screen's bottom right corner.
        {"offscreen", 1, QRect(3000, 2000, 800, 600), QRect(1280 - 800, 800 - 600, 800, 600)},
        {"maximised", 3, QRect(200, 100, 700, 500), QRect(200, 100, 700, 500)},
        // An old binary project read without a desktop stores no rectangle.
        {"maximised without a rectangle", 3, QRect(), QRect(256, 160, 768, 480)},
        {"none stored", 0, QRect(), QRect(256, 160, 768, 480)},
    };
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    const auto stored = [](int showCmd, const QRect& r) {
        return std::to_string(showCmd) + " " + std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
               std::to_string(r.right() + 1) + "," + std::to_string(r.bottom() + 1);
    };
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    ASSERT_TRUE(StartWindowManager());
    const QRect screen = Screen().rect();
    // Maximised: the whole screen but the window manager's title bar.
    const auto maximised = [&] {
        const QRect r = MainNow().rect;
        return r.width() == screen.width() && r.height() > screen.height() - 60 && r.bottom() == screen.bottom();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool max = c.showCmd != 1;
        const std::string project = CopyExample("QX66X50", std::string("placement ") + c.name);
        const std::string pjtx = project + "/demo.pjtx";
        if (c.showCmd != 0) {
            ASSERT_NO_FATAL_FAILURE(StorePlacement(pjtx, c.showCmd, c.stored));
        }

        Step(std::string("open ") + c.name);
        ASSERT_TRUE(StartBench({pjtx}));
        ASSERT_NO_FATAL_FAILURE(AnswerStartBox("Simulator is connected."));
        ASSERT_TRUE(WaitTitle(pjtx));
        if (max) {
            EXPECT_TRUE(WaitUntil(maximised, "the window maximised", 10000)) << "at " << text(MainNow().rect);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return MainNow().rect == c.normal; }, "the window at its place", 10000))
                << "at " << text(MainNow().rect);
        }
        Shot();

        Step(std::string("moved and closed ") + c.name);
        QRect left = c.normal;
        if (!max) {
            left.moveTo(150, 120);
            Move(MainNow(), left.x(), left.y());
            ASSERT_TRUE(WaitUntil([&] { return MainNow().rect == left; }, "the window moved"));
        }
        ASSERT_TRUE(WaitFocus(main_));
        ASSERT_NO_FATAL_FAILURE(ExitSaving());
        // The window's state file beside the project keeps where it stood.
        const std::string state = Read(project + "/demo.pjw");
        EXPECT_EQ(SavedPlacement(state), stored(max ? 3 : 1, left)) << state;

        Step(std::string("start again ") + c.name);
        ASSERT_TRUE(StartBench({pjtx}));
        ASSERT_NO_FATAL_FAILURE(AnswerStartBox("Simulator is connected."));
        ASSERT_TRUE(WaitTitle(pjtx));
        if (max) {
            EXPECT_TRUE(WaitUntil(maximised, "the window maximised again", 10000)) << "at " << text(MainNow().rect);
            // A double click on the title bar restores it, to the rectangle the project keeps.
            Click(screen.width() / 2, MainNow().rect.top() - 8, 2);
            EXPECT_TRUE(WaitUntil([&] { return MainNow().rect == left; }, "the window restored", 10000))
                << "at " << text(MainNow().rect);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return MainNow().rect == left; }, "the window where it was left", 10000))
                << "at " << text(MainNow().rect);
        }
        Shot("again");
        ASSERT_TRUE(WaitFocus(main_));
        ASSERT_NO_FATAL_FAILURE(ExitSaving());
    }
}

} // namespace
