// The road of a debug session through the real main window, on the simulator: the C example of
// the QX66X50 opened and built, then a break on a source line, Go, Step Into a call, Step Over,
// Step Out, Run to Cursor, Stop of a running program and Reset, each through the Debug menu's
// commands; the current line is marked in the source view and the status bar shows the counter.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>

#include <QMdiArea>

#include <QFocusEvent>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>

#include "builddriver/builder.h"
#include "builddriver/vendor.h"
#include "debugger/runcontrol.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugoptionpage.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/breakdialog.h"
#include "debuggerfeature/rundialogs.h"
#include "debuggerfeature/tracedialog.h"
#include "debuggerfeature/watchpanes.h"
#include "editorfeature/sourceview.h"
#include "shelltest/debugwindow.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"
#include "projectfeature/projectcommands.h"
#include "testing/qtwait.h"

namespace {

using namespace shellapp;

constexpr uint32_t kGo = 32799, kRunToCursor = 32801, kStepInto = 32800, kStepOver = 32806, kStepOut = 32807,
                   kStop = 32804, kReset = 32814, kToggleBreak = 32810, kStepping = 32808,
                   kBreakpoints = 32809, kTrace = 32812, kCommandMode = 32813, kStopDebugging = 32803;

class DebuggerWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX66X50/c", "c", {"demo.pjtx", "demo.c", "demo.opt"});
        source_ = dir_ / "c/demo.c";
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB"});
    }

    // The C example opened and built into debug mode.
    void OpenAndBuild() {
        ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(Choose(cmd::kBuild));
        ASSERT_TRUE(session_->Run().m_bDebugReady);
        ASSERT_TRUE(session_->Run().monitor.connected);
    }
    // Built, with the source open at line 49 where the trace tests set their conditions.
    void BuildForTrace() {
        ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
        ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
        ASSERT_NE(session_->Traces(), nullptr);
    }
    bool Said(const std::string& text) {
        for (const std::string& t : messages_.texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    SourceView* View() {
        SourceView* v = frame_->Sources().ActiveSourceView();
        return v && v->Path() == source_ ? v : nullptr;
    }
    int MarkedLine() { return View() ? View()->LineWithMark(editor::LineMarkCurrent) : 0; }
    // Waits (pumping, so the status monitor's timer runs) until the current-line mark is on `line`.
    bool WaitForMark(int line) {
        return QTest::qWaitFor([&] { return MarkedLine() == line; }, 15000);
    }
    std::string PcText() { return frame_->IndicatorPaneText(cmd::kIndPc).toStdString(); }
    std::string ExpectedPcText() {
        return plat::StrPrintf("PC=%04XH", unsigned(session_->Run().m_wStoppedPc));
    }

    std::string source_;
};

TEST_F(DebuggerWindowTest, BuildBreakGoStepRunToCursorStopAndReset) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());

    // The build downloads to the simulator, loads the debug information and enters debug mode.
    ASSERT_TRUE(Choose(cmd::kBuild));
    const std::string output = frame_->BuildOutput()->Lines().join("\n").toStdString();
    EXPECT_NE(output.find("Loading debug information..."), std::string::npos) << output;
    EXPECT_EQ(output.find("Unable to connect"), std::string::npos) << output;
    EXPECT_NE(output.find("'demo' - Total 0 error(s)"), std::string::npos) << output;
    debugger::CRunControl& run = session_->Run();
    EXPECT_TRUE(run.m_bDebugReady);
    EXPECT_TRUE(run.m_bInDebugMode);
    EXPECT_TRUE(run.monitor.connected);
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Simulation");

    // A break on the line that calls sum_table, then Go: the halt marks the line.
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
    ASSERT_TRUE(Choose(kToggleBreak));
    EXPECT_EQ(View()->LineWithMark(editor::LineMarkBreakpoint), 49);
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(WaitForMark(49)) << "marked " << MarkedLine();
    EXPECT_EQ(PcText(), ExpectedPcText());
    BL_ASSERT_WAIT_EQ(session_->Panes().lastRefreshMask, debugger::kPaneAll, 5000)
        << "every pane after the halt";

    // Step Into the call: a line of sum_table.
    ASSERT_TRUE(Choose(kStepInto));
    const int inside = MarkedLine();
    EXPECT_GE(inside, 29);
    EXPECT_LE(inside, 33);
    EXPECT_EQ(PcText(), ExpectedPcText());
    // Step Over: the next line there.
    ASSERT_TRUE(Choose(kStepOver));
    EXPECT_GT(MarkedLine(), inside);
    EXPECT_LE(MarkedLine(), 33);
    // Step Out: back in main, on the line after the call (the return lands inside the call's line).
    ASSERT_TRUE(Choose(kStepOut));
    EXPECT_EQ(MarkedLine(), 50);

    // Run to Cursor: the caret's line.
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 52), nullptr);
    ASSERT_TRUE(Choose(kRunToCursor));
    ASSERT_TRUE(WaitForMark(52)) << "marked " << MarkedLine();

    // Without the break, Go runs until Stop.
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
    ASSERT_TRUE(Choose(kToggleBreak));
    EXPECT_EQ(View()->LineWithMark(editor::LineMarkBreakpoint), 0);
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.monitor.running; }, 10000));
    EXPECT_EQ(MarkedLine(), 0) << "no current line while it runs";
    EXPECT_FALSE(frame_->Action(kStepInto)->isEnabled());
    auto emuText = [&] {
        frame_->UpdateCommandUi();
        return frame_->IndicatorPaneText(cmd::kIndEmu).toStdString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return emuText() == "SIM"; }, 5000)) << emuText();
    ASSERT_TRUE(Choose(kStop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running && !run.monitor.runStarted; }, 10000));
    EXPECT_TRUE(frame_->Action(kStepInto)->isEnabled());
    EXPECT_EQ(emuText(), "");

    // Reset: the counter back at the reset address.
    ASSERT_TRUE(Choose(kReset));
    EXPECT_EQ(run.m_wStoppedPc, 0);
    EXPECT_EQ(PcText(), "PC=0000H");
    // No message of the debugger (the option editor and the tool chains are no part of this test).
    for (const std::string& text : messages_.texts())
        for (const char* debuggerText : {"program counter", "Reset has failed", "Reset has fails", "No debug information",
                                         "Sources have been modified", "Unable to set breakpoint", "Detect ", "Step function"})
            EXPECT_EQ(text.find(debuggerText), std::string::npos) << text;
}

