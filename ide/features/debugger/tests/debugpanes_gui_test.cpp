// The debugger's panes through the real main window: an example of each bundled chip built and
// debugged on the simulator, stepped through the Debug menu, and every pane checked against the
// target's state after each step.
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QRadioButton>
#include <QStyle>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/colors.h"

#include "project/filelib.h"
#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "controls/bitbutton.h"
#include "controls/windowscroller.h"
#include "debugger/runcontrol.h"
#include "disview/instrdecode.h"
#include "editor/findtext.h"
#include "machine/machine.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugoptionpage.h"
#include "debuggerfeature/debugpanes.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "debuggerfeature/rampane.h"
#include "debuggerfeature/debugsession.h"
#include "editorfeature/sourceview.h"
#include "debuggerfeature/tracedialog.h"
#include "debuggerfeature/traceview.h"
#include "editorui/dialogs.h"
#include "editorui/splitterwnd.h"
#include "platform/text.h"
#include "shelltest/debugwindow.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/relaymachine.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;

constexpr uint32_t kInstructionStep = 38183, kTraceStop = 32805, kTraceSettings = 32812, kViewTraceText = 141;

// The darkest grey of a region of a picture (the part of it inside the picture).
int DarkestGrey(const QImage& image, const QRect& r) {
    int least = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
                least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

class DebugPanesTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({"mnemox", "binder", "simulator.so", "flashfeed.so"});
    }
    // QX48C10's sample built and one instruction stepped: a stopped target for the panes.
    void BuildAndStepTheSample() {
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(Choose(cmd::kBuild));
        ASSERT_TRUE(Choose(kInstructionStep));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->Run().monitor.running; }, 10000));
    }
    template <typename T>
    T* PaneWidget(uint32_t command) {
        QDockWidget* d = frame_->Pane(command);
        return d ? dynamic_cast<T*>(d->widget()) : nullptr;
    }
    // Makes a pane the visible tab of its group, as its View command does.
    void Show(uint32_t command) {
        if (QDockWidget* d = frame_->Pane(command)) {
            d->show();
            d->raise();
        }
        QApplication::processEvents();
    }

    void CheckExample(const std::string& chipName);
    // The program counter `pc` where the target stands shows the same everywhere: the status bar,
    // PCL in the registers pane, the Program and Disassembly marks, the source arrow; the stack
    // pane lists the levels in use, the others as free.
    void ExpectCounterAgrees(uint16_t pc) {
        EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndPc).toStdString(), plat::StrPrintf("PC=%04XH", unsigned(pc)));
        const chipinfo::CChipInfo& chip = frame_->BuildChip();
        auto* registers = PaneWidget<RegistersPane>(cmd::kPaneRegister);
        for (size_t i = 0; i < chip.m_listRegisters.size(); ++i) {
            if (chip.m_listRegisters[i].name != "PCL") continue;
            EXPECT_NE(registers->LineText(int(i)).find(plat::StrPrintf("= %02XH", unsigned(pc & 0xFF))), std::string::npos)
                << registers->LineText(int(i));
        }
        EXPECT_EQ(PaneWidget<ProgramPane>(cmd::kPaneProgram)->Model().mark(), int(pc));
        auto* disassembly = PaneWidget<DisassemblyPane>(cmd::kPaneDisassembly);
        ASSERT_GE(disassembly->SelectedLine(), 0);
        EXPECT_EQ(disassembly->View()->LineText(disassembly->SelectedLine()).substr(0, 4), plat::StrPrintf("%04X", unsigned(pc)));
        std::string path;
        uint32_t line = 0;
        shellapp::SourceView* view = frame_->Sources().ActiveSourceView();
        if (session_->Info().GetAddressLine(pc, path, line)) {
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->Path(), path);
            EXPECT_EQ(view->LineWithMark(editor::LineMarkCurrent), int(line) + 1);
        } else if (view) {
            EXPECT_EQ(view->LineWithMark(editor::LineMarkCurrent), 0) << "no arrow where the counter has no line";
        }
        auto* stack = PaneWidget<StackPane>(cmd::kPaneStack);
        const int used = session_->Target()->ReadStackPointer();
        // Every level shows the word the target's stack holds there, in use or not.
        for (int level = 0; level < session_->Chip().stackDepth; ++level)
            EXPECT_EQ(stack->View()->LineText(level).substr(0, 8),
                      plat::StrPrintf("%02x: %04X", unsigned(level), unsigned(session_->Run().stackImage[size_t(level)])))
                << stack->View()->LineText(level) << (level >= used ? " (unused)" : "");
    }
    void CheckRegisterEditing(RegistersPane* registers, int accLine, uint32_t accAddress);
    void CheckTraceFind(TracePane* trace);
    // Clicks a line of the registers pane at a column, as the user points at a character.
    void ClickAt(RegistersPane* registers, int line, int column) {
        const QRect r = registers->visualRect(registers->Model().index(line));
        const int margin = registers->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, registers) + 1;
        const QString text = QString::fromStdString(registers->LineText(line));
        const int x = r.left() + margin + registers->fontMetrics().horizontalAdvance(text.left(column)) + 1;
        QTest::mouseClick(registers->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }

};

// The program pane's line of an address as the target's words give it.
std::string ExpectedProgramLine(hw::CMachine* m, const chipinfo::CChipInfo& chip, uint16_t address) {
    uint16_t w = static_cast<uint16_t>(m->ReadCode(address)), next = static_cast<uint16_t>(m->ReadCode(address + 1));
    std::string mnemonic, operand;
    disview::DecodeInstructionAt(16, w, next, mnemonic, operand);
    return plat::StrPrintf("%04X\t%04X\t%-6s %-6s", unsigned(address), unsigned(w), mnemonic.c_str(),
                           NameOperands(operand, chip).c_str());
}

// One example after the other in the same window, as a user opens them.
TEST_F(DebugPanesTest, EveryPaneFollowsTheTargetStepByStep) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    for (const char* name : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(name);
        CheckExample(name);
        if (HasFatalFailure()) return;
    }
}

