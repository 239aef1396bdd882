// The main frame under the offscreen platform: menus, panes, enable rules, status indicators, the
// screenshot kept beside the tests, the tool receiver and the single-instance hand-over.
#include "buildfeature/buildcommands.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestate.h"
#include "shellapp/framechannel.h"
#include "shellapp/framemenus.h"
#include "shellapp/framepanes.h"
#include "shellapp/framestatusbar.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/codeconfig.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWidgetAction>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "help/helpcommands.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/paths.h"
#include "shellapp/application.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/language.h"
#include "shellapp/logfont.h"
#include "shellapp/idestrings.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "shelltest/shelltest.h"
#include "shownframe.h"
#include "shellapp/commandicons.h"
#include "shellapp/commands.h"
#include "platform/text.h"
#include "editorfeature/sourceview.h"
#include "shellapp/visualmanager.h"
#include "shellapp/customize.h"
#include "shellapp/toolbarcustom.h"
#include "testing/env.h"
#include "testing/faults.h"
#include "testing/qtapp.h"
#include "testing/qtwait.h"
#include "testing/toolrun.h"
#include "testing/toolsink.h"
#include "editorfeature/sourcewindows.h"

namespace {

using namespace shellapp;

class MainFrameTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        frame_ = shelltest::ShownMainFrame(ide_);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override { frame_.reset(); }

    // Pumps the event loop (and with it the window channel) until the child ends.
    int RunWhilePumping(plat::Process& child, int limitMs = 20000) {
        if (!bltest::WaitedFor("the child's end", [&] { return child.Wait(0); }, limitMs)) child.Kill();
        return child.exitCode();
    }

    std::vector<std::string> MenuTitles() const {
        std::vector<std::string> out;
        for (QAction* a : frame_->menuBar()->actions()) out.push_back(a->text().toStdString());
        return out;
    }

    std::unique_ptr<CMainFrame> frame_;
    plat::MessageRecorder messages_;
};

TEST_F(MainFrameTest, MenusPanesBarsAndScreenshot) {
    EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&Edit", "&View", "&Project", "&Build", "&Debug", "&Options", "&Tools", "&Window", "&Help"}));
    for (uint32_t id : {cmd::kFileNew, cmd::kBuild, cmd::kRebuildAll, cmd::kCompile, cmd::kClean, cmd::kPaneOutput,
                        cmd::kViewFullScreen, cmd::kWindowCloseAll, cmd::kNavigateBack, cmd::kSaveToV6Project,
                        cmd::kPaneWatchFirst + 3, cmd::kAppLookOwn, cmd::kLanguageDefault, cmd::kAppAbout})
        EXPECT_NE(frame_->Menus().Action(id), nullptr) << id;
    EXPECT_EQ(frame_->Menus().Action(cmd::kPaneWatchFirst + 1)->text().toStdString(), "Watch&2");

    struct Pane {
        int id;
        const char* title;
    } panes[] = {{133, "Work Space"}, {134, "Class View"}, {157, "Output"}, {8651, "Find in Files"}, {159, "Stack"},
                 {8644, "Watch3"}, {143, "Auto"}, {141, "Trace"}, {151, "RAM"}, {109, "Bookmarks"}};
    for (const Pane& p : panes) {
        ASSERT_NE(frame_->Panes().PaneByControlId(p.id), nullptr) << p.id;
        EXPECT_EQ(frame_->Panes().PaneByControlId(p.id)->windowTitle().toStdString(), p.title);
    }
    // Nineteen panes, and the EV option pane that stays hidden until its View command.
    EXPECT_EQ(frame_->findChildren<QDockWidget*>().size(), 20);
    EXPECT_FALSE(frame_->Panes().Pane(38262)->isVisible());
    for (int bar : {128, 166, 168, 270}) EXPECT_NE(frame_->Menus().ToolBar(bar), nullptr) << bar;
    EXPECT_EQ(frame_->Menus().ToolBar(166)->windowTitle().toStdString(), "Build Bar");

    // The screenshot is kept as an artifact of the test run; nobody compares its pixels.
    std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
    plat::MakeDirectories(folder);
    std::string shot = folder + "/mcubench-mainframe.png";
    ASSERT_TRUE(frame_->grab().save(QString::fromStdString(shot)));
    EXPECT_GT(plat::ReadFileBytes(shot).value_or("").size(), 1000u);
}

TEST_F(MainFrameTest, OpenedProjectIsRememberedAndCopiesTakeTheNextFreeName) {
    std::string project = SampleProject("QX48C10");
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(plat::ini::GetString(ide_.Stores().iniPath, "project", "path", ""), project);

    project::CQXIdeProject* first = frame_->Features().Project().OnCloneProject(frame_->Features().Projects().CurrentProject());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_sProjectName, "demo_1");
    frame_->Features().Projects().Workspace().SetCurrentProject(frame_->Features().Projects().Workspace().First());
    project::CQXIdeProject* second = frame_->Features().Project().OnCloneProject(frame_->Features().Projects().CurrentProject());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_sProjectName, "demo_2");
    EXPECT_TRUE(second->m_bModified);
    EXPECT_EQ(frame_->Features().Projects().Workspace().m_listProjects.size(), 3u);
    // The option file is copied under the copy's name.
    EXPECT_EQ(dir_.Read("projects/QX48C10/demo_2.opt"), dir_.Read("projects/QX48C10/demo.opt"));
}

