// A user's desk with the real mcubench on Xvfb, real keys and clicks: a second start on another
// display keeps its project to itself, an emulator found on two ports is asked for once, the
// status bar follows the window and the project, a failed build leaves no stale arrow, and the LCD
// simulator that stops leaves the keys in the dialog the user opened.
#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/fs.h"
#include "platform/process.h"
#include "shelltest/road.h"
#include "testing/xvfb.h"

namespace {

class DeskRoad : public road::RoadTest {
protected:
    QPoint InTree() const { return {main_.rect.left() + 120, main_.rect.top() + 200}; }
    QPoint InSource() const { return At(400, 200); }
    // The Output pane lies along the bottom, above the status bar and its tabs.
    QPoint InOutput() const { return {main_.rect.center().x(), main_.rect.bottom() - 120}; }

    // Started with `settings` as the user's settings file, the project opened from the menu and
    // its first source from the Work Space tree.
    void OpenProjectAndSource(const std::string& pjtx, const std::string& settings = "[connect]\nmode=SIMULATION\n") {
        dir_.Write("home/.config/Benchline/Benchline.INI", settings);
        Step("start");
        ASSERT_TRUE(StartBench());
        Step("open the project");
        ASSERT_TRUE(OpenProjectFromMenu(pjtx));
        Step("open the source from the tree");
        const auto opened = [&] { return !ActiveWindow().empty(); };
        for (int attempt = 1;; ++attempt) {
            ASSERT_TRUE(OpenTreeRow(InTree(), 3));
            if (WaitUntil(opened, "the source's window", attempt < 3 ? 15000 : kWaitMs, attempt < 3)) break;
            ASSERT_LT(attempt, 3);
        }
        ASSERT_TRUE(WaitFocus(main_));
    }
    std::string Build(const std::string& name) {
        Key("shift+F8");
        std::string text;
        WaitUntil(
            [&] {
                text = CopyFrom(InOutput(), true, true);
                return text.find("'" + name + "' - Total ") != std::string::npos;
            },
            "the build's summary in the output pane");
        Click(InSource().x(), InSource().y());
        return text;
    }
    void GoToLine(int line) { RoadTest::GoToLine(InSource(), line); }
    // The pixels of the main window in the current line's colour (the editor's yellow): the arrow's line.
    int MarkedLinePixels() {
        const QImage shot = Screen();
        int marked = 0;
        for (int y = main_.rect.top(); y <= main_.rect.bottom(); ++y)
            for (int x = main_.rect.left(); x <= main_.rect.right(); ++x) {
                const QColor c = shot.valid(x, y) ? shot.pixelColor(x, y) : QColor();
                if (c.red() > 230 && c.green() > 230 && c.blue() < 60) ++marked;
            }
        return marked;
    }
    // A window that holds for `ms` once it is there (a box that passes by is not one).
    bool StaysAway(const std::string& title, int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            for (const road::Window& w : Windows())
                if (w.title.find(title) != std::string::npos) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
};

// The registrations of the user's runtime folder that a process made for `cls`.
bool Registered(const std::string& runtime, pid_t pid, const std::string& cls) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(runtime + "/benchline/windows", ec)) {
        const std::optional<std::string> text = plat::ReadFileBytes(e.path().string());
        if (text && text->find("pid=" + std::to_string(pid) + "\n") != std::string::npos &&
            text->find("class=" + cls + "\n") != std::string::npos)
            return true;
    }
    return false;
}

