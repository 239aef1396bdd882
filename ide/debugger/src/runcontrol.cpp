/*
 * Drives the debug target through the host: resets, runs, jumps, automatic stepping, breakpoints,
 * trace settings and the work around a build. A run command enters debug mode, starts the target
 * and returns; PollTargetStatus later compares the target's state with the last one seen and hands
 * changes to OnMonitor, which shows the stop. The monitor fields, m_bDebugReady and m_bInDebugMode
 * are the state these steps share. A starting build clears both flags; a successful one restores
 * readiness and may send breakpoints and trace settings again. Addresses shown are normalized from
 * a raw counter that stands one past the instruction.
 */
#include "debugger/runcontrol.h"

#include <array>

#include "debugger/debuginfo.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace debugger {

namespace {

constexpr uint32_t kStackNotRestored = 0xE002;

constexpr plat::StringRow kRows[] = {
    {66, "This ICE is a function-limited version \nPlease contact with our local office to make a replacement."},
    {71, "The system speed is unable to reach to 20MHz due to old MEV board used. \nIf your application requires "
         "high-frequency,please contact with our local office to make a replacement."},
    {85, "%1!s! is connected, but does not recognize the EV"},
    {245, "The project has been modified. Do you want to recompile? If you continue debugging, the yellow indicator "
          "may not match the source code."},
    {38025, "Sources have been modified, please rebuild."},
    {38045, "Reset has failed!"},
    {38046, "Power-on Reset has fails!"},
    {38052, "Unable to get process address!"},
    {38056, "No debug information."},
    {38057, "Unable to execute Step function."},
    {38058, "Unable to get program counter."},
    {38062, "Unable to connect to Varnel ICE."},
    {38067, "Unable to set breakpoint:%n'%1!s!'\nDisable it?"},
    {38068, "Unable to set trace condition A."},
    {38069, "Unable to set trace condition B."},
    {38090, "Simulator is connected."},
    {38091, "QX-ICE is connected to LPT%1!d!."},
    {38092, "QX-ICE is connected to USB."},
    {38095, "Press the Reset button on QX-ICE to enter free run, please."},
    {38096, "Detect stack overflow."},
    {38097, "Detect QX-ICE power-on reset.\nRebuild to enter debug mode."},
    {kStackNotRestored, "Unable to restore the call stack."},
    {38098, "Detect program counter overflow.(%1!04X!h)%nCheck: (1) Last instruction (2) Program flow (3) TBHP (4) BP "
            "usage."},
    {38123, "Stopped by external break"},
    {38124, "Power down mode"},
    {38125, "WDT overflow reset"},
    {38174, "Varnel ICE is connected to Tracewell."},
    {38175, "Connected to %1!s!."},
};
constexpr plat::StringTable kTable(kRows);

constexpr uint32_t kCmdGo = 32799, kCmdStepInto = 32800, kCmdStop = 32804, kCmdStepOver = 32806;
constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;
constexpr uint32_t kWarning = plat::MB_OK | plat::MB_ICONWARNING;
// The bounded waits for a counter.
constexpr uint32_t kPcWaitMs = 3000;

using Record = std::array<char, hw::kBreakRegisterSize>;

// Bytes 0 and 2 carry the low and high address byte. Bytes 1 and 3 repeat them for on-chip debug
// and are 0xFF otherwise: 0x1234 gives 34 FF 12 FF, or 34 34 12 12. The remaining bytes are zero.
Record AddressRecord(uint16_t address, bool onChipDebug) {
    Record r{};
    r[0] = static_cast<char>(address & 0xFF);
    r[1] = onChipDebug ? r[0] : static_cast<char>(0xFF);
    r[2] = static_cast<char>(address >> 8);
    r[3] = onChipDebug ? r[2] : static_cast<char>(0xFF);
    return r;
}

// The signed difference keeps the test right when the tick count wraps: now 0xFFFFFFF0 against
// deadline 0x10 gives -32, which is not past. It holds for distances below 2^31 ms.
bool Past(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) > 0; }

} // namespace

const plat::StringTable& RunControlStrings() { return kTable; }

// Turns the raw counter into the address of the instruction before it, staying within the 8K page.
// 0x0123 gives 0x0122; at a page start the previous address is the page's last one, so 0x2000
// gives 0x3FFF in a ROM of 0x4000 words.
uint16_t NormalizeProgramCounter(uint32_t raw, uint32_t romSize) {
    raw &= 0xFFFF;
    if (raw == 0 && romSize <= 0x2000) return static_cast<uint16_t>(romSize - 1);
    if (raw % 0x2000) return static_cast<uint16_t>(raw - 1);
    // The last page may be shorter than 8K: with a ROM of 0x3000 words, 0x2000 gives 0x2FFF.
    if ((raw >> 13) == (romSize >> 13)) return static_cast<uint16_t>(raw + (romSize & 0x1FFF) - 1);
    return static_cast<uint16_t>(raw + 0x1FFF);
}

// The counterpart of NormalizeProgramCounter. At the end of a page or of the ROM it wraps to the
// start of the same page: 0x3FFF gives 0x2000, and so does 0x2FFF in a ROM of 0x3000 words. A
// romSize of 0 skips the ROM test, which would divide by it.
uint16_t NextProgramCounter(uint16_t address, uint32_t romSize) {
    uint32_t next = address + 1u;
    if (next % 0x2000 == 0 || (romSize && next % romSize == 0)) return static_cast<uint16_t>(address & ~0x1FFFu);
    return static_cast<uint16_t>(next);
}

