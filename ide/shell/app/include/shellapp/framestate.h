// The state that the main frame's commands are enabled and checked by, the enable rules as
// functions of it, and the texts of the status bar's indicators.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shellapp {

// What the target monitor reports.
struct MonitorState {
    bool m_bConnected = false;
    bool m_bRunning = false;
    uint32_t m_nUcStatus = 0;
    bool m_bPortBit3 = false;
    uint8_t coreVersion = 0;
};

struct FrameState {
    MonitorState monitor;
    bool projectIsPlaceholder = true;   // the current project's m_bDefault
    std::string projectName;
    bool projectPartialLock = false;
    int32_t m_bWaitBuildScript = 0, m_bWaitCompiler = 0, m_bWaitAssembler = 0;
    int32_t m_bAutoStep = 0;
    bool searching = false;             // a find in files runs
    int32_t m_bDebugMode = 0;
    int32_t m_nConnectState = 0;
    int32_t m_nConnectKind = 3;
    int32_t m_nExecMode = 1;
    int32_t debugTargetKind = 0;        // the debug target's connection kind
    bool activeSourcePath = false;      // the active MDI child is a source-edit frame
    std::string activeDocumentPath;
    bool sourceDocumentOpen = false;
    bool activeMdiChild = false;
    bool fullScreen = false;
    bool lineNumbers = true;
    bool cycleCountOpen = false;
    int historySize = 0;
    int historyPos = -1;                // index of the current entry, -1 none
    bool ownBrand = true;
};

// The target runs: connected and running, or auto stepping.
bool IsTargetBusy(const FrameState& s);

struct CommandUi {
    bool enabled = true;
    std::optional<bool> checked;  // none: the check mark stays as it is
    std::optional<std::string> text;
};

// The frame's rule for a command; nullopt when the frame has none (the command keeps its state).
std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s);

// The text of an indicator of the status bar; nullopt for the indicators the frame leaves alone.
std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s);

} // namespace shellapp
