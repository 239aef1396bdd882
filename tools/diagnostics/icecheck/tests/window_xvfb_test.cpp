// The dialog on a real X server (Xvfb) with real keys: the Help menu's About item, reached from
// the keyboard, opens the about box. Skipped where Xvfb or xdotool is not installed.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "icecheckdlg.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/window.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"
#include "testing/xvfbapp.h"
#include "usbicescene.h"

namespace icecheck {
namespace {

TEST(IcecheckXvfb, AboutFromTheHelpMenuKeys) {
    if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
    bltest::XvfbQtApp xvfb("icecheck_xvfb", 2900);
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const std::string& display = xvfb.display();
    {
        icetest::UsbIceScene scene;
        ASSERT_TRUE(scene.connected());
        plat::Hwnd ide =
            plat::CreateChannelWindow("Oakmere", "Benchline", [](plat::Hwnd, const plat::WindowMessage&) { return 0u; });
        ASSERT_NE(ide, 0u);
        {
            SelfTest test;
            ASSERT_EQ(test.Start("QX48R30"), "");
            CIcecheckDlg dialog(test);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            dialog.activateWindow();
            BL_ASSERT_WAIT(QApplication::activeWindow() == &dialog, 5000);
            // The about box runs its own loop inside the menu's command: it is read and closed from a timer.
            QString title, text;
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible()) return;
                title = box->windowTitle();
                text = box->text();
                box->accept();
            });
            answer.start(20);
            bltest::Xdotool(display, {"key", "--delay", "80", "alt+h", "a"});
            BL_ASSERT_WAIT(!title.isEmpty(), 5000);
            EXPECT_EQ(title, "About icecheck");
            EXPECT_TRUE(text.contains("icecheck")) << text.toStdString();
            EXPECT_EQ(dialog.aboutAction()->text(), "&About icecheck...");
        }
        plat::DestroyChannelWindow(ide);
    }
}

} // namespace
} // namespace icecheck
