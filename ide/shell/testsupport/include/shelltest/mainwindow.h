// The window tests' hand on the real main window: made (and shown) as a user sees it, and reached
// through what the tests look at, without the frame's class, so that a feature's tests depend on
// the window and its services, not on how the frame is put together.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

#include "core/framestate.h"
#include "platform/window.h"
#include "shellapp/outputpane.h"

class QAction;
class QDockWidget;
class QMdiArea;
class QMenu;
class QString;
class QToolBar;

namespace chipinfo {
class CChipInfo;
}

namespace idecore {
class CommandRegistry;
struct FrameServices;
}

namespace project {
class CProjectWorkspace;
class CQXIdeProject;
}

namespace shellapp {
class BuildCommands;
class CDocumentWnd;
class CIcpProgramming;
class CMainFrame;
class CodeConfigCommands;
class CProjectPane;
class IdeSession;
class FindInFiles;
class OptionCommands;
class ProjectCommands;
class SourceWindows;
struct ProjectSettingsValues;
struct ToolWaitState;
}

namespace shelltest {

class MainWindow {
public:
    // The window over `session`, not made yet: Create() makes its bars, panes and features.
    explicit MainWindow(shellapp::IdeSession& session);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // False when something could not be made.
    bool Create();
    QMainWindow& Window() const;

    // What the features are handed, the commands they registered, and the window built from them.
    const idecore::FrameServices& Services() const;
    const idecore::CommandRegistry& Registry() const;
    // The command's action (null for an unknown id), a menu by its path ("&View/Watc&h"), the pane
    // of a View command, a tool bar by its resource id.
    QAction* Action(uint32_t id) const;
    QMenu* Menu(const std::string& path) const;
    QDockWidget* Pane(uint32_t command) const;
    QToolBar* ToolBar(int resourceId) const;
    QMdiArea* MdiArea() const;
    // The enable rules' refresh, as the window's idle update does it.
    void UpdateCommandUi();
    // Runs a command as its menu item does, enabled or not.
    void OnCommand(uint32_t id);
    void OnWindowClose();
    // The texts of the UI language read again.
    void ReloadUiTexts();
    QString StatusText() const;
    QString IndicatorPaneText(uint32_t indicator) const;

    // The window channel through which the tools and the companion programs talk to the IDE.
    bool RegisterChannel(const std::string& className);
    plat::Hwnd ChannelHandle() const;
    uint32_t OnChannelMessage(const plat::WindowMessage& msg);

    // The features' objects.
    shellapp::SourceWindows& Sources() const;
    shellapp::FindInFiles& Find() const;
    shellapp::OptionCommands& Options() const;
    shellapp::BuildCommands& Build() const;
    shellapp::ProjectCommands& Project() const;
    shellapp::CodeConfigCommands& CodeConfig() const;
    // The in-circuit programming; null before the window was made.
    shellapp::CIcpProgramming* IcpProgramming() const;
    shellapp::OutputPane* BuildOutput() const;
    shellapp::CProjectPane* ProjectPane() const;
    shellapp::CDocumentWnd* DocumentPane() const;

    // The projects, and the chip record of the current one.
    uint32_t OpenProject(const std::string& path);
    project::CQXIdeProject* GetCurrentProject();
    project::CProjectWorkspace& Workspace();
    void RefreshProjectTree();
    void LoadProjectChip(bool refreshDocuments, bool full);
    void ApplyProjectSettings(const shellapp::ProjectSettingsValues& before,
                              const shellapp::ProjectSettingsValues& after);
    chipinfo::CChipInfo& BuildChip();

    // The state behind the enable rules, and the flags the commands leave.
    idecore::FrameState& Settings();
    idecore::MonitorState& Monitor();
    shellapp::ToolWaitState& WaitState();
    bool MonitorBusy() const;
    bool IsSearching();
    int32_t& RebuildNeeded();
    int32_t& ProjectChanged();
    int32_t& BuildReady();
    int32_t& IceBoardType();
    int32_t& ChildBoardA0();
    // An emulator became present, or a project's chip was loaded.
    int32_t OnIcePresent();

    // The shell's own tests reach the frame itself.
    shellapp::CMainFrame& Frame() const;

private:
    std::unique_ptr<shellapp::CMainFrame> frame_;
};

// Sizes and shows a made window and waits until it is exposed; false, with the test failed, when it
// was not.
bool ShowForTest(QMainWindow& window, int width, int height);

// The window over `session` made, sized and shown; null, with the test failed, when it could not be
// made or shown.
std::unique_ptr<MainWindow> ShownWindow(shellapp::IdeSession& session, int width = 1280, int height = 800);

} // namespace shelltest
