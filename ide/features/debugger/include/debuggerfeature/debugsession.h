// The debugger of the main window: the debug target bound through iceport for the execution mode,
// the debug information of the last build, run control over both, the status monitor's timer,
// the auto-step timer and the pane refresh. The Debug menu's commands call it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "debugger/debuginfo.h"
#include "debugger/memimage.h"
#include "debugger/runcontrol.h"
#include "debugger/watchformat.h"
#include "platform/module.h"
#include "debuggerfeature/breakdialog.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/icelink.h"
#include "debuggerfeature/rundialogs.h"
#include "debuggerfeature/tracedialog.h"
#include "shelllib/consolelink.h"

namespace chipinfo {
class CBodyInfo;
class CChipInfo;
}
namespace shell {
class ToolChainChipAttributes;
}
namespace plat {
class HidDeviceWatcher;
}

namespace shellapp {

class DebugSession;
// The host through which the debugger console's requests reach the session.
std::unique_ptr<shell::console::ConsoleHost> MakeSessionConsoleHost(const idecore::FrameServices& services,
                                                                    DebugSession* session);

// The features reach it through the frame as their debug target (idecore::TargetService), never by
// its class.
class DebugSession : public QObject, public debugger::RunControlHost {
public:
    // Made for the window of the services, whose child it is; the services stay the frame's.
    DebugSession(const idecore::FrameServices& services, std::unique_ptr<DebugHost> host);
    ~DebugSession() override;

    // The session of a main window (made by the debugger feature); null before.
    static DebugSession* Of(const QObject* window);

    debugger::CRunControl& Run() { return run_; }
    debugger::CDebugInfo& Info() { return info_; }
    // What the watch and variable panes read: the stopped position, the memory images of the
    // bound target, the project's display of values and the chip.
    debugger::WatchContext& Watch();
    debugger::TargetMemory& Memory() { return memory_; }

