// The Find in Files dialog under the offscreen platform: what it proposes from the settings file
// and the caller, when Find can be pressed, and what Find writes back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grepper/grepper.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "toolchan/toolchan.h"

namespace {

// Runs the step on the find dialog once it is shown.
void OnDialog(std::function<void(QDialog*)> step) {
    // Call this before GREPPER_Search: the dialog's modal loop runs inside that call, and nothing
    // after it runs until the dialog closes. The timer fires in that loop and so gets the step in.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [step, timer] {
        // With no modal widget yet the cast gives null, and the next tick, 10 ms later, looks
        // again.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != "FindInFilesDialog") return;
        // Stopped before the step runs, because a step may open an event loop of its own, where a
        // further tick would start the step a second time. The timer is deleted later since its
        // own handler is still running.
        timer->stop();
        timer->deleteLater();
        step(d);
    });
    timer->start(10);
}

std::string Key(const std::string& ini, const char* key) { return plat::ini::GetString(ini, "EDIT\\Find", key); }

// The first half presses Find on changed values and checks the keys written; the second opens the
// dialog on the same settings file to see them come back.
TEST(FindDialog, ProposalsTheFindButtonAndWhatFindWrites) {
    bltest::TempDir d;
    // Declared after the folder, so the variable is restored before the folder it names is
    // removed.
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", d.path().c_str());
    const std::string ini = d / "Benchline.INI";
    // The first element spells out std::pair so that the list's type can be deduced; the others
    // convert to it.
    for (auto [k, v] : {std::pair{"FindWhat0", "A"}, {"FindWhat1", "B"}, {"FindWhat2", "C"}})
        plat::ini::WriteString(ini, "EDIT\\Find", k, v);
    plat::ini::WriteString(ini, "EDIT\\Find", "FolderList", (d / "src;/elsewhere").c_str());
    plat::ini::WriteString(ini, "EDIT\\Find", "MatchCase", "1");
    d.Write("src/a.asm", "C\n");
    // Equal to FindWhat2, so the box should select the entry at index 2 and not add a fourth one.
    GREPPER_SetSearchString("C");

    OnDialog([&](QDialog* dlg) {
        EXPECT_EQ(bltest::LiteralAmpersands(dlg), QStringList());
        auto* what = dlg->findChild<QComboBox*>("FindWhat");
        auto* types = dlg->findChild<QComboBox*>("FileTypes");
        auto* folder = dlg->findChild<QComboBox*>("Folder");
        auto* find = dlg->findChild<QPushButton*>("FindButton");
        // The proposed text is the history entry it equals; without "FindType" preset 1.
        EXPECT_EQ(what->currentIndex(), 2);
        EXPECT_EQ(types->currentText(), "*.c;*.h;*.asm;*.as;*.inc");
        EXPECT_EQ(folder->currentText().toStdString(), d / "src") << "the listed folder the caller's folder begins";
        // No key for subfolders or whole words was written, so these two boxes show the defaults,
        // on and off; MatchCase comes from the file.
        EXPECT_TRUE(dlg->findChild<QCheckBox*>("Subfolders")->isChecked());
        EXPECT_TRUE(dlg->findChild<QCheckBox*>("MatchCase")->isChecked());
        EXPECT_FALSE(dlg->findChild<QCheckBox*>("WholeWord")->isChecked());
        EXPECT_TRUE(find->isEnabled());
        // Find needs both a text and file types. Each box is emptied while the other is filled, so
        // each condition is seen on its own.
        what->setEditText("");
        EXPECT_FALSE(find->isEnabled());
        what->setEditText("C");
        types->setEditText("");
        EXPECT_FALSE(find->isEnabled());
        // The blanks around the semicolon matter later: FindType must hold the text as typed, not
        // a tidied list.
        types->setEditText("*.asm ; *.inc");
        EXPECT_TRUE(find->isEnabled());
        // Opens the extension; its state is saved as Advanced=1, and the second half relies on it.
        dlg->findChild<QPushButton*>("AdvancedButton")->click();
        find->click();
    });
    // Returns 1 when Find started a search and 0 when the dialog was cancelled. The owner is 0, so
    // only the dialog and the settings file are looked at here.
    ASSERT_EQ(GREPPER_Search(0, ini.c_str(), (d / "src").c_str(), ""), 1);
    // The number of rounds is bounded so that a search that never ends cannot hang the test.
    for (int i = 0; i < 500 && GREPPER_IsSearching(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // C was already at index 2: it comes first and A takes its old place, so no text appears
    // twice.
    EXPECT_EQ(Key(ini, "FindWhat0"), "C");
    EXPECT_EQ(Key(ini, "FindWhat1"), "B");
    EXPECT_EQ(Key(ini, "FindWhat2"), "A");
    EXPECT_EQ(Key(ini, "FindType"), "*.asm ; *.inc");
    // The searched folder already led the list, which therefore stays as it was.
    EXPECT_EQ(Key(ini, "FolderList"), d / "src;/elsewhere");
    EXPECT_EQ(Key(ini, "Advanced"), "1");
    EXPECT_EQ(Key(ini, "LookinSubFolders"), "1");

    // Reopened: the extension open again, the types as written; Cancel starts nothing.
    OnDialog([&](QDialog* dlg) {
        EXPECT_TRUE(dlg->findChild<QWidget*>("FurtherFolders")->isVisible());
        EXPECT_EQ(dlg->findChild<QPushButton*>("AdvancedButton")->text(), "&Advanced<<");
        EXPECT_EQ(dlg->findChild<QComboBox*>("FileTypes")->currentText(), "*.asm ; *.inc");
        dlg->reject();
    });
    EXPECT_EQ(GREPPER_Search(0, ini.c_str(), (d / "src").c_str(), ""), 0);
}

// The further folders: New opens an empty entry in its editor, Enter keeps it (and searches
// nothing), Escape on an empty one drops it, the editor's browse button puts the chosen folder in,
// Delete and Alt with an arrow work on the list; Find writes the entries.
TEST(FindDialog, FurtherFoldersAreEditedInPlace) {
    bltest::TempDir d;
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", d.path().c_str());
    const std::string ini = d / "Benchline.INI";
    // The extension is open from the start; with it closed, the list and its editor would not be
    // visible and editor() would find nothing.
    plat::ini::WriteString(ini, "EDIT\\Find", "Advanced", "1");
    std::filesystem::create_directories(d / "my src/inc dir");
    std::filesystem::create_directories(d / "picked one");
    GREPPER_SetSearchString("x");

    // Capturing by reference is sound because the step runs while GREPPER_Search below is still on
    // this test's stack.
    OnDialog([&](QDialog* dlg) {
        auto* list = dlg->findChild<QListWidget*>("FurtherFolders");
        auto* newButton = dlg->findChild<QPushButton*>("NewFolder");
        // The open editor (one that was closed may wait for its deletion).
        auto editor = [&]() -> QLineEdit* {
            for (QLineEdit* e : dlg->findChildren<QLineEdit*>("FurtherFolderEdit"))
                if (e->isVisible()) return e;
            return nullptr;
        };
        EXPECT_EQ(newButton->toolTip(), "New");
        EXPECT_EQ(dlg->findChild<QPushButton*>("MoveFolderUp")->toolTip(), "Move Up");

        newButton->click();
        ASSERT_EQ(list->count(), 1);
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), QString::fromStdString(d / "my src/inc dir"));
        QTest::keyClick(editor(), Qt::Key_Return);
        // Lets anything Enter left queued take effect before the list is checked.
        QApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible()) << "Enter ends the edit, not the dialog";
        EXPECT_EQ(list->item(0)->text().toStdString(), d / "my src/inc dir");

        newButton->click();
        ASSERT_NE(editor(), nullptr);
        QTest::keyClick(editor(), Qt::Key_Escape);
        // Closing the editor and dropping its entry may need more than one pass of the event loop.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(list->count(), 1) << "an entry left empty goes";

        // The browse button of the editor, with the folder browser answered.
        newButton->click();
        ASSERT_NE(editor(), nullptr);
        // Has to run before the browse action is triggered, since that call returns only after the
        // folder browser is closed.
        auto* timer = new QTimer(dlg);
        QString browsedFrom;
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Until the browser is up, the active modal widget is the find dialog, which is no
            // QFileDialog.
            if (!fd) return;
            timer->stop();
            // Read before the next line moves the browser to another folder.
            browsedFrom = fd->directory().absolutePath();
            fd->setDirectory(QString::fromStdString(d.path()));
            fd->selectFile("picked one");
            // QFileDialog declares accept protected; through QDialog it is public, and the virtual
            // call still reaches the file dialog's own version.
            static_cast<QDialog*>(fd)->accept();
        });
        timer->start(10);
        editor()->findChild<QAction*>("FurtherFolderBrowse")->trigger();
        EXPECT_EQ(browsedFrom.toStdString(), d / "my src/inc dir") << "starts at the first entry";
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->text().toStdString(), d / "picked one");
        EXPECT_EQ(dlg->focusWidget(), editor()) << "the editor keeps the focus";
        QTest::keyClick(editor(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(list->count(), 2);

        list->setFocus();
        list->setCurrentRow(1);
        // Row 1, "picked one", moves to row 0, which pushes "my src/inc dir" down to row 1.
        // Deleting row 1 then leaves only "picked one", the value expected in IncDirList.
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(list->item(0)->text().toStdString(), d / "picked one");
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_EQ(list->count(), 1);
        dlg->findChild<QPushButton*>("FindButton")->click();
    });
    ASSERT_EQ(GREPPER_Search(0, ini.c_str(), (d / "my src").c_str(), ""), 1);
    for (int i = 0; i < 500 && GREPPER_IsSearching(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Key(ini, "IncDirList"), d / "picked one");
}

