// The host through which the builders reach the main window: the project and its chip, the
// Output pane, the connection, the programming tools and the command line's exit status.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstring>

#include "builddriver/buildhost.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/adaptertools.h"
#include "debuggerfeature/debugcommands.h"
#include "debuggerfeature/debugsession.h"
#include "machine/machine.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "shellapp/session.h"
#include "shelllib/chipattrs.h"
#include "shelllib/mcushowlist.h"
#include "buildfeature/buildcommands.h"
#include "chipinfo/bodyinfo.h"
#include "csclient/client.h"
#include "editorfeature/sourceintelligence.h"
#include "icpfeature/icp.h"
#include "editorfeature/sourcewindows.h"
#include "machine/icerecords.h"
#include "shellapp/cmdline.h"
#include "hardware/dataeditors.h"
#include "shellapp/frameicphost.h"
#include "shellapp/framechannel.h"
#include "shellapp/features.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/outputpane.h"
#include "shellapp/framestate.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

class FrameBuildHost : public build::BuildHost {
public:
    FrameBuildHost(CMainFrame* frame, IdeCommandLine& request) : frame_(frame), request_(request) {}
    project::CQXIdeProject* CurrentProject() override { return frame_->Features().Projects().CurrentProject(); }
    chipinfo::CChipInfo& Chip() override { return frame_->Features().Projects().BuildChip(); }
    void AppendOutputText(const std::string& text) override {
        // A block of lines from a tool arrives whole; the pane takes it line by line.
        size_t at = 0;
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (end == std::string::npos) {
                if (!line.empty() || at == 0) frame_->Services().output->AppendOutputText(line);
                break;
            }
            frame_->Services().output->AppendOutputText(line);
            at = end + 1;
        }
    }
    void DebugOutput(const std::string& text) override { plat::DebugOutput(text); }
    uint32_t MainWindow() override { return static_cast<uint32_t>(frame_->Channel().Handle()); }
    bool EmulationMode() override { return frame_->States().Settings().m_nExecMode == 1; }
    int32_t IceConnectionKind() override { return frame_->States().Settings().m_nConnectKind; }
    bool EmulatorConnected() override { return frame_->States().Monitor().m_bConnected; }
    bool AdapterConnected() override {
        return frame_->States().Settings().m_nConnectKind == hw::kKindOnChipDebug && frame_->States().Monitor().m_bConnected;
    }
    int32_t AdapterState() override { return frame_->States().Settings().m_nConnectState; }
    std::string AdapterErrorText() override {
        DebugSession* s = DebugSession::Of(frame_);
        return s ? s->Connection().AdapterErrorText() : std::string();
    }
    std::string AdapterTableProblem() override { return CProbeflash::The().tableProblem; }
    // Only an adapter of the adapter table runs the debug firmware that the firmware files hold.
    bool CheckAdapterFirmware(std::string* error) override {
        DebugSession* s = DebugSession::Of(frame_);
        if (!s || CProbeflash::The().AdapterIdMissing(s->Connection().AdapterVendorId(),
                                                      s->Connection().AdapterProductId()))
            return true;
        return CheckAdapterFirmwareFile(*s, error);
    }
    void DownloaderMessage(uint32_t dwData, std::string_view bytes) override {
        ShowToolMessageText(frame_->Features().Receiver(), dwData, bytes);
    }
    bool OwnBrand() override { return shellapp::OwnBrand(); }
    void SetCommandLineExitStatus(int status) override { request_.SetExitCode(status); }
    void CountToolRun(build::ToolReport* report) override { frame_->States().WaitState().report = report; }
    void PumpMessages() override { QApplication::processEvents(QEventLoop::AllEvents, 20); }
    // The event loop sleeps until the tool's text or end, a window message (the channel's own
    // notifiers), the user or the time limit wakes it.
    void WaitForMessages(int wakeFd, int timeoutMs) override {
        QSocketNotifier wake(wakeFd, QSocketNotifier::Read);
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(timeoutMs);
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    bool HasMainWindow() override { return !frame_->Closed(); }
    int OpenDocumentEncoding(const std::string& path) override { return frame_->Features().Sources().IsSourceOpen(path) ? 0 : -1; }
    std::string DownloadEepromData(bool emulated, const std::string&) override {
        return DownloadEepromSilently(frame_->Services(), emulated);
    }
    bool ReloadDisassembly(const std::string& listFile) override {
        DebugSession* s = DebugSession::Of(frame_);
        return !s || !s->Panes().onDisassemblyReload || s->Panes().onDisassemblyReload(listFile);
    }
    bool ResetSourceIntelligence() override { return shellapp::ResetSourceIntelligence(); }
    void RestartSourceIntelligence() override {
        SourceIntelligenceRequestFullParse(&frame_->Features().Sources());
        csclient::Client::Instance().ClearFileMap();
    }
    int DownloadMtpSilently() override { return frame_->Features().Icp().DownloadMtpSilently(); }
    bool IcpProgrammingEnabled() override { return frame_->Features().Icp().IcpSupport(); }
    int RunIcpProgramming(int mode) override { return frame_->Features().Icp().RunIcpProgramming(mode); }
    // A chip whose chip file lists in-circuit programming types is programmed by the ICP engine.
    bool ChipIcpOnly() override { return frame_->Features().Projects().BuildChip().m_Icp.m_bUseIcp != 0; }
    std::string AdapterName() override { return FrameAdapterName(frame_); }
    // What the downloader is told before an on-chip debug download.
    int32_t ChipProgrammingIndex() override {
        return chipinfo::TheBodyInfo().GetMcuEvProgrammingIndex(frame_->Features().Projects().BuildChip().m_sMcuName);
    }
    // The chip list's text of the chip: the chips its options convert into follow a '/'; they are
    // the target chips of the project's chip.
    std::string FindMcuCfgByName(const std::string& chip) override {
        const shell::CMCUShowInfo* e = shell::McuShowList().FindMcuListEntryByChip(chip);
        return e ? e->m_strDisplayName : std::string();
    }
    std::vector<std::string> TargetChips() override {
        project::CQXIdeProject* p = CurrentProject();
        const shell::CMCUShowInfo* e = p ? shell::McuShowList().FindMcuListEntryByChip(p->m_sTargetChip) : nullptr;
        return e ? e->m_listAlternatives : std::vector<std::string>();
    }
    // The board type the connection found for the chip.
    int32_t ChipIceType() override { return frame_->Features().Debugger().m_nIceBoardType; }
    std::string BrandVersionText() override { return Brand().m_strIdeVersion; }
    std::string TridentCompilerSetting() override {
        return plat::ini::GetString(frame_->Session().Stores().iniPath, "Trident", "COMPILER", {}, 260);
    }
    // Read under the own brand only.
    bool KeepPartialLockFormat() override {
        return shellapp::OwnBrand() &&
               plat::ini::GetInt(frame_->Session().Stores().iniPath, "CONNECT", "KEEPPLFMT", 0) != 0;
    }
    void ApplyMtpTiming() override {
        if (DebugSession* s = DebugSession::Of(frame_)) s->Connection().ApplyMtpTiming();
    }
    // The debug target's port: 4 for the USB ICE.
    int32_t TargetPortKind() override {
        hw::CMachine* t = Target();
        return t ? t->GetConnectionKind() : 0;
    }
    // The first eight bytes of the target's identity record.
    bool ReadIdVer(std::array<uint8_t, 8>* bytes) override {
        hw::CMachine* t = Target();
        hw::IceIdVersion id{};
        if (!t || !t->ReadIdVersion(&id)) return false;
        const uint8_t record[sizeof id] = {id.coreType,         id.coreVersion,        id.traceType,
                                           id.traceVersion,     id.ioBoard[0].type,    id.ioBoard[0].version,
                                           id.ioBoard[1].type,  id.ioBoard[1].version, id.ioBoard[2].type,
                                           id.ioBoard[2].version, id.ioBoard[3].type,  id.ioBoard[3].version};
        std::memcpy(bytes->data(), record, bytes->size());
        return true;
    }
    // As for the ICP engine: the chip's core kind is not in its description, every chip takes the long jump.
    uint32_t JumpInstruction() override { return GetJumpOpcode(0); }
    // The chip's first emulation-chip slot: 0xFFFF when its chip file lists no board for an ICE.
    uint32_t ChipMarkerWord() override { return Chip().m_nEvChipId[0]; }
    // The emulated-chip table of the tool-chain file, by programming index: the option page size
    // first, the program page size second.
    bool EmulatedEraseEntry(int32_t index, uint32_t* first, uint32_t* second) override {
        return ChipAttributes().GetEmulatedPageSizes(static_cast<uint32_t>(index), first, second);
    }
    // The body's program-protect word index and mask: set bits there demand a whole-chip erase.
    bool ProgrammingBodyLock(uint32_t* first, uint32_t* second) override {
        const chipinfo::BODYRECORD* body = ChipBody();
        if (!body) return false;
        *first = body->param13;
        *second = body->param14;
        return true;
    }
    // The step of the page-by-page erase of a partially locked range: the chip's MTP page size, as
    // the MTP timing sends it (the shift table's page size when it lists the chip; else 16 words
    // for the small MTP family, 64 otherwise).
    int32_t MtpTimingForBuild() override {
        const chipinfo::BODYRECORD* body = ChipBody();
        if (!body) return 64;
        uint8_t readShift = 0, writeShift = 0, pageSize = 0;
        if (ChipAttributes().GetShiftBitInfo(body->programmingIndex, &readShift, &writeShift, &pageSize) && pageSize)
            return pageSize;
        return body->romSize < 0x4000 && body->bodyType == 9 ? 16 : 64;
    }

private:
    // The adapter's firmware against the newest firmware file of the chip's firmware family; an
    // older adapter is offered the update. False with the reason when the version cannot be read
    // or no file of the family is there.
    bool CheckAdapterFirmwareFile(DebugSession& s, std::string* error) {
        // A newly attached adapter is still being dealt with.
        if (frame_->States().Settings().m_nConnectState == 1) return true;
        CProbeflash& manager = CProbeflash::The();
        const uint16_t vendor = s.Connection().AdapterVendorId(), product = s.Connection().AdapterProductId();
        // A device whose firmware the IDE must not change.
        if (manager.UpdateRefused(vendor, product)) return true;
        uint16_t present = 0;
        if (!s.Connection().AdapterFirmware(&present)) {
            *error = "Failed to Get Firmware Information!";
            return false;
        }
        // The adapters of model flag 8 take the general firmware; the others the chip's family,
        // the second code for the adapters of kind 3 and 4 (a chip file without one gives -1).
        const CIcpProgramming* icp = IcpOf(frame_);
        const chipinfo::CChipInfo& chip = Chip();
        const int family = icp && (icp->ModelFlags() & 0x08) ? -1
                           : manager.IsAdapterKind3(vendor, product) ? chip.m_nTapbridgePro2Fw
                                                                     : chip.m_nTapbridgeFw;
        std::string name;
        manager.GetAdapterName(vendor, product, &name);
        const uint16_t latest =
            FindLatestFirmwareHex(s.Connection().AdapterFirmwareFolder(), name, family, nullptr);
        if (latest == 0) {
            const std::string expected =
                family == -1 ? name + "xxxx.hex" : plat::StrPrintf("%s%02Xxx.hex", name.c_str(), family);
            *error = plat::FormatMessageText("'%1!s!' does not exist", {expected});
            return false;
        }
        if (latest == present) return true;
        const bool otherLine = (present < 0xA000) != (latest < 0xA000);
        if ((otherLine || present < latest) && (UpdateAdapterFirmware(frame_, 1, family) & 0xFF) == 1)
            s.Run().PollTargetStatus();
        return true;
    }
    // The debugger's own databases when it has been given others (the tests'), else the IDE's.
    const shell::ToolChainChipAttributes& ChipAttributes() const {
        DebugSession* s = DebugSession::Of(frame_);
        return s && s->Connection().shiftTimings ? *s->Connection().shiftTimings : shell::ToolChainChips();
    }
    const chipinfo::BODYRECORD* ChipBody() {
        DebugSession* s = DebugSession::Of(frame_);
        chipinfo::CBodyInfo& db = s ? s->Connection().Bodies() : chipinfo::TheBodyInfo();
        if (!db.loaded() && !db.LoadAll()) return nullptr;
        return db.FindBody(Chip().m_sMcuName);
    }
    hw::CMachine* Target() const {
        DebugSession* s = DebugSession::Of(frame_);
        return s ? s->Target() : nullptr;
    }
    CMainFrame* frame_;
    IdeCommandLine& request_;
};

} // namespace

std::unique_ptr<build::BuildHost> MakeFrameBuildHost(CMainFrame* frame, IdeCommandLine& request) {
    return std::make_unique<FrameBuildHost>(frame, request);
}

} // namespace shellapp
