// The device monitor's notices: the USB ICE or an adapter of the adapter table plugged in or
// pulled out while the IDE runs.
#include <string>

#include "core/services.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/adaptertools.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/icelink.h"
#include "debuggerfeature/sessioncontext.h"
#include "debuggerfeature/statusmonitor.h"
#include "debuggerfeature/targetconnection.h"
#include "shellapp/devicemonitor.h"

namespace shellapp {

namespace {
constexpr uint32_t kArrival = 0x8000, kRemoval = 0x8004;
constexpr uint32_t kAdapterTimeout = 6000;
} // namespace

void StatusMonitor::OnDeviceChange(uint32_t event, const std::string& deviceName) {
    if (monitorSuspended) return;
    uint16_t vendor = 0, product = 0;
    if (!ParseDeviceIds(deviceName, &vendor, &product)) return;
    const bool known = CProbeflash::The().IsKnownAdapter(vendor, product);
    if (!IsDeviceOfInterest(vendor, product, known)) return;
    if (event == kArrival) {
        // One device at a time: a second one plugged in while the first is held changes nothing.
        if (connection_.Connecting() || (connection_.AdapterVendorId() && connection_.AdapterProductId()))
            return;
        connection_.SetAdapterIds(vendor, product);
        knownAdapter_ = known;
        if (knownAdapter_) {
            const bool wasBusy = session_.Host().MonitorBusy();
            session_.Services().tools->SetMonitorBusy(true);
            OnAdapterAttached(product, vendor);
            if (!wasBusy) session_.Services().tools->SetMonitorBusy(false);
        }
        // Whatever the attach made of the adapter (opened, its firmware changed) is read again.
        connection_.UpdateAdapterOptions();
        ConnectNewDevice(true);
    } else if (event == kRemoval) {
        if (vendor != connection_.AdapterVendorId() || product != connection_.AdapterProductId()) return;
        hw::IceConnectStatus status{};
        hw::CMachine* m = connection_.Target();
        if (m && m->ReadConnectStatus(&status)) return;
        ForgetAdapter(product);
    }
    session_.PublishState();
}

void StatusMonitor::SetMonitorBusy(bool on) { session_.Services().tools->SetMonitorBusy(on); }

bool StatusMonitor::MonitorBusy() const { return session_.Host().MonitorBusy(); }

int32_t StatusMonitor::ConnectNewDevice(bool fromNotice) {
    debugger::CRunControl& run = session_.Run();
    const bool busy = session_.Host().MonitorBusy();
    const int32_t kind = ConnectAttachedDevice(connection_.AdapterProductId(), connection_.AdapterVendorId());
    if (kind < 0) {
        if (fromNotice && knownAdapter_) run.OnMonitor(debugger::kMonitorKind, 0);
        return -1;
    }
    idecore::FrameState& s = session_.Host().Settings();
    if (kind != s.m_nConnectKind) {
        s.m_nConnectKind = kind;
        connection_.RebindTarget();
    }
    run.PollTargetStatus();
    run.OnMonitor(debugger::kMonitorBack, fromNotice && busy ? 0 : 1);
    connection_.CheckRecall();
    connection_.HideTracePaneFor(kind);
    if (!fromNotice) run.PollTargetStatus();
    return kind;
}

void StatusMonitor::OnAdapterAttached(uint16_t productId, uint16_t vendorId) {
    CProbeflash& manager = CProbeflash::The();
    idecore::FrameState& s = session_.Host().Settings();
    const bool bootLoader = manager.IsBootloader(vendorId, productId);
    if (bootLoader || !manager.IsKnownAdapter(vendorId, productId)) {
        if (RefuseFirmwareUpdate(session_.Window(), vendorId, productId)) return;
        s.m_nConnectState = 1;
        if (!OfferAdapterFirmwareUpdate(session_.Window(), bootLoader, productId, vendorId)) return;
        uint16_t vid = 0, pid = 0;
        connection_.Link()->ProbeAdapter(&vid, &pid);
        connection_.SetAdapterIds(vid, pid);
    } else if (connection_.Link()->OpenAdapter(vendorId, productId, kAdapterTimeout)) {
        connection_.Link()->BindAdapter(vendorId, productId, manager.AdapterKind(vendorId, productId));
    }
    adapterRemoved_ = false;
    s.m_nConnectState = 2;
}

void StatusMonitor::AfterFirmwareWritten() {
    idecore::FrameState& s = session_.Host().Settings();
    connection_.ChooseConnectionAgain();
    const int32_t kind = s.m_nConnectKind;
    if (kind == 0) {
        uint16_t vid = 0, pid = 0;
        connection_.Link()->ProbeAdapter(&vid, &pid);
        if (pid != 0) {
            connection_.SetAdapterIds(vid, pid);
            session_.Run().OnMonitor(debugger::kMonitorBack, 1);
        } else {
            ForgetAdapter(connection_.AdapterProductId());
        }
    }
    session_.Host().AdapterChanged();
    session_.Run().m_bDebugReady = false;
    session_.PublishState();
}

void StatusMonitor::ForgetAdapter(uint16_t productId) {
    const bool tell = !session_.Host().MonitorBusy();
    connection_.SetAdapterIds(0, 0);
    if (productId == TargetConnection::kUsbIceProductId) {
        session_.Run().OnMonitor(debugger::kMonitorLost, tell ? 1 : 0);
        return;
    }
    session_.Host().Settings().m_nConnectState = 0;
    adapterRemoved_ = true;
    const bool wasKnown = knownAdapter_;
    knownAdapter_ = false;
    connection_.Link()->CloseAdapter(kAdapterTimeout);
    session_.Run().OnMonitor(debugger::kMonitorLost, wasKnown && tell ? 1 : 0);
}

// The advice comes with the adapter tools' firmware update, which reach the session themselves.
std::string TargetConnection::AdapterErrorText() {
    if (session_.Host().Settings().m_nConnectState != 1) return {};
    return AdapterFirmwareAdvice(session_.Window(), adapterVid_, adapterPid_);
}

} // namespace shellapp
