// panelpaint's window offscreen: a stale list is removed at start, a drag and a double click on
// the canvas save their patterns through the Save pattern dialog, and Save writes "additem.bth".
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/frameparts.h"
#include "paintwindow.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/qtapp.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace panelpaint {
namespace {

// 32 x 16: one black bar at columns 4..11, rows (from the top) 2..3.
std::string Bar() {
    // 62 header bytes and 16 rows of 4 bytes. All pixel bits start clear, which is black.
    std::string b(62 + 4 * 16, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char((v >> 8 * i) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, 32);
    put32(22, 16);
    b[26] = 1, b[28] = 1;
    b[58] = b[59] = b[60] = '\xFF';
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 32; ++x) {
            // File rows run from the bottom, so row 0 is y = 15. Bits are set for every pixel
            // outside the bar, making it white.
            const int y = 15 - row;
            if (!(x >= 4 && x <= 11 && (y == 2 || y == 3))) b[62 + 4 * row + x / 8] |= char(0x80 >> (x & 7));
        }
    return b;
}

class PaintWindowTest : public ::testing::Test {
protected:
    // The program writes its list, and the tests their patterns, under relative names, so each
    // test runs inside its own folder.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    // Leaves the folder before the fixture's members, dir_ among them, are destroyed.
    void TearDown() override { std::filesystem::current_path(old_); }
    bltest::TempDir dir_;
    bltest::TempDir config_;
    // Declared after config_, whose path it needs when it is constructed. Settings kept under
    // XDG_CONFIG_HOME thus stay apart from the user's own.
    bltest::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.path().c_str()};
    std::filesystem::path old_;
    // Collects the message texts, so a test can check what was told, or that nothing was.
    plat::MessageRecorder messages_;
};

// Clicks the tool bar's button of the action.
void ClickTool(CMainFrame& frame, QAction* action) {
    auto* bar = frame.findChild<QToolBar*>();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(PaintWindowTest, CutOutsAreSavedAndListedAndAStaleListIsRemoved) {
    // Stands for the list of an earlier run; Start has to remove it.
    dir_.Write("additem.bth", "old.bmp 0, 0, 0, 0\n");
    dir_.Write("bar.bmp", Bar());
    CMainFrame frame;
    Start(frame, dir_ / "bar.bmp");
    EXPECT_FALSE(plat::FileExists(dir_ / "additem.bth"));
    EXPECT_EQ(frame.windowTitle(), "Panel Editor");
    CPanelpaintView* canvas = frame.canvas();
    // One canvas pixel is one drawing pixel, so the mouse points below are drawing coordinates.
    ASSERT_EQ(canvas->size(), QSize(32, 16));
    std::vector<Proposal> asked;
    int next = 0;
    // Answers in place of the dialog: COM stays 1 and SEG counts up from 0, giving C1S0.BMP and
    // then C1S1.BMP.
    canvas->askPattern = [&](const Proposal& p, int* com, int* seg, std::string* file) {
        asked.push_back(p);
        *com = 1;
        *seg = next;
        *file = PatternName(1, next++, true);
        return true;
    };
    // A drag from (13, 5) to (20, 9), then a double click on the bar, then a click on white.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(13, 5));
    QTest::mouseMove(canvas, QPoint(17, 7));
    QTest::mouseMove(canvas, QPoint(20, 9));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(20, 9));
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(6, 2));
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(30, 14));
    // The double click at (30, 14) hits white, where ProposeRegion returns false, so only two
    // questions are asked.
    ASSERT_EQ(asked.size(), 2u);
    // 13 rounds down to byte column 8, and the bottom row 9 of 16 gives 16 - 1 - 9 = 6.
    EXPECT_EQ(asked[0].x, 8);
    EXPECT_EQ(asked[0].y, 6);
    // The bar's columns 4..11 widen to 0..15; its lowest row 3 gives y = 16 - 1 - 3 = 12.
    EXPECT_EQ(asked[1].rect, (Rect{0, 2, 15, 3}));
    EXPECT_EQ(asked[1].y, 12);
    // The bar is still marked here, because the double click on white did not clear the marks.
    EXPECT_EQ(dir_.Read("C1S1.BMP"), frame.editor().drawing().PatternBytes(asked[1].rect, true));
    frame.saveAction->trigger();
    // The list holds the names just as the callback gave them, in the order of saving.
    EXPECT_EQ(dir_.Read("additem.bth"), "C1S0.BMP 1, 0, 8, 6\nC1S1.BMP 1, 1, 0, 12\n");
    EXPECT_TRUE(messages_.texts().empty()) << testing::PrintToString(messages_.texts());
}