void DebugPanesTest::CheckExample(const std::string& chipName) {
    ASSERT_EQ(frame_->OpenProject(SampleProject(chipName)), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    debugger::CRunControl& run = session_->Run();
    ASSERT_TRUE(run.m_bDebugReady);
    ASSERT_TRUE(run.monitor.connected);
    hw::CMachine* m = session_->Target();
    ASSERT_NE(m, nullptr);
    const chipinfo::CChipInfo& chip = frame_->BuildChip();

    auto* program = PaneWidget<ProgramPane>(cmd::kPaneProgram);
    auto* registers = PaneWidget<RegistersPane>(cmd::kPaneRegister);
    auto* stack = PaneWidget<StackPane>(cmd::kPaneStack);
    auto* trace = PaneWidget<TracePane>(cmd::kPaneTrace);
    auto* disassembly = PaneWidget<DisassemblyPane>(cmd::kPaneDisassembly);
    auto* rom = PaneWidget<RomPane>(cmd::kPaneRom);
    ASSERT_TRUE(program && registers && stack && trace && disassembly && rom);
    Show(cmd::kPaneTrace);
    // The build started the recording: nothing ran since the reset that entered debug mode.
    EXPECT_TRUE(run.monitor.traceRunning);

    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const uint16_t before = run.m_wStoppedPc;
        ASSERT_TRUE(Choose(kInstructionStep));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running; }, 10000));
        QApplication::processEvents();
        const uint16_t pc = run.m_wStoppedPc;
        ExpectCounterAgrees(pc);

        // Program: one line per ROM word, the line of the counter marked and decoded from the target.
        EXPECT_EQ(program->LineCount(), int(chip.m_nRomEnd - chip.m_nRomStart + 1));
        EXPECT_EQ(program->Model().mark(), int(pc));
        EXPECT_EQ(program->LineText(pc), ExpectedProgramLine(m, chip, pc));

        // Registers: every register of the chip with the target's value.
        ASSERT_EQ(registers->LineCount(), int(chip.m_listRegisters.size()));
        for (size_t i = 0; i < chip.m_listRegisters.size(); ++i) {
            const chipinfo::ChipRegister& r = chip.m_listRegisters[i];
            std::string value = plat::StrPrintf("[%02XH] = %02XH", unsigned(r.address), unsigned(m->ReadRam(r.address) & 0xFF));
            EXPECT_NE(registers->LineText(int(i)).find(value), std::string::npos) << registers->LineText(int(i));
        }

        // Stack: one line per level, the pointer in the strip.
        const int depth = session_->Chip().stackDepth;
        EXPECT_EQ(stack->View()->LineCount(), depth);
        const int sp = m->ReadStackPointer();
        EXPECT_EQ(stack->StatusText().toStdString(), StackStatusText(true, run.m_nStackLevel));
        (void)sp;
        for (int level = 0; level < depth; ++level) {
            EXPECT_EQ(stack->View()->LineText(level).substr(0, 4), plat::StrPrintf("%02x: ", unsigned(level)));
            const uint16_t word = run.stackImage[size_t(level)];
            std::string path;
            uint32_t line = 0;
            const std::string want = session_->Info().GetAddressLine(word, path, line)
                                         ? StackLine(level, word, std::filesystem::path(path).filename().string(), int(line) + 1)
                                         : StackLine(level, word, "", -1);
            EXPECT_EQ(stack->View()->LineText(level), want);
        }
        // A level at the stack pointer holds no return address: Enter on it opens no line.
        if (const int free = run.m_nStackLevel; free >= 0 && free < depth) {
            std::string path;
            uint32_t line = 0;
            shellapp::SourceView* view = frame_->Sources().ActiveSourceView();
            if (view && session_->Info().GetAddressLine(run.stackImage[size_t(free)], path, line) &&
                view->CurrentLine() != int(line) + 1) {
                const int caret = view->CurrentLine();
                stack->View()->setFocus();
                stack->View()->setCurrentIndex(stack->View()->Model().index(free));
                QTest::keyClick(stack->View(), Qt::Key_Return);
                EXPECT_EQ(frame_->Sources().ActiveSourceView(), view);
                EXPECT_EQ(view->CurrentLine(), caret);
            }
        }

        // Trace: one row per step since the trace started, the last the instruction the step ran.
        ASSERT_EQ(trace->Rows().Rows().size(), size_t(step + 1));
        const TraceRow& last = trace->Rows().Rows().back();
        EXPECT_EQ(trace->Model().Cell(step, 0), plat::StrPrintf("%+05d:", step));
        EXPECT_EQ(last.pc, plat::StrPrintf("%04X", unsigned(before)));
        EXPECT_EQ(last.code, plat::StrPrintf("%04X", unsigned(m->ReadCode(before) & 0xFFFF)));
        std::string mnemonic, operand;
        disview::DecodeInstructionAt(16, uint16_t(m->ReadCode(before)), uint16_t(m->ReadCode(before + 1)), mnemonic, operand);
        EXPECT_EQ(last.instruction, TraceInstructionText(mnemonic, operand));

        // Disassembly: the listing's line of the counter is selected.
        ASSERT_GE(disassembly->SelectedLine(), 0);
        EXPECT_EQ(disassembly->View()->LineText(disassembly->SelectedLine()).substr(0, 4), plat::StrPrintf("%04X", unsigned(pc)));
    }

    CheckTraceFind(trace);

    // Reset: everything at the reset address.
    ASSERT_TRUE(Choose(kReset));
    QApplication::processEvents();
    EXPECT_EQ(run.m_wStoppedPc, 0);
    ExpectCounterAgrees(0);

    // Trace Stop ends the recording; the Trace dialog's OK starts it again on an empty trace.
    ASSERT_TRUE(Choose(kTraceStop));
    QApplication::processEvents();
    const size_t rows = trace->Rows().Rows().size();
    ASSERT_TRUE(Choose(kInstructionStep));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(trace->Rows().Rows().size(), rows);
    session_->Breaks().onTraceDialog = [](CTraceConditionDialog& dlg) {
        QTimer::singleShot(0, &dlg, &QDialog::accept);
    };
    ASSERT_TRUE(Choose(kTraceSettings));
    session_->Breaks().onTraceDialog = nullptr;
    EXPECT_TRUE(trace->Rows().Rows().empty());
    const uint16_t from = run.m_wStoppedPc;
    ASSERT_TRUE(Choose(kInstructionStep));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running; }, 10000));
    QApplication::processEvents();
    ASSERT_EQ(trace->Rows().Rows().size(), 1u);
    EXPECT_EQ(trace->Rows().Rows()[0].pc, plat::StrPrintf("%04X", unsigned(from)));

    // The registers in binary: eight digits and a B.
    registers->SetDisplayMode(kRegBinary);
    const chipinfo::ChipRegister& acc = *std::find_if(chip.m_listRegisters.begin(), chip.m_listRegisters.end(),
                                                      [](const chipinfo::ChipRegister& r) { return r.name == "ACC"; });
    const int accLine = int(&acc - chip.m_listRegisters.data());
    std::string bits;
    const int value = m->ReadRam(acc.address) & 0xFF;
    for (int b = 7; b >= 0; --b) bits += (value >> b) & 1 ? '1' : '0';
    EXPECT_NE(registers->LineText(accLine).find("= " + bits + "B"), std::string::npos) << registers->LineText(accLine);
    registers->SetDisplayMode(kRegHex);
    CheckRegisterEditing(registers, accLine, acc.address);

    // ROM: the words of the target, the address box selecting a word.
    Show(cmd::kPaneRom);
    session_->PaneRefresh(debugger::kPaneRom, 0, false);
    controls::HexEditModel& hex = rom->Editor()->Model();
    ASSERT_EQ(hex.ByteLength(), int(session_->Chip().RomSize() * 2));
    EXPECT_FALSE(hex.unavailable);
    EXPECT_EQ(hex.Data()[0] | hex.Data()[1] << 8, m->ReadCode(0) & 0xFFFF);
    rom->AddressBox()->setText("0x7FFFF");
    rom->GotoAddress();
    EXPECT_EQ(hex.caret, hex.CellCount() - 1);
    // The refresh button, a bitmap button with the refresh faces, reads the program memory again.
    auto* refresh = rom->findChild<controls::CBitButtonNL*>("RomRefresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->geometry(), QRect(315, 5, 16, 16));
    hex.Data()[0] = uint8_t(~hex.Data()[0]);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(hex.Data()[0] | hex.Data()[1] << 8, m->ReadCode(0) & 0xFFFF);
    // The Edit menu reaches the focused words: Copy once some are selected, as text.
    frame_->Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
    rom->Editor()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), rom->Editor());
    rom->Editor()->SetSelection(-1, -1, false);
    EXPECT_FALSE(Choose(cmd::kEditCopy));
    rom->Editor()->SetSelection(1, 0, false);
    ASSERT_TRUE(Choose(cmd::kEditCopy));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              plat::StrPrintf("%04X %04X", unsigned(m->ReadCode(0) & 0xFFFF), unsigned(m->ReadCode(1) & 0xFFFF)));
    ASSERT_TRUE(Choose(cmd::kEditSelectAll));
    EXPECT_EQ(std::max(hex.anchor, hex.selEnd), hex.CellCount() - 1);
    rom->Editor()->SetSelection(-1, -1, false);

    // The program listing, one line per ROM word, auto-scrolls from a middle-button press.
    Show(cmd::kPaneProgram);
    QApplication::processEvents();
    QTest::mousePress(program->viewport(), Qt::MiddleButton, {}, QPoint(20, 10));
    ASSERT_NE(controls::CWindowScroller::Live(), nullptr);
    EXPECT_TRUE(controls::CWindowScroller::Live()->Directions() & controls::kScrollVertical);
    QTest::keyClick(controls::CWindowScroller::Live(), Qt::Key_Escape);
    EXPECT_EQ(controls::CWindowScroller::Live(), nullptr);

    // Running: the program pane drops its mark, the stack and the strip read "@@".
    ASSERT_TRUE(Choose(32799));  // Go
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.monitor.running; }, 5000));
    session_->PaneRefresh(debugger::kPaneAll, 0, false);
    EXPECT_EQ(program->Model().mark(), -1);
    EXPECT_EQ(stack->StatusText().toStdString(), "ICE STKPTR = @@");
    EXPECT_EQ(stack->View()->LineText(0), "00: @@@@");
    ASSERT_TRUE(Choose(32804));  // Stop
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running; }, 5000));

    // Stop Debugging empties the program listing.
    ASSERT_GT(program->LineCount(), 0);
    ASSERT_TRUE(Choose(32803));
    EXPECT_EQ(program->LineCount(), 0);
    EXPECT_FALSE(run.m_bDebugReady);
    // Closed, the project takes its program and chip out of the panes.
    ASSERT_TRUE(Choose(cmd::kCloseProject));
    QApplication::processEvents();
    EXPECT_EQ(program->LineCount(), 0);
    EXPECT_EQ(registers->LineCount(), 0);
    EXPECT_EQ(stack->View()->LineCount(), 0);
    EXPECT_EQ(disassembly->View()->LineCount(), 0);
    EXPECT_TRUE(trace->Rows().Rows().empty());
    EXPECT_EQ(rom->Editor()->Model().ByteLength(), 0);
    EXPECT_EQ(PaneWidget<RamPane>(cmd::kPaneRam)->Tabs()->count(), 0);
}

