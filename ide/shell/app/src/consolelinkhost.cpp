/*
 * Gives a console window access to the main frame and its debug session: run control, breakpoints,
 * memory, symbols, trace and source text. Most calls are forwarded to the session or its run
 * control, which hold the actual state, so little is decided here. Answers go back as copy-data
 * messages to a window looked up by its class. Calls that move the target also keep the shell's
 * display in step, by clearing current-line marks, resetting the trace or publishing the state.
 */
#include "shellapp/consolelinkhost.h"

#include <QApplication>

#include <climits>

#include "debugger/breakmodel.h"
#include "debugger/runcontrol.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"
#include "project/project.h"
#include "shellapp/debugpanes.h"
#include "shellapp/debugsession.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/mainframe.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"

namespace shellapp {

namespace {

// A console that does not take its answer within this time is not waited for any longer.
constexpr int kAnswerTimeoutMs = 3000;

// Looked up afresh on each call rather than cached, so a console may open or close between two
// answers. The result is 0 when there is none.
plat::Hwnd ConsoleWindow() { return plat::FindChannelWindow(shell::console::kConsoleWindowClass, ""); }

} // namespace

// Both pointers are used without a null test throughout, so they must be valid and outlive this
// object.
FrameConsoleHost::FrameConsoleHost(CMainFrame* frame, DebugSession* session) : frame_(frame), session_(session) {}

bool FrameConsoleHost::ConsolePresent() { return ConsoleWindow() != 0; }

// Without a console the answer is dropped silently. The code travels in the message's number and
// the data as its payload.
void FrameConsoleHost::Answer(uint16_t code, std::string_view data) {
    if (plat::Hwnd console = ConsoleWindow())
        plat::SendCopyData(console, 0, shell::console::AnswerDwData(code), data, nullptr, kAnswerTimeoutMs);
}

bool FrameConsoleHost::BuildScriptRunning() { return frame_->WaitState().m_bWaitBuildScript != 0; }
bool FrameConsoleHost::BuildReady() { return frame_->m_bBuildReady != 0; }
bool FrameConsoleHost::Connected() { return session_->Run().monitor.connected; }
bool FrameConsoleHost::TargetRunning() { return session_->Run().monitor.running; }
bool FrameConsoleHost::AutoStep() { return session_->Run().m_bAutoStep; }

debugger::CBreakpoint* FrameConsoleHost::Breakpoints() { return session_->Breakpoints(); }

// How many breakpoints may be enabled at once: no practical limit under emulation, 7 for on-chip
// debugging, 3 otherwise. An existing target's own connection kind takes precedence over the
// session's.
int FrameConsoleHost::EnableLimit() {
    if (session_->Run().UsbIceEmulation()) return INT_MAX;
    hw::CMachine* m = session_->Target();
    const int32_t kind = m ? m->GetConnectionKind() : session_->ConnectionKind();
    return kind == hw::kKindOnChipDebug ? 7 : 3;
}

void FrameConsoleHost::RearmBreakpoints() {
    debugger::CBreakpoint* list = Breakpoints();
    // With no list nothing is applied, and the project is not marked as modified either.
    if (!list) return;
    session_->Run().MarkBreakLines();
    session_->Run().ApplyBreakpoints(*list, true);
    if (project::CQXIdeProject* p = frame_->GetCurrentProject()) p->m_bModified = 1;
}

std::string FrameConsoleHost::ActiveSourceFile() {
    SourceView* v = frame_->Sources().ActiveSourceView();
    return v ? v->Path() : std::string();
}

bool FrameConsoleHost::ReadProgramCounter(uint16_t& pc) { return session_->Run().WaitForHalt(pc, true); }

uint32_t FrameConsoleHost::RomStart() { return session_->Chip().romStart; }
uint32_t FrameConsoleHost::RomEnd() { return session_->Chip().romEnd; }

// Program memory reads from ProgramWord and Instruction pass through here too.
uint16_t FrameConsoleHost::RomWord(uint32_t address) {
    session_->Watch();
    return session_->Memory().GetRomWord(address);
}

bool FrameConsoleHost::RamRangeValid(int32_t bank, int32_t address, int32_t count) {
    // Negative values must be turned away before the casts below, where a bank of -1 would become
    // 0xFFFF. A count of 0 passes and makes an empty, valid range.
    if (bank < 0 || bank > 0xFF || address < 0 || count < 0) return false;
    const chipinfo::CChipInfo& chip = frame_->BuildChip();
    // Every address is tested, so a range with a gap in it fails: 0x7E with count 4 checks 0x7E to
    // 0x81. The 64-bit index keeps the sum from overflowing.
    for (int64_t i = 0; i < count; ++i)
        if (!chip.IsInRamBank(static_cast<uint16_t>(bank), static_cast<uint32_t>(address + i))) return false;
    return true;
}

uint8_t FrameConsoleHost::ReadRam(uint16_t address) {
    session_->Watch();
    return session_->Memory().ReadRamByte(address);
}

void FrameConsoleHost::WriteRam(uint16_t address, uint8_t value) {
    session_->Watch();
    session_->Memory().WriteRamByte(address, value);
}

void FrameConsoleHost::PostPaneRefresh(uint32_t mask, int32_t lParam) { session_->PaneRefresh(mask, lParam, true); }

std::optional<uint16_t> FrameConsoleHost::FindVariable(const std::string& file, const std::string& name, uint16_t pc) {
    debugger::SymbolRef ref;
    // A symbol in program memory counts as not found, since its address does not belong to data
    // memory.
    if (!session_->Info().FindScopeSymbolAt(name, file, pc, ref) || ref.programMemory) return std::nullopt;
    return ref.address;
}

std::string FrameConsoleHost::StoppedSourceFile() { return session_->Run().m_strPcSourcePath; }

std::vector<std::string> FrameConsoleHost::DebugSourceFiles() { return session_->Info().FileNames(); }

std::string FrameConsoleHost::FullPath(const std::string& file) {
    if (plat::IsAbsolutePath(file)) return file;
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // Without an open project a relative path comes back unchanged, so the result is not certain
    // to be absolute.
    return p ? plat::JoinPath(p->m_sProjectDirectory, file) : file;
}

std::optional<uint16_t> FrameConsoleHost::RegisterAddress(const std::string& name) {
    for (const chipinfo::ChipRegister& r : frame_->BuildChip().m_listRegisters)
        if (plat::IEquals(r.name, name)) return r.address;
    return std::nullopt;
}

bool FrameConsoleHost::SourcesChanged() {
    debugger::CRunControl& run = session_->Run();
    // The check of the sources runs only when the flag is not already set.
    return run.m_bSourcesModified || session_->CheckSourcesChanged();
}

bool FrameConsoleHost::AddressHasLine(uint16_t address) {
    std::string path;
    uint32_t line = 0;
    // Only whether a line exists matters; the path and number found are discarded.
    return session_->Info().GetAddressLine(address, path, line);
}

void FrameConsoleHost::StartRun() {
    debugger::CRunControl& run = session_->Run();
    hw::CMachine* m = session_->Target();
    // Leaves before any flag is touched, so without a target the monitor does not claim a run has
    // started.
    if (!m) return;
    run.monitor.runStarted = true;
    m->ReadUcStatus();
    run.SetOcdsRunFlags();
    run.StartRun(*m);
    // Once the target runs, the line it was halted on is no longer current.
    session_->ClearLineMarksAll(debugger::kLineCurrent);
}

void FrameConsoleHost::RunToAddress(uint16_t address) {
    session_->Run().RunToAddress(address);
    session_->ClearLineMarksAll(debugger::kLineCurrent);
}

void FrameConsoleHost::JumpToAddress(uint16_t address) { session_->Run().JumpToAddress(address); }

bool FrameConsoleHost::ResetTarget() {
    const bool ok = session_->Run().ResetTarget();
    // The trace is reset whether or not the target's reset worked; the result is kept aside to be
    // returned afterwards.
    session_->ResetTrace();
    return ok;
}

bool FrameConsoleHost::PowerOnResetTarget() {
    const bool ok = session_->Run().PowerOnResetTarget();
    session_->ResetTrace();
    return ok;
}

int FrameConsoleHost::StackDepth() { return session_->Run().ReadStack(); }

// Shared frame of the three step commands. A plain function pointer cannot carry captures, so the
// session is handed over as an argument.
int FrameConsoleHost::Step(int (*run)(DebugSession&)) {
    debugger::CRunControl& r = session_->Run();
    // On failure the step is not tried and the flag below stays untouched.
    if (!r.EnterDebugMode()) return shell::console::kResultBadStatus;
    r.m_bStepLoop = true;
    const int result = run(*session_);
    // Lowered before the state is published, so the flag covers only the step itself.
    r.m_bStepLoop = false;
    session_->PublishState();
    return result;
}

int FrameConsoleHost::StepInto() {
    return Step([](DebugSession& s) { return s.Run().StepIntoLine(false); });
}

int FrameConsoleHost::StepOut() {
    return Step([](DebugSession& s) { return s.Run().StepOut(); });
}

int FrameConsoleHost::StepOver() {
    return Step([](DebugSession& s) { return s.Run().StepOverLine(); });
}

// The trace as the session recorded it: the Trace pane takes the target's records as they come,
// which empties the target's buffer.
shell::console::ConsoleHost::TracePointers FrameConsoleHost::ReadTracePointers() {
    // Has to come first: the counter, position and wrap flag read below then include the records
    // just fetched.
    session_->TakeTraceRecords();
    const DebugSession::RecordedTrace& r = session_->Recorded();
    TracePointers t;
    t.count = r.counter;
    t.pointer = static_cast<uint16_t>(r.next);
    t.wrapped = r.wrapped;
    debugger::CTraces* traces = session_->Traces();
    // A depth of 0 tells that there is no trace object.
    t.depth = traces ? traces->m_byDepth : 0;
    return t;
}

std::array<uint8_t, 5> FrameConsoleHost::ReadTraceRecord(uint32_t index) {
    // The return type fixes the record at five bytes; a change of the target's record size then
    // stops the build here.
    static_assert(hw::kTraceRecordSize == 5);
    const std::vector<DebugSession::TraceRecord>& ring = session_->Recorded().ring;
    // An index past the recorded ring yields five zero bytes instead of an error.
    return index < ring.size() ? ring[index] : std::array<uint8_t, 5>{};
}

uint16_t FrameConsoleHost::ProgramWord(uint16_t address) { return RomWord(address); }

void FrameConsoleHost::Instruction(uint16_t address, std::string& mnemonic, std::string& operand) {
    const chipinfo::CChipInfo& chip = frame_->BuildChip();
    // A width of 0 is treated as 16 bits. The following word is passed along as well; its address
    // is computed in a wider type, so after 0xFFFF comes 0x10000, not 0.
    DisassembleWords(chip.m_wRomWidth ? chip.m_wRomWidth : 16, RomWord(address), RomWord(address + 1u), mnemonic, operand);
}

bool FrameConsoleHost::AddressLine(uint16_t address, std::string& path, uint32_t& line) {
    if (!session_->Info().GetAddressLine(address, path, line)) return false;
    // Raises the line by one for the caller, so a stored 41 is reported as 42. On failure it is
    // not raised.
    ++line;
    return true;
}

bool FrameConsoleHost::ReadSourceLines(const std::string& path, std::vector<std::string>& lines) {
    const std::optional<std::string> text = plat::ReadFileBytes(path);
    // The caller's lines are cleared only after a successful read. An empty file succeeds with no
    // lines.
    if (!text) return false;
    lines.clear();
    size_t at = 0;
    while (at < text->size()) {
        size_t e = text->find('\n', at);
        // A last line without a newline runs to the end of the text. A closing newline adds no
        // empty line: "a\n\nb\n" gives "a", "" and "b". Carriage returns stay in the lines.
        if (e == std::string::npos) e = text->size();
        lines.push_back(text->substr(at, e - at));
        at = e + 1;
    }
    return true;
}

void FrameConsoleHost::Message(const std::string& text) { IdeMessageBox(frame_, text, plat::MB_OK | plat::MB_ICONINFORMATION); }

void FrameConsoleHost::PollStatusOnce() {
    // Without a target there is nothing to poll, but the state is still published.
    if (session_->Target()) session_->Run().PollTargetStatus();
    session_->PublishState();
}

// Returns when the target halts, the connection drops or the frame goes away. Event handlers run
// inside the loop, so other commands can act before this call returns. Waiting for events keeps it
// from spinning.
void FrameConsoleHost::PumpUntilStopped() {
    debugger::CRunControl& run = session_->Run();
    // The status monitor's polls see the halt; the loop only keeps the window alive meanwhile.
    while (session_->FrameAlive() && run.monitor.connected && run.monitor.running)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    session_->PublishState();
}

void FrameConsoleHost::RefreshRamViews() { session_->PaneRefresh(debugger::kPaneRam, 0, false); }

} // namespace shellapp
