// The main window as the run control sees it (debugger::RunControlHost): the status bar and its
// indicators, the source views' line marks, the message pump and the auto-step timer with its
// step-speed dialog are answered here; what the target connection, the status monitor, the panes
// and the trace do is passed on to them.
#pragma once

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

#include "debugger/runcontrol.h"
#include "debuggerfeature/rundialogs.h"

namespace shellapp {

class PaneRefresher;
class SessionContext;
class StatusMonitor;
class TargetConnection;

// Run control calls arrive here through the RunControlHost interface, and the four collaborators
// are held as plain references, so this object owns none of them and each must outlive it. The
// QTimer member also makes it non-copyable.
class SessionRunHost : public debugger::RunControlHost {
public:
    // StatusMonitor itself takes a TargetConnection, so the order of construction is session,
    // connection, monitor and then this host.
    SessionRunHost(SessionContext& session, TargetConnection& connection, StatusMonitor& monitor,
                   PaneRefresher& panes);

    // Null when there is no step-speed dialog, including after Qt has destroyed it, so test the
    // result before use.
    CStepSpeedDialog* StepSpeedDialog() const { return stepSpeed_; }
    // The auto-step period while auto step runs, else 0.
    int AutoStepPeriodMs() const { return autoStepTimer_.isActive() ? autoStepTimer_.interval() : 0; }

    // RunControlHost
    hw::CMachine* Target() override;
    const debugger::CDebugInfo* DebugInfo() override;
    debugger::RunChipFacts Chip() override;
    debugger::RunProjectOptions Project() override;
    void SetBuildOptions(bool standAlone, bool enterDebugModeAfterBuild) override;
    debugger::CBreakpoint* Breakpoints() override;
    debugger::CTraces* Traces() override;
    int32_t ConnectionKind() override;
    int32_t ExecMode() override;
    int MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args = {}) override;
    void Beep() override;
    void SetStatusText(const std::string& text) override;
    void ShowResetIndicator(bool on) override;
    void Build() override;
    bool CheckSourcesChanged() override;
    bool DownloadTask() override;
    void PaneRefresh(uint32_t mask, int32_t lParam, bool post) override;
    bool GotoSourceLine(const std::string& path, int line, bool autoStepOff) override;
    void ClearLineMarksAll(uint32_t flags) override;
    void ClearLineMarksOf(const std::string& path) override;
    bool MarkBreakLine(const std::string& path, int position, int line) override;
    void ClearBreakLine(const std::string& path, int line) override;
    bool FileExists(const std::string& path) override;
    std::optional<int> CurrentMarkLine(const std::string& path) override;
    void CaretLine(std::string* path, int* line) override;
    void ShowProgramCounter(uint16_t pc) override;
    void ClearProgramCounter() override;
    void RefreshRamViews() override;
    // Deliberately empty body: the call is accepted and changes nothing in this window.
    void ClearMessageSlots() override {}
    void ResetTrace() override;
    void ResetProgramPane() override;
    void RefreshAfterDownload() override {}
    void VerifyRomCache() override;
    bool InitLcdLink() override;
    void DeInitLcdLink() override;
    void ConnectionLost() override;
    void Reconnect() override;
    void RebindTarget() override;
    void PumpOneMessage() override;
    void PumpMessages() override;
    // An unsigned 32-bit count wraps to 0, so take elapsed time as an unsigned difference: from
    // 0xFFFFFFF0 to 0x00000010 gives 0x20, while comparing the two values directly would fail.
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void WaitCursor(bool on) override;
    // Handlers run while messages are pumped and one may close the window, so an answer obtained
    // before a pump can be stale after it.
    bool FrameAlive() override;
    bool StartAutoStepTimer(uint32_t ms) override;
    void StopAutoStepTimer() override;
    void SendCommand(uint32_t id, bool post) override;
    void ResetCycleCount() override;
    void RunEnded() override;
    void RunStarting() override;
    void EmulatorPresent() override;
    bool ProgramCodeEncoded() override;
    void DecodeProgramCode(uint16_t* words, int count) override;

private:
    SessionContext& session_;
    TargetConnection& connection_;
    StatusMonitor& monitor_;
    PaneRefresher& panes_;
    // QTimer keeps its interval after stop(), which is why AutoStepPeriodMs tests isActive()
    // first: a 100 ms timer reports 100 while running and 0 once stopped.
    QTimer autoStepTimer_;
    // QPointer resets itself to null when the dialog is deleted, so no dangling pointer remains;
    // it does not delete the dialog itself.
    QPointer<CStepSpeedDialog> stepSpeed_;
};

} // namespace shellapp