// Opening a project whose generated unbonded-pin header was edited asks about a backup and writes
// the header again for the project's package.
TEST_F(MainFrameTest, OpeningAProjectRegeneratesAnEditedUnbondedPinHeader) {
    bltest::ScopedEnv chips("QXCFG", (std::string(BL_BIN_DIR) + "/chips").c_str());
    std::string project = SampleProject("QX48C10");
    std::string text = dir_.Read("projects/QX48C10/demo.pjtx");
    const std::string noPackage = "m_strMCUPackage=\"\"";
    size_t at = text.find(noPackage);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, noPackage.size(), "m_strMCUPackage=\"8SOP\"");
    dir_.Write("projects/QX48C10/demo.pjtx", text);
    std::string header = dir_.Write("projects/QX48C10/unbonded_init.h", "  * @date     2020-1-1 (00-00-00)\nedited\n");
    messages_.QueueAnswer(plat::IDNO);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_GE(messages_.count(), 1u);
    EXPECT_EQ(messages_.texts()[0], "The unbonded_init.h/.inc file has been modified, do you need to back it up? ")
        << ::testing::PrintToString(messages_.texts());
    std::string regenerated = dir_.Read("projects/QX48C10/unbonded_init.h");
    EXPECT_NE(regenerated.find("\t_pbc = 0;\r\n\t_pb = 0;\r\n\t_pa |= 0xC0;\r\n}\r\n"), std::string::npos) << regenerated;
    struct stat st{};
    ASSERT_EQ(stat(header.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(MainFrameTest, StatusIndicators) {
    frame_->States().UpdateCommandUi();
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndConnection).toStdString(), "DISCONNECT");
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Emulation");
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndLineCol).toStdString(), "Ln 1, Col 1");  // no source open
    // Only the fields with something to say are shown, none as an empty frame.
    QStringList shown;
    for (QLabel* l : frame_->statusBar()->findChildren<QLabel*>())
        if (l->objectName().startsWith("Indicator") && l->isVisibleTo(frame_->statusBar())) {
            EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
            shown << l->text();
        }
    EXPECT_EQ(shown.size(), 3) << shown.join(", ").toStdString();
    frame_->States().Monitor().m_bConnected = true;
    frame_->States().Monitor().m_bRunning = true;
    frame_->States().Settings().m_nConnectKind = 4;
    frame_->States().UpdateCommandUi();
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndConnection).toStdString(), "Tracewell");
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndEmu).toStdString(), "EMU");
    frame_->States().Monitor().m_bConnected = false;
    frame_->States().UpdateCommandUi();
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndConnection).toStdString(), "DISCONNECT");
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndEmu).toStdString(), "");
    // In Simulation the field names the connection kind chosen for the hardware.
    frame_->States().Settings().m_nExecMode = 0;
    frame_->States().Settings().m_nConnectKind = 0;
    frame_->States().Monitor().m_bConnected = true;
    frame_->States().UpdateCommandUi();
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndConnection).toStdString(), "LPT1");
    EXPECT_EQ(frame_->Status().IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Simulation");
    frame_->States().Monitor().m_bConnected = false;
    frame_->States().Settings().m_nExecMode = 1;

    // A tool's status message survives a resize of the frame.
    frame_->Status().SetStatusText("Linking...");
    frame_->resize(900, 600);
    BL_ASSERT_WAIT_EQ(frame_->statusBar()->width(), 900, 5000);
    EXPECT_EQ(frame_->Status().StatusText().toStdString(), "Linking...");
}

// Calls `on` for each event of `type` that `watched` gets.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, QEvent::Type type, std::function<void()> on)
        : QObject(watched), type_(type), on_(std::move(on)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_) on_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> on_;
};

// A status message given before the window's first paint is shown by that paint; once the window
// is drawn, a message is drawn at once, ahead of a step that holds the event loop.
TEST_F(MainFrameTest, StatusMessagesWaitForTheFirstPaintThenDrawAtOnce) {
    CMainFrame next(ide_);
    ASSERT_TRUE(next.Create());
    auto* field = next.findChild<QLabel*>("MessagePane");
    ASSERT_NE(field, nullptr);
    int paints = 0;
    EventHook countPaints(field, QEvent::Paint, [&] { ++paints; });
    next.showMaximized();
    next.Status().SetStatusText("Parsing...");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    BL_ASSERT_WAIT(paints > 0, 10000);
    EXPECT_EQ(field->text().toStdString(), "Parsing...");
    const int drawn = paints;
    next.Status().SetStatusText("Linking...");
    EXPECT_EQ(paints, drawn + 1);
}

// With the hidden panes put off, a pane that waits gets its content when it is asked for, when
// it comes on screen (before it is drawn) or from the event loop once the window is up; a tab
// that shows another pane leaves it waiting.
TEST_F(MainFrameTest, PutOffPanesAreMadeWhenAskedForShownOrAfterTheWindow) {
    auto view = [](QDockWidget* dock) { return dock->widget()->objectName().toStdString(); };
    CMainFrame next(ide_);
    ASSERT_TRUE(next.Create(true));
    auto* find = next.findChild<QDockWidget*>("FindInFiles");
    auto* marks = next.findChild<QDockWidget*>("Bookmarks");
    ASSERT_TRUE(find && marks);
    EXPECT_EQ(view(find), "");
    EXPECT_EQ(view(next.Panes().Pane(cmd::kPaneFindInFiles)), "FindInFilesView");
    EXPECT_EQ(view(next.findChild<QDockWidget*>("Output")), "OutputView");
    ASSERT_TRUE(shelltest::ShowForTest(next, 1280, 800));
    EXPECT_EQ(view(marks), "");
    marks->raise();
    EXPECT_EQ(view(marks), "BookmarksView");
    EXPECT_TRUE(marks->widget()->isVisible());

    CMainFrame later(ide_);
    ASSERT_TRUE(later.Create(true));
    ASSERT_TRUE(shelltest::ShowForTest(later, 1280, 800));
    later.Panes().MakeWaitingLater();
    auto* laterMarks = later.findChild<QDockWidget*>("Bookmarks");
    BL_ASSERT_WAIT_EQ(view(laterMarks), "BookmarksView", 10000);
    BL_ASSERT_WAIT_EQ(view(later.findChild<QDockWidget*>("FindInFiles")), "FindInFilesView", 10000);
}

// The layout stored from the maximized window comes back with its pane sizes, though the next
// window starts smaller than the desktop makes it.
TEST_F(MainFrameTest, AStoredLayoutKeepsItsPaneSizes) {
    const QSize full = frame_->screen()->availableGeometry().size();
    frame_->resize(full);
    frame_->show();
    QDockWidget* work = frame_->Panes().Pane(cmd::kPaneWorkspace);
    frame_->resizeDocks({work}, {full.width() / 3}, Qt::Horizontal);
    BL_ASSERT_WAIT(std::abs(work->width() - full.width() / 3) <= 8, 5000) << work->width();
    const int wide = work->width();
    const QByteArray layout = frame_->saveState();
    CMainFrame next(ide_);
    ASSERT_TRUE(next.Create());
    next.resize(full.width() / 2, full.height() / 2);
    next.Layout().Restore(layout);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_NEAR(next.Panes().Pane(cmd::kPaneWorkspace)->width(), wide, 4);
}