// The engine tells the window when a run ends: with the status monitor's timer stopped, a Go to a
// break still marks its line, and a Stop shows at once, not at the next two-second poll. Stop
// Debugging stays available through the whole session.
// The execution point's arrow dragged in the margin with the mouse: the program counter goes to
// the line it is let go over; over a line without code the lines below it are tried, after
// "No debug information.".
TEST_F(DebuggerWindowTest, TheExecutionPointIsDraggedInTheMargin) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    OpenAndBuild();
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
    ASSERT_TRUE(Choose(kToggleBreak));
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(WaitForMark(49)) << "marked " << MarkedLine();
    SourceView* v = View();
    ASSERT_NE(v, nullptr);
    QWidget* port = v->viewport();
    // The middle of a line's row, in the arrow's part of the margin.
    auto at = [&](int line) {
        int x = 0, y = 0;
        v->View().TextToClient({0, line - 1}, &x, &y);
        return QPoint(8, y + v->View().GetRowHeight() / 2);
    };
    auto drag = [&](int from, int to, bool arrow = true) {
        // Both lines in sight.
        v->View().ScrollToTopLine(std::min(from, to) - 3);
        QPoint a = at(from), b = at(to);
        ASSERT_LT(std::max(a.y(), b.y()), port->height());
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(port, b);
        // While the arrow is carried the cursor goes along at the start of the line below it.
        if (arrow) {
            EXPECT_EQ(v->View().GetCursorPos(), (editor::CPoint{0, to - 1}));
        }
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, b);
    };
    const uint16_t before = session_->Run().m_wStoppedPc;
    drag(49, 52);
    EXPECT_EQ(MarkedLine(), 52);
    EXPECT_NE(session_->Run().m_wStoppedPc, before);
    EXPECT_EQ(PcText(), ExpectedPcText());
    EXPECT_FALSE(Said("No debug information."));
    // A line of main without code of its own, and the first line with code below it.
    auto hasCode = [&](int line) {
        uint16_t a = 0;
        return session_->Info().GetLineAddress(source_, static_cast<uint32_t>(line - 1), 1, a);
    };
    int empty = 53;
    while (empty < 64 && hasCode(empty)) ++empty;
    int next = empty + 1;
    while (next < 64 && !hasCode(next)) ++next;
    ASSERT_LT(next, 64) << "a line without code in main, followed by one with code";
    drag(52, empty);
    EXPECT_TRUE(Said("No debug information.")) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(MarkedLine(), next);
    // A press on a line without the arrow selects that line as ever and moves nothing.
    const int marked = MarkedLine();
    drag(45, 47, false);
    EXPECT_EQ(MarkedLine(), marked);
    // Were the file not one of the project's, it would take breakpoints only where the loaded
    // program has code.
    auto& sources = frame_->GetCurrentProject()->m_listOfSources;
    const auto listed = sources;
    sources.clear();
    EXPECT_TRUE(v->BreakpointsAllowed(next - 1));
    EXPECT_FALSE(v->BreakpointsAllowed(empty - 1));
    sources = listed;
    EXPECT_TRUE(v->BreakpointsAllowed(empty - 1));
}

TEST_F(DebuggerWindowTest, TheEngineTellsEveryStopAndStopDebuggingStaysAvailable) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    debugger::CRunControl& run = session_->Run();
    auto stopDebuggingOffered = [&] {
        frame_->UpdateCommandUi();
        return frame_->Action(kStopDebugging)->isEnabled();
    };
    EXPECT_TRUE(stopDebuggingOffered());

    session_->Monitor().MonitorTimer().stop();
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
    ASSERT_TRUE(Choose(kToggleBreak));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Choose(kGo));
        EXPECT_TRUE(stopDebuggingOffered());
        ASSERT_TRUE(QTest::qWaitFor([&] { return MarkedLine() == 49 && !run.monitor.runStarted; }, 5000))
            << "round " << round << ": marked " << MarkedLine();
        EXPECT_EQ(PcText(), ExpectedPcText());
        EXPECT_TRUE(stopDebuggingOffered());
    }
    ASSERT_TRUE(Choose(kToggleBreak));

    // Running without a break: the poll sees it run, Stop shows the halt within a few event rounds.
    session_->Monitor().MonitorTimer().start(StatusMonitor::kMonitorPeriodMs);
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.monitor.running; }, 10000));
    EXPECT_TRUE(stopDebuggingOffered());
    session_->Monitor().MonitorTimer().stop();
    ASSERT_TRUE(Choose(kStop));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running && !run.monitor.runStarted; }, 1000));
    EXPECT_TRUE(frame_->Action(kStepInto)->isEnabled());
    EXPECT_EQ(PcText(), ExpectedPcText());
    EXPECT_TRUE(stopDebuggingOffered());
    session_->Monitor().MonitorTimer().start(StatusMonitor::kMonitorPeriodMs);
}

