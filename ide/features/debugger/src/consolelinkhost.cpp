// The debugger console channel: the requests that arrive at the main window carried out by the
// debug session, and the answers sent to the console's window.
#include <QApplication>

#include <climits>

#include "chipinfo/chipinfo.h"
#include "debugger/breakmodel.h"
#include "debugger/projectdebug.h"
#include "debugger/runcontrol.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"
#include "project/project.h"
#include "debuggerfeature/debugpanes.h"
#include "debuggerfeature/debugsession.h"
#include "shelllib/consolelink.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

// A console that does not take its answer within this time is not waited for any longer.
constexpr int kAnswerTimeoutMs = 3000;

// Searches anew on each call, since the console can open or close at any time; zero means there is
// none.
plat::Hwnd ConsoleWindow() { return plat::FindChannelWindow(shell::console::kConsoleWindowClass, ""); }

} // namespace

// Translates the console's requests into calls on the debug session, the project and the chip
// data. It keeps almost no state of its own, so an answer reflects the session at the time of the
// call.
class SessionConsoleHost : public shell::console::ConsoleHost {
public:
    SessionConsoleHost(const idecore::FrameServices& services, DebugSession* session);

    bool ConsolePresent() override;
    void Answer(uint16_t code, std::string_view data) override;
    bool BuildScriptRunning() override;
    bool BuildReady() override;
    bool Connected() override;
    bool TargetRunning() override;
    bool AutoStep() override;
    debugger::CBreakpoint* Breakpoints() override;
    int EnableLimit() override;
    bool CanEnableBreak(const debugger::CBreakpoint& list) override;
    void RearmBreakpoints() override;
    std::string ActiveSourceFile() override;
    bool ReadProgramCounter(uint16_t& pc) override;
    uint32_t RomStart() override;
    uint32_t RomEnd() override;
    uint16_t RomWord(uint32_t address) override;
    bool RamRangeValid(int32_t bank, int32_t address, int32_t count) override;
    uint8_t ReadRam(uint16_t address) override;
    void WriteRam(uint16_t address, uint8_t value) override;
    void PostPaneRefresh(uint32_t mask, int32_t lParam) override;
    std::optional<uint16_t> FindVariable(const std::string& file, const std::string& name, uint16_t pc) override;
    std::string StoppedSourceFile() override;
    std::vector<std::string> DebugSourceFiles() override;
    std::string FullPath(const std::string& file) override;
    std::optional<uint16_t> RegisterAddress(const std::string& name) override;
    bool SourcesChanged() override;
    bool AddressHasLine(uint16_t address) override;
    void StartRun() override;
    void RunToAddress(uint16_t address) override;
    void JumpToAddress(uint16_t address) override;
    bool ResetTarget() override;
    bool PowerOnResetTarget() override;
    int StackDepth() override;
    int StepInto() override;
    int StepOut() override;
    int StepOver() override;
    TracePointers ReadTracePointers() override;
    std::array<uint8_t, 5> ReadTraceRecord(uint32_t index) override;
    uint16_t ProgramWord(uint16_t address) override;
    void Instruction(uint16_t address, std::string& mnemonic, std::string& operand) override;
    bool AddressLine(uint16_t address, std::string& path, uint32_t& line) override;
    bool ReadSourceLines(const std::string& path, std::vector<std::string>& lines) override;
    void Message(const std::string& text) override;
    void PollStatusOnce() override;
    void PumpUntilStopped() override;
    void RefreshRamViews() override;

private:
    // Shared frame for the three step commands; a plain function pointer suffices because the
    // lambdas passed in capture nothing.
    int Step(int (*run)(DebugSession&));

    // Neither this reference nor the session pointer is owned; both objects must outlive the host.
    const idecore::FrameServices& services_;
    DebugSession* session_;
};

// Callers get only the ConsoleHost interface, so the class itself can stay within this source.
std::unique_ptr<shell::console::ConsoleHost> MakeSessionConsoleHost(const idecore::FrameServices& services,
                                                                    DebugSession* session) {
    return std::make_unique<SessionConsoleHost>(services, session);
}

SessionConsoleHost::SessionConsoleHost(const idecore::FrameServices& services, DebugSession* session)
    : services_(services), session_(session) {}

bool SessionConsoleHost::ConsolePresent() { return ConsoleWindow() != 0; }

