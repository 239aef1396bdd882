// The editor in the real main window, offscreen: a source opened from File > Open and edited by
// keys, the Edit menu's commands on it, the status bar's position, saving, printing to PDF and the
// editor settings sheet from the Options menu.
#include <QApplication>
#include <QDockWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontDatabase>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QMenu>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "chipinfo/chipinfo.h"
#include "editor/textbuffer.h"
#include "editorui/dialogs.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shellapp/application.h"
#include "editorui/textviewwidget.h"
#include "debuggerfeature/rampane.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "editor/settingsstore.h"
#include "find/findinfiles.h"
#include "shellapp/commands.h"
#include "shellapp/customize.h"
#include "shellapp/ideprofile.h"
#include "editorfeature/bookmarkpane.h"
#include "editorfeature/sourceview.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/qtapp.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;

class EditorWindowsTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        frame_ = std::make_unique<shelltest::MainWindow>(ide_);
        ASSERT_TRUE(frame_->Create());
        frame_->Window().resize(1000, 700);
        frame_->Window().show();
        frame_->Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame_->Window()));
        ide_.Editor().encodingForFile = 3;
        editor::SetFileEncodingSetting(3);
    }
    void TearDown() override {
        // The sources were saved or are thrown away: no question at the end.
        for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList())
            if (auto* v = dynamic_cast<SourceView*>(w->widget())) v->Buffer().SetModified(false);
        frame_.reset();
    }
    // Runs a command whose modal dialog `answer` handles once it is up.
    void WithDialog(uint32_t id, std::function<void(QWidget*)> answer) {
        bool answered = false;
        QTimer timer;  // gone with this call, should the dialog never come
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            answer(modal);
            answered = true;
        });
        timer.start(0);
        frame_->Action(id)->trigger();
        EXPECT_TRUE(answered);
    }
    // View > Customize, which stays open beside the window: `answer` works it.
    void WithCustomize(std::function<void(CCustomizeDlg*)> answer) {
        frame_->Action(cmd::kCustomize)->trigger();
        CCustomizeDlg* dlg = nullptr;
        for (CCustomizeDlg* d : frame_->Window().findChildren<CCustomizeDlg*>())
            if (d->isVisible()) dlg = d;
        ASSERT_NE(dlg, nullptr);
        answer(dlg);
        QApplication::processEvents();
    }
    // The line and column pane of the status bar.
    std::string Position() { return frame_->IndicatorPaneText(cmd::kIndLineCol).toStdString(); }

    plat::MessageRecorder messages_;
    std::unique_ptr<shelltest::MainWindow> frame_;
};

// File > Open offers the program's kinds of file, from the project's folder once a project is
// open, with the constant files beside the assembly sources for a chip with a constant-data area.
TEST_F(EditorWindowsTest, FileOpenOffersTheSourceKindsOfTheChip) {
    auto offered = [&] {
        QStringList filters;
        QString folder;
        WithDialog(cmd::kFileOpen, [&](QWidget* modal) {
            auto* dlg = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Open");
            EXPECT_EQ(dlg->fileMode(), QFileDialog::ExistingFile);
            filters = dlg->nameFilters();
            folder = dlg->directory().absolutePath();
            dlg->reject();
        });
        return std::pair{filters, folder.toStdString()};
    };
    const QStringList plain{"Source file (*.asm *.as *.c)", "Include file (*.inc *.h)", "Listing file (*.lst)",
                            "Project listing file (*.list)", "Map file (*.map)", "Text file (*.txt)", "All Files (*)"};
    EXPECT_EQ(offered().first, plain);

    const std::string project = SampleProject("QX48R30");
    ASSERT_NE(frame_->OpenProject(project), 0u);
    frame_->BuildChip().m_nCdrom = 0;
    auto [filters, folder] = offered();
    EXPECT_EQ(filters, plain);
    EXPECT_EQ(folder, plat::DirOf(project));
    frame_->BuildChip().m_nCdrom = 0x100;
    QStringList withConstants = plain;
    withConstants[0] = "Source file (*.asm *.cd *.as *.c)";
    EXPECT_EQ(offered().first, withConstants);
}