// View > Customize: commands dragged from the dialog onto the bars, buttons dragged off them, a bar
// of the user's own; each bar with its Customize button; the arrangement comes back at the next
// start, and Cancel puts the bars back as they were.
TEST_F(MainFrameTest, CustomizeArrangesTheBarsAndTheNextStartKeepsIt) {
    ToolBarCustomizer& bars = frame_->Menus().Customizer();
    QAction* customize = frame_->Menus().Action(cmd::kCustomize);
    auto customizeButtonOf = [](QToolBar* bar) -> QToolButton* {
        auto* button = bar->findChild<QToolButton*>("Customize");
        return button && button->menu() && button->menu()->actions().size() == 1 ? button : nullptr;
    };
    for (int id : {128, 166, 168, 270}) {
        QToolBar* bar = frame_->Menus().ToolBar(id);
        ASSERT_NE(bar, nullptr) << id;
        QToolButton* button = customizeButtonOf(bar);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->menu()->actions().front(), customize) << id;
        EXPECT_EQ(bar->actions().back(), bars.CustomizeButton(bar)) << "last on bar " << id;
    }
    // The pane menu ends with Customize.
    std::unique_ptr<QMenu> pane(frame_->createPopupMenu());
    EXPECT_EQ(pane->actions().back(), customize);

    auto open = [&] {
        customize->trigger();
        CCustomizeDlg* dlg = nullptr;
        for (CCustomizeDlg* d : frame_->findChildren<CCustomizeDlg*>())
            if (d->isVisible()) dlg = d;
        EXPECT_NE(dlg, nullptr);
        return dlg;
    };
    auto drop = [](QToolBar* bar, uint32_t id, QPoint at) {
        QMimeData mime;
        mime.setData(ToolBarCustomizer::kMimeType, QByteArray::number(id));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    };
    QToolBar* debug = frame_->Menus().ToolBar(168);
    const std::vector<uint32_t> debugAsMade = bars.Commands(debug);
    ASSERT_GE(debugAsMade.size(), 2u);

    CCustomizeDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->Pages()->count(), 3);
    EXPECT_EQ(dlg->Pages()->tabText(0), "Commands");
    EXPECT_EQ(dlg->Pages()->tabText(1), "Toolbars");
    EXPECT_EQ(dlg->Pages()->tabText(2), "Font");
    // The categories are the menus; File holds Print Preview.
    QListWidget* categories = dlg->CommandsPage()->Categories();
    ASSERT_EQ(categories->count(), frame_->menuBar()->actions().size());
    EXPECT_EQ(categories->item(0)->text(), "File");
    categories->setCurrentRow(0);
    QListWidget* commands = dlg->CommandsPage()->Commands();
    bool listed = false;
    for (int i = 0; i < commands->count(); ++i) listed |= commands->item(i)->data(Qt::UserRole).toUInt() == cmd::kFilePrintPreview;
    EXPECT_TRUE(listed);
    // While the dialog is open a click on a button runs nothing (it is dragged).
    EXPECT_TRUE(bars.Customizing());

    // Print Preview dropped on the second button of the Debug bar lands before it.
    QWidget* second = debug->widgetForAction(frame_->Menus().Action(debugAsMade[1]));
    ASSERT_NE(second, nullptr);
    drop(debug, cmd::kFilePrintPreview, second->geometry().topLeft() + QPoint(1, 2));
    std::vector<uint32_t> expected = debugAsMade;
    expected.insert(expected.begin() + 1, cmd::kFilePrintPreview);
    EXPECT_EQ(bars.Commands(debug), expected);
    EXPECT_EQ(debug->actions().back(), bars.CustomizeButton(debug)) << "Customize stays last";
    QApplication::processEvents();
    for (int id : {128, 166, 168, 270}) EXPECT_TRUE(frame_->Menus().ToolBar(id)->isVisible()) << "still shown: " << id;
    // The first button dragged off the bar.
    bars.RemoveButton(debug, frame_->Menus().Action(debugAsMade[0]));
    expected.erase(expected.begin());

    // A bar of the user's own, with its Customize button and a command; text labels on the Build Bar.
    CToolBarsPage* page = dlg->ToolBarsPage();
    page->NewBar("My tools");
    QToolBar* mine = bars.BarById(ToolBarCustomizer::kFirstUserBar);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->windowTitle(), "My tools");
    EXPECT_NE(customizeButtonOf(mine), nullptr);
    EXPECT_TRUE(page->DeleteButton()->isEnabled());
    EXPECT_FALSE(page->ResetButton()->isEnabled());
    drop(mine, cmd::kBuild, QPoint(1, 1));
    EXPECT_EQ(bars.Commands(mine), std::vector<uint32_t>{cmd::kBuild});
    bars.SetTextLabels(frame_->Menus().ToolBar(166), true);
    dlg->accept();
    QApplication::processEvents();
    EXPECT_FALSE(bars.Customizing());

    // The next start lays the bars out as they were left, the user's bar at its stored place.
    const QByteArray layout = frame_->saveState();
    {
        CMainFrame next(ide_);
        ASSERT_TRUE(next.Create());
        next.Layout().Restore(layout);
        ToolBarCustomizer& again = next.Menus().Customizer();
        EXPECT_EQ(again.Commands(next.Menus().ToolBar(168)), expected);
        QToolBar* mineAgain = again.BarById(ToolBarCustomizer::kFirstUserBar);
        ASSERT_NE(mineAgain, nullptr);
        EXPECT_EQ(mineAgain->windowTitle(), "My tools");
        EXPECT_EQ(mineAgain->objectName(), mine->objectName());
        EXPECT_EQ(again.Commands(mineAgain), std::vector<uint32_t>{cmd::kBuild});
        EXPECT_NE(customizeButtonOf(mineAgain), nullptr);
        EXPECT_TRUE(again.TextLabels(next.Menus().ToolBar(166)));
        EXPECT_FALSE(again.TextLabels(next.Menus().ToolBar(128)));
    }

    // Cancel puts back what the dialog changed: the bar deleted and the Debug bar reset come back.
    dlg = open();
    ASSERT_NE(dlg, nullptr);
    dlg->ToolBarsPage()->List()->setCurrentRow(4);
    dlg->ToolBarsPage()->DeleteButton()->click();
    EXPECT_EQ(bars.BarById(ToolBarCustomizer::kFirstUserBar), nullptr);
    bars.ResetBar(debug);
    EXPECT_EQ(bars.Commands(debug), debugAsMade);
    dlg->reject();
    QApplication::processEvents();
    ASSERT_NE(bars.BarById(ToolBarCustomizer::kFirstUserBar), nullptr);
    EXPECT_EQ(bars.Commands(bars.BarById(ToolBarCustomizer::kFirstUserBar)), std::vector<uint32_t>{cmd::kBuild});
    EXPECT_EQ(bars.Commands(debug), expected);

    // Reset and OK: the Debug bar as made again, kept so; the deleted bar is gone at the next start.
    dlg = open();
    ASSERT_NE(dlg, nullptr);
    bars.ResetBar(debug);
    bars.DeleteUserBar(bars.BarById(ToolBarCustomizer::kFirstUserBar));
    dlg->accept();
    QApplication::processEvents();
    CMainFrame last(ide_);
    ASSERT_TRUE(last.Create());
    EXPECT_EQ(last.Menus().Customizer().Commands(last.Menus().ToolBar(168)), debugAsMade);
    EXPECT_EQ(last.Menus().Customizer().BarById(ToolBarCustomizer::kFirstUserBar), nullptr);
}