// The first enabled breaks in list order keep their state; later ones are switched off but stay in
// the list.
void LimitEnabledBreaks(CBreakpoint& list, int limit) {
    int enabled = 0;
    for (auto& b : list.m_list) {
        if (!b->m_bEnable) continue;
        if (enabled < limit)
            ++enabled;
        else
            b->m_bEnable = 0;
    }
}

// ---------------------------------------------------------------- small pieces

int32_t CRunControl::TargetKind() {
    // The live target's own answer wins; the host's stored kind serves while there is no target.
    hw::CMachine* m = host_.Target();
    return m ? m->GetConnectionKind() : host_.ConnectionKind();
}

uint16_t CRunControl::Normalize(uint32_t raw) const {
    return NormalizeProgramCounter(raw, host_.Chip().RomSize());
}

// Settles through needBuild whether changed sources stop the command. The question is put once
// after each successful build; later changes then continue without a rebuild and without asking.
// When the project does not ignore changes, or nothing is ready to debug, needBuild stays as it
// came.
bool CRunControl::ConfirmRebuild(bool& needBuild) {
    if (!needBuild || !m_bDebugReady || !host_.Project().ignoreChangeWhenDebugging) return needBuild;
    if (m_bAskRebuild) {
        m_bAskRebuild = false;
        needBuild = host_.MessageId(245, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    } else {
        needBuild = false;
    }
    return needBuild;
}

bool CRunControl::EnterDebugMode() {
    if (m_bInDebugMode) return true;
    hw::CMachine* m = host_.Target();
    if (!m) return false;
    // A stand-alone target is reset without waiting for its counter. Readiness is dropped, so the
    // next Go builds again.
    if (host_.Project().standAlone) {
        m_bDebugReady = false;
        m->PowerOnReset();
        m_bInDebugMode = true;
    } else {
        // The download is needed just for a chip without an EV chip in execution mode 0; if it
        // fails, debug mode is not entered.
        if (!host_.Chip().hasEvChip && host_.ExecMode() == 0 && !host_.DownloadTask()) return false;
        host_.RefreshAfterDownload();
        host_.InitLcdLink();
        // m_bInDebugMode is still false during this reset. AfterReset relies on that: it then
        // leaves a run to main to the caller instead of starting one, which would come back into
        // EnterDebugMode.
        m_bInDebugMode = PowerOnResetTarget();
        host_.Sleep(500);
    }
    if (m_bInDebugMode) {
        host_.PaneRefresh(kPaneAll, 0, false);
        host_.PaneRefresh(kPaneStack, 0, false);
    }
    return m_bInDebugMode;
}

void CRunControl::StopLcdLink() {
    // The halt has to come while the link is still up. Clearing the flag makes the next command go
    // through EnterDebugMode again.
    if (monitor.running) HaltTarget();
    host_.DeInitLcdLink();
    m_bInDebugMode = false;
}

// A reset target shows a raw counter of 1, which normalizes to address 0. The counter is read
// before the time is checked, so at least one read happens; without a target the wait runs out and
// the message appears.
bool CRunControl::WaitResetPc(int32_t& pc, uint32_t messageId) {
    hw::CMachine* m = host_.Target();
    uint32_t deadline = host_.TickCount() + kPcWaitMs;
    for (;;) {
        pc = m ? m->ReadPc() : 0;
        if (pc == 1) return true;
        if (Past(host_.TickCount(), deadline)) break;
        host_.Sleep(1);
    }
    host_.MessageId(messageId, kInfo);
    return false;
}

bool CRunControl::ResetTarget() {
    hw::CMachine* m = host_.Target();
    if (!m) return false;
    // While paused, PollTargetStatus returns at once, so the reset is not reported as a run or a
    // stop. The flag has to be cleared on failure as well, or the monitor would stay silent.
    monitor.paused = true;
    m->SoftwareReset();
    host_.Sleep(500);
    int32_t pc = 0;
    bool ok = WaitResetPc(pc, 38045);
    if (ok) AfterReset(pc);
    monitor.paused = false;
    if (ok) host_.ClearMessageSlots();
    return ok;
}

bool CRunControl::PowerOnResetTarget() {
    hw::CMachine* m = host_.Target();
    if (!m) return false;
    m->PowerOnReset();
    // Some chips need the software reset on top of the power-on reset; it must come before the
    // wait for the counter.
    if (host_.Chip().softResetAfterPowerOn) m->SoftwareReset();
    host_.Sleep(500);
    int32_t pc = 0;
    if (!WaitResetPc(pc, 38046)) return false;
    AfterReset(pc);
    host_.ClearMessageSlots();
    return true;
}

void CRunControl::AfterReset(int32_t pc) {
    // The program in the target no longer matches the sources, so a build replaces the display of
    // the reset state.
    if (m_bSourcesModified) {
        host_.Build();
        return;
    }
    uint16_t main = 0;
    const bool runToMain = GetRunToMainAddress(main);
    if (runToMain && m_bInDebugMode) {
        RunToAddressAndWait(main);
    } else if (!runToMain) {
        m_wRawPc = static_cast<uint16_t>(pc);
        uint16_t at = m_wRawPc;
        // With readPc false the counter already read is normalized in place of a new one: raw 1
        // becomes address 0.
        WaitForHalt(at, false);
        // The reset has emptied the call stack, so each level of the image gets 0xFFFF and the
        // level becomes -1.
        stackImage.assign(host_.Chip().stackDepth, 0xFFFF);
        m_nStackLevel = -1;
        host_.PaneRefresh(kPaneStack, 0, false);
        host_.RefreshRamViews();
        ShowPcLine();
        host_.ShowProgramCounter(m_wStoppedPc);
        host_.PaneRefresh(kPaneAll, 1, false);
        host_.ClearLineMarksAll(kLineStepMark);
    }
    // Entering debug mode with a run to main ahead shows nothing: the run's stop does.
    PollTargetStatus();
    if (monitor.coreVersion != 0) host_.ResetCycleCount();
}

void CRunControl::StartRun(hw::CMachine& m) {
    // The host hears of the run before the target moves, so it can still act on the halted state.
    host_.RunStarting();
    m.StartEmulation();
}

void CRunControl::HaltTarget() {
    if (hw::CMachine* m = host_.Target()) m->StopEmulation();
}

// The temporary break takes slot 0; ApplyBreakpoints numbers the list's breaks from 1, so neither
// overwrites the other. The address is kept because a USB ICE needs it again when the break is
// cleared, and -1 means that none is set.
void CRunControl::SetTempBreak(uint16_t address) {
    m_nTempBreakAddr = address;
    hw::CMachine* m = host_.Target();
    if (!m) return;
    Record r = AddressRecord(address, TargetKind() == hw::kKindOnChipDebug);
    m->SetBreakpoint(0, 1, 0, r.data());
}

void CRunControl::ClearTempBreak() {
    hw::CMachine* m = host_.Target();
    if (!m) return;
    // Each kind of target drops slot 0 in its own way: a USB ICE wants the address it was set
    // with, on-chip debug a zero record, and the others have bit 0 of the break status cleared.
    if (UsbIceEmulation()) {
        if (m_nTempBreakAddr != -1) {
            Record r = AddressRecord(static_cast<uint16_t>(m_nTempBreakAddr), false);
            m->SetBreakpoint(0, 0, 0, r.data());
        }
    } else if (TargetKind() == hw::kKindOnChipDebug) {
        Record r{};
        m->SetBreakpoint(0, 0, 0, r.data());
    } else {
        m->WriteBreakStatus(m->ReadBreakStatus() & 0xFE);
    }
    m_nTempBreakAddr = -1;
}

// Starts the run and returns. The stop arrives through the monitor, which also removes the
// temporary break.
void CRunControl::RunToAddress(uint16_t address) {
    hw::CMachine* m = host_.Target();
    if (!m) return;
    SetTempBreak(address);
    m->ReadUcStatus();
    SetOcdsRunFlags();
    StartRun(*m);
    monitor.runStarted = true;
}

bool CRunControl::GetRunToMainAddress(uint16_t& address) {
    // A build made by Go is followed by a free run, so main is not a stopping place for it.
    if (m_bGoBuild) return false;
    const RunProjectOptions p = host_.Project();
    if (p.crossToolVendor != kRunToMainToolChain || !p.runToMainAfterBuild) return false;
    const CDebugInfo* info = host_.DebugInfo();
    return info && info->GetMainAddress(address);
}

void CRunControl::RunToAddressAndWait(uint16_t address) {
    // Debug mode first: its reset would drop a break set before it.
    if (!EnterDebugMode()) return;
    // Go performs the start itself, so the break has to be in place before it is called.
    SetTempBreak(address);
    OnDebugGo();
    // A Reset pauses the monitor's polls; this wait is what sees the halt.
    const bool paused = monitor.paused;
    monitor.paused = false;
    // runStarted covers the time before a poll has seen the target run. The stop event clears it,
    // and so does a lost connection, so either one ends the wait. Handling a message in each round
    // lets a Stop command come through.
    while (host_.FrameAlive() && (monitor.running || monitor.runStarted)) {
        host_.Sleep(1);
        PollTargetStatus();
        host_.PumpOneMessage();
    }
    monitor.paused = paused;
    // The stop event normally did this already; it is repeated for the exits that raise no such
    // event.
    ClearTempBreak();
}

// A page is 8K words. A full-width register takes the page number whole; otherwise it goes into
// the top three bits and the lower five are kept: page 2 with a register value of 0x13 gives 0x53.
// A negative register number means that the chip has none.
void CRunControl::SelectRomPage(uint16_t page) {
    hw::CMachine* m = host_.Target();
    RunChipFacts chip = host_.Chip();
    if (!m || chip.bankRegister < 0) return;
    if (chip.fullWidthBankRegister)
        m->WriteRam(chip.bankRegister, page);
    else
        m->WriteRam(chip.bankRegister, (m->ReadRam(chip.bankRegister) & 0x1F) | ((page << 5) & 0xE0));
}

void CRunControl::JumpToAddress(uint16_t a) {
    hw::CMachine* m = host_.Target();
    if (!m) return;
    if (UsbIceEmulation() || TargetKind() == hw::kKindOnChipDebug) {
        // The jump word below carries 13 address bits, so the page above them must be selected
        // first.
        SelectRomPage(static_cast<uint16_t>(a >> 13));
        if (host_.ProgramCodeEncoded()) {
            // The core takes the jump as the instruction it executes next, in the chip's own code.
            uint16_t jump = static_cast<uint16_t>(0x2800 | (a & 0x07FF) | ((a & 0x1800) << 3));
            // For address 0x1234 the plain jump word is 0xAA34: the low 11 bits stay in place and
            // bits 11 and 12 move up by three.
            host_.DecodeProgramCode(&jump, 1);
            m->WriteExecutingInstruction(jump);
        } else {
            m->WritePc(a);
        }
    } else if (monitor.coreVersion == 0) {
        // On this core a zero instruction is placed and one step taken after the counter is set.
        m->WriteExecutingInstruction(0);
        m->WritePc(a);
        m->Step();
    } else {
        // Here no step is made: the instruction at the address is put in place by hand, with the
        // counter one past it, so normalizing leads back to the address asked for.
        m->WriteExecutingInstruction(m->ReadCode(a));
        m->WritePc(a + 1);
        m->WritePrefetchedPc(a);
    }
    // Read back from the target rather than assumed, so the display follows where the counter
    // really stands.
    m_wRawPc = static_cast<uint16_t>(m->ReadPc());
    m_wStoppedPc = Normalize(m_wRawPc);
    // Trace records from before the jump do not belong to the new position.
    m->ClearTraceCounter();
    m->ClearTraceRecordPoint();
    host_.RefreshRamViews();
    host_.ShowProgramCounter(m_wStoppedPc);
    host_.PaneRefresh(kPaneAll, 1, true);
    ShowPcLine();
}

// Waits up to three seconds for the target to stand still and sets pc and m_wStoppedPc to a
// normalized address. With readPc false, pc must come in holding a raw counter. On false both are
// left unchanged.
bool CRunControl::WaitForHalt(uint16_t& pc, bool readPc) {
    hw::CMachine* m = host_.Target();
    if (!m) return false;
    // Brings monitor.running up to date before the loop tests it.
    PollTargetStatus();
    uint32_t deadline = host_.TickCount() + kPcWaitMs;
    while (monitor.running) {
        if (Past(host_.TickCount(), deadline)) return false;
        host_.Sleep(1);
        PollTargetStatus();
    }
    // A target that no longer answers has no address to give: a step loop must not go on.
    if (!monitor.connected) return false;
    if (readPc) pc = static_cast<uint16_t>(m->ReadPc());
    pc = Normalize(pc);
    m_wStoppedPc = pc;
    return true;
}

void CRunControl::ShowSourceLine(const std::string& path, int line) {
    // Moving to another file would otherwise leave the old arrow behind in the previous one.
    if (!plat::IEquals(m_strPcSourcePath, path)) host_.ClearLineMarksOf(m_strPcSourcePath);
    if (host_.FileExists(path)) {
        m_strPcSourcePath = path;
        host_.GotoSourceLine(path, line, !m_bAutoStep);
    } else {
        // Without the source file the program pane is refreshed instead, and the empty path
        // records that no source holds the arrow.
        m_strPcSourcePath.clear();
        host_.PaneRefresh(kPaneProgram, 1, false);
    }
}

void CRunControl::ShowPcLine() {
    uint16_t pc = 0;
    if (!WaitForHalt(pc, true)) {
        host_.MessageId(38058, kInfo);
        return;
    }
    const CDebugInfo* info = host_.DebugInfo();
    std::string path;
    uint32_t line = 0;
    // Debug information counts lines from 0 and the editor from 1, hence the added 1.
    if (info && info->GetAddressLine(pc, path, line))
        ShowSourceLine(path, static_cast<int>(line) + 1);
    else
        // The counter stands where no source line is: the arrow shows no line rather than an old one.
        host_.ClearLineMarksOf(m_strPcSourcePath);
}

// ---------------------------------------------------------------- the Debug menu

void CRunControl::OnDebugGo() {
    bool needBuild = m_bSourcesModified || host_.CheckSourcesChanged();
    ConfirmRebuild(needBuild);
    if (!m_bDebugReady || needBuild) {
        // The build runs with both options off so that OnBuildSucceeded neither enters debug mode
        // nor starts anything; this function starts the run. The user's settings are put back
        // right after it.
        RunProjectOptions before = host_.Project();
        host_.SetBuildOptions(false, false);
        m_bGoBuild = true;
        host_.Build();
        m_bGoBuild = false;
        host_.SetBuildOptions(before.standAlone, before.enterDebugModeAfterBuild);
        // OnBuildStarting cleared the flag, so it is still false when the build failed.
        if (!m_bDebugReady) return;
    }
    if (!EnterDebugMode()) return;
    host_.ClearLineMarksAll(kLineCurrent);
    hw::CMachine* m = host_.Target();
    if (!m) return;
    if (!host_.Project().standAlone) {
        // Set before the start, so that a run which ends between two polls is still noticed as a
        // stop.
        monitor.runStarted = true;
        m->ReadUcStatus();
        SetOcdsRunFlags();
        StartRun(*m);
    } else {
        host_.MessageId(38095, kInfo);
    }
}

void CRunControl::OnDebugRunToCursor() {
    bool needBuild = host_.CheckSourcesChanged();
    ConfirmRebuild(needBuild);
    std::string path;
    int line = -1;
    // The caret is read before debug mode is entered, because the reset may move the editor to
    // another line.
    host_.CaretLine(&path, &line);
    // Running to the cursor does not build: it asks for a rebuild and stops, since the line's
    // address could belong to an older program.
    if (!m_bDebugReady || needBuild) {
        host_.MessageId(38025, kInfo);
        return;
    }
    EnterDebugMode();
    const CDebugInfo* info = host_.DebugInfo();
    uint16_t address = 0;
    // The caret line counts from 1 and the debug information from 0; a line of 0 or below means
    // that there is no usable caret.
    if (info && line > 0 && info->GetLineAddress(path, static_cast<uint32_t>(line - 1), 1, address))
        RunToAddress(address);
    else
        host_.MessageId(38056, kInfo);
}

void CRunControl::OnDebugJumpToCursor() {
    bool needBuild = host_.CheckSourcesChanged();
    ConfirmRebuild(needBuild);
    if (needBuild) {
        host_.MessageId(38025, kInfo);
        return;
    }
    EnterDebugMode();
    std::string path;
    int line = -1;
    host_.CaretLine(&path, &line);
    const CDebugInfo* info = host_.DebugInfo();
    uint16_t address = 0;
    if (info && line > 0 && info->GetLineAddress(path, static_cast<uint32_t>(line - 1), 1, address))
        JumpToAddress(address);
    else
        host_.MessageId(38056, kInfo);
}

// Looks down from the given line to the first one that has code and jumps there. The line counts
// from 1. False means that no line up to lineCount has code.
bool CRunControl::MoveExecutionPoint(const std::string& path, int line, int lineCount) {
    const CDebugInfo* info = host_.DebugInfo();
    if (!info || line < 1) return false;
    uint16_t address = 0;
    for (int l = line; l <= lineCount; ++l) {
        if (info->GetLineAddress(path, static_cast<uint32_t>(l - 1), 1, address)) {
            JumpToAddress(address);
            return true;
        }
        // Reported once, for the line asked for, and not for each line passed over in the search.
        if (l == line) host_.MessageId(38056, kInfo);
    }
    return false;
}

// Unlike MoveExecutionPoint, this takes a line that counts from 0. Without a program ready to
// debug, no line has code.
bool CRunControl::LineHasCode(const std::string& path, int line) {
    const CDebugInfo* info = m_bDebugReady ? host_.DebugInfo() : nullptr;
    uint16_t address = 0;
    return info && line >= 0 && info->GetLineAddress(path, static_cast<uint32_t>(line), 1, address);
}

void CRunControl::OnDebugStop() {
    if (m_bWaitingTempBreak) m_bStopRequested = true;
    // Ending automatic stepping stops the timer and returns without a halt command to the target.
    if (m_bAutoStep) {
        host_.StopAutoStepTimer();
        m_bAutoStep = false;
        host_.RefreshRamViews();
        return;
    }
    HaltTarget();
    host_.ClearMessageSlots();
}

void CRunControl::OnStopDebugging() {
    // The timer has to stop before the link goes down, or a tick could send a step command into a
    // closed session.
    if (m_bAutoStep) OnDebugStop();
    StopLcdLink();
    host_.ClearLineMarksAll(kLineCurrent);
    host_.ClearProgramCounter();
    host_.ResetProgramPane();
    host_.ResetTrace();
    host_.PaneRefresh(kPaneAll, 0, true);
    // With this cleared, the next Go or automatic stepping builds first.
    m_bDebugReady = false;
}

void CRunControl::OnDebugReset() {
    ResetTarget();
    host_.ResetTrace();
}

void CRunControl::OnDebugPowerOnReset() {
    PowerOnResetTarget();
    host_.ResetTrace();
}

void CRunControl::OnTraceStop() {
    if (hw::CMachine* m = host_.Target()) m->StopTrace();
    if (m_bDebugReady) host_.PaneRefresh(kPaneTrace, 0, true);
}

void CRunControl::OnDebugStepping() {
    bool needBuild = m_bSourcesModified || host_.CheckSourcesChanged();
    ConfirmRebuild(needBuild);
    if (!m_bDebugReady || needBuild) {
        host_.Build();
        if (!m_bDebugReady) return;
    }
    EnterDebugMode();
    // Set before the timer starts, so the first tick already finds it; taken back if the timer
    // cannot be started.
    m_bAutoStep = true;
    if (!host_.StartAutoStepTimer(500)) {
        host_.MessageId(38057, kInfo);
        m_bAutoStep = false;
    }
}

void CRunControl::OnAutoStepTick() {
    // A tick is dropped while the previous one is still being handled or while a started run has
    // not yet been seen to stop, so steps do not pile up.
    if (autoStepBusy_ || monitor.runStarted) return;
    autoStepBusy_ = true;
    host_.SendCommand(host_.Project().steppingCmd ? kCmdStepOver : kCmdStepInto, false);
    autoStepBusy_ = false;
}

void CRunControl::OnRemoveAllBreakpoints() {
    ClearTargetBreaks();
    if (CBreakpoint* list = host_.Breakpoints()) list->DeleteAll();
}

// ---------------------------------------------------------------- the build

void CRunControl::OnBuildStarting() {
    hw::CMachine* m = host_.Target();
    if (m && monitor.running) HaltTarget();
    // The order matters: the target is halted so that its RAM and stack hold still, and the state
    // is saved before StopLcdLink clears m_bInDebugMode, without which nothing would be saved.
    SaveDebugState();
    StopLcdLink();
    m_bDebugReady = false;
    // The program stopped there is being replaced: a build that fails leaves no arrow and no
    // program counter of it, and one that succeeds shows the new program's.
    host_.ClearLineMarksAll(kLineCurrent);
    host_.ClearProgramCounter();
    if (m && TargetKind() != hw::kKindOnChipDebug) m->PowerOnReset();
}

void CRunControl::SaveDebugState() {
    // Cleared before the checks, so an early return leaves no older state behind; a stack pointer
    // of -1 makes RestoreCallStack do nothing.
    ramImage_.clear();
    savedStack_.clear();
    savedStackPointer_ = -1;
    hw::CMachine* m = host_.Target();
    const int32_t kind = TargetKind();
    if (!m || !m_bInDebugMode || !monitor.connected || (kind != 0 && kind != hw::kKindUsbIce)) return;
    ramImage_.resize(host_.Chip().ramBytes);
    m->UploadRam(0, static_cast<int32_t>(ramImage_.size()), reinterpret_cast<char*>(ramImage_.data()));
    const int32_t level = ReadStack();
    savedStackPointer_ = level;
    const CDebugInfo* info = host_.DebugInfo();
    for (int32_t i = 0; i < level && i < static_cast<int32_t>(stackImage.size()); ++i) {
        SavedLevel s;
        s.ret = stackImage[static_cast<size_t>(i)];
        uint16_t start = 0;
        // A return address is kept as a source line plus an offset, so it can follow the line into
        // the next program. 0x0125 on a line starting at 0x0120 is stored with offset 5; if the
        // line later starts at 0x0140, the return goes to 0x0145. An address below the line's
        // start keeps no line.
        if (info && info->GetAddressLine(s.ret, s.path, s.line) && info->GetLineAddress(s.path, s.line, 1, start) &&
            start <= s.ret) {
            s.hasLine = true;
            s.offset = static_cast<uint16_t>(s.ret - start);
        }
        savedStack_.push_back(std::move(s));
    }
}

void CRunControl::RestoreCallStack() {
    hw::CMachine* m = host_.Target();
    if (!m || savedStackPointer_ < 0) return;
    const CDebugInfo* info = host_.DebugInfo();
    bool restored = true;
    for (size_t i = 0; i < savedStack_.size(); ++i) {
        const SavedLevel& s = savedStack_[i];
        // The return lands at the same place of its line, which may have moved; a line that no
        // longer has code keeps the address it had.
        uint16_t address = s.ret, start = 0;
        if (s.hasLine && info && info->GetLineAddress(s.path, s.line, 1, start))
            address = static_cast<uint16_t>(start + s.offset);
        // A level that cannot be written does not stop the others; the failure is remembered and
        // reported once at the end.
        if (m->WriteStack(static_cast<int32_t>(i), address) == 0) restored = false;
    }
    // The pointer follows the levels, and the saved copy is then dropped so that it is not written
    // a second time.
    if (m->WriteStackPointer(savedStackPointer_) == 0) restored = false;
    savedStack_.clear();
    savedStackPointer_ = -1;
    // Reads the stack back, so the image shows what the target accepted.
    ReadStack();
    // A target that cannot write its stack returns elsewhere than the program did before the build.
    if (!restored) host_.MessageId(kStackNotRestored, kWarning);
}

void CRunControl::OnBuildSucceeded() {
    m_bDebugReady = true;
    m_bAskRebuild = true;
    m_bSourcesModified = false;
    RunProjectOptions p = host_.Project();
    // A build without debugging sets no breakpoint and starts nothing: the memory panes show it.
    if (p.buildMode == 1) {
        host_.PaneRefresh(kPaneRam | kPaneRom, 0, true);
        return;
    }
    // A temporary break still set would hold an address of the program just replaced.
    ClearTempBreak();
    if (CBreakpoint* list = host_.Breakpoints()) ApplyBreakpoints(*list, true);
    if (CTraces* trace = host_.Traces()) ApplyTraceCondition(*trace);
    // The ROM cache is settled before the panes are redrawn, so they show the new program.
    host_.VerifyRomCache();
    host_.PaneRefresh(kPaneRam | kPaneRom, 0, true);
    if (!p.enterDebugModeAfterBuild) return;
    uint16_t main = 0;
    // A stand-alone project goes straight to a run. Otherwise the target runs to main when the
    // project asks for it and the address is known, and if not, a step into brings the program to
    // its first stop.
    if (p.standAlone)
        host_.SendCommand(kCmdGo, true);
    else if (GetRunToMainAddress(main))
        RunToAddressAndWait(main);
    else
        OnDebugStepInto();
}

// ---------------------------------------------------------------- the status monitor

void CRunControl::PollTargetStatus() {
    if (monitor.paused) return;
    hw::CMachine* m = host_.Target();
    // The previous values are kept because events are raised on changes and not on states.
    const bool wasConnected = monitor.connected, wasRunning = monitor.running;
    const uint8_t oldStatus = monitor.ucStatus;
    hw::IceConnectStatus st{};
    monitor.connected = m && m->ReadConnectStatus(&st) != 0;
    if (!monitor.connected) {
        monitor.running = false;
        // Raised once, on the poll that finds the connection gone.
        if (wasConnected) OnMonitor(kMonitorLost, 0);
        return;
    }
    if (!wasConnected) host_.EmulatorPresent();
    monitor.coreVersion = st.coreVersion;
    monitor.controlPort = st.controlPort;
    monitor.ucStatus = st.ucStatus;
    // These bits are copied into monitor before any event is raised, because the handlers read
    // them.
    monitor.running = (st.controlPort & 0x04) != 0;
    monitor.traceRunning = (st.controlPort & 0x08) != 0;
    // The new status goes into the high byte and the old one into the low byte: 0x20 after 0x00 is
    // passed as 0x2000.
    if (monitor.ucStatus != oldStatus) OnMonitor(kMonitorStatus, static_cast<uint32_t>(monitor.ucStatus << 8 | oldStatus));
    // A step loop shows its own stops.
    if (m_bStepLoop) return;
    if (monitor.running != wasRunning) {
        OnMonitor(kMonitorRunning, monitor.running ? 1 : 0);
    } else if (!monitor.running && monitor.runStarted) {
        // A run too short for a poll to see it running.
        OnMonitor(kMonitorRunning, 0);
    }
}

void CRunControl::OnMonitor(int code, uint32_t value) {
    switch (code) {
    case kMonitorLost:
        // Loops that wait for runStarted to drop would otherwise not end after the connection is
        // lost.
        monitor.runStarted = false;
        host_.ConnectionLost();
        host_.ClearLineMarksOf(m_strPcSourcePath);
        host_.Reconnect();
        return;
    case kMonitorBack: host_.Reconnect(); return;
    case kMonitorKind: {
        int32_t old = host_.ConnectionKind();
        if (static_cast<int32_t>(value) == old) return;
        host_.RebindTarget();
        // A USB ICE allows far more breaks than the other targets, so the list is trimmed when one
        // is replaced.
        if (old == hw::kKindUsbIce)
            if (CBreakpoint* list = host_.Breakpoints()) LimitEnabledBreaks(*list, 3);
        return;
    }
    case kMonitorPause:
        if (value == 1) {
            monitor.paused = false;
            host_.DebugOutput("[Benchline]: CMainFrame::OnMonitor turn on");
        } else if (value == 0) {
            monitor.paused = true;
            host_.DebugOutput("[Benchline]: CMainFrame::OnMonitor turn off");
        }
        return;
    case kMonitorResetLine:
        // The next poll compares against this stored value, so an overflow still reported then
        // counts as a change and is shown again.
        if (value && IsStackOverflow()) monitor.ucStatus &= ~0x40;
        host_.ShowResetIndicator(value != 0);
        return;
    case kMonitorStatus: {
        uint8_t now = static_cast<uint8_t>(value >> 8), old = static_cast<uint8_t>(value);
        if (now != old) host_.SetStatusText({});
        if (now & 0x02) {
            if (!m_bDebugReady) return;
            // Polls made while the message box is open return at once, so the same event is not
            // raised again behind it.
            monitor.paused = true;
            host_.MessageId(38097, kInfo);
            // The target has lost its debug session, so run commands have to build first.
            m_bDebugReady = false;
            monitor.paused = false;
            return;
        }
        if (now & 0x04) {
            host_.Beep();
            host_.SetStatusText(kTable.Load(38123));
        }
        int32_t kind = TargetKind();
        // Other kinds of target with core version 0 are not asked about the remaining status bits.
        if (kind != hw::kKindUsbIce && kind != hw::kKindOnChipDebug && monitor.coreVersion == 0) return;
        const bool executing = monitor.connected && (monitor.running || m_bAutoStep);
        // An EV board that cannot tell a counter overflow is not believed when it reports one.
        if ((now & 0x20) && !host_.Chip().pcOverflowDetectionOff) {
            if (executing) host_.SendCommand(kCmdStop, false);
            uint16_t pc = 0;
            // The counter shown in the message needs a halted target; if the halt does not come in
            // time, pc stays 0.
            WaitForHalt(pc, true);
            host_.Beep();
            host_.MessageId(38098, kWarning, {pc});
        } else if ((now & 0x40) && host_.Project().detectStackOverflow) {
            // On-chip debug gets the stop command even when the monitor does not see it executing.
            if (executing || kind == hw::kKindOnChipDebug) host_.SendCommand(kCmdStop, false);
            host_.Beep();
            host_.MessageId(38096, kWarning);
        } else {
            if (now & 0x80) {
                host_.Beep();
                host_.SetStatusText(kTable.Load(38124));
            }
            if (now & 0x10) {
                host_.Beep();
                host_.SetStatusText(kTable.Load(38125));
            }
        }
        return;
    }
    case kMonitorRunning: {
        // Both a start and a stop change what the panes may show, so the refresh comes before the
        // two cases part.
        host_.PaneRefresh(kPaneAll, 0, true);
        if (value) {
            host_.ClearLineMarksAll(kLineCurrent);
            return;
        }
        // Has to be cleared before WaitForHalt: that polls again, and a halted target with
        // runStarted still set would raise this same event from within itself.
        monitor.runStarted = false;
        // A stop for whatever reason uses up the temporary break, so a later run does not halt at
        // it.
        ClearTempBreak();
        uint16_t pc = 0;
        WaitForHalt(pc, true);
        // WaitForHalt gives the normalized address, so the raw counter is worked out from it:
        // 0x0122 gives 0x0123.
        m_wRawPc = NextProgramCounter(pc, host_.Chip().RomSize());
        ShowPcLine();
        host_.RefreshRamViews();
        host_.ShowProgramCounter(m_wStoppedPc);
        host_.RunEnded();
        return;
    }
    default: return;
    }
}

// ---------------------------------------------------------------- breakpoints and trace

void CRunControl::ClearTargetBreaks() {
    // A running USB ICE keeps its breaks, its line marks and the record of what it holds.
    if (UsbIceEmulation() && monitor.running) return;
    hw::CMachine* m = host_.Target();
    // Bits 1 to 3 are cleared. Bit 0 is kept, because it belongs to the temporary break.
    if (m && monitor.connected) m->WriteBreakStatus(m->ReadBreakStatus() & 0xF1);
    host_.ClearLineMarksAll(kLineBreak);
    breaksInPlace_.reset();
}

// Compares the list's saved text with the text kept when it was last applied, so a changed order
// counts as a difference too. Without a kept copy the answer is false.
bool CRunControl::BreaksInPlace(const CBreakpoint& list) const {
    if (!breaksInPlace_) return false;
    std::vector<std::string> texts;
    list.SaveStrings(texts);
    return texts == *breaksInPlace_;
}

void CRunControl::LimitBreaksForTarget() {
    CBreakpoint* list = host_.Breakpoints();
    if (!list || UsbIceEmulation()) return;
    // The same limits as in CanAddSymbolicBreak; a USB ICE is left out because its limit is far
    // higher.
    LimitEnabledBreaks(*list, TargetKind() == hw::kKindOnChipDebug ? 7 : 3);
}

bool CRunControl::ApplyBreakpoints(CBreakpoint& list, bool toTarget) {
    // Old breaks go first and the limit is applied before the walk, so the slots are handed out to
    // the breaks that remain enabled.
    ClearTargetBreaks();
    LimitBreaksForTarget();
    hw::CMachine* m = host_.Target();
    const CDebugInfo* info = host_.DebugInfo();
    const int32_t kind = TargetKind();
    bool ok = true;
    int32_t slot = 1;
    for (auto& b : list.m_list) {
        if (!b->m_bEnable) continue;
        BreakHardwareRecord record{};
        if (!b->ToHardware(info, kind, record)) {
            // A break that cannot be translated takes no slot. Answering No leaves it enabled in
            // the list but unsent; either way the result becomes false.
            if (host_.MessageId(38067, plat::MB_YESNO | plat::MB_ICONINFORMATION, {b->Format()}) == plat::IDYES)
                b->m_bEnable = 0;
            ok = false;
            continue;
        }
        const int32_t code = b->GetTypeCode();
        if (m && monitor.connected && toTarget)
            m->SetBreakpoint(slot, 1, code, reinterpret_cast<const char*>(record.data()));
        ++slot;
        std::string path;
        uint32_t line = 0;
        // A line is marked for plain breaks on a source line. The address is put together from
        // bytes 0 and 2, as AddressRecord lays it out, so the mark stands on the line the address
        // belongs to, which may differ from the one requested.
        if (code == 0 && record[5] == 0 && record[7] == 0 && record[9] == 0 && b->m_location.m_type == 1 && info &&
            info->GetAddressLine(static_cast<uint16_t>(record[2] << 8 | record[0]), path, line))
            host_.MarkBreakLine(path, -1, static_cast<int>(line) + 1);
    }
    // What the target now holds: the list as it stands after the questions, or nothing when
    // nothing was sent.
    if (m && monitor.connected && toTarget) {
        breaksInPlace_.emplace();
        list.SaveStrings(*breaksInPlace_);
    }
    return ok;
}

void CRunControl::MarkBreakLines() {
    ClearTargetBreaks();
    CBreakpoint* list = host_.Breakpoints();
    if (!list) return;
    for (auto& b : list->m_list)
        if (b->m_bEnable && b->m_location.m_type == 1)
            host_.MarkBreakLine(b->m_location.m_sString1, -1, b->m_location.m_wValue);
    // Marked only: before a build there is nothing the target could take.
    if (!m_bDebugReady) {
        breaksInPlace_.emplace();
        list->SaveStrings(*breaksInPlace_);
    }
}

void CRunControl::SetOcdsRunFlags() {
    hw::CMachine* m = host_.Target();
    if (!m || TargetKind() != hw::kKindOnChipDebug) return;
    CBreakpoint* list = host_.Breakpoints();
    // The target reads the control record as a 32-bit value.
    uint32_t value = list ? list->m_nOCDSBreak : 0;
    // Bits 2 and 3 are dropped for a chip whose overflow detection is off: the project's initial
    // 105 is 0x69 and becomes 0x61.
    if (host_.Chip().pcOverflowDetectionOff) value &= ~0xCu;
    m->Control(2, &value);
}

// Sends the enabled qualifiers to slots counted from 0. One that cannot be translated is disabled
// without a question, unlike in ApplyBreakpoints.
void CRunControl::ApplyTraceQualify(CBreakpoint& list) {
    hw::CMachine* m = host_.Target();
    if (!m) return;
    m->WriteTraceQSetFlag(0);
    const CDebugInfo* info = host_.DebugInfo();
    int32_t slot = 0;
    for (auto& b : list.m_list) {
        if (!b->m_bEnable) continue;
        BreakHardwareRecord record{};
        if (!b->ToHardware(info, TargetKind(), record)) {
            b->m_bEnable = 0;
            continue;
        }
        m->SetTraceQualify(slot++, 1, b->GetTypeCode(), reinterpret_cast<const char*>(record.data()));
    }
    // With no usable qualifier, slot 0 is still set, with a zero record.
    if (slot == 0) {
        Record zero{};
        m->SetTraceQualify(0, 1, 0, zero.data());
    }
}

void CRunControl::ApplyTraceCondition(CTraces& trace) {
    hw::CMachine* m = host_.Target();
    if (!m || !monitor.connected) return;
    const int32_t trigger = trace.m_wTriggerMode;
    m->SetTraceModeHigh(trace.m_wTraceMode);
    // Trigger mode 0 has no condition of its own: it is sent as mode 1, with a record of 0xFF
    // bytes in place of condition A.
    m->SetTraceModeLow(trigger == 0 ? 1 : trigger);
    m->WriteTraceDepth(trace.m_byDepth);
    if (trigger == 4) m->WriteTraceLoop(1);
    if (trigger == 5 || trigger == 6) m->WriteTraceLoop(trace.m_wLoopCount);
    const CDebugInfo* info = host_.DebugInfo();
    BreakHardwareRecord record{};
    if (trigger == 0) {
        Record all;
        all.fill(static_cast<char>(0xFF));
        m->SetTraceTrigger(0, 0, all.data());
    } else if (trigger != 2) {
        if (trace.m_condA.ToHardware(info, TargetKind(), record))
            m->SetTraceTrigger(0, trace.m_condA.GetTypeCode(), reinterpret_cast<const char*>(record.data()));
        else
            host_.MessageId(38068, kInfo);
    }
    // Mode 2 uses condition B alone, modes 1 and 5 use A alone, and the remaining nonzero modes
    // use both. A condition that cannot be translated is reported, and the other settings are
    // still sent.
    if (trigger != 0 && trigger != 1 && trigger != 5) {
        if (trace.m_condB.ToHardware(info, TargetKind(), record))
            m->SetTraceTrigger(1, trace.m_condB.GetTypeCode(), reinterpret_cast<const char*>(record.data()));
        else
            host_.MessageId(38069, kInfo);
    }
    ApplyTraceQualify(trace.m_qualify);
    // The product is formed before the division so that the percentage loses no precision: depth 3
    // with a rate of 50 gives 4 * 50 * 2048 / 100 = 4096.
    m->WriteTraceCount(static_cast<int32_t>((trace.m_byDepth + 1u) * trace.m_wForwardRate * 2048u / 100u));
    // Settings in place, the target records from here on (after a build and after the Trace
    // dialog, which is also how recording resumes after Trace Stop).
    m->StartTrace();
}

} // namespace debugger
