// The dialog on the virtual classic ICE: its switches, the port items and the title, "&Test" with
// no switch and "Test &All", each ending with the totals.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "icecheck32dlg.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace icecheck32 {
namespace {

// Drives the real dialog with clicks and reads the result pane as text. The environment describes
// the ICE and is set before Diagnosis binds; the dialog then works on that same Diagnosis object,
// so a port chosen in it shows up in d.port(). The port goes to LPT1 and back to USB before the
// first run.
TEST(Icecheck32Window, TestAndTestAllFromTheDialog) {
    bltest::TempDir runtime;
    bltest::ScopedEnv bin{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv ice{"QXVICE", "QX48R30"};
    bltest::ScopedEnv boards{"QXVICE_BOARDS", "0:0x45:0"};
    bltest::ScopedEnv run{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    Diagnosis d;
    d.SetPort(2);
    d.SetChip("QX48R30");
    d.SetPluginDir(bltest::BinDir());
    ASSERT_EQ(d.Bind(), "");
    CIcecheck32Dlg dialog(d);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "QX-ICE Diagnosis - Connect to USB");
    EXPECT_TRUE(dialog.portAction(2)->isChecked());
    dialog.portAction(0)->trigger();
    EXPECT_EQ(dialog.windowTitle(), "QX-ICE Diagnosis - Connect to LPT1");
    EXPECT_EQ(d.port(), 0);
    dialog.portAction(2)->trigger();

    // The pane is read straight after the click, so the test relies on the whole run being
    // finished when mouseClick returns.
    QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
    const QString none = dialog.pane()->toPlainText();
    EXPECT_TRUE(none.startsWith("Testing the QX-ICE on USB\n\nCore EV detected")) << none.toStdString();
    EXPECT_TRUE(none.endsWith("Total Error: 0\n")) << none.toStdString();
    EXPECT_FALSE(none.contains("Testing IO EV")) << "slot 0 is not checked";

    // Box 5 is the uC resource option space and box 0 the board in slot 0. The code space box
    // stays clear, which the check for its absence relies on.
    dialog.box(5)->setChecked(true);
    dialog.box(0)->setChecked(true);
    QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
    const QString two = dialog.pane()->toPlainText();
    EXPECT_TRUE(two.contains("Testing uC resource option space...\nPass\n")) << two.toStdString();
    EXPECT_TRUE(two.contains("Testing IO EV 0...\nID 45, ver. 00\nPass\n")) << two.toStdString();
    EXPECT_FALSE(two.contains("Testing code space")) << two.toStdString();
    // Both buttons must be usable again once a run is over.
    EXPECT_TRUE(dialog.testButton()->isEnabled() && dialog.closeButton()->isEnabled());
}

} // namespace
} // namespace icecheck32