TEST_F(MainFrameTest, PaneCommandsToggleAndCheck) {
    QDockWidget* ram = frame_->Panes().Pane(cmd::kPaneRam);
    QAction* a = frame_->Menus().Action(cmd::kPaneRam);
    bool before = ram->isVisible();
    frame_->OnCommand(cmd::kPaneRam);
    EXPECT_NE(ram->isVisible(), before);
    EXPECT_EQ(a->isChecked(), ram->isVisible());
    frame_->OnCommand(cmd::kPaneRam);
    EXPECT_EQ(ram->isVisible(), before);
    // Closed by its own button, then shown again: its View command follows.
    ram->close();
    BL_ASSERT_WAIT(!a->isChecked(), 10000);
    ram->show();
    BL_ASSERT_WAIT(a->isChecked(), 10000);

    // Shown again, the Output pane takes the keyboard focus; the RAM pane does not.
    frame_->activateWindow();
    for (uint32_t id : {cmd::kPaneOutput, cmd::kPaneRam}) {
        SCOPED_TRACE(id);
        QDockWidget* pane = frame_->Panes().Pane(id);
        if (pane->isVisible()) frame_->OnCommand(id);
        ASSERT_FALSE(pane->isVisible());
        if (QWidget* before = QApplication::focusWidget()) before->clearFocus();
        frame_->OnCommand(id);
        ASSERT_TRUE(pane->isVisible());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus && pane->isAncestorOf(focus), id == cmd::kPaneOutput);
    }

    frame_->States().Settings().m_nConnectKind = 4;
    frame_->States().UpdateCommandUi();
    EXPECT_FALSE(frame_->Menus().Action(cmd::kPaneTrace)->isEnabled());

    // Window > MDI Tabs is checked while the documents are tabs.
    QAction* tabs = frame_->Menus().Action(cmd::kMdiTabs);
    QMdiArea* area = frame_->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < 2; ++i) {
        frame_->States().UpdateCommandUi();
        EXPECT_EQ(tabs->isChecked(), area->viewMode() == QMdiArea::TabbedView) << i;
        tabs->trigger();
    }
}

// Tools > Register Project File Type says which folder it could not write, and then that it worked.
TEST_F(MainFrameTest, RegisteringTheProjectFileTypeSaysWhenItFails) {
    const std::string data = dir_ / "data";
    ASSERT_TRUE(plat::MakeDirectories(data));
    bltest::ScopedEnv dataHome("XDG_DATA_HOME", data.c_str());
    QAction* a = frame_->Menus().Action(38400);
    ASSERT_NE(a, nullptr);
    {
        bltest::ReadOnlyFolder ro(data);
        a->trigger();
    }
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to create '" + data + "/applications'"});
    EXPECT_FALSE(plat::FileExists(data + "/applications"));
}

// Under another brand, on a computer other than the one the settings recorded, neither the recent
// lists nor the project of the session before come back, and the lists are written empty.
TEST_F(MainFrameTest, AnotherComputerUnderABrandStartsWithoutTheLastProject) {
    const std::string project = SampleProject();
    const std::string bin = dir_ / "bin";
    ASSERT_TRUE(plat::MakeDirectories(bin));
    std::error_code ec;
    std::filesystem::create_hard_link(std::string(BL_BIN_DIR) + "/mcubench", bin + "/mcubench", ec);
    if (ec) GTEST_SKIP() << "the program cannot be linked beside the test: " << ec.message();
    for (const auto& e : std::filesystem::directory_iterator(BL_BIN_DIR))
        if (e.path().filename() != "mcubench") std::filesystem::create_symlink(e.path(), bin + "/" + e.path().filename().string());
    std::filesystem::create_symlink(std::string(BL_TEST_DIR) + "/shellmodules/brandkit.so", bin + "/brandkit.so");
    const std::string ini = dir_.Write("config/Benchline/NW-IDE.INI",
                                       "[connect]\nmode=SIMULATION\n[PCName]\nName=some-other-computer\n[project]\npath=" +
                                           project + "\n[Recent Project List]\nProject1=" + project + "\n");
    plat::Process ide;
    plat::SpawnOptions o;
    o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"QXMSGBOX", "log"}, {"XDG_CONFIG_HOME", dir_ / "config"}};
    ASSERT_TRUE(ide.Start({bin + "/mcubench"}, o)) << ide.error();
    const std::string desktop = IdeDesktop(dir_ / "config/Benchline");
    plat::Hwnd hwnd = 0;
    ASSERT_TRUE(bltest::WaitedFor("the IDE's window", [&] {
        return (hwnd = plat::FindChannelWindow("NorthwindFrame", "", desktop)) != 0;
    }, 30000));
    plat::PostChannelMessage(hwnd, plat::WM_CLOSE, 0, 0);
    ASSERT_TRUE(ide.Wait(30000));
    EXPECT_EQ(plat::ini::GetString(ini, "project", "path", "?"), "") << "the project of the session before stayed closed";
    EXPECT_EQ(plat::ini::GetString(ini, "Recent Project List", "Project1", ""), "");
    EXPECT_EQ(plat::ini::GetString(ini, "PCName", "Name", ""), GetLocalHostName());
}