TEST_F(DebuggerWindowTest, CycleCountAndSteppingSpeedDialogs) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    debugger::CRunControl& run = session_->Run();

    // View > Cycle Count opens the stopwatch at 0, in Dec and ms; no frequency yet.
    ASSERT_TRUE(Choose(cmd::kViewCycleCount));
    CCycleCountDlg* count = session_->Panes().CycleCountDialog();
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    EXPECT_TRUE(frame_->Action(cmd::kViewCycleCount)->isChecked());
    EXPECT_EQ(count->CountText(), "0");
    EXPECT_EQ(count->TimeText(), "@.@@@");
    EXPECT_TRUE(count->dec->isChecked() && count->milliseconds->isChecked());
    count->frequency->setText("4000");
    count->set->click();

    // A step counts its cycles; the refresh after it shows them, with the time at 4 clocks a cycle.
    ASSERT_TRUE(Choose(kStepInto));
    BL_ASSERT_WAIT(count->CountText().toULong() > 0, 5000) << count->CountText().toStdString();
    bool ok = false;
    const unsigned long cycles = count->CountText().toULong(&ok);
    ASSERT_TRUE(ok) << count->CountText().toStdString();
    EXPECT_GT(cycles, 0u);
    EXPECT_EQ(count->TimeText().toStdString(), plat::StrPrintf("%.3f", cycles * 4 / 4000.0));
    count->hex->click();
    EXPECT_EQ(count->CountText().toStdString(), plat::StrPrintf("%04lX", cycles));
    count->microseconds->click();
    EXPECT_EQ(count->TimeText().toStdString(), plat::StrPrintf("%.3f", cycles * 4 * 1000 / 4000.0));
    count->reset->click();
    EXPECT_EQ(count->CountText(), "0000");
    // A frequency that is not a number: "Format illegal", and no time.
    count->frequency->setText("4 MHz");
    count->set->click();
    EXPECT_TRUE(Said("Format illegal"));
    EXPECT_EQ(count->TimeText(), "@.@@@");
    // Reset of the target starts the count again.
    ASSERT_TRUE(Choose(kStepInto));
    BL_ASSERT_WAIT(count->CountText() != "0000", 5000);
    ASSERT_TRUE(Choose(kReset));
    EXPECT_EQ(count->CountText(), "0000");
    // Cancel closes it through the View command.
    QTest::keyClick(count, Qt::Key_Escape);
    EXPECT_EQ(session_->Panes().CycleCountDialog(), nullptr);
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(cmd::kViewCycleCount)->isChecked());

    // Stepping: auto step at .5 second beside its speed dialog.
    ASSERT_TRUE(Choose(kStepping));
    EXPECT_TRUE(run.m_bAutoStep);
    CStepSpeedDialog* speed = session_->RunHost().StepSpeedDialog();
    ASSERT_NE(speed, nullptr);
    EXPECT_TRUE(speed->isVisible());
    EXPECT_EQ(speed->List()->currentText(), ".5 second");
    EXPECT_EQ(session_->RunHost().AutoStepPeriodMs(), 500);
    // FAST steps every 100 ms: the current line moves on by itself.
    speed->List()->setCurrentIndex(0);
    emit speed->List()->activated(0);
    EXPECT_EQ(session_->RunHost().AutoStepPeriodMs(), 100);
    const int first = MarkedLine();
    EXPECT_TRUE(QTest::qWaitFor([&] { return MarkedLine() != first && MarkedLine() != 0; }, 10000));
    speed->List()->setCurrentIndex(6);
    emit speed->List()->activated(6);
    EXPECT_EQ(session_->RunHost().AutoStepPeriodMs(), 5000);
    // Esc stops auto step; the dialog goes with it.
    QTest::keyClick(speed, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run.m_bAutoStep; }, 5000));
    EXPECT_EQ(session_->RunHost().StepSpeedDialog(), nullptr);
    EXPECT_EQ(session_->RunHost().AutoStepPeriodMs(), 0);
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(kStepInto)->isEnabled());
    // Stop ends auto step too.
    ASSERT_TRUE(Choose(kStepping));
    ASSERT_NE(session_->RunHost().StepSpeedDialog(), nullptr);
    ASSERT_TRUE(Choose(kStop));
    EXPECT_FALSE(run.m_bAutoStep);
    EXPECT_EQ(session_->RunHost().StepSpeedDialog(), nullptr);
}

// Drives the breakpoint dialog that Debug > Breakpoints opens, once it runs.
void DriveBreakDialog(DebugSession* session, std::function<void(CBreakDialog&)> drive) {
    session->Breaks().onBreakDialog = [drive](CBreakDialog& dlg) {
        QTimer::singleShot(0, &dlg, [&dlg, drive] { drive(dlg); });
    };
}

std::vector<std::string> Row(CBreakDialog& dlg, int row) {
    std::vector<std::string> cells;
    QTreeWidgetItem* item = dlg.list->topLevelItem(row);
    if (!item) return cells;
    for (int i = 0; i < 5; ++i) cells.push_back(item->text(i).toStdString());
    cells.push_back(item->checkState(0) == Qt::Checked ? "on" : "off");
    return cells;
}