// File > Recent File: the four sources opened last, newest first, kept in the settings file; a
// listed source that is gone is said and leaves the list.
TEST_F(EditorWindowsTest, RecentFilesListTheSourcesOpenedLast) {
    QMenu* menu = frame_->Menu("&File/Recent File");
    ASSERT_NE(menu, nullptr);
    auto items = [&] {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) out.push_back((a->isEnabled() ? "" : "(off) ") + a->text().toStdString());
        return out;
    };
    EXPECT_EQ(items(), std::vector<std::string>{"(off) Recent File"});
    std::vector<std::string> paths;
    for (const char* name : {"a.asm", "b.asm", "c.inc", "d.c", "e.h"}) {
        paths.push_back(dir_.Write(std::string("src/") + name, "nop\n"));
        ASSERT_NE(frame_->Sources().OpenSourceAt(paths.back(), 0), nullptr);
    }
    // Brought up again, an open source keeps its place.
    ASSERT_NE(frame_->Sources().OpenSourceAt(paths[2], 0), nullptr);
    const CQRecentFileList& files = ide_.Recent().files;
    EXPECT_EQ(files.m_arrNames, (std::vector<std::string>{paths[4], paths[3], paths[2], paths[1]}));
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_NE(menu->actions()[0]->text().toStdString().find("e.h"), std::string::npos);

    // Chosen with its window closed, a source opens again and goes to the top.
    frame_->OnCommand(cmd::kWindowCloseAll);
    frame_->OnCommand(cmd::kRecentFileFirst + 2);
    ASSERT_NE(frame_->Sources().ActiveSourceView(), nullptr);
    EXPECT_EQ(frame_->Sources().ActiveSourceView()->Path(), paths[2]);
    EXPECT_EQ(files[0], paths[2]);

    std::filesystem::remove(paths[1]);
    messages_.Clear();
    frame_->OnCommand(cmd::kRecentFileFirst + 3);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{paths[1] + "\nCannot open the file.\nFile not found."});
    EXPECT_EQ(files.m_arrNames, (std::vector<std::string>{paths[2], paths[4], paths[3], ""}));
    EXPECT_EQ(menu->actions().size(), 3);
}

TEST_F(EditorWindowsTest, FileOpenEditSaveThroughTheMainWindow) {
    std::string path = dir_.Write("src/main.c", "int main(void)\n{\n\treturn 0;\n}\n");
    WithDialog(cmd::kFileOpen, [&](QWidget* modal) {
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dlg, nullptr);
        dlg->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dlg)->accept();
    });
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Path(), path);
    view->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Position(), "Ln 1, Col 1");
    EXPECT_FALSE(frame_->Action(cmd::kFileSave)->isEnabled());

    // Typing, with the status bar following the cursor; its column is the display column, a tab
    // reaching the next stop of four.
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);  // scrolls only
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(Position(), "Ln 3, Col 14");
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(Position(), "Ln 3, Col 5");
    auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "main.c");
    QTest::keyClicks(view, "x = 1; ");
    EXPECT_EQ(Position(), "Ln 3, Col 12");
    // The window's tab marks the changed text.
    EXPECT_EQ(window->windowTitle().toStdString(), "main.c *");
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(cmd::kFileSave)->isEnabled());
    EXPECT_EQ(frame_->Action(cmd::kEditUndo)->text().toStdString(), "&Undo Typing\tCtrl+Z");

    // The Edit menu's commands reach the view.
    frame_->Action(cmd::kEditUndo)->trigger();
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(2)), "\tx = 1;return 0;");
    frame_->Action(cmd::kEditUndo)->trigger();  // each blank starts a group of its own
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(2)), "\tx =return 0;");
    frame_->Action(cmd::kEditRedo)->trigger();
    frame_->Action(cmd::kEditSelectAll)->trigger();
    frame_->Action(cmd::kEditCopy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "int main(void)\r\n{\r\n\tx = 1;return 0;\r\n}\r\n");

    // Tab and Shift+Tab on a block of lines.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(0)), "\tint main(void)");
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(1)), "\t{");
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(0)), "int main(void)");

    // File > Save writes the file in its own encoding (7-bit text stays 8-bit text) with its own
    // line ends.
    frame_->Action(cmd::kFileSave)->trigger();
    EXPECT_FALSE(view->IsModified());
    EXPECT_EQ(window->windowTitle().toStdString(), "main.c");
    EXPECT_EQ(dir_.Read("src/main.c"), "int main(void)\n{\n\tx = 1;return 0;\n}\n");
    EXPECT_EQ(view->Buffer().GetEncodingKind(), 1);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// Save All for a build stops at the first source that cannot be written and says which in the