    // Binds the debug target for the execution mode (1 emulation, 0 simulation): 1 when bound.
    int SelectExecMode(int mode);
    // The user chose another execution mode during the session: for emulation the connection is
    // chosen first (the adapter found, its ids kept), then the target bound for the mode.
    void ChangeExecMode(int mode);
    // The execution mode and the connection kind stored in the settings file.
    int ReadExecModeSetting();
    void WriteExecModeSetting(int mode);
    // The stored mode bound for the current project, when it has not been yet; then a poll.
    void EnsureTarget();
    // Compares the connected emulator with the list of limited boards beside the program and tells
    // the user once when it is a limited version; 1 when the check ran to its end or had run.
    int CheckRecall();
    // Another project's chip: its boards are checked afresh.
    void OnProjectChipLoaded();
    // An emulator became present or a project's chip was loaded (message 1274): the frame's ICE
    // board type for the chip and, when the chip needs one, the child board's configuration image.
    // 0 for the placeholder project, E_FAIL when the chip file is not found, else 1.
    int32_t OnIcePresent();
    // Checks the child board's id and loads the chip's configuration image into it, telling the
    // output pane how it went; only in emulation with the classic ICE connected.
    void DownloadChildBoardFirmware(const chipinfo::CChipInfo& chip);
    // The list of limited boards; empty is recall.ini beside the program.
    std::string recallFile;
    // The folder of the adapter's debug firmware files; "" is "QX8OCDSFW" beside the program.
    std::string firmwareFolder;
    std::string AdapterFirmwareFolder() const;
    // The connection kind stored in the settings file, and storing it (DISCONNECT when not connected).
    int ReadConnectionSetting();
    void WriteConnectionSetting(int kind, bool connected);
    // The device monitor's tick: one status poll of the bound target, and a search for a
    // connection while none answers; nothing while it is switched off, busy or a writer program
    // holds the adapter.
    void OnMonitorTimer();
    bool monitorSwitch = true;
    // The kinds of the classic emulator (0 to 2) tried, the user choosing when several answer;
    // -1 when none does.
    int32_t ProbeClassicPorts();
    // The USB ICE or the adapter of the ids connected: 4, 5 or -1.
    int32_t ConnectAttachedDevice(uint16_t productId, uint16_t vendorId);
    // A device arriving (0x8000) or leaving (0x8004), named as the system names HID devices:
    // the USB ICE or an adapter of the adapter table is taken up or forgotten.
    void OnDeviceChange(uint32_t event, const std::string& deviceName);
    // The device just plugged in connected: its kind, or -1.
    int32_t ConnectNewDevice(bool fromNotice);
    // An adapter plugged in: a firmware offer when it cannot debug yet, else it is opened and
    // given to iceport; either way it has been dealt with.
    void OnAdapterAttached(uint16_t productId, uint16_t vendorId);
    // The device of `productId` is gone: its ids and the connection with it are dropped.
    void ForgetAdapter(uint16_t productId);
    // After a good firmware write the adapter restarted: the connection is chosen again (the target
    // bound anew when its kind changed), an adapter that no kind took is looked for once more or
    // forgotten, the in-circuit programming looks again, and the last build no longer counts as
    // loaded in the target.
    void AfterFirmwareWritten();
    // While the adapter's firmware is written, its restarts are no news.
    bool monitorSuspended = false;
    // The device monitor leaves the target alone while it is busy (a firmware update holds the adapter).
    void SetMonitorBusy(bool on);
    bool MonitorBusy() const;
    // The start-up step after the frame is shown: the stored mode and connection, the target bound
    // and connected; `interactive` for a user at the window (the connection's boxes).
    void StartupConnect(bool interactive = true);
    // Connects, tells the user what answered (interactive; while nothing answers the user may
    // retry) and prepares the target; `restore` puts the stored kind back when nothing answered.
    void ConnectIceAtStart(bool interactive, bool restore = false, bool askRetry = true);
    // Tries every connection kind and lets the user choose when more than one answers; the kind.
    int32_t ChooseIceConnection();
    // The same after a tool held the adapter: when the kind changed, the target is bound anew.
    void ChooseConnectionAgain();
    // Set before the connection dialog runs (the tests drive it from here).
    std::function<void(CConnectIceDlg&)> onConnectDialog;
    // The MTP programming timing to an on-chip-debug target; 1 when sent.
    int ApplyMtpTiming();
    // For the debug target: the adapter found through the link, the chip bodies the debugger reads (the
    // IDE's own unless `bodies` is set) and the debugger's message box.
    bool ProbeAdapter(uint16_t* vendor, uint16_t* product);
    chipinfo::CBodyInfo& Bodies();
    int TargetMessage(uint32_t id, uint32_t flags) { return MessageId(id, flags); }
    // For the debug target: the adapter of AdapterVendorId and AdapterProductId through the link.
    bool OpenAdapter(uint32_t timeoutMs);
    std::string AdapterName();
    bool AdapterFirmware(uint16_t* version);
    void SetFillByte(uint8_t byte);
    bool HasEmulatedRomPageSize();
    void SetEmulatedRomPageSize(uint32_t size);
    // iceport's side of the debugger; a stand-in replaces it (the binding is made again).
    void SetIceLink(std::unique_ptr<IceLink> link);
    IceLink* Link() { return link_.get(); }
    // The adapter the IDE works with.
    uint16_t AdapterVendorId() const { return adapterVid_; }
    uint16_t AdapterProductId() const { return adapterPid_; }
    // Why the attached adapter cannot be used yet: while the firmware change offered for it is
    // open, the advice to make it; "" otherwise.
    std::string AdapterErrorText();
    // The USB ICE's product id.
    static constexpr uint16_t kUsbIceProductId = 0x8002;

    // The build: its start, and its end with the result.
    void OnBuildStarting();
    void OnBuildFinished(bool succeeded);
    // Told first at the build's end: the panes drop what the old program showed.
    std::function<void(bool succeeded)> onBuildEnd;
    // The frame opened, created, closed or changed projects: the watch panes read their lists.
    void OnProjectsChanged() {
        if (onProjectsChanged) onProjectsChanged();
    }
    std::function<void()> onProjectsChanged;
    // The project closed: each pane drops what it showed of the project's program and chip.
    // The arrow and the status bar's program counter go with the program.
    void ResetDebugPanes() {
        for (const auto& reset : debugPaneResetters) reset();
        ClearLineMarksAll(debugger::kLineCurrent);
        ClearProgramCounter();
    }
    std::vector<std::function<void()>> debugPaneResetters;
    // Called when the connection to the target is lost (the RAM pane's bank views go stale).
    std::vector<std::function<void()>> connectionLostHooks;
    // Told before the debug information is cleared or replaced (the lists whose rows point into it).
    std::vector<std::function<void()>> debugInfoForgetters;

