// The RAM pane through the real main window: the sample of a banked chip built and debugged on the
// simulator, stepped through the Debug menu, the shown bank compared with the target's RAM after
// each step, and bytes typed into the grid written to the target.
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "debugger/runcontrol.h"
#include "machine/machine.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "project/projecthost.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "debuggerfeature/rampane.h"
#include "shellapp/session.h"
#include "shelltest/debugwindow.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

constexpr uint32_t kInstructionStep = 38183, kStopDebugging = 32803, kStop = 32804;

class RamPaneTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({"mnemox", "binder", "simulator.so", "flashfeed.so"});
    }
    void Step() {
        ASSERT_TRUE(Choose(kInstructionStep));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->Run().monitor.running; }, 10000));
        QApplication::processEvents();
    }
    // The grid of the shown bank holds what the target's RAM holds.
    void ExpectGridIsTarget(RamPane* pane) {
        const RamPane::Bank& b = pane->Banks()[size_t(pane->Tabs()->currentIndex())];
        const controls::HexEditModel& m = b.grid->Model();
        ASSERT_FALSE(m.unavailable);
        ASSERT_FALSE(m.readOnly);
        hw::CMachine* target = session_->Target();
        for (int k = 0; k < m.ByteLength(); ++k)
            ASSERT_EQ(int(m.Data()[k]), target->ReadRam(b.bank * 256 + b.start + k) & 0xFF)
                << "bank " << b.bank << " address " << std::hex << (b.start + k);
    }
    bool IsRed(const controls::HexEditModel& m, int offset) {
        const controls::HexSpecial* s = m.FindSpecialRange(offset);
        return s && !s->protect;
    }
    // The RAM pane, brought on screen; null (a failure) when the frame has none.
    RamPane* ShownRamPane() {
        QDockWidget* dock = frame_->Pane(cmd::kPaneRam);
        auto* pane = dock ? dynamic_cast<RamPane*>(dock->widget()) : nullptr;
        if (!pane) {
            ADD_FAILURE() << "no RAM pane";
            return nullptr;
        }
        dock->show();
        dock->raise();
        return pane;
    }
};