// output pane, as its one line.
TEST_F(EditorWindowsTest, SaveAllForABuildNamesTheSourceItCouldNotSave) {
    std::string path = dir_.Write("gone/a.asm", "  NOP\n");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, "; changed");
    std::filesystem::remove_all(plat::DirOf(path));
    frame_->BuildOutput()->AppendLine("an earlier line");
    EXPECT_FALSE(frame_->Sources().SaveAll(true));
    EXPECT_EQ(frame_->BuildOutput()->Lines(),
              QStringList{QString::fromStdString("Error:Build has been canceled. '" + path + "' is not saved.")});
}

TEST_F(EditorWindowsTest, ClosingAChangedSourceAsks) {
    std::string path = dir_.Write("a.asm", "  NOP\n");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, "; changed");
    messages_.QueueAnswer(plat::IDCANCEL);
    frame_->OnWindowClose();
    EXPECT_EQ(frame_->Sources().ActiveSourceView(), view) << "Cancel keeps it open";
    messages_.QueueAnswer(plat::IDYES);
    frame_->OnWindowClose();
    QApplication::processEvents();
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 0);
    ASSERT_EQ(messages_.count(), 2u);
    EXPECT_EQ(messages_.texts()[0], "Save changes to " + (dir_ / "a.asm") + "?") << "asked by the file's path";
    EXPECT_EQ(dir_.Read("a.asm"), "  NOP; changed\n");
}

// The tab follows the changed mark at once: the first key typed into a saved text marks it, and
// an undo back to the saved text takes the mark away, each without a move of the cursor after it.
TEST_F(EditorWindowsTest, TheTabShowsTheChangedMarkAtOnce) {
    std::string path = dir_.Write("a.asm", "  NOP\n");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 0);
    ASSERT_NE(view, nullptr);
    auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(window, nullptr);
    view->setFocus();
    auto title = [&] { return window->windowTitle().toStdString(); };
    EXPECT_EQ(title(), "a.asm");
    QTest::keyClicks(view, "x");
    EXPECT_EQ(title(), "a.asm *");
    frame_->Action(cmd::kEditUndo)->trigger();
    EXPECT_EQ(title(), "a.asm");
    frame_->Action(cmd::kEditRedo)->trigger();
    EXPECT_EQ(title(), "a.asm *");
    frame_->Action(cmd::kFileSave)->trigger();
    EXPECT_EQ(title(), "a.asm");
    frame_->Action(cmd::kEditUndo)->trigger();
    EXPECT_EQ(title(), "a.asm *");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// File > New opens an empty source without a file; its first save asks for the name, and closing
