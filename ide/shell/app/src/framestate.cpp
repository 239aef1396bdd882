#include "shellapp/framestate.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/commands.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"

namespace shellapp {

bool IsTargetBusy(const FrameState& s) { return (s.monitor.m_bConnected && s.monitor.m_bRunning) || s.m_bAutoStep; }

namespace {

bool ToolsRunning(const FrameState& s) { return s.m_bWaitBuildScript || s.m_bWaitCompiler || s.m_bWaitAssembler; }

bool IsCompilableSource(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot);
    for (const char* e : {".C", ".ASM", ".AS", ".CD"})
        if (plat::IEquals(ext, e)) return true;
    return false;
}

CommandUi Enabled(bool e) {
    CommandUi ui;
    ui.enabled = e;
    return ui;
}

} // namespace

std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s) {
    using namespace cmd;
    const bool real = !s.projectIsPlaceholder;
    const bool busy = IsTargetBusy(s);
    const bool runningOrStepping = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bAutoStep);
    switch (id) {
    case kCompile:
        return Enabled(s.activeSourcePath && IsCompilableSource(s.activeDocumentPath) && real && !ToolsRunning(s) && !busy);
    case kBuild:
    case kRebuildAll:
    case kClean:
        return Enabled(real && !ToolsRunning(s) && !busy);
    case kNewProject:
    case kOpenProject:
        return Enabled(!runningOrStepping);
    case kCloseProject:
    case kOptionTableViewer:
    case kBackup:
    case kRestore:
        return Enabled(real && !runningOrStepping);
    case kEditProject:
        return Enabled(real && !s.m_bWaitBuildScript && !runningOrStepping);
    case kSaveProject:
    case kCloneProject:
    case kDeleteProject:
    case kConfigurationOptions:
        return Enabled(real);
    case kSaveToV6Project: {
        CommandUi ui = Enabled(real);
        std::string file = plat::ToUpperAscii(s.projectName + ".prj");
        ui.text = real ? plat::StrPrintf(IdeString(IDS_SAVE_V6).c_str(), file.c_str()) : IdeString(IDS_SAVE_V6_PLAIN);
        return ui;
    }
    case kImportConfigurationOptions:
        return Enabled(real && !s.projectPartialLock);
    case kSaveAll:
        return Enabled(s.sourceDocumentOpen || real);
    case kUpdateFirmware:
        return Enabled(s.m_nConnectState != 0);
    case kViewFullScreen: {
        CommandUi ui;
        ui.checked = !s.fullScreen;
        return ui;
    }
    case kViewLineNumbers: {
        CommandUi ui;
        ui.checked = s.lineNumbers;
        return ui;
    }
    case kViewCycleCount: {
        CommandUi ui = Enabled((s.m_nConnectKind == 4 && s.m_nExecMode == 1) || s.debugTargetKind == 5 ||
                               s.monitor.coreVersion != 0);
        ui.checked = s.cycleCountOpen;
        return ui;
    }
    case kWindowClose:
    case kWindowCloseAll:
        return Enabled(s.activeMdiChild);
    case kFindInFiles: {
        CommandUi ui = Enabled(!ToolsRunning(s));
        ui.checked = s.searching;
        return ui;
    }
    case kNavigateBack:
        return Enabled(s.historySize > 0 && s.historyPos > 0);
    case kNavigateForward:
        return Enabled(s.historySize > 0 && s.historyPos >= 0 && s.historyPos < s.historySize - 1);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s) {
    using namespace cmd;
    const bool connected = s.monitor.m_bConnected;
    switch (indicator) {
    case kIndLineCol:
        return plat::StrPrintf(IdeString(kIndLineCol).c_str(), 1, 1);
    case kIndConnection: {
        std::string text = "DISCONNECT";
        if (connected) {
            switch (s.m_nConnectKind) {
            case 0: text = "LPT1"; break;
            case 1: text = "LPT2"; break;
            case 2: text = "USB"; break;
            case 4: text = "Tracewell"; break;
            case 5: text = "Tapbridge"; break;
            default: break;
            }
        }
        return s.ownBrand ? text : BrandText(text);
    }
    case kIndExecMode:
        return IdeString(s.m_nExecMode == 1 ? kIndExecMode : IDS_SIMULATION);
    case kIndPowerDown:
        return connected && (s.monitor.m_nUcStatus & 0x80) ? IdeString(kIndPowerDown) : std::string();
    case kIndEmu:
        if (!connected || !s.monitor.m_bRunning) return std::string();
        return IdeString(s.m_nExecMode == 1 ? kIndEmu : IDS_SIM);
    case kIndTrace:
        return connected && s.monitor.m_bPortBit3 ? IdeString(kIndTrace) : std::string();
    default:
        return std::nullopt;
    }
}

} // namespace shellapp