// Without a console window the answer is dropped silently. The timeout keeps a console that hangs
// from blocking the main window for good.
void SessionConsoleHost::Answer(uint16_t code, std::string_view data) {
    if (plat::Hwnd console = ConsoleWindow())
        plat::SendCopyData(console, 0, shell::console::AnswerDwData(code), data, nullptr, kAnswerTimeoutMs);
}

bool SessionConsoleHost::BuildScriptRunning() { return session_->Host().BuildScriptRunning(); }
bool SessionConsoleHost::BuildReady() { return session_->Host().BuildReady(); }
// Connected and TargetRunning read the flags kept by the monitor and do not query the target, so
// they are as recent as its last update.
bool SessionConsoleHost::Connected() { return session_->Run().monitor.connected; }
bool SessionConsoleHost::TargetRunning() { return session_->Run().monitor.running; }
bool SessionConsoleHost::AutoStep() { return session_->Run().m_bAutoStep; }

debugger::CBreakpoint* SessionConsoleHost::Breakpoints() { return session_->Breakpoints(); }

// Emulation on the USB ICE has no practical limit. Otherwise the connected machine's own kind goes
// before the session's, which serves only when there is no machine. The 7 and 3 agree with
// BreakLimit of the breakpoint dialog and should change together with it.
int SessionConsoleHost::EnableLimit() {
    if (session_->Run().UsbIceEmulation()) return INT_MAX;
    hw::CMachine* m = session_->Target();
    const int32_t kind = m ? m->GetConnectionKind() : session_->ConnectionKind();
    return kind == hw::kKindOnChipDebug ? 7 : 3;
}

// The project's breaks go by the project's rule, the one its line toggling asks.
bool SessionConsoleHost::CanEnableBreak(const debugger::CBreakpoint& list) {
    project::CQXIdeProject* p = services_.projects ? services_.projects->CurrentProject() : nullptr;
    // Compares addresses, not contents: only the list object inside the project's records counts
    // as the project's, and an equal copy falls through to the base class rule.
    if (p && &list == &debugger::RecordsOf(*p).m_Breakpoint) return debugger::CanAddSymbolicBreak(*p) != 0;
    return ConsoleHost::CanEnableBreak(list);
}

// For use after the console changed the list: the marks and the target follow it, and the project
// is flagged as modified so that the change counts as unsaved.
void SessionConsoleHost::RearmBreakpoints() {
    debugger::CBreakpoint* list = Breakpoints();
    if (!list) return;
    session_->Run().MarkBreakLines();
    session_->Run().ApplyBreakpoints(*list, true);
    if (project::CQXIdeProject* p = services_.projects->CurrentProject()) p->m_bModified = 1;
}

std::string SessionConsoleHost::ActiveSourceFile() {
    // No active source gives an empty string.
    return services_.documents->ActiveSourcePath().value_or(std::string());
}

bool SessionConsoleHost::ReadProgramCounter(uint16_t& pc) { return session_->Run().WaitForHalt(pc, true); }

uint32_t SessionConsoleHost::RomStart() { return session_->Chip().romStart; }
uint32_t SessionConsoleHost::RomEnd() { return session_->Chip().romEnd; }

uint16_t SessionConsoleHost::RomWord(uint32_t address) {
    // Watch() comes before the memory access here, in ReadRam and in WriteRam; a new accessor
    // should keep that order.
    session_->Watches().Watch();
    return session_->Memory().GetRomWord(address);
}

// Tests each address of the range, because a bank may have gaps between valid ends: address 0x80
// with count 4 checks 0x80 to 0x83. A count of 0 is valid for any bank from 0 to 0xFF and any
// address that is not negative.
bool SessionConsoleHost::RamRangeValid(int32_t bank, int32_t address, int32_t count) {
    if (bank < 0 || bank > 0xFF || address < 0 || count < 0) return false;
    const chipinfo::CChipInfo& chip = services_.buildState->BuildChip();
    // The 64-bit index makes address + i a 64-bit sum, so a range starting near the top of int32_t
    // does not overflow.
    for (int64_t i = 0; i < count; ++i)
        if (!chip.IsInRamBank(static_cast<uint16_t>(bank), static_cast<uint32_t>(address + i))) return false;
    return true;
}

uint8_t SessionConsoleHost::ReadRam(uint16_t address) {
    session_->Watches().Watch();
    return session_->Memory().ReadRamByte(address);
}

