// The debug target as the other features see it, over the window's debug session and RAM monitor.
#include "debuggerfeature/debugtarget.h"

#include <QApplication>

#include <chrono>
#include <memory>
#include <thread>

#include "chipinfo/bodyinfo.h"
#include "core/services.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/icelink.h"
#include "debuggerfeature/rammonitor.h"

namespace shellapp {

namespace {

class DebugTarget : public idecore::TargetService {
public:
    DebugTarget(QObject* window, idecore::FrameStateService* state, int32_t& boardType)
        : frame_(window), state_(state), boardType_(boardType) {}

    hw::CMachine* Target() override {
        DebugSession* s = Session();
        return s ? s->Target() : nullptr;
    }
    bool ProbeAdapter(uint16_t* vendor, uint16_t* product) override {
        DebugSession* s = Session();
        return s && s->Connection().Link() && s->Connection().Link()->ProbeAdapter(vendor, product);
    }
    int ApplyMtpTiming() override {
        DebugSession* s = Session();
        return s ? s->Connection().ApplyMtpTiming() : 0;
    }
    chipinfo::CBodyInfo& Bodies() override {
        DebugSession* s = Session();
        return s && s->Connection().bodies ? *s->Connection().bodies : chipinfo::TheBodyInfo();
    }
    int TargetMessage(uint32_t id, uint32_t flags) override {
        DebugSession* s = Session();
        return s ? s->MessageId(id, flags) : 0;
    }
    int TargetMessage(uint32_t id, uint32_t flags, const std::string& arg) override {
        DebugSession* s = Session();
        return s ? s->MessageId(id, flags, {arg}) : 0;
    }
    bool HasDebugSession() override { return Session() != nullptr; }
    std::optional<std::string> OpenSessionAdapter(uint32_t timeoutMs) override {
        DebugSession* s = Session();
        IceLink* link = s ? s->Connection().Link() : nullptr;
        if (!link) return std::nullopt;
        const uint16_t vid = s->Connection().AdapterVendorId(), pid = s->Connection().AdapterProductId();
        if (!link->OpenAdapter(vid, pid, timeoutMs)) return std::nullopt;
        return s->Connection().AdapterName();
    }
    void HandOverTarget() override {
        DebugSession* s = Session();
        if (!s) return;
        // The arrow and the trace go with the session; the breakpoints are the user's and stay
        // drawn (the project still has them, and the next run arms them again).
        s->RunHost().ClearLineMarksAll(debugger::kLineCurrent | debugger::kLineStepMark);
        if (s->Run().monitor.connected) s->Run().StopLcdLink();
    }
    bool PollTarget() override {
        DebugSession* s = Session();
        if (!s) return false;
        s->Monitor().OnMonitorTimer();
        return s->Run().monitor.connected;
    }
    void PublishDebugState() override {
        if (DebugSession* s = Session()) s->PublishState();
    }
    bool ReserveMonitorLcdRange(bool* taken, std::string* refusal) override {
        *taken = false;
        CRamMonDlg* monitor = CRamMonDlg::Of(frame_);
        if (!monitor) return true;
        const bool held = monitor->HoldsLcdRange();
        if (!monitor->ReserveLcdRange(refusal)) return false;
        *taken = !held;
        return true;
    }
    void ReleaseMonitorLcdRange() override {
        if (CRamMonDlg* monitor = CRamMonDlg::Of(frame_)) monitor->ReleaseLcdRange();
    }

    debugger::CRunControl& Run() override { return Session()->Run(); }
    int32_t ExecMode() override {
        DebugSession* s = Session();
        return s ? s->ExecMode() : state_->State().m_nExecMode;
    }
    int32_t ConnectionKind() override {
        DebugSession* s = Session();
        return s ? s->ConnectionKind() : state_->State().m_nConnectKind;
    }
    void PumpOneMessage() override { QApplication::processEvents(QEventLoop::AllEvents, 1); }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void AddPaneRefresher(uint32_t mask, std::function<void()> refresh) override {
        if (DebugSession* s = Session()) s->Panes().AddPaneRefresher(mask, std::move(refresh));
    }
    bool OpenAdapter(uint32_t timeoutMs) override {
        DebugSession* s = Session();
        return s && s->Connection().OpenAdapter(timeoutMs);
    }
    std::string AdapterName() override {
        DebugSession* s = Session();
        return s ? s->Connection().AdapterName() : std::string();
    }
    bool AdapterFirmware(uint16_t* version) override {
        DebugSession* s = Session();
        return s && s->Connection().AdapterFirmware(version);
    }
    void SetFillByte(uint8_t byte) override {
        if (DebugSession* s = Session()) s->Connection().SetFillByte(byte);
    }
    bool HasEmulatedRomPageSize() override {
        DebugSession* s = Session();
        return s && s->Connection().HasEmulatedRomPageSize();
    }
    void SetEmulatedRomPageSize(uint32_t size) override {
        if (DebugSession* s = Session()) s->Connection().SetEmulatedRomPageSize(size);
    }
    int32_t IceBoardType() override { return boardType_; }
    void SetIceBoardType(int32_t type) override { boardType_ = type; }
    void ChooseConnectionAgain() override {
        if (DebugSession* s = Session()) s->Connection().ChooseConnectionAgain();
    }

private:
    DebugSession* Session() const { return DebugSession::Of(frame_); }

    QObject* frame_;
    idecore::FrameStateService* state_;
    int32_t& boardType_;
};

} // namespace

std::unique_ptr<idecore::TargetService> MakeDebugTarget(QObject* window, idecore::FrameStateService* state,
                                                        int32_t& boardType) {
    return std::make_unique<DebugTarget>(window, state, boardType);
}

} // namespace shellapp