TEST_F(RamPaneTest, BanksFollowTheTargetAndTypedBytesReachIt) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    RamPane* pane = ShownRamPane();
    ASSERT_NE(pane, nullptr);
    // The address boxes of the RAM and ROM panes take the editor's font setting.
    const EditorSettings& editorFont = frame_->Services().session->Editor();
    EXPECT_EQ(pane->AddressBox()->font().family().toStdString(), editorFont.fontName);
    EXPECT_EQ(pane->AddressBox()->font().pointSize(), editorFont.fontSize);
    QDockWidget* romDock = frame_->Pane(cmd::kPaneRom);
    ASSERT_NE(romDock, nullptr);
    auto* rom = dynamic_cast<RomPane*>(romDock->widget());
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->AddressBox()->font().family().toStdString(), editorFont.fontName);
    EXPECT_EQ(rom->AddressBox()->font().pointSize(), editorFont.fontSize);

    ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady);
    QApplication::processEvents();

    // One tab per RAM bank of the chip, in bank order.
    const chipinfo::CChipInfo& chip = frame_->BuildChip();
    std::vector<uint16_t> banks;
    chip.GetSortedRamBanks(banks);
    ASSERT_GE(banks.size(), 3u);
    ASSERT_EQ(pane->Tabs()->count(), int(banks.size()));
    for (size_t i = 0; i < banks.size(); ++i) {
        EXPECT_EQ(pane->Tabs()->tabText(int(i)), QString("RAM%1").arg(banks[i]));
        EXPECT_EQ(pane->Banks()[i].bank, banks[i]);
    }
    EXPECT_EQ(pane->GetSelectedBank(), banks[0]);

    // The program counts N (61H) down from 8 while it fills 260H on: bank 0 shows each step.
    Step();
    ExpectGridIsTarget(pane);
    for (int i = 0; i < 6; ++i) Step();  // the seventh step writes N
    ExpectGridIsTarget(pane);
    const RamPane::Bank& bank0 = pane->Banks()[0];
    const controls::HexEditModel& m0 = bank0.grid->Model();
    EXPECT_EQ(session_->Target()->ReadRam(0x61), 8);
    EXPECT_TRUE(IsRed(m0, 0x61 - bank0.start));   // written by this step
    EXPECT_FALSE(IsRed(m0, 0x70 - bank0.start));
    // A byte typed between two steps is no change of the program, and the step's marks stay.
    QTest::keyClicks(pane->AddressBox(), "7Ch");
    QTest::keyClick(pane->AddressBox(), Qt::Key_Return);
    QTest::keyClicks(pane->ActiveGrid(), "3c");
    ASSERT_EQ(session_->Target()->ReadRam(0x7C), 0x3C);
    EXPECT_FALSE(IsRed(m0, 0x7C - bank0.start));
    EXPECT_TRUE(IsRed(m0, 0x61 - bank0.start)) << "the step's change is still marked after the edit";
    pane->AddressBox()->clear();
    Step();
    ExpectGridIsTarget(pane);
    EXPECT_FALSE(IsRed(m0, 0x61 - bank0.start));  // the same since the previous step
    EXPECT_FALSE(IsRed(m0, 0x7C - bank0.start));

    // Bank 2 shows the table the loop fills.
    for (int i = 0; i < 20; ++i) Step();
    pane->Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(shellapp::CMyTabCtrl::LastActiveTab(), 2) << "the bank tabs are the IDE's own tab bar";
    ExpectGridIsTarget(pane);
    const RamPane::Bank& bank2 = pane->Banks()[2];
    EXPECT_EQ(bank2.grid->Model().Data()[0x60 - bank2.start], 8);

    // Go to 70H in bank 0 and type 5A over it: the target's byte is 5A, as the grid reads it back.
    pane->Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::keyClicks(pane->AddressBox(), "70h");
    QTest::keyClick(pane->AddressBox(), Qt::Key_Return);
    controls::CHexDecEdit* grid = pane->ActiveGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Model().caret, 0x70 - bank0.start);
    const int refreshes = session_->Panes().refreshCount;
    QTest::keyClicks(grid, "5a");
    EXPECT_EQ(session_->Target()->ReadRam(0x70), 0x5A);
    ExpectGridIsTarget(pane);
    EXPECT_GT(session_->Panes().refreshCount, refreshes);
    EXPECT_EQ(session_->Panes().lastRefreshMask, debugger::kPaneRam | debugger::kPaneWatch);
    EXPECT_FALSE(IsRed(grid->Model(), 0x70 - bank0.start)) << "a byte the user wrote is no change of the program";

    // In decimal the cell takes 3 digits: 2, 0, 0 make 200 (C8H); 5 in the hundreds is refused.
    grid->SetRadix(10);
    grid->SetSelection(0x71 - bank0.start, 0x71 - bank0.start, true);
    QTest::keyClicks(grid, "200");
    EXPECT_EQ(session_->Target()->ReadRam(0x71), 200);
    grid->SetSelection(0x71 - bank0.start, 0x71 - bank0.start, true);
    QTest::keyClicks(grid, "5");
    EXPECT_EQ(session_->Target()->ReadRam(0x71), 200);
    EXPECT_EQ(grid->Model().nibble, 0);

    // A double-click on the second digit of 75H, then "01": 75H holds 01H and 76H is untouched.
    grid->SetRadix(16);
    pane->AddressBox()->clear();
    QTest::keyClicks(pane->AddressBox(), "75h");
    QTest::keyClick(pane->AddressBox(), Qt::Key_Return);
    const int after = session_->Target()->ReadRam(0x76);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(grid->Model().CaretRect(x, y, w, h));
    const QPoint second(x + w + w / 2, y + h / 2);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(grid->Model().caret, 0x75 - bank0.start);
    QTest::keyClicks(grid, "01");
    EXPECT_EQ(session_->Target()->ReadRam(0x75), 0x01);
    EXPECT_EQ(session_->Target()->ReadRam(0x76), after);
    ExpectGridIsTarget(pane);

    // The caret left on the second digit of a byte, then Go to 78H and "2a": 78H holds 2AH and
    // 79H is untouched.
    QTest::keyClick(grid, Qt::Key_Right);
    ASSERT_EQ(grid->Model().nibble, 1);
    const int next = session_->Target()->ReadRam(0x79);
    pane->AddressBox()->clear();
    QTest::keyClicks(pane->AddressBox(), "78h");
    QTest::keyClick(pane->AddressBox(), Qt::Key_Return);
    QTest::keyClicks(grid, "2a");
    EXPECT_EQ(session_->Target()->ReadRam(0x78), 0x2A);
    EXPECT_EQ(session_->Target()->ReadRam(0x79), next);

    // In the 2-byte and 4-byte views the address box selects the cell that holds the byte at the
    // address, not the cell as far from the first as the byte is.
    for (int size : {2, 4}) {
        grid->SetCellSize(size);
        pane->AddressBox()->clear();
        QTest::keyClicks(pane->AddressBox(), "7Bh");
        QTest::keyClick(pane->AddressBox(), Qt::Key_Return);
        const int first = bank0.start + grid->Model().caret * size;
        EXPECT_LE(first, 0x7B) << size;
        EXPECT_GT(first + size, 0x7B) << size;
    }
    grid->SetCellSize(1);

    // The Edit menu reaches the focused grid: Copy is offered once cells are selected and copies
    // them as text; Select All selects every cell of the bank.
    frame_->Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
    grid->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    grid->SetSelection(0x78 - bank0.start, 0x78 - bank0.start, true);
    grid->SetSelection(-1, -1, false);
    ASSERT_FALSE(grid->HasSelection());
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(cmd::kEditCopy)->isEnabled());
    grid->SetSelection(0x79 - bank0.start, 0x78 - bank0.start, true);
    ASSERT_TRUE(Choose(cmd::kEditCopy));
    EXPECT_EQ(QApplication::clipboard()->text(), "2A " + QString("%1").arg(session_->Target()->ReadRam(0x79), 2, 16, QChar('0')).toUpper());
    ASSERT_TRUE(Choose(cmd::kEditSelectAll));
    EXPECT_EQ(std::min(grid->Model().anchor, grid->Model().selEnd), 0);
    EXPECT_EQ(std::max(grid->Model().anchor, grid->Model().selEnd), grid->Model().CellCount() - 1);
    grid->SetSelection(-1, -1, false);

    // While the program runs neither the digits nor the characters show stale bytes.
    ASSERT_TRUE(Choose(kGo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->Run().monitor.running && grid->Model().unavailable; }, 10000));
    EXPECT_EQ(grid->Model().CellDigits(0), "@@");
    EXPECT_EQ(grid->Model().CharText(0), std::string(size_t(grid->Model().Current().cellsPerRow), '@'));
    ASSERT_TRUE(Choose(kStop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->Run().monitor.running && !grid->Model().unavailable; }, 10000));

    // After Stop Debugging the grid is read only and shows "@".
    ASSERT_TRUE(Choose(kStopDebugging));
    QApplication::processEvents();
    EXPECT_TRUE(grid->Model().unavailable);
    EXPECT_TRUE(grid->Model().readOnly);
    const int before = session_->Target()->ReadRam(0x70);
    QTest::keyClicks(grid, "00");
    EXPECT_EQ(session_->Target()->ReadRam(0x70), before);
}

// A chip with more RAM banks opened after one with fewer: every bank of the new chip shows the
// target's bytes (the sample lights the LCD memory at 140H, in bank 1).
TEST_F(RamPaneTest, AChipWithMoreBanksThanTheOneBeforeShowsEveryBank) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    RamPane* pane = ShownRamPane();
    ASSERT_NE(pane, nullptr);
    for (const char* chip : {"QX48C10", "QX48R30"}) {
        SCOPED_TRACE(chip);
        ASSERT_EQ(frame_->OpenProject(SampleProject(chip)), 1u)
            << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(Choose(cmd::kBuild));
        ASSERT_TRUE(session_->Run().m_bDebugReady);
        for (int i = 0; i < 6; ++i)
            Step();
    }
    ASSERT_EQ(pane->Tabs()->count(), 2);
    EXPECT_EQ(session_->Target()->ReadRam(0x140) & 0xFF, 0x0F);
    pane->Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    ExpectGridIsTarget(pane);
    const RamPane::Bank& bank1 = pane->Banks()[1];
    ASSERT_GT(bank1.grid->Model().ByteLength(), 0x40);
    EXPECT_EQ(bank1.grid->Model().Data()[0x40 - bank1.start], 0x0F);
}

} // namespace