TEST_F(DebuggerWindowTest, BreakpointDialogEditsTheProjectsBreaksAndGoStopsAtThem) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, 49), nullptr);
    using V = std::vector<std::string>;
    const uint16_t events = session_->Breakpoints()->m_nOCDSBreak;

    // The dialog starts on the caret's line of the active file: Code, Line; without on-chip
    // debug the range end, the events and EEData are off.
    bool ran = false;
    DriveBreakDialog(session_, [&](CBreakDialog& dlg) {
        ran = true;
        EXPECT_EQ(dlg.location->text().toStdString(), source_);
        EXPECT_EQ(dlg.from->text(), "49");
        EXPECT_TRUE(dlg.space[0]->isChecked());
        EXPECT_TRUE(dlg.line->isChecked());
        EXPECT_FALSE(dlg.to->isEnabled());
        EXPECT_FALSE(dlg.space[2]->isEnabled());
        EXPECT_FALSE(dlg.events[0]->isEnabled());
        EXPECT_FALSE(dlg.read->isEnabled());
        EXPECT_FALSE(dlg.clearAll->isEnabled());

        // Add with nothing in the boxes names no address: a break without one, not a pattern
        // that stops at addresses 0 and 1.
        dlg.address->click();
        dlg.from->clear();
        EXPECT_TRUE(dlg.OnAdd());
        ASSERT_EQ(dlg.m_breakpoints.m_list.size(), 1u);
        {
            const debugger::LOCATION& none = dlg.m_breakpoints.m_list.front()->m_location;
            EXPECT_EQ(none.Format(), "");
            uint16_t address = 0, mask = 0;
            EXPECT_FALSE(none.GetAddress(nullptr, true, address, mask));
        }
        dlg.list->setCurrentItem(dlg.list->topLevelItem(0));
        dlg.del->click();
        ASSERT_EQ(dlg.list->topLevelItemCount(), 0);
        dlg.line->click();
        dlg.from->setText("49");

        EXPECT_TRUE(dlg.OnAdd());
        EXPECT_EQ(Row(dlg, 0), (V{"CODE", "49", "./demo.c", "", "", "on"}));
        // The same break again: not added twice.
        EXPECT_TRUE(dlg.OnAdd());
        EXPECT_EQ(dlg.list->topLevelItemCount(), 1);
        // A line beyond the file.
        dlg.from->setText("1000");
        EXPECT_FALSE(dlg.OnAdd());
        EXPECT_TRUE(Said("Invalid line number"));
        EXPECT_EQ(dlg.list->topLevelItemCount(), 1);

        // Data at an address needs read or write; an empty content is eight "x".
        dlg.space[1]->click();
        dlg.address->click();
        EXPECT_FALSE(dlg.location->isEnabled());
        EXPECT_EQ(dlg.line->text(), "Variable");
        dlg.from->setText("20h");
        EXPECT_FALSE(dlg.OnAdd());
        EXPECT_TRUE(Said("Set READ or WRITE"));
        dlg.read->click();
        EXPECT_TRUE(dlg.OnAdd());
        EXPECT_EQ(Row(dlg, 1), (V{"DATA", "32", "", "xxxxxxxx", "R", "on"}));
        // A content wider than eight bits: only a beep, nothing added.
        dlg.content->setText("1FFh");
        EXPECT_FALSE(dlg.OnAdd());
        EXPECT_EQ(dlg.list->topLevelItemCount(), 2);

        // Two more code lines: the fourth break goes in disabled (three on this target).
        dlg.space[0]->click();
        dlg.line->click();
        dlg.from->setText("52");
        EXPECT_TRUE(dlg.OnAdd());
        dlg.from->setText("53");
        EXPECT_TRUE(dlg.OnAdd());
        EXPECT_EQ(Row(dlg, 2).back(), "on");
        EXPECT_EQ(Row(dlg, 3), (V{"CODE", "53", "./demo.c", "", "", "off"}));
        // Its check box enables it anyway; the dialog does not count.
        dlg.list->topLevelItem(3)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(Row(dlg, 3).back(), "on");

        // Choosing the data row loads it back into the boxes.
        dlg.list->setCurrentItem(dlg.list->topLevelItem(1));
        EXPECT_TRUE(dlg.space[1]->isChecked());
        EXPECT_TRUE(dlg.address->isChecked());
        EXPECT_EQ(dlg.from->text(), "20h");
        EXPECT_TRUE(dlg.read->isChecked());
        EXPECT_TRUE(dlg.del->isEnabled());
        dlg.del->click();
        EXPECT_EQ(dlg.list->topLevelItemCount(), 3);
        // Edited fields that were not added are not part of the result.
        dlg.from->setText("60");
        dlg.accept();
    });
    ASSERT_TRUE(Choose(kBreakpoints));
    ASSERT_TRUE(ran);
    debugger::CBreakpoint* list = session_->Breakpoints();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> texts;
    list->SaveStrings(texts);
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    // OK keeps the event flags, sets bit 0, and PC Overflow stands for both of its bits.
    EXPECT_EQ(list->m_nOCDSBreak, events | 0x0001 | ((events & 0x000C) ? 0x000C : 0));
    EXPECT_TRUE(frame_->GetCurrentProject()->m_bModified);
    // Arming keeps three enabled; the lines of the enabled ones carry the break mark.
    EXPECT_EQ(View()->LineWithMark(editor::LineMarkBreakpoint), 49);

    // Cancel after Clear All leaves the list as it was.
    DriveBreakDialog(session_, [&](CBreakDialog& dlg) {
        EXPECT_EQ(dlg.list->topLevelItemCount(), 3);
        EXPECT_TRUE(dlg.clearAll->isEnabled());
        // Tab into the list makes its first row the current one: drawn chosen, it is the one
        // Delete removes.
        EXPECT_FALSE(dlg.del->isEnabled());
        QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(dlg.list, &tabbedIn);
        ASSERT_NE(dlg.list->currentItem(), nullptr);
        EXPECT_TRUE(dlg.list->currentItem()->isSelected());
        EXPECT_TRUE(dlg.del->isEnabled());
        dlg.clearAll->click();
        EXPECT_EQ(dlg.list->topLevelItemCount(), 0);
        dlg.reject();
    });
    ASSERT_TRUE(Choose(kBreakpoints));
    texts.clear();
    list->SaveStrings(texts);
    EXPECT_EQ(texts.size(), 3u);

    // The target has them: Go stops at the first.
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(WaitForMark(49)) << "marked " << MarkedLine();
    session_->Breaks().onBreakDialog = nullptr;
}

TEST_F(DebuggerWindowTest, StartUpConnectsTheSimulatorOfTheProjectAndSaysSo) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    // Without a project there is no chip to simulate: nothing is connected, nothing said.
    session_->Connection().StartupConnect();
    EXPECT_FALSE(Said("connected")) << ::testing::PrintToString(messages_.texts());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u);
    session_->Connection().StartupConnect();
    EXPECT_TRUE(Said("Simulator is connected.")) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(session_->Run().monitor.connected);
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Simulation");
    EXPECT_EQ(PcText(), "PC=0000H");
}