// it changed asks by its title.
TEST_F(EditorWindowsTest, FileNewOpensAnUntitledSourceThatSavesUnderTheNameAskedFor) {
    frame_->UpdateCommandUi();
    ASSERT_TRUE(frame_->Action(cmd::kFileNew)->isEnabled());
    frame_->Action(cmd::kFileNew)->trigger();
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Path().empty());
    EXPECT_EQ(view->Name().rfind("Untitled", 0), 0u) << view->Name();
    view->setFocus();
    QTest::keyClicks(view, "  NOP");
    // A text without a name has no language; once saved as assembly it is coloured as such.
    auto coloured = [view] {
        std::vector<editor::CCrystalTextView::TextBlock> runs;
        view->View().GetLineParseState(0);
        view->View().ParseLineColors(0, 0, &runs);
        return !runs.empty();
    };
    EXPECT_FALSE(coloured());
    const std::string path = dir_ / "new.asm";
    const std::string title = view->Name();
    WithDialog(cmd::kFileSave, [&](QWidget* modal) {
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->selectedFiles().size(), 1);
        EXPECT_EQ(QFileInfo(dlg->selectedFiles().front()).fileName().toStdString(), title) << "the title is proposed";
        dlg->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dlg)->accept();
    });
    EXPECT_EQ(view->Path(), path);
    EXPECT_EQ(view->Name(), "new.asm");
    EXPECT_TRUE(coloured());
    EXPECT_EQ(dir_.Read("new.asm").substr(0, 5), "  NOP");
    EXPECT_FALSE(view->IsModified());

    frame_->Action(cmd::kFileNew)->trigger();
    SourceView* second = frame_->Sources().ActiveSourceView();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, view);
    const std::string name = second->Name();
    second->setFocus();
    QTest::keyClicks(second, "x");
    messages_.QueueAnswer(plat::IDNO);
    frame_->OnWindowClose();
    QApplication::processEvents();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Save changes to " + name + "?"});
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
}

// File > Print Setup chooses the printer that the prints and previews use afterwards.
TEST_F(EditorWindowsTest, PrintSetupWorksOnThePrinterThePrintsUse) {
    frame_->UpdateCommandUi();
    ASSERT_TRUE(frame_->Action(cmd::kPrintSetup)->isEnabled());
    WithDialog(cmd::kPrintSetup, [&](QWidget* modal) {
        auto* dlg = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->printer(), &editorui::SharedPrinter());
        dlg->reject();
    });
}

// Window > Windows... lists the open sources; it saves and closes the chosen ones and brings one
// to the front.
TEST_F(EditorWindowsTest, TheWindowsDialogActivatesSavesAndClosesTheChosenSources) {
    SourceView* a = frame_->Sources().OpenSourceAt(dir_.Write("a.asm", "  NOP\n"), 1);
    SourceView* b = frame_->Sources().OpenSourceAt(dir_.Write("b.asm", "  NOP\n"), 1);
    frame_->Sources().OpenSourceAt(dir_.Write("c.asm", "  NOP\n"), 1);
    ASSERT_TRUE(a && b);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_End);
    QTest::keyClicks(b, "; b");
    auto choose = [](QWidget* modal, std::initializer_list<const char*> names) {
        auto* list = modal->findChild<QListWidget*>("Windows");
        ASSERT_NE(list, nullptr);
        list->clearSelection();
        for (const char* n : names) {
            auto found = list->findItems(n, Qt::MatchStartsWith);
            ASSERT_EQ(found.size(), 1) << n;
            found.front()->setSelected(true);
        }
    };
    std::vector<std::string> listed;
    WithDialog(cmd::kWindowManager, [&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>("Windows");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
        choose(modal, {"b.asm"});
        modal->findChild<QPushButton*>("Save")->click();
        choose(modal, {"b.asm", "c.asm"});
        EXPECT_FALSE(modal->findChild<QPushButton*>("Activate")->isEnabled()) << "two windows chosen";
        modal->findChild<QPushButton*>("CloseWindows")->click();
        EXPECT_EQ(list->count(), 1);
        choose(modal, {"a.asm"});
        modal->findChild<QPushButton*>("Activate")->click();
    });
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(dir_.Read("b.asm"), "  NOP; b\n");  // its own line end
    QApplication::processEvents();
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame_->Sources().ActiveSourceView(), a);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(EditorWindowsTest, EditorSettingsFromTheOptionsMenuReachOpenSources) {
    std::string path = dir_.Write("b.c", "x\n");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->View().GetTabWidth(), ide_.Editor().tabSize);
    // The bookmark list shows the editor font, and follows the size chosen here.
    QDockWidget* marks = frame_->Pane(cmd::kPaneBookmark);
    ASSERT_NE(marks, nullptr);
    if (marks->isHidden()) frame_->Action(cmd::kPaneBookmark)->trigger();
    auto* list = marks->findChild<BookmarkPane*>();
    ASSERT_NE(list, nullptr);
    const int size = ide_.Editor().fontSize == 18 ? 20 : 18;
    EXPECT_NE(QFontInfo(list->font()).pointSize(), size);
    WithDialog(cmd::kEditorSettings, [&](QWidget* modal) {
        auto* sheet = dynamic_cast<editorui::CEditorSettingSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->TabSize()->setValue(8);
        sheet->InsertSpaces()->setChecked(true);
        sheet->FontSize()->setCurrentText(QString::number(size));
        sheet->accept();
    });
    EXPECT_EQ(ide_.Editor().fontSize, size);
    EXPECT_EQ(list->font().pointSize(), size);
    EXPECT_EQ(list->font().family(), view->ViewFont().family());
    EXPECT_EQ(view->View().GetTabWidth(), 8);
    EXPECT_FALSE(view->View().KeepTabs());
    EXPECT_EQ(ide_.Editor().tabSize, 8);
    EXPECT_EQ(ide_.Stores().profile.GetInt("EDIT\\EDITOR", "TabSize", 0) == 8 ||
                  plat::ini::GetInt(ide_.Stores().settingIniPath, "EditorPage", "TabSize", 0) == 8,
              true);
}

