// The progress windows, offscreen: the start-up picture is shown once with its bar under it, the
// "Live Update" window copies a file, takes Cancel between two chunks and Escape as Cancel, and
// Help > Check Live Update of the real main window puts a download in place through it.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "burnstation/mainwindow.h"
#include "burnstation/progresswindow.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/ftpserver.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

TEST(WriterProgressWindows, TheSplashIsShownOnceWithItsBarAndForgottenWhenClosed) {
    ShowSplashProgress(999);
    EXPECT_EQ(SplashProgressWindow(), nullptr);  // no such picture: nothing stays

    SetSplashExtraHeight(12);
    ShowSplashProgress(kSplashStartBitmap);
    QWidget* first = SplashProgressWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    ShowSplashProgress(kSplashStartBitmap);
    EXPECT_EQ(SplashProgressWindow(), first);
    EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);
    auto* bar = first->findChild<QProgressBar*>("ctl2000");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 12);
    EXPECT_EQ(first->height() - bar->height(), bar->y());
    SetSplashRange(0, 40);
    SetSplashPos(30);
    EXPECT_EQ(bar->maximum(), 40);
    EXPECT_EQ(bar->value(), 30);
    CloseSplashProgress();
    EXPECT_EQ(SplashProgressWindow(), nullptr);
    SetSplashPos(5);  // no window: nothing to move
    SetSplashExtraHeight(0);
}

class WriterUpdateWindowTest : public ::testing::Test {
protected:
    std::string data_ = std::string(25000, 'x');
    bltest::TempDir dir_;
    std::string path_ = dir_ / "LCDData.bin";
};

TEST_F(WriterUpdateWindowTest, CopiesTheFileAndClosesWithOk) {
    FileCopyTarget file;
    ASSERT_TRUE(file.Open(path_));
    CUpdateDlg copy = CUpdateDlg::OverBytes(data_, &file);
    UpdateWindow window(copy, "Live Update");
    std::vector<int> bars;
    auto inner = copy.source;
    copy.source = [&](char* into, size_t n) {
        bars.push_back(window.findChild<QProgressBar*>("ctl1432")->value());
        return inner(into, n);
    };
    EXPECT_EQ(window.Run(), CUpdateDlg::kOk);
    EXPECT_EQ(bars, (std::vector<int>{0, 40, 80, 100}));
    EXPECT_EQ(window.findChild<QLabel*>("ctl1015")->text(), "0.02MB/0.02MB");
    EXPECT_EQ(plat::ReadFileBytes(path_).value_or(""), data_);
}

TEST_F(WriterUpdateWindowTest, CancelAndEscapeStopBetweenChunksAndKeepNothing) {
    for (const bool escape : {false, true}) {
        FileCopyTarget file;
        ASSERT_TRUE(file.Open(path_));
        CUpdateDlg copy;
        auto inner = BytesSource(data_);
        copy.destination = &file;
        copy.totalSize = data_.size();
        UpdateWindow window(copy, "Live Update");
        int reads = 0;
        // The user acts while the first chunk is being read.
        copy.source = [&](char* into, size_t n) {
            if (++reads == 1) {
                if (escape) QTest::keyClick(&window, Qt::Key_Escape);
                else QTest::mouseClick(window.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
            }
            return inner(into, n);
        };
        EXPECT_EQ(window.Run(), CUpdateDlg::kCancel) << escape;
        EXPECT_EQ(reads, 1) << escape;
        EXPECT_FALSE(plat::FileExists(path_)) << escape;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(WriterUpdateWindowTest, ACutDownloadEndsTheWindowWithItsReason) {
    FileCopyTarget file;
    ASSERT_TRUE(file.Open(path_));
    CUpdateDlg copy = CUpdateDlg::OverBytes(data_, &file);
    copy.totalSize = data_.size() + 1;
    UpdateWindow window(copy, "Live Update");
    EXPECT_EQ(window.Run(), CUpdateDlg::kFailed);
    EXPECT_NE(copy.error.find("ended after 25000 of 25001 bytes"), std::string::npos) << copy.error;
    EXPECT_FALSE(plat::FileExists(path_));
}

// The download runs beside the window's thread; the copy's window is shown on the window's own.
TEST(WriterLiveUpdateWindow, ASavedPackageIsCopiedThroughTheProgressWindow) {
    bltest::LocalFtpServer server;
    std::string why;
    if (!server.Start("benchupdate", "Bl2026!", &why)) GTEST_SKIP() << "no local FTP server: " << why;
    // Large enough for many chunks, so that the window is seen between them.
    const std::string package(2000000, 'P');
    server.Serve("CorvaneV200BUILD1INSTALL.exe", package);
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    std::string url = server.Url("/");
    url.pop_back();
    dir.Write("registry.ini", "[Software\\Varnel\\Corvane\\burnstation\\LiveUpdate]\nServer=" + url + "\nDirectory=/\n");
    plat::MessageRecorder box{plat::IDYES};
    CProgrammerApp app(bstest::MakeProgramFolder(dir, bstest::kFullConfig, {}, ""), plat::Settings(dir / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    programming::ProgrammerStateBlock block;
    CWriterMainDlg dlg(app, &block);
    dlg.autoConnect = 0;
    WriterMainWindow window(dlg);
    ASSERT_TRUE(window.Start()) << testing::PrintToString(box.texts());
    window.show();
    // The place is given in the save dialog; the copy's window is seen with its Cancel usable.
    const std::string saved = dir / "saved.exe";
    bool placed = false, copyShown = false, copyEnabled = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* files = qobject_cast<QFileDialog*>(w); files && !placed) {
                placed = true;
                files->selectFile(QString::fromStdString(saved));
                static_cast<QDialog*>(files)->accept();
            } else if (w->objectName() == "dlg299") {
                copyShown = true;
                copyEnabled = w->isEnabled() && w->findChild<QPushButton*>("ctl2")->isEnabled();
            }
        }
    });
    watch.start();
    window.OnCommand(kCmdLiveUpdate);
    watch.stop();
    EXPECT_TRUE(placed);
    EXPECT_TRUE(copyShown);
    EXPECT_TRUE(copyEnabled) << "Cancel can be pressed while the window waits for the download";
    EXPECT_EQ(plat::ReadFileBytes(saved).value_or(""), package);
    ASSERT_FALSE(box.texts().empty());
    // The package is only kept: the question promises no exit, and the window stays.
    EXPECT_EQ(box.texts().front(), "New version(V200build1)has been found, do you want to download it?");
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(box.texts().back().find("saved as " + saved + "."), std::string::npos) << testing::PrintToString(box.texts());
}

}  // namespace
