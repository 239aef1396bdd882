// The project's breaks and trace condition as the Debug menu edits them: the Breakpoints and Trace
// dialogs, and the breaks sent to the target again when the list changed.
#pragma once

#include <functional>

#include "debuggerfeature/breakdialog.h"
#include "debuggerfeature/tracedialog.h"

namespace debugger {
class CBreakpoint;
class CTraces;
}

namespace shellapp {

class SessionContext;

class BreakSettings {
public:
    explicit BreakSettings(SessionContext& session) : session_(session) {}

    // The current project's breakpoint list and trace settings; null without a project.
    debugger::CBreakpoint* Breakpoints();
    debugger::CTraces* Traces();

    // The Debug menu's Breakpoints: the project's breaks edited in the breakpoint dialog, then
    // marked and, while debugging, sent to the target.
    void OnDebugBreakpoints();
    // Set before the dialog runs (the tests drive it from here).
    std::function<void(CBreakDialog&)> onBreakDialog;

    // The Debug menu's Trace: the trace settings edited in the trace condition dialog, then sent
    // to the target while debugging.
    void OnDebugTrace();
    std::function<void(CTraceConditionDialog&)> onTraceDialog;

    // The project's breaks sent to the target again when the list changed since they last were.
    void ArmChangedBreakpoints();

private:
    SessionContext& session_;
};

} // namespace shellapp
