// The refresh of the debugger's panes: the refreshers the panes register by mask bit, the
// pane-refresh message sent or posted, the resets the panes are told of (the project closed, the
// build's end, debugging ended) and the Cycle Count dialog that the refresh updates.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "debuggerfeature/rundialogs.h"

namespace shellapp {

class SessionContext;

class PaneRefresher {
public:
    explicit PaneRefresher(SessionContext& session) : session_(session) {}

    // The pane-refresh message: handled now (post false) or posted, those posted while one is
    // pending joining it.
    void PaneRefresh(uint32_t mask, int32_t lParam, bool post);
    // The handler of the pane-refresh message; the refreshers the panes register by mask bit.
    void OnPaneRefresh(uint32_t mask, int32_t lParam);
    void AddPaneRefresher(uint32_t mask, std::function<void()> refresh);
    // What the panes were last asked, for the tests and the bench.
    uint32_t lastRefreshMask = 0;
    int refreshCount = 0;
    // Counted at every stop of the target: the RAM pane marks what changed from one stop to the
    // next, not what changed since an edit's refresh.
    uint32_t stops = 0;

    // Told first at the build's end: the panes drop what the old program showed.
    std::function<void(bool succeeded)> onBuildEnd;
    // After a download: the panes' program memory image is filled from the words the target
    // kept of it (`cached` answers false when it kept none).
    std::function<void(const std::function<bool(int words, uint16_t* data)>& cached)> onRomCacheCheck;
    // A build made a new program and the project asks for its listing: the Disassembly pane
    // reads it and writes the listing into the file (false when that cannot be written).
    std::function<bool(const std::string& listFile)> onDisassemblyReload;
    // The frame opened, created, closed or changed projects: the watch panes read their lists.
    void OnProjectsChanged() {
        if (onProjectsChanged) onProjectsChanged();
    }
    std::function<void()> onProjectsChanged;
    // The project closed: each pane drops what it showed of the project's program and chip.
    void ResetDebugPanes() {
        for (const auto& reset : debugPaneResetters) reset();
    }
    std::vector<std::function<void()>> debugPaneResetters;
    // Told before the debug information is cleared or replaced (the lists whose rows point into it).
    std::vector<std::function<void()>> debugInfoForgetters;
    // The program pane emptied when debugging ends.
    std::function<void()> onProgramReset;
    void ResetProgramPane() {
        if (onProgramReset) onProgramReset();
    }
    // The disassembly pane emptied after one source was translated.
    std::function<void()> onDisassemblyReset;
    void ResetDisassemblyPane() {
        if (onDisassemblyReset) onDisassemblyReset();
    }

    // The View command "Cycle Count": opens the dialog, or closes it when open.
    void ToggleCycleCount();
    CCycleCountDlg* CycleCountDialog() const { return cycleCount_; }
    // The open dialog starts its count again (after a target reset).
    void ResetCycleCount();

private:
    SessionContext& session_;
    uint32_t pendingRefreshMask_ = 0;  // the panes of the posted refresh that has not run yet
    std::vector<std::pair<uint32_t, std::function<void()>>> refreshers_;
    QPointer<CCycleCountDlg> cycleCount_;
    uint32_t cycleCountBase_ = 0;  // the USB ICE's counter at the last Reset of the count
};

} // namespace shellapp