    // The handler of the pane-refresh message; the refreshers the panes register by mask bit.
    void OnPaneRefresh(uint32_t mask, int32_t lParam);
    void AddPaneRefresher(uint32_t mask, std::function<void()> refresh);
    // The trace pane's rows, emptied with the target's trace (Reset, Stop Debugging ...).
    std::function<void()> onTraceReset;
    // The program pane emptied when debugging ends.
    std::function<void()> onProgramReset;
    void ResetProgramPane() override {
        if (onProgramReset) onProgramReset();
    }

    // The trace the target recorded since it was last reset. Taking the target's new records
    // empties its buffer, so every reader takes them through the session, which keeps them in a
    // ring of the target's capacity at the places the target gave them: the Trace pane and the
    // debug console's listing see the same trace.
    using TraceRecord = std::array<uint8_t, 5>;
    struct RecordedTrace {
        std::vector<TraceRecord> ring;
        uint32_t next = 0;     // the place of the next record
        bool wrapped = false;  // the ring is full: `next` is also the oldest record
        uint16_t counter = 0;  // the target's trace counter at the last take
    };
    struct TraceTake {
        std::vector<TraceRecord> records;  // new since the last take, oldest first
        uint16_t counter = 0;
        bool wrapped = false;  // the target's buffer had wrapped: these are all it held
        uint32_t capacity = 0;
    };
    // The records the target holds, taken into the ring (when it stands in debug mode) and told to
    // onTraceTaken.
    TraceTake TakeTraceRecords();
    const RecordedTrace& Recorded() const { return recorded_; }
    void ClearRecordedTrace() { recorded_ = {}; }
    uint32_t TraceCapacity();
    std::function<void(const TraceTake&)> onTraceTaken;
    // What the panes were last asked, for the tests and the bench.
    uint32_t lastRefreshMask = 0;
    int refreshCount = 0;

    // The project's breaks sent to the target again when the list changed since they last were.
    void ArmChangedBreakpoints();
    // The state the enable rules read, copied into the frame's.
    void PublishState();

    // The Debug menu's Breakpoints: the project's breaks edited in the breakpoint dialog, then
    // marked and, while debugging, sent to the target.
    void OnDebugBreakpoints();
    // Set before the dialog runs (the tests drive it from here).
    std::function<void(CBreakDialog&)> onBreakDialog;

    // The Debug menu's Trace: the trace settings edited in the trace condition dialog, then sent
    // to the target while debugging.
    void OnDebugTrace();
    std::function<void(CTraceConditionDialog&)> onTraceDialog;
    // The Debug menu's Command Mode: the debugger console started, or the running one told to close.
    void OnDebugCommandMode();
    // The channel to the debugger console.
    shell::console::ConsoleLink& Console() { return *console_; }

    // The View command "Cycle Count": opens the dialog, or closes it when open.
    void ToggleCycleCount();
    CCycleCountDlg* CycleCountDialog() const { return cycleCount_; }
    CStepSpeedDialog* StepSpeedDialog() const { return stepSpeed_; }
    // The auto-step period while auto step runs, else 0.
    int AutoStepPeriodMs() const { return autoStepTimer_.isActive() ? autoStepTimer_.interval() : 0; }

    // Stands between the session and the bound target when set (the tests' stand-in adapters).
    std::function<hw::CMachine*(hw::CMachine* bound)> wrapTarget;
    // The programming-body database and the tool chain's chip list the MTP timing reads; null are
    // the IDE's own, beside the program.
    chipinfo::CBodyInfo* bodies = nullptr;
    const shell::ToolChainChipAttributes* shiftTimings = nullptr;

