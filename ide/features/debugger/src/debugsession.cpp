#include "debuggerfeature/debugsession.h"

#include <QApplication>
#include <QDockWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <chrono>
#include <thread>

#include "builddriver/buildenv.h"
#include "builddriver/chipservices.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "debugger/projectdebug.h"
#include "editor/textbuffer.h"
#include "machine/iceport.h"
#include "machine/stopnotice.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/window.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/unicodeini.h"
#include "project/project.h"
#include "shellapp/lcdsimulator.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "shellapp/commands.h"
#include "debuggerfeature/adapters.h"
#include "shellapp/devicemonitor.h"
#include "debuggerfeature/icechecks.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "debuggerfeature/rundialogs.h"
#include "shellapp/waitdlg.h"
#include "shelllib/chipattrs.h"
#include "shelllib/configimage.h"
#include "taskfile/taskfile.h"
#include "hidwatch_qt.h"

namespace shellapp {

namespace {

constexpr uint32_t kCmdBuild = 32796, kCmdStop = 32804;

std::string RunText(uint32_t id) {
    if (auto text = LanguageModuleString(id)) return *text;
    return debugger::RunControlStrings().Load(id);
}

} // namespace

DebugSession::DebugSession(const idecore::FrameServices& services, std::unique_ptr<DebugHost> host)
    : QObject(services.window ? services.window->Window() : nullptr),
      services_(services),
      host_(std::move(host)),
      consoleHost_(MakeSessionConsoleHost(services, this)),
      console_(std::make_unique<shell::console::ConsoleLink>(*consoleHost_)),
      link_(MakeIceportLink()) {
    setObjectName("DebugSession");
    // The status monitor; it also binds the target of a project that was opened since.
    connect(&monitorTimer_, &QTimer::timeout, this, [this] { OnMonitorTimer(); });
    monitorTimer_.start(kMonitorPeriodMs);
    connect(&autoStepTimer_, &QTimer::timeout, this, [this] { run_.OnAutoStepTick(); });
    host_->Settings().m_nExecMode = ReadExecModeSetting();
    deviceWatch_ = std::make_unique<plat::HidDeviceWatcher>(
        [this](uint32_t event, const std::string& name) { OnDeviceChange(event, name); });
    // Without the notices the two-second poll still finds what is plugged in.
    if (!deviceWatch_->Watching())
        QTimer::singleShot(0, this, [this] {
            IdeMessageBox(Window(), "Failed to RegisterDeviceNotification", plat::MB_OK | plat::MB_ICONINFORMATION);
        });
}

DebugSession::~DebugSession() {
    alive_ = false;
    if (hw::CMachine* m = Target()) m->StopEmulation();
    WithdrawStopNotice();
    // The frame is gone by now: the kind it last published is stored.
    WriteConnectionSetting(publishedKind_, run_.monitor.connected);
    // The adapter this window opened is let go with it: the module that holds it outlives the
    // window, and a window opened later in the process must find the adapter as it is then.
    if (adapterVid_ || adapterPid_) link_->CloseAdapter(kAdapterTimeoutMs);
    link_->Close();
}

void DebugSession::SetIceLink(std::unique_ptr<IceLink> link) {
    WithdrawStopNotice();
    link_ = std::move(link);
    bound_ = false;
    triedChip_.clear();
    memoryMade_ = false;
}

DebugSession* DebugSession::Of(const QObject* window) {
    return window ? window->findChild<DebugSession*>("DebugSession", Qt::FindDirectChildrenOnly) : nullptr;
}

project::CQXIdeProject* DebugSession::CurrentProject() {
    return services_.projects ? services_.projects->CurrentProject() : nullptr;
}

const chipinfo::CChipInfo& DebugSession::BuildChip() { return services_.buildState->BuildChip(); }

QWidget* DebugSession::Window() { return services_.window ? services_.window->Window() : nullptr; }

// ---------------------------------------------------------------- the target

int DebugSession::ReadExecModeSetting() {
    std::string mode =
        plat::ini::GetString(services_.session->Stores().iniPath, "connect", "mode", "EMULATION", 64);
    return plat::ToUpperAscii(mode) == "SIMULATION" ? 0 : 1;
}

void DebugSession::WriteExecModeSetting(int mode) {
    plat::ini::WriteString(services_.session->Stores().iniPath, "connect", "mode",
                           mode == 1 ? "EMULATION" : "SIMULATION", plat::IniEncoding::Utf16Le);
}

int DebugSession::ReadConnectionSetting() {
    const std::string text = plat::ToUpperAscii(
        plat::ini::GetString(services_.session->Stores().iniPath, "connect", "QX-ICE", "LPT1", 64));
    if (text == "LPT1") return 0;
    if (text == "LPT2") return 1;
    if (text == "USB") return 2;
    if (text == "TRACEWELL") return hw::kKindUsbIce;
    return 3;
}

void DebugSession::WriteConnectionSetting(int kind, bool connected) {
    static const char* const kNames[] = {"LPT1", "LPT2", "USB", "DISCONNECT", "Tracewell", "Tapbridge"};
    const char* name = connected && kind >= 0 && kind <= hw::kKindLast ? kNames[kind] : "DISCONNECT";
    plat::ini::WriteString(services_.session->Stores().iniPath, "connect", "QX-ICE", name,
                           plat::IniEncoding::Utf16Le);
}

int DebugSession::SelectExecMode(int mode) {
    idecore::FrameState& s = host_->Settings();
    if (!link_->Ready()) {
        MessageId(38052, plat::MB_OK | plat::MB_ICONINFORMATION);
        return 0;
    }
    if (bound_ && s.m_nExecMode == 1 && mode == 1) return 0;
    s.m_nExecMode = mode;
    hw::CMachine* target = nullptr;
    project::CQXIdeProject* p = CurrentProject();
    const std::string chip = p && !p->m_bDefault ? p->m_sTargetChip : std::string();
    if (mode == 0 && !chip.empty() && build::SimulatorDllExists()) {
        target = link_->SetExecMode(chip.c_str());
        if (!target) s.m_nExecMode = 1;
    } else {
        s.m_nExecMode = 1;
    }
    if (s.m_nExecMode == 1) target = link_->SetExecMode(hw::kEmulationMode);
    WriteExecModeSetting(s.m_nExecMode);
    bound_ = target != nullptr;
    if (bound_ && s.m_nExecMode == 1) ApplyMtpTiming();
    boundChip_ = bound_ ? chip : std::string();
    run_.monitor = {};
    // iceport gives the emulator object whether or not hardware answers: none at all means the
    // library cannot debug anything, and the IDE closes rather than run on without a target.
    if (!bound_) {
        PublishState();
        MessageId(IDS_EXEC_MODE_FAILED, plat::MB_OK | plat::MB_ICONERROR);
        SendCommand(cmd::kAppExit, true);
        return 0;
    }
    if (bound_) run_.PollTargetStatus();
    if (bound_ && s.m_nExecMode == 1 && run_.monitor.connected) CheckRecall();
    if (bound_) TellLcdSimulatorExecMode(s.m_nExecMode);
    PublishState();
    return bound_ ? 1 : 0;
}

void DebugSession::ChangeExecMode(int mode) {
    run_.monitor.connected = false;
    if (mode == 1) {
        host_->Settings().m_nConnectKind = ChooseIceConnection();
        // The emulator object is made for the kind now chosen.
        bound_ = false;
    }
    SelectExecMode(mode);
}

void DebugSession::OnProjectChipLoaded() {
    recallChecked_ = false;
    if (link_) link_->SetProgramSize(static_cast<int32_t>(Chip().RomSize()));
    if (bound_ && ExecMode() == 1 && run_.monitor.connected) CheckRecall();
}

int DebugSession::CheckRecall() {
    project::CQXIdeProject* p = CurrentProject();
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
        for (uint32_t entry : BuildChip().m_nEvChipId) {
            if (entry == 0xFFFF) break;
            accepted.push_back(static_cast<uint16_t>((entry & 0xFF) | ((entry >> 24) << 8)));
        }
        const RecallOutcome outcome = CheckOnChipDebug(identity, accepted, RecallRecords(values));
        if (outcome == RecallOutcome::Abandoned) return 0;
        if (outcome == RecallOutcome::Limited)
            MessageId(RecallMessageId(false), plat::MB_OK | plat::MB_ICONINFORMATION);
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
        facts.expectedRealChipIds = ExpectedRealChipIds(BuildChip());
        ReadSpeedSection(text, p->m_sTargetChip, facts);
        const UsbIceRecall r = CheckUsbIce(facts, RecallRecords(values));
        if (r.outcome == RecallOutcome::Abandoned) return 0;
        if (r.outcome == RecallOutcome::Limited)
            MessageId(RecallMessageId(r.speed), plat::MB_OK | plat::MB_ICONINFORMATION);
        return 1;
    }
    m->ReadIdVersion(&identity);
    if (!ClassicIceHasChipBoards(identity, BuildChip().m_nEvChipId)) return 0;
    const RecallOutcome outcome = CheckClassicIce(identity, RecallRecords(values));
    if (outcome == RecallOutcome::Abandoned) return 0;
    recallChecked_ = outcome == RecallOutcome::Limited;
    if (recallChecked_)
        MessageId(RecallMessageId(false), plat::MB_OK | plat::MB_ICONINFORMATION);
    return 1;
}

