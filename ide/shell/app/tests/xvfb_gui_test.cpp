// The main window on a real X server (Xvfb): shown, alone and with an example source open in the
// text view, and screenshots of the screen kept beside the tests as artifacts. Nobody compares
// their pixels. Skipped where Xvfb is not installed.
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include <unistd.h>

#include "editor/bookmarks.h"
#include "editor/textbuffer.h"
#include "editorfeature/bookmarkpane.h"
#include "editorui/textviewwidget.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "shelltest/shelltest.h"
#include "shellapp/commands.h"
#include "shellapp/featureset.h"
#include "shellapp/framemenus.h"
#include "shellapp/mainframe.h"
#include "shellapp/framepanes.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestate.h"
#include "projectfeature/projectpane.h"
#include "editorfeature/sourceview.h"
#include "shellapp/splash.h"
#include "testing/env.h"
#include "testing/screen.h"
#include "testing/toolrun.h"
#include "testing/xvfb.h"
#include "editorfeature/sourcewindows.h"

namespace {

class XvfbTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        // Tests that run at the same time ask for displays of their own (by process id).
        display_ = bltest::StartXvfb(server_, 100 + static_cast<int>(getpid() % 400) * 2, 1, "1280x800x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    // The main window on the screen, the splash window gone.
    static void ShowFrame(shellapp::CMainFrame& frame) {
        ASSERT_TRUE(frame.Create());
        frame.resize(1280, 800);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        shellapp::CSplashWnd::HideSplashScreen();
    }
    // Keeps a screenshot among the tests' artifacts.
    static bool SaveShot(const QPixmap& shot, const std::string& name) {
        std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
        plat::MakeDirectories(folder);
        return shot.save(QString::fromStdString(folder + "/" + name));
    }
    void TearDown() override {
        app_.reset();
        if (server_) server_->Kill();
    }

    std::unique_ptr<plat::Process> server_;
    std::string display_;
    int argc_ = 1;
    char name_[10] = "xvfb_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(XvfbTest, MainWindowShowsAndIsPhotographed) {
    plat::MessageRecorder messages;
    shellapp::CMainFrame frame(ide_);
    ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
    // The screen shows the window: many colours, not one flat background.
    QPixmap shot;
    ASSERT_TRUE(bltest::DrawnScreen(frame.screen(), &shot));
    ASSERT_TRUE(SaveShot(shot, "mcubench-mainframe-xvfb.png"));
}

// On the real X platform, whose standard keys differ from the offscreen one's: the Edit menu's
// keys, the Build menu's keys, pictures on every toolbar button, no empty status bar field and the
// enable rules without a document.
TEST_F(XvfbTest, TheFrameLooksAndAnswersAsADesktopProgram) {
    plat::MessageRecorder messages;
    shellapp::CMainFrame frame(ide_);
    ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
    frame.States().UpdateCommandUi();
    namespace cmd = shellapp::cmd;
    struct Key {
        uint32_t id;
        const char* shown;
    } keys[] = {{cmd::kEditUndo, "Ctrl+Z"},   {cmd::kEditRedo, "Ctrl+Y"},         {cmd::kEditRepeat, "F3"},
                {cmd::kEditReplace, "Ctrl+H"}, {cmd::kCompile, "Ctrl+F8"},
                {cmd::kBuild, "Shift+F8"},     {cmd::kRebuildAll, "Alt+F8"}};
    for (const Key& k : keys)
        EXPECT_EQ(frame.Menus().Action(k.id)->shortcut().toString(QKeySequence::PortableText).toStdString(), k.shown) << k.id;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
            EXPECT_FALSE(a->icon().isNull()) << bar->objectName().toStdString() << " " << a->text().toStdString();
            // A picture that shows something, also greyed.
            const QImage picture = a->icon().pixmap(16, QIcon::Disabled).toImage();
            int drawn = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) drawn += qAlpha(picture.pixel(x, y)) > 0;
            EXPECT_GT(drawn, 0) << bar->objectName().toStdString() << " " << a->data().toUInt();
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (button) {
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            }
        }
    for (QLabel* l : frame.statusBar()->findChildren<QLabel*>()) {
        if (l->objectName().startsWith("Indicator") && l->isVisible()) {
            EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
        }
    }
    EXPECT_TRUE(frame.Menus().Action(cmd::kViewFullScreen)->isChecked());
    // The Bookmark Bar gives the bookmark commands.
    QToolBar* marks = frame.Menus().ToolBar(270);
    ASSERT_NE(marks, nullptr);
    for (uint32_t id : {cmd::kToggleBookmark, cmd::kPrevBookmark, cmd::kNextBookmark, cmd::kPrevBookmarkInDocument,
                        cmd::kNextBookmarkInDocument, cmd::kClearBookmarks})
        EXPECT_TRUE(marks->actions().contains(frame.Menus().Action(id))) << id;
    // Back and Forward, toolbar buttons without a menu item, say what they do.
    for (auto [id, tip, prompt] : {std::tuple{cmd::kNavigateBack, "Move Back", "Move to previous position"},
                                   std::tuple{cmd::kNavigateForward, "Move Forward", "Move to next position"}}) {
        EXPECT_EQ(frame.Menus().Action(id)->toolTip().toStdString(), tip);
        EXPECT_EQ(frame.Menus().Action(id)->statusTip().toStdString(), prompt);
    }
    for (uint32_t id : {cmd::kEditUndo, cmd::kEditRedo, cmd::kEditCut, cmd::kEditCopy, cmd::kEditFind})
        EXPECT_FALSE(frame.Menus().Action(id)->isEnabled()) << id;
    QPixmap shot;
    ASSERT_TRUE(bltest::DrawnScreen(frame.screen(), &shot));
    ASSERT_TRUE(SaveShot(shot, "mcubench-toolbars-xvfb.png"));
}

