// The state that the main frame's commands are enabled, checked and titled by: plain values the
// frame gathers from its project, tools, target and windows, so that every enable rule is a
// function of it that runs without a screen.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace idecore {

// What the target monitor reports.
struct MonitorState {
    bool m_bConnected = false;
    bool m_bRunning = false;
    uint32_t m_nUcStatus = 0;
    bool m_bPortBit3 = false;
    uint8_t coreVersion = 0;
};

// What an enable rule says of its command.
struct CommandUi {
    bool enabled = true;
    std::optional<bool> checked;  // none: the check mark stays as it is
    std::optional<std::string> text;
    std::optional<bool> visible;  // none: shown or hidden as it is
    std::optional<std::string> prompt;  // the status bar's text while the item is pointed at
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
    // Run control: the last build may be debugged, the target is in debug mode, the return
    // addresses on its stack (-1 unknown); the project's stand-alone and build-mode options.
    int32_t m_bDebugReady = 0, m_bInDebugMode = 0, m_nStackLevel = -1, m_bStandAlone = 0, m_nBuildMode = 0;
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
    // The active source view: the cursor's line and character (from 1), overwrite mode, and what
    // it says of the commands it handles (none when no source view is active).
    int cursorLine = 1, cursorColumn = 1;
    // The output pane has the focus: the cursor fields are its cursor's.
    bool outputFocused = false;
    bool overwriteMode = false;
    std::map<uint32_t, CommandUi> viewCommands;
    // The keyboard's lock keys that are on: bit 0 Caps Lock, bit 1 Num Lock, bit 2 Scroll Lock.
    int lockKeys = 0;
};

// The target runs: connected and running, or auto stepping.
inline bool IsTargetBusy(const FrameState& s) { return (s.monitor.m_bConnected && s.monitor.m_bRunning) || s.m_bAutoStep; }

// The source views colour the debugger's line marks: the last build may be debugged, debug mode is
// on and the target stopped.
inline bool DebugColoursShown(const FrameState& s) { return s.m_bDebugReady && s.m_bDebugMode && !s.monitor.m_bRunning; }

// A build tool runs (a build script, the compiler or the assembler).
inline bool ToolsRunning(const FrameState& s) { return s.m_bWaitBuildScript || s.m_bWaitCompiler || s.m_bWaitAssembler; }

inline CommandUi Enabled(bool e) {
    CommandUi ui;
    ui.enabled = e;
    return ui;
}

} // namespace idecore