// The font chosen in Editor Settings reaches the debug panes that take the editor's font: the RAM
// and ROM panes' address boxes and the trace list.
TEST_F(EditorWindowsTest, TheEditorFontReachesTheDebugPanes) {
    QWidget* window = &frame_->Window();
    RamPane* ram = RamPaneOf(window);
    RomPane* rom = RomPaneOf(window);
    TracePane* trace = TracePaneOf(window);
    ASSERT_TRUE(ram && rom && trace);
    // Another fixed-pitch face than the one the panes show now, at another size.
    const QString before = trace->font().family();
    QString face;
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(f) && f != before) face = f;
    if (face.isEmpty()) GTEST_SKIP() << "one fixed-pitch font only";
    const int size = trace->font().pointSize() + 3;
    WithDialog(cmd::kEditorSettings, [&](QWidget* modal) {
        auto* sheet = dynamic_cast<editorui::CEditorSettingSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->FontName()->setCurrentText(face);
        sheet->FontSize()->setCurrentText(QString::number(size));
        sheet->accept();
    });
    ASSERT_EQ(ide_.Editor().fontName, face.toStdString());
    for (QWidget* w : std::initializer_list<QWidget*>{ram->AddressBox(), rom->AddressBox(), trace}) {
        EXPECT_EQ(w->font().family(), face) << w->metaObject()->className();
        EXPECT_EQ(w->font().pointSize(), size) << w->metaObject()->className();
    }
}