TEST_F(XvfbTest, ExampleSourceInTheTextViewIsPhotographed) {
    plat::MessageRecorder messages;
    shellapp::CMainFrame frame(ide_);
    ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
    std::string source = std::string(BL_SOURCE_DIR) + "/examples/QX66X50/c/demo.c";
    shellapp::SourceView* view = frame.Features().Sources().OpenSourceAt(source, 3);
    ASSERT_NE(view, nullptr);
    // The margin with its numbers, a folded block and a bookmark's mark.
    for (int i = 0; i < view->Buffer().GetLineCount(); ++i)
        if (view->Buffer().GetLineInfo(i).foldSize > 0) {
            view->Source().ToggleFold(i);
            break;
        }
    view->Source().SetExclusiveLineMark(2, editor::LineMarkBookmark, true);
    view->window()->activateWindow();
    view->setFocus();
    QPixmap shot;
    ASSERT_TRUE(bltest::DrawnScreen(frame.screen(), &shot));
    ASSERT_TRUE(SaveShot(shot, "mcubench-source-xvfb.png"));
    // The view shows the text: its pixels are not one flat background.
    EXPECT_GT(bltest::Colours(view->viewport()->grab().toImage(), 2), 3u);
    EXPECT_EQ(view->CurrentLine(), 3);
    EXPECT_FALSE(view->IsModified());
}

TEST_F(XvfbTest, ProjectTreeColouredSourceAndOutputArePhotographed) {
    plat::MessageRecorder messages;
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_NO_FATAL_FAILURE(CopyExample("QX48R30/thermo", "thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"}));
    shellapp::CMainFrame frame(ide_);
    ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
    ASSERT_EQ(frame.Features().Projects().OpenProject(dir_ / "thermo/demo.pjtx"), 1u);
    shellapp::SourceView* view = frame.Features().Sources().OpenSourceAt(dir_ / "thermo/thermo.c", 20);
    ASSERT_NE(view, nullptr);
    frame.Services().output->AppendOutputText("Error(C2063) " + (dir_ / "thermo/thermo.c") + " 20 : illegal expression");
    frame.Services().output->AppendOutputText("Warning(W4042) " + (dir_ / "thermo/thermo.c") + " 22: overflow in constant expression");
    frame.Services().output->AppendOutputText("'demo' - Total 1 error(s), 1 warning(s)");
    QPixmap shot;
    ASSERT_TRUE(bltest::DrawnScreen(frame.screen(), &shot));
    ASSERT_TRUE(SaveShot(shot, "mcubench-project-xvfb.png"));
    // The tree shows the project, and the source is drawn in more than its text colour.
    ASSERT_NE(frame.Features().Projects().ProjectPane(), nullptr);
    EXPECT_GT(frame.Features().Projects().ProjectPane()->topLevelItemCount(), 0);
    EXPECT_GT(bltest::Colours(view->viewport()->grab().toImage(), 1), 6u);
}

