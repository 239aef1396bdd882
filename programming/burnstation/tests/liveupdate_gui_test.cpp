// The Live Update window against a local FTP server, offscreen: its rows and information, Escape
// that does not decline, Update on its worker with OK after it, and a transfer that fails.
#include <QApplication>
#include <QTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "burnstation/app.h"
#include "burnstation/liveupdatewindow.h"
#include "burnstation/mainmenu.h"
#include "burnstation/mainwindow.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/ftpserver.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

template <class W>
W* Find(QWidget* w, int id) {
    return w->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

class LiveUpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server_.Start("benchupdate", "Bl2026!", &why)) GTEST_SKIP() << "no local FTP server: " << why;
    }
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
    bltest::LocalFtpServer server_;
};

TEST_F(LiveUpdateWindowTest, UpdateFetchesTheOfferedFilesAndOkFollows) {
    ASSERT_TRUE(app_.InitInstance());
    const std::string driver = plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/DriverMCU_2026_1.drv").value_or("");
    server_.Serve("DriverMCU_2026_2.drv", driver);
    server_.Serve("UpdateInfo.txt", "the 2026.2 driver\r\n");
    CLiveUpdate update(app_);
    update.url = server_.Url("/");
    std::string error;
    ASSERT_TRUE(update.ListServerFiles(&error)) << error;
    CLiveUpdateDlg dlg(app_, update);
    LiveUpdateWindow w(app_, dlg, dlg.ReadInfo());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* list = w.findChild<QTreeWidget*>("list");
    ASSERT_EQ(list->topLevelItemCount(), 6);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "MCU Driver");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "2026_0002H");
    EXPECT_TRUE(list->topLevelItem(1)->text(0).isEmpty());
    EXPECT_EQ(Find<QPlainTextEdit>(&w, 1416)->toPlainText(), "the 2026.2 driver\n");
    EXPECT_EQ(Find<QLabel>(&w, 1413)->text(), "The following files have new version:");
    // Escape does not decline: only Skip does.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());

    QTest::mouseClick(Find<QPushButton>(&w, 1412), Qt::LeftButton);
    EXPECT_FALSE(Find<QPushButton>(&w, 1)->isEnabled());
    BL_ASSERT_WAIT(Find<QPushButton>(&w, 1)->isEnabled(), 10000);
    EXPECT_FALSE(Find<QPushButton>(&w, 1414)->isEnabled());
    EXPECT_EQ(Find<QLabel>(&w, 1350)->text(), "Update OK ! Please press OK to restart Corvane.");
    EXPECT_EQ(plat::ReadFileBytes(app_.programFolder() + "/DriverMCU_2026_2.drv"), std::optional<std::string>(driver));
    QTest::mouseClick(Find<QPushButton>(&w, 1), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(LiveUpdateWindowTest, AFailedTransferLeavesSkip) {
    ASSERT_TRUE(app_.InitInstance());
    server_.Serve("DriverMCU_2026_2.drv", "listed");
    CLiveUpdate update(app_);
    update.url = server_.Url("/");
    std::string error;
    ASSERT_TRUE(update.ListServerFiles(&error)) << error;
    server_.Serve("DriverMCU_2026_2.drv", "changed after the listing");
    plat::MessageRecorder box;
    CLiveUpdateDlg dlg(app_, update);
    LiveUpdateWindow w(app_, dlg, {});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(Find<QPushButton>(&w, 1412), Qt::LeftButton);
    BL_ASSERT_WAIT(Find<QPushButton>(&w, 1414)->isEnabled(), 10000);
    EXPECT_FALSE(Find<QPushButton>(&w, 1412)->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(&w, 1)->isEnabled());
    ASSERT_EQ(box.count(), 1u);
    EXPECT_NE(box.texts()[0].find("nothing was kept"), std::string::npos) << box.texts()[0];
    EXPECT_EQ(Find<QLabel>(&w, 1350)->text().toStdString(),
              "Update failed! Please press 'OK' to restart  Corvane or press 'SKIP' to skip this step. ");
    EXPECT_FALSE(plat::FileExists(app_.programFolder() + "/DriverMCU_2026_2.drv"));
    QTest::mouseClick(Find<QPushButton>(&w, 1414), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
}


// The programmer's window: the check at start tells of the newer driver, Help > Check Live Update
// fetches it in the Live Update window, and its OK starts the program again and closes the window.
TEST_F(LiveUpdateWindowTest, TheProgrammerWindowTellsFetchesAndStartsAgain) {
    const std::string driver = plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/DriverMCU_2026_1.drv").value_or("");
    server_.Serve("DriverMCU_2026_2.drv", driver);
    const std::string url = server_.Url("/");
    plat::Settings(dir_ / "registry.ini").SetString("Software\\Varnel\\Corvane\\burnstation\\LiveUpdate", "Server",
                                                   url.substr(0, url.size() - 1));
    plat::Settings(dir_ / "registry.ini").SetString("Software\\Varnel\\Corvane\\burnstation\\LiveUpdate", "Directory", "/");
    CProgrammerApp app(bstest::MakeProgramFolder(dir_, bstest::kFullConfig, {}, ""), plat::Settings(dir_ / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    programming::ProgrammerStateBlock block;
    CWriterMainDlg dlg(app, &block);
    dlg.autoConnect = 0;
    WriterMainWindow w(dlg);
    ASSERT_TRUE(w.Start());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.StartUpdateCheck();
    BL_ASSERT_WAIT(!w.updateNotice().empty(), 10000);
    EXPECT_EQ(w.updateNotice(), "New file(s) has been found,click here for more information.");

    int restarts = 0;
    w.restartHost = [&] { ++restarts; };
    // The Live Update window, once it shows: Update, then OK once it is offered.
    QTimer poke;
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        QWidget* lu = QApplication::activeModalWidget();
        if (!lu || lu->objectName() != "dlg287") return;
        if (auto* ok = Find<QPushButton>(lu, 1); ok->isEnabled() && !Find<QPushButton>(lu, 1414)->isEnabled()) {
            ok->click();
        } else if (Find<QPushButton>(lu, 1412)->isEnabled() && Find<QPushButton>(lu, 1414)->isEnabled()) {
            Find<QPushButton>(lu, 1412)->click();
        }
    });
    poke.start();
    w.OnCommand(kCmdLiveUpdate);
    poke.stop();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(plat::ReadFileBytes(app.programFolder() + "/DriverMCU_2026_2.drv"), std::optional<std::string>(driver));
    EXPECT_FALSE(w.isVisible());
}

// Quitting while the check at start waits for a server that never answers: the window cancels the
// check and waits for it as it goes, at once rather than after the server's time-out, and nothing
// of the check is left running.
TEST(LiveUpdateCheck, QuittingDuringASlowCheckEndsAtOnce) {
    bltest::TempDir dir;
    bltest::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
    bltest::SilentServer silent;
    const std::string url = silent.Url();
    const std::string key = "Software\\Varnel\\Corvane\\burnstation\\LiveUpdate";
    plat::Settings(dir / "registry.ini").SetString(key, "Server", url.substr(0, url.size() - 1));
    plat::Settings(dir / "registry.ini").SetString(key, "Directory", "/");
    CProgrammerApp app(bstest::MakeProgramFolder(dir, bstest::kFullConfig, {}, ""), plat::Settings(dir / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    programming::ProgrammerStateBlock block;
    CWriterMainDlg dlg(app, &block);
    dlg.autoConnect = 0;
    auto w = std::make_unique<WriterMainWindow>(dlg);
    ASSERT_TRUE(w->Start());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->StartUpdateCheck();
    // The check is under way: connected, it waits for the server's greeting.
    BL_ASSERT_WAIT(silent.ClientWaiting(), 10000);
    const auto start = std::chrono::steady_clock::now();
    w->close();
    EXPECT_FALSE(w->isVisible());
    w.reset();
    // The check's own connect time-out is 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_TRUE(silent.ClientHasHungUp(200));
}
}  // namespace