// The execution mode is the user's: a user who opened an example once in emulation (so each start
// asks to retry the emulator that is not there) chooses Simulation from the menus; the build then
// needs no emulator, and the next start binds the simulator with no retry.
TEST_F(DebuggerWindowTest, AnExampleSwitchedToSimulationFromTheMenusNeedsNoEmulatorFromThenOn) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "EMULATION", plat::IniEncoding::Utf16Le);
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    session_->Connection().StartupConnect();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to connect to Varnel ICE."}) << "Cancel";
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Emulation");

    messages_.Clear();
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* page = d->findChild<CDebugOptionPage*>("DebugOptionPage");
        ASSERT_NE(page, nullptr);
        d->findChild<QTabWidget*>()->setCurrentWidget(page);
        ASSERT_TRUE(page->Radio(1137)->isEnabled());
        page->Radio(1137)->setChecked(true);
        answered = true;
        d->accept();
    });
    ASSERT_TRUE(Choose(cmd::kProjectSettings));
    ASSERT_TRUE(answered);
    EXPECT_TRUE(Said("Warning! Simulator cannot be used to release .COD!"));
    EXPECT_EQ(plat::ini::GetString(ide_.Stores().iniPath, "connect", "mode", "", 64), "SIMULATION");

    // The build downloads the task file to the simulator; in simulation it writes no .COD.
    messages_.Clear();
    frame_->BuildOutput()->Clear();
    ASSERT_TRUE(Choose(cmd::kBuild));
    const std::string output = frame_->BuildOutput()->Lines().join("\n").toStdString();
    EXPECT_NE(output.find("'demo' - Total 0 error(s)"), std::string::npos) << output;
    EXPECT_EQ(output.find("Unable to connect"), std::string::npos) << output;
    EXPECT_TRUE(session_->Run().m_bDebugReady);
    EXPECT_TRUE(plat::FileExists(dir_ / "c/demo.TSK"));
    EXPECT_FALSE(plat::FileExists(dir_ / "c/demo.COD"));
    EXPECT_FALSE(Said("Unable to connect")) << ::testing::PrintToString(messages_.texts());

    // The next start: the window made again, the project opened and the start-up connection run.
    session_ = nullptr;
    frame_.reset();
    frame_ = shelltest::ShownWindow(ide_);
    ASSERT_NE(frame_, nullptr);
    session_ = DebugSession::Of(&frame_->Window());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    messages_.Clear();
    session_->Connection().StartupConnect();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Simulator is connected."});
    ASSERT_EQ(messages_.count(), 1u);
    EXPECT_EQ(messages_.messages()[0].flags & plat::MB_ICONMASK, plat::MB_ICONINFORMATION) << "news, not a warning";
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Simulation");
    ASSERT_TRUE(Choose(cmd::kBuild));
    EXPECT_TRUE(session_->Run().m_bDebugReady);
}

// One window, several sessions: the project closed and opened again, and a project of another chip,
// are each downloaded to the simulator and debugged again.
TEST_F(DebuggerWindowTest, ProjectsOpenedOneAfterTheOtherAreEachDownloadedAndDebugged) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    CopyExample("QX48R30/c", "c48", {"demo.pjtx", "demo.c", "demo.opt"});
    for (const char* project : {"c/demo.pjtx", "c/demo.pjtx", "c48/demo.pjtx", "c/demo.pjtx"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(frame_->OpenProject(dir_ / project), 1u) << ::testing::PrintToString(messages_.texts());
        frame_->BuildOutput()->Clear();
        ASSERT_TRUE(Choose(cmd::kBuild));
        const std::string output = frame_->BuildOutput()->Lines().join("\n").toStdString();
        EXPECT_NE(output.find("'demo' - Total 0 error(s)"), std::string::npos) << output;
        EXPECT_EQ(output.find("Download failure"), std::string::npos) << output;
        EXPECT_TRUE(session_->Run().m_bDebugReady);
        EXPECT_TRUE(session_->Run().monitor.connected);
        ASSERT_TRUE(Choose(kStepInto));
        SourceView* v = frame_->Sources().ActiveSourceView();
        EXPECT_TRUE(v && v->LineWithMark(editor::LineMarkCurrent) > 0) << "a current line after the step";
        ASSERT_TRUE(Choose(cmd::kCloseProject));
    }
    for (const char* text : {"Unable to connect", "Unable to get program counter", "Download"})
        EXPECT_FALSE(Said(text)) << ::testing::PrintToString(messages_.texts());
}

// Another project opened ends the debug session of the one before: nothing debugs the old program.
TEST_F(DebuggerWindowTest, OpeningAnotherProjectEndsTheDebugSession) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    CopyExample("QX48R30/c", "c48", {"demo.pjtx", "demo.c", "demo.opt"});
    ASSERT_EQ(frame_->OpenProject(dir_ / "c48/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_FALSE(session_->Run().m_bDebugReady);
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 0) << "the old project's windows went with it";
}

// Closing the project ends its debug session before anything is asked: a Cancel at the question
// about a changed source keeps the project, not the session.
TEST_F(DebuggerWindowTest, ClosingTheProjectEndsTheDebugSessionFirst) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    SourceView* v = frame_->Sources().OpenSourceAt(source_, 1);
    ASSERT_NE(v, nullptr);
    v->Buffer().InsertTextWithUndo(nullptr, 0, 0, u"// edited\n", nullptr, editor::CE_ACTION_TYPING);
    messages_.Clear();
    messages_.QueueAnswer(plat::IDCANCEL);
    EXPECT_FALSE(frame_->Project().CloseProject());
    EXPECT_TRUE(Said("Save changes to " + source_ + "?")) << ::testing::PrintToString(messages_.texts());
    EXPECT_FALSE(session_->Run().m_bDebugReady);
    EXPECT_FALSE(frame_->GetCurrentProject()->m_bDefault);
    EXPECT_TRUE(v->IsModified());
}