void SessionConsoleHost::WriteRam(uint16_t address, uint8_t value) {
    session_->Watches().Watch();
    session_->Memory().WriteRamByte(address, value);
}

void SessionConsoleHost::PostPaneRefresh(uint32_t mask, int32_t lParam) { session_->PaneRefresh(mask, lParam, true); }

std::optional<uint16_t> SessionConsoleHost::FindVariable(const std::string& file, const std::string& name, uint16_t pc) {
    debugger::SymbolRef ref;
    // Symbols in program memory are refused, since the bare 16-bit result could not tell the
    // caller which memory it belongs to.
    if (!session_->Info().FindScopeSymbolAt(name, file, pc, ref) || ref.programMemory) return std::nullopt;
    return ref.address;
}

std::string SessionConsoleHost::StoppedSourceFile() { return session_->Run().m_strPcSourcePath; }

std::vector<std::string> SessionConsoleHost::DebugSourceFiles() { return session_->Info().FileNames(); }

// A relative name is taken from the project directory; without a project it comes back unchanged.
std::string SessionConsoleHost::FullPath(const std::string& file) {
    if (plat::IsAbsolutePath(file)) return file;
    project::CQXIdeProject* p = services_.projects->CurrentProject();
    return p ? plat::JoinPath(p->m_sProjectDirectory, file) : file;
}

std::optional<uint16_t> SessionConsoleHost::RegisterAddress(const std::string& name) {
    // Letter case does not matter, and the first register of that name wins.
    for (const chipinfo::ChipRegister& r : services_.buildState->BuildChip().m_listRegisters)
        if (plat::IEquals(r.name, name)) return r.address;
    return std::nullopt;
}

bool SessionConsoleHost::SourcesChanged() {
    debugger::CRunControl& run = session_->Run();
    // Once the flag is set the answer is known, and the check through the run host is skipped.
    return run.m_bSourcesModified || session_->RunHost().CheckSourcesChanged();
}

// Only the success of the lookup counts; the path and line it fills in are thrown away.
bool SessionConsoleHost::AddressHasLine(uint16_t address) {
    std::string path;
    uint32_t line = 0;
    return session_->Info().GetAddressLine(address, path, line);
}

// Does nothing without a target. The status is read and the run flags are set before StartRun, so
// they are in place when the target begins to execute.
void SessionConsoleHost::StartRun() {
    debugger::CRunControl& run = session_->Run();
    hw::CMachine* m = session_->Target();
    if (!m) return;
    run.monitor.runStarted = true;
    m->ReadUcStatus();
    run.SetOcdsRunFlags();
    run.StartRun(*m);
    // A running target has no current line, so the mark of the last stop is taken away.
    session_->RunHost().ClearLineMarksAll(debugger::kLineCurrent);
}

void SessionConsoleHost::RunToAddress(uint16_t address) {
    session_->Run().RunToAddress(address);
    session_->RunHost().ClearLineMarksAll(debugger::kLineCurrent);
}

void SessionConsoleHost::JumpToAddress(uint16_t address) { session_->Run().JumpToAddress(address); }

bool SessionConsoleHost::ResetTarget() {
    const bool ok = session_->Run().ResetTarget();
    // The recorded trace is reset even when the target's reset failed; ok still reports the
    // failure. PowerOnResetTarget follows the same pattern.
    session_->ResetTrace();
    return ok;
}

bool SessionConsoleHost::PowerOnResetTarget() {
    const bool ok = session_->Run().PowerOnResetTarget();
    session_->ResetTrace();
    return ok;
}

int SessionConsoleHost::StackDepth() { return session_->Run().ReadStack(); }

// Returns the result of the step itself, or kResultBadStatus without stepping when debug mode
// cannot be entered.
int SessionConsoleHost::Step(int (*run)(DebugSession&)) {
    debugger::CRunControl& r = session_->Run();
    if (!r.EnterDebugMode()) return shell::console::kResultBadStatus;
    // The flag is set only around the step and is cleared before PublishState, so whatever reacts
    // to the published state finds the step finished.
    r.m_bStepLoop = true;
    const int result = run(*session_);
    r.m_bStepLoop = false;
    session_->PublishState();
    return result;
}

int SessionConsoleHost::StepInto() {
    return Step([](DebugSession& s) { return s.Run().StepIntoLine(false); });
}

