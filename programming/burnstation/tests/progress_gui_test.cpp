// The progress windows, offscreen: the start-up picture is shown once with its bar under it, and
// the "Live Update" window copies a file, takes Cancel between two chunks and Escape as Cancel.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "burnstation/progresswindow.h"
#include "platform/fs.h"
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
    CUpdateDlg copy;
    copy.source = BytesSource(data_);
    copy.destination = &file;
    copy.totalSize = data_.size();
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
    CUpdateDlg copy;
    copy.source = BytesSource(data_);
    copy.destination = &file;
    copy.totalSize = data_.size() + 1;
    UpdateWindow window(copy, "Live Update");
    EXPECT_EQ(window.Run(), CUpdateDlg::kFailed);
    EXPECT_NE(copy.error.find("ended after 25000 of 25001 bytes"), std::string::npos) << copy.error;
    EXPECT_FALSE(plat::FileExists(path_));
}

}  // namespace