TEST_F(PaintWindowTest, TheSavePatternDialogProposesNamesAndWantsOne) {
    CSavePatternDlg dlg(nullptr, 2, 7, 8, 43);
    EXPECT_EQ(dlg.file(), "C2S7.BMP");
    // Replaces the 2 by a 3. An edit of COM proposes the lower-case extension, an edit of SEG the
    // upper-case one.
    QTest::keyClick(dlg.comEdit, Qt::Key_Backspace);
    QTest::keyClicks(dlg.comEdit, "3");
    EXPECT_EQ(dlg.file(), "C3S7.bmp");
    QTest::keyClicks(dlg.segEdit, "1");
    EXPECT_EQ(dlg.file(), "C3S71.BMP");
    // A leading blank makes the name unacceptable, so accept must show the message and leave the
    // dialog open.
    dlg.fileEdit->setText(" x.bmp");
    dlg.accept();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Please specify a file name!"});
    // Rejected is also the result a QDialog starts with, so this shows that accept never went
    // through.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(PaintWindowTest, ADrawingOfMoreColoursIsNotShown) {
    std::string b = Bar();
    // Byte 28 holds the bits per pixel. Load checks it before the sizes and the data, so the rest
    // of the file can stay as it is.
    b[28] = 4;
    dir_.Write("four.bmp", b);
    CMainFrame frame;
    EXPECT_FALSE(frame.OpenDrawing(dir_ / "four.bmp"));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Supports 2-color bitmap files only."});
    EXPECT_EQ(frame.canvas()->size(), QSize(0, 0));
    // Over an open drawing, the refused one leaves it shown.
    dir_.Write("bar.bmp", Bar());
    ASSERT_TRUE(frame.OpenDrawing(dir_ / "bar.bmp"));
    // Editor::Open loads into a separate Drawing, so the refusal does not touch the one on the
    // canvas.
    EXPECT_FALSE(frame.OpenDrawing(dir_ / "four.bmp"));
    EXPECT_EQ(frame.canvas()->size(), QSize(32, 16));
}

// The File menu keeps the drawings opened from it, also over a restart; the tool bar's New empties
// the window and its Print puts the drawing on a page.
TEST_F(PaintWindowTest, RecentDrawingsNewAndPrint) {
    // The blank in the name checks that the recent list keeps such a path whole.
    dir_.Write("my bar.bmp", Bar());
    const QString bar = QString::fromStdString(dir_ / "my bar.bmp");
    {
        // The inner scope destroys this window before the next one is built, which plays the
        // restart.
        CMainFrame frame;
        frame.show();
        QAction* open = nullptr;
        for (QAction* a : frame.menuBar()->actions().first()->menu()->actions())
            if (a->text() == "&Open...") open = a;
        ASSERT_NE(open, nullptr);
        // The open dialog runs its own loop: it is answered from a timer there.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Inside the lambda a failed ASSERT ends only the lambda, not the test.
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(bar);
            // QFileDialog's accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // Blocks until the dialog closes, so the timer has to be set before this.
        open->trigger();
        EXPECT_EQ(frame.canvas()->size(), QSize(32, 16));
        EXPECT_EQ(frame.recentFiles()->files(), QStringList{bar});

        std::string pdf = dir_ / "drawing.pdf";
        // Set only once the lambda has got through its checks, so a print dialog that was never
        // answered is noticed.
        bool printed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The dialog's own fields decide where it prints: a PDF file here.
            auto* printers = dialog->findChild<QComboBox*>("printers");
            ASSERT_NE(printers, nullptr);
            // Matches part of the entry's text, as its full wording is up to Qt.
            const int toFile = printers->findText("PDF", Qt::MatchContains);
            ASSERT_GE(toFile, 0);
            printers->setCurrentIndex(toFile);
            auto* name = dialog->findChild<QLineEdit*>("filename");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(pdf));
            printed = true;
            dialog->accept();
        });
        ClickTool(frame, frame.printAction);
        EXPECT_TRUE(printed);
        ASSERT_TRUE(plat::FileExists(pdf));
        // A size well above zero shows that the file holds more than a bare start.
        EXPECT_GT(dir_.Read("drawing.pdf").size(), 500u);

        ClickTool(frame, frame.newAction);
        EXPECT_TRUE(frame.editor().drawing().empty());
        EXPECT_EQ(frame.canvas()->size(), QSize(0, 0));
    }
    // A second window with the same XDG_CONFIG_HOME has to read back the list the first one
    // stored.
    CMainFrame again;
    ASSERT_EQ(again.recentFiles()->files(), QStringList{bar});
    ASSERT_EQ(again.recentFiles()->actions().size(), 1);
    // The entry shows a number as its mnemonic and a shortened path, while files() above still
    // gives the full one.
    EXPECT_EQ(again.recentFiles()->actions()[0]->text(), "&1 " + QString::fromStdString(controls::AbbreviatePath(bar.toStdString(), 30)));
    // Choosing the entry must open the drawing from the full path, not from the shortened text.
    again.recentFiles()->actions()[0]->trigger();
    EXPECT_EQ(again.canvas()->size(), QSize(32, 16));
    EXPECT_TRUE(messages_.texts().empty()) << testing::PrintToString(messages_.texts());
}

} // namespace
} // namespace panelpaint