// `mcubench <project>` on another display with settings of its own opens the project itself; the
// IDE of this display is left alone. A start on this display with these settings still hands its
// project over.
TEST_F(DeskRoad, AStartOnAnotherDeskOpensItsProjectItself) {
    const std::string project = CopyExample("QX48R30", "theirs");
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    dir_.Write("other/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    Step("start on this desk");
    ASSERT_TRUE(StartBench());

    Step("a start on another display with other settings");
    std::unique_ptr<plat::Process> otherServer;
    const std::string otherDisplay = bltest::StartXvfb(otherServer, 1900 + static_cast<int>(getpid() % 50) * 2, 1,
                                                       "1024x768x24");
    ASSERT_FALSE(otherDisplay.empty()) << "a second Xvfb did not start";
    plat::SpawnOptions o = ProgramOptions({});
    for (auto& [name, value] : o.env) {
        if (name == "DISPLAY") value = otherDisplay;
        if (name == "HOME") value = dir_ / "other";
        if (name == "XDG_CONFIG_HOME") value = dir_ / "other/.config";
    }
    plat::Process other;
    ASSERT_TRUE(other.Start({std::string(BL_BIN_DIR) + "/mcubench", project + "/demo.pjtx"}, o)) << other.error();
    const std::string runtime = dir_ / "run";
    EXPECT_TRUE(WaitUntil([&] { return !other.running() || Registered(runtime, other.pid(), "Oakmere"); },
                          "the other start to show its own window or to end"));
    EXPECT_TRUE(other.running()) << "the other desk's start handed its project over and ended";
    // Nothing of it reached this desk: its IDE has no project.
    EXPECT_TRUE(WaitTitle("Benchline"));
    EXPECT_EQ(main_.title.find("demo.pjtx"), std::string::npos) << main_.title;
    other.Kill(2000);
    otherServer->Kill();

    Step("a start on this desk hands its project over");
    plat::Process again;
    ASSERT_TRUE(again.Start({std::string(BL_BIN_DIR) + "/mcubench", project + "/demo.pjtx"}, ProgramOptions({})));
    EXPECT_TRUE(WaitUntil([&] { return !again.running(); }, "the second start to hand over and end"));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(WaitTitle(project + "/demo.pjtx"));
}

// A start in Emulation with the emulator on both parallel ports asks once which port; Connect
// connects to the port chosen.
TEST_F(DeskRoad, AnEmulatorOnTwoPortsIsAskedForOnce) {
    const std::string project = CopyExample("QX66X50/c", "cdemo");
    // The project of the last session opens again as the IDE starts.
    dir_.Write("home/.config/Benchline/Benchline.INI",
               "[connect]\nmode=EMULATION\n[project]\npath=" + project + "/demo.pjtx\n");
    benchEnv_ = {{"QXVICE", "QX66X50"}};
    Step("start in emulation");
    ASSERT_TRUE(StartBench());
    const road::Window port = WaitWindow("Select Connection Port", main_.id);
    ASSERT_TRUE(port);
    WaitScreenChange(QImage(), port.rect, "the list of ports to be drawn");
    // The user reads the question a while: the monitor's polls meanwhile ask nothing more.
    for (int waited = 0; waited < 4000; waited += 100) {
        int asked = 0;
        for (const road::Window& w : Windows()) asked += w.title.find("Select Connection Port") != std::string::npos;
        ASSERT_EQ(asked, 1) << "the port asked for again while the first question waits";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    Step("connect");
    // Connect is the dialog's default button.
    ASSERT_TRUE(Answer(port, "Return"));
    EXPECT_TRUE(StaysAway("Select Connection Port", 3000)) << "a second question of the port";
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    EXPECT_NE(BoxText(box).find("LPT1"), std::string::npos) << BoxText(box);
    ASSERT_TRUE(Answer(box, "Return"));
    EXPECT_TRUE(WaitStatus("LPT1 | Emulation"));
}

// Ln/Col is the active window's when another tab becomes active; the program counter and the
// arrow go with a build that fails and with Close Project.
TEST_F(DeskRoad, TheStatusBarFollowsTheWindowAndTheProgram) {
    const std::string project = CopyExample("QX48R30/c", "cdemo");
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(project + "/demo.pjtx"));

    Step("another tab and back");
    ASSERT_NO_FATAL_FAILURE(GoToLine(12));
    Key("ctrl+n");
    ASSERT_TRUE(WaitStatus("Ln 1, Col 1"));
    // A click on the tabs: the source's, then the new window's.
    Click(At(318, 74).x(), At(318, 74).y());
    EXPECT_TRUE(WaitStatus("Ln 12, Col 1", 10000)) << StatusBar();
    Click(At(420, 74).x(), At(420, 74).y());
    EXPECT_TRUE(WaitStatus("Ln 1, Col 1", 10000)) << StatusBar();
    Key("ctrl+Tab");
    EXPECT_TRUE(WaitStatus("Ln 12, Col 1", 10000)) << StatusBar();
    Key("ctrl+Tab");
    EXPECT_TRUE(WaitStatus("Ln 1, Col 1", 10000)) << StatusBar();
    // The new window, unchanged, closes without a question.
    Key("alt+w");
    Key("c");
    EXPECT_TRUE(WaitStatus("Ln 12, Col 1", 10000)) << StatusBar();

    Step("build, go to a line");
    std::string output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));
    ASSERT_NO_FATAL_FAILURE(GoToLine(54));
    Key("F9");
    Key("F5");
    ASSERT_TRUE(WaitUntil([&] { return StatusBar().find("PC=0000H") == std::string::npos &&
                                       StatusBar().find("PC=") != std::string::npos; },
                          "the program to stop at the break"));
    ASSERT_TRUE(WaitUntil([&] { return MarkedLinePixels() > 2000; }, "the arrow's line"));

    Step("a build that fails");
    ASSERT_NO_FATAL_FAILURE(GoToLine(54));
    Key("Home");
    Type("x");
    Key("shift+F8");
    // The breakpoint on the broken line is asked about; the build's summary ends it.
    if (road::Window box = WaitDialog(10000)) Answer(box, "n");
    WaitUntil([&] { return CopyFrom(InOutput(), true, true).find("'demo' - Total ") != std::string::npos; },
              "the failed build's summary");
    EXPECT_TRUE(WaitUntil([&] { return StatusBar().find("PC=") == std::string::npos; }, "no program counter"))
        << StatusBar();
    EXPECT_TRUE(WaitUntil([&] { return MarkedLinePixels() < 200; }, "no arrow after the failed build"));

    Step("fixed, built, closed");
    ASSERT_NO_FATAL_FAILURE(GoToLine(54));
    Key("Home");
    Key("Delete");
    output = Build("demo");
    EXPECT_NE(output.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));
    Key("ctrl+s");
    Key("alt+p");
    Key("c");
    if (road::Window box = WaitDialog(5000)) Answer(box, "n");
    EXPECT_TRUE(WaitUntil([&] { return StatusBar().find("PC=") == std::string::npos; }, "no program counter"))
        << StatusBar();
}

