// Tool > Code Edit of the programmer window on a real X server (Xvfb), opened with real keys and
// a real click: the chip's code word width gives the warning, security mode hides the content;
// the mouse resting on a control shows its help balloon.
// Skipped where Xvfb or xdotool is not installed.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "burnstation/codeeditwindow.h"
#include "burnstation/hovertip.h"
#include "burnstation/mainmenu.h"
#include "burnstation/mainwindow.h"
#include "controls/hexedit.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"

namespace {

using namespace burnstation;

TEST(CodeEditXvfb, TheToolMenuOpensItWithTheWindowsSettings) {
    if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
    std::unique_ptr<plat::Process> server;
    const std::string display = bltest::StartXvfb(server, 2900 + static_cast<int>(getpid() % 300) * 2, 1, "1280x900x24");
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    bltest::ScopedEnv screen("DISPLAY", display.c_str());
    bltest::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    int argc = 1;
    char name[] = "codeedit_xvfb";
    char* argv[] = {name, nullptr};
    {
        QApplication qt(argc, argv);
        plat::MessageRecorder box;
        programming::ProgrammerStateBlock block;
        CProgrammerApp app(bstest::MakeProgramFolder(dir, bstest::kFullConfig, {}, "ddfstub"),
                           plat::Settings(dir / "registry.ini"));
        ASSERT_TRUE(app.InitInstance());
        CWriterMainDlg dlg(app, &block);
        dlg.autoConnect = 0;
        {
            WriterMainWindow window(dlg);
            ASSERT_TRUE(window.Start()) << testing::PrintToString(box.texts());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            BL_ASSERT_WAIT(QApplication::activeWindow() == &window, 5000);
            ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1) << testing::PrintToString(box.texts());
            app.driverTable().currentBody()->romWidth = 15;
            dlg.securityMode = true;
            BL_ASSERT_WAIT(window.Action(kCmdCodeEdit)->isEnabled(), 5000);

            // The menu opened from its key, its item clicked where it stands.
            QString warning;
            char16_t placeholder = 0;
            bool clicked = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto* edit = dynamic_cast<CodeEditWindow*>(QApplication::activeModalWidget())) {
                    warning = edit->warning()->text();
                    placeholder = edit->editor()->Model().placeholder;
                    edit->reject();
                    return;
                }
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || clicked) return;
                const QRect r = menu->actionGeometry(window.Action(kCmdCodeEdit));
                if (!r.isValid()) return;
                clicked = true;
                const QPoint at = menu->mapToGlobal(r.center());
                bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
            });
            watch.start(50);
            bltest::Xdotool(display, {"key", "--delay", "60", "alt+t"});
            BL_ASSERT_WAIT(!warning.isEmpty(), 15000);
            watch.stop();
            EXPECT_EQ(warning, "Warning: Current IC storage cell is 15bits, the largest data cannot be more than 7FFF!");
            EXPECT_EQ(placeholder, u'*') << "security mode hides the content";
            dlg.securityMode = false;

            // The mouse resting on a control of the panel shows its help text in the balloon.
            QWidget* blank = window.findChild<QWidget*>("ctl1001");
            ASSERT_NE(blank, nullptr);
            window.activateWindow();
            BL_ASSERT_WAIT(QApplication::activeWindow() == &window, 5000);
            const QPoint at = blank->mapToGlobal(blank->rect().center());
            bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())});
            bltest::Xdotool(display, {"mousemove_relative", "--", "2", "1"});
            ASSERT_NE(window.hoverTip(), nullptr);
            BL_ASSERT_WAIT(window.hoverTip()->isVisible(), 5000);
            EXPECT_EQ(window.hoverTip()->shownText(), "Blank Check");
        }
    }
    server->Kill();
}

}  // namespace
