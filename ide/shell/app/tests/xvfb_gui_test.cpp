// The main window on a real X server (Xvfb): shown, and a screenshot of the screen kept beside the
// tests as an artifact. Nobody compares its pixels. Skipped where Xvfb is not installed.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "shelltest.h"
#include "shellapp/mainframe.h"
#include "shellapp/splash.h"

// The X platform's session bus library keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

class XvfbTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        // The server picks a free display and names it on its standard output.
        ASSERT_TRUE(server_.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}));
        std::string out;
        while (out.find('\n') == std::string::npos) {
            plat::ReadResult r = server_.ReadSome(64, 10000);
            ASSERT_EQ(r.status, plat::ReadStatus::Data) << "Xvfb did not start: " << out;
            out += r.data;
        }
        display_ = ":" + out.substr(0, out.find('\n'));
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        server_.Kill();
    }

    plat::Process server_;
    std::string display_;
    int argc_ = 1;
    char name_[10] = "xvfb_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(XvfbTest, MainWindowShowsAndIsPhotographed) {
    plat::MessageRecorder messages;
    shellapp::CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    shellapp::CSplashWnd::HideSplashScreen();
    QTest::qWait(200);
    QPixmap shot = frame.screen()->grabWindow(0);
    std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
    plat::MakeDirectories(folder);
    std::string path = folder + "/mcubench-mainframe-xvfb.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));
    // The screen shows the window: many colours, not one flat background.
    QImage img = shot.toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 8)
        for (int x = 0; x < img.width(); x += 8) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
}

} // namespace