// View > Trace: the trace as a text window of the MDI area, one line per row of the Trace pane with
// the row's number in the margin, filled also while the pane is hidden; a double-click marks the
// line and its source line and takes both marks off again; printed and searched from the menus.
TEST_F(DebugPanesTest, TraceTextWindowShowsThePaneRows) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    p->m_bTraceFields = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(Choose(cmd::kBuild));
    debugger::CRunControl& run = session_->Run();
    ASSERT_TRUE(run.m_bDebugReady);
    auto* trace = PaneWidget<TracePane>(cmd::kPaneTrace);
    ASSERT_NE(trace, nullptr);
    Show(cmd::kPaneTrace);

    ASSERT_TRUE(Choose(kViewTraceText));
    TraceTextView* text = ShowTraceText(&frame_->Window());
    ASSERT_NE(text, nullptr);
    QApplication::processEvents();
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(kViewTraceText)->isChecked());
    EXPECT_EQ(text->LineCount(), 0);

    auto step = [&] {
        ASSERT_TRUE(Choose(kInstructionStep));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running; }, 10000));
        QApplication::processEvents();
    };
    // The text's SOURCE part is the line as its file holds it, indentation kept; the pane's cell
    // is trimmed.
    int indented = 0;
    auto asWritten = [&](TraceRow row) {
        if (row.path.empty()) return row;
        std::ifstream file(row.path);
        std::string line;
        for (int k = 0; k <= row.line && std::getline(file, line); ++k) {}
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line != row.source) ++indented;
        row.source = line;
        return row;
    };
    auto expectRows = [&] {
        const std::vector<TraceRow>& rows = trace->Rows().Rows();
        ASSERT_EQ(text->LineCount(), int(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(text->LineText(int(i)), TraceTextLine(asWritten(rows[i]), p->m_bTraceFields, true));
            EXPECT_EQ(text->NumberText(int(i)), trace->Rows().Number(i));
        }
    };
    for (int i = 0; i < 4; ++i) {
        step();
        expectRows();
    }
    ASSERT_EQ(text->LineCount(), 4);
    EXPECT_EQ(text->LineText(0).substr(0, 4), trace->Rows().Rows()[0].pc);
    EXPECT_GT(indented, 0) << "the steps reach an indented source line";

    // The pane hidden: the window still gets the new rows, read for it.
    frame_->Pane(cmd::kPaneTrace)->hide();
    QApplication::processEvents();
    step();
    EXPECT_EQ(text->LineCount(), 5);
    expectRows();
    Show(cmd::kPaneTrace);
    EXPECT_EQ(trace->Rows().Rows().size(), 5u);

    // Double-click: the line and its source line get the trace mark; a second takes both off.
    const TraceRow& row = trace->Rows().Rows()[1];
    ASSERT_FALSE(row.path.empty());
    // The SOURCE cells come from the program's file-line cache.
    const project::FILELIBENTRY* cached = project::FileLib().Load(row.path);
    ASSERT_NE(cached, nullptr);
    EXPECT_GE(cached->uses, 2) << "the trace reads the file through the cache";
    ASSERT_LT(size_t(row.line), cached->lines.size());
    EXPECT_EQ(row.source, cached->lines[size_t(row.line)]);
    auto doubleClick = [&](int line) {
        const int y = (line - text->View().TopLine()) * text->View().GetRowHeight() + text->View().GetRowHeight() / 2;
        QTest::mouseDClick(text->viewport(), Qt::LeftButton, {}, QPoint(text->View().GetSelectionMarginWidth() + 4, y));
        QApplication::processEvents();
    };
    doubleClick(1);
    EXPECT_TRUE(text->IsMarked(1));
    SourceView* source = frame_->Sources().ActiveSourceView();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Path(), row.path);
    EXPECT_TRUE(source->Buffer().GetLineFlags(row.line) & editor::LineMarkTrace);
    // The mark stays with its record at the next stop.
    step();
    EXPECT_TRUE(text->IsMarked(1));
    doubleClick(1);
    EXPECT_FALSE(text->IsMarked(1));
    EXPECT_FALSE(source->Buffer().GetLineFlags(row.line) & editor::LineMarkTrace);

    // Print from the File menu is there for the window; it prints to a file here.
    QMdiArea* mdi = frame_->MdiArea();
    for (QMdiSubWindow* w : mdi->subWindowList())
        if (w->isAncestorOf(text)) mdi->setActiveSubWindow(w);
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(cmd::kFilePrint)->isEnabled());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir_ / "trace.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf));
    EXPECT_EQ(text->PrintTo(printer), 1);
    EXPECT_TRUE(plat::FileExists(pdf));

    // The window splits: the box at the top of its vertical bar dragged down makes a second pane of
    // the same trace. After the next stop the pane the user works in shows the newest record, the
    // other stays where it was; a mark made in one shows in both; the divider dragged to the
    // bottom edge takes the lower pane away again.
    QMdiSubWindow* child = nullptr;
    for (QMdiSubWindow* w : mdi->subWindowList())
        if (w->isAncestorOf(text)) child = w;
    ASSERT_NE(child, nullptr);
    child->showNormal();
    child->resize(600, 400);
    auto* splitter = dynamic_cast<editorui::CSplitterWnd*>(child->widget());
    ASSERT_NE(splitter, nullptr);
    auto drag = [&](const char* name, int y) {
        auto* handle = splitter->findChild<QWidget*>(name);
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(handle->isVisible()) << name;
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        const QPoint to = handle->mapFrom(splitter, QPoint(100, y));
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    };
    drag("RowSplitBox", splitter->height() / 2);
    ASSERT_EQ(splitter->RowCount(), 2);
    EXPECT_EQ(splitter->GetPane(0, 0), text);
    auto* lower = dynamic_cast<TraceTextView*>(splitter->GetPane(1, 0));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(&lower->Buffer(), &text->Buffer());
    EXPECT_EQ(lower->NumberText(2), text->NumberText(2));
    text->View().ScrollToTopLine(0);
    lower->setFocus();
    QApplication::processEvents();
    step();
    const int count = text->LineCount();
    ASSERT_EQ(count, lower->LineCount());
    EXPECT_EQ(lower->View().GetCursorPos().y, count - 1);
    EXPECT_LE(lower->View().TopLine(), count - 1);
    EXPECT_GT(lower->View().TopLine() + lower->View().GetVisibleLineCount(), count - 1);
    EXPECT_EQ(text->View().TopLine(), 0);
    EXPECT_EQ(ShowTraceText(&frame_->Window()), lower);
    lower->ToggleMark(0);
    EXPECT_TRUE(text->IsMarked(0));
    lower->ToggleMark(0);
    drag("RowDivider", splitter->height() - 2);
    EXPECT_EQ(splitter->RowCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), text);
    EXPECT_EQ(ShowTraceText(&frame_->Window()), text);

    // Find from the Edit menu selects the text in the window; copy and select all are there,
    // editing is not.
    frame_->Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
    text->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), text);
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(cmd::kEditSelectAll)->isEnabled());
    EXPECT_FALSE(frame_->Action(cmd::kEditPaste)->isEnabled());
    EXPECT_FALSE(frame_->Action(cmd::kEditCut)->isEnabled());
    const std::string wanted = text->LineText(2).substr(0, 9);  // PC and CODE of the third line
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<editorui::CFindTextDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->FindWhat()->setEditText(QString::fromStdString(wanted));
        dlg->OnFindNext();
        dlg->reject();
        answered = true;
    });
    ASSERT_TRUE(Choose(cmd::kEditFind));
    EXPECT_TRUE(answered);
    std::u16string selected;
    text->View().GetSelectedText(selected);
    EXPECT_EQ(plat::Utf16ToUtf8(selected), wanted);
    EXPECT_EQ(text->LineText(text->View().GetCursorPos().y).substr(0, 9), wanted);

    // Reset empties the window with the pane; closing it leaves View > Trace unchecked.
    session_->Trace().onTraceReset();
    EXPECT_EQ(text->LineCount(), 0);
    for (QMdiSubWindow* w : mdi->subWindowList())
        if (w->isAncestorOf(text)) w->close();
    QApplication::processEvents();
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(kViewTraceText)->isChecked());
}