// Without QXCommon beside the program nothing starts and nothing is read or written; the status
// says the start failed (1), not that it went well.
TEST_F(MainFrameTest, AProgramWithoutQxCommonDoesNotStart) {
    const std::string bin = dir_ / "bin";
    ASSERT_TRUE(plat::MakeDirectories(bin));
    std::error_code ec;
    std::filesystem::create_hard_link(std::string(BL_BIN_DIR) + "/mcubench", bin + "/mcubench", ec);
    if (ec) GTEST_SKIP() << "the program cannot be linked beside the test: " << ec.message();
    plat::RunOptions o;
    o.timeoutMs = 30000;
    o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"QXMSGBOX", "log"}, {"XDG_CONFIG_HOME", dir_ / "config"}};
    const plat::RunResult r = plat::Run({bin + "/mcubench"}, o);
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("MessageBox:Failed to load QXCommon.dll"), std::string::npos) << r.output;
    EXPECT_FALSE(plat::FileExists(dir_ / "config/Benchline")) << "no settings are read or written";

    // Started from the desktop, the message is a box that waits for its OK: the program is still
    // there once the text has been said.
    plat::Process ide;
    plat::SpawnOptions shown;
    shown.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"QXMSGBOX", "show"}, {"XDG_CONFIG_HOME", dir_ / "config"}};
    ASSERT_TRUE(ide.Start({bin + "/mcubench"}, shown)) << ide.error();
    std::string said;
    ASSERT_TRUE(bltest::WaitedFor("the message", [&] {
        said += ide.ReadSome(4096, 100).data;
        return said.find("MessageBox:Failed to load QXCommon.dll") != std::string::npos;
    }, 30000)) << said;
    EXPECT_FALSE(ide.Wait(1000)) << "the box was never shown: " << said;
    ide.Kill();
}

// A start of the IDE makes project files open with it, without a word; a second start leaves the
// registration in place as it is; a command-line build registers nothing.
TEST_F(MainFrameTest, AStartRegistersTheProjectFileType) {
    const std::string project = SampleProject();
    auto start = [&](const std::string& name, std::vector<std::string> args) {
        auto child = std::make_unique<plat::Process>();
        args.insert(args.begin(), std::string(BL_BIN_DIR) + "/mcubench");
        plat::SpawnOptions o;
        o.env = {{"QT_QPA_PLATFORM", "offscreen"},
                 {"XDG_CONFIG_HOME", dir_ / (name + "/config")},
                 {"XDG_DATA_HOME", dir_ / (name + "/data")}};
        EXPECT_TRUE(child->Start(args, o)) << child->error();
        return child;
    };
    const std::string entry = dir_ / "ide/data/applications/benchline-pjtx.desktop";
    const std::string desktop = IdeDesktop(dir_ / "ide/config/Benchline");
    auto window = [&](bool shown) {
        return bltest::WaitedFor(shown ? "the IDE's window" : "the IDE's end",
                                 [&] { return (plat::FindChannelWindow("Oakmere", "", desktop) != 0) == shown; }, 30000);
    };
    auto ide = start("ide", {});
    ASSERT_TRUE(window(true));
    ASSERT_TRUE(plat::FileExists(entry));
    EXPECT_NE(plat::ReadFileBytes(entry)->find("Exec=\"" + std::string(BL_BIN_DIR) + "/mcubench\" %f"), std::string::npos);
    EXPECT_TRUE(plat::FileExists(dir_ / "ide/data/mime/packages/benchline-pjtx.xml"));
    ide->Kill();
    ASSERT_TRUE(window(false));
    // Ours to see whether the next start writes it again.
    ASSERT_TRUE(plat::WriteFileAtomic(entry, *plat::ReadFileBytes(entry)));
    const auto written = std::filesystem::last_write_time(entry);
    ide = start("ide", {});
    ASSERT_TRUE(window(true));
    ide->Kill();
    EXPECT_EQ(std::filesystem::last_write_time(entry), written);

    auto build = start("build", {"-b", "-s", project});
    RunWhilePumping(*build, 60000);
    EXPECT_FALSE(plat::FileExists(dir_ / "build/data")) << "a command-line build registers nothing";
}

