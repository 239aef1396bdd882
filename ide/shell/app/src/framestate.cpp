/*
 * Gathers the state that command rules and indicators are judged by, and pushes the results to the
 * window. The free functions judge a state given by the caller, while FrameStateKeeper completes
 * its own stored state and hands it to the registry, menus, panes and status bar.
 */
#include "shellapp/framestate.h"

#include "shellapp/features.h"
#include "shellapp/framechannel.h"
#include "shellapp/framemenus.h"
#include "shellapp/framepanes.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestatusbar.h"
#include "shellapp/oem.h"

namespace shellapp {

// The rules alone: registered without a frame, whose handlers are then never called.
static const idecore::CommandRegistry& Rules() {
    // Built once, on the first call, and shared by both functions below.
    static const idecore::CommandRegistry rules = [] {
        idecore::CommandRegistry r;
        RegisterFeatures(r, nullptr);
        return r;
    }();
    return rules;
}

std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s) { return Rules().Rule(id, s); }

std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s) {
    return Rules().IndicatorText(indicator, s);
}

FrameState FrameStateKeeper::State() const {
    // Works on a copy, so the wait flags and whatever the registry fills in are fresh for each
    // call and do not stay in state_.
    FrameState s = state_;
    s.m_bWaitAssembler = wait_.m_bWaitAssembler;
    s.m_bWaitCompiler = wait_.m_bWaitCompiler;
    s.m_bWaitBuildScript = wait_.m_bWaitBuildScript;
    s.ownBrand = OwnBrand();
    registry_.FillState(s);
    return s;
}

void FrameStateKeeper::UpdateCommandUi() {
    state_.lockKeys = KeyboardLockKeys();
    FrameState s = State();
    registry_.Refresh(s);
    // Before the window's parts are attached, or in a run that never shows the window, only the
    // registry is refreshed.
    if (!window_.menus || windowNeverShown_) return;
    window_.menus->ApplyRules(s);
    // Pane commands: checked while the pane is visible; enabled unless a rule of theirs says.
    window_.panes->CheckCommands([this](uint32_t id) { return window_.menus->Action(id); });
    window_.menus->CheckWindowCommands(window_.screen->TabsShown());
    window_.status->ShowIndicators(s);
}

QDockWidget* FrameStateKeeper::Pane(uint32_t command) const {
    return window_.panes ? window_.panes->Pane(command) : nullptr;
}

// Zero means that there is no channel.
uint32_t FrameStateKeeper::ChannelWindow() const {
    return window_.channel ? static_cast<uint32_t>(window_.channel->Handle()) : 0;
}

} // namespace shellapp