// The project settings' Debug Option page shows the project's debug options, the chip's memories
// and the target, and OK brings what the user changed into the project.
TEST_F(DebugPanesTest, DebugOptionPageEditsTheDebugOptions) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(frame_->BuildChip().m_nEepromSize, 0u);
    p->m_bDownLoadEEPROM = 1;
    p->m_bTraceFields = {1, 0, 1, 1, 0, 0, 0, 0, 1, 0};
    const auto fields = p->m_bTraceFields;
    auto withPage = [&](std::function<void(QDialog*, CDebugOptionPage*)> answer) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* page = d->findChild<CDebugOptionPage*>("DebugOptionPage");
            ASSERT_NE(page, nullptr);
            auto* tabs = d->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            tabs->setCurrentWidget(page);
            QApplication::processEvents();
            answer(d, page);
            answered = true;
        });
        ASSERT_TRUE(Choose(cmd::kProjectSettings));
        EXPECT_TRUE(answered);
    };

    withPage([&](QDialog* d, CDebugOptionPage* page) {
        // A chip without EEPROM: the box is cleared and disabled though the project had it set.
        EXPECT_FALSE(page->Check(1274)->isEnabled());
        EXPECT_FALSE(page->Check(1274)->isChecked());
        EXPECT_FALSE(page->Check(1352)->isEnabled()) << "no voice ROM either";
        // The simulator is there: the mode group shows the frame's mode.
        EXPECT_FALSE(page->ModeGroup()->isHidden());
        EXPECT_TRUE(page->Radio(1137)->isChecked());
        EXPECT_TRUE(page->Radio(1135)->isChecked()) << "the connection in use";
        // No target yet: the trace fields as the project keeps them, the instruction always on.
        const std::pair<int, bool> boxes[] = {{1102, true},  {1103, false}, {1104, true},
                                              {1105, true}, {1110, true},  {1111, false}};
        for (auto [id, checked] : boxes) EXPECT_EQ(page->Check(id)->isChecked(), checked) << id;
        EXPECT_FALSE(page->Check(1104)->isEnabled());
        EXPECT_EQ(page->Check(1104)->text().toStdString(), "deassembled instruction (&INSTR)");
        EXPECT_TRUE(page->Check(1103)->isEnabled());
        EXPECT_TRUE(page->Radio(1101)->isChecked());
        page->Radio(1112)->setChecked(true);
        page->Check(1319)->setChecked(false);
        page->Check(1103)->setChecked(true);
        d->reject();
    });
    EXPECT_EQ(p->m_nSteppingCmd, 0) << "Cancel changes nothing";
    EXPECT_EQ(p->m_bRunToMainAfterBuild, 1);
    EXPECT_EQ(p->m_bTraceFields, fields);

    withPage([&](QDialog* d, CDebugOptionPage* page) {
        page->Check(1103)->setChecked(true);
        page->Check(1111)->setChecked(true);
        d->accept();
    });
    auto chosen = fields;
    chosen[1] = chosen[9] = 1;
    EXPECT_EQ(p->m_bTraceFields, chosen);

    // On the simulator the trace records every field: the boxes offer no choice and OK keeps the
    // project's fields.
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().monitor.connected);
    withPage([&](QDialog* d, CDebugOptionPage* page) {
        for (int id : {1102, 1103, 1104, 1105, 1110, 1111}) {
            EXPECT_FALSE(page->Check(id)->isEnabled()) << id;
            EXPECT_FALSE(page->Check(id)->isChecked()) << id;
        }
        page->Radio(1112)->setChecked(true);
        page->Check(1319)->setChecked(false);
        page->Check(1355)->setChecked(true);
        page->Check(1019)->setChecked(true);
        page->Check(1143)->setChecked(false);
        d->accept();
    });
    EXPECT_EQ(p->m_nSteppingCmd, 1);
    EXPECT_EQ(p->m_bRunToMainAfterBuild, 0);
    EXPECT_EQ(p->m_bIgnoreChangeWhenDebugging, 1);
    EXPECT_EQ(p->m_bDisplayHexValue, 1);
    EXPECT_EQ(p->m_bDetectStackOverflow, 0);
    EXPECT_EQ(p->m_bDownLoadEEPROM, 0);
    EXPECT_EQ(p->m_bTraceFields, chosen);
    EXPECT_EQ(frame_->Settings().m_nExecMode, 0);

    // The mode group binds the other target; going to the simulator warns about releases.
    withPage([&](QDialog* d, CDebugOptionPage* page) {
        page->Radio(1139)->setChecked(true);
        d->accept();
    });
    EXPECT_EQ(frame_->Settings().m_nExecMode, 1);
    messages_.Clear();
    withPage([&](QDialog* d, CDebugOptionPage* page) {
        EXPECT_TRUE(page->Radio(1139)->isChecked());
        page->Radio(1137)->setChecked(true);
        d->accept();
    });
    EXPECT_EQ(frame_->Settings().m_nExecMode, 0);
    // (The emulator's status poll may have had its say in between.)
    const std::vector<std::string> said = messages_.texts();
    EXPECT_NE(std::find(said.begin(), said.end(), "Warning! Simulator cannot be used to release .COD!"), said.end())
        << ::testing::PrintToString(said);
}

