#include "debuggerfeature/targetconnection.h"

#include <QDockWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "builddriver/vendor.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/unicodeini.h"
#include "core/services.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/icechecks.h"
#include "debuggerfeature/sessioncontext.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "project/buildhelpers.h"
#include "project/project.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/lcdsimulator.h"
#include "shellapp/session.h"
#include "shellapp/waitdlg.h"
#include "shelllib/chipattrs.h"
#include "shelllib/configimage.h"

namespace shellapp {

namespace {

constexpr uint32_t kCmdStop = 32804;
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);
// The child board's configuration id, a data-space register of configuration mode.
constexpr int kChildBoardIdAddress = 0x1F80;

std::string RunText(uint32_t id) {
    if (auto text = LanguageModuleString(id)) return *text;
    return debugger::RunControlStrings().Load(id);
}

std::optional<std::string> FindChipConfigFile(const std::string& chip) {
    return chipinfo::FindChipFile(chip + "." + chipinfo::ChipFileExtension());
}

// A configuration image along QXDES; the name comes from a chip file and must be a plain file name.
std::optional<std::string> FindConfigImage(const std::string& name) {
    if (!plat::IsPlainFileName(name)) return std::nullopt;
    const char* list = std::getenv("QXDES");
    for (const std::string& dir : plat::SplitPathList(list ? list : ""))
        if (auto p = plat::FindNoCase(dir, name); p && plat::FileExists(*p)) return p;
    return std::nullopt;
}

} // namespace

TargetConnection::TargetConnection(SessionContext& session) : session_(session), link_(MakeIceportLink()) {}

void TargetConnection::SetIceLink(std::unique_ptr<IceLink> link) {
    link_ = std::move(link);
    bound_ = false;
    triedChip_.clear();
}

void TargetConnection::CloseLink() {
    // The adapter this window opened is let go with it: the module that holds it outlives the
    // window, and a window opened later in the process must find the adapter as it is then.
    if (adapterVid_ || adapterPid_) link_->CloseAdapter(kAdapterTimeoutMs);
    link_->Close();
}

int TargetConnection::TargetMessage(uint32_t id, uint32_t flags) { return session_.MessageId(id, flags); }

int TargetConnection::ReadExecModeSetting() {
    std::string mode = plat::ini::GetString(session_.Services().session->Stores().iniPath, "connect", "mode",
                                            "EMULATION", 64);
    return plat::ToUpperAscii(mode) == "SIMULATION" ? 0 : 1;
}

void TargetConnection::WriteExecModeSetting(int mode) {
    plat::ini::WriteString(session_.Services().session->Stores().iniPath, "connect", "mode",
                           mode == 1 ? "EMULATION" : "SIMULATION", plat::IniEncoding::Utf16Le);
}

int TargetConnection::ReadConnectionSetting() {
    const std::string text = plat::ToUpperAscii(
        plat::ini::GetString(session_.Services().session->Stores().iniPath, "connect", "QX-ICE", "LPT1", 64));
    if (text == "LPT1") return 0;
    if (text == "LPT2") return 1;
    if (text == "USB") return 2;
    if (text == "TRACEWELL") return hw::kKindUsbIce;
    return 3;
}

void TargetConnection::WriteConnectionSetting(int kind, bool connected) {
    static const char* const kNames[] = {"LPT1", "LPT2", "USB", "DISCONNECT", "Tracewell", "Tapbridge"};
    const char* name = connected && kind >= 0 && kind <= hw::kKindLast ? kNames[kind] : "DISCONNECT";
    plat::ini::WriteString(session_.Services().session->Stores().iniPath, "connect", "QX-ICE", name,
                           plat::IniEncoding::Utf16Le);
}

