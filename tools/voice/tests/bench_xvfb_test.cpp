// voicebench's two windows on a real X server (Xvfb) under a window manager (openbox), with real
// mouse events: started without a chip, the sentence window, hidden until a body is chosen, shows
// docked to the left of the main window with its top, frames and all, and follows the main
// window when the user drags it by its title bar. Skipped where Xvfb, xdotool or openbox is not
// installed.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "benchwindow.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"
#include "testing/xvfb.h"
#include "testing/xvfbapp.h"
#include "voice/commandline.h"

namespace {

std::string Num(int v) {
    return std::to_string(v);
}

TEST(VoicebenchXvfb, TheSentenceWindowDocksWhenABodyIsChosenAndFollowsADrag) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox"})
        if (!plat::FileExists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
    bltest::XvfbQtApp xvfb("voicebench_xvfb", 3700, "1600x1000x24");
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const std::string& display = xvfb.display();
    bltest::TempDir home;
    plat::Process manager;
    plat::SpawnOptions o;
    o.env = {{"DISPLAY", display}, {"HOME", home.path()}, {"XDG_CONFIG_HOME", home / ".config"}};
    ASSERT_TRUE(manager.Start({"/usr/bin/openbox", "--sm-disable"}, o));
    // The manager frames the windows shown once it has taken the screen.
    bool framed = false;
    for (int i = 0; i < 40 && !framed; ++i) {
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        framed = bltest::WaitedFor(
            "a frame", [&] { return probe.frameGeometry().size() != probe.size(); }, 250);
    }
    ASSERT_TRUE(framed) << "openbox did not frame a window: " << manager.ReadSome(4096, 0).data;

    voicebench::CVoicebenchDlg w(bltest::BinDir(), voice::ParseBenchCommandLine(""));
    ASSERT_TRUE(w.Started());
    w.askSettings = false;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.RefreshState();
    w.PlaceWindows();
    QWidget* s = w.Sentences();
    EXPECT_FALSE(s->isVisible()) << "no body chosen";
    const QRect area = w.screen()->availableGeometry();
    EXPECT_EQ(w.frameGeometry().left(), area.x() + area.width() / 2);

    // The body chosen from its list with the mouse and Enter.
    const QPoint combo = w.bodyBox->mapToGlobal(w.bodyBox->rect().center());
    bltest::Xdotool(display, {"mousemove", Num(combo.x()), Num(combo.y()), "click", "1"});
    BL_ASSERT_WAIT(w.bodyBox->view()->isVisible(), 5000) << "the list open";
    QTest::qWait(200);
    bltest::Xdotool(display, {"key", "Return"});
    BL_ASSERT_WAIT(s->isVisible() && s->frameGeometry().size() != s->size(), 5000);
    QTest::qWait(300);
    EXPECT_EQ(w.flashBox->currentText(), "64K Bytes");
    EXPECT_EQ(s->frameGeometry().right() + 1, w.frameGeometry().left());
    EXPECT_EQ(s->frameGeometry().top(), w.frameGeometry().top());

    // Dragged by its title bar, the main window takes the docked sentence window along.
    const QPoint sideBefore = s->frameGeometry().topLeft(), mainBefore = w.frameGeometry().topLeft();
    const int titleY = (w.frameGeometry().top() + w.geometry().top()) / 2;
    const int titleX = w.frameGeometry().center().x();
    bltest::Xdotool(display, {"mousemove", Num(titleX), Num(titleY), "mousedown", "1"});
    for (int step = 1; step <= 5; ++step) {
        bltest::Xdotool(display, {"mousemove", Num(titleX + 10 * step), Num(titleY + 8 * step)});
        QTest::qWait(50);
    }
    bltest::Xdotool(display, {"mouseup", "1"});
    BL_ASSERT_WAIT(w.frameGeometry().topLeft() != mainBefore, 5000);
    QTest::qWait(300);
    const QPoint d = w.frameGeometry().topLeft() - mainBefore;
    EXPECT_NE(d, QPoint(0, 0));
    BL_ASSERT_WAIT_EQ(s->frameGeometry().topLeft(), sideBefore + d, 5000);
    EXPECT_EQ(s->frameGeometry().right() + 1, w.frameGeometry().left());
    s->hide();
    w.hide();
    manager.Kill();
}

} // namespace