// Ctrl+Alt+Shift+F8 hides the project's debug information and shows it again.
TEST_F(MainFrameTest, TheHideDebugShortcutFlipsTheProjectsFlag) {
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    p->m_bModified = 0;
    messages_.Clear();
    frame_->activateWindow();
    QTest::keyClick(frame_.get(), Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(p->m_nBuildMode, 1);
    EXPECT_EQ(p->m_bModified, 1);
    QTest::keyClick(frame_.get(), Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(p->m_nBuildMode, 0);
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Hide debug information!", "Show debug information!"}));
}

TEST_F(MainFrameTest, ToolReceiverShowsWhatAFakeToolSendsInOrder) {
    ASSERT_TRUE(frame_->RegisterChannel("OakmereReceiverTest"));
    frame_->States().WaitState().m_bWaitCompiler = 1;
    plat::Process tool;
    ASSERT_TRUE(tool.Start({bltest::FakeToolPath(), plat::StrPrintf("/HIDE=%08x", frame_->Channel().Handle()),
                            "--code=0x0100", "start", "text:first line\\nsecond line\\n", "value:4:7",
                            "text:10%\\r", "text:20%\\r", "textw:wide \\xc3\\xa4\\n", "text:\\n\\n", "end:2"}));
    EXPECT_EQ(RunWhilePumping(tool), 0);
    EXPECT_EQ(frame_->Features().Build().Output()->Lines(),
              (QStringList{"first line", "20%", "wide \u00e4", "", "Error(Q1007) : Builder memory allocation error"}));
    EXPECT_EQ(frame_->States().WaitState().m_bWaitCompiler, 0);
    EXPECT_NE(frame_->States().WaitState().m_dwToolDeadline, 0u);
}

TEST_F(MainFrameTest, SecondInstanceHandsItsProjectOver) {
    // The IDE of this desktop: this display, these settings.
    ASSERT_TRUE(frame_->RegisterChannel("Oakmere", shellapp::IdeDesktop(ide_.Stores().appDataFolder)));
    std::string project = SampleProject();
    auto second = [&](std::vector<std::string> args) {
        plat::Process p;
        args.insert(args.begin(), std::string(BL_BIN_DIR) + "/mcubench");
        plat::SpawnOptions o;
        o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", plat::DirOf(ide_.Stores().appDataFolder)}};
        EXPECT_TRUE(p.Start(args, o));
        return RunWhilePumping(p);
    };
    EXPECT_EQ(second({"--bogus", project}), 1);
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->m_bDefault, 1) << "nothing is sent for an invalid line";
    EXPECT_EQ(second({"-s", "-b", project}), 0);
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->m_bDefault, 1) << "nothing is sent in silent mode";
    EXPECT_EQ(second({project}), 0);
    ASSERT_EQ(frame_->Features().Projects().CurrentProject()->m_bDefault, 0);
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->GetFilePath(), project);
}

TEST_F(MainFrameTest, AToolOnTheEmulatorPausesTheIceMonitor) {
    ASSERT_TRUE(frame_->RegisterChannel("Oakmere"));
    DebugSession* session = DebugSession::Of(frame_.get());
    ASSERT_NE(session, nullptr);
    // As the self-tests do: sent before their run, posted after it.
    const plat::Hwnd hwnd = plat::FindChannelWindow("Oakmere", "");
    ASSERT_NE(hwnd, 0u);
    auto sendFromTool = [&](uint32_t lParam, bool post) {
        std::thread tool([&] {
            if (post)
                plat::PostChannelMessage(hwnd, plat::WM_USER + 4, 10, lParam);
            else
                plat::SendChannelMessage(hwnd, plat::WM_USER + 4, 10, lParam, nullptr, 1000);
        });
        EXPECT_TRUE(bltest::WaitedFor(
            "the monitor's pause", [&] { return session->Run().monitor.paused == (lParam == 0); }, 5000));
        tool.join();
    };
    sendFromTool(0, false);
    EXPECT_TRUE(session->Run().monitor.paused);
    sendFromTool(1, true);
    EXPECT_FALSE(session->Run().monitor.paused);
}

TEST_F(MainFrameTest, EditCommandsReachTheFocusedWindow) {
    const uint32_t edits[] = {cmd::kEditUndo, cmd::kEditRedo,      cmd::kEditCut,    cmd::kEditCopy,   cmd::kEditPaste,
                              cmd::kEditSelectAll, cmd::kEditFind, cmd::kEditRepeat, cmd::kEditReplace};
    // Which of them the menu offers: a letter for each, upper case when enabled.
    auto offered = [&] {
        frame_->States().UpdateCommandUi();
        std::string out;
        for (size_t i = 0; i < std::size(edits); ++i) out += frame_->Menus().Action(edits[i])->isEnabled() ? "URTCPAFNE"[i] : '.';
        return out;
    };
    frame_->activateWindow();
    frame_->Screen().MdiArea()->setFocus();
    QWidget* documents = frame_->Screen().MdiArea();
    BL_ASSERT_WAIT(QApplication::focusWidget() == documents || documents->isAncestorOf(QApplication::focusWidget()),
                   5000);
    EXPECT_EQ(offered(), ".........") << "no document, no field to edit";
    auto* edit = new QLineEdit("R&D notes", frame_->Panes().Pane(cmd::kPaneRam));
    frame_->Panes().Pane(cmd::kPaneRam)->setWidget(edit);
    frame_->Panes().Pane(cmd::kPaneRam)->show();
    frame_->activateWindow();
    edit->setFocus();
    BL_ASSERT_WAIT_EQ(QApplication::focusWidget(), edit, 5000);
    edit->deselect();
    EXPECT_EQ(offered(), "....PA...");
    frame_->OnCommand(cmd::kEditSelectAll);
    EXPECT_EQ(edit->selectedText().toStdString(), "R&D notes");
    EXPECT_EQ(offered(), "..TCPA...");
    frame_->OnCommand(cmd::kEditCut);
    EXPECT_EQ(edit->text().toStdString(), "");
    EXPECT_EQ(offered(), "U...P....");
    frame_->OnCommand(cmd::kEditUndo);
    EXPECT_EQ(edit->text().toStdString(), "R&D notes");
}

