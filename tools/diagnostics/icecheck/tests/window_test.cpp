// The dialog on the virtual USB ICE: the boxes, the hidden option-space box, the Test button with
// no box ticked and Test All, each ending with the total.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "icecheckdlg.h"
#include "platform/module.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"
#include "usbicescene.h"

namespace icecheck {
namespace {


// The test drives the dialog by mouse clicks alone, and since each click returns only after its
// run has ended, the log can be read on the next line.
TEST(IcecheckWindow, TestAndTestAllFromTheDialog) {
    icetest::UsbIceScene scene;
    ASSERT_TRUE(scene.connected());
    // Stands where the IDE's window would be for the monitor messages of a Test run; it answers 0
    // to each and records none.
    plat::Hwnd ide = plat::CreateChannelWindow("Oakmere", "Benchline", [](plat::Hwnd, const plat::WindowMessage&) { return 0u; });
    ASSERT_NE(ide, 0u);
    {
        // The inner block destroys the dialog before the self-test it refers to, and both before
        // the IDE's window goes.
        SelfTest test;
        ASSERT_EQ(test.Start("QX48R30"), "");
        CIcecheckDlg dialog(test);
        dialog.SetWaitScale(10);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "QX-ICE Diagnosis - QX48R30");
        // Checked after show(), because before it no child widget counts as visible and the check
        // would prove nothing.
        EXPECT_FALSE(dialog.box(kTestOption)->isVisible());
        EXPECT_EQ(dialog.Mask(), 0u);
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.log()->toPlainText().endsWith("Total Error(s): 0\n")) << dialog.log()->toPlainText().toStdString();
        EXPECT_FALSE(dialog.log()->toPlainText().contains("Testing code space"));
        dialog.box(kTestArea)->setChecked(true);
        EXPECT_EQ(dialog.Mask(), kTestArea);
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.log()->toPlainText().contains("Testing area space...\nPass\n")) << dialog.log()->toPlainText().toStdString();
        // Only the area box is ticked here, yet the program run must appear: Test All does not go
        // by the boxes.
        QTest::mouseClick(dialog.testAllButton(), Qt::LeftButton);
        const QString all = dialog.log()->toPlainText();
        EXPECT_TRUE(all.contains("Testing running a program...\nPass\n")) << all.toStdString();
        EXPECT_TRUE(all.endsWith("Total Error(s): 0\n")) << all.toStdString();
        EXPECT_TRUE(dialog.testButton()->isEnabled());
    }
    plat::DestroyChannelWindow(ide);
}

} // namespace
} // namespace icecheck

