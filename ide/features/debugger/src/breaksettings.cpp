/*
 * Runs the breakpoint and trace dialogs for the current project and carries accepted settings into
 * the project's debug records. The dialogs work on copies, so cancelling drops their edits.
 * Accepted values are stored first and then sent to the target if the run control is ready for
 * debugging. ArmChangedBreakpoints does the sending alone, without a dialog, when the target no
 * longer holds the list.
 */
#include "debuggerfeature/breaksettings.h"

#include <string>

#include "debugger/projectdebug.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/sessioncontext.h"
#include "editor/textbuffer.h"
#include "project/project.h"

namespace shellapp {

// Points into the project's own records and is null without a project; the pointer is good only
// while that project exists, so it is fetched anew for each use.
debugger::CBreakpoint* BreakSettings::Breakpoints() {
    project::CQXIdeProject* p = session_.CurrentProject();
    return p ? &debugger::RecordsOf(*p).m_Breakpoint : nullptr;
}

debugger::CTraces* BreakSettings::Traces() {
    project::CQXIdeProject* p = session_.CurrentProject();
    return p ? &debugger::RecordsOf(*p).m_Traces : nullptr;
}

void BreakSettings::OnDebugBreakpoints() {
    project::CQXIdeProject* p = session_.CurrentProject();
    debugger::CBreakpoint* list = Breakpoints();
    if (!p || !list) return;
    DebugHost& host = session_.Host();
    debugger::CRunControl& run = session_.Run();
    std::string file;
    int line = -1;
    host.CaretLine(&file, &line);
    // Breaks on lines that editing moved follow their lines first.
    for (const auto& [path, lines] : host.MarkedLines(editor::LineMarkBreakpoint)) {
        // The default project and files that do not belong to the project are passed over.
        if (p->m_bDefault || p->FindSourceFile(path, nullptr, false) == 0) continue;
        debugger::RemapLineBreaks(*p, path, lines);
    }
    BreakDialogHost h;
    h.frameKind = session_.ConnectionKind();
    h.execMode = session_.ExecMode();
    hw::CMachine* m = session_.Target();
    h.targetKind = m ? m->GetConnectionKind() : 0;
    h.workspaceFile = p->GetFilePath();
    // Holds the host by reference, which is enough because the dialog ends with this function.
    h.openLineCount = [&host](const std::string& path) { return host.OpenLineCount(path); };
    CBreakDialog dlg(std::move(h), session_.Window());
    dlg.m_sCurrentFile = file;
    dlg.m_nCurrentLine = line > 0 ? line : 1;
    dlg.m_breakpoints.CopyFrom(*list);
    dlg.Init();
    // The hook sees the dialog filled by Init but not yet shown, so what it changes is what the
    // user gets.
    if (onBreakDialog) onBreakDialog(dlg);
    if (dlg.exec() == QDialog::Accepted) {
        list->CopyFrom(dlg.m_breakpoints);
        // Marks are redrawn whether or not a target is ready; only the transfer to the target
        // depends on m_bDebugReady.
        run.MarkBreakLines();
        if (run.m_bDebugReady) run.ApplyBreakpoints(*list, true);
        p->m_bModified = 1;
    }
    host.FocusSource(file);
    session_.PublishState();
}

void BreakSettings::OnDebugTrace() {
    debugger::CTraces* trace = Traces();
    if (!trace) return;
    std::string file;
    int line = -1;
    session_.Host().CaretLine(&file, &line);
    CTraceConditionDialog dlg(session_.Window());
    dlg.m_nCurrentLine = line > 0 ? line : 1;
    dlg.m_sCurrentFile = file;
    dlg.m_nTraceMode = trace->m_wTraceMode;
    dlg.m_nTriggerMode = trace->m_wTriggerMode;
    dlg.m_nLoopCount = trace->m_wLoopCount;
    dlg.m_nForwardRate = trace->m_wForwardRate;
    dlg.m_nDepth = trace->m_byDepth;
    dlg.m_sCondA = trace->m_condA.Format();
    dlg.m_sCondB = trace->m_condB.Format();
    trace->m_qualify.SaveStrings(dlg.m_qualifyTexts);
    dlg.Init();
    if (onTraceDialog) onTraceDialog(dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    trace->m_wTraceMode = static_cast<uint16_t>(dlg.m_nTraceMode);
    // A negative mode means no trigger is chosen; stored unchanged, -1 would become 65535 in the
    // 16-bit field.
    trace->m_wTriggerMode = static_cast<uint16_t>(dlg.m_nTriggerMode < 0 ? 0 : dlg.m_nTriggerMode);
    trace->m_wLoopCount = static_cast<uint16_t>(dlg.m_nLoopCount);
    trace->m_wForwardRate = static_cast<uint16_t>(dlg.m_nForwardRate);
    // An empty condition text leaves the condition as it was.
    trace->m_condA.ParseText(dlg.m_sCondA);
    trace->m_condB.ParseText(dlg.m_sCondB);
    trace->m_qualify.LoadStrings(dlg.m_qualifyTexts);
    if (project::CQXIdeProject* p = session_.CurrentProject()) p->m_bModified = 1;
    debugger::CRunControl& run = session_.Run();
    // Records taken under the old condition would mix with new ones, so the trace is reset after
    // the new condition is applied, and the pane is refreshed last to show the emptied trace.
    if (run.m_bDebugReady) {
        run.ApplyTraceCondition(*trace);
        session_.ResetTrace();
        session_.PaneRefresh(debugger::kPaneTrace, 0, true);
    }
}

// Can be called repeatedly: it does nothing without a project or while the run control reports the
// same breaks in place.
void BreakSettings::ArmChangedBreakpoints() {
    debugger::CBreakpoint* list = Breakpoints();
    debugger::CRunControl& run = session_.Run();
    // The target may have lost them since (a build that failed, a question that disabled one
    // which was then set again): the run control knows what it holds.
    if (!list || run.BreaksInPlace(*list)) return;
    run.MarkBreakLines();
    if (run.m_bDebugReady) run.ApplyBreakpoints(*list, true);
}

} // namespace shellapp
