// The source-level steps: blocking loops of machine steps or temporary-break runs that pump the
// window messages between them and end where the counter stands on a source line.
#include <cstring>

#include "debugger/debuginfo.h"
#include "debugger/runcontrol.h"
#include "platform/msgbox.h"

namespace debugger {

namespace {

constexpr uint32_t kCmdStop = 32804;
constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;
// Code word looked for at the stopped address before a step; a match is passed to WaitForHalt as
// its second argument.
constexpr int32_t kHaltWord = 0x0002;
// A call instruction: the bits under kCallMask read kCallBits.
constexpr int32_t kCallMask = 0x3800, kCallBits = 0x2000;

} // namespace

// Mode 1 answers from the status already held in monitor, without a target access. Any other mode
// reads the target now, and no target counts as no overflow.
bool CRunControl::IsStackOverflow() {
    if (host_.ExecMode() == 1) return (monitor.ucStatus & 0x40) != 0;
    // The simulator's stack pointer stops at the depth, so a full stack and one that overflowed
    // read the same: the target's controller status tells them apart.
    hw::CMachine* m = host_.Target();
    return m && (m->ReadUcStatus() & 0x40) != 0;
}

// The check after each stop; true when it reported an overflow (result 6).
bool CRunControl::StackOverflowCheck(bool stepInto, uint16_t* address, int* result) {
    // The project setting is tested first, so the target status is not read when detection is off.
    if (!host_.Project().detectStackOverflow || !IsStackOverflow()) return false;
    hw::CMachine* m = host_.Target();
    // In this case the overflow is cleared by a reset and not reported: result stays as it was and
    // the step loop goes on. A Step Into also reads the counter again, so that the caller looks up
    // its source line at the address after the reset.
    if (UsbIceEmulation() && (monitor.controlPort & 0x02)) {
        m->SoftwareReset();
        if (stepInto) {
            m_wRawPc = static_cast<uint16_t>(m->ReadPc());
            *address = Normalize(m_wRawPc);
            m_wStoppedPc = *address;
        }
        return false;
    }
    if (m_bAutoStep) host_.SendCommand(kCmdStop, true);
    host_.Beep();
    host_.MessageId(38096, kInfo);
    *result = kStepStackOverflow;
    return true;
}

// Repeats machine steps until the counter has a line record whose source file exists; an
// instruction step leaves after the first one. Returns kStepNoPc without a target or when the halt
// is not reached.
int CRunControl::StepIntoLine(bool instructionStep) {
    hw::CMachine* m = host_.Target();
    if (!m) return kStepNoPc;
    SetOcdsRunFlags();
    const CDebugInfo* info = host_.DebugInfo();
    int result = kStepDone;
    std::string path;
    uint32_t line = 0;
    bool found = false;
    while (host_.FrameAlive() && result == kStepDone) {
        // Read before Step, because the question is about the instruction about to run, not the
        // one after it.
        const bool reread = m->ReadCode(m_wStoppedPc) == kHaltWord;
        uint16_t pc = static_cast<uint16_t>(m->Step());
        m_wRawPc = pc;
        host_.PumpOneMessage();
        if (!WaitForHalt(pc, reread)) {
            host_.MessageId(38058, kInfo);
            return kStepNoPc;
        }
        // An overflow sets result, which ends the loop, but the line lookup below still runs so
        // the views can show where the step stopped.
        StackOverflowCheck(true, &pc, &result);
        found = info && info->GetAddressLine(pc, path, line) && host_.FileExists(path);
        if (found || instructionStep) break;
    }
    host_.RefreshRamViews();
    host_.ShowProgramCounter(m_wStoppedPc);
    host_.PaneRefresh(kPaneAll, 1, true);
    if (found)
        ShowSourceLine(path, static_cast<int>(line) + 1);
    else
        host_.ClearLineMarksOf(m_strPcSourcePath);
    return result;
}

// Works like StepIntoLine, except that a call is run as a whole up to a temporary break behind it.
// The line lookup here does not ask whether the source file exists.
int CRunControl::StepOverLine() {
    hw::CMachine* m = host_.Target();
    if (!m) return kStepNoPc;
    SetOcdsRunFlags();
    const CDebugInfo* info = host_.DebugInfo();
    int result = kStepDone;
    std::string path;
    uint32_t line = 0;
    bool found = false;
    while (host_.FrameAlive() && result == kStepDone) {
        host_.PumpOneMessage();
        bool reread = false;
        uint16_t address = 0;
        // The mask keeps three bits of the instruction: 0x2123 gives 0x2000 and is a call, while
        // 0x2923 gives 0x2800 and is stepped normally.
        if ((m->ReadExecutingInstruction() & kCallMask) == kCallBits) {
            // The counter already points behind the call: the callee runs to its return.
            SetTempBreak(static_cast<uint16_t>(m->ReadPc()));
            StartRun(*m);
            m_bWaitingTempBreak = true;
            // Cleared before the wait loop, so that a request found after it was made while this
            // run was being pumped.
            m_bStopRequested = false;
            for (;;) {
                // WaitForHalt writes to its argument; a copy keeps m_wRawPc unchanged until the
                // counter is read after the loop.
                uint16_t ignored = m_wRawPc;
                bool halted = WaitForHalt(ignored, false);
                if (host_.Project().detectStackOverflow && IsStackOverflow()) {
                    if (UsbIceEmulation() && (monitor.controlPort & 0x02)) m->SoftwareReset();
                    // Leaves only the wait loop. An overflow still present is reported by
                    // StackOverflowCheck further down.
                    break;
                }
                // Messages must be handled while the callee runs, or a stop request could not get
                // through.
                host_.PumpMessages();
                if (halted || !host_.FrameAlive()) break;
            }
            m_bWaitingTempBreak = false;
            m_wRawPc = static_cast<uint16_t>(m->ReadPc());
            address = m_wRawPc;
            // Removed before the stop test, so the early return leaves no temporary break behind.
            ClearTempBreak();
            if (m_bStopRequested) {
                m_bStopRequested = false;
                return kStepStopped;
            }
        } else {
            reread = m->ReadCode(m_wStoppedPc) == kHaltWord;
            address = static_cast<uint16_t>(m->Step());
            m_wRawPc = address;
        }
        if (!WaitForHalt(address, reread)) {
            host_.MessageId(38058, kInfo);
            return kStepNoPc;
        }
        StackOverflowCheck(false, &address, &result);
        found = info && info->GetAddressLine(address, path, line);
        if (found) break;
    }
    host_.RefreshRamViews();
    if (found) ShowSourceLine(path, static_cast<int>(line) + 1);
    host_.ShowProgramCounter(m_wStoppedPc);
    host_.PaneRefresh(kPaneAll, 1, true);
    return result;
}

// Refreshes stackImage and m_nStackLevel and returns the level, the low byte of what the target
// reports. Entries are two bytes, low byte first: 0x34, 0x12 becomes 0x1234. Without a target the
// level is 0 and the image is all zeros.
int32_t CRunControl::ReadStack() {
    hw::CMachine* m = host_.Target();
    const int32_t depth = host_.Chip().stackDepth;
    std::vector<char> buffer(static_cast<size_t>(depth) * 2);
    const int32_t level = m ? m->ReadAllStack(depth, buffer.data()) & 0xFF : 0;
    m_nStackLevel = level;
    stackImage.assign(static_cast<size_t>(depth), 0xFFFF);
    for (int32_t i = 0; i < depth; ++i)
        stackImage[i] = static_cast<uint16_t>(static_cast<uint8_t>(buffer[2 * i]) |
                                              static_cast<uint8_t>(buffer[2 * i + 1]) << 8);
    return level;
}

int CRunControl::StepOut() {
    hw::CMachine* m = host_.Target();
    if (!m) return kStepNoPc;
    const int32_t depth = host_.Chip().stackDepth;
    const int32_t level = ReadStack();
    uint16_t ret = 0xFFFF;
    // The newest return address is at level - 1, so level 3 uses stackImage[2]. An empty stack
    // leaves 0xFFFF, and a level above the depth gives 0 instead of reading past the image.
    if (level >= 1) ret = level - 1 < depth ? stackImage[level - 1] : 0;
    SetTempBreak(ret);
    SetOcdsRunFlags();
    StartRun(*m);
    m_bWaitingTempBreak = true;
    m_bStopRequested = false;
    // No time limit: the user ends a runaway run with Stop.
    PollTargetStatus();
    // The poll before the loop brings monitor.running up to date; without it the loop could end on
    // a state from before the start.
    while (monitor.running && host_.FrameAlive()) {
        host_.PumpOneMessage();
        host_.Sleep(1);
        PollTargetStatus();
    }
    // Done before the halt is checked, so the failure return leaves no temporary break either.
    ClearTempBreak();
    m_bWaitingTempBreak = false;
    uint16_t address = 0;
    if (!WaitForHalt(address, true)) {
        host_.MessageId(38058, kInfo);
        return kStepNoPc;
    }
    m_wRawPc = NextProgramCounter(address, host_.Chip().RomSize());
    const CDebugInfo* info = host_.DebugInfo();
    std::string path;
    uint32_t line = 0;
    // If this lookup fails, the nested Step Over is accepted although m_bStepLoop is set, because
    // StepCommand turns away only a Step Into then.
    if (info && info->GetAddressLine(address, path, line)) {
        host_.RefreshRamViews();
        ShowSourceLine(path, static_cast<int>(line) + 1);
        host_.ShowProgramCounter(address);
        host_.PaneRefresh(kPaneAll, 1, true);
    } else {
        // Code without line records called it: on to the next line as a Step Over.
        OnDebugStepOver();
    }
    return kStepDone;
}

// Common path of the three step commands: rebuild if the sources changed, enter debug mode, put
// back the saved state after a rebuild, save the RAM, then step. A command that had to build or
// enter debug mode ends before the step itself.
int CRunControl::StepCommand(bool stepOver, bool instructionStep) {
    const bool stepInto = !stepOver && !instructionStep;
    if (monitor.connected && monitor.running) return kStepDone;
    // The step loops pump messages, so another Step Into can arrive while one is still at work.
    if (stepInto && m_bStepLoop) return kStepDone;
    bool needBuild = m_bSourcesModified || host_.CheckSourcesChanged();
    ConfirmRebuild(needBuild);
    if (needBuild && m_bAutoStep) {
        OnDebugStop();
        return kStepDone;
    }
    m_bSourcesModified = false;
    const CDebugInfo* info = host_.DebugInfo();
    std::string markFile;
    int markLine = 0;
    if (needBuild) {
        uint16_t pc = 0;
        std::string path;
        uint32_t line = 0;
        // The place is remembered as file and line, since a rebuild can move the code to other
        // addresses. It must be taken before Build, while the old debug information still fits the
        // counter.
        if (WaitForHalt(pc, true) && info && info->GetAddressLine(pc, path, line)) {
            std::optional<int> marked = host_.CurrentMarkLine(path);
            if (!marked) return kStepDone;
            markFile = path;
            markLine = *marked;
        }
    } else if (!stepInto) {
        host_.ClearMessageSlots();
    }
    // Both states are captured here because Build and EnterDebugMode below can change them.
    const bool hadImage = !ramImage_.empty();
    bool justEntered = !m_bInDebugMode;
    if (!m_bDebugReady || needBuild) {
        host_.Build();
        if (!m_bDebugReady) return kStepDone;
        justEntered = true;
    }
    EnterDebugMode();
    hw::CMachine* m = host_.Target();
    if (!m) return kStepNoPc;
    // Fetched again, as the pointer taken above dates from before the build.
    info = host_.DebugInfo();
    uint16_t restored = 0;
    if (hadImage && !ramImage_.empty() && markLine > 0 && info && host_.CurrentMarkLine(markFile) &&
        info->GetLineAddress(markFile, static_cast<uint32_t>(markLine - 1), 1, restored)) {
        m->DownloadRam(0, static_cast<int32_t>(ramImage_.size()), reinterpret_cast<const char*>(ramImage_.data()));
        RestoreCallStack();
        m_bInDebugMode = true;
        JumpToAddress(restored);
        m_wRawPc = NextProgramCounter(restored, host_.Chip().RomSize());
    }
    if (!stepInto) host_.ClearMessageSlots();
    uint16_t pc = 0;
    std::string path;
    uint32_t line = 0;
    // Saves the RAM before the step, for the restore after a later rebuild. It is taken only when
    // the target has halted at an address with a line record.
    if (WaitForHalt(pc, true) && info && info->GetAddressLine(pc, path, line)) {
        ramImage_.resize(host_.Chip().ramBytes);
        m->UploadRam(0, static_cast<int32_t>(ramImage_.size()), reinterpret_cast<char*>(ramImage_.data()));
    }
    // The first command after entering or rebuilding only brings the program to its place; the
    // next one steps.
    if (justEntered) return kStepDone;
    host_.WaitCursor(true);
    m_bStepLoop = true;
    int result = stepOver ? StepOverLine() : StepIntoLine(instructionStep);
    m_bStepLoop = false;
    host_.WaitCursor(false);
    return result;
}

int CRunControl::OnDebugStepInto() { return StepCommand(false, false); }
int CRunControl::OnDebugStepOver() { return StepCommand(true, false); }
int CRunControl::OnInstructionStep() { return StepCommand(false, true); }

int CRunControl::OnDebugStepOut() {
    if (monitor.connected && monitor.running) return kStepDone;
    bool needBuild = m_bSourcesModified || host_.CheckSourcesChanged();
    ConfirmRebuild(needBuild);
    // Unlike StepCommand, nothing is built or restored here: a needed rebuild just ends the
    // command.
    if (needBuild) return kStepDone;
    EnterDebugMode();
    host_.WaitCursor(true);
    m_bStepLoop = true;
    int result = StepOut();
    m_bStepLoop = false;
    host_.WaitCursor(false);
    return result;
}

} // namespace debugger