namespace {

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);
constexpr int kBusyRetryMs = 200;
// The child board's configuration id, a data-space register of configuration mode.
constexpr int kChildBoardIdAddress = 0x1F80;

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

void DebugSession::EmulatorPresent() {
    // Posted: the poll that noticed it goes on first. A build or another user of the hardware
    // finishes before the child board is reset and loaded.
    QTimer::singleShot(0, this, [this] {
        if (connecting_ || host_->MonitorBusy() || idecore::ToolsRunning(services_.frame->State()))
            QTimer::singleShot(kBusyRetryMs, this, [this] { EmulatorPresent(); });
        else
            OnIcePresent();
    });
}

int32_t DebugSession::OnIcePresent() {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return 0;
    const std::optional<std::string> cfg = FindChipConfigFile(p->m_sTargetChip);
    if (!cfg) return kEFail;
    host_->SetIceBoardType(link_->IceType(*cfg));
    const chipinfo::CChipInfo& loaded = BuildChip();
    chipinfo::CChipInfo other;
    const chipinfo::CChipInfo* chip = &loaded;
    if (!plat::IEquals(loaded.m_sMcuName, p->m_sTargetChip)) {
        other.LoadCfg(p->m_sTargetChip);
        chip = &other;
    }
    if (chip->m_bHasFpga) DownloadChildBoardFirmware(*chip);
    return 1;
}