// The USB ICE's option bytes, as a stand-in for it answers them.
class UsbIceStandIn : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    uint8_t first = 0;
    int reads = 0;
    int32_t ReadResourceOption(int32_t length, char* buffer) override {
        ++reads;
        for (int32_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(first + i);
        return 1;
    }
};

// The EV option pane, from the View menu: the USB ICE's 128 option bytes, read when the pane is
// shown and on every refresh while it is visible; other targets are never asked.
// A chip whose encoder library is on the tool path keeps its program encoded in the target: the
// debugger's reads of program memory give the program, decoded by the library.
TEST_F(DebugPanesTest, AnEncodedChipsProgramMemoryIsReadDecoded) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    hw::CMachine* m = session_->Target();
    ASSERT_NE(m, nullptr);
    std::vector<uint16_t> raw(16);
    m->UploadCode(static_cast<int32_t>(raw.size()), reinterpret_cast<char*>(raw.data()));
    session_->Watches().Watch();
    debugger::TargetMemory& memory = session_->Memory();
    for (bool encoded : {false, true}) {
        SCOPED_TRACE(encoded);
        // The stand-in encoder of QX48C10 turns each word with 5A5AH.
        const std::string path = bltest::BinDir() + (encoded ? ";" + std::string(BL_TEST_DIR) + "/idebuild_encoder" : "");
        bltest::ScopedEnv tools("QXBIN", path.c_str());
        memory.InvalidateRomCache();
        std::vector<uint16_t> read(raw.size());
        ASSERT_TRUE(memory.ReadRomRange(static_cast<int>(read.size()), 0, read.data()));
        for (size_t i = 0; i < raw.size(); ++i)
            EXPECT_EQ(read[i], encoded ? raw[i] ^ 0x5A5A : raw[i]) << i;
    }
}

TEST_F(DebugPanesTest, EvOptionPaneReadsTheUsbIceOnly) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    QDockWidget* dock = frame_->Pane(cmd::kPaneEvOption);
    ASSERT_NE(dock, nullptr);
    auto* pane = dynamic_cast<EvOptionPane*>(dock->widget());
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(dock->isVisible()) << "shown by its command only";
    controls::HexEditModel& hex = pane->Editor()->Model();
    EXPECT_EQ(hex.ByteLength(), 128);

    // The simulator is no USB ICE: the bytes stay as they were.
    ASSERT_TRUE(Choose(cmd::kPaneEvOption));
    QApplication::processEvents();
    ASSERT_TRUE(dock->isVisible());
    EXPECT_EQ(pane->ReadFromIce(), 0);
    EXPECT_EQ(hex.Data()[5], 0);

    std::unique_ptr<UsbIceStandIn> ice;
    session_->Connection().wrapTarget = [&ice](hw::CMachine* bound) -> hw::CMachine* {
        if (!ice) {
            ice = std::make_unique<UsbIceStandIn>(bound);
            ice->kind = hw::kKindUsbIce;
            ice->first = 0x40;
        }
        return ice.get();
    };
    // Shown again: read at once.
    ASSERT_TRUE(Choose(cmd::kPaneEvOption));
    QApplication::processEvents();
    ASSERT_FALSE(dock->isVisible());
    ASSERT_TRUE(Choose(cmd::kPaneEvOption));
    QApplication::processEvents();
    ASSERT_TRUE(ice);
    EXPECT_GE(ice->reads, 1);
    EXPECT_EQ(hex.Data()[0], 0x40);
    EXPECT_EQ(hex.Data()[127], uint8_t(0x40 + 127));
    // Any refresh while visible reads again; none while hidden.
    ice->first = 0x10;
    session_->PaneRefresh(debugger::kPaneRegisters, 0, false);
    EXPECT_EQ(hex.Data()[0], 0x10);
    ASSERT_TRUE(Choose(cmd::kPaneEvOption));
    QApplication::processEvents();
    const int reads = ice->reads;
    session_->PaneRefresh(debugger::kPaneAll, 0, false);
    EXPECT_EQ(ice->reads, reads);
    session_->Connection().wrapTarget = nullptr;
}

// The data-memory reads a target is asked for, in order.
class ReadRecorder : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    std::vector<int32_t> reads;
    int32_t ReadRam(int32_t address) override {
        reads.push_back(address);
        return RelayMachine::ReadRam(address);
    }
};

// The registers pane reads the chip's read sequence (0AH, then 0BH for the sample chip) before the
// other registers, and each register as often as the tool-chain file's repeat-read count for the
// chip asks; the lines show what was read.
TEST_F(DebugPanesTest, RegistersAreReadInTheChipsOrderAndAsOftenAsItAsks) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    chipinfo::AddRegisterLayout("qx48c10", 2);
    ASSERT_NO_FATAL_FAILURE(BuildAndStepTheSample());
    Show(cmd::kPaneRegister);
    const chipinfo::CChipInfo& chip = frame_->BuildChip();
    ASSERT_EQ(chip.m_nRegisterLayout, 2);
    ASSERT_EQ(chip.m_arrRegReadSeq.size(), 2u);
    ASSERT_EQ(chip.m_arrRegReadSeq[0].m_wAddr, 0x0A);
    ASSERT_EQ(chip.m_arrRegReadSeq[1].m_wAddr, 0x0B);

    std::unique_ptr<ReadRecorder> recorder;
    session_->Connection().wrapTarget = [&recorder](hw::CMachine* bound) -> hw::CMachine* {
        if (!recorder) recorder = std::make_unique<ReadRecorder>(bound);
        return recorder.get();
    };
    session_->Target();
    ASSERT_TRUE(recorder);
    auto* registers = PaneWidget<RegistersPane>(cmd::kPaneRegister);
    ASSERT_NE(registers, nullptr);
    recorder->reads.clear();
    ASSERT_EQ(registers->Refresh(), 1);
    std::vector<int32_t> expected = {0x0A, 0x0A, 0x0B, 0x0B};
    for (const chipinfo::ChipRegister& r : chip.m_listRegisters)
        if (r.address != 0x0A && r.address != 0x0B) expected.insert(expected.end(), {r.address, r.address});
    EXPECT_EQ(recorder->reads, expected);
    int width = 0;
    for (const chipinfo::ChipRegister& r : chip.m_listRegisters) width = std::max(width, int(r.name.size()));
    for (size_t i = 0; i < chip.m_listRegisters.size(); ++i)
        EXPECT_EQ(registers->LineText(int(i)),
                  RegisterLine(chip.m_listRegisters[i], width, kRegHex,
                               uint8_t(session_->Target()->ReadRam(chip.m_listRegisters[i].address)), true));
    session_->Connection().wrapTarget = nullptr;
    chipinfo::ClearRegisterLayouts();
}