TEST_F(EditorWindowsTest, MenuFontPageStoresEachChangeAndCancelPutsTheFontBack) {
    QMenuBar* bar = frame_->Window().menuBar();
    const LogFont opened = LogFontOf(bar->font());
    auto stored = [this] {
        auto bytes = ide_.Stores().profile.GetBinary("EDIT\\FONT", "FontMenu");
        std::optional<LogFont> lf;
        if (bytes) lf = ParseLogFont(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        return lf.value_or(LogFont{});
    };
    auto same = [](const LogFont& a, const LogFont& b) { return LogFontBytes(a) == LogFontBytes(b); };
    QFont chosen;
    WithCustomize([&](CCustomizeDlg* dlg) {
        EXPECT_EQ(dlg->Pages()->tabText(dlg->Pages()->count() - 1), "Font") << "the frame's own page, last";
        QTimer::singleShot(0, [&] {
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fonts, nullptr);
            QFont bigger = bar->font();
            bigger.setPointSize(QFontInfo(bigger).pointSize() + 9);
            bigger.setItalic(true);
            fonts->setCurrentFont(bigger);
            chosen = fonts->currentFont();
            fonts->accept();
        });
        dlg->FontPage()->MenuFontButton()->click();
        EXPECT_TRUE(bar->font().italic()) << "shown at once";
        EXPECT_TRUE(same(stored(), LogFontOf(chosen))) << "stored at once";
        EXPECT_FALSE(same(stored(), opened));
        dlg->reject();
    });
    EXPECT_TRUE(same(LogFontOf(bar->font()), opened)) << "Cancel shows the font the page opened with";
    EXPECT_TRUE(same(stored(), opened)) << "and stores it again";

    WithCustomize([&](CCustomizeDlg* dlg) {
        QTimer::singleShot(0, [&] {
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fonts, nullptr);
            QFont italic = bar->font();
            italic.setItalic(true);
            fonts->setCurrentFont(italic);
            fonts->accept();
        });
        dlg->FontPage()->MenuFontButton()->click();
        dlg->FontPage()->ResetButton()->click();
        dlg->accept();
    });
    EXPECT_TRUE(same(stored(), LogFontOf(DefaultMenuFont()))) << "Reset stores the default GUI font";
    EXPECT_FALSE(bar->font().italic());

    // The format page's Reset All shows the default menu font and keeps the stored one.
    WithCustomize([&](CCustomizeDlg* dlg) {
        QTimer::singleShot(0, [&] {
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fonts, nullptr);
            QFont italic = bar->font();
            italic.setItalic(true);
            fonts->setCurrentFont(italic);
            fonts->accept();
        });
        dlg->FontPage()->MenuFontButton()->click();
        dlg->accept();
    });
    ASSERT_TRUE(bar->font().italic());
    WithDialog(cmd::kEditorSettings, [&](QWidget* modal) {
        auto* sheet = dynamic_cast<editorui::CEditorSettingSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->ResetFormat();
        sheet->reject();
    });
    EXPECT_FALSE(bar->font().italic());
    EXPECT_EQ(stored().italic, 1);
}

TEST_F(EditorWindowsTest, TheActiveSourcePrintsAndFindsFromTheFrame) {
    std::string path = dir_.Write("c.asm", "start: NOP\n  JMP start\n");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Position(), "Ln 2, Col 12") << "the error line's end, where the cursor went";
    // A line wider than the window is shown from its start all the same.
    const std::string wide = dir_.Write("wide.asm", "  MOV A, 1" + std::string(400, ' ') + "; far\n");
    SourceView* wideView = frame_->Sources().OpenSourceAt(wide, 1);
    ASSERT_NE(wideView, nullptr);
    EXPECT_EQ(wideView->Source().FirstVisibleColumn(), 0);
    frame_->Sources().OpenSourceAt(path, 2);
    view->GoToLine(1);
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(cmd::kFilePrint)->isEnabled());
    EXPECT_TRUE(frame_->Action(cmd::kFilePageSetup)->isEnabled());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir_ / "c.pdf"));
    EXPECT_EQ(view->PrintTo(printer), 1);
    EXPECT_TRUE(plat::FileExists(dir_ / "c.pdf"));
    // Page Setup from the File menu stores the margins the dialog was left with.
    WithDialog(cmd::kFilePageSetup, [&](QWidget* modal) {
        auto* dlg = dynamic_cast<editorui::CPageSetupDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        dlg->Margin(0)->setValue(5);
        dlg->accept();
    });
    EXPECT_EQ(ide_.Stores().profile.GetInt("EDIT\\PageSetup", "LeftMargin", 0), 500);
    // Find from the Edit menu: the dialog's find goes into the frame's find history too.
    view->setFocus();
    WithDialog(cmd::kEditFind, [&](QWidget* modal) {
        auto* dlg = dynamic_cast<editorui::CFindTextDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        dlg->FindWhat()->setEditText("start");
        dlg->WholeWord()->setChecked(true);
        dlg->OnFindNext();
        dlg->OnFindNext();
        dlg->reject();
    });
    // From the end of the first line: line 2, then round to the first.
    EXPECT_EQ(view->SelectedText(), "start");
    EXPECT_EQ(view->CurrentLine(), 1);
    EXPECT_EQ(frame_->Find().FindCombo()->itemText(0).toStdString(), "start");
    frame_->Action(cmd::kEditRepeat)->trigger();  // Find Next with the dialog's last search
    EXPECT_EQ(view->CurrentLine(), 2);
}

