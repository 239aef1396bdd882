// The in-circuit programming's host over the window: the project and its chip, the output pane,
// iceport's adapter entries and the debugger's target.
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <thread>

#include "builddriver/buildhost.h"
#include "chipinfo/bodyinfo.h"
#include "machine/icerecords.h"
#include "machine/machine.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "shelllib/chipattrs.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/debugcommands.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/features.h"
#include "shellapp/frameicphost.h"
#include "icpfeature/icp.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/framestate.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

// Draws on the frame's project, on entries of iceport.dll and on the debug session's target. A
// session, a target or an entry may each be absent, so they are looked up at each use, and their
// absence is reported as false, null or an empty optional. The frame and the build host are only
// borrowed and must outlive this object.
class FrameIcpHost : public IcpHost {
public:
    FrameIcpHost(CMainFrame* frame, build::BuildHost& builds) : frame_(frame), builds_(builds) {}

    void Output(const std::string& text) override { frame_->Services().output->AppendOutputText(text); }
    void Message(const std::string& text) override {
        IdeMessageBox(frame_, text, plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    chipinfo::CChipInfo& Chip() override { return frame_->Features().Projects().BuildChip(); }
    project::CQXIdeProject* Project() override { return frame_->Features().Projects().CurrentProject(); }
    chipinfo::CBodyInfo& Bodies() override {
        DebugSession* s = DebugSession::Of(frame_);
        return s ? s->Connection().Bodies() : chipinfo::TheBodyInfo();
    }

    // The outputs are cleared before the call, so an entry that writes nothing counts as no
    // adapter; one non-zero id is enough for success. When the entry itself is missing, the
    // outputs are left untouched.
    bool AdapterIds(uint16_t* vendor, uint16_t* product) override {
        auto ids = Entry<void (*)(uint16_t*, uint16_t*)>("GetTapbridgeVidPid");
        if (!ids) return false;
        *vendor = *product = 0;
        ids(vendor, product);
        return *vendor != 0 || *product != 0;
    }
    // The iceport entries answer with a 32-bit integer where non-zero means success, so it is
    // compared with 0 and not read as a bool.
    bool OpenAdapter(uint16_t vendor, uint16_t product, uint32_t timeoutMs, void** handle) override {
        auto open = Entry<int32_t (*)(uint16_t, uint16_t, void**, int32_t)>("OpenTapbridge");
        return open && open(vendor, product, handle, static_cast<int32_t>(timeoutMs)) != 0;
    }
    bool FirmwareVersion(uint16_t* version) override {
        auto read = Entry<int32_t (*)(uint16_t*)>("OCDI_GetFWVer");
        return read && read(version) != 0;
    }
    // An empty optional means the id could not be read, which keeps a failure apart from an id of
    // 0. The cast matters where char is signed: the byte 0xA5 would otherwise be -91, but comes
    // back as 165.
    std::optional<uint8_t> HardwareId() override {
        auto read = Entry<int32_t (*)(char*)>("OCDI_GetHWID");
        char id = 0;
        if (!read || !read(&id)) return std::nullopt;
        return static_cast<uint8_t>(id);
    }
    int AdapterKind(uint16_t vendor, uint16_t product) override { return CProbeflash::The().AdapterKind(vendor, product); }
    bool AdapterListed(uint16_t vendor, uint16_t product) override {
        return CProbeflash::The().IsKnownAdapter(vendor, product);
    }
    std::string AdapterName() override { return FrameAdapterName(frame_); }
    // Has three outcomes: yes, no, and an empty optional when the loaded module has no such entry.
    std::optional<bool> ExternalVdd() override {
        auto read = Entry<int32_t (*)()>("IsExternalVdd");
        if (!read) return std::nullopt;
        return read() != 0;
    }
    bool OcdConnected() override {
        auto read = Entry<int32_t (*)()>("OCDI_IsConnected");
        return read && read() != 0;
    }
    bool CheckFirmwareFile(std::string* message) override { return builds_.CheckAdapterFirmware(message); }
    // Null when there is no debug session or the session has no target, so each user below tests
    // it first.
    hw::CMachine* Target() {
        DebugSession* s = DebugSession::Of(frame_);
        return s ? s->Target() : nullptr;
    }
    bool ReadIdRecord(std::array<uint8_t, 12>* record) override {
        hw::CMachine* t = Target();
        hw::IceIdVersion id{};
        if (!t || !t->ReadIdVersion(&id)) return false;
        *record = {id.coreType, id.coreVersion, id.traceType, id.traceVersion};
        // After the four leading bytes come four pairs of type and version. Board 0 fills bytes 4
        // and 5, and board 3 fills bytes 10 and 11, the last of the twelve.
        for (size_t i = 0; i < 4; ++i) {
            (*record)[4 + 2 * i] = id.ioBoard[i].type;
            (*record)[5 + 2 * i] = id.ioBoard[i].version;
        }
        return true;
    }
    void Control(int32_t code, void* data) override {
        if (hw::CMachine* t = Target()) t->Control(code, data);
    }
    void SetVoltage(double volts) override {
        if (hw::CMachine* t = Target()) t->SetVoltage(0, &volts);
    }
    void StopTarget() override {
        if (hw::CMachine* t = Target()) t->StopEmulation();
    }
    bool EvRecognised() override {
        hw::CMachine* t = Target();
        if (!t || t->GetConnectionKind() != 5) return false;
        hw::IceIdVersion id{};
        if (!t->ReadIdVersion(&id)) return false;
        // The trace type is the low byte and the trace version the high one: type 0x34 with
        // version 0x12 gives 0x1234. The values 0 and 0xFFFF, with both bytes clear or both set,
        // count as not recognised.
        const uint16_t ev = static_cast<uint16_t>(id.traceType | (id.traceVersion << 8));
        return ev != 0 && ev != 0xFFFF;
    }
    void ApplyMtpTiming() override {
        if (DebugSession* s = DebugSession::Of(frame_)) s->Connection().ApplyMtpTiming();
    }
    // Does nothing outside debug mode. The run is stopped first; the line marks, the trace and the
    // panes are then cleaned up, and the state is published last, when the session has settled.
    void LeaveDebug() override {
        DebugSession* s = DebugSession::Of(frame_);
        if (!s || !s->Run().m_bInDebugMode) return;
        s->Run().OnStopDebugging();
        s->RunHost().ClearLineMarksAll(0x10000);
        s->ResetTrace();
        s->PaneRefresh(8191, 0, true);
        s->PublishState();
    }
    // Rebinds only when the target's kind of connection differs from the one in the settings, so a
    // connection that already fits is left alone.
    void ReprobeConnection() override {
        DebugSession* s = DebugSession::Of(frame_);
        hw::CMachine* t = Target();
        if (s && t && t->GetConnectionKind() != frame_->States().Settings().m_nConnectKind)
            s->Connection().RebindTarget();
    }
    // Tests bit 2 of the control port. False is also the answer without a target or after a failed
    // read, so it does not prove that the target has stopped.
    bool PollRunning() override {
        hw::CMachine* t = Target();
        hw::IceConnectStatus st{};
        if (!t || !t->ReadConnectStatus(&st)) return false;
        return (st.controlPort & 0x04) != 0;
    }
    // The 1 is a time limit in milliseconds, not a count of events. Handlers run inside this call,
    // so the state of the window may have changed when it returns.
    void PumpOneMessage() override { QApplication::processEvents(QEventLoop::AllEvents, 1); }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // The IDE keeps no voice-volume setting of its own: the engine gets its middle value.
    int32_t VoiceVolume() override { return 0; }
    int32_t UiCodePage() override { return GetUiCodePage(Languages().m_nUiLanguage); }
    double CommandLineVoltage() override { return frame_->Session().CommandLine().m_dVoltage; }
    uint32_t CommandLinePowerSwitch() override {
        return static_cast<uint32_t>(frame_->Session().CommandLine().m_nPowerMode);
    }
    void SetExitCode(int code) override { frame_->Session().CommandLine().SetExitCode(code); }
    // Copies the debugger's ROM words into a buffer of this object. The returned reference stays
    // valid as long as the host does, but the next call fills the same buffer again.
    std::vector<uint16_t>& ProgramImage() override {
        const debugger::CWordMemory& rom = frame_->Features().Debugger().Images().rom;
        // A negative count is raised to 0 first, as the cast to size_t would turn it into an
        // enormous size.
        image_.resize(static_cast<size_t>(std::max(0, rom.GetCount())));
        for (size_t i = 0; i < image_.size(); ++i) image_[i] = rom.Word(static_cast<int>(i));
        return image_;
    }
    bool IcpRefused(const std::string& chip) override { return shell::ToolChainChips().IsIcpRefused(chip) != 0; }
    // True only if the program's time can be read, there is a project, and no source or library
    // has a time equal to or later than the program's.
    bool ProgramNewerThanSources(const std::string& program) override {
        project::CQXIdeProject* p = Project();
        std::error_code ec;
        const auto programTime = std::filesystem::last_write_time(program, ec);
        if (ec || !p) return false;
        auto older = [&](const std::string& path) {
            std::error_code e;
            const auto t = std::filesystem::last_write_time(path, e);
            // A file whose time cannot be read counts as older and does not spoil the answer. The
            // comparison is strict: a source written at the same time as the program makes the
            // result false.
            return e || t < programTime;
        };
        for (const project::PRJSOURCEFILE& s : p->m_listOfSources)
            if (!older(s.path)) return false;
        for (const project::LibFile& l : p->m_listOfLib)
            if (!older(l.path)) return false;
        return true;
    }

private:
    // iceport's entries, looked up in the module the debugger has loaded.
    template <typename Fn>
    Fn Entry(const char* name) {
        // The module is loaded at the first use and then kept. After a failed load each later call
        // tries again, and the caller gets null, as it does for an entry the module lacks.
        if (!iceport_.loaded() && !iceport_.Load("iceport.dll")) return nullptr;
        return iceport_.Symbol<Fn>(name);
    }

    CMainFrame* frame_;
    build::BuildHost& builds_;
    plat::Module iceport_;
    std::vector<uint16_t> image_;
};

} // namespace

std::unique_ptr<IcpHost> MakeFrameIcpHost(CMainFrame* frame, build::BuildHost& builds) {
    return std::make_unique<FrameIcpHost>(frame, builds);
}

CIcpProgramming* IcpOf(CMainFrame* frame) { return frame ? frame->Features().Icp().Made() : nullptr; }

// Gives the fixed name while there is no session or the session has no link, so the caller has a
// text to show in either case.
std::string FrameAdapterName(CMainFrame* f) {
    DebugSession* s = DebugSession::Of(f);
    return s && s->Connection().Link() ? s->Connection().AdapterName() : std::string("Tapbridge");
}

} // namespace shellapp
