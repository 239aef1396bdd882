#include "debuggerfeature/debugsession.h"

#include <algorithm>
#include <string>
#include <vector>

#include "builddriver/buildenv.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"
#include "project/project.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"

namespace shellapp {

namespace {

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
      console_(std::make_unique<shell::console::ConsoleLink>(*consoleHost_)) {
    setObjectName("DebugSession");
    monitor_.StartTimer();
    host_->Settings().m_nExecMode = connection_.ReadExecModeSetting();
    monitor_.WatchDevices();
}

DebugSession::~DebugSession() {
    alive_ = false;
    if (hw::CMachine* m = Target()) m->StopEmulation();
    monitor_.WithdrawStopNotice();
    // The frame is gone by now: the kind it last published is stored.
    connection_.WriteConnectionSetting(publishedKind_, run_.monitor.connected);
    connection_.CloseLink();
}

void DebugSession::SetIceLink(std::unique_ptr<IceLink> link) {
    monitor_.WithdrawStopNotice();
    connection_.SetIceLink(std::move(link));
    watches_.Forget();
}

DebugSession* DebugSession::Of(const QObject* window) {
    return window ? window->findChild<DebugSession*>("DebugSession", Qt::FindDirectChildrenOnly) : nullptr;
}

project::CQXIdeProject* DebugSession::CurrentProject() {
    return services_.projects ? services_.projects->CurrentProject() : nullptr;
}

const chipinfo::CChipInfo& DebugSession::BuildChip() { return services_.buildState->BuildChip(); }

QWidget* DebugSession::Window() { return services_.window ? services_.window->Window() : nullptr; }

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
    f.pcOverflowDetectionOff = connection_.PcOverflowOff();
    return f;
}

int DebugSession::MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args) {
    std::string text = RunText(id);
    if (text.empty()) text = IdeString(id);
    return IdeMessageBox(Window(), plat::FormatMessageText(text, args), flags);
}

void DebugSession::SendCommand(uint32_t id, bool post) {
    if (post)
        QMetaObject::invokeMethod(
            Window(), [w = services_.window, id] { w->RunCommand(id); }, Qt::QueuedConnection);
    else
        services_.window->RunCommand(id);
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

void DebugSession::OnBuildStarting() {
    connection_.EnsureTarget();
    if (connection_.Bound()) run_.PollTargetStatus();
    run_.OnBuildStarting();
    for (const auto& forget : panes_.debugInfoForgetters) forget();
    for (const auto& hook : panes_.buildStartHooks) hook();
    info_.Clear();
    PublishState();
}

void DebugSession::OnBuildFinished(bool succeeded) {
    if (panes_.onBuildEnd) panes_.onBuildEnd(succeeded);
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
        for (const auto& forget : panes_.debugInfoForgetters) forget();
        if (!plat::FileExists(path) || info_.Load(path) != 0) {
            services_.output->AppendOutputText(build::FormatBuildErrorText(1009, path));
            info_.Clear();
        }
    }
    watches_.Memory().InvalidateRomCache();
    // The download of the build may have made a new target object: the monitor asks again.
    if (connection_.Bound()) run_.PollTargetStatus();
    run_.OnBuildSucceeded();
    PublishState();
}

void DebugSession::OnFileCompiled() {
    // The lines the program stood and stepped on are the old program's: their marks go with the
    // translated file's messages.
    runHost_.ClearLineMarksAll(debugger::kLineCurrent | debugger::kLineStepMark);
    panes_.ResetProgramPane();
    panes_.ResetDisassemblyPane();
    if (run_.monitor.connected)
        if (debugger::CBreakpoint* list = Breakpoints()) run_.ApplyBreakpoints(*list, true);
    PublishState();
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
    if (hw::CMachine* m = Target()) s.debugTargetKind = m->GetConnectionKind();
    if (project::CQXIdeProject* p = CurrentProject()) {
        s.m_bStandAlone = p->m_bStandAlone;
        s.m_nBuildMode = p->m_nBuildMode;
    }
    services_.frame->UpdateCommandUi();
}


} // namespace shellapp
