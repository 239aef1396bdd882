/*
 * Lets a test drive a real CMainFrame in its own process, without starting the program. The
 * wrapper owns one frame and keeps no state of its own beside it: calls go on to the frame or to
 * its menus, panes, screen, channel, features and states, so what a test reads or changes is the
 * live window's state. A frame is constructed first, then created, then shown, and ShownWindow
 * takes these steps in that order. References and pointers into the frame must not be used once
 * the wrapper is gone.
 */
#include "shelltest/mainwindow.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "shellapp/frameicphost.h"
#include "debuggerfeature/debugcommands.h"
#include "projectfeature/projectstate.h"
#include "shellapp/framechannel.h"
#include "shellapp/framemenus.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestatusbar.h"
#include "buildfeature/buildcommands.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "find/findinfiles.h"
#include "shellapp/framepanes.h"
#include "shellapp/framestate.h"

namespace shelltest {

using shellapp::CMainFrame;

namespace {

// QTest's double click on a widget leaves its button held, in QTest's state and the application's,
// and the editor takes no typing while a button is down: a test's window starts with every button
// up, whatever an earlier test clicked.
void ReleaseHeldMouseButtons() {
    // The two records can disagree, so they are joined: a button held in only one of them still
    // gets its release.
    const Qt::MouseButtons held = QApplication::mouseButtons() | QTestPrivate::qtestMouseButtons;
    if (held == Qt::NoButton) return;
    // The releases go to a throwaway widget that is never shown, so no control under test receives
    // them.
    QWidget receiver;
    // The test is on the mask taken above, not on the changing state: with left and right held,
    // two releases are sent and the middle button is skipped.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (held & b) QTest::mouseRelease(&receiver, b, {}, QPoint(1, 1));
}

} // namespace

MainWindow::MainWindow(shellapp::IdeSession& session) {
    // This comes before the frame exists, so the new window starts with the buttons already up.
    ReleaseHeldMouseButtons();
    frame_ = std::make_unique<CMainFrame>(session);
}
// Destroying frame_ needs the complete CMainFrame type, which this file's includes provide.
MainWindow::~MainWindow() = default;

// The constructor does not do this step; a false result has to be handled by the caller, as
// ShownWindow does.
bool MainWindow::Create() { return frame_->Create(); }
QMainWindow& MainWindow::Window() const { return *frame_; }
CMainFrame& MainWindow::Frame() const { return *frame_; }

const idecore::FrameServices& MainWindow::Services() const { return frame_->Services(); }
const idecore::CommandRegistry& MainWindow::Registry() const { return frame_->Registry(); }
QAction* MainWindow::Action(uint32_t id) const { return frame_->Menus().Action(id); }
QMenu* MainWindow::Menu(const std::string& path) const { return frame_->Menus().Menu(path); }
QDockWidget* MainWindow::Pane(uint32_t command) const { return frame_->Panes().Pane(command); }
QToolBar* MainWindow::ToolBar(int resourceId) const { return frame_->Menus().ToolBar(resourceId); }
QMdiArea* MainWindow::MdiArea() const { return frame_->Screen().MdiArea(); }
void MainWindow::UpdateCommandUi() { frame_->States().UpdateCommandUi(); }
// The command goes straight to the frame, with no menu click or key event before it.
void MainWindow::OnCommand(uint32_t id) { frame_->OnCommand(id); }
void MainWindow::OnWindowClose() { frame_->Screen().CloseActive(); }
void MainWindow::ReloadUiTexts() { frame_->ReloadUiTexts(); }
QString MainWindow::StatusText() const { return frame_->Status().StatusText(); }
QString MainWindow::IndicatorPaneText(uint32_t indicator) const { return frame_->Status().IndicatorPaneText(indicator); }

bool MainWindow::RegisterChannel(const std::string& className) { return frame_->RegisterChannel(className); }
plat::Hwnd MainWindow::ChannelHandle() const { return frame_->Channel().Handle(); }
// Hands the message to the channel by a direct call and returns its answer, so no second process
// has to send it.
uint32_t MainWindow::OnChannelMessage(const plat::WindowMessage& msg) { return frame_->Channel().OnMessage(msg); }

shellapp::SourceWindows& MainWindow::Sources() const { return frame_->Features().Sources(); }
shellapp::FindInFiles& MainWindow::Find() const { return frame_->Features().Find(); }
shellapp::OptionCommands& MainWindow::Options() const { return frame_->Features().Options(); }
shellapp::BuildCommands& MainWindow::Build() const { return frame_->Features().Build(); }
shellapp::ProjectCommands& MainWindow::Project() const { return frame_->Features().Project(); }
shellapp::CodeConfigCommands& MainWindow::CodeConfig() const { return frame_->Features().CodeConfig(); }
shellapp::CIcpProgramming* MainWindow::IcpProgramming() const { return shellapp::IcpOf(frame_.get()); }
shellapp::OutputPane* MainWindow::BuildOutput() const { return frame_->Features().Build().Output(); }
shellapp::CProjectPane* MainWindow::ProjectPane() const { return frame_->Features().Projects().ProjectPane(); }
shellapp::CDocumentWnd* MainWindow::DocumentPane() const { return frame_->Features().Projects().DocumentPane(); }

// From here on the calls go through Projects(), which is a different accessor from the Project()
// used above.
uint32_t MainWindow::OpenProject(const std::string& path) { return frame_->Features().Projects().OpenProject(path); }
project::CQXIdeProject* MainWindow::GetCurrentProject() { return frame_->Features().Projects().CurrentProject(); }
project::CProjectWorkspace& MainWindow::Workspace() { return frame_->Features().Projects().Workspace(); }
void MainWindow::RefreshProjectTree() { frame_->Features().Projects().RefreshProjectTree(); }
void MainWindow::LoadProjectChip(bool refreshDocuments, bool full) { frame_->Features().Projects().LoadProjectChip(refreshDocuments, full); }
// Both arguments have the same type, so swapping the old and new values would still compile.
void MainWindow::ApplyProjectSettings(const shellapp::ProjectSettingsValues& before,
                                      const shellapp::ProjectSettingsValues& after) {
    frame_->Features().Projects().ApplyProjectSettings(before, after);
}
chipinfo::CChipInfo& MainWindow::BuildChip() { return frame_->Features().Projects().BuildChip(); }

idecore::FrameState& MainWindow::Settings() { return frame_->States().Settings(); }
idecore::MonitorState& MainWindow::Monitor() { return frame_->States().Monitor(); }
shellapp::ToolWaitState& MainWindow::WaitState() { return frame_->States().WaitState(); }
bool MainWindow::MonitorBusy() const { return frame_->States().MonitorBusy(); }
bool MainWindow::IsSearching() { return frame_->Features().Find().IsSearching(); }
// This and the next four return references to the frame's own fields: a test can set a value as
// well as read it, and sees later changes through the same reference.
int32_t& MainWindow::RebuildNeeded() { return frame_->Features().Projects().m_bRebuildNeeded; }
int32_t& MainWindow::ProjectChanged() { return frame_->Features().Projects().m_bProjectChanged; }
int32_t& MainWindow::BuildReady() { return frame_->Features().Projects().m_bBuildReady; }
int32_t& MainWindow::IceBoardType() { return frame_->Features().Debugger().m_nIceBoardType; }
int32_t& MainWindow::ChildBoardA0() { return frame_->Features().Debugger().m_bChildBoardA0; }
// Unlike the two accessors above, this runs the debugger's handler and returns its result.
int32_t MainWindow::OnIcePresent() { return frame_->Features().Debugger().OnIcePresent(); }

bool ShowForTest(QMainWindow& window, int width, int height) {
    // The size is set before showing, so the window does not first appear at another size.
    window.resize(width, height);
    window.show();
    if (QTest::qWaitForWindowExposed(&window)) return true;
    // ADD_FAILURE records the failure without leaving the function, which a fatal assertion could
    // not do here because the function returns a value.
    ADD_FAILURE() << "the main window was not shown";
    return false;
}

// Gives null when creating or showing fails, with the failure already recorded; the caller must
// check the pointer before using it.
std::unique_ptr<MainWindow> ShownWindow(shellapp::IdeSession& session, int width, int height) {
    auto window = std::make_unique<MainWindow>(session);
    if (!window->Create()) {
        ADD_FAILURE() << "the main window was not created";
        return nullptr;
    }
    // ShowForTest has reported the failure itself, so none is added; returning null also destroys
    // the window made here.
    if (!ShowForTest(window->Window(), width, height)) return nullptr;
    return window;
}

} // namespace shelltest