// A variable added from a source goes to the first watch pane on screen; with none on screen, to
// the first one open behind another tab (Watch 1 closed), which comes up.
TEST_F(DebuggerWindowTest, AWatchFromASourceGoesToThePaneOnScreenElseTheFirstOpenOne) {
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    auto dock = [&](uint32_t i) { return frame_->Pane(cmd::kPaneWatchFirst + i); };
    auto rows = [&](uint32_t i) {
        WatchPane* pane = WatchPaneOf(dock(i));
        return pane ? pane->List()->Model().Root().children.size() : size_t(99);
    };
    for (uint32_t i = 0; i < 4; ++i) dock(i)->show();
    dock(0)->close();
    frame_->Pane(cmd::kPaneOutput)->raise();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dock(1)->visibleRegion().isEmpty()) << "behind the Output tab";
    ASSERT_TRUE(AddWatchVariable(&frame_->Window(), "total"));
    EXPECT_EQ(rows(1), 1u);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock(1)->visibleRegion().isEmpty()) << "brought up";
    EXPECT_FALSE(dock(0)->isVisible()) << "the closed Watch 1 stays closed";
    // Watch 3 on screen takes the next one.
    dock(2)->raise();
    QCoreApplication::processEvents();
    ASSERT_TRUE(AddWatchVariable(&frame_->Window(), "count"));
    EXPECT_EQ(rows(2), 1u);
    EXPECT_EQ(rows(1), 1u);
}

// Binding the simulator ends a project's free run after the build: the simulator runs only the
// program the debugger downloads to it, so Go after a build runs it.
TEST_F(DebuggerWindowTest, BindingTheSimulatorEndsTheFreeRunAfterTheBuild) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    frame_->GetCurrentProject()->m_bStandAlone = 1;
    ASSERT_EQ(session_->Connection().SelectExecMode(0), 1);
    EXPECT_EQ(frame_->GetCurrentProject()->m_bStandAlone, 0);
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady);
    messages_.Clear();
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->Run().monitor.running; }, 10000))
        << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(kStop));
}

// A source changed on disk after the build, while no window shows it, needs a rebuild before a
// run as one changed in its window does: Run to Cursor says so instead of running.
TEST_F(DebuggerWindowTest, ASourceChangedOnDiskSinceTheBuildNeedsARebuildBeforeARun) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    OpenAndBuild();
    frame_->Sources().CloseAllSources();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame_->Sources().ClassViewParsing(); }, 15000));
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched);
        if (touched)
            std::filesystem::last_write_time(source_, std::filesystem::file_time_type::clock::now() +
                                                          std::chrono::seconds(1));
        messages_.Clear();
        ASSERT_TRUE(Choose(kRunToCursor));
        EXPECT_EQ(Said("Sources have been modified, please rebuild."), touched)
            << ::testing::PrintToString(messages_.texts());
    }
}

