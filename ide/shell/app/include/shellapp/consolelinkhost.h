// The debugger console channel in the main frame: the requests that arrive at the frame's window
// carried out by the debug session, and the answers sent to the console's window.
#pragma once

#include <memory>

#include "shelllib/consolelink.h"

namespace shellapp {

// Implements the ConsoleHost interface over a main frame and a debug session, so code holding a
// ConsoleHost can query and drive the debugger without knowing either class. Lookups that can fail
// report it through a bool or an empty optional, and plain reads return just the value. The
// stepping overrides have one private helper that takes the step to run as a function.
class CMainFrame;
class DebugSession;

class FrameConsoleHost : public shell::console::ConsoleHost {
public:
    FrameConsoleHost(CMainFrame* frame, DebugSession* session);

    bool ConsolePresent() override;
    // The view doesn't own its bytes, so they must stay alive for the whole call.
    void Answer(uint16_t code, std::string_view data) override;
    bool BuildScriptRunning() override;
    bool BuildReady() override;
    bool Connected() override;
    bool TargetRunning() override;
    bool AutoStep() override;
    debugger::CBreakpoint* Breakpoints() override;
    int EnableLimit() override;
    void RearmBreakpoints() override;
    std::string ActiveSourceFile() override;
    bool ReadProgramCounter(uint16_t& pc) override;
    uint32_t RomStart() override;
    uint32_t RomEnd() override;
    uint16_t RomWord(uint32_t address) override;
    // The 32-bit signed arguments can carry values that ReadRam's 16-bit address would wrap: 65536
    // would become 0.
    bool RamRangeValid(int32_t bank, int32_t address, int32_t count) override;
    uint8_t ReadRam(uint16_t address) override;
    void WriteRam(uint16_t address, uint8_t value) override;
    void PostPaneRefresh(uint32_t mask, int32_t lParam) override;
    // An empty optional means no address, which keeps address 0 usable as a result.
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
    // A plain function pointer accepts only a captureless lambda or a free function, so the
    // session is passed as its argument.
    int Step(int (*run)(DebugSession&));

    // Both pointers are non-owning; the frame and session must outlive their use here.
    CMainFrame* frame_;
    DebugSession* session_;
};

} // namespace shellapp