// Restore Default Layout forgets the stored layout and closes to start anew; a close the user
// cancels keeps the IDE and forgets the restart, and the next close stores its layout again.
TEST_F(MainFrameTest, RestoreDefaultLayoutClosesToStartWithTheDefaultLayout) {
    const uint8_t stored[] = {1, 2, 3};
    ASSERT_TRUE(ide_.Stores().profile.WriteBinary("Workspace", "State", stored));
    ASSERT_TRUE(ide_.Stores().profile.WriteString("ToolBars", "Buttons168", "32799"));
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    messages_.Clear();
    frame_->Features().Projects().CurrentProject()->m_bModified = 1;
    messages_.QueueAnswer(plat::IDCANCEL);
    frame_->States().UpdateCommandUi();
    ASSERT_NE(frame_->Menus().Action(cmd::kRestoreDefaultLayout), nullptr);
    frame_->Menus().Action(cmd::kRestoreDefaultLayout)->trigger();
    EXPECT_FALSE(ide_.Stores().profile.GetBinary("Workspace", "State")) << "forgotten at once";
    BL_ASSERT_WAIT_EQ(messages_.count(), 1u, 5000) << "the project's save question";
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_FALSE(ide_.restartPending);
    EXPECT_FALSE(frame_->Layout().RestartAsked());
    EXPECT_EQ(ide_.Stores().profile.GetString("ToolBars", "Buttons168"), "32799") << "kept while the IDE stays";

    frame_->Features().Projects().CurrentProject()->m_bModified = 0;
    frame_->Menus().Action(cmd::kRestoreDefaultLayout)->trigger();
    BL_ASSERT_WAIT(!frame_->isVisible(), 5000);
    EXPECT_TRUE(ide_.restartPending);
    EXPECT_FALSE(ide_.Stores().profile.GetBinary("Workspace", "State")) << "the closing layout is not stored";
    EXPECT_EQ(ide_.Stores().profile.GetString("ToolBars", "Buttons168", "none"), "none") << "nor the bars' arrangement";
    ide_.restartPending = false;

    // An ordinary close stores the layout. The IDE never shows a main window again once it has
    // closed (a restart starts a new process), so the next window is a new one.
    frame_.reset();
    frame_ = shelltest::ShownMainFrame(ide_);
    ASSERT_NE(frame_, nullptr);
    frame_->close();
    EXPECT_FALSE(ide_.restartPending);
    EXPECT_TRUE(ide_.Stores().profile.GetBinary("Workspace", "State"));
}

TEST_F(MainFrameTest, WorkerMessagesAreShownOnTheUiThread) {
    std::thread([this] { PostIdeMessageBox(frame_.get(), "download finished"); }).join();
    EXPECT_EQ(messages_.count(), 0u);
    BL_ASSERT_WAIT_EQ(messages_.texts(), std::vector<std::string>{"download finished"}, 5000);
}

TEST_F(MainFrameTest, MessageButtonsSpeakTheUiLanguage) {
    const int saved = Languages().m_nUiLanguage;
    struct Case {
        int language;
        uint16_t buttons;
    } cases[] = {{1, 0x7C04}, {2, 1033}, {3, 2052}, {4, 1033}};
    for (const Case& c : cases) {
        Languages().m_nUiLanguage = c.language;
        IdeMessageBox(frame_.get(), "Reload?", plat::MB_YESNO | plat::MB_ICONQUESTION);
        EXPECT_EQ(messages_.messages().back().languageId, c.buttons) << c.language;
    }
    Languages().m_nUiLanguage = saved;
}

TEST_F(MainFrameTest, LanguageChangeRetitlesThePanesInPlace) {
    std::string modules = std::string(BL_TEST_DIR) + "/shellmodules";
    UiLanguages& langs = Languages();
    LoadUiLanguageModules(langs, modules, ide_.Stores().profile);
    QDockWidget* output = frame_->Panes().Pane(cmd::kPaneOutput);
    ASSERT_TRUE(SetUiLanguage(langs, 1, ide_.Stores().profile));
    frame_->ReloadUiTexts();
    EXPECT_EQ(frame_->Panes().Pane(cmd::kPaneOutput), output);
    EXPECT_EQ(output->windowTitle().toStdString(), "Ausgabe");
    EXPECT_EQ(frame_->Panes().Pane(cmd::kPaneWorkspace)->windowTitle().toStdString(), "Work Space");
    SetUiLanguage(langs, 0, ide_.Stores().profile);
    frame_->ReloadUiTexts();
    EXPECT_EQ(output->windowTitle().toStdString(), "Output");
}

TEST_F(MainFrameTest, CodeConfigurationToolStartsForTheProject) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    frame_->Features().CodeConfig().OnLaunchPinforge();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Please install pinforge first"});
    messages_.Clear();

    // An installed tool that records its arguments.
    std::string tool = dir_.Write("pinforge/BIN/Pinforge.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    chmod(tool.c_str(), 0755);
    plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir", dir_ / "pinforge");
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    // Tools > Pinforge and its button are there only for a project of the tool's, the tool installed.
    QAction* item = frame_->Menus().Action(cmd::kLaunchPinforge);
    ASSERT_NE(item, nullptr);
    frame_->States().UpdateCommandUi();
    EXPECT_FALSE(item->isVisible());
    frame_->Features().Projects().CurrentProject()->m_bPinforge = 1;
    frame_->States().UpdateCommandUi();
    EXPECT_TRUE(item->isVisible());
    ASSERT_TRUE(plat::Settings::User().DeleteValue("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir"));
    frame_->States().UpdateCommandUi();
    EXPECT_FALSE(item->isVisible());
    plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir", dir_ / "pinforge");
    messages_.QueueAnswer(plat::IDNO);
    frame_->Features().CodeConfig().OnLaunchPinforge();  // no exchange file, and the answer No: nothing starts
    ASSERT_EQ(messages_.count(), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_NE(messages_.texts()[0].find("demo.CCF' does not exist."), std::string::npos) << messages_.texts()[0];
    messages_.QueueAnswer(plat::IDYES);
    frame_->Features().CodeConfig().OnLaunchPinforge();
    std::string args;
    EXPECT_TRUE(bltest::WaitedFor(
        "the started program's arguments", [&] { return !(args = dir_.Read("pinforge/BIN/args")).empty(); }, 10000));
    EXPECT_EQ(args, "-chip=QX66X50\n-prjpath=" + dir_.path() + "/projects/QX66X50\n-prjname=demo\n") << args;

    dir_.Write("projects/QX66X50/demo.CCF", "[Config]\nGUID={other}\n");
    messages_.Clear();
    frame_->Features().CodeConfig().OnLaunchPinforge();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Current project is not compatible with Pinforge"});
    // A configuration file without an identity is not this project's either: it is said so.
    frame_->Features().Projects().CurrentProject()->m_strGUID = "{A1}";
    dir_.Write("projects/QX66X50/demo.CCF", "[Config]\nVersion=10203\n");
    messages_.Clear();
    frame_->Features().CodeConfig().OnLaunchPinforge();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"can not get GUID"});
}