void DebugSession::DownloadChildBoardFirmware(const chipinfo::CChipInfo& chip) {
    host_->SetChildBoardA0(false);
    if (ConnectionKind() == hw::kKindUsbIce) return;
    const std::optional<std::string> cfg = FindChipConfigFile(chip.m_sMcuName);
    hw::CMachine* m = Target();
    if (!cfg || ExecMode() != 1 || !m || !run_.monitor.connected) return;
    CWaitDlg wait(38108, Window());
    wait.show();
    ConfigPort port;
    if (!link_->BindConfigPort(port)) {
        MessageId(38052, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // The chip's own image and id, unless its [FPGA] section names one for this board type.
    std::string name = chip.m_szFpgaName;
    uint16_t expected = chip.m_wFpgaValue;
    link_->CircuitName(services_.target->IceBoardType(), *cfg, &name, &expected);
    const std::optional<std::string> image = FindConfigImage(name);
    if (!image) {
        services_.output->AppendOutputText(IdeFormat(IDS_CANNOT_FIND, {name}));
        return;
    }
    m->StopEmulation();
    m->PowerOnReset();
    Sleep(50);
    port.beginConfig();
    const int id = port.readData(kChildBoardIdAddress);
    port.endConfig();
    if (id != expected) {
        services_.output->AppendOutputText(IdeFormat(38076, {id}));
        return;
    }
    if (id == 0xA0) host_->SetChildBoardA0(true);
    services_.output->AppendOutputText(IdeFormat(38107, {name, expected}));
    const bool wasBusy = host_->MonitorBusy();
    services_.tools->SetMonitorBusy(true);
    const int result = IceLoadConfigImage(*image, port);
    services_.output->AppendOutputText(result ? shell::ConfigImageErrorText(result) : IdeString(38079));
    services_.tools->SetMonitorBusy(wasBusy);
}

void DebugSession::OnMonitorTimer() {
    // Not while a build runs: each poll of a target that does not answer holds the window for its
    // time-out, and the build's tools, which report through the window, would wait for it.
    if (!monitorSwitch || connecting_ || host_->MonitorBusy() || idecore::ToolsRunning(services_.frame->State())) return;
    EnsureTarget();
    if (!bound_ || WriterHoldsAdapter()) return;
    const bool wasConnected = run_.monitor.connected;
    run_.PollTargetStatus();
    // Nothing answered at the last tick either: an emulator or adapter plugged in since is found.
    if (!wasConnected && !run_.monitor.connected && ExecMode() == 1) {
        connecting_ = true;
        const int32_t kind = adapterVid_ || adapterPid_ ? ConnectAttachedDevice(adapterPid_, adapterVid_)
                                                         : ProbeClassicPorts();
        connecting_ = false;
        idecore::FrameState& s = host_->Settings();
        if (kind >= 0) {
            if (kind != s.m_nConnectKind) {
                s.m_nConnectKind = kind;
                bound_ = false;
                SelectExecMode(s.m_nExecMode);
            }
            run_.PollTargetStatus();
            if (run_.monitor.connected) {
                run_.OnMonitor(debugger::kMonitorBack, 1);
                CheckRecall();
            }
        }
    }
    if (run_.monitor.connected) probeChoice_ = -1;
    PublishState();
}

int32_t DebugSession::ProbeClassicPorts() {
    std::vector<int32_t> kinds;
    for (int32_t kind : {0, 1, 2})
        if (link_->Connect(kind)) kinds.push_back(kind);
    if (kinds.empty()) {
        link_->Connect(0);
        return -1;
    }
    // The user was asked once since the connection was lost: the probes after it take that answer
    // (the first port when it no longer answers), not the chooser every period.
    int32_t kind = kinds.front();
    if (kinds.size() < 2 || probeChoice_ < 0)
        kind = ChooseAmong(kinds);
    else if (std::find(kinds.begin(), kinds.end(), probeChoice_) != kinds.end())
        kind = probeChoice_;
    if (kinds.size() > 1) probeChoice_ = kind;
    link_->Connect(kind);
    return kind;
}

int32_t DebugSession::ChooseAmong(const std::vector<int32_t>& kinds) {
    // A silent command-line run has nobody to ask: the first that answered.
    const IdeCommandLine& line = services_.session->CommandLine();
    if (kinds.size() < 2 || (line.IsCommandLineMode() && line.m_bSilent)) return kinds.front();
    CConnectIceDlg dlg(kinds, Window());
    if (onConnectDialog) onConnectDialog(dlg);
    dlg.exec();
    return dlg.Kind();
}

int32_t DebugSession::ConnectAttachedDevice(uint16_t productId, uint16_t vendorId) {
    CProbeflash& manager = CProbeflash::The();
    const bool adapter = productId != kUsbIceProductId && (!manager.Loaded() || !manager.AdapterIdMissing(vendorId, productId));
    if (!adapter) {
        if (link_->Connect(hw::kKindUsbIce)) return hw::kKindUsbIce;
    } else {
        link_->BindAdapter(vendorId, productId, manager.AdapterKind(vendorId, productId));
        if (link_->Connect(hw::kKindOnChipDebug)) return hw::kKindOnChipDebug;
    }
    link_->Connect(0);
    return -1;
}

void DebugSession::EnsureTarget() {
    project::CQXIdeProject* p = CurrentProject();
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

void DebugSession::StartupConnect(bool interactive) {
    idecore::FrameState& s = host_->Settings();
    // A fresh installation has chosen no mode yet: its first start does not greet the user with the
    // not-connected Retry box for an emulator nobody said was there.
    const bool modeChosen =
        !plat::ini::GetString(services_.session->Stores().iniPath, "connect", "mode", "", 64).empty();
    s.m_nConnectKind = ReadConnectionSetting();
    s.m_nExecMode = ReadExecModeSetting();
    if (s.m_nConnectKind < 0 || s.m_nConnectKind == 3) s.m_nConnectKind = 0;
    if (s.m_nExecMode == 1) {
        s.m_nConnectKind = ChooseIceConnection();
        uint16_t vid = 0, pid = 0;
        if (s.m_nConnectKind == 0 && link_->ProbeAdapter(&vid, &pid)) {
            adapterVid_ = vid;
            adapterPid_ = pid;
        }
        link_->Connect(s.m_nConnectKind);
        // The emulator object is made for the kind now chosen.
        bound_ = false;
        triedChip_.clear();
    }
    EnsureTarget();
    ConnectIceAtStart(interactive, true, modeChosen);
}

int32_t DebugSession::ChooseIceConnection() {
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
        adapterPid_ = kUsbIceProductId;
    } else if (kind == hw::kKindOnChipDebug) {
        adapterVid_ = vid;
        adapterPid_ = pid;
    }
    link_->Connect(kind);
    return kind;
}

void DebugSession::ConnectIceAtStart(bool interactive, bool restore, bool askRetry) {
    idecore::FrameState& s = host_->Settings();
    const bool wasConnecting = connecting_;
    connecting_ = true;
    if (run_.monitor.connected && (run_.monitor.running || run_.m_bAutoStep)) SendCommand(kCmdStop, false);
    run_.PollTargetStatus();
    if (!run_.monitor.connected) run_.PollTargetStatus();
    // A connection made is news, not a warning.
    constexpr uint32_t kConnected = plat::MB_OK | plat::MB_ICONINFORMATION;
    if (interactive && run_.monitor.connected) {
        const int32_t kind = Target() ? Target()->GetConnectionKind() : s.m_nConnectKind;
        if (ExecMode() == 0) {
            MessageId(38090, kConnected);
        } else {
            switch (kind) {
            case 0:
            case 1: MessageId(38091, kConnected, {kind + 1}); break;
            case 2: MessageId(38092, kConnected); break;
            case hw::kKindUsbIce:
                MessageId(38174, kConnected);
                HideTracePaneFor(kind);
                break;
            case hw::kKindOnChipDebug:
                MessageId(38175, kConnected, {link_->AdapterName(adapterVid_, adapterPid_)});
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
    while (interactive && askRetry && !run_.monitor.connected && ExecMode() == 1 && s.m_nConnectKind != 3) {
        const bool adapterAnswers =
            link_->OpenAdapter(adapterVid_, adapterPid_, kAdapterTimeoutMs) && link_->AdapterFirmware(&adapterFirmware_);
        // A damaged adapter table is the cause, named, where no adapter is looked for at all.
        const std::string& problem = CProbeflash::The().tableProblem;
        const int answer =
            adapterAnswers ? MessageId(85, kRetryCancel, {link_->AdapterName(adapterVid_, adapterPid_)})
            : problem.empty()
                ? MessageId(38062, kRetryCancel)
                : IdeMessageBox(Window(), (RunText(38062).empty() ? IdeString(38062) : RunText(38062)) + "\n" + problem,
                                kRetryCancel);
        if (answer != plat::IDRETRY) break;
        link_->CloseAdapter(kAdapterTimeoutMs);
        uint16_t vid = 0, pid = 0;
        if (link_->ProbeAdapter(&vid, &pid)) {
            adapterVid_ = vid;
            adapterPid_ = pid;
        }
        const int32_t kind = ChooseIceConnection();
        if (kind != s.m_nConnectKind && kind != 3) {
            s.m_nConnectKind = kind;
            bound_ = false;
            SelectExecMode(s.m_nExecMode);
        }
        run_.PollTargetStatus();
        HideTracePaneFor(s.m_nConnectKind);
    }
    hw::CMachine* m = Target();
    if (!run_.monitor.connected) {
        if (ExecMode() == 1 && restore) s.m_nConnectKind = remembered;
    } else if (m) {
        run_.HaltTarget();
        const int32_t kind = m->GetConnectionKind();
        hw::IceIdVersion identity{};
        m->ReadIdVersion(&identity);
        const uint16_t ev = static_cast<uint16_t>(identity.traceType | identity.traceVersion << 8);
        const std::vector<uint16_t>& listed = ChipAttributes().PcOverflowExceptions();
        pcOverflowOff_ = std::find(listed.begin(), listed.end(), ev) != listed.end();
        if (ExecMode() == 1 && kind == hw::kKindUsbIce) SettleUsbIceVoltage();
        // The classic ICE's resources are set up and the chip powered on; the simulator has none.
        if (ExecMode() == 1 && kind < hw::kKindUsbIce) {
            static const char kResources[15] = {0, 0, 0, 0, 0, 0, 0, '\xFF', '\xFF', '\xC0', 0, 0, 0, 0, 0};
            m->WriteResourceOption(15, kResources);
            m->PowerOnReset();
        }
        ShowProgramCounter(run_.Normalize(static_cast<uint32_t>(m->ReadPc())));
        PaneRefresh(debugger::kPaneAll, 0, false);
    }
    connecting_ = wasConnecting;
    PublishState();
}

void DebugSession::HideTracePaneFor(int32_t kind) {
    // The USB ICE and the adapter keep no trace list.
    if (kind != hw::kKindUsbIce && kind != hw::kKindOnChipDebug) return;
    if (QDockWidget* trace = services_.frame->Pane(cmd::kPaneTrace); trace && trace->isVisible()) trace->hide();
}

const shell::ToolChainChipAttributes& DebugSession::ChipAttributes() const {
    return shiftTimings ? *shiftTimings : shell::ToolChainChips();
}

void DebugSession::SettleUsbIceVoltage() {
    run_.PollTargetStatus();
    if (!run_.monitor.connected || !run_.monitor.running) return;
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
        run_.HaltTarget();
        run_.PollTargetStatus();
        if (!run_.monitor.running) return;
        v += 0.3;
        if (v > kMost) {
            link_->SetSystemVoltage(first);
            return;
        }
    }
}

int DebugSession::ApplyMtpTiming() {
    hw::CMachine* m = Target();
    if (!m || ExecMode() != 1 || m->GetConnectionKind() != hw::kKindOnChipDebug) return 0;
    const chipinfo::CChipInfo& chip = BuildChip();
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

std::string DebugSession::AdapterFirmwareFolder() const {
    return firmwareFolder.empty() ? plat::SelfExeDir() + "/QX8OCDSFW" : firmwareFolder;
}

chipinfo::CBodyInfo& DebugSession::Bodies() { return bodies ? *bodies : chipinfo::TheBodyInfo(); }

bool DebugSession::ProbeAdapter(uint16_t* vendor, uint16_t* product) {
    return link_ && link_->ProbeAdapter(vendor, product);
}

bool DebugSession::OpenAdapter(uint32_t timeoutMs) {
    return link_ && link_->OpenAdapter(adapterVid_, adapterPid_, timeoutMs);
}

std::string DebugSession::AdapterName() { return link_ ? link_->AdapterName(adapterVid_, adapterPid_) : std::string(); }

bool DebugSession::AdapterFirmware(uint16_t* version) { return link_ && link_->AdapterFirmware(version); }

void DebugSession::SetFillByte(uint8_t byte) {
    if (link_) link_->SetFillByte(byte);
}

bool DebugSession::HasEmulatedRomPageSize() { return link_ && link_->HasEmulatedRomPageSize(); }

void DebugSession::SetEmulatedRomPageSize(uint32_t size) {
    if (link_) link_->SetEmulatedRomPageSize(size);
}

hw::CMachine* DebugSession::Target() {
    // The object belongs to iceport, which makes a new one at every change of mode (a download
    // changes it too): asked for each time.
    hw::CMachine* m = bound_ ? link_->Machine() : nullptr;
    return m && wrapTarget ? wrapTarget(m) : m;
}

void DebugSession::RunStarting() {
    // Only the simulator engine is asked: an ICE's control codes reach its hardware.
    hw::CMachine* m = bound_ && ExecMode() == 0 ? link_->Machine() : nullptr;
    if (!m) return;
    hw::StopNoticeRecord notice{&DebugSession::StopNotice, this};
    // Asked at every run: the engine makes its object anew when it is loaded again.
    if (m->Control(hw::kControlStopNotice, &notice)) noticeTarget_ = m;
}

void DebugSession::WithdrawStopNotice() {
    // Only from the object still bound: an engine loaded anew took its notice with it.
    if (noticeTarget_ && bound_ && link_->Machine() == noticeTarget_) {
        hw::StopNoticeRecord none;
        noticeTarget_->Control(hw::kControlStopNotice, &none);
    }
    noticeTarget_ = nullptr;
}

void DebugSession::StopNotice(void* session) {
    // On the engine's run thread: the stop is shown on the window's.
    auto* s = static_cast<DebugSession*>(session);
    QMetaObject::invokeMethod(s, [s] { s->OnTargetStopped(); }, Qt::QueuedConnection);
}

void DebugSession::OnTargetStopped() {
    if (!alive_ || !monitorSwitch || connecting_ || host_->MonitorBusy() || !bound_) return;
    if (!run_.monitor.running && !run_.monitor.runStarted) return;
    // The notice of an earlier run that came in after the next run started: that one goes on.
    hw::CMachine* m = Target();
    if (!m || (m->ReadControlPort() & 0x04)) return;
    run_.PollTargetStatus();
    PublishState();
}

bool DebugSession::ProgramCodeEncoded() { return build::EncodeDllExists(BuildChip().m_sMcuName); }

void DebugSession::DecodeProgramCode(uint16_t* words, int count) {
    build::DecodeProgramCode(BuildChip().m_sMcuName, words, count);
}

void DebugSession::ConnectionLost() {
    StopLcdSimulator();
    for (const auto& lost : connectionLostHooks) lost();
}

void DebugSession::Reconnect() {
    // The target object stays bound: a step or a wait that noticed the loss still holds it. The
    // connection is read again as at start, without asking.
    if (connecting_) return;
    ConnectIceAtStart(false, false);
}

void DebugSession::RebindTarget() {
    bound_ = false;
    SelectExecMode(host_->Settings().m_nExecMode);
}

int32_t DebugSession::ConnectionKind() { return host_->Settings().m_nConnectKind; }
int32_t DebugSession::ExecMode() { return host_->Settings().m_nExecMode; }

debugger::RunChipFacts DebugSession::Chip() {
    const chipinfo::CChipInfo& c = BuildChip();
    debugger::RunChipFacts f;
    f.romStart = c.m_nRomStart;
    f.romEnd = c.m_nRomEnd > c.m_nRomStart ? c.m_nRomEnd : c.m_nRomStart + 0x0FFF;
    f.stackDepth = c.m_wStackDepth ? c.m_wStackDepth : 8;
    f.hasEvChip = c.m_nEvChipId[0] != 0xFFFF;
    for (const char* name : {"BP", "PBP"}) {
        uint16_t at = 0;
        if (f.bankRegister < 0 && c.FindWordByName(name, &at)) f.bankRegister = at;
    }
    f.hasLcd = c.m_bHasLcd != 0;
    // A range's ends count within its bank; the saved image spans every bank, as the target
    // addresses them (bank x 256 + offset).
    uint32_t top = 0;
    for (const auto& [bank, ranges] : c.m_RamMap)
        for (const auto& r : ranges)
            top = std::max<uint32_t>(top, bank * 256u + (r.end & 0xFFu) + 1u);
    if (top) f.ramBytes = std::min<uint32_t>(top, 65028);
    f.pcOverflowDetectionOff = pcOverflowOff_;
    return f;
}

bool DebugSession::InitLcdLink() {
    const chipinfo::CChipInfo& c = BuildChip();
    if (ConnectionKind() != hw::kKindUsbIce || ExecMode() == 0 || !c.m_bHasLcd) return true;
    uint16_t bank = 0, first = 0, last = 0;
    if (!c.FindFlaggedRamRange(&bank, &first, &last)) return false;
    // The chip file's LCD entry names the RAM bank and the ICE's capture area (the second value).
    return link_->InitLcd(uint8_t(c.m_wLcdParam), uint8_t(c.m_wLcdBank), uint8_t(first), uint8_t(last));
}

void DebugSession::DeInitLcdLink() {
    if (ConnectionKind() != hw::kKindUsbIce || ExecMode() == 0 || !BuildChip().m_bHasLcd) return;
    link_->DeInitLcd();
}

debugger::RunProjectOptions DebugSession::Project() {
    debugger::RunProjectOptions o;
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return o;
    o.present = true;
    o.isDefault = p->m_bDefault != 0;
    o.standAlone = p->m_bStandAlone != 0;
    o.enterDebugModeAfterBuild = p->m_bEnterDebugModeAfterBuild != 0;
    o.detectStackOverflow = p->m_bDetectStackOverflow != 0;
    o.ignoreChangeWhenDebugging = p->m_bIgnoreChangeWhenDebugging != 0;
    o.steppingCmd = p->m_nSteppingCmd;
    o.buildMode = p->m_nBuildMode;
    o.crossToolVendor = p->m_nCrossToolVendor;
    o.runToMainAfterBuild = p->m_bRunToMainAfterBuild != 0;
    return o;
}

void DebugSession::SetBuildOptions(bool standAlone, bool enterDebugModeAfterBuild) {
    if (project::CQXIdeProject* p = CurrentProject()) {
        p->m_bStandAlone = standAlone;
        p->m_bEnterDebugModeAfterBuild = enterDebugModeAfterBuild;
    }
}

debugger::CBreakpoint* DebugSession::Breakpoints() {
    project::CQXIdeProject* p = CurrentProject();
    return p ? &debugger::RecordsOf(*p).m_Breakpoint : nullptr;
}

debugger::CTraces* DebugSession::Traces() {
    project::CQXIdeProject* p = CurrentProject();
    return p ? &debugger::RecordsOf(*p).m_Traces : nullptr;
}

// ---------------------------------------------------------------- the frame

int DebugSession::MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args) {
    std::string text = RunText(id);
    if (text.empty()) text = IdeString(id);
    return IdeMessageBox(Window(), plat::FormatMessageText(text, args), flags);
}

void DebugSession::Beep() { QApplication::beep(); }

void DebugSession::SetStatusText(const std::string& text) { services_.statusBar->SetStatusText(QString::fromStdString(text)); }

void DebugSession::ShowResetIndicator(bool on) {
    host_->SetIndicatorText(cmd::kIndReset, on ? QStringLiteral("Reset") : QString());
}

void DebugSession::Build() { services_.window->RunCommand(kCmdBuild); }

bool DebugSession::CheckSourcesChanged() {
    return host_->AnySourceModified();
}

bool DebugSession::DownloadTask() {
    hw::CMachine* m = Target();
    project::CQXIdeProject* p = CurrentProject();
    if (!m || !p) return false;
    auto bytes = plat::ReadFileBytes(build::ExistingCase(p->GetOutputFilePath("TSK")));
    taskfile::Task task;
    if (!bytes || taskfile::Parse(*bytes, &task) != taskfile::Field::None) return false;
    return m->DownloadCode(static_cast<int32_t>(task.size / 2), task.image.data()) != 0;
}

void DebugSession::PaneRefresh(uint32_t mask, int32_t lParam, bool post) {
    if (!post) {
        OnPaneRefresh(mask, lParam);
        return;
    }
    // A refresh of every pane costs milliseconds: those asked for while one is still pending are
    // made in the same pass.
    const bool pending = pendingRefreshMask_ != 0;
    pendingRefreshMask_ |= mask;
    if (pending) return;
    QMetaObject::invokeMethod(
        this,
        [this, lParam] {
            const uint32_t all = pendingRefreshMask_;
            pendingRefreshMask_ = 0;
            OnPaneRefresh(all, lParam);
        },
        Qt::QueuedConnection);
}

void DebugSession::OnPaneRefresh(uint32_t mask, int32_t) {
    lastRefreshMask = mask;
    ++refreshCount;
    // The target may have changed its RAM since the panes last read it.
    memory_.MarkRamUnloaded();
    if (mask & debugger::kPaneStack) run_.ReadStack();
    if ((mask & debugger::kPaneCycleCount) && cycleCount_) cycleCount_->UpdateControls();
    for (const auto& [bits, refresh] : refreshers_)
        if (mask & bits) refresh();
    PublishState();
}

debugger::WatchContext& DebugSession::Watch() {
    hw::CMachine* target = Target();
    const chipinfo::CChipInfo& chip = BuildChip();
    const debugger::RunChipFacts facts = Chip();
    // Another project's chip may bind the same target object: its images are sized anew.
    if (!memoryMade_ || target != memoryTarget_ || chip.m_sMcuName != memoryChip_) {
        int banks = 0;
        for (const auto& [bank, ranges] : chip.m_RamMap) banks = std::max<int>(banks, bank);
        memory_.Create(target, banks, static_cast<int>(facts.romEnd + 1), facts.stackDepth);
        // A chip whose code is stored encoded: the ROM cache holds the decoded words.
        memory_.SetDecoder(build::ProgramCodeDecoder(chip.m_sMcuName));
        memory_.SetReadRepeat(chip.m_nRegisterLayout);
        memoryTarget_ = target;
        memoryChip_ = chip.m_sMcuName;
        memoryMade_ = true;
    }
    watch_.info = &info_;
    watch_.memory = &memory_;
    watch_.pcSourcePath = run_.m_strPcSourcePath;
    watch_.stoppedPc = run_.m_wStoppedPc;
    if (project::CQXIdeProject* p = CurrentProject()) {
        watch_.crossToolVendor = p->m_nCrossToolVendor;
        watch_.displayHexValue = p->m_bDisplayHexValue;
    }
    watch_.isRamCell = [&chip](uint16_t bank, uint8_t offset) { return chip.IsInRamBank(bank, offset); };
    watch_.isRegister = [&chip](uint16_t address) { return !chip.GetRegNameByAddr(address).empty(); };
    watch_.romFirst = facts.romStart;
    watch_.romLast = facts.romEnd;
    return watch_;
}

void DebugSession::AddPaneRefresher(uint32_t mask, std::function<void()> refresh) {
    refreshers_.emplace_back(mask, std::move(refresh));
}

bool DebugSession::GotoSourceLine(const std::string& path, int line, bool) {
    return host_->ShowCurrentLine(path, line);
}

void DebugSession::ClearLineMarksAll(uint32_t flags) {
    host_->ClearLineMarks(flags);
}

void DebugSession::ClearLineMarksOf(const std::string& path) {
    host_->ClearLineMarksOf(path, editor::LineMarkCurrent);
}

bool DebugSession::MarkBreakLine(const std::string& path, int, int line) {
    return host_->AddLineMark(path, editor::LineMarkBreakpoint, line);
}

void DebugSession::ClearBreakLine(const std::string& path, int line) {
    host_->RemoveLineMark(path, editor::LineMarkBreakpoint, line);
}

bool DebugSession::FileExists(const std::string& path) { return plat::FileExists(path); }

std::optional<int> DebugSession::CurrentMarkLine(const std::string& path) {
    return host_->LineWithMark(path, editor::LineMarkCurrent);
}

void DebugSession::CaretLine(std::string* path, int* line) {
    host_->CaretLine(path, line);
}

void DebugSession::ShowProgramCounter(uint16_t pc) {
    if (!run_.monitor.connected) return;
    // The address of the instruction that runs next, as Disassembly marks it.
    host_->SetIndicatorText(cmd::kIndPc, QString::fromStdString(plat::StrPrintf("PC=%04XH", pc)));
}

void DebugSession::ClearProgramCounter() { host_->SetIndicatorText(cmd::kIndPc, QString()); }

void DebugSession::ResetTrace() {
    ClearRecordedTrace();
    if (onTraceReset) {
        onTraceReset();
        return;
    }
    if (hw::CMachine* m = Target()) {
        m->ClearTraceCounter();
        m->ClearTraceRecordPoint();
    }
}

uint32_t DebugSession::TraceCapacity() {
    if (run_.UsbIceEmulation()) return 16384;
    debugger::CTraces* t = Traces();
    return (uint32_t(t ? t->m_byDepth : 0) + 1) * 2048;
}

DebugSession::TraceTake DebugSession::TakeTraceRecords() {
    TraceTake take;
    take.capacity = TraceCapacity();
    hw::CMachine* m = Target();
    if (!m || !run_.m_bInDebugMode || !run_.monitor.connected || run_.monitor.running) return take;
    uint16_t pointer = 0;
    m->ReadTracePointers(&take.counter, &pointer);
    recorded_.counter = take.counter;
    if (pointer == 0) return take;
    const uint32_t capacity = take.capacity;
    hw::IceConnectStatus status{};
    m->ReadConnectStatus(&status);
    take.wrapped = status.traceStatus & 1;
    // The USB ICE in emulation records the program counter alone, two bytes a record.
    const bool pcOnly = run_.UsbIceEmulation();
    const size_t stride = pcOnly ? 2 : hw::kTraceRecordSize;
    std::vector<char> image(size_t(capacity) * stride);
    size_t filled = 0;
    auto read = [&](uint32_t start, uint32_t count) {
        if (count == 0 || start >= capacity) return;
        count = std::min(count, capacity - start);
        m->ReadTraceRecords(int32_t(start), int32_t(count), image.data() + filled * stride);
        filled += count;
    };
    if (take.wrapped) {
        read(pointer, capacity - pointer);
        read(0, pointer);
    } else {
        read(0, std::min<uint32_t>(pointer, capacity));
    }
    m->ClearTraceRecordPoint();
    take.records.resize(filled);
    for (size_t i = 0; i < filled; ++i) {
        take.records[i] = {};
        std::memcpy(take.records[i].data(), image.data() + i * stride, stride);
    }
    // A wrapped buffer is the whole trace; otherwise the records go on from where the last ended.
    if (recorded_.ring.size() != capacity || take.wrapped) {
        const uint16_t counter = recorded_.counter;
        recorded_ = {};
        recorded_.ring.resize(capacity);
        recorded_.counter = counter;
    }
    for (const TraceRecord& r : take.records) {
        recorded_.ring[recorded_.next] = r;
        if (++recorded_.next == capacity) {
            recorded_.next = 0;
            recorded_.wrapped = true;
        }
    }
    if (onTraceTaken) onTraceTaken(take);
    return take;
}

void DebugSession::PumpOneMessage() { QApplication::processEvents(QEventLoop::AllEvents, 1); }
void DebugSession::PumpMessages() { QApplication::processEvents(QEventLoop::AllEvents, 20); }

uint32_t DebugSession::TickCount() { return host_->TickCount(); }

void DebugSession::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void DebugSession::WaitCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool DebugSession::StartAutoStepTimer(uint32_t ms) {
    autoStepTimer_.start(static_cast<int>(ms));
    if (!autoStepTimer_.isActive()) return false;
    if (!stepSpeed_) {
        stepSpeed_ = new CStepSpeedDialog(
            Window(), [this](uint32_t period) { autoStepTimer_.start(static_cast<int>(period)); },
            [this] { SendCommand(kCmdStop, true); });
        stepSpeed_->setAttribute(Qt::WA_DeleteOnClose);
        stepSpeed_->show();
    }
    return true;
}

void DebugSession::StopAutoStepTimer() {
    autoStepTimer_.stop();
    if (stepSpeed_) {
        stepSpeed_->hide();
        stepSpeed_->deleteLater();
        stepSpeed_ = nullptr;
    }
}

void DebugSession::OnDebugBreakpoints() {
    project::CQXIdeProject* p = CurrentProject();
    debugger::CBreakpoint* list = Breakpoints();
    if (!p || !list) return;
    std::string file;
    int line = -1;
    CaretLine(&file, &line);
    // Breaks on lines that editing moved follow their lines first.
    for (const auto& [path, lines] : host_->MarkedLines(editor::LineMarkBreakpoint)) {
        if (p->m_bDefault || p->FindSourceFile(path, nullptr, false) == 0) continue;
        debugger::RemapLineBreaks(*p, path, lines);
    }
    BreakDialogHost h;
    h.frameKind = ConnectionKind();
    h.execMode = ExecMode();
    hw::CMachine* m = Target();
    h.targetKind = m ? m->GetConnectionKind() : 0;
    h.workspaceFile = p->GetFilePath();
    h.openLineCount = [this](const std::string& path) { return host_->OpenLineCount(path); };
    CBreakDialog dlg(std::move(h), Window());
    dlg.m_sCurrentFile = file;
    dlg.m_nCurrentLine = line > 0 ? line : 1;
    dlg.m_breakpoints.CopyFrom(*list);
    dlg.Init();
    if (onBreakDialog) onBreakDialog(dlg);
    if (dlg.exec() == QDialog::Accepted) {
        list->CopyFrom(dlg.m_breakpoints);
        run_.MarkBreakLines();
        if (run_.m_bDebugReady) run_.ApplyBreakpoints(*list, true);
        p->m_bModified = 1;
    }
    host_->FocusSource(file);
    PublishState();
}

void DebugSession::OnDebugTrace() {
    debugger::CTraces* trace = Traces();
    if (!trace) return;
    std::string file;
    int line = -1;
    CaretLine(&file, &line);
    CTraceConditionDialog dlg(Window());
    dlg.m_nCurrentLine = line > 0 ? line : 1;
    dlg.m_sCurrentFile = file;
    dlg.m_nTraceMode = trace->m_wTraceMode;
    dlg.m_nTriggerMode = trace->m_wTriggerMode;
    dlg.m_nLoopCount = trace->m_wLoopCount;
    dlg.m_nForwardRate = trace->m_wForwardRate;
    dlg.m_nDepth = trace->m_byDepth;
    dlg.m_sCondA = trace->m_condA.Format();
    dlg.m_sCondB = trace->m_condB.Format();
    trace->m_qualify.SaveStrings(dlg.m_qualifyTexts);
    dlg.Init();
    if (onTraceDialog) onTraceDialog(dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    trace->m_wTraceMode = static_cast<uint16_t>(dlg.m_nTraceMode);
    trace->m_wTriggerMode = static_cast<uint16_t>(dlg.m_nTriggerMode < 0 ? 0 : dlg.m_nTriggerMode);
    trace->m_wLoopCount = static_cast<uint16_t>(dlg.m_nLoopCount);
    trace->m_wForwardRate = static_cast<uint16_t>(dlg.m_nForwardRate);
    // An empty condition text leaves the condition as it was.
    trace->m_condA.ParseText(dlg.m_sCondA);
    trace->m_condB.ParseText(dlg.m_sCondB);
    trace->m_qualify.LoadStrings(dlg.m_qualifyTexts);
    if (project::CQXIdeProject* p = CurrentProject()) p->m_bModified = 1;
    if (run_.m_bDebugReady) {
        run_.ApplyTraceCondition(*trace);
        ResetTrace();
        PaneRefresh(debugger::kPaneTrace, 0, true);
    }
}

void DebugSession::OnDebugCommandMode() {
    if (plat::Hwnd console = plat::FindChannelWindow(shell::console::kConsoleWindowClass, "")) {
        plat::SendCopyData(console, 0, shell::console::AnswerDwData(shell::console::kAnsClose), {}, nullptr, 3000);
        return;
    }
    const std::string program = "dbgconsole.exe";
    const std::string found = build::SearchAlongQxbin(program);
    if (found.empty()) {
        services_.output->AppendOutputText(build::FormatBuildErrorText(1001, program));
        return;
    }
    project::CQXIdeProject* p = CurrentProject();
    std::vector<std::string> args = {found};
    const std::string hide = plat::StrPrintf("/HIDE=%08X", static_cast<unsigned>(host_->ChannelHandle()));
    if (!p || plat::IEquals(p->m_sProjectName, "HIDEPRJ32"))
        args.push_back(hide);
    else
        args.insert(args.end(), {"/Prj=" + p->m_sProjectDirectory + "/" + p->m_sProjectName, hide});
    if (!plat::StartDetached(args)) services_.output->AppendOutputText(build::FormatBuildErrorText(1002, found));
}

void DebugSession::ToggleCycleCount() {
    idecore::FrameState& s = host_->Settings();
    if (cycleCount_) {
        cycleCount_->hide();
        cycleCount_->deleteLater();
        cycleCount_ = nullptr;
    } else {
        CycleCountHost h;
        h.target = [this] { return Target(); };
        h.connected = [this] { return run_.monitor.connected; };
        h.frameKind = [this] { return ConnectionKind(); };
        h.execMode = [this] { return ExecMode(); };
        h.clocksPerCycle = [this] { return static_cast<int>(BuildChip().m_byCpuSysClk); };
        h.base = &cycleCountBase_;
        h.toggleOff = [this] { ToggleCycleCount(); };
        cycleCount_ = new CCycleCountDlg(std::move(h), Window());
        cycleCount_->show();
    }
    s.cycleCountOpen = cycleCount_ != nullptr;
    services_.frame->UpdateCommandUi();
}

void DebugSession::ResetCycleCount() {
    if (cycleCount_) cycleCount_->OnReset();
}

void DebugSession::SendCommand(uint32_t id, bool post) {
    if (post)
        QMetaObject::invokeMethod(Window(), [w = services_.window, id] { w->RunCommand(id); }, Qt::QueuedConnection);
    else
        services_.window->RunCommand(id);
}

// ---------------------------------------------------------------- the build and the state

void DebugSession::OnBuildStarting() {
    EnsureTarget();
    if (bound_) run_.PollTargetStatus();
    run_.OnBuildStarting();
    for (const auto& forget : debugInfoForgetters) forget();
    info_.Clear();
    PublishState();
}

void DebugSession::OnBuildFinished(bool succeeded) {
    if (onBuildEnd) onBuildEnd(succeeded);
    project::CQXIdeProject* p = CurrentProject();
    if (!succeeded || !p) {
        if (debugger::CBreakpoint* list = Breakpoints()) run_.ApplyBreakpoints(*list, false);
        PublishState();
        return;
    }
    if (p->m_nBuildMode == 1) {
        PaneRefresh(debugger::kPaneRam | debugger::kPaneRom, 0, true);
    } else {
        services_.output->AppendOutputText("Loading debug information...");
        std::string path = build::ExistingCase(p->GetOutputFilePath("DBG"));
        for (const auto& forget : debugInfoForgetters) forget();
        if (!plat::FileExists(path) || info_.Load(path) != 0) {
            services_.output->AppendOutputText(build::FormatBuildErrorText(1009, path));
            info_.Clear();
        }
    }
    memory_.InvalidateRomCache();
    // The download of the build may have made a new target object: the monitor asks again.
    if (bound_) run_.PollTargetStatus();
    run_.OnBuildSucceeded();
    PublishState();
}

void DebugSession::ArmChangedBreakpoints() {
    debugger::CBreakpoint* list = Breakpoints();
    // The target may have lost them since (a build that failed, a question that disabled one
    // which was then set again): the run control knows what it holds.
    if (!list || run_.BreaksInPlace(*list)) return;
    run_.MarkBreakLines();
    if (run_.m_bDebugReady) run_.ApplyBreakpoints(*list, true);
}

void DebugSession::PublishState() {
    idecore::FrameState& s = host_->Settings();
    publishedKind_ = s.m_nConnectKind;
    const debugger::CRunControl& r = run_;
    s.monitor.m_bConnected = r.monitor.connected;
    s.monitor.m_bRunning = r.monitor.running;
    s.monitor.m_nUcStatus = r.monitor.ucStatus;
    s.monitor.m_bPortBit3 = r.monitor.traceRunning;
    s.monitor.coreVersion = r.monitor.coreVersion;
    s.m_bAutoStep = r.m_bAutoStep;
    s.m_bDebugReady = r.m_bDebugReady;
    s.m_bInDebugMode = r.m_bInDebugMode;
    s.m_bDebugMode = r.m_bInDebugMode;
    s.m_nStackLevel = r.m_nStackLevel;
    // No device arrival or removal notices come here: the adapter that answers counts as attached
    // and dealt with, and one that stops answering as removed. An offered firmware change stays.
    if (s.m_nConnectKind == hw::kKindOnChipDebug) {
        if (r.monitor.connected && s.m_nConnectState == 0) s.m_nConnectState = 2;
        if (!r.monitor.connected && s.m_nConnectState == 2) s.m_nConnectState = 0;
    }
    if (hw::CMachine* m = const_cast<DebugSession*>(this)->Target()) s.debugTargetKind = m->GetConnectionKind();
    if (project::CQXIdeProject* p = CurrentProject()) {
        s.m_bStandAlone = p->m_bStandAlone;
        s.m_nBuildMode = p->m_nBuildMode;
    }
    services_.frame->UpdateCommandUi();
}

} // namespace shellapp