// A folder typed over a longer one of the history is the one searched: Enter takes what was typed,
// never a completion of it.
TEST(FindDialog, EnterSearchesTheTypedFolder) {
    bltest::TempDir d;
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", (d / "run").c_str());
    std::filesystem::create_directories(d / "run");
    // A runtime directory must be open to its owner alone; create_directories leaves the mode to
    // the umask.
    chmod((d / "run").c_str(), 0700);
    const std::string ini = d / "Benchline.INI";
    // The only listed folder begins with the path typed below, so a completion could stretch "src"
    // to "src/c".
    plat::ini::WriteString(ini, "EDIT\\Find", "FolderList", (d / "src/c").c_str());
    // This file tells the two folders apart: a search of "src/c" would find only b.asm.
    d.Write("src/a.asm", "hit\n");
    d.Write("src/c/b.asm", "hit\n");
    std::vector<std::string> lines;
    // Keeps the hit lines only; status texts arrive as another kind and are passed over.
    const plat::Hwnd owner = plat::CreateChannelWindow("GrepOwner", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA && m.dwData() == toolchan::MakeDwData(toolchan::kKindTextW, 0))
            lines.push_back(plat::Utf16ToUtf8(toolchan::TextWOf(m.data)));
        return 1u;
    });
    GREPPER_SetSearchString("hit");

    std::string typed;
    OnDialog([&](QDialog* dlg) {
        auto* folder = dlg->findChild<QComboBox*>("Folder");
        folder->lineEdit()->setFocus();
        folder->lineEdit()->selectAll();
        QTest::keyClicks(folder->lineEdit(), QString::fromStdString(d / "src"));
        // Taken before Enter, to show that typing alone did not append a completion either.
        typed = folder->currentText().toStdString();
        QTest::keyClick(folder->lineEdit(), Qt::Key_Return);
        // Enter should have closed the dialog. If it did not, this ends the modal loop, so the
        // test fails instead of hanging.
        if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_EQ(GREPPER_Search(owner, ini.c_str(), (d / "src/c").c_str(), ""), 1);
    for (int i = 0; i < 500 && GREPPER_IsSearching(); ++i) plat::PumpMessages(10);
    // Delivers lines that were still on their way when the search ended.
    plat::PumpMessages(20);
    plat::DestroyChannelWindow(owner);
    EXPECT_EQ(typed, d / "src");
    EXPECT_EQ(lines, (std::vector<std::string>{d / "src/a.asm(1): hit", d / "src/c/b.asm(1): hit"}));
}

} // namespace