// While the program runs, Open Project is not offered. Stopped, the LCD simulator still running
// beside the session stops when the user opens another project; its window comes back, and the
// keys typed into the Open Project dialog still go there.
TEST_F(DeskRoad, TheLcdSimulatorLeavesTheKeysInTheOpenProjectDialog) {
    const std::string lcd = CopyExample("QX48R30/lcd", "lcd");
    const std::string next = CopyExample("QX48R30/keypad", "keypad");
    dir_.Write("home/.config/Benchline/panelsim.ini",
               "[Window]\nflags=0\nshowCmd=1\nNormalLeft=20\nNormalTop=20\nNormalRight=820\nNormalBottom=620\n"
               "[Panel]\nleft=900\ntop=80\n");
    // A desktop: its window manager gives a window that comes up the keys unless it says otherwise.
    ASSERT_TRUE(StartWindowManager());
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndSource(lcd + "/digits.pjtx"));
    Step("build");
    const std::string output = Build("digits");
    EXPECT_NE(output.find("'digits' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));

    Step("tools lcd simulator, start simulate");
    Key("alt+t");
    Key("s");
    road::Window sim = WaitWindow("digits.lcd - panelsim");
    ASSERT_TRUE(sim);
    WaitScreenChange(QImage(), sim.rect, "panelsim's window to be drawn");
    Click(sim.rect.left() + 485, sim.rect.top() + 33);
    const road::Window panel = WaitWindow("Running Simulation...");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(WaitGone(sim));

    Step("go");
    ASSERT_TRUE(WaitFocus(main_));
    const QImage dark = Screen();
    Key("F5");
    WaitScreenChange(dark, panel.rect, "the digits to light");

    // The IDE knows the program runs once its monitor has read the target (its status field shows
    // "SIM"); until then the menus still show the stopped target.
    const auto simRuns = [&] {
        const std::string bar = StatusBar() + " |";
        return bar.find(" | SIM |") != std::string::npos;
    };
    ASSERT_TRUE(WaitUntil(simRuns, "the status bar to show the running program (SIM)")) << StatusBar();

    Step("no other project while the program runs");
    Key("alt+p");
    Key("o");
    EXPECT_TRUE(StaysAway("Open project", 1500)) << "Open Project was offered while the program runs";
    Key("Escape");
    Key("Escape");

    Step("stop, open another project");
    ASSERT_TRUE(WaitFocus(main_));
    Key("alt+F5");
    ASSERT_TRUE(WaitUntil([&] { return !simRuns(); }, "the status bar to show the program stopped")) << StatusBar();
    Key("alt+p");
    Key("o");
    road::Window dialog = WaitWindow("Open project", main_.id);
    ASSERT_TRUE(dialog);
    WaitScreenChange(QImage(), dialog.rect, "the dialog to be drawn");
    // panelsim, stopped by the IDE, shows its window again meanwhile: the keys stay here.
    Shot("dialog");
    Type(next + "/demo.pjtx");
    Key("Return");
    EXPECT_TRUE(WaitGone(dialog, 20000)) << "the keys went elsewhere";
    EXPECT_TRUE(WaitTitle(next + "/demo.pjtx", 20000));
}

} // namespace
