// The device monitor's notices: the USB ICE or an adapter of the adapter table plugged in or
// pulled out while the IDE runs.
#include <QDockWidget>

#include <string>

#include "debugger/runcontrol.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/adaptertools.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/commands.h"
#include "shellapp/devicemonitor.h"

namespace shellapp {

namespace {
constexpr uint32_t kArrival = 0x8000, kRemoval = 0x8004;
constexpr uint32_t kAdapterTimeout = 6000;
} // namespace

void DebugSession::OnDeviceChange(uint32_t event, const std::string& deviceName) {
    if (monitorSuspended) return;
    uint16_t vendor = 0, product = 0;
    if (!ParseDeviceIds(deviceName, &vendor, &product)) return;
    const bool known = CProbeflash::The().IsKnownAdapter(vendor, product);
    if (!IsDeviceOfInterest(vendor, product, known)) return;
    if (event == kArrival) {
        // One device at a time: a second one plugged in while the first is held changes nothing.
        if (connecting_ || (adapterVid_ && adapterPid_)) return;
        adapterVid_ = vendor;
        adapterPid_ = product;
        knownAdapter_ = known;
        if (knownAdapter_) {
            const bool wasBusy = host_->MonitorBusy();
            services_.tools->SetMonitorBusy(true);
            OnAdapterAttached(product, vendor);
            if (!wasBusy) services_.tools->SetMonitorBusy(false);
        }
        ConnectNewDevice(true);
    } else if (event == kRemoval) {
        if (vendor != adapterVid_ || product != adapterPid_) return;
        hw::IceConnectStatus status{};
        hw::CMachine* m = Target();
        if (m && m->ReadConnectStatus(&status)) return;
        ForgetAdapter(product);
    }
    PublishState();
}

void DebugSession::SetMonitorBusy(bool on) { services_.tools->SetMonitorBusy(on); }

bool DebugSession::MonitorBusy() const { return host_->MonitorBusy(); }

int32_t DebugSession::ConnectNewDevice(bool fromNotice) {
    const bool busy = host_->MonitorBusy();
    const int32_t kind = ConnectAttachedDevice(adapterPid_, adapterVid_);
    if (kind < 0) {
        if (fromNotice && knownAdapter_) run_.OnMonitor(debugger::kMonitorKind, 0);
        return -1;
    }
    idecore::FrameState& s = host_->Settings();
    if (kind != s.m_nConnectKind) {
        s.m_nConnectKind = kind;
        bound_ = false;
        SelectExecMode(s.m_nExecMode);
    }
    run_.PollTargetStatus();
    run_.OnMonitor(debugger::kMonitorBack, fromNotice && busy ? 0 : 1);
    CheckRecall();
    HideTracePaneFor(kind);
    if (!fromNotice) run_.PollTargetStatus();
    return kind;
}

void DebugSession::OnAdapterAttached(uint16_t productId, uint16_t vendorId) {
    CProbeflash& manager = CProbeflash::The();
    idecore::FrameState& s = host_->Settings();
    const bool bootLoader = manager.IsBootloader(vendorId, productId);
    if (bootLoader || !manager.IsKnownAdapter(vendorId, productId)) {
        if (RefuseFirmwareUpdate(Window(), vendorId, productId)) return;
        s.m_nConnectState = 1;
        if (!OfferAdapterFirmwareUpdate(Window(), bootLoader, productId, vendorId)) return;
        uint16_t vid = 0, pid = 0;
        link_->ProbeAdapter(&vid, &pid);
        adapterVid_ = vid;
        adapterPid_ = pid;
    } else if (link_->OpenAdapter(vendorId, productId, kAdapterTimeout)) {
        link_->BindAdapter(vendorId, productId, manager.AdapterKind(vendorId, productId));
    }
    adapterRemoved_ = false;
    s.m_nConnectState = 2;
}

void DebugSession::ChooseConnectionAgain() {
    idecore::FrameState& s = host_->Settings();
    const int32_t kind = ChooseIceConnection();
    if (kind != s.m_nConnectKind) {
        s.m_nConnectKind = kind;
        bound_ = false;
        SelectExecMode(s.m_nExecMode);
    }
}

void DebugSession::AfterFirmwareWritten() {
    idecore::FrameState& s = host_->Settings();
    ChooseConnectionAgain();
    const int32_t kind = s.m_nConnectKind;
    if (kind == 0) {
        uint16_t vid = 0, pid = 0;
        link_->ProbeAdapter(&vid, &pid);
        if (pid != 0) {
            adapterVid_ = vid;
            adapterPid_ = pid;
            run_.OnMonitor(debugger::kMonitorBack, 1);
        } else {
            ForgetAdapter(adapterPid_);
        }
    }
    host_->AdapterChanged();
    run_.m_bDebugReady = false;
    PublishState();
}

std::string DebugSession::AdapterErrorText() {
    if (host_->Settings().m_nConnectState != 1) return {};
    return AdapterFirmwareAdvice(Window(), adapterVid_, adapterPid_);
}

void DebugSession::ForgetAdapter(uint16_t productId) {
    const bool tell = !host_->MonitorBusy();
    adapterVid_ = adapterPid_ = 0;
    if (productId == kUsbIceProductId) {
        run_.OnMonitor(debugger::kMonitorLost, tell ? 1 : 0);
        return;
    }
    host_->Settings().m_nConnectState = 0;
    adapterRemoved_ = true;
    const bool wasKnown = knownAdapter_;
    knownAdapter_ = false;
    link_->CloseAdapter(kAdapterTimeout);
    run_.OnMonitor(debugger::kMonitorLost, wasKnown && tell ? 1 : 0);
}

} // namespace shellapp
