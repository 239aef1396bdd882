// The device monitor of the debug session: the status monitor's two-second poll of the bound
// target (and the search for a connection while none answers), the system's notices of the USB ICE
// or an adapter plugged in or pulled out, and the simulator engine's notice that a run ended.
#pragma once

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

namespace hw {
class CMachine;
}
namespace plat {
class HidDeviceWatcher;
}

namespace shellapp {

class SessionContext;
class TargetConnection;

class StatusMonitor {
public:
    StatusMonitor(SessionContext& session, TargetConnection& connection);
    ~StatusMonitor();

    // The poll started, then the device notices asked for (a box tells when there are none).
    void StartTimer();
    void WatchDevices();

    // The device monitor's tick: one status poll of the bound target, and a search for a
    // connection while none answers; nothing while it is switched off, busy or a writer program
    // holds the adapter.
    void OnMonitorTimer();
    bool monitorSwitch = true;
    // One poll on demand, with its reports (the build asks before it builds for debugging while
    // the target is not known as connected): a target that answers again is taken up, and in
    // emulation one that does not is looked for on every port. True when it answers.
    bool RefreshConnectionState();
    // The status monitor's period, and its timer (a window test stops it to see what the target's
    // stop notice shows alone).
    static constexpr int kMonitorPeriodMs = 2000;
    QTimer& MonitorTimer() { return monitorTimer_; }
    // The kinds of the classic emulator (0 to 2) tried, the user choosing when several answer;
    // -1 when none does.
    int32_t ProbeClassicPorts();
    // The USB ICE or the adapter of the ids connected: 4, 5 or -1.
    int32_t ConnectAttachedDevice(uint16_t productId, uint16_t vendorId);
    // A status poll found the target answering where the last one did not: the ICE board type and
    // the child board are seen to once the hardware is free.
    void EmulatorPresent();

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

    // A run of the target starts: the simulator engine is asked to tell when it ends.
    void RunStarting();
    // The notice asked of the engine still bound is taken back.
    void WithdrawStopNotice();

private:
    static void StopNotice(void* monitor);
    void OnTargetStopped();

    SessionContext& session_;
    TargetConnection& connection_;
    QTimer monitorTimer_;
    int32_t probeChoice_ = -1;     // the port the user chose since the connection was lost
    bool knownAdapter_ = false;    // the attached device is an adapter the manager knows
    bool adapterRemoved_ = false;  // the monitor forgot the adapter since it was dealt with
    bool stackOverflowLine_ = false;  // the USB ICE's stack-overflow line at the last tick
    std::unique_ptr<plat::HidDeviceWatcher> deviceWatch_;
    // The target that tells the session when a run ends (the simulator engine).
    hw::CMachine* noticeTarget_ = nullptr;
};

} // namespace shellapp
