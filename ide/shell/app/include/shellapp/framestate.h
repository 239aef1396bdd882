// The state that the main frame's commands are enabled and checked by, the enable rules as
// functions of it, and the texts of the status bar's indicators.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/framestate.h"
#include "core/services.h"
#include "shellapp/receiver.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class FrameChannel;
class FrameMenus;
class FramePanes;
class FrameScreen;
class FrameStatusBar;

using idecore::CommandUi;
using idecore::FrameState;
using idecore::IsTargetBusy;
using idecore::MonitorState;

// The rule the features registered for a command; nullopt when there is none (the command keeps
// its state).
std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s);

// The text of an indicator of the status bar; nullopt for the indicators the frame leaves alone.
std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s);

// The keyboard's lock keys that are on (FrameState::lockKeys), as the X server's keyboard lights
// show them; 0 on another display or without one.
int KeyboardLockKeys();

// The window's state behind the enable rules (its settings, the device monitor's view, the tools'
// wait flags) with their refresh over the window's parts: the frame state and tool state services.
class FrameStateKeeper : public idecore::FrameStateService, public idecore::ToolStateService {
public:
    // The parts the refresh applies the rules to, the window's once it is assembled.
    struct Window {
        FrameStatusBar* status = nullptr;
        FramePanes* panes = nullptr;
        FrameMenus* menus = nullptr;
        FrameScreen* screen = nullptr;
        const FrameChannel* channel = nullptr;
    };
    explicit FrameStateKeeper(const idecore::CommandRegistry& registry) : registry_(registry) {}
    void Attach(const Window& window) { window_ = window; }
    // A silent command-line run shows no window: its menus, bars and indicators are left as they
    // were made, and only the features' own states are refreshed.
    void SetWindowNeverShown(bool never) { windowNeverShown_ = never; }

    FrameState& Settings() { return state_; }
    MonitorState& Monitor() { return state_.monitor; }
    ToolWaitState& WaitState() { return wait_; }
    bool MonitorBusy() const { return monitorBusy_; }

    // The settings with the wait flags and what each feature fills in.
    FrameState State() const override;
    void UpdateCommandUi() override;
    QDockWidget* Pane(uint32_t command) const override;
    uint32_t ChannelWindow() const override;

    // Set around the work of a command that uses the hardware itself: the device monitor waits.
    void SetMonitorBusy(bool on) override { monitorBusy_ = on; }
    void SetToolWindowOpen(bool open) override { wait_.m_bWaitBuildScript = open ? 1 : 0; }
    void SetCompilerRunning(bool on) override { wait_.m_bWaitAssembler = wait_.m_bWaitCompiler = on ? 1 : 0; }
    void SetBuildScriptRunning(bool on) override { wait_.m_bWaitBuildScript = on ? 1 : 0; }
    void LeaveDebugMode() override { state_.m_bDebugMode = 0; }
    void ResetDebugPanes() override {
        if (resetDebugPanes) resetDebugPanes();
    }
    // The debugger's panes emptied (set by the window's assembly).
    std::function<void()> resetDebugPanes;

private:
    const idecore::CommandRegistry& registry_;
    Window window_;
    FrameState state_;
    ToolWaitState wait_;
    bool monitorBusy_ = false;
    bool windowNeverShown_ = false;
};

} // namespace shellapp