int SessionConsoleHost::StepOut() {
    return Step([](DebugSession& s) { return s.Run().StepOut(); });
}

int SessionConsoleHost::StepOver() {
    return Step([](DebugSession& s) { return s.Run().StepOverLine(); });
}

// The trace as the session recorded it: the Trace pane takes the target's records as they come,
// which empties the target's buffer.
shell::console::ConsoleHost::TracePointers SessionConsoleHost::ReadTracePointers() {
    // Must come first: it moves the records still in the target into the session's ring, and the
    // count and pointer read below would otherwise lag behind them.
    session_->Trace().TakeTraceRecords();
    const TraceRecorder::RecordedTrace& r = session_->Trace().Recorded();
    TracePointers t;
    t.count = r.counter;
    t.pointer = static_cast<uint16_t>(r.next);
    t.wrapped = r.wrapped;
    debugger::CTraces* traces = session_->Traces();
    // Depth is a setting and not part of the recording, so it comes from the project's trace
    // options and is 0 without them.
    t.depth = traces ? traces->m_byDepth : 0;
    return t;
}

std::array<uint8_t, 5> SessionConsoleHost::ReadTraceRecord(uint32_t index) {
    // The return type spells out five bytes; this stops the build if the record size ever differs
    // from it.
    static_assert(hw::kTraceRecordSize == 5);
    const std::vector<TraceRecorder::TraceRecord>& ring = session_->Trace().Recorded().ring;
    // An index beyond the ring yields a record of five zero bytes instead of an error.
    return index < ring.size() ? ring[index] : std::array<uint8_t, 5>{};
}

uint16_t SessionConsoleHost::ProgramWord(uint16_t address) { return RomWord(address); }

void SessionConsoleHost::Instruction(uint16_t address, std::string& mnemonic, std::string& operand) {
    const chipinfo::CChipInfo& chip = services_.buildState->BuildChip();
    // A chip that states no ROM width is treated as 16 bits wide. The second word is fetched along
    // with the first, and adding 1u keeps the sum wider than 16 bits: after 0xFFFF comes 0x10000,
    // not 0.
    DisassembleWords(chip.m_wRomWidth ? chip.m_wRomWidth : 16, RomWord(address), RomWord(address + 1u), mnemonic, operand);
}

bool SessionConsoleHost::AddressLine(uint16_t address, std::string& path, uint32_t& line) {
    if (!session_->Info().GetAddressLine(address, path, line)) return false;
    // The caller gets the looked-up number plus one, so 11 becomes 12; when the lookup fails this
    // step is not reached.
    ++line;
    return true;
}

bool SessionConsoleHost::ReadSourceLines(const std::string& path, std::vector<std::string>& lines) {
    const std::optional<std::string> text = plat::ReadFileBytes(path);
    if (!text) return false;
    // Cleared only after the file was read, so on failure the caller's vector keeps its contents.
    lines.clear();
    size_t at = 0;
    // A newline at the end adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives
    // "a", "" and "b". Only the newline splits, so a carriage return before it stays in the line.
    while (at < text->size()) {
        size_t e = text->find('\n', at);
        if (e == std::string::npos) e = text->size();
        lines.push_back(text->substr(at, e - at));
        at = e + 1;
    }
    return true;
}

void SessionConsoleHost::Message(const std::string& text) { IdeMessageBox(services_.window->Window(), text, plat::MB_OK | plat::MB_ICONINFORMATION); }

void SessionConsoleHost::PollStatusOnce() {
    // Without a target there is nothing to poll, but the state is published all the same.
    if (session_->Target()) session_->Run().PollTargetStatus();
    session_->PublishState();
}

// Returns once the target stops, the connection goes or the frame closes. Waiting for events lets
// the loop sleep between them instead of spinning, and each condition is tested again after every
// batch because handling an event can change any of them.
void SessionConsoleHost::PumpUntilStopped() {
    debugger::CRunControl& run = session_->Run();
    // The status monitor's polls see the halt; the loop only keeps the window alive meanwhile.
    while (session_->RunHost().FrameAlive() && run.monitor.connected && run.monitor.running)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    session_->PublishState();
}

void SessionConsoleHost::RefreshRamViews() { session_->PaneRefresh(debugger::kPaneRam, 0, false); }

} // namespace shellapp