// F3 in a source looks for the selected text, also before any Find, with the options the find
// dialog left; Shift+F3 goes back to the one before; the text goes into the frame's find history.
TEST_F(EditorWindowsTest, FindNextTakesTheSelectedText) {
    std::string path = dir_.Write("f.asm", "count equ 1\nNOP\ncounter equ 2\n  MOV A, count\n");
    editor::EditorSettingsFile().WriteString("EDIT\\Find", "WholeWord", "1");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(view->SelectedText(), "count");
    frame_->UpdateCommandUi();
    ASSERT_TRUE(frame_->Action(cmd::kEditRepeat)->isEnabled()) << "no search was made yet";
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_EQ(view->CurrentLine(), 4) << "counter is no whole word count";
    EXPECT_EQ(view->SelectedText(), "count");
    EXPECT_EQ(frame_->Find().FindCombo()->itemText(0).toStdString(), "count");
    QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view->CurrentLine(), 1);
    EXPECT_EQ(view->SelectedText(), "count");
    // Nothing selected: the last text searched.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_EQ(view->CurrentLine(), 4);
}

} // namespace

namespace {

// File > Print Direct prints at once on the printer Print Setup chose; with View > Display Line
// Numbers each printed line starts with its number; Edit > Code Page reads the text again in the
// chosen code page and marks that one.
TEST_F(EditorWindowsTest, PrintDirectLineNumbersInPrintAndCodePagesFromTheMenus) {
    std::string path = dir_.Write("src/caf\xc3\xa9 file.c", "int caf\xc3\xa9;\n\tint x;\n");
    SourceView* view = frame_->Sources().OpenSourceAt(path, 1);
    ASSERT_NE(view, nullptr);
    frame_->UpdateCommandUi();

    QPrinter& printer = editorui::SharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir_ / "direct.pdf"));
    ASSERT_NE(frame_->Action(cmd::kFilePrintDirect), nullptr);
    ASSERT_TRUE(frame_->Action(cmd::kFilePrintDirect)->isEnabled());
    frame_->Action(cmd::kFilePrintDirect)->trigger();  // no dialog comes up
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    EXPECT_TRUE(plat::FileExists(dir_ / "direct.pdf"));

    const std::string expanded = plat::Utf16ToUtf8(view->View().ExpandTabs(1, 0, view->Buffer().GetLineLength(1)));
    EXPECT_EQ(expanded.find('\t'), std::string::npos);
    if (view->Source().LineNumbersShown()) frame_->Action(cmd::kViewLineNumbers)->trigger();
    ASSERT_FALSE(view->Source().LineNumbersShown());
    EXPECT_EQ(view->PrintedLineText(1).toStdString(), expanded);
    frame_->Action(cmd::kViewLineNumbers)->trigger();
    ASSERT_TRUE(view->Source().LineNumbersShown());
    EXPECT_EQ(view->PrintedLineText(0).toStdString(), "00001:\tint caf\xc3\xa9;");
    EXPECT_EQ(view->PrintedLineText(1).toStdString(), "00002:\t" + expanded);
    // Drawn, the tab after the number reaches the view's next tab stop, as on the screen.
    const int tab = view->View().GetTabWidth();
    EXPECT_EQ(view->DrawnPrintLine(1).toStdString(), "00002:" + std::string(static_cast<size_t>(tab - 6 % tab), ' ') + expanded);
    frame_->Action(cmd::kViewLineNumbers)->trigger();
    EXPECT_EQ(view->PrintedLineText(0).toStdString(), "int caf\xc3\xa9;");

    // The UTF-8 text read as Western bytes, then as the system's again.
    QAction* western = nullptr;
    for (uint32_t id = cmd::kCodePageFirst; id <= cmd::kCodePageLast; ++id)
        if (QAction* a = frame_->Action(id); a && a->text().startsWith("1252 ")) western = a;
    ASSERT_NE(western, nullptr) << "an item for code page 1252";
    ASSERT_NE(frame_->Action(cmd::kCodePageDefault), nullptr);
    frame_->UpdateCommandUi();
    EXPECT_TRUE(western->isEnabled());
    EXPECT_FALSE(western->isChecked());
    western->trigger();
    frame_->UpdateCommandUi();
    EXPECT_EQ(view->Buffer().GetCodePage(), 1252);
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(0)), "int caf\xc3\x83\xc2\xa9;");
    EXPECT_TRUE(view->IsModified());
    EXPECT_TRUE(western->isChecked());
    EXPECT_FALSE(frame_->Action(cmd::kCodePageDefault)->isChecked());
    frame_->Action(cmd::kCodePageDefault)->trigger();
    frame_->UpdateCommandUi();
    EXPECT_EQ(view->Buffer().GetCodePage(), 0);
    EXPECT_EQ(plat::Utf16ToUtf8(view->Buffer().GetLineChars(0)), "int caf\xc3\xa9;");
    EXPECT_TRUE(frame_->Action(cmd::kCodePageDefault)->isChecked());
    EXPECT_FALSE(western->isChecked());
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

} // namespace

