// The console's window on a real X server (Xvfb) with real keys: the status bar's Caps Lock and
// Num Lock fields follow the keyboard's lights, and the File menu keeps the files last saved or
// opened, also over a restart, and drops one that is gone. Skipped where Xvfb or xdotool is not
// installed.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "consolewindow.h"
#include "frame.h"
#include "controls/frameparts.h"
#include "peer.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"

namespace {

using namespace dbgtest;

class ConsoleXvfb : public ConsoleFixture {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
        ConsoleFixture::SetUp();
        display_ = bltest::StartXvfb(server_, 2300 + static_cast<int>(getpid() % 300) * 2, 1, "1024x768x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        peer_ = std::make_unique<IdePeer>();
    }
    void TearDown() override {
        frame_.reset();
        // The channel's watchers of the closed window go through the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app_.reset();
        if (server_) server_->Kill();
        ConsoleFixture::TearDown();
    }
    void Open() {
        frame_ = OpenFrame(*peer_, project_.path());
        ASSERT_TRUE(frame_->ok());
        frame_->ShowPlaced();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        frame_->activateWindow();
        BL_ASSERT_WAIT(QApplication::activeWindow() == frame_.get(), 5000);
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args{"key", "--delay", "60"};
        args.insert(args.end(), keys.begin(), keys.end());
        bltest::Xdotool(display_, args);
    }
    QStringList RecentTexts() const {
        QStringList out;
        for (QAction* a : frame_->recentFiles()->actions()) out << (a->isEnabled() ? a->text() : "(" + a->text() + ")");
        return out;
    }

    bltest::TempDir project_;
    bltest::TempDir config_;
    bltest::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.path().c_str()};
    std::unique_ptr<plat::Process> server_;
    std::string display_;
    int argc_ = 1;
    char name_[16] = "console_xvfb";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<dbgconsole::CMainFrame> frame_;
};

TEST_F(ConsoleXvfb, TheLockFieldsFollowTheKeyboardsLights) {
    ASSERT_NO_FATAL_FAILURE(Open());
    QLabel* caps = frame_->lockPanes()->caps();
    QLabel* num = frame_->lockPanes()->num();
    EXPECT_TRUE(caps->isVisible() && num->isVisible());
    EXPECT_EQ(caps->text(), "");
    Keys({"Caps_Lock"});
    BL_ASSERT_WAIT_EQ(caps->text(), QString("CAP"), 5000);
    EXPECT_EQ(num->text(), "");
    Keys({"Num_Lock", "Caps_Lock"});
    BL_ASSERT_WAIT_EQ(num->text(), QString("NUM"), 5000);
    BL_ASSERT_WAIT_EQ(caps->text(), QString(""), 5000);
    Keys({"Num_Lock"});
    BL_ASSERT_WAIT_EQ(num->text(), QString(""), 5000);
}

TEST_F(ConsoleXvfb, TheFileMenuKeepsTheLastFilesAndDropsOneThatIsGone) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(RecentTexts(), QStringList{"(Recent File)"});
    // Save As from the menu's keys, the name typed into the dialog: a folder with a blank.
    const std::string saved = project_.path() + "/my logs/run 1.txt";
    ASSERT_TRUE(plat::MakeDirectories(project_.path() + "/my logs"));
    // The dialog runs its own loop inside the menu's command: it is answered from a timer there.
    bool typed = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (typed || !dialog || !dialog->isVisible()) return;
        // No window manager gives it the keyboard: it takes it itself.
        if (!dialog->isActiveWindow()) return dialog->activateWindow();
        typed = true;
        bltest::Xdotool(display_, {"type", "--delay", "20", saved});
        Keys({"Return"});
    });
    answer.start(100);
    Keys({"alt+f", "a"});
    BL_ASSERT_WAIT(plat::FileExists(saved), 15000);
    EXPECT_TRUE(typed);
    EXPECT_EQ(*plat::ReadFileBytes(saved), "VARNEL DBGCONSOLE Ver 1.01 \nQX8>");
    BL_ASSERT_WAIT_EQ(RecentTexts().size(), 1, 5000);
    EXPECT_TRUE(RecentTexts()[0].startsWith("&1 ")) << RecentTexts()[0].toStdString();
    EXPECT_TRUE(RecentTexts()[0].endsWith("run 1.txt"));

    // Over a restart the list stays; its entry opens the file from the menu's keys.
    frame_->close();
    frame_.reset();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(frame_->recentFiles()->files(), QStringList{QString::fromStdString(saved)});
    ASSERT_TRUE(plat::WriteFileAtomic(saved, "QX8>db 1\n"));
    Keys({"alt+f", "1"});
    BL_ASSERT_WAIT(frame_->view()->toPlainText().startsWith("QX8>db 1"), 5000);

    // A file gone since: it cannot be opened, says so, and leaves the list.
    plat::MessageRecorder messages;
    ASSERT_EQ(::unlink(saved.c_str()), 0);
    Keys({"alt+f", "1"});
    BL_ASSERT_WAIT(!messages.texts().empty(), 5000);
    EXPECT_EQ(messages.texts().back(), "Cannot open " + saved);
    BL_ASSERT_WAIT_EQ(RecentTexts(), QStringList{"(Recent File)"}, 5000);
}

} // namespace