    // RunControlHost
    hw::CMachine* Target() override;
    const debugger::CDebugInfo* DebugInfo() override { return &info_; }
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
    void RefreshRamViews() override {}
    void ClearMessageSlots() override {}
    void ResetTrace() override;
    void RefreshAfterDownload() override {}
    bool InitLcdLink() override;
    void DeInitLcdLink() override;
    void ConnectionLost() override;
    void Reconnect() override;
    void RebindTarget() override;
    void PumpOneMessage() override;
    void PumpMessages() override;
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void WaitCursor(bool on) override;
    bool FrameAlive() override { return alive_; }
    bool StartAutoStepTimer(uint32_t ms) override;
    void StopAutoStepTimer() override;
    void SendCommand(uint32_t id, bool post) override;
    void ResetCycleCount() override;
    void RunEnded() override { console_->OnRunEnded(); }
    void RunStarting() override;
    void EmulatorPresent() override;
    bool ProgramCodeEncoded() override;
    void DecodeProgramCode(uint16_t* words, int count) override;

    // The status monitor's period, and its timer (a window test stops it to see what the target's
    // stop notice shows alone).
    static constexpr int kMonitorPeriodMs = 2000;
    QTimer& MonitorTimer() { return monitorTimer_; }

    DebugHost& Host() { return *host_; }

private:
    // Hides the trace pane for a connection kind that keeps no trace (the USB ICE, the adapter).
    void HideTracePaneFor(int32_t kind);
    project::CQXIdeProject* CurrentProject();
    const chipinfo::CChipInfo& BuildChip();
    QWidget* Window();

    const idecore::FrameServices& services_;
    std::unique_ptr<DebugHost> host_;
    debugger::CDebugInfo info_;
    debugger::CRunControl run_{*this};
    std::unique_ptr<shell::console::ConsoleHost> consoleHost_;
    std::unique_ptr<shell::console::ConsoleLink> console_;
    void SettleUsbIceVoltage();
    const shell::ToolChainChipAttributes& ChipAttributes() const;
    // The kind among those that answered: the user's choice when there are several to ask about.
    int32_t ChooseAmong(const std::vector<int32_t>& kinds);
    static constexpr uint32_t kAdapterTimeoutMs = 6000;

    std::unique_ptr<IceLink> link_;
    uint16_t adapterVid_ = 0, adapterPid_ = 0, adapterFirmware_ = 0;
    int32_t publishedKind_ = 3;
    std::string boundChip_, triedChip_;
    int triedMode_ = -1;
    bool bound_ = false;
    bool alive_ = true;
    bool connecting_ = false;  // the monitor does not poll meanwhile
    int32_t probeChoice_ = -1;  // the port the user chose since the connection was lost
    bool recallChecked_ = false;
    bool pcOverflowOff_ = false;
    bool knownAdapter_ = false;    // the attached device is an adapter the manager knows
    bool adapterRemoved_ = false;  // the monitor forgot the adapter since it was dealt with
    std::unique_ptr<plat::HidDeviceWatcher> deviceWatch_;  // the connected EV is listed as not detecting PC overflow
    uint32_t pendingRefreshMask_ = 0;  // the panes of the posted refresh that has not run yet
    QTimer monitorTimer_, autoStepTimer_;
    QPointer<CStepSpeedDialog> stepSpeed_;
    QPointer<CCycleCountDlg> cycleCount_;
    uint32_t cycleCountBase_ = 0;  // the USB ICE's counter at the last Reset of the count
    std::vector<std::pair<uint32_t, std::function<void()>>> refreshers_;
    debugger::TargetMemory memory_;
    debugger::WatchContext watch_;
    hw::CMachine* memoryTarget_ = nullptr;
    std::string memoryChip_; // the chip whose banks and program size the images were made for
    RecordedTrace recorded_;
    // The target that tells this session when a run ends (the simulator engine), and the notice.
    hw::CMachine* noticeTarget_ = nullptr;
    static void StopNotice(void* session);
    void WithdrawStopNotice();
    void OnTargetStopped();
    bool memoryMade_ = false;
};

} // namespace shellapp