int TargetConnection::SelectExecMode(int mode) {
    idecore::FrameState& s = session_.Host().Settings();
    if (!link_->Ready()) {
        session_.MessageId(38052, plat::MB_OK | plat::MB_ICONINFORMATION);
        return 0;
    }
    if (bound_ && s.m_nExecMode == 1 && mode == 1) return 0;
    s.m_nExecMode = mode;
    hw::CMachine* target = nullptr;
    project::CQXIdeProject* p = session_.CurrentProject();
    const std::string chip = p && !p->m_bDefault ? p->m_sTargetChip : std::string();
    if (mode == 0 && !chip.empty() && build::SimulatorDllExists()) {
        target = link_->SetExecMode(chip.c_str());
        if (!target)
            s.m_nExecMode = 1;
        else
            p->m_bStandAlone = 0;  // the simulator runs what the debugger downloads: no free run
    } else {
        s.m_nExecMode = 1;
    }
    if (s.m_nExecMode == 1) target = link_->SetExecMode(hw::kEmulationMode);
    WriteExecModeSetting(s.m_nExecMode);
    bound_ = target != nullptr;
    if (bound_ && s.m_nExecMode == 1) ApplyMtpTiming();
    boundChip_ = bound_ ? chip : std::string();
    session_.Run().monitor = {};
    // iceport gives the emulator object whether or not hardware answers: none at all means the
    // library cannot debug anything, and the IDE closes rather than run on without a target.
    if (!bound_) {
        session_.PublishState();
        session_.MessageId(IDS_EXEC_MODE_FAILED, plat::MB_OK | plat::MB_ICONERROR);
        session_.SendCommand(cmd::kAppExit, true);
        return 0;
    }
    if (bound_) session_.Run().PollTargetStatus();
    if (bound_ && s.m_nExecMode == 1 && session_.Run().monitor.connected) CheckRecall();
    if (bound_) TellLcdSimulatorExecMode(s.m_nExecMode);
    session_.PublishState();
    return bound_ ? 1 : 0;
}

void TargetConnection::ChangeExecMode(int mode) {
    // The program being debugged was downloaded into the target being left: debugging ends
    // there, so that the next run builds and downloads into the new target rather than running
    // whatever that one holds.
    debugger::CRunControl& run = session_.Run();
    if (run.m_bDebugReady || run.m_bInDebugMode) run.OnStopDebugging();
    session_.Run().monitor.connected = false;
    if (mode == 1) {
        session_.Host().Settings().m_nConnectKind = ChooseIceConnection();
        // The emulator object is made for the kind now chosen.
        bound_ = false;
    }
    SelectExecMode(mode);
}

void TargetConnection::OnProjectChipLoaded() {
    recallChecked_ = false;
    if (link_) link_->SetProgramSize(static_cast<int32_t>(session_.Chip().RomSize()));
    if (bound_ && ExecMode() == 1 && session_.Run().monitor.connected) CheckRecall();
}

