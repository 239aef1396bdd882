// The project tree's Program Location Settings on the real main window: the ROM address dialog
// stores a file's range in the project.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "projectfeature/projectpane.h"
#include "projectfeature/locationmanager.h"
#include "shelltest/shelltest.h"
#include "shownframe.h"
#include "testing/env.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

// Looks the field up by its Qt object name, so the names "Start" and "End" on the dialog's edits
// must stay. No match gives null, and the callers use the result unchecked.
QLineEdit* Edit(QWidget* dlg, const char* name) { return dlg->findChild<QLineEdit*>(name); }

class RomAddressTest : public shelltest::ShellTest {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use frame_ without
    // checking it.
    void SetUp() override {
        frame_ = shelltest::ShownMainFrame(ide_);
        ASSERT_NE(frame_, nullptr);
    }
    // Members are destroyed in reverse order, which would end messages_ before frame_. Resetting
    // here lets the frame go while the recorder still exists.
    void TearDown() override { frame_.reset(); }
    std::unique_ptr<CMainFrame> frame_;
    plat::MessageRecorder messages_;
};

TEST_F(RomAddressTest, ProgramLocationSettingsStoresTheFilesRange) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string from = std::string(BL_SOURCE_DIR) + "/examples/QX48R30/thermo/";
    // The test changes the project, so it works on copies under dir_. A sample that can't be read
    // is skipped here and shows up only in the later asserts.
    for (const char* f : {"demo.pjtx", "demo.opt", "thermo.c", "board.h"})
        if (auto bytes = plat::ReadFileBytes(from + f)) dir_.Write("p/" + std::string(f), *bytes);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(dir_ / "p/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    CProjectPane* pane = frame_->Features().Projects().ProjectPane();
    QTreeWidgetItem* file = nullptr;
    for (QTreeWidgetItemIterator it(pane); *it; ++it)
        if ((*it)->text(0) == "thermo.c") file = *it;
    ASSERT_NE(file, nullptr);
    const chipinfo::CChipInfo& chip = frame_->Features().Projects().BuildChip();
    // The end address typed below is 1FF, so the chip's ROM must be larger than that for the
    // dialog to accept it.
    const int32_t size = int32_t(chip.m_nRomEnd - chip.m_nRomStart);
    ASSERT_GT(size, 0x1FF);

    // The user gives a start only (refused, the dialog stays), then the end too.
    bool refused = false, stayed = false;
    // The command blocks in a modal dialog, so the input is queued before the trigger and runs
    // from the dialog's own event loop. A failed ASSERT in the lambda leaves only the lambda, not
    // the test.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<RomAddressDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Edit(dlg, "Start")->text(), "");
        Edit(dlg, "Start")->setText("100");
        dlg->accept();
        // Both flags are taken before the end is filled in, because the second accept is expected
        // to close the dialog.
        refused = !messages_.texts().empty() && messages_.texts().back() == "End address can not be empty";
        stayed = dlg->isVisible();
        Edit(dlg, "End")->setText("1FF");
        dlg->accept();
    });
    QMenu* menu = pane->BuildContextMenu(pane->ModelItem(file));
    pane->setCurrentItem(file);
    QAction* command = nullptr;
    // The command is found by the number in its action data, so a changed caption doesn't matter.
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == 38310) command = a;
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(stayed);
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    project::SourceList::iterator pos;
    // pos is read again after the second dialog, so the source list must keep this element in
    // place until then.
    ASSERT_TRUE(p->FindSourceFile(dir_ / "p/thermo.c", &pos, false));
    // The typed text is hexadecimal: "100" is stored as 256.
    EXPECT_EQ(pos->StartAddr, 0x100);
    EXPECT_EQ(pos->EndAddr, 0x1FF);
    EXPECT_TRUE(p->m_bModified);

    // Opened again it shows the range in lower-case hexadecimal; both cleared means none.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<RomAddressDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Edit(dlg, "Start")->text(), "100");
        EXPECT_EQ(Edit(dlg, "End")->text(), "1ff");
        Edit(dlg, "Start")->clear();
        Edit(dlg, "End")->clear();
        dlg->accept();
    });
    // The tree was built again after the change.
    for (QTreeWidgetItemIterator it(pane); *it; ++it)
        if ((*it)->text(0) == "thermo.c") file = *it;
    menu = pane->BuildContextMenu(pane->ModelItem(file));
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == 38310) a->trigger();
    // -1 marks an address that isn't set; the test below passes the same value to open an empty
    // dialog.
    EXPECT_EQ(pos->StartAddr, -1);
    EXPECT_EQ(pos->EndAddr, -1);
}

// OK checks the start text whole (its form, then its range) before the end text; every refusal
// keeps the dialog open.
TEST_F(RomAddressTest, TheStartIsCheckedBeforeTheEnd) {
    // In the first row 200 is above 1ff and the end "zz" is malformed, yet only the start's range
    // is reported. In the last row both texts pass alone, and only then does 0x20 against 0x10
    // fail the order check.
    struct Case {
        const char* start;
        const char* end;
        const char* message;
    } cases[] = {
        {"200", "zz", "Input must between 0 and 1ff"},
        {"zz", "200", "Input must be Hexadecimal"},
        {"10", "200", "Input must between 0 and 1ff"},
        {"10", "1g", "Input must be Hexadecimal"},
        {"20", "10", "Start address must below End address"},
    };
    for (const Case& c : cases) {
        // Shown without a modal loop, so accept can be called directly and isVisible tells whether
        // it was refused.
        RomAddressDialog dlg("Multiple Document Settings", -1, -1, 0x1FF, nullptr);
        dlg.show();
        Edit(&dlg, "Start")->setText(c.start);
        Edit(&dlg, "End")->setText(c.end);
        messages_.Clear();
        dlg.accept();
        // Comparing the whole list proves that checking stops at the first problem, with exactly
        // one message.
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{c.message}) << c.start << " " << c.end;
        EXPECT_TRUE(dlg.isVisible()) << c.start << " " << c.end;
    }
}

} // namespace
