// The viewer's window under the offscreen platform, over a stand-in digest: the command line's
// file, the Note lines in red, dropped files, the merged report, Print and the reload offer.
#include <QApplication>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>
#include <utime.h>

#include <gtest/gtest.h>

#include "fusesheetdlg.h"
#include "platform/msgbox.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace {

class SheetWindow : public ::testing::Test {
protected:
    SheetWindow() {
        fusesheet::DigestEntries d;
        d.dumpCod = [this](const char* p) { return Answer(p, "cod"); };
        d.dumpOtp = [this](const char* p, const char*) { return Answer(p, "otp"); };
        d.dumpOtpMerged = [this](const char* p, const char*) { return Answer(p, "bcl"); };
        viewer_.emplace(bodies_, d);
        dlg_.emplace(*viewer_, [this](const std::string& p) { printed_.push_back(p); });
        dlg_->show();
    }
    const char* Answer(const char* path, const char* kind) {
        answer_ = std::string(kind) + " " + path + "\r\n" + report_;
        return answer_.c_str();
    }
    QColor ColourAt(int block, int column) {
        QTextBlock b = dlg_->reportPane()->document()->findBlockByNumber(block);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            if (f.position() - b.position() <= column && column < f.position() - b.position() + f.length())
                return f.charFormat().foreground().color();
        }
        return {};
    }

    bltest::TempDir dir_;
    fusesheet::BodyLookup bodies_;
    std::optional<fusesheet::SheetViewer> viewer_;
    std::optional<fusesheet::CFusesheetDlg> dlg_;
    std::vector<std::string> printed_;
    std::string answer_, report_ = "Note: one\r\nNotes two\r\nnote three\r\nx Note four\r\nNote last";
    plat::MessageRecorder messages_;
};

TEST_F(SheetWindow, ShowsTheCommandLineFileWithItsNotesInRed) {
    EXPECT_EQ(dlg_->windowTitle(), "fusesheet");
    EXPECT_EQ(dlg_->size(), QSize(687, 536));
    // The icon stands in the title band, 16 by 16 at (7, 6): the sheet's red marks are drawn there.
    ASSERT_FALSE(dlg_->windowIcon().isNull());
    QImage shot = dlg_->grab().toImage();
    EXPECT_EQ(shot.pixelColor(7 + 10, 6 + 3), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(7 + 3, 6 + 8), QColor(Qt::white));
    ASSERT_NE(dlg_->dragHint(), nullptr);
    EXPECT_EQ(dlg_->dragHint()->text(), "Try to drag files here");
    EXPECT_FALSE(dlg_->printButton()->isEnabled());

    std::string cod = dir_.Write("a b.cod", "c");
    dlg_->OpenCommandLineFile(cod);
    EXPECT_EQ(dlg_->pathBox()->text().toStdString(), cod);
    EXPECT_TRUE(dlg_->printButton()->isEnabled());
    QTextEdit* pane = dlg_->reportPane();
    EXPECT_EQ(pane->toPlainText().toStdString(), "cod " + cod + "\nNote: one\nNotes two\nnote three\nx Note four\nNote last");
    EXPECT_EQ(pane->textCursor().position(), 0);
    const QColor red(255, 0, 0);
    struct Cell {
        int block, column;
        bool red;
    } cells[] = {{1, 0, true}, {1, 8, true}, {2, 0, false}, {3, 0, false},
                 {4, 0, false}, {4, 2, true}, {4, 10, true}, {5, 0, false}};
    for (const Cell& c : cells) EXPECT_EQ(ColourAt(c.block, c.column) == red, c.red) << c.block << ":" << c.column;

    // A file that cannot be shown empties the view.
    dlg_->OpenCommandLineFile(dir_.Write("x.opt", "o"));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unknown file type"});
    EXPECT_EQ(dlg_->pathBox()->text(), "");
    EXPECT_EQ(pane->toPlainText(), "");
    EXPECT_FALSE(dlg_->printButton()->isEnabled());
}

TEST_F(SheetWindow, DroppedFilesMergedReportAndPrint) {
    std::string first = dir_.Write("one.cod", "c"), second = dir_.Write("two.cod", "c");
    dlg_->DropFiles({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second)),
                     QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_EQ(dlg_->pathBox()->text().toStdString(), first) << ::testing::PrintToString(messages_.texts());

    QTest::keyClick(dlg_->reportPane(), Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg_->reportPane()->document()->firstBlock().text().toStdString(), "cod " + first);

    QTest::mouseClick(dlg_->printButton(), Qt::LeftButton);
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0].rfind("\"" + first + "\"  ", 0), 0u) << printed_[0];
}

TEST_F(SheetWindow, ATouchedFileIsReloadedOnRequest) {
    std::string cod = dir_.Write("w.cod", "c");
    utimbuf t{1000, 1000};
    ::utime(cod.c_str(), &t);
    dlg_->OpenCommandLineFile(cod);
    report_ = "second";
    t = {2000, 2000};
    ::utime(cod.c_str(), &t);
    messages_.QueueAnswer(plat::IDOK);
    dlg_->OnWatchTick();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"The file has been modified.Do you want to reload it?"});
    EXPECT_EQ(dlg_->reportPane()->toPlainText().toStdString(), "cod " + cod + "\nsecond");
}

} // namespace
