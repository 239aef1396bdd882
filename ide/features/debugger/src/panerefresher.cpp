/*
 * Carries pane refreshes from the debug session to the panes, either at once or gathered into one
 * queued pass, and owns the opening and closing of the cycle count dialog. Panes register a
 * callback with a bit mask, and a refresh runs those whose bits it shares.
 */
#include "debuggerfeature/panerefresher.h"

#include <QObject>

#include "chipinfo/chipinfo.h"
#include "core/services.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/sessioncontext.h"

namespace shellapp {

void PaneRefresher::PaneRefresh(uint32_t mask, int32_t lParam, bool post) {
    if (!post) {
        OnPaneRefresh(mask, lParam);
        return;
    }
    // A refresh of every pane costs milliseconds: those asked for while one is still pending are
    // made in the same pass.
    const bool pending = pendingRefreshMask_ != 0;
    // The masks add up until the pass runs; the queued call keeps the lParam of the first request.
    pendingRefreshMask_ |= mask;
    if (pending) return;
    QMetaObject::invokeMethod(
        &session_.SessionObject(),
        [this, lParam] {
            const uint32_t all = pendingRefreshMask_;
            // Cleared before the refresh, so a request posted during it queues a new pass and is
            // not lost.
            pendingRefreshMask_ = 0;
            OnPaneRefresh(all, lParam);
        },
        Qt::QueuedConnection);
}

void PaneRefresher::OnPaneRefresh(uint32_t mask, int32_t) {
    lastRefreshMask = mask;
    ++refreshCount;
    // The target may have changed its RAM since the panes last read it.
    session_.Memory().MarkRamUnloaded();
    // The stack is read before the callbacks run, so that they find it up to date.
    if (mask & debugger::kPaneStack) session_.Run().ReadStack();
    if ((mask & debugger::kPaneCycleCount) && cycleCount_) cycleCount_->UpdateControls();
    // A callback must not register another one here, as growing the container could invalidate the
    // loop.
    for (const auto& [bits, refresh] : refreshers_)
        if (mask & bits) refresh();
    session_.PublishState();
}

void PaneRefresher::AddPaneRefresher(uint32_t mask, std::function<void()> refresh) {
    refreshers_.emplace_back(mask, std::move(refresh));
}

void PaneRefresher::ToggleCycleCount() {
    idecore::FrameState& s = session_.Host().Settings();
    if (cycleCount_) {
        cycleCount_->hide();
        // The dialog can ask for its own closing through toggleOff, so it is deleted later and not
        // under its own call.
        cycleCount_->deleteLater();
        cycleCount_ = nullptr;
    } else {
        CycleCountHost h;
        h.target = [this] { return session_.Target(); };
        h.connected = [this] { return session_.Run().monitor.connected; };
        h.frameKind = [this] { return session_.ConnectionKind(); };
        h.execMode = [this] { return session_.ExecMode(); };
        h.clocksPerCycle = [this] { return static_cast<int>(session_.BuildChip().m_byCpuSysClk); };
        // The base lives in this object and so outlasts the dialog.
        h.base = &cycleCountBase_;
        h.toggleOff = [this] { ToggleCycleCount(); };
        cycleCount_ = new CCycleCountDlg(std::move(h), session_.Window());
        cycleCount_->show();
    }
    s.cycleCountOpen = cycleCount_ != nullptr;
    session_.Services().frame->UpdateCommandUi();
}

void PaneRefresher::ResetCycleCount() {
    if (cycleCount_) cycleCount_->OnReset();
}

} // namespace shellapp
