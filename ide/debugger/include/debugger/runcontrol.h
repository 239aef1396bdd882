// Run control of the debug target: the Debug menu's Go, Run and Jump to Cursor, Stop, Stop
// Debugging, Reset, Power on Reset, auto step, the source-level steps (Step Into, Step Over, Step
// Out, Instruction Step), the target status poll and what its reports set off, the temporary
// break and the arming of the project's breakpoints and trace settings. It reaches the target
// only through the debug-target object and everything else through its host, so that it runs the
// same under the IDE's main frame and in tests without a screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debugger/breakmodel.h"
#include "machine/iceport.h"
#include "machine/machine.h"
#include "platform/strings.h"
#include "platform/sync.h"

namespace debugger {

class CDebugInfo;

// Results of the step loops.
inline constexpr int kStepDone = 0;
inline constexpr int kStepStopped = 4;       // Stop while a step over waited for its break
inline constexpr int kStepNoPc = 5;          // the stopped address could not be read
inline constexpr int kStepStackOverflow = 6;

// Pane-refresh mask bits.
inline constexpr uint32_t kPaneRegisters = 0x0001, kPaneRam = 0x0002, kPaneRom = 0x0004, kPaneTrace = 0x0008,
                          kPaneWatch = 0x0010, kPaneStack = 0x0020, kPaneProgram = 0x0040, kPaneCycleCount = 0x0080,
                          kPaneVariables = 0x0400, kPaneDisassembly = 0x0800, kPaneAll = 0x1FFF;

// Line flags of the source views that run control sets and clears.
inline constexpr uint32_t kLineCurrent = 0x10000, kLineBreak = 0x20000, kLineStepMark = 0x400000;

// Status-monitor report codes.
inline constexpr int kMonitorLost = 2, kMonitorBack = 3, kMonitorStatus = 6, kMonitorRunning = 7,
                     kMonitorKind = 9, kMonitorPause = 10, kMonitorResetLine = 11;

// The auto-step timer.
inline constexpr int kAutoStepTimer = 59163;

// The address at which a target stands whose counter reads `raw` (the counter runs one ahead and
// counts in its low 13 bits), for a ROM of `romSize` words.
uint16_t NormalizeProgramCounter(uint32_t raw, uint32_t romSize);

// The counter a target reports while it stands at `address` (what NormalizeProgramCounter turns
// back): address + 1 within its 8 K page. The debugger shows the address itself everywhere.
uint16_t NextProgramCounter(uint16_t address, uint32_t romSize);

// The texts of run control's messages, by string id.
const plat::StringTable& RunControlStrings();

// Keeps the first `limit` enabled breaks of the list enabled and disables the later ones.
void LimitEnabledBreaks(CBreakpoint& list, int limit);

// The chip facts run control needs.
struct RunChipFacts {
    uint32_t romStart = 0, romEnd = 0x0FFF;
    uint16_t stackDepth = 8;
    bool hasEvChip = false;
    int32_t bankRegister = -1;        // RAM address of "BP" (else "PBP"); -1 none
    bool fullWidthBankRegister = false;
    bool softResetAfterPowerOn = false;
    bool hasLcd = false;
    uint32_t ramBytes = 256;  // the data memory saved around a rebuild
    bool pcOverflowDetectionOff = false;  // the connected EV cannot detect PC overflow
    uint32_t RomSize() const { return romEnd - romStart + 1; }
};

// The options of the active project that run control reads.
struct RunProjectOptions {
    bool present = false;  // a project is open
    bool isDefault = true;
    bool standAlone = false;
    bool enterDebugModeAfterBuild = true;
    bool detectStackOverflow = true;
    bool ignoreChangeWhenDebugging = false;
    uint16_t steppingCmd = 0;
    uint16_t buildMode = 0;
    int32_t crossToolVendor = 2;
    bool runToMainAfterBuild = false;
};

// The tool chain whose projects run to main after a build and a Reset: the GCC-based compiler.
inline constexpr int32_t kRunToMainToolChain = 3;

// What the status monitor knows of the target.
struct TargetMonitor {
    bool connected = false;
    bool running = false;
    bool runStarted = false;  // set by Go and Run to Cursor, cleared when the halt was seen
    bool paused = false;
    uint8_t ucStatus = 0;
    uint8_t coreVersion = 0;
    uint8_t controlPort = 0;
    bool traceRunning = false;
};

// Everything outside the target: the frame's windows, the build, the clock and the messages.
class RunControlHost {
public:
    virtual ~RunControlHost() = default;
    // The debug-target object (null when none is bound) and the debug information.
    virtual hw::CMachine* Target() = 0;
    virtual const CDebugInfo* DebugInfo() = 0;
    virtual RunChipFacts Chip() = 0;
    virtual RunProjectOptions Project() = 0;
    // The project's stand-alone and enter-debug-mode-after-build options, set by Go around its build.
    virtual void SetBuildOptions(bool standAlone, bool enterDebugModeAfterBuild) = 0;
    // The project's breakpoint list and trace settings; null without a project.
    virtual CBreakpoint* Breakpoints() = 0;
    virtual CTraces* Traces() = 0;
    // iceport's connection kind and the execution mode (1 emulation, 0 simulation).
    virtual int32_t ConnectionKind() = 0;
    virtual int32_t ExecMode() = 0;