// A register line is drawn in its colours: the bracketed address in the editor's comment colour,
// the name in the text colour, and only the text after "=" red once the value changed since the
// last refresh.
TEST_F(DebugPanesTest, ARegisterLineShowsItsAddressInTheCommentColourAndAChangedValueRed) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_NO_FATAL_FAILURE(BuildAndStepTheSample());
    Show(cmd::kPaneRegister);
    auto* registers = PaneWidget<RegistersPane>(cmd::kPaneRegister);
    ASSERT_NE(registers, nullptr);
    // Wide enough for a whole line.
    registers->setMinimumWidth(600);
    const chipinfo::CChipInfo& chip = frame_->BuildChip();
    const auto acc = std::find_if(chip.m_listRegisters.begin(), chip.m_listRegisters.end(),
                                  [](const chipinfo::ChipRegister& r) { return r.name == "ACC"; });
    ASSERT_NE(acc, chip.m_listRegisters.end());
    const int accLine = int(acc - chip.m_listRegisters.begin());
    const int otherLine = accLine == 0 ? 1 : 0;
    hw::CMachine* m = session_->Target();
    m->WriteRam(int32_t(acc->address), 0x11);
    ASSERT_EQ(registers->Refresh(), 1);
    ASSERT_EQ(registers->Refresh(), 1);
    ASSERT_FALSE(registers->Model().red(accLine));
    m->WriteRam(int32_t(acc->address), 0x22);
    ASSERT_EQ(registers->Refresh(), 1);
    ASSERT_TRUE(registers->Model().red(accLine));
    ASSERT_FALSE(registers->Model().red(otherLine));
    registers->selectionModel()->clear();
    registers->clearFocus();
    QApplication::processEvents();
    const QImage image = registers->viewport()->grab().toImage();

    // The columns of a line: the name, the bracketed address and the value after "=".
    const int margin = registers->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, registers) + 1;
    struct Columns {
        QRect name, address, value;
    };
    auto columns = [&](int line) {
        const QRect row = registers->visualRect(registers->Model().index(line));
        const QString text = QString::fromStdString(registers->LineText(line));
        const QFontMetrics fm = registers->fontMetrics();
        auto x = [&](qsizetype n) { return row.left() + margin + fm.horizontalAdvance(text.left(n)); };
        const qsizetype open = text.indexOf('['), close = text.indexOf(']'), equals = text.indexOf('=');
        const qsizetype name = text.indexOf(' ');
        return Columns{QRect(QPoint(x(0), row.top()), QPoint(x(name) - 1, row.bottom())),
                       QRect(QPoint(x(open), row.top()), QPoint(x(close + 1) - 1, row.bottom())),
                       QRect(QPoint(x(equals + 1), row.top()), QPoint(x(text.size()) - 1, row.bottom()))};
    };
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    auto reddish = [](QColor c) { return c.red() - c.green() > 60; };
    auto any = [&](const QRect& r, auto test) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && test(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    // The darkest grey of a region: the colour its glyphs are drawn in (edges blend with the
    // background, the strokes' middles do not).
    auto darkest = [&](const QRect& r) { return DarkestGrey(image, r); };
    const QColor comment = QColor::fromRgb(editor::ColorRefToRgb(editor::GetCategoryColor(7) & 0xFFFFFF));
    const QColor text = QColor::fromRgb(editor::ColorRefToRgb(editor::GetCategoryColor(2) & 0xFFFFFF));
    ASSERT_GT(qGray(comment.rgb()) - qGray(text.rgb()), 60) << "the sample colours differ";
    const Columns changed = columns(accLine), same = columns(otherLine);
    ASSERT_LE(changed.value.right(), image.width()) << "the pane shows the whole line";
    EXPECT_TRUE(any(changed.value, red)) << "the changed value is red";
    EXPECT_FALSE(any(changed.name, reddish)) << "the name is not";
    EXPECT_FALSE(any(changed.address, reddish)) << "nor the address";
    EXPECT_FALSE(any(same.value, reddish)) << "an unchanged value is not red";
    for (const Columns& c : {changed, same}) {
        EXPECT_NEAR(darkest(c.address), qGray(comment.rgb()), 30) << "the address in the comment colour";
        EXPECT_NEAR(darkest(c.name), qGray(text.rgb()), 40) << "the name in the text colour";
    }
    EXPECT_NEAR(darkest(same.value), qGray(text.rgb()), 40) << "an unchanged value in the text colour";
}

// The program pane draws a line's code word in the comment colour and the rest in the text
// colour; the stack pane draws the level at the stack pointer in the stack colour, with the stack
// arrow in its margin and no band behind it.
TEST_F(DebugPanesTest, ProgramAndStackLinesTakeTheEditorsColours) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_NO_FATAL_FAILURE(BuildAndStepTheSample());
    auto colour = [](int category) {
        return QColor::fromRgb(editor::ColorRefToRgb(editor::GetCategoryColor(category) & 0xFFFFFF));
    };
    const auto darkest = &DarkestGrey;
    auto any = [](const QImage& image, const QRect& r, auto test) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && test(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    const QColor comment = colour(7), text = colour(2), stack = colour(26);
    ASSERT_GT(qGray(comment.rgb()) - qGray(text.rgb()), 60) << "the sample colours differ";

    Show(cmd::kPaneProgram);
    auto* program = PaneWidget<ProgramPane>(cmd::kPaneProgram);
    ASSERT_NE(program, nullptr);
    program->setMinimumWidth(500);
    program->selectionModel()->clear();
    program->clearFocus();
    QApplication::processEvents();
    const int mark = program->Model().mark();
    const int line = mark == 0 ? 1 : 0;  // a line off the yellow band
    const std::string raw = program->LineText(line);
    ASSERT_EQ(std::count(raw.begin(), raw.end(), '\t'), 2) << raw;
    const QImage image = program->viewport()->grab().toImage();
    const QRect row = program->visualRect(program->Model().index(line));
    const int margin = program->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, program) + 1;
    QString shown = QString::fromStdString(raw);
    const qsizetype tab1 = shown.indexOf('\t'), tab2 = shown.indexOf('\t', tab1 + 1);
    shown.replace('\t', "    ");
    const QFontMetrics fm = program->fontMetrics();
    auto x = [&](qsizetype n) { return row.left() + margin + fm.horizontalAdvance(shown.left(n)); };
    const QRect address(QPoint(x(0), row.top()), QPoint(x(tab1) - 1, row.bottom()));
    const QRect word(QPoint(x(tab1 + 4), row.top()), QPoint(x(tab2 + 3) - 1, row.bottom()));
    const QRect instruction(QPoint(x(tab2 + 6), row.top()), QPoint(x(shown.size()) - 1, row.bottom()));
    EXPECT_NEAR(darkest(image, word), qGray(comment.rgb()), 30) << "the code word in the comment colour: " << raw;
    EXPECT_NEAR(darkest(image, address), qGray(text.rgb()), 40) << "the address in the text colour";
    EXPECT_NEAR(darkest(image, instruction), qGray(text.rgb()), 40) << "the instruction in the text colour";

    Show(cmd::kPaneStack);
    auto* pane = PaneWidget<StackPane>(cmd::kPaneStack);
    ASSERT_NE(pane, nullptr);
    TextLinesView* view = pane->View();
    ASSERT_GE(view->LineCount(), 2);
    view->setMinimumWidth(300);
    view->selectionModel()->clear();
    view->clearFocus();
    view->Model().SetMark(0);  // as a refresh marks the level below a stack pointer of 1
    QApplication::processEvents();
    const QImage lines = view->viewport()->grab().toImage();
    const QRect top = view->visualRect(view->Model().index(0)), next = view->visualRect(view->Model().index(1));
    auto near = [](QColor want) {
        return [want](QColor c) {
            return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                   std::abs(c.blue() - want.blue()) < 40;
        };
    };
    auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    const QRect topText(top.left() + 23, top.top(), top.width() - 23, top.height());
    const QRect nextText(next.left() + 23, next.top(), next.width() - 23, next.height());
    EXPECT_TRUE(any(lines, topText, near(stack))) << "the top level in the stack colour";
    EXPECT_FALSE(any(lines, nextText, near(stack))) << "the others not";
    EXPECT_FALSE(any(lines, topText, yellow)) << "no band behind it";
    const QRect arrow(top.left(), top.top(), 23, top.height()), none(next.left(), next.top(), 23, next.height());
    auto green = [](QColor c) { return c.green() > 120 && c.red() < 60 && c.blue() < 60; };
    EXPECT_TRUE(any(lines, arrow, green)) << "the stack arrow in the margin";
    EXPECT_FALSE(any(lines, none, green));
}

