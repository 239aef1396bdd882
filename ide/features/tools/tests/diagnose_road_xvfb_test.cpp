// Tools > Diagnose from the real mcubench with a project open: the classic ICE's self-test
// (icecheck32) on the virtual classic ICE with a board plugged, driven by real input, "&Test" with
// no switch and then with the board's, closed, and mcubench running on after it; the USB ICE's
// (icecheck) on the virtual USB ICE, and a build after it.
#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "shelltest/road.h"

namespace {

class DiagnoseRoad : public road::RoadTest {
protected:
    // The self-test's text pane (`inPane` from its window's top left) once it holds `part`.
    std::string PaneWith(const road::Window& w, QPoint inPane, const std::string& part) {
        std::string text;
        WaitUntil(
            [&] {
                Focus(w);
                text = CopyFrom(w.rect.topLeft() + inPane, true, true);
                return text.find(part) != std::string::npos;
            },
            "'" + part + "' in the self-test's pane", 60000);
        return text;
    }
    // Shift+F8 builds; the output pane once it holds the build's summary.
    std::string BuildWithItsKey() {
        Key("shift+F8");
        const QPoint output = At(main_.rect.width() / 2, 440);
        std::string built;
        EXPECT_TRUE(WaitUntil(
            [&] {
                built = CopyFrom(output, true, true);
                return built.find("'demo' - Total ") != std::string::npos;
            },
            "the build's summary in the output pane", 60000))
            << built;
        return built;
    }
};

TEST_F(DiagnoseRoad, TheClassicIcesSelfTestRunsFromToolsDiagnose) {
    const std::string project = CopyExample("QX48R30", "demo");
    // The project is debugged on the simulator; the connection named for the emulator is LPT1.
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\nQX-ICE=LPT1\n");
    benchEnv_ = {{"QXVICE", "QX48R30"}, {"QXVICE_BOARDS", "0:0x45:0"}};
    Step("start");
    ASSERT_TRUE(StartBench());
    Step("open the project");
    ASSERT_TRUE(OpenProjectFromMenu(project + "/demo.pjtx"));

    Step("Tools > Diagnose");
    Key("alt+t");
    Key("d");
    const road::Window warning = WaitWindow("Diagnosis Warning", main_.id);
    ASSERT_TRUE(warning);
    ASSERT_TRUE(Answer(warning, "Return"));
    const road::Window test = WaitWindow("QX-ICE Diagnosis - Connect to LPT1", main_.id);
    ASSERT_TRUE(test);

    // The dialog's own texts give "&Test" the letter of "&Trace space" and "&Close" that of
    // "&Code space": the buttons are clicked. They stand in the left column, above its bottom.
    auto click = [&](int x, int fromBottom) { Click(test.rect.left() + x, test.rect.bottom() - fromBottom); };
    Step("Test with no switch");
    click(111, 51);
    const QPoint pane(test.rect.width() - 120, test.rect.height() / 2);
    std::string text = PaneWith(test, pane, "Total Error:");
    EXPECT_NE(text.find("Testing the QX-ICE on LPT1:"), std::string::npos) << text;
    EXPECT_NE(text.find("Core EV detected: ID 80, ver. 01"), std::string::npos) << text;
    EXPECT_NE(text.find("Total Error: 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("Testing IO EV"), std::string::npos) << text;

    Step("Test with IO EV 0");
    const QImage before = Screen();
    // Its box, the sixth switch of the column.
    Click(test.rect.left() + 30, test.rect.top() + 224);
    WaitScreenChange(before, QRect(test.rect.topLeft() + QPoint(20, 214), QSize(100, 20)), "the box to be ticked");
    click(111, 51);
    text = PaneWith(test, pane, "Testing IO EV 0");
    text = PaneWith(test, pane, "Total Error:");
    EXPECT_NE(text.find("ID 45, ver. 00"), std::string::npos) << text;
    EXPECT_NE(text.find("Total Error: 0"), std::string::npos) << text;

    Step("close it");
    const QImage greyed = Screen();
    click(111, 23);
    ASSERT_TRUE(WaitGone(test));

    Step("back in mcubench");
    // The main window, greyed while the self-test ran, is drawn enabled again.
    const QRect tree(main_.rect.topLeft() + QPoint(40, 80), QSize(200, 60));
    ASSERT_FALSE(WaitScreenChange(greyed, tree, "the main window to be enabled again").isNull());
    EXPECT_TRUE(BenchRunning());
    EXPECT_TRUE(NoBoxShown());

    Step("build after it");
    // The session goes on: Build (Shift+F8) builds and downloads into the simulator.
    const std::string built = BuildWithItsKey();
    EXPECT_NE(built.find("'demo' - Total 0 error(s)"), std::string::npos) << built;
    EXPECT_TRUE(WaitStatus("LPT1 | Simulation"));
}

// The USB ICE's self-test (icecheck) from the same menu, the session connected to the virtual USB
// ICE: its confirmation, Test All, closed by its button; the keys are mcubench's again, the session
// is still connected, and a build right after it downloads into the emulator the self-test had taken.
TEST_F(DiagnoseRoad, TheUsbIcesSelfTestRunsFromToolsDiagnose) {
    const std::string project = CopyExample("QX48R30", "demo");
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=EMULATION\nQX-ICE=Tracewell\n");
    // One ICE for mcubench and the self-test, as a real one is.
    benchEnv_ = {{"QXVUICE", "QX48R30"}, {"QXVUICE_SHARED", "1"}};
    Step("start with the project");
    ASSERT_TRUE(StartBench({project + "/demo.pjtx"}));
    // The box once mcubench has said it: the splash screen before it is no dialog to answer.
    EXPECT_EQ(BoxText({}), "Varnel ICE is connected to Tracewell.");
    const road::Window connected = WaitDialog();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(Answer(connected, "Return"));
    ASSERT_TRUE(WaitStatus("Tracewell | Emulation"));

    Step("Tools > Diagnose");
    Key("alt+t");
    Key("d");
    // Its confirmation of the project's chip, a box of its own.
    const road::Window confirm = WaitWindow("icecheck", main_.id);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(Answer(confirm, "Return"));
    const road::Window test = WaitWindow("QX-ICE Diagnosis - QX48R30", main_.id);
    ASSERT_TRUE(test);

    // The buttons stand in the right column below the Help menu's bar: Test All below Test, Close
    // at the bottom.
    auto click = [&](int fromRight, int y) { Click(test.rect.right() - fromRight, test.rect.top() + y); };
    Step("Test All");
    click(74, 239);
    const std::string text = PaneWith(test, QPoint(200, 150), "Total Error(s):");
    for (const char* line : {"Testing QX-ICE on USB", "Testing running a program...", "Testing area space...",
                             "Total Error(s): 0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    Step("close it");
    const QImage greyed = Screen();
    const size_t closedAt = BenchOutput().size();
    Click(test.rect.right() - 74, test.rect.bottom() - 22);
    ASSERT_TRUE(WaitGone(test));
    const QRect tree(main_.rect.topLeft() + QPoint(40, 80), QSize(200, 60));
    ASSERT_FALSE(WaitScreenChange(greyed, tree, "the main window to be enabled again").isNull());

    Step("build right after it");
    const std::string built = BuildWithItsKey();
    EXPECT_NE(built.find("'demo' - Total 0 error(s), 0 warning(s)"), std::string::npos) << built;
    EXPECT_NE(built.find("Real Chip ID:2010"), std::string::npos) << "downloaded into the USB ICE\n" << built;
    EXPECT_TRUE(WaitStatus("Tracewell | Emulation"));
    EXPECT_TRUE(NoBoxShown());
    // The self-test let go of the one ICE that the session holds too: the monitor's look at it
    // once the self-test ended, and every poll since, found it still connected.
    const std::string since = BenchOutput().substr(closedAt);
    EXPECT_EQ(since.find("DISCONNECT"), std::string::npos) << since;
}

// The emulator chosen for the project, a build, the self-test run and closed, File > Exit: the
// project was saved as the settings made it, nothing changed it since, and nothing is asked.
TEST_F(DiagnoseRoad, EmulationBuildAndDiagnoseLeaveNothingToSave) {
    const std::string project = CopyExample("QX66X50/c", "cdemo");
    const std::string pjtx = project + "/demo.pjtx";
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\nQX-ICE=LPT1\n");
    benchEnv_ = {{"QXVICE", "QX66X50"}};
    Step("start with the project");
    ASSERT_TRUE(StartBench({pjtx}));
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    ASSERT_TRUE(Answer(box, "Return"));

    Step("emulation in the project settings");
    ASSERT_TRUE(WaitFocus(main_));
    Key("alt+o");
    Key("p");
    road::Window sheet = WaitDialog();
    ASSERT_TRUE(sheet);
    WaitScreenChange(QImage(), sheet.rect, "the sheet to be drawn");
    Focus(sheet);
    Key("ctrl+Tab");
    WaitScreenChange(QImage(), sheet.rect, "the debug page to be drawn");
    // The Debug Option page: its Mode's Emulation, then OK.
    Click(sheet.rect.left() + 41, sheet.rect.top() + 360);
    Shot("emulation");
    Click(sheet.rect.left() + 451, sheet.rect.top() + 464);
    ASSERT_TRUE(WaitGone(sheet));
    // The port the emulator is on, chosen in the list: its first, LPT1.
    const road::Window port = WaitWindow("Select Connection Port", main_.id);
    ASSERT_TRUE(port);
    WaitScreenChange(QImage(), port.rect, "the list of ports to be drawn");
    ASSERT_TRUE(Answer(port, "Return"));
    ASSERT_TRUE(WaitStatus("LPT1 | Emulation"));

    Step("build");
    ASSERT_TRUE(WaitFocus(main_));
    const std::string built = BuildWithItsKey();
    EXPECT_NE(built.find("'demo' - Total 0 error(s)"), std::string::npos) << built;
    const std::string saved = Read(pjtx);

    Step("Tools > Diagnose");
    ASSERT_TRUE(WaitFocus(main_));
    Key("alt+t");
    Key("d");
    const road::Window warning = WaitWindow("Diagnosis Warning", main_.id);
    ASSERT_TRUE(warning);
    ASSERT_TRUE(Answer(warning, "Return"));
    const road::Window test = WaitWindow("QX-ICE Diagnosis - Connect to", main_.id);
    ASSERT_TRUE(test);
    WaitScreenChange(QImage(), test.rect, "the self-test to be drawn");
    const QImage greyed = Screen();
    Click(test.rect.left() + 111, test.rect.bottom() - 23);
    ASSERT_TRUE(WaitGone(test));
    const QRect tree(main_.rect.topLeft() + QPoint(40, 80), QSize(200, 60));
    ASSERT_FALSE(WaitScreenChange(greyed, tree, "the main window to be enabled again").isNull());

    Step("file exit");
    ASSERT_TRUE(WaitFocus(main_));
    Key("alt+f");
    Key("x");
    ASSERT_TRUE(WaitUntil([&] { return !BenchRunning() || Windows().size() > 1; }, "mcubench to end or ask"));
    if (BenchRunning()) {
        Shot("asked");
        ADD_FAILURE() << "a question at Exit: " << BoxText(road::Window());
        if (road::Window question = WaitDialog()) Answer(question, "n");
    }
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_EQ(Read(pjtx), saved);
}

} // namespace