    // A message by string id with the message-box flags; the answer (IDOK, IDYES ...).
    virtual int MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args = {}) = 0;
    virtual void Beep() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The status bar's "Reset" indicator shown or emptied.
    virtual void ShowResetIndicator(bool on) = 0;

    // Sends the Build command and returns when the build has ended.
    virtual void Build() = 0;
    // A build is needed before a run: a source changed since the last build.
    virtual bool CheckSourcesChanged() = 0;
    // Downloads the task file into the target; false when it could not.
    virtual bool DownloadTask() = 0;

    // The pane-refresh message: sent (post false) or posted.
    virtual void PaneRefresh(uint32_t mask, int32_t lParam, bool post) = 0;
    // Opens the file at the line (from 1) and marks it as the current line; false when it could not.
    virtual bool GotoSourceLine(const std::string& path, int line, bool autoStepOff) = 0;
    virtual void ClearLineMarksAll(uint32_t flags) = 0;
    virtual void ClearLineMarksOf(const std::string& path) = 0;
    // Sets the breakpoint mark on a line (from 1) of an open source view; false when not open.
    virtual bool MarkBreakLine(const std::string& path, int position, int line) = 0;
    virtual void ClearBreakLine(const std::string& path, int line) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // The line (from 1) that carries the current-line mark in the file's open view, 0 when none;
    // nullopt when the file is not open.
    virtual std::optional<int> CurrentMarkLine(const std::string& path) = 0;
    // The active source view's file and caret line (from 1; -1 when there is none).
    virtual void CaretLine(std::string* path, int* line) = 0;
    virtual void ShowProgramCounter(uint16_t pc) = 0;
    // The status bar's program counter emptied: no program is stopped anywhere.
    virtual void ClearProgramCounter() {}
    virtual void RefreshRamViews() = 0;
    virtual void ClearMessageSlots() = 0;
    virtual void ResetTrace() = 0;
    // The program pane's listing, file and places emptied (debugging has ended).
    virtual void ResetProgramPane() {}
    virtual void RefreshAfterDownload() = 0;
    // After the build's download on an on-chip debug connection: the program memory images take
    // the words the target kept of the download instead of reading them back.
    virtual void VerifyRomCache() {}
    // The USB ICE's capture of a chip's LCD memory, for the LCD simulator: opened when debugging
    // starts (false when the chip names no LCD memory), closed when it ends. Other targets have none.
    virtual bool InitLcdLink() { return true; }
    virtual void DeInitLcdLink() {}
    // The connection was lost: the LCD simulator stops its refresh and the RAM views' cached
    // banks no longer hold the target's bytes.
    virtual void ConnectionLost() = 0;
    // The connection was lost or came back: connect again; the kind changed: bind the target again.
    virtual void Reconnect() = 0;
    virtual void RebindTarget() = 0;

    // Takes and dispatches at most one pending window message; all of them.
    virtual void PumpOneMessage() = 0;
    virtual void PumpMessages() = 0;
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual void WaitCursor(bool on) = 0;
    // False once the frame is closing: the loops end.
    virtual bool FrameAlive() = 0;

    // The auto-step timer and its step-speed dialog; a command sent to the frame.
    virtual bool StartAutoStepTimer(uint32_t ms) = 0;
    virtual void StopAutoStepTimer() = 0;
    virtual void SendCommand(uint32_t id, bool post) = 0;
    // The cycle-count dialog, when open, starts its count again (after a target reset).
    virtual void ResetCycleCount() {}
    // The status monitor saw a run end (the target halted by a break, Stop or the program).
    virtual void RunEnded() {}
    // A run of the target starts: a host that can be told of its end asks the target for that.
    virtual void RunStarting() {}
    // A status poll found the target answering where the last one did not.
    virtual void EmulatorPresent() {}
    // A line of the debugger output (standard error without a debugger).
    virtual void DebugOutput(const std::string& text) { plat::DebugOutput(text); }
    // The chip keeps its program code encoded (its encoder library is there): words the IDE
    // makes for the target go through the library's decoding first.
    virtual bool ProgramCodeEncoded() { return false; }
    virtual void DecodeProgramCode(uint16_t* /*words*/, int /*count*/) {}
};

class CRunControl {
public:
    explicit CRunControl(RunControlHost& host) : host_(host) {}

