// Setting > LCM > Default of the programmer window on a real X server (Xvfb), reached with the
// menu's key and real clicks: the default display is set, marked, and downloaded to the writer at
// once. Skipped where Xvfb or xdotool is not installed.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "burnstation/mainmenu.h"
#include "burnstation/mainwindow.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"
#include "xvfbwindow.h"

namespace {

using namespace burnstation;

class SettingMenuXvfb : public bstest::ProgrammerXvfb {};

TEST_F(SettingMenuXvfb, LcmDefaultIsChosenFromTheMenuAndDownloaded) {
    // The real device image builder: the download builds the writer's image.
    ASSERT_NO_FATAL_FAILURE(Open(3500, "8007", "", 1));
    CWriterMainDlg& dlg = *dlg_;
    WriterMainWindow& window = *window_;
    plat::MessageRecorder& box = *box_;
    BL_ASSERT_WAIT(dlg.writerInitialised == 1, 20000);
    BL_ASSERT_WAIT(window.Action(kCmdSelectIc)->isEnabled(), 5000);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    BL_ASSERT_WAIT(dlg.busy == 0, 20000);
    const std::string file = dir / "a file/p.mtp";
    ASSERT_TRUE(plat::MakeDirectories(dir / "a file"));
    ASSERT_TRUE(dlg.SaveFile(file, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(file));
    BL_ASSERT_WAIT(window.Action(kCmdDownload)->isEnabled() && dlg.busy == 0, 20000);
    // The simple display, as its dialog leaves it.
    dlg.displayFlags = 0x1E;
    dlg.UpdateMenuState();
    window.Sync();
    QAction* lcmDefault = window.Action(kCmdLcmDefault);
    ASSERT_NE(lcmDefault, nullptr);
    EXPECT_FALSE(lcmDefault->isChecked());
    dlg.processDownloaded = 0;
    ASSERT_NO_FATAL_FAILURE(Activate());

    // Setting opened from its key; LCM, then Default clicked where they stand.
    QMenu* lcm = nullptr;
    bool overLcm = false, clicked = false;
    auto click = [&](QMenu* in, QAction* action) {
        const QRect r = in->actionGeometry(action);
        if (!r.isValid()) return false;
        const QPoint at = in->mapToGlobal(r.center());
        bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
        return true;
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || clicked) return;
        if (lcm && menu == lcm) {
            for (QAction* a : lcm->actions())
                if (a->text().remove('&') == "Default") clicked = click(lcm, a);
            return;
        }
        if (overLcm) return;
        for (QAction* a : menu->actions())
            if (a->menu() && a->menu()->objectName() == "menu:LCM") {
                lcm = a->menu();
                overLcm = click(menu, a);
            }
    });
    watch.start(50);
    bltest::Xdotool(display, {"key", "--delay", "60", "alt+s"});
    BL_ASSERT_WAIT(clicked && dlg.displayFlags == 0x1F, 15000)
        << "over LCM " << overLcm << ", clicked " << clicked << ", popup " << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->objectName().toStdString() : "none");
    watch.stop();
    BL_ASSERT_WAIT(dlg.busy == 0 && dlg.processDownloaded, 20000);
    window.Sync();
    EXPECT_TRUE(lcmDefault->isChecked());
    EXPECT_FALSE(window.Action(kCmdLcmSimple)->isChecked());
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

}  // namespace