TEST_F(XvfbTest, OptionDialogFromTheMenuIsPhotographed) {
    plat::MessageRecorder messages;
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv bin("QXBIN", BL_BIN_DIR);
    ASSERT_NO_FATAL_FAILURE(CopyExample("QX48R30", "opt", {"demo.pjtx", "demo.opt", "demo.asm"}));
    std::string before = dir_.Read("opt/demo.opt");
    shellapp::CMainFrame frame(ide_);
    ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
    ASSERT_EQ(frame.Features().Projects().OpenProject(dir_ / "opt/demo.pjtx"), 1u);
    frame.States().Settings().m_nExecMode = 1;
    QAction* command = nullptr;
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->data().toUInt() == shellapp::cmd::kConfigurationOptions) command = a;
    ASSERT_NE(command, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* list = d->findChild<QListWidget*>("entries");
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(list->count() - 1);
        QPixmap shot;
        EXPECT_TRUE(bltest::DrawnScreen(d->screen(), &shot));
        EXPECT_TRUE(SaveShot(shot, "mcubench-options-xvfb.png"));
        shown = d->isVisible();
        d->reject();
    });
    command->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(dir_.Read("opt/demo.opt"), before);
}

} // namespace

namespace {

// Pixels of a rectangle of an image that are nearly black.
int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++dark;
        }
    return dark;
}

} // namespace