    // The Debug menu.
    void OnDebugGo();
    void OnDebugRunToCursor();
    void OnDebugJumpToCursor();
    // The execution point dragged in a source view's margin onto a line (1 the first) of a file of
    // `lineCount` lines: the program counter goes to the line's code; a line without code says
    // "No debug information." and the lines below it are tried. False when no line had code.
    bool MoveExecutionPoint(const std::string& path, int line, int lineCount);
    // Whether a debug image is loaded whose debug information gives a line (from 0) of a file code.
    bool LineHasCode(const std::string& path, int line);
    void OnDebugStop();
    void OnStopDebugging();
    void OnDebugReset();
    void OnDebugPowerOnReset();
    void OnResetTrace() { host_.ResetTrace(); }
    void OnTraceStop();
    void OnDebugStepping();
    void OnAutoStepTick();
    // The step commands; their loop's result (the menu handlers do not look at it).
    int OnDebugStepInto();
    int OnDebugStepOver();
    int OnDebugStepOut();
    int OnInstructionStep();
    void OnRemoveAllBreakpoints();

    // The status monitor: one poll of the target (reports follow as OnMonitor), and the reports.
    void PollTargetStatus();
    void OnMonitor(int code, uint32_t value);

    // After a successful build: the new image may be debugged.
    void OnBuildSucceeded();
    // A build starts: the target stops and debug mode ends.
    void OnBuildStarting();
    // The program the build left, shown where the target stands (the first step after a build).
    void ShowProgramStart() { OnDebugStepInto(); }

    // Breakpoints and trace settings to the target.
    bool ApplyBreakpoints(CBreakpoint& list, bool toTarget);
    void ClearTargetBreaks();
    void LimitBreaksForTarget();
    void MarkBreakLines();
    // Whether the list is as the target and the line marks last took it: the breaks sent (or
    // only marked, before a build made them sendable) and not changed since, nor cleared on the
    // target. A run command sends the list again otherwise.
    bool BreaksInPlace(const CBreakpoint& list) const;
    void SetOcdsRunFlags();
    void ApplyTraceCondition(CTraces& trace);
    void ApplyTraceQualify(CBreakpoint& list);

    // The pieces the commands are made of.
    bool ConfirmRebuild(bool& needBuild);
    bool EnterDebugMode();
    void StopLcdLink();
    bool ResetTarget();
    bool PowerOnResetTarget();
    bool WaitResetPc(int32_t& pc, uint32_t messageId);
    void AfterReset(int32_t pc);
    void HaltTarget();
    // Starts the target running, its end to be told to the host where the target can.
    void StartRun(hw::CMachine& m);
    void RunToAddress(uint16_t address);
    // The address of main when the project runs to it after a build (its tool chain and option say
    // so, no build of Go is running) and the debug information knows it.
    bool GetRunToMainAddress(uint16_t& address);
    // Runs to the address and waits, taking window messages meanwhile, until the target stops.
    void RunToAddressAndWait(uint16_t address);
    void JumpToAddress(uint16_t address);
    void SelectRomPage(uint16_t page);
    void SetTempBreak(uint16_t address);
    void ClearTempBreak();
    bool WaitForHalt(uint16_t& pc, bool readPc);
    uint16_t Normalize(uint32_t raw) const;
    void ShowSourceLine(const std::string& path, int line);
    void ShowPcLine();
    bool IsStackOverflow();
    int StepIntoLine(bool instructionStep);
    int StepOverLine();
    int StepOut();
    // Reads the target's stack into the stack image; the number of return addresses in use.
    int32_t ReadStack();
    // Before a rebuild while debugging: the target's data memory and call stack, each return
    // address with its source line; after it the stack's return addresses are put back where
    // their lines now are.
    void SaveDebugState();
    void RestoreCallStack();

    // The state, with the names its readers know.
    bool m_bSourcesModified = false;
    bool m_bDebugReady = false;
    bool m_bInDebugMode = false;
    bool m_bAskRebuild = false;
    bool m_bBuilding = false;
    bool m_bGoBuild = false;
    bool m_bAutoStep = false;
    bool m_bStepLoop = false;
    bool m_bWaitingTempBreak = false;
    bool m_bStopRequested = false;
    uint16_t m_wRawPc = 0;
    uint16_t m_wStoppedPc = 0;
    int32_t m_nTempBreakAddr = -1;
    int32_t m_nStackLevel = -1;
    std::string m_strPcSourcePath;
    TargetMonitor monitor;
    // The return addresses of the last stack read.
    std::vector<uint16_t> stackImage;

    // The USB ICE in emulation.
    bool UsbIceEmulation() { return host_.ConnectionKind() == hw::kKindUsbIce && host_.ExecMode() == 1; }

private:
    int StepCommand(bool stepOver, bool instructionStep);
    void ReadStatus();
    int32_t TargetKind();
    bool StackOverflowCheck(bool stepInto, uint16_t* address, int* result);

    struct SavedLevel {
        uint16_t ret = 0;
        std::string path;
        uint32_t line = 0;
        uint16_t offset = 0;  // of the return address within its line's code
        bool hasLine = false;
    };

    RunControlHost& host_;
    bool autoStepBusy_ = false;
    std::vector<SavedLevel> savedStack_;
    int32_t savedStackPointer_ = -1;
    std::vector<uint8_t> ramImage_;  // saved at a stop on a source line, restored after a rebuild
    // The list's texts as the target and the marks last took them; none once the target's breaks
    // were cleared without the list sent after.
    std::optional<std::vector<std::string>> breaksInPlace_;
};

} // namespace debugger