int TargetConnection::CheckRecall() {
    project::CQXIdeProject* p = session_.CurrentProject();
    if (recallChecked_ || !p || p->m_sTargetChip.empty()) return 1;
    hw::CMachine* m = Target();
    if (!m) return 0;
    const int32_t kind = m->GetConnectionKind();
    auto bytes = plat::ReadFileBytes(recallFile.empty() ? plat::SelfExeDir() + "/recall.ini" : recallFile);
    if (!bytes) return 0;
    const std::string text = RecallText(*bytes);
    bool found = false;
    std::vector<std::string> values = RecallValues(text, RecallSection(kind), p->m_sTargetChip, &found);
    if (!found) values = RecallValues(text, "Tracewell_SPEED_UNREACH", p->m_sTargetChip, &found);
    if (!found) return 0;
    hw::IceIdVersion identity{};
    if (kind == hw::kKindOnChipDebug) {
        // Once per run, whatever the answer.
        recallChecked_ = true;
        m->ReadIdVersion(&identity);
        // The chip's board list: byte 3 x 256 + byte 0 of each entry is an accepted chip id.
        std::vector<uint16_t> accepted;
        for (uint32_t entry : session_.BuildChip().m_nEvChipId) {
            if (entry == 0xFFFF) break;
            accepted.push_back(static_cast<uint16_t>((entry & 0xFF) | ((entry >> 24) << 8)));
        }
        const RecallOutcome outcome = CheckOnChipDebug(identity, accepted, RecallRecords(values));
        if (outcome == RecallOutcome::Abandoned) return 0;
        if (outcome == RecallOutcome::Limited)
            session_.MessageId(RecallMessageId(false), plat::MB_OK | plat::MB_ICONINFORMATION);
        return 1;
    }
    if (kind == hw::kKindUsbIce) {
        // Once per run, whatever the answer.
        recallChecked_ = true;
        UsbIceFacts facts;
        uint8_t coreId = 0;
        if (!link_->ReadRealChip(&facts.realChipId, &facts.realChipVersion) ||
            !link_->ReadCore(&coreId, &facts.coreVersion))
            return 0;
        facts.coreId = coreId;
        facts.expectedRealChipIds = ExpectedRealChipIds(session_.BuildChip());
        ReadSpeedSection(text, p->m_sTargetChip, facts);
        const UsbIceRecall r = CheckUsbIce(facts, RecallRecords(values));
        if (r.outcome == RecallOutcome::Abandoned) return 0;
        if (r.outcome == RecallOutcome::Limited)
            session_.MessageId(RecallMessageId(r.speed), plat::MB_OK | plat::MB_ICONINFORMATION);
        return 1;
    }
    m->ReadIdVersion(&identity);
    if (!ClassicIceHasChipBoards(identity, session_.BuildChip().m_nEvChipId)) return 0;
    const RecallOutcome outcome = CheckClassicIce(identity, RecallRecords(values));
    if (outcome == RecallOutcome::Abandoned) return 0;
    recallChecked_ = outcome == RecallOutcome::Limited;
    if (recallChecked_)
        session_.MessageId(RecallMessageId(false), plat::MB_OK | plat::MB_ICONINFORMATION);
    return 1;
}

int32_t TargetConnection::OnIcePresent() {
    project::CQXIdeProject* p = session_.CurrentProject();
    if (!p || p->m_bDefault) return 0;
    const std::optional<std::string> cfg = FindChipConfigFile(p->m_sTargetChip);
    if (!cfg) return kEFail;
    session_.Host().SetIceBoardType(link_->IceType(*cfg));
    const chipinfo::CChipInfo& loaded = session_.BuildChip();
    chipinfo::CChipInfo other;
    const chipinfo::CChipInfo* chip = &loaded;
    if (!plat::IEquals(loaded.m_sMcuName, p->m_sTargetChip)) {
        other.LoadCfg(p->m_sTargetChip);
        chip = &other;
    }
    if (chip->m_bHasFpga) DownloadChildBoardFirmware(*chip);
    return 1;
}