TEST_F(MainFrameTest, StoredMenuFontAndRecentProjects) {
    LogFont f;
    f.height = -17;
    f.face = "Monospace";
    std::string bytes = LogFontBytes(f);
    ide_.Stores().profile.WriteBinary("EDIT\\FONT", "FontMenu", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    std::string project = SampleProject();
    ide_.Recent().projects.Add(project);
    CMainFrame other(ide_);
    ASSERT_TRUE(other.Create());
    EXPECT_EQ(other.menuBar()->font().pixelSize(), 17);
    EXPECT_EQ(other.menuBar()->font().family().toStdString(), "Monospace");
    // The find box of the Standard toolbar is written in the same font.
    auto* find = other.findChild<QComboBox*>("FindCombo");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->font().pixelSize(), 17);
    ASSERT_NE(find->lineEdit(), nullptr);
    EXPECT_EQ(find->lineEdit()->font().family().toStdString(), "Monospace");

    QAction* first = other.Menus().Action(cmd::kRecentProjectFirst);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->text().toStdString().find("demo.pjtx"), std::string::npos);
    other.States().UpdateCommandUi();
    EXPECT_TRUE(first->isEnabled());
    other.States().Monitor().m_bConnected = other.States().Monitor().m_bRunning = true;
    other.States().UpdateCommandUi();
    EXPECT_FALSE(first->isEnabled());
    other.States().Monitor().m_bRunning = false;
    other.States().Settings().m_bDebugMode = 1;
    other.States().UpdateCommandUi();
    EXPECT_FALSE(first->isEnabled());

    // A stored font of another size is not a font: the default one.
    ide_.Stores().profile.WriteBinary("EDIT\\FONT", "FontMenu", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), 40));
    CMainFrame third(ide_);
    ASSERT_TRUE(third.Create());
    EXPECT_NE(third.menuBar()->font().pixelSize(), 17);
}

// A drawn or tiled button picture asked for in one of its own sizes (a toolbar's, a menu's) is
// painted alone, and is the picture the whole icon holds for that size, in every mode.
TEST(CommandIcons, APictureAskedForInItsOwnSizeIsTheWholeIconsPicture) {
    for (uint32_t id : {cmd::kEditCut, cmd::kEditCopy, cmd::kEditPaste, cmd::kSaveAll, cmd::kCompile}) {
        for (int size : {16, 24, 32}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                SCOPED_TRACE(testing::Message() << id << " at " << size << " mode " << mode);
                const QIcon alone = CommandIcon(id, "&Compile", QApplication::style());
                const QIcon whole = CommandIcon(id, "&Compile", QApplication::style());
                ASSERT_EQ(whole.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}}));
                const QImage a = alone.pixmap(QSize(size, size), mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                ASSERT_EQ(a.size(), QSize(size, size));
                // Drawn through the icon as a whole, which holds every size.
                QImage w(size, size, QImage::Format_ARGB32_Premultiplied);
                w.fill(Qt::transparent);
                QPainter p(&w);
                whole.paint(&p, QRect(0, 0, size, size), Qt::AlignCenter, mode);
                p.end();
                EXPECT_TRUE(a == w);
            }
        }
    }
}

TEST(VisualManager, ActiveDocumentTabIsLimeGreen) {
    CMSMVisualManager style;
    QTabBar bar;
    bar.setStyle(&style);
    bar.setDocumentMode(true);
    bar.addTab("one.asm");
    bar.addTab("two.c");
    bar.setCurrentIndex(1);
    bar.resize(bar.sizeHint());
    QImage img = bar.grab().toImage();
    // Beside the label, inside the tab.
    auto inside = [](const QRect& r) { return QPoint(r.left() + 3, r.center().y()); };
    EXPECT_EQ(QColor(img.pixel(inside(bar.tabRect(1)))), kActiveTabColour);
    EXPECT_NE(QColor(img.pixel(inside(bar.tabRect(0)))), kActiveTabColour);

    QTabBar flat;  // a tab bar of another style keeps the base look
    flat.setStyle(&style);
    flat.addTab("Bank 0");
    flat.resize(flat.sizeHint());
    EXPECT_NE(QColor(flat.grab().toImage().pixel(inside(flat.tabRect(0)))), kActiveTabColour);
}

// Every look makes a standard icon once, with the pictures of its base style in either direction.
TEST(VisualManager, StandardIconsMadeOnceAsTheBaseStyleDrawsThem) {
    for (uint32_t look : {214u, 212u, 216u}) {
        std::unique_ptr<QStyle> style(CreateLookStyle(look));
        std::unique_ptr<QStyle> plain(QStyleFactory::create(look == 212 ? "Windows" : "Fusion"));
        for (QStyle::StandardPixmap sp : {QStyle::SP_ArrowBack, QStyle::SP_ArrowForward, QStyle::SP_MediaPlay,
                                          QStyle::SP_TitleBarCloseButton, QStyle::SP_DialogSaveButton,
                                          QStyle::SP_ToolBarHorizontalExtensionButton}) {
            for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                QStyleOption option;
                option.direction = direction;
                const QIcon icon = style->standardIcon(sp, &option);
                SCOPED_TRACE(testing::Message()
                             << "look " << look << ", picture " << sp << ", direction " << direction);
                EXPECT_EQ(style->standardIcon(sp, &option).cacheKey(), icon.cacheKey()) << "made again";
                EXPECT_EQ(icon.pixmap(16).toImage(), plain->standardIcon(sp, &option).pixmap(16).toImage());
            }
        }
    }
}

TEST(RamBankTabs, RefreshOncePerNewActiveTab) {
    int refreshes = 0;
    CMyTabCtrl tabs;
    tabs.updateBanks = [&] { ++refreshes; };
    tabs.FireChangeActiveTab(-1);
    EXPECT_EQ(refreshes, 0);
    tabs.FireChangeActiveTab(2);
    tabs.FireChangeActiveTab(2);
    EXPECT_EQ(refreshes, 1);
    CMyTabCtrl other;  // the last active tab is one value for the whole program
    other.updateBanks = [&] { ++refreshes; };
    other.FireChangeActiveTab(2);
    EXPECT_EQ(refreshes, 1);
    other.FireChangeActiveTab(0);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(CMyTabCtrl::LastActiveTab(), 0);
}

} // namespace