namespace {

// Edit > Read only stops typing and says so on the way in; a right click on a source's tab gives
// its tab menu, whose Close All But This leaves that source alone open.
TEST_F(EditorWindowsTest, ReadOnlyAndTheTabMenuOfASource) {
    const std::string a = dir_.Write("my src/a one.c", "int a;\n");
    const std::string b = dir_.Write("my src/b.c", "int b;\n");
    SourceView* va = frame_->Sources().OpenSourceAt(a, 1);
    SourceView* vb = frame_->Sources().OpenSourceAt(b, 1);
    ASSERT_TRUE(va && vb);
    frame_->UpdateCommandUi();
    QAction* readOnly = frame_->Action(cmd::kEditReadOnly);
    ASSERT_NE(readOnly, nullptr);
    ASSERT_TRUE(readOnly->isEnabled());
    readOnly->trigger();
    EXPECT_TRUE(vb->Buffer().GetReadOnly());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Read only mode"});
    vb->setFocus();
    QTest::keyClicks(vb, "x");
    EXPECT_EQ(plat::Utf16ToUtf8(vb->Buffer().GetLineChars(0)), "int b;");
    frame_->UpdateCommandUi();
    EXPECT_TRUE(readOnly->isChecked());
    readOnly->trigger();
    EXPECT_FALSE(vb->Buffer().GetReadOnly());
    EXPECT_EQ(messages_.texts().size(), 1u) << "no notice on the way out";
    QTest::keyClick(vb, Qt::Key_Home);  // the opened line is selected
    QTest::keyClicks(vb, "x");
    EXPECT_EQ(plat::Utf16ToUtf8(vb->Buffer().GetLineChars(0)), "xint b;");
    vb->Buffer().SetModified(false);

    auto* tabs = frame_->MdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    int tabOfA = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).startsWith("a one.c")) tabOfA = i;
    ASSERT_GE(tabOfA, 0);
    QStringList texts;
    bool saveEnabled = true;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* closeOthers = nullptr;
        for (QAction* act : menu->actions()) {
            texts << act->text();
            if (act->text() == "Close All But This") closeOthers = act;
            if (act->text() == "Save") saveEnabled = act->isEnabled();
        }
        menu->close();
        if (closeOthers) closeOthers->trigger();
    });
    const QPoint centre = tabs->tabRect(tabOfA).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, tabs->mapToGlobal(centre));
    QApplication::sendEvent(tabs, &event);
    EXPECT_EQ(texts, (QStringList{"Save", "Close", "Close All But This", "", "Open Containing Folder", "", "Minimized",
                                  "Maximized", "Restore"}));
    EXPECT_FALSE(saveEnabled) << "nothing to save in a";
    QTest::qWait(0);
    ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame_->MdiArea()->subWindowList().front()->widget(), va);
}

} // namespace
