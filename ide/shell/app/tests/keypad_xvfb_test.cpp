// The key pad example on a real X server (Xvfb): a key pressed in the manager's window shows its
// number on the seven-segment display, and a screenshot of the screen is kept among the tests'
// artifacts (the log names the file).
#include <QApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "keypadsession.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shellapp/splash.h"
#include "testing/env.h"
#include "testing/xvfb.h"
#include "testing/qtwait.h"

namespace {

class KeypadXvfbTest : public shelltest::KeypadSessionTest {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        display_ = bltest::StartXvfb(server_, 101 + static_cast<int>(getpid() % 400) * 2, 2, "1280x800x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        OpenTools();
        if (IsSkipped()) return;
        shellapp::CSplashWnd::HideSplashScreen();
    }
    void TearDown() override {
        CloseManager();
        KeypadSessionTest::TearDown();
        app_.reset();
        if (server_) server_->Kill();
    }
    // The whole screen, written to the artifacts folder beside the tests.
    static void KeepScreenshot(const std::string& name) {
        const std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
        plat::MakeDirectories(folder);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path)));
        std::cout << "screenshot: " << path << std::endl;
    }

    std::unique_ptr<plat::Process> server_;
    std::string display_;
    int argc_ = 1;
    char name_[16] = "keypad_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(KeypadXvfbTest, TheDigitOfTheKeyHeldShowsOnTheScreen) {
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");
    ASSERT_NO_FATAL_FAILURE(StartExample());
    Manager()->move(700, 60);
    Manager()->raise();
    QWidget* viewport = ManagerViewport();
    ASSERT_NE(viewport, nullptr);
    // Row 2, column 3: key number 11, "b".
    const QPoint key(kKeysX + 30 * 3 + 15, kKeysY + 30 * 2 + 15);
    QTest::mousePress(viewport, Qt::LeftButton, {}, key);
    EXPECT_TRUE(QTest::qWaitFor([] { return ShownSegments() == Glyph(11); }, 10000)) << std::hex << ShownSegments();
    // The screen itself shows the lit segments (yellow) in the manager's view, once it is drawn.
    const QPoint digit = viewport->mapToGlobal(QPoint(kDigitX, kDigitY));
    const auto onScreen = [](QPoint at) {
        return QApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    BL_ASSERT_WAIT_EQ(onScreen(digit + QPoint(10, 39)), QColor(255, 255, 0), 10000) << "segment e lit";
    KeepScreenshot("keypad-key-b-xvfb.png");
    EXPECT_NE(onScreen(digit + QPoint(20, 8)), QColor(255, 255, 0)) << "segment a dark";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, key);
    EXPECT_EQ(StopAndReadKey(), 11);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

} // namespace
