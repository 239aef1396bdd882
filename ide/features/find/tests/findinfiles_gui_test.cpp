// Find in files through the main window under the offscreen platform: the search, its results
// pane and the cancel, the text it proposes, and the find box's history.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <functional>

#include "find/findinfiles.h"
#include "grepper/grepper.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "shellapp/commands.h"
#include "shellapp/outputpane.h"
#include "editorfeature/sourceview.h"
#include "shelltest/dialogs.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/records.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;

class FindInFilesTest : public shelltest::ShellTest {
protected:
    FindInFilesTest()
        : qxbin_("QXBIN", (std::string(BL_TEST_DIR) + "/optionmodules;" + std::string(BL_BIN_DIR)).c_str()),
          qxcfg_("QXCFG", bltest::ChipsDir().c_str()) {}
    void SetUp() override {
        frame_ = std::make_unique<shelltest::MainWindow>(ide_);
        ASSERT_TRUE(frame_->Create());
        folder_ = plat::DirOf(SampleProject("QX48C10"));
        ASSERT_EQ(frame_->OpenProject(folder_ + "/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    }
    void TearDown() override {
        frame_.reset();
        // What the frame's widgets left queued goes before the test ends.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the command with `answer` working the dialog it opens.
    void WithDialog(uint32_t command, std::function<void(QDialog*)> answer) {
        shelltest::WithDialog(*frame_, command, std::move(answer));
    }

    bltest::ScopedEnv qxbin_, qxcfg_;
    plat::MessageRecorder messages_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    std::string folder_;
};

TEST_F(FindInFilesTest, FindInFilesShowsItsLinesAndTheCommandCancelsARunningSearch) {
    frame_->Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame_->Window()));
    ASSERT_TRUE(frame_->RegisterChannel("OakmereFindTest"));
    dir_.Write(folder_ + "/more.inc", "; no hit\nORG_HIT equ 1\n");
    // The dialog: the proposed text is the find box's, and Find starts the search.
    frame_->Find().FindCombo()->setEditText("ORG");
    WithDialog(cmd::kFindInFiles, [](QDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>("FindWhat")->currentText().toStdString(), "ORG");
        d->findChild<QComboBox*>("FindWhat")->setEditText("ORG_HIT");
        d->findChild<QPushButton*>("FindButton")->click();
    });
    QElapsedTimer t;
    t.start();
    while (frame_->IsSearching() && t.elapsed() < 10000) QTest::qWait(10);
    QStringList lines = frame_->Find().FindOutput()->Lines();
    EXPECT_EQ(lines, (QStringList{"Searching for 'ORG_HIT'...", QString::fromStdString(folder_ + "/more.inc(2): ORG_HIT equ 1"),
                                  "1 occurrence(s) have been found."}));
    EXPECT_TRUE(frame_->BuildOutput()->Lines().isEmpty() || !frame_->BuildOutput()->Lines().contains(lines[0]));
    EXPECT_EQ(frame_->Find().FindCombo()->itemText(0).toStdString(), "ORG_HIT");
    EXPECT_EQ(plat::ini::GetString(ide_.Stores().iniPath, "EDIT\\Find", "FindWhat0"), "ORG_HIT");

    // A double click on a result line opens the file at that line.
    EXPECT_TRUE(frame_->Sources().JumpToSource(frame_->Find().FindOutput(), 1));
    ASSERT_NE(frame_->Sources().ActiveSourceView(), nullptr);
    EXPECT_EQ(frame_->Sources().ActiveSourceView()->CurrentLine(), 2);

    // A search whose first line waits for the frame is cancelled by the command.
    grepper::GrepOptions o;
    o.what = "ORG";
    o.folder = folder_;
    ASSERT_EQ(GREPPER_SearchWith(frame_->ChannelHandle(), o), 1);
    EXPECT_TRUE(frame_->IsSearching());
    frame_->OnCommand(cmd::kFindInFiles);
    EXPECT_FALSE(frame_->IsSearching());
    EXPECT_EQ(frame_->Find().FindOutput()->Lines().back().toStdString(), "Canceled");

    // A search still running when the window closes ends with it.
    ASSERT_EQ(GREPPER_SearchWith(frame_->ChannelHandle(), o), 1);
    EXPECT_TRUE(frame_->IsSearching());
    EXPECT_TRUE(frame_->Window().close());
    EXPECT_FALSE(GREPPER_IsSearching());
}

TEST_F(FindInFilesTest, TheProposedTextIsTheFocusedSourceWordOrTheFindBox) {
    frame_->Window().show();
    frame_->Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
    frame_->Find().FindCombo()->setEditText("boxed");
    std::string text;
    frame_->Find().GetFindText(&text);
    EXPECT_EQ(text, "boxed") << "no source view has the focus";
    SourceView* view = frame_->Sources().OpenSourceAt(folder_ + "/demo.asm", 1);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    // The caret inside the chip name of the first line "; QX48C10 sample: ...".
    view->View().SetCursorPosition({4, 0});
    view->View().ChangeSelection({4, 0}, {4, 0});
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    frame_->Find().GetFindText(&text);
    EXPECT_EQ(text, "QX48C10");
    // A selection wins over the word.
    view->View().ChangeSelection({0, 0}, {3, 0});
    frame_->Find().GetFindText(&text);
    EXPECT_EQ(text, "; Q");
}

TEST_F(FindInFilesTest, FindHistoryOfTheFindBox) {
    for (const char* t : {"alpha", "beta", "gamma"}) frame_->Find().AddFindHistory(t);
    frame_->Find().AddFindHistory("alpha");
    QComboBox* box = frame_->Find().FindCombo();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0).toStdString(), "alpha");
    EXPECT_EQ(box->itemText(1).toStdString(), "gamma");
    EXPECT_EQ(box->currentIndex(), 0);
    shelltest::MainWindow again(ide_);
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.Find().FindCombo()->count(), 3) << "loaded from the settings file";
    EXPECT_EQ(again.Find().FindCombo()->itemText(2).toStdString(), "beta");
}

// Enter in the find box, and an entry chosen from its list, are Find Next of the active source
// view: its selection, "round" of line 12, is found again on line 17 and then, wrapping, in the
// comment of line 2.
TEST_F(FindInFilesTest, EnterOrAnEntryChosenInTheFindBoxIsFindNext) {
    frame_->Window().show();
    frame_->Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_->Window()));
    frame_->Find().AddFindHistory("round");
    SourceView* view = frame_->Sources().OpenSourceAt(folder_ + "/demo.asm", 12);
    ASSERT_NE(view, nullptr);
    view->View().ChangeSelection({0, 11}, {5, 11});
    view->View().SetCursorPosition({5, 11});
    QComboBox* box = frame_->Find().FindCombo();
    box->lineEdit()->setFocus();
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentLine() == 17; }, 2000)) << view->CurrentLine();
    emit box->activated(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentLine() == 2; }, 2000)) << view->CurrentLine();
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

} // namespace
