#include "debuggerfeature/statusmonitor.h"

#include <QObject>

#include <algorithm>
#include <vector>

#include "core/services.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/icelink.h"
#include "debuggerfeature/sessioncontext.h"
#include "debuggerfeature/targetconnection.h"
#include "machine/stopnotice.h"
#include "shellapp/devicemonitor.h"
#include "shellapp/idemsgbox.h"
#include "hidwatch_qt.h"

namespace shellapp {

namespace {
constexpr int kBusyRetryMs = 200;
} // namespace

StatusMonitor::StatusMonitor(SessionContext& session, TargetConnection& connection)
    : session_(session), connection_(connection) {}

StatusMonitor::~StatusMonitor() = default;

void StatusMonitor::StartTimer() {
    // The status monitor; it also binds the target of a project that was opened since.
    QObject::connect(&monitorTimer_, &QTimer::timeout, &session_.SessionObject(),
                     [this] { OnMonitorTimer(); });
    monitorTimer_.start(kMonitorPeriodMs);
}

void StatusMonitor::WatchDevices() {
    deviceWatch_ = std::make_unique<plat::HidDeviceWatcher>(
        [this](uint32_t event, const std::string& name) { OnDeviceChange(event, name); });
    // Without the notices the two-second poll still finds what is plugged in.
    if (!deviceWatch_->Watching())
        QTimer::singleShot(0, &session_.SessionObject(), [this] {
            IdeMessageBox(session_.Window(), "Failed to RegisterDeviceNotification",
                          plat::MB_OK | plat::MB_ICONINFORMATION);
        });
}

void StatusMonitor::OnMonitorTimer() {
    debugger::CRunControl& run = session_.Run();
    // Not while a build runs: each poll of a target that does not answer holds the window for its
    // time-out, and the build's tools, which report through the window, would wait for it.
    if (!monitorSwitch || connection_.Connecting() || session_.Host().MonitorBusy() ||
        idecore::ToolsRunning(session_.Services().frame->State()))
        return;
    connection_.EnsureTarget();
    if (!connection_.Bound() || WriterHoldsAdapter()) return;
    const bool wasConnected = run.monitor.connected;
    run.PollTargetStatus();
    // Nothing answered at the last tick either: an emulator or adapter plugged in since is found.
    if (!wasConnected && !run.monitor.connected && connection_.ExecMode() == 1) {
        connection_.SetConnecting(true);
        const uint16_t vid = connection_.AdapterVendorId(), pid = connection_.AdapterProductId();
        const int32_t kind = vid || pid ? ConnectAttachedDevice(pid, vid) : ProbeClassicPorts();
        connection_.SetConnecting(false);
        idecore::FrameState& s = session_.Host().Settings();
        if (kind >= 0) {
            if (kind != s.m_nConnectKind) {
                s.m_nConnectKind = kind;
                connection_.RebindTarget();
            }
            run.PollTargetStatus();
            if (run.monitor.connected) {
                run.OnMonitor(debugger::kMonitorBack, 1);
                connection_.CheckRecall();
            }
        }
    }
    if (run.monitor.connected) probeChoice_ = -1;
    // The USB ICE in emulation raises its stack-overflow line (bit 1 of the control port): told
    // when it comes on.
    const bool wasOverflow = stackOverflowLine_;
    stackOverflowLine_ = run.monitor.connected && connection_.ConnectionKind() == hw::kKindUsbIce &&
                         connection_.ExecMode() == 1 && (run.monitor.controlPort & 0x02) != 0;
    if (stackOverflowLine_ && !wasOverflow) run.OnMonitor(debugger::kMonitorResetLine, 1);
    session_.PublishState();
}

bool StatusMonitor::RefreshConnectionState() {
    debugger::CRunControl& run = session_.Run();
    connection_.EnsureTarget();
    if (!connection_.Bound()) return false;
    const bool wasConnected = run.monitor.connected, wasRunning = run.monitor.running;
    // The poll itself reports a lost connection and, while connected, a change of the run state.
    run.PollTargetStatus();
    if (run.monitor.connected)
        connection_.CheckRecall();
    else
        connection_.ForgetRecallCheck();
    if (!wasConnected && run.monitor.connected) {
        run.OnMonitor(debugger::kMonitorBack, 0);
    } else if (!wasConnected && connection_.ExecMode() == 1) {
        // Nothing answers where it was: every port is tried (the user choosing when several
        // answer), and the target bound for the kind found. The simulator needs no port.
        const int32_t kind = connection_.ChooseIceConnection();
        run.OnMonitor(debugger::kMonitorKind, static_cast<uint32_t>(kind));
        session_.Host().Settings().m_nConnectKind = kind;
        if (kind == 3) {
            run.OnMonitor(debugger::kMonitorLost, 0);
        } else if (run.monitor.runStarted && !run.monitor.running) {
            run.OnMonitor(debugger::kMonitorRunning, 0);
        } else if (run.monitor.running != wasRunning) {
            run.OnMonitor(debugger::kMonitorRunning, run.monitor.running ? 1 : 0);
        }
    }
    run.PollTargetStatus();
    session_.PublishState();
    return run.monitor.connected;
}

int32_t StatusMonitor::ProbeClassicPorts() {
    std::vector<int32_t> kinds;
    for (int32_t kind : {0, 1, 2})
        if (connection_.Link()->Connect(kind)) kinds.push_back(kind);
    if (kinds.empty()) {
        connection_.Link()->Connect(0);
        return -1;
    }
    // The user was asked once since the connection was lost: the probes after it take that answer
    // (the first port when it no longer answers), not the chooser every period.
    int32_t kind = kinds.front();
    if (kinds.size() < 2 || probeChoice_ < 0)
        kind = connection_.ChooseAmong(kinds);
    else if (std::find(kinds.begin(), kinds.end(), probeChoice_) != kinds.end())
        kind = probeChoice_;
    if (kinds.size() > 1) probeChoice_ = kind;
    connection_.Link()->Connect(kind);
    return kind;
}

int32_t StatusMonitor::ConnectAttachedDevice(uint16_t productId, uint16_t vendorId) {
    CProbeflash& manager = CProbeflash::The();
    const bool adapter = productId != TargetConnection::kUsbIceProductId &&
                         (!manager.Loaded() || !manager.AdapterIdMissing(vendorId, productId));
    if (!adapter) {
        if (connection_.Link()->Connect(hw::kKindUsbIce)) return hw::kKindUsbIce;
    } else {
        connection_.Link()->BindAdapter(vendorId, productId, manager.AdapterKind(vendorId, productId));
        if (connection_.Link()->Connect(hw::kKindOnChipDebug)) return hw::kKindOnChipDebug;
    }
    connection_.Link()->Connect(0);
    return -1;
}

void StatusMonitor::EmulatorPresent() {
    // Posted: the poll that noticed it goes on first. A build or another user of the hardware
    // finishes before the child board is reset and loaded.
    QTimer::singleShot(0, &session_.SessionObject(), [this] {
        if (connection_.Connecting() || session_.Host().MonitorBusy() ||
            idecore::ToolsRunning(session_.Services().frame->State()))
            QTimer::singleShot(kBusyRetryMs, &session_.SessionObject(), [this] { EmulatorPresent(); });
        else
            connection_.OnIcePresent();
    });
}

void StatusMonitor::RunStarting() {
    // Only the simulator engine is asked: an ICE's control codes reach its hardware.
    hw::CMachine* m =
        connection_.Bound() && connection_.ExecMode() == 0 ? connection_.Link()->Machine() : nullptr;
    if (!m) return;
    hw::StopNoticeRecord notice{&StatusMonitor::StopNotice, this};
    // Asked at every run: the engine makes its object anew when it is loaded again.
    if (m->Control(hw::kControlStopNotice, &notice)) noticeTarget_ = m;
}

void StatusMonitor::WithdrawStopNotice() {
    // Only from the object still bound: an engine loaded anew took its notice with it.
    if (noticeTarget_ && connection_.Bound() && connection_.Link()->Machine() == noticeTarget_) {
        hw::StopNoticeRecord none;
        noticeTarget_->Control(hw::kControlStopNotice, &none);
    }
    noticeTarget_ = nullptr;
}

void StatusMonitor::StopNotice(void* monitor) {
    // On the engine's run thread: the stop is shown on the window's.
    auto* m = static_cast<StatusMonitor*>(monitor);
    QMetaObject::invokeMethod(
        &m->session_.SessionObject(), [m] { m->OnTargetStopped(); }, Qt::QueuedConnection);
}

void StatusMonitor::OnTargetStopped() {
    if (!session_.Alive() || !monitorSwitch || connection_.Connecting() || session_.Host().MonitorBusy() ||
        !connection_.Bound())
        return;
    if (!session_.Run().monitor.running && !session_.Run().monitor.runStarted) return;
    // The notice of an earlier run that came in after the next run started: that one goes on.
    hw::CMachine* m = connection_.Target();
    if (!m || (m->ReadControlPort() & 0x04)) return;
    session_.Run().PollTargetStatus();
    session_.PublishState();
}

} // namespace shellapp