// A source edited while stopped is rebuilt by the next step, which goes on at the same line with
// the data the program had there: in every RAM bank, not only the first (the sample keeps its
// counter in bank 1).
TEST_F(DebuggerWindowTest, ARebuildByAStepKeepsTheDataOfEveryRamBank) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    CopyExample("QX48R30/c", "c48", {"demo.pjtx", "demo.c", "demo.opt"});
    source_ = dir_ / "c48/demo.c";
    ASSERT_EQ(frame_->OpenProject(dir_ / "c48/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    // Stopped by a step on the line after the call of count_up, inside the loop, once ticks.limit
    // has its 100.
    const int callLine = 54, line = 55;
    ASSERT_NE(frame_->Sources().OpenSourceAt(source_, callLine), nullptr);
    ASSERT_TRUE(Choose(kRunToCursor));
    ASSERT_TRUE(WaitForMark(callLine)) << "marked " << MarkedLine();
    ASSERT_TRUE(Choose(kStepOver));
    ASSERT_EQ(MarkedLine(), line);
    hw::CMachine* m = session_->Target();
    ASSERT_NE(m, nullptr);
    constexpr int32_t kLimit = 0x161, kSegment = 0x162; // ticks.limit and segment
    ASSERT_EQ(m->ReadRam(kLimit) & 0xFF, 100);
    ASSERT_TRUE(m->WriteRam(kSegment, 7)); // set by hand while stopped

    session_->Run().m_bSourcesModified = true;
    ASSERT_TRUE(Choose(kStepOver));
    EXPECT_EQ(MarkedLine(), line) << "the first step after the rebuild shows where it stands";
    EXPECT_EQ(m->ReadRam(kLimit) & 0xFF, 100);
    EXPECT_EQ(m->ReadRam(kSegment) & 0xFF, 7);
}

TEST_F(DebuggerWindowTest, TraceDialogEditsTheTraceSettingsAndSendsThemToTheTarget) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(BuildForTrace());
    debugger::CTraces* trace = session_->Traces();
    trace->m_byDepth = 3;

    bool ran = false;
    std::vector<std::string> qualifyTexts;
    session_->Breaks().onTraceDialog = [&](CTraceConditionDialog& dlg) {
        QTimer::singleShot(0, &dlg, [&] {
            ran = true;
            // "No Trigger": no conditions, no rate, no loop count.
            dlg.OnTriggerMode(0);
            EXPECT_EQ(dlg.rateText->text(), "0%");
            EXPECT_FALSE(dlg.condA->isEnabled());
            EXPECT_FALSE(dlg.condB->isEnabled());
            EXPECT_FALSE(dlg.loopCount->isEnabled());
            EXPECT_FALSE(dlg.rate->isEnabled());
            EXPECT_EQ(dlg.set->text(), "Set Qualify");
            // Any other mode: 50%, and depth 3 gives 4096 frames.
            dlg.OnTriggerMode(5);
            EXPECT_EQ(dlg.rateText->text(), "50%");
            EXPECT_EQ(dlg.framesText->text(), "4096");
            EXPECT_TRUE(dlg.radioA->isChecked());
            EXPECT_EQ(dlg.set->text(), "Set CondA");
            EXPECT_FALSE(dlg.condB->isEnabled()) << "mode 5 has no condition B";
            EXPECT_TRUE(dlg.loopCount->isEnabled());

            // Set on the empty A box starts from a code break at the caret's line.
            dlg.onSetDialog = [&](CSetTraceConditionDialog& sub) {
                QTimer::singleShot(0, &sub, [&] {
                    EXPECT_EQ(sub.windowTitle(), "Set Condition A");
                    EXPECT_TRUE(sub.code->isChecked());
                    EXPECT_FALSE(sub.read->isEnabled());
                    EXPECT_EQ(sub.m_editBreak.m_location.m_wValue, 49);
                    // Data without read or write is refused; with write it is taken.
                    sub.data->click();
                    sub.location->setText("40h");
                    sub.accept();
                    EXPECT_TRUE(Said("Set READ or WRITE"));
                    EXPECT_EQ(messages_.messages().back().caption, "") << "a plain box";
                    EXPECT_TRUE(sub.isVisible());
                    sub.write->click();
                    sub.accept();
                });
            };
            dlg.OnSet();
            EXPECT_EQ(dlg.condA->text().toStdString(), "+ {D/W,40h,xxxxxxxx,xxxx}");

            // Seven qualify entries: the seventh goes in unchecked.
            dlg.onSetDialog = [&](CSetTraceConditionDialog& sub) {
                QTimer::singleShot(0, &sub, [&] {
                    EXPECT_EQ(sub.windowTitle(), "Set Qualify");
                    sub.accept();
                });
            };
            dlg.radioQualify->click();
            dlg.OnSet();
            ASSERT_FALSE(dlg.qualify->text().isEmpty());
            for (int i = 0; i < 7; ++i) dlg.add->click();
            ASSERT_EQ(dlg.list->count(), 7);
            EXPECT_EQ(dlg.list->item(5)->checkState(), Qt::Checked);
            EXPECT_EQ(dlg.list->item(6)->checkState(), Qt::Unchecked);
            dlg.list->setCurrentRow(6);
            dlg.del->click();
            EXPECT_EQ(dlg.list->count(), 6);
            // The Delete key in the list removes the selected entry; without one it does nothing.
            dlg.list->setCurrentRow(5);
            QTest::keyClick(dlg.list, Qt::Key_Delete);
            EXPECT_EQ(dlg.list->count(), 5);
            dlg.list->setCurrentRow(-1);
            QTest::keyClick(dlg.list, Qt::Key_Delete);
            EXPECT_EQ(dlg.list->count(), 5);
            dlg.add->click();
            ASSERT_EQ(dlg.list->count(), 6);

            // A loop count out of range keeps the dialog open.
            dlg.loopCount->setText("70000");
            dlg.accept();
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(Said("between 0 and 65535"));
            dlg.loopCount->setText("12");
            dlg.accept();
            qualifyTexts = dlg.m_qualifyTexts;
        });
    };
    ASSERT_TRUE(Choose(kTrace));
    ASSERT_TRUE(ran);
    EXPECT_EQ(trace->m_wTriggerMode, 5);
    EXPECT_EQ(trace->m_wLoopCount, 12);
    EXPECT_EQ(trace->m_wForwardRate, 50);
    EXPECT_EQ(trace->m_condA.Format(), "+ {D/W,40h,xxxxxxxx,xxxx}");
    std::vector<std::string> qualify;
    trace->m_qualify.SaveStrings(qualify);
    EXPECT_EQ(qualify.size(), 6u) << ::testing::PrintToString(qualifyTexts);
    // Sent while debugging: the target's trace count and loop are the settings'.
    hw::CMachine* m = session_->Target();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ReadTraceCount(), 4096);
    EXPECT_EQ(m->ReadTraceLoop(), 12);

    // Cancel changes nothing.
    session_->Breaks().onTraceDialog = [&](CTraceConditionDialog& dlg) {
        QTimer::singleShot(0, &dlg, [&] {
            dlg.OnTriggerMode(0);
            dlg.reject();
        });
    };
    ASSERT_TRUE(Choose(kTrace));
    EXPECT_EQ(trace->m_wTriggerMode, 5);
    session_->Breaks().onTraceDialog = nullptr;

    // Command Mode without the console program along QXBIN: the output pane says so.
    bltest::TempDir empty;
    bltest::ScopedEnv noConsole("QXBIN", empty.path().c_str());
    ASSERT_TRUE(Choose(kCommandMode));
    const std::string output = frame_->BuildOutput()->Lines().join("\n").toStdString();
    EXPECT_NE(output.find("Error(Q1001) : Cannot find 'dbgconsole'"), std::string::npos) << output;
}

