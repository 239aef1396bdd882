// The IDE's side of the debugger console channel: one request of the console carried out and
// answered. What it needs of the debugger, the target and the frame it asks of its host, so that
// the same requests run under the main frame and in tests without a screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "consolechan/consolechannel.h"

namespace debugger {
class CBreakpoint;
}

namespace shell::console {

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;

    // The console's window is there; every answer goes to it (code and data).
    virtual bool ConsolePresent() = 0;
    virtual void Answer(uint16_t code, std::string_view data) = 0;

    // What the ready test reads.
    virtual bool BuildScriptRunning() = 0;  // m_bWaitBuildScript
    virtual bool BuildReady() = 0;          // m_bBuildReady
    virtual bool Connected() = 0;           // the status monitor's connected target
    virtual bool TargetRunning() = 0;
    virtual bool AutoStep() = 0;

    // The project's breakpoints (null without a project), how many may be enabled at once, and
    // the list set on the target again.
    virtual debugger::CBreakpoint* Breakpoints() = 0;
    virtual int EnableLimit() = 0;
    // One more break of the list may be enabled; the IDE asks the project's own rule.
    virtual bool CanEnableBreak(const debugger::CBreakpoint& list);
    virtual void RearmBreakpoints() = 0;
    // The active source window's file; empty when none.
    virtual std::string ActiveSourceFile() = 0;

    // The program counter read from the target; false when it cannot be read (after a halt the
    // wait gives up).
    virtual bool ReadProgramCounter(uint16_t& pc) = 0;
    virtual uint32_t RomStart() = 0;
    virtual uint32_t RomEnd() = 0;
    // A word of the debugger's ROM cache (read from the target when not yet cached).
    virtual uint16_t RomWord(uint32_t address) = 0;
    // The range lies within the bank's RAM ranges.
    virtual bool RamRangeValid(int32_t bank, int32_t address, int32_t count) = 0;
    virtual uint8_t ReadRam(uint16_t address) = 0;
    virtual void WriteRam(uint16_t address, uint8_t value) = 0;
    // The pane refresh posted to the frame.
    virtual void PostPaneRefresh(uint32_t mask, int32_t lParam) = 0;

    // The symbol lookups: a variable of a source file at a program address, the file of the line
    // where the program stopped, the debug information's source files in their order, a path made
    // full, and a register of the chip by name (without regard to case).
    virtual std::optional<uint16_t> FindVariable(const std::string& file, const std::string& name, uint16_t pc) = 0;
    virtual std::string StoppedSourceFile() = 0;
    virtual std::vector<std::string> DebugSourceFiles() = 0;
    virtual std::string FullPath(const std::string& file) = 0;
    virtual std::optional<uint16_t> RegisterAddress(const std::string& name) = 0;

    // Run control.
    virtual bool SourcesChanged() = 0;
    virtual bool AddressHasLine(uint16_t address) = 0;
    // Go without a stop address: the monitor told, the controller status read, emulation started,
    // the program-counter marks cleared.
    virtual void StartRun() = 0;
    virtual void RunToAddress(uint16_t address) = 0;
    virtual void JumpToAddress(uint16_t address) = 0;
    virtual bool ResetTarget() = 0;
    virtual bool PowerOnResetTarget() = 0;
    virtual int StackDepth() = 0;
    // The steps by source line; a result code.
    virtual int StepInto() = 0;
    virtual int StepOut() = 0;
    virtual int StepOver() = 0;

    // The trace: records after the trigger, the trace pointer, the wrapped flag (trace status bit
    // 0) and the depth setting; a record by buffer index; the instruction at an address.
    struct TracePointers {
        uint16_t count = 0;
        uint16_t pointer = 0;
        bool wrapped = false;
        uint32_t depth = 0;
    };
    virtual TracePointers ReadTracePointers() = 0;
    virtual std::array<uint8_t, 5> ReadTraceRecord(uint32_t index) = 0;
    virtual uint16_t ProgramWord(uint16_t address) = 0;
    virtual void Instruction(uint16_t address, std::string& mnemonic, std::string& operand) = 0;
    virtual bool AddressLine(uint16_t address, std::string& path, uint32_t& line) = 0;
    // The lines of a source file; false when it cannot be opened.
    virtual bool ReadSourceLines(const std::string& path, std::vector<std::string>& lines) = 0;
    // A message box.
    virtual void Message(const std::string& text) = 0;

    // Request 22: one poll of the status monitor, then window messages taken until it reports the
    // target stopped; the RAM views refreshed.
    virtual void PollStatusOnce() = 0;
    virtual void PumpUntilStopped() = 0;
    virtual void RefreshRamViews() = 0;
};

class ConsoleLink {
public:
    explicit ConsoleLink(ConsoleHost& host) : host_(host) {}

    // Carries out one request (the high word of dwData and its data). Without the console's
    // window nothing is done.
    void OnConsoleRequest(uint16_t highWord, std::string_view data);

    // A run ended (the monitor saw the halt or the IDE halted the target): the console that
    // started it hears of it once.
    void OnRunEnded();
    bool ConsoleRun() const { return m_bConsoleRun; }

    // A symbol text to an address; a result code.
    int ResolveConsoleSymbol(const std::string& symbol, uint16_t& address);
    // The trace listing of 2N + 1 records about the trace pointer; 0 or a result code.
    int FormatTraceListing(bool longForm, int count, std::string& text);

private:
    bool ReadyTest();
    bool ReducedTest();
    void AnswerText(uint16_t code, const std::string& text);
    void AnswerResult(int code);
    void OnBreakNumbers(uint16_t request, std::string_view data);
    void OnBreakAdd(std::string_view data);
    void OnDumpRom(std::string_view data);
    void OnWriteRam(std::string_view data);
    void OnGo(std::string_view data);
    void OnJump(std::string_view data);
    void OnReset(bool powerOn);
    void OnStep(uint16_t request);
    void OnTrace(bool longForm, std::string_view data);
    void OnDumpRam(std::string_view data);
    void OnWaitRun();

    ConsoleHost& host_;
    bool m_bConsoleRun = false;
};

} // namespace shell::console