void TargetConnection::DownloadChildBoardFirmware(const chipinfo::CChipInfo& chip) {
    session_.Host().SetChildBoardA0(false);
    if (ConnectionKind() == hw::kKindUsbIce) return;
    const std::optional<std::string> cfg = FindChipConfigFile(chip.m_sMcuName);
    hw::CMachine* m = Target();
    if (!cfg || ExecMode() != 1 || !m || !session_.Run().monitor.connected) return;
    CWaitDlg wait(38108, session_.Window());
    wait.show();
    ConfigPort port;
    if (!link_->BindConfigPort(port)) {
        session_.MessageId(38052, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // The chip's own image and id, unless its [FPGA] section names one for this board type.
    std::string name = chip.m_szFpgaName;
    uint16_t expected = chip.m_wFpgaValue;
    link_->CircuitName(session_.Services().target->IceBoardType(), *cfg, &name, &expected);
    const std::optional<std::string> image = FindConfigImage(name);
    if (!image) {
        session_.Services().output->AppendOutputText(IdeFormat(IDS_CANNOT_FIND, {name}));
        return;
    }
    m->StopEmulation();
    m->PowerOnReset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port.beginConfig();
    const int id = port.readData(kChildBoardIdAddress);
    port.endConfig();
    if (id != expected) {
        session_.Services().output->AppendOutputText(IdeFormat(38076, {id}));
        return;
    }
    if (id == 0xA0) session_.Host().SetChildBoardA0(true);
    session_.Services().output->AppendOutputText(IdeFormat(38107, {name, expected}));
    const bool wasBusy = session_.Host().MonitorBusy();
    session_.Services().tools->SetMonitorBusy(true);
    const int result = IceLoadConfigImage(*image, port);
    session_.Services().output->AppendOutputText(result ? shell::ConfigImageErrorText(result)
                                                        : IdeString(38079));
    session_.Services().tools->SetMonitorBusy(wasBusy);
}

void TargetConnection::EnsureTarget() {
    project::CQXIdeProject* p = session_.CurrentProject();
    const std::string chip = p && !p->m_bDefault ? p->m_sTargetChip : std::string();
    if (bound_ && plat::IEquals(chip, boundChip_)) return;
    if (chip.empty()) return;
    // A binding that gave no target is tried again only for another chip or mode.
    const int mode = ReadExecModeSetting();
    if (!bound_ && plat::IEquals(chip, triedChip_) && mode == triedMode_) return;
    triedChip_ = chip;
    triedMode_ = mode;
    SelectExecMode(mode);
}

void TargetConnection::StartupConnect(bool interactive) {
    // The tool-chain file's chip lists are read once, here: a file that does not load is said at
    // the start, not at the first command that looks a chip up.
    ChipAttributes();
    idecore::FrameState& s = session_.Host().Settings();
    // A fresh installation has chosen no mode yet: its first start does not greet the user with the
    // not-connected Retry box for an emulator nobody said was there.
    const bool modeChosen =
        !plat::ini::GetString(session_.Services().session->Stores().iniPath, "connect", "mode", "", 64)
             .empty();
    s.m_nConnectKind = ReadConnectionSetting();
    s.m_nExecMode = ReadExecModeSetting();
    if (s.m_nConnectKind < 0 || s.m_nConnectKind == 3) s.m_nConnectKind = 0;
    if (s.m_nExecMode == 1) {
        s.m_nConnectKind = ChooseIceConnection();
        uint16_t vid = 0, pid = 0;
        if (s.m_nConnectKind == 0 && link_->ProbeAdapter(&vid, &pid)) SetAdapterIds(vid, pid);
        link_->Connect(s.m_nConnectKind);
        // The emulator object is made for the kind now chosen.
        bound_ = false;
        triedChip_.clear();
    }
    EnsureTarget();
    ConnectIceAtStart(interactive, true, modeChosen);
}

int32_t TargetConnection::ChooseAmong(const std::vector<int32_t>& kinds) {
    // A silent command-line run has nobody to ask: the first that answered.
    const IdeCommandLine& line = session_.Services().session->CommandLine();
    if (kinds.size() < 2 || (line.IsCommandLineMode() && line.m_bSilent)) return kinds.front();
    CConnectIceDlg dlg(kinds, session_.Window());
    if (onConnectDialog) onConnectDialog(dlg);
    dlg.exec();
    return dlg.Kind();
}

int32_t TargetConnection::ChooseIceConnection() {
    // The monitor's poll leaves the ports alone meanwhile: while the chooser waits for the user,
    // a poll that found nothing connected would probe the ports again and ask a second time.
    const bool wasConnecting = connecting_;
    connecting_ = true;
    struct Restore {
        bool& flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{connecting_, wasConnecting};
    std::vector<int32_t> kinds;
    for (int32_t kind : {0, 1, 2, static_cast<int>(hw::kKindUsbIce)})
        if (link_->Connect(kind)) kinds.push_back(kind);
    uint16_t vid = 0, pid = 0;
    const bool adapter = link_->ProbeAdapter(&vid, &pid);
    if (adapter && link_->Connect(hw::kKindOnChipDebug)) kinds.push_back(hw::kKindOnChipDebug);
    if (kinds.empty()) {
        link_->Connect(0);
        return 0;
    }
    const int32_t kind = ChooseAmong(kinds);
    if (kinds.size() > 1) link_->Connect(kind);
    if (kind == hw::kKindUsbIce) {
        // The maker's ids: the ICE's removal and the firmware commands know it by them.
        SetAdapterIds(hw::kMakerVendorId, kUsbIceProductId);
    } else if (kind == hw::kKindOnChipDebug) {
        SetAdapterIds(vid, pid);
    }
    link_->Connect(kind);
    return kind;
}

void TargetConnection::ConnectIceAtStart(bool interactive, bool restore, bool askRetry) {
    debugger::CRunControl& run = session_.Run();
    idecore::FrameState& s = session_.Host().Settings();
    const bool wasConnecting = connecting_;
    connecting_ = true;
    if (run.monitor.connected && (run.monitor.running || run.m_bAutoStep))
        session_.SendCommand(kCmdStop, false);
    run.PollTargetStatus();
    if (!run.monitor.connected) run.PollTargetStatus();
    // A connection made is news, not a warning.
    constexpr uint32_t kConnected = plat::MB_OK | plat::MB_ICONINFORMATION;
    if (interactive && run.monitor.connected) {
        const int32_t kind = Target() ? Target()->GetConnectionKind() : s.m_nConnectKind;
        if (ExecMode() == 0) {
            session_.MessageId(38090, kConnected);
        } else {
            switch (kind) {
            case 0:
            case 1: session_.MessageId(38091, kConnected, {kind + 1}); break;
            case 2: session_.MessageId(38092, kConnected); break;
            case hw::kKindUsbIce:
                session_.MessageId(38174, kConnected);
                HideTracePaneFor(kind);
                break;
            case hw::kKindOnChipDebug:
                session_.MessageId(38175, kConnected, {AdapterName()});
                HideTracePaneFor(kind);
                break;
            default: break;
            }
        }
    }
    // Cancel is the answer where nobody is asked (command-line mode): the loop ends.
    constexpr uint32_t kRetryCancel = plat::MB_RETRYCANCEL | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2;
    const int32_t remembered = ExecMode() == 1 && restore && s.m_nConnectKind == 3 ? 0 : s.m_nConnectKind;
    // Nothing answers: the user plugs the emulator in and retries, or goes on without one.
    while (interactive && askRetry && !run.monitor.connected && ExecMode() == 1 && s.m_nConnectKind != 3) {
        const bool adapterAnswers = link_->OpenAdapter(adapterVid_, adapterPid_, kAdapterTimeoutMs) &&
                                    link_->AdapterFirmware(&adapterFirmware_);
        // A damaged adapter table is the cause, named, where no adapter is looked for at all.
        const std::string& problem = CProbeflash::The().tableProblem;
        const int answer =
            adapterAnswers
                ? session_.MessageId(85, kRetryCancel, {AdapterName()})
            : problem.empty()
                ? session_.MessageId(38062, kRetryCancel)
                : IdeMessageBox(session_.Window(),
                                (RunText(38062).empty() ? IdeString(38062) : RunText(38062)) + "\n" + problem,
                                kRetryCancel);
        if (answer != plat::IDRETRY) break;
        link_->CloseAdapter(kAdapterTimeoutMs);
        uint16_t vid = 0, pid = 0;
        if (link_->ProbeAdapter(&vid, &pid)) SetAdapterIds(vid, pid);
        const int32_t kind = ChooseIceConnection();
        if (kind != s.m_nConnectKind && kind != 3) {
            s.m_nConnectKind = kind;
            bound_ = false;
            SelectExecMode(s.m_nExecMode);
        }
        run.PollTargetStatus();
        HideTracePaneFor(s.m_nConnectKind);
    }
    hw::CMachine* m = Target();
    if (!run.monitor.connected) {
        if (ExecMode() == 1 && restore) s.m_nConnectKind = remembered;
    } else if (m) {
        run.HaltTarget();
        const int32_t kind = m->GetConnectionKind();
        pcOverflowOff_ = ChipAttributes().PcOverflowException(*m);
        if (ExecMode() == 1 && kind == hw::kKindUsbIce) SettleUsbIceVoltage();
        // The classic ICE's resources are set up and the chip powered on; the simulator has none.
        if (ExecMode() == 1 && kind < hw::kKindUsbIce) {
            static const char kResources[15] = {0, 0, 0, 0, 0, 0, 0, '\xFF', '\xFF', '\xC0', 0, 0, 0, 0, 0};
            m->WriteResourceOption(15, kResources);
            m->PowerOnReset();
        }
        session_.ShowProgramCounter(run.Normalize(static_cast<uint32_t>(m->ReadPc())));
        session_.PaneRefresh(debugger::kPaneAll, 0, false);
    }
    // A target connected (again) holds no program of the last build: the debugger console's
    // requests wait for the next build, which downloads it.
    if (idecore::BuildStateService* build = session_.Services().buildState) build->InvalidateBuild();
    connecting_ = wasConnecting;
    session_.PublishState();
}

void TargetConnection::HideTracePaneFor(int32_t kind) {
    // The USB ICE and the adapter keep no trace list.
    if (kind != hw::kKindUsbIce && kind != hw::kKindOnChipDebug) return;
    if (QDockWidget* trace = session_.Services().frame->Pane(cmd::kPaneTrace); trace && trace->isVisible())
        trace->hide();
}

const shell::ToolChainChipAttributes& TargetConnection::ChipAttributes() const {
    return shiftTimings ? *shiftTimings : shell::ToolChainChips();
}

void TargetConnection::SettleUsbIceVoltage() {
    debugger::CRunControl& run = session_.Run();
    run.PollTargetStatus();
    if (!run.monitor.connected || !run.monitor.running) return;
    const double first = link_->SystemVoltage();
    if (first < 0) return;
    // A target that keeps running is given more supply, 0.3 V at a time up to 5.5 V.
    constexpr double kMost = 5.5 + 1e-9;
    if (first > kMost) {
        link_->SetSystemVoltage(first);
        return;
    }
    for (double v = first;;) {
        link_->SetSystemVoltage(v);
        run.HaltTarget();
        run.PollTargetStatus();
        if (!run.monitor.running) return;
        v += 0.3;
        if (v > kMost) {
            link_->SetSystemVoltage(first);
            return;
        }
    }
}

int TargetConnection::ApplyMtpTiming() {
    hw::CMachine* m = Target();
    if (!m || ExecMode() != 1 || m->GetConnectionKind() != hw::kKindOnChipDebug) return 0;
    const chipinfo::CChipInfo& chip = session_.BuildChip();
    std::optional<std::array<uint8_t, 6>> own;
    if (chip.m_bHasOcdsShiftBit) own = chip.m_byOcdsShiftBit;
    chipinfo::CBodyInfo& db = Bodies();
    const chipinfo::BODYRECORD* body = nullptr;
    int32_t writePulse = 2000;
    if (!own && (db.loaded() || db.LoadAll())) {
        body = db.FindBody(chip.m_sMcuName);
        writePulse = chipinfo::IniGetInt(db.ini(), "MTPTiming", "WritePulse", 2000);
    }
    std::array<uint8_t, 6> block = MtpTimingBlock(own, body, writePulse, ChipAttributes());
    m->Control(10, block.data());
    return 1;
}

std::string TargetConnection::AdapterFirmwareFolder() const {
    return firmwareFolder.empty() ? plat::SelfExeDir() + "/QX8OCDSFW" : firmwareFolder;
}

chipinfo::CBodyInfo& TargetConnection::Bodies() { return bodies ? *bodies : chipinfo::TheBodyInfo(); }

bool TargetConnection::ProbeAdapter(uint16_t* vendor, uint16_t* product) {
    return link_ && link_->ProbeAdapter(vendor, product);
}

bool TargetConnection::OpenAdapter(uint32_t timeoutMs) {
    return link_ && link_->OpenAdapter(adapterVid_, adapterPid_, timeoutMs);
}

void TargetConnection::SetAdapterIds(uint16_t vendorId, uint16_t productId) {
    adapterVid_ = vendorId;
    adapterPid_ = productId;
    UpdateAdapterOptions();
}

void TargetConnection::UpdateAdapterOptions() {
    if (updateAdapterOptions) updateAdapterOptions(adapterPid_ != 0);
}

std::string TargetConnection::AdapterName() { return AdapterName(adapterVid_, adapterPid_); }

std::string TargetConnection::AdapterName(uint16_t vendor, uint16_t product) {
    if (!link_) return {};
    return FormatAdapterName(link_->AdapterName(vendor, product), adapterOptions ? adapterOptions() : 0);
}

bool TargetConnection::AdapterFirmware(uint16_t* version) { return link_ && link_->AdapterFirmware(version); }

bool TargetConnection::CopyCachedCode(int words, uint16_t* data) {
    return link_ && link_->CopyCachedCode(words, reinterpret_cast<char*>(data));
}

void TargetConnection::SetFillByte(uint8_t byte) {
    if (link_) link_->SetFillByte(byte);
}

bool TargetConnection::HasEmulatedRomPageSize() { return link_ && link_->HasEmulatedRomPageSize(); }

void TargetConnection::SetEmulatedRomPageSize(uint32_t size) {
    if (link_) link_->SetEmulatedRomPageSize(size);
}

hw::CMachine* TargetConnection::Target() {
    // The object belongs to iceport, which makes a new one at every change of mode (a download
    // changes it too): asked for each time.
    hw::CMachine* m = bound_ ? link_->Machine() : nullptr;
    return m && wrapTarget ? wrapTarget(m) : m;
}

void TargetConnection::ConnectionLost() {
    StopLcdSimulator();
    for (const auto& lost : connectionLostHooks) lost();
}

void TargetConnection::Reconnect() {
    // The target object stays bound: a step or a wait that noticed the loss still holds it. The
    // connection is read again as at start, without asking.
    if (connecting_) return;
    ConnectIceAtStart(false, false);
}

void TargetConnection::RebindTarget() {
    bound_ = false;
    SelectExecMode(session_.Host().Settings().m_nExecMode);
}

int32_t TargetConnection::ConnectionKind() { return session_.Host().Settings().m_nConnectKind; }

int32_t TargetConnection::ExecMode() { return session_.Host().Settings().m_nExecMode; }

bool TargetConnection::InitLcdLink() {
    const chipinfo::CChipInfo& c = session_.BuildChip();
    if (ConnectionKind() != hw::kKindUsbIce || ExecMode() == 0 || !c.m_bHasLcd) return true;
    uint16_t bank = 0, first = 0, last = 0;
    if (!c.FindFlaggedRamRange(&bank, &first, &last)) return false;
    // The chip file's LCD entry names the RAM bank and the ICE's capture area (the second value).
    return link_->InitLcd(uint8_t(c.m_wLcdParam), uint8_t(c.m_wLcdBank), uint8_t(first), uint8_t(last));
}

void TargetConnection::DeInitLcdLink() {
    if (ConnectionKind() != hw::kKindUsbIce || ExecMode() == 0 || !session_.BuildChip().m_bHasLcd) return;
    link_->DeInitLcd();
}

void TargetConnection::ChooseConnectionAgain() {
    idecore::FrameState& s = session_.Host().Settings();
    const int32_t kind = ChooseIceConnection();
    if (kind != s.m_nConnectKind) {
        s.m_nConnectKind = kind;
        bound_ = false;
        SelectExecMode(s.m_nExecMode);
    }
}

} // namespace shellapp
