// A debugger console request as it arrives at the IDE's window, carried out against a stand-in
// debugger that is ready for every request: the request's data taken apart, every answer of a
// whole form, and the breakpoint list kept within what it held and what was added.
#include <cstdlib>

#include "debugger/breakmodel.h"
#include "shelllib/consolelink.h"
#include "support.h"

namespace {

using namespace shell::console;

// Plays a connected, stopped target with fixed answers. The checks sit in the callbacks: Answer
// tests the form of what the link sends, while RomWord and ReadTraceRecord abort when the link
// reads beyond the limits this class itself reported.
class StandIn : public ConsoleHost {
public:
    debugger::CBreakpoint breaks;
    size_t added = 0;

    bool ConsolePresent() override { return true; }
    void Answer(uint16_t code, std::string_view data) override {
        // These three kinds carry text, which must end in a NUL unless the answer is empty.
        const bool text = code == kAnsBreakList || code == kAnsTraceList || code == kAnsError;
        if (text && !data.empty() && data.back() != '\0') std::abort();
        // A ROM dump is made of whole 16-bit words and holds at least one: 2 or 4 bytes pass, 0 or
        // 3 abort.
        if (code == kAnsRomDump && (data.size() < 2 || data.size() % 2)) std::abort();
        if (code == kAnsStepResult && data.size() != kStepResultSize) std::abort();
        // RamRangeValid accepts no range longer than 0x100 bytes, so a longer dump means that its
        // verdict was not followed.
        if (code == kAnsRamDump && data.size() > 0x100) std::abort();
    }
    bool BuildScriptRunning() override { return false; }
    bool BuildReady() override { return true; }
    bool Connected() override { return true; }
    bool TargetRunning() override { return false; }
    bool AutoStep() override { return false; }
    debugger::CBreakpoint* Breakpoints() override { return &breaks; }
    int EnableLimit() override { return 3; }
    void RearmBreakpoints() override {}
    std::string ActiveSourceFile() override { return "/p/main.c"; }
    bool ReadProgramCounter(uint16_t& pc) override {
        pc = 0x10;
        return true;
    }
    uint32_t RomStart() override { return 0; }
    uint32_t RomEnd() override { return 0x1FFF; }
    uint16_t RomWord(uint32_t address) override {
        // RomEnd is inclusive, so 0x1FFF is still a valid read. Change both together.
        if (address > 0x1FFF) std::abort();
        return static_cast<uint16_t>(address);
    }
    bool RamRangeValid(int32_t bank, int32_t address, int32_t count) override {
        // The sum is taken in 64 bits because address and count may come near the 32-bit limit:
        // 0x7FFFFFFF + 1 would overflow an int32_t, but here it is simply above 0x100. Address
        // 0xF0 with count 0x10 passes, with 0x11 it fails.
        return bank == 0 && address >= 0 && count >= 0 && int64_t(address) + count <= 0x100;
    }
    uint8_t ReadRam(uint16_t address) override { return static_cast<uint8_t>(address); }
    void WriteRam(uint16_t, uint8_t) override {}
    void PostPaneRefresh(uint32_t, int32_t) override {}
    std::optional<uint16_t> FindVariable(const std::string&, const std::string& name, uint16_t) override {
        // One known name and nothing for the rest lets the input reach both the found and the
        // not-found path.
        if (name == "x") return 0x20;
        return std::nullopt;
    }
    std::string StoppedSourceFile() override { return "/p/main.c"; }
    std::vector<std::string> DebugSourceFiles() override { return {"/p/main.c"}; }
    std::string FullPath(const std::string& file) override { return "/p/" + file; }
    std::optional<uint16_t> RegisterAddress(const std::string& name) override {
        if (name == "ACC") return 0x05;
        return std::nullopt;
    }
    bool SourcesChanged() override { return false; }
    bool AddressHasLine(uint16_t address) override { return address < 0x100; }
    void StartRun() override {}
    void RunToAddress(uint16_t) override {}
    void JumpToAddress(uint16_t) override {}
    bool ResetTarget() override { return true; }
    bool PowerOnResetTarget() override { return true; }
    int StackDepth() override { return 1; }
    int StepInto() override { return 0; }
    int StepOut() override { return 0; }
    int StepOver() override { return 0; }
    TracePointers ReadTracePointers() override { return {7, 20, false, 0}; }
    std::array<uint8_t, 5> ReadTraceRecord(uint32_t index) override {
        // The bound is the 20 that ReadTracePointers returns; the two must stay equal.
        if (index >= 20) std::abort();
        return {static_cast<uint8_t>(index), 0, 0, 0, 0xF0};
    }
    uint16_t ProgramWord(uint16_t address) override { return address; }
    void Instruction(uint16_t, std::string& mnemonic, std::string& operand) override {
        mnemonic = "NOP";
        operand.clear();
    }
    bool AddressLine(uint16_t address, std::string& path, uint32_t& line) override {
        path = "/p/main.c";
        line = address;
        // Odd addresses give false although path and line have been filled in, so only the result
        // tells whether they count.
        return address % 2 == 0;
    }
    bool ReadSourceLines(const std::string&, std::vector<std::string>& lines) override {
        lines = {"a", "b"};
        return true;
    }
    void Message(const std::string&) override {}
    void PollStatusOnce() override {}
    void PumpUntilStopped() override {}
    void RefreshRamViews() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First byte: the request number; then its data.
    if (size < 1) return 0;
    StandIn host;
    // Four entries give the list a known size, which the checks after the request rely on.
    for (int i = 0; i < 4; ++i) {
        debugger::CSymbolicBreak b;
        b.ParseText("- {C,40h,,}");
        host.breaks.Append(b);
    }
    ConsoleLink link(host);
    // Keeps the request within 0x100 to 0x117 once the base is added: a first byte of 25 gives 1,
    // sent as 0x101.
    const uint16_t request = data[0] % 24;
    link.OnConsoleRequest(static_cast<uint16_t>(0x100 + request), fuzz::Bytes(data + 1, size - 1));
    // One request may add at most one breakpoint to the four, so five is the ceiling for every
    // request.
    if (host.breaks.m_list.size() > 5) std::abort();
    // Requests other than add and clear must leave the number of entries as it was; only the count
    // is compared, not the entries themselves.
    if (request != kReqBreakAdd && request != kReqBreakClear && host.breaks.m_list.size() != 4) std::abort();
    return 0;
}