// A data condition with an empty Location stands for every data address: a pattern of 13 "x"
// that the target takes, as it takes it back from the qualify list.
TEST_F(DebuggerWindowTest, AnEmptyDataLocationOfATraceConditionMatchesEveryAddress) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(BuildForTrace());
    debugger::CTraces* trace = session_->Traces();
    bool ran = false;
    session_->Breaks().onTraceDialog = [&](CTraceConditionDialog& dlg) {
        QTimer::singleShot(0, &dlg, [&] {
            ran = true;
            dlg.OnTriggerMode(1);
            // The empty box starts from the caret's code line; Data with an empty Location.
            dlg.onSetDialog = [&](CSetTraceConditionDialog& sub) {
                QTimer::singleShot(0, &sub, [&] {
                    sub.data->click();
                    sub.read->click();
                    sub.location->clear();
                    sub.accept();
                });
            };
            dlg.OnSet();
            EXPECT_EQ(dlg.condA->text().toStdString(), "+ {D/R,xxxxxxxxxxxxx,xxxxxxxx,xxxx}");
            // The same condition as a qualify entry.
            dlg.radioQualify->click();
            dlg.OnSet();
            dlg.add->click();
            dlg.accept();
        });
    };
    ASSERT_TRUE(Choose(kTrace));
    session_->Breaks().onTraceDialog = nullptr;
    ASSERT_TRUE(ran);
    EXPECT_FALSE(Said("Unable to set trace condition A.")) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(trace->m_condA.Format(), "+ {D/R,xxxxxxxxxxxxx,xxxxxxxx,xxxx}");
    std::vector<std::string> qualify;
    trace->m_qualify.SaveStrings(qualify);
    EXPECT_EQ(qualify, std::vector<std::string>{"+ {D/R,xxxxxxxxxxxxx,xxxxxxxx,xxxx}"});
    // Sent with every address bit free.
    hw::CMachine* m = session_->Target();
    ASSERT_NE(m, nullptr);
    int32_t condition = 0;
    std::array<char, 10> record{};
    m->GetTraceTrigger(0, &condition, record.data());
    EXPECT_EQ(uint8_t(record[0]), 0x00);
    EXPECT_EQ(uint8_t(record[2]), 0x00);
    EXPECT_EQ(uint8_t(record[1]) | uint8_t(record[3]) << 8, 0xE000) << "the address mask";
}

// A project of the GCC-based tool chain with "Run to main() after build" runs to main after a build
// and after Reset; the C example of kcc2 shows the program's first line instead. That compiler is
// not in the suite: the project's build stands on the outputs of the kcc2 build before it, its
// tool commands not run.
TEST_F(DebuggerWindowTest, AGccToolChainProjectRunsToMainAfterABuildAndAfterReset) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    debugger::CRunControl& run = session_->Run();
    uint16_t main = 0;
    ASSERT_TRUE(session_->Info().GetMainAddress(main));
    std::string path;
    uint32_t line = 0;
    ASSERT_TRUE(session_->Info().GetAddressLine(main, path, line));
    const int mainLine = static_cast<int>(line) + 1;
    EXPECT_NE(run.m_wStoppedPc, main) << "kcc2's project stops one step from the reset address";

    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    p->m_nCrossToolVendor = debugger::kRunToMainToolChain;
    p->m_dwIDCompiler = 0x030700;
    ASSERT_EQ(p->m_bRunToMainAfterBuild, 1) << "the option is on in a new project";
    const std::vector<build::CVendor> vendors = build::VendorTable();
    build::CVendor gcc;
    gcc.m_nToolID = debugger::kRunToMainToolChain;
    gcc.m_strName = "Benchline/C V3";
    gcc.m_nSupportLongInstr = 1;
    gcc.m_items.push_back({"qgcc32_v3.70.exe", "3.70", 0x030700, ""});
    build::VendorTable().push_back(gcc);
    // The tool commands "ran": the outputs are those of the kcc2 build.
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "c")) {
        const std::string ext = plat::ToUpperAscii(entry.path().extension().string());
        if (ext == ".DBG" || ext == ".TSK") outputs.emplace_back(entry.path().string(), *plat::ReadFileBytes(entry.path().string()));
    }
    ASSERT_EQ(outputs.size(), 2u);
    build::SetCommandRunner([outputs](build::CQBuilder&, bool) {
        for (const auto& [path, bytes] : outputs)
            if (!plat::WriteFileAtomic(path, bytes)) return 0;
        return 1;
    });
    struct Restore {
        std::vector<build::CVendor> vendors;
        ~Restore() {
            build::SetCommandRunner(nullptr);
            build::VendorTable() = vendors;
        }
    } restore{vendors};

    ASSERT_TRUE(Choose(cmd::kBuild));
    const std::string output = frame_->BuildOutput()->Lines().join("\n").toStdString();
    ASSERT_TRUE(run.m_bDebugReady) << output;
    EXPECT_EQ(run.m_wStoppedPc, main);
    EXPECT_EQ(MarkedLine(), mainLine);
    EXPECT_EQ(PcText(), ExpectedPcText());
    EXPECT_FALSE(run.monitor.running);
    EXPECT_EQ(run.m_nTempBreakAddr, -1);

    // Away from main, then Reset: main again.
    ASSERT_TRUE(Choose(kStepOver));
    EXPECT_NE(run.m_wStoppedPc, main);
    ASSERT_TRUE(Choose(kReset));
    EXPECT_EQ(run.m_wStoppedPc, main);
    EXPECT_EQ(MarkedLine(), mainLine);
    EXPECT_EQ(PcText(), ExpectedPcText());

    // With the option off, Reset stands at the reset address.
    p->m_bRunToMainAfterBuild = 0;
    ASSERT_TRUE(Choose(kReset));
    EXPECT_EQ(run.m_wStoppedPc, 0);
    EXPECT_EQ(PcText(), "PC=0000H");
    for (const std::string& text : messages_.texts())
        EXPECT_EQ(text.find("program counter"), std::string::npos) << text;
}

// The connection port's choice answers the selected kind, also on Esc.
TEST(ConnectIceDialog, AnswersTheSelectedKind) {
    CConnectIceDlg dlg({0, 2, 5}, nullptr);
    ASSERT_EQ(dlg.List()->count(), 3);
    EXPECT_EQ(dlg.List()->item(1)->text(), "2:USB");
    EXPECT_EQ(dlg.Kind(), 0) << "the first line is selected";
    dlg.List()->setCurrentRow(2);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Kind(), 5);
}

} // namespace