// A chip whose code is stored encoded (its encoder module on the tool path): the build encodes the
// task file and the chip holds the encoded words, yet the Disassembly listing and the ROM words the
// Program and ROM panes show are the program's own, as a build without the encoder gives them.
TEST_F(DebugPanesTest, AnEncodedProgramShowsItsOwnInstructions) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    auto build = [&](const std::string& toolPath, std::vector<std::string>* listing, std::vector<uint16_t>* rom) {
        bltest::ScopedEnv bin("QXBIN", toolPath.c_str());
        ASSERT_TRUE(Choose(cmd::kRebuildAll));
        ASSERT_TRUE(session_->Run().m_bDebugReady) << ::testing::PrintToString(messages_.texts());
        QApplication::processEvents();
        auto* disassembly = PaneWidget<DisassemblyPane>(cmd::kPaneDisassembly);
        ASSERT_NE(disassembly, nullptr);
        for (int i = 0; i < disassembly->View()->Model().rowCount(); ++i) listing->push_back(disassembly->View()->LineText(i));
        DebugPaneHub* hub = PaneHubOf(&frame_->Window());
        ASSERT_NE(hub, nullptr);
        session_->Watches().Watch();
        for (uint32_t a = 0; a < 16; ++a) {
            rom->push_back(hub->RomWord(a));
            EXPECT_EQ(session_->Memory().GetRomWord(a), rom->back()) << a;
        }
    };
    {
        bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    }
    std::vector<std::string> plainListing, encodedListing;
    std::vector<uint16_t> plainRom, encodedRom;
    build(bltest::BinDir(), &plainListing, &plainRom);
    ASSERT_FALSE(plainListing.empty());
    build(bltest::BinDir() + ";" + std::string(BL_TEST_DIR) + "/idebuild_encoder", &encodedListing, &encodedRom);
    // The chip really holds other words than the program's.
    EXPECT_EQ(uint16_t(session_->Target()->ReadCode(0)), uint16_t(plainRom[0] ^ 0x5A5A));
    EXPECT_EQ(encodedListing, plainListing);
    EXPECT_EQ(encodedRom, plainRom);
}

// A build brings the Disassembly listing of the new program at once only when the project asks
// for the project listing; otherwise the pane stays empty until the program stops.
TEST_F(DebugPanesTest, TheListingFollowsABuildWhenTheProjectAsksForIt) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    p->m_bEnterDebugModeAfterBuild = 0;
    auto* disassembly = PaneWidget<DisassemblyPane>(cmd::kPaneDisassembly);
    ASSERT_NE(disassembly, nullptr);
    for (int asked : {0, 1}) {
        SCOPED_TRACE(asked);
        p->m_bGenDisassembly = asked;
        ASSERT_TRUE(Choose(cmd::kRebuildAll));
        QApplication::processEvents();
        EXPECT_EQ(disassembly->View()->Model().rowCount() > 0, asked == 1);
    }
}

