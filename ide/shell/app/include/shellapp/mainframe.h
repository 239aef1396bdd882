// The IDE's main frame: menus, toolbars, status bar, the docking panes and the MDI area, the
// commands that belong to the frame, the enable rules, and the window channel through which the
// tools, a second instance and the companion programs talk to the IDE; the features' objects are
// its feature set's.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "build/builder.h"
#include "build/buildhost.h"
#include "core/commandregistry.h"
#include "core/services.h"
#include "platform/window.h"
#include "chipinfo/chipinfo.h"
#include "find/findinfiles.h"
#include "project/workspace.h"
#include "projectfeature/projectstate.h"
#include "shellapp/framecommands.h"
#include "shellapp/framestate.h"
#include "shellapp/outputpane.h"
#include "shellapp/receiver.h"
#include "shellapp/session.h"

class QAction;
class QComboBox;
class QDockWidget;
class QFont;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace shellapp {

class FrameChannel;
class FrameMenus;
class FramePanes;
class FrameScreen;
class FrameStatusBar;
class FeatureSet;

using DebugViewCommands = idecore::DebugViewCommands;

class SourceView;

// The frame offers the features its services through the narrow interfaces of the core.
class CMainFrame : public QMainWindow,
                   public idecore::OutputService,
                   public idecore::FrameStateService,
                   public idecore::ToolStateService {
public:
    // The frame reads and writes the session the application made.
    explicit CMainFrame(IdeSession& session, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The creation steps: splash, title, look, bars, status bar, panes. False when something
    // could not be made.
    bool Create();
    // Registers the window's channel under the class name (the class that a second instance and
    // the companion programs look for).
    bool RegisterChannel(const std::string& className);
    FrameChannel& Channel() const { return *channel_; }

    // What the features are handed in place of the frame.
    const idecore::FrameServices& Services() const { return services_; }
    IdeSession& Session() const { return session_; }
    // The features' objects.
    FeatureSet& Features() const { return *features_; }

    // Output pane writers.
    void AppendOutputText(const std::string& text) override;
    void ReplaceLastOutputLine(const std::string& text) override;
    void AppendOutputError(const std::string& text) override;
    void ClearOutput() override;
    void AppendOutputErrorId(uint32_t id);
    void AppendOutputString(uint32_t id);
    // A find in files runs.
    bool IsSearching();

    // What the features registered, the frame's menus, bars and panes are built from.
    const idecore::CommandRegistry& Registry() const { return registry_; }
    // The pane of a View command.
    QDockWidget* Pane(uint32_t command) const override;
    // The docking panes.
    FramePanes& Panes() const { return *panes_; }
    QMdiArea* MdiArea() const;
    // The MDI area and full screen.
    FrameScreen& Screen() const { return *screen_; }
    // What the frame's own commands act on.
    const FrameParts& Parts() const { return parts_; }

    // The state behind the enable rules, and their refresh (the framework's idle update).
    FrameState State() const override;
    ToolWaitState& WaitState() { return wait_; }
    MonitorState& Monitor() { return state_.monitor; }
    FrameState& Settings() { return state_; }
    void UpdateCommandUi() override;
    uint32_t ChannelWindow() const override;
    // The status bar's message field and indicators.
    FrameStatusBar& Status() const { return *status_; }
    // The menu bar, the tool bars and the title: the window the features see.
    FrameMenus& Menus() const { return *menus_; }

    // Commands of the frame.
    void OnCommand(uint32_t id);
    // The texts of the UI language: pane titles, bar titles, indicator widths.
    void ReloadUiTexts();
    // Forgets the stored layout of panes and bars and closes, to start anew with the default one.
    void OnRestoreDefaultLayout();
    // The stored layout of panes and bars (saveState), laid out in a window of the screen's size,
    // where it was saved (the frame is shown maximized), so that the panes keep their sizes.
    void RestoreStoredLayout(const QByteArray& layout);
    int32_t m_bRestartOnClose = 0;
    // A message box for a worker thread: shown on the UI thread (any thread may call it).
    void PostWorkerMessage(const std::string& text);

    bool MonitorBusy() const { return monitorBusy_; }
    // ToolStateService. Set around the work of a command that uses the hardware itself: the device
    // monitor waits.
    void SetMonitorBusy(bool on) override { monitorBusy_ = on; }
    void SetToolWindowOpen(bool open) override { wait_.m_bWaitBuildScript = open ? 1 : 0; }
    int32_t IceBoardType() const override;
    void SetIceBoardType(int32_t type) override;
    void SetCompilerRunning(bool on) override { wait_.m_bWaitAssembler = wait_.m_bWaitCompiler = on ? 1 : 0; }
    void SetBuildScriptRunning(bool on) override { wait_.m_bWaitBuildScript = on ? 1 : 0; }
    void LeaveDebugMode() override { state_.m_bDebugMode = 0; }

    // The language menu's choice (index 0 the program's own texts).
    std::function<void(int index)> languageCommand;

    // Sets when the project commands clear it; the application rechecks its documents then.
    std::function<void()> onActivated;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The layout of panes and bars kept for the next start, or forgotten for a restart.
    void StoreLayoutOnClose();

    IdeSession& session_;
    bool closingToRestart_ = false;


    FrameState state_;
    ToolWaitState wait_;
    bool monitorBusy_ = false;
    idecore::CommandRegistry registry_;
    std::unique_ptr<FrameStatusBar> status_;
    std::unique_ptr<FramePanes> panes_;
    std::unique_ptr<FrameMenus> menus_;
    std::unique_ptr<FrameScreen> screen_;
    FrameParts parts_;
    idecore::FrameServices services_;
    std::unique_ptr<FeatureSet> features_;
    // Last: it goes first, while every part it reaches is still there.
    std::unique_ptr<FrameChannel> channel_;
};

} // namespace shellapp