// The bookmark pane is the tree list: its rows show the margin's bookmark picture and, in the
// square of the expand box, a check box that a real click turns off and on (the line's mark
// follows); a real double click on the line number goes to the line and on the name renames it;
// a click below the rows leaves none current; the list shows the editor font.
TEST_F(XvfbTest, TheBookmarkPaneAnswersTheMouseAndShowsTheEditorFont) {
    namespace cmd = shellapp::cmd;
    plat::MessageRecorder messages;
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv bin("QXBIN", BL_BIN_DIR);
    ASSERT_NO_FATAL_FAILURE(CopyExample("QX48R30", "marks", {"demo.pjtx", "demo.opt", "demo.asm"}));
    shellapp::CMainFrame frame(ide_);
    ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
    ASSERT_EQ(frame.Features().Projects().OpenProject(dir_ / "marks/demo.pjtx"), 1u);
    project::CQXIdeProject* project = frame.Features().Projects().CurrentProject();
    ASSERT_NE(project, nullptr);
    const std::string src = dir_ / "marks/demo.asm";
    shellapp::SourceView* view = frame.Features().Sources().OpenSourceAt(src, 4);
    ASSERT_NE(view, nullptr);
    // Toggle Bookmark from its button on the Bookmark Bar.
    frame.States().UpdateCommandUi();
    QWidget* toggle = frame.Menus().ToolBar(270)->widgetForAction(frame.Menus().Action(cmd::kToggleBookmark));
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isVisible() && toggle->isEnabled());
    {
        const QPoint g = toggle->mapToGlobal(toggle->rect().center());
        bltest::Xdotool(display_, {"mousemove", std::to_string(g.x()), std::to_string(g.y()), "sleep", "0.1", "click", "1"});
        QTest::qWait(300);
    }
    editor::CBookMarkList& list = ide_.Bookmarks();
    ASSERT_EQ(list.Items().size(), 1u);
    ASSERT_TRUE(view->Buffer().GetLineFlags(3) & editor::LineMarkBookmark);
    QDockWidget* dock = frame.Panes().Pane(cmd::kPaneBookmark);
    ASSERT_NE(dock, nullptr);
    if (dock->isHidden()) frame.Menus().Action(cmd::kPaneBookmark)->trigger();
    dock->raise();
    QTest::qWait(300);
    auto* pane = dock->findChild<shellapp::BookmarkPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    ASSERT_EQ(pane->Model().Root().children.size(), 1u);
    project->m_bModified = 0;

    const shellapp::EditorSettings& e = ide_.Editor();
    EXPECT_EQ(pane->font().family(),
              editorui::CTextViewWidget::EditorFont(QString::fromStdString(e.fontName), e.fontSize).family());

    const controls::TreeMetrics& m = pane->Model().metrics;
    const int rh = m.RowHeight(), top = m.HeaderHeight(), u = rh / 2 - 8;
    const QRect box(u + 3, top + u + 3, 10, 10);
    auto shot = [&] { return pane->viewport()->grab().toImage(); };
    auto at = [&](int x, int y) {
        const QPoint g = pane->viewport()->mapToGlobal(QPoint(x, y));
        return std::vector<std::string>{std::to_string(g.x()), std::to_string(g.y())};
    };
    auto click = [&](int x, int y, int times) {
        std::vector<std::string> args{"mousemove"};
        for (const std::string& a : at(x, y)) args.push_back(a);
        for (const char* a : {"sleep", "0.1", "click", "--repeat", "", "--delay", "80", "1"}) args.push_back(a);
        args[args.size() - 4] = std::to_string(times);
        bltest::Xdotool(display_, args);
        QTest::qWait(300);
    };

    // The row: the bookmark picture after the check box, and the box ticked.
    QImage image = shot();
    const QColor picture = image.pixelColor(rh + 8, top + rh / 2);
    EXPECT_LT(picture.red(), 80) << picture.name().toStdString();
    EXPECT_GT(picture.green(), 140) << picture.name().toStdString();
    EXPECT_GT(picture.blue(), 140) << picture.name().toStdString();
    EXPECT_GT(DarkPixels(image, box), 0) << "ticked";

    // A click on the box disables the bookmark: the mark of its line becomes the disabled one.
    click(u + 8, top + u + 8, 1);
    EXPECT_FALSE(list.Items()[0].enabled);
    EXPECT_TRUE(view->Buffer().GetLineFlags(3) & editor::LineMarkBookmarkOff);
    EXPECT_FALSE(view->Buffer().GetLineFlags(3) & editor::LineMarkBookmark);
    EXPECT_EQ(project->m_bModified, 1);
    EXPECT_EQ(DarkPixels(shot(), box), 0) << "not ticked";
    click(u + 8, top + u + 8, 1);
    EXPECT_TRUE(list.Items()[0].enabled);
    EXPECT_TRUE(view->Buffer().GetLineFlags(3) & editor::LineMarkBookmark);
    EXPECT_GT(DarkPixels(shot(), box), 0) << "ticked again";

    // A double click on the line number goes there and makes the bookmark the current one.
    view->GoToLine(1);
    click(pane->Model().ColumnLeft(2) + 10, top + rh / 2, 2);
    EXPECT_EQ(view->CurrentLine(), 4);
    EXPECT_TRUE(list.Items()[0].selected);
    // A click below the rows leaves none current.
    ASSERT_GT(pane->viewport()->height(), top + 2 * rh);
    click(pane->Model().ColumnLeft(1) + 10, top + rh + rh / 2, 1);
    EXPECT_FALSE(list.Items()[0].selected);

    // A double click on the name edits it; Enter keeps the new name.
    project->m_bModified = 0;
    click(rh + 30, top + rh / 2, 2);
    ASSERT_TRUE(pane->InPlaceEdit()->isVisible());
    bltest::Xdotool(display_, {"key", "--delay", "40", "ctrl+a"});
    bltest::Xdotool(display_, {"type", "--delay", "30", "loop"});
    bltest::Xdotool(display_, {"key", "Return"});
    QTest::qWait(300);
    EXPECT_FALSE(pane->InPlaceEdit()->isVisible());
    EXPECT_EQ(list.Items()[0].name, "loop");
    EXPECT_EQ(pane->Model().Root().children[0]->cells[0].text, "loop");
    EXPECT_EQ(project->m_bModified, 1);
    QPixmap screen;
    ASSERT_TRUE(bltest::DrawnScreen(frame.screen(), &screen));
    ASSERT_TRUE(SaveShot(screen, "mcubench-bookmarks-xvfb.png"));
    EXPECT_TRUE(messages.texts().empty()) << ::testing::PrintToString(messages.texts());
}