// Edit's Find and Find Next reach the trace rows while the pane has the focus; Shift+F3 finds
// backwards.
void DebugPanesTest::CheckTraceFind(TracePane* trace) {
    const std::vector<TraceRow>& rows = trace->Rows().Rows();
    ASSERT_GE(rows.size(), 4u);
    frame_->Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
    trace->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), trace);
    auto find = [&](const std::string& text, bool wholeWord) {
        trace->onFindDialog = [&](TraceFindDialog& dlg) {
            EXPECT_EQ(bltest::LiteralAmpersands(&dlg), QStringList());
            // Find Next only with a text to look for.
            auto* next = dlg.findChild<QPushButton*>("FindNext");
            ASSERT_NE(next, nullptr);
            dlg.FindWhat()->setEditText(QString());
            EXPECT_FALSE(next->isEnabled());
            dlg.FindWhat()->setEditText(QString::fromStdString(text));
            EXPECT_TRUE(next->isEnabled());
            dlg.WholeWord()->setChecked(wholeWord);
            dlg.MatchCase()->setChecked(false);
            QTimer::singleShot(0, &dlg, &QDialog::accept);
        };
        ASSERT_TRUE(Choose(cmd::kEditFind));
        trace->onFindDialog = nullptr;
        // The text found heads the find box's history.
        EXPECT_EQ(frame_->Services().find->FindText(), text);
        // The window active again (the offscreen platform leaves that to the test), the pane has
        // the focus that Find gave it.
        frame_->Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
        EXPECT_EQ(QApplication::focusWidget(), trace);
    };
    auto row = [&] { return trace->currentIndex().row(); };

    // The PC of one row: found, Find Next wraps back to it, Find Previous finds nothing before it.
    find(rows[2].pc, false);
    EXPECT_EQ(row(), 2);
    ASSERT_TRUE(Choose(cmd::kEditRepeat));
    EXPECT_EQ(row(), 2);
    QTest::keyClick(trace, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(row(), 2);
    // "00" starts every PC: Find takes the selected row, Find Next the one after, F3 at the last
    // row wraps to the first, Shift+F3 goes back.
    find("00", false);
    EXPECT_EQ(row(), 2);
    ASSERT_TRUE(Choose(cmd::kEditRepeat));
    EXPECT_EQ(row(), 3);
    QTest::keyClick(trace, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(row(), 2);
    trace->selectRow(int(rows.size()) - 1);
    QTest::keyClick(trace, Qt::Key_F3);
    EXPECT_EQ(row(), 0);
    // The options come back the next time.
    EXPECT_EQ(editor::LoadFindOptions().wholeWord, false);
    find(rows[1].pc.substr(1), true);
    EXPECT_EQ(row(), 0) << "half a PC is not a whole word: the selection stays";
    EXPECT_EQ(editor::LoadFindOptions().wholeWord, true);
}

// Typing over a register's value writes it to the target on Enter, Up and Down.
void DebugPanesTest::CheckRegisterEditing(RegistersPane* registers, int accLine, uint32_t accAddress) {
    hw::CMachine* m = session_->Target();
    Show(cmd::kPaneRegister);
    registers->setFocus();
    auto valueColumn = [&](int line) { return int(registers->LineText(line).rfind('=')) + 2; };

    // Hexadecimal: two digits typed at the value, Enter writes them and moves to the next line.
    m->WriteRam(int32_t(accAddress), 0);
    ClickAt(registers, accLine, valueColumn(accLine));
    ASSERT_EQ(registers->CaretLine(), accLine);
    ASSERT_EQ(registers->CaretColumn(), valueColumn(accLine));
    QTest::keyClicks(registers, "5a");
    EXPECT_NE(registers->LineText(accLine).find("= 5AH"), std::string::npos) << registers->LineText(accLine);
    EXPECT_EQ(m->ReadRam(int32_t(accAddress)) & 0xFF, 0) << "written before Enter";
    QTest::keyClick(registers, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m->ReadRam(int32_t(accAddress)) & 0xFF, 0x5A);
    EXPECT_EQ(registers->CaretLine(), std::min(accLine + 1, registers->LineCount() - 1));
    EXPECT_EQ(registers->CaretColumn(), 0);
    EXPECT_FALSE(registers->Model().red(accLine)) << "a value the user wrote is not a change of the program's";

    // A third digit and a letter that is not hexadecimal change nothing.
    ClickAt(registers, accLine, valueColumn(accLine) + 2);
    const std::string before = registers->LineText(accLine);
    QTest::keyClicks(registers, "7G");
    EXPECT_EQ(registers->LineText(accLine), before);

    // Down on an unchanged line writes the shown value back.
    m->WriteRam(int32_t(accAddress), 0x11);
    ClickAt(registers, accLine, 0);
    QTest::keyClick(registers, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(m->ReadRam(int32_t(accAddress)) & 0xFF, 0x5A);
    EXPECT_EQ(registers->CaretLine(), std::min(accLine + 1, registers->LineCount() - 1));

    // Decimal: "F" overwrites a digit, the digits before it are the value; Up moves up.
    registers->SetDisplayMode(kRegDecimal);
    ClickAt(registers, accLine, valueColumn(accLine));
    QTest::keyClicks(registers, "3F");
    QTest::keyClick(registers, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(m->ReadRam(int32_t(accAddress)) & 0xFF, 3);
    EXPECT_EQ(registers->CaretLine(), std::max(accLine - 1, 0));
    // Above 255 a byte cannot hold it: nothing is written and the line shows the register again.
    ClickAt(registers, accLine, valueColumn(accLine));
    QTest::keyClicks(registers, "999");
    QTest::keyClick(registers, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m->ReadRam(int32_t(accAddress)) & 0xFF, 3);
    EXPECT_NE(registers->LineText(accLine).find("= 3 "), std::string::npos) << registers->LineText(accLine);

    // Binary: eight digits.
    registers->SetDisplayMode(kRegBinary);
    ClickAt(registers, accLine, valueColumn(accLine));
    QTest::keyClicks(registers, "10000001");
    QTest::keyClick(registers, Qt::Key_Enter);
    QApplication::processEvents();
    EXPECT_EQ(m->ReadRam(int32_t(accAddress)) & 0xFF, 0x81);
    registers->SetDisplayMode(kRegHex);

    // A register the chip does not let the pane edit takes no digits.
    const chipinfo::CChipInfo& chip = frame_->BuildChip();
    for (size_t i = 0; i < chip.m_listRegisters.size(); ++i) {
        if (chip.m_listRegisters[i].address != 8) continue;
        const int line = int(i);
        const std::string text = registers->LineText(line);
        ClickAt(registers, line, valueColumn(line));
        QTest::keyClicks(registers, "77");
        QTest::keyClick(registers, Qt::Key_Return);
        EXPECT_EQ(registers->LineText(line), text);
    }
}

} // namespace

namespace {

// A USB ICE in emulation as its trace looks: two bytes of program counter a record, packed.
class UsbIceTraceStandIn : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    std::vector<uint16_t> pcs;
    void ReadTracePointers(uint16_t* count, uint16_t* pointer) override {
        if (count) *count = uint16_t(pcs.size());
        if (pointer) *pointer = uint16_t(pcs.size());
    }
    int32_t ReadTraceRecords(int32_t index, int32_t count, char* buffer) override {
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t pc = pcs[size_t(index + i)];
            buffer[2 * i] = char(pc & 0xFF);
            buffer[2 * i + 1] = char(pc >> 8);
        }
        return 1;
    }
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override {
        const int32_t r = RelayMachine::ReadConnectStatus(out);
        out->traceStatus = 0;
        return r;
    }
};

} // namespace

// On the USB ICE in emulation each trace record is a program counter: the rows show the counters
// in order, with no data byte.
TEST_F(DebugPanesTest, UsbIceTraceRowsAreTheRecordedCounters) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_NE(p, nullptr);
    p->m_bTraceFields = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady);
    auto* trace = PaneWidget<TracePane>(cmd::kPaneTrace);
    ASSERT_NE(trace, nullptr);
    Show(cmd::kPaneTrace);
    trace->ResetTrace();

    std::unique_ptr<UsbIceTraceStandIn> ice;
    session_->Connection().wrapTarget = [&ice](hw::CMachine* bound) -> hw::CMachine* {
        if (!ice) {
            ice = std::make_unique<UsbIceTraceStandIn>(bound);
            ice->kind = hw::kKindUsbIce;
            ice->pcs = {0x0010, 0x0011, 0x0234, 0x0012};
        }
        return ice.get();
    };
    ASSERT_NE(session_->Target(), nullptr);
    const int32_t kind = frame_->Settings().m_nConnectKind, mode = frame_->Settings().m_nExecMode;
    frame_->Settings().m_nConnectKind = hw::kKindUsbIce;
    frame_->Settings().m_nExecMode = 1;
    trace->Refresh(true);
    frame_->Settings().m_nConnectKind = kind;
    frame_->Settings().m_nExecMode = mode;
    session_->Connection().wrapTarget = nullptr;

    const std::vector<TraceRow>& rows = trace->Rows().Rows();
    ASSERT_EQ(rows.size(), 4u);
    const char* const pcs[] = {"0010", "0011", "0234", "0012"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].pc, pcs[i]) << i;
        EXPECT_EQ(rows[i].dat, "") << i;
    }
    // The rows are drawn in the editor's font and text colours.
    const QModelIndex first = trace->model()->index(0, 1);
    auto editorColour = [](int category) {
        return QColor::fromRgb(editor::ColorRefToRgb(editor::GetCategoryColor(category) & 0xFFFFFF));
    };
    EXPECT_EQ(trace->model()->data(first, Qt::BackgroundRole).value<QColor>(), editorColour(0));
    EXPECT_EQ(trace->model()->data(first, Qt::ForegroundRole).value<QColor>(), editorColour(2));
    const DebugWindow* window = DebugWindow::Of(&frame_->Window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(trace->font().family(), EditorFontOf(*window).family());
}
