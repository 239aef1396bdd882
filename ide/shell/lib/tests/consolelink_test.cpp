// The IDE's side of the debugger console channel against a stand-in debugger: each request's
// checks, what it changes and the answer bytes it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "debugger/breakmodel.h"
#include "shelllib/consolelink.h"

using namespace shell::console;

namespace {

// The bytes are copied, since the view passed to Answer need not stay valid after the call.
struct Sent {
    uint16_t code;
    std::string data;
};

// A scripted host: tests set the public fields to describe a situation and then read answers,
// calls, refreshes and messages to see what the link did. The defaults describe a built project on
// a connected target that is stopped at 0x0123, so an untouched host passes the ready test.
class FakeHost : public ConsoleHost {
public:
    bool present = true;
    std::vector<Sent> answers;
    bool buildRunning = false, buildReady = true, connected = true, running = false, autoStep = false;
    debugger::CBreakpoint breaks;
    bool haveProject = true;
    int enableLimit = 3;
    int rearmed = 0;
    std::string activeFile = "/p/main.asm";
    uint16_t pc = 0x0123;
    bool pcReadable = true;
    uint32_t romStart = 0, romEnd = 0x0FFF;
    // Holds only the bytes that were set or written. Tests check that it is empty to prove that
    // nothing was written; reading any other address gives the low byte of that address.
    std::map<uint16_t, uint8_t> ram;
    std::vector<std::pair<uint32_t, int32_t>> refreshes;
    std::map<std::pair<std::string, std::string>, uint16_t> variables;
    std::string stoppedFile = "/p/main.asm";
    std::vector<std::string> debugFiles = {"/p/main.asm", "/p/util.asm"};
    // Keys must be upper case, because RegisterAddress converts the asked name before it looks
    // here.
    std::map<std::string, uint16_t> registers = {{"ACC", 0x05}, {"STATUS", 0x0A}};
    bool sourcesChanged = false;
    // The addresses that go and jump requests accept as having a source line. AddressLine below
    // works by its own rule and does not use this set.
    std::set<uint16_t> lineAddresses = {0x0010, 0x0020};
    std::vector<std::string> calls;
    bool resetOk = true;
    int stackDepth = 1;
    int stepResult = 0;
    TracePointers trace;
    std::map<uint32_t, std::array<uint8_t, 5>> records;
    std::map<std::string, std::vector<std::string>> sources;
    std::vector<std::string> messages;
    int pumps = 0;

    bool ConsolePresent() override { return present; }
    void Answer(uint16_t code, std::string_view data) override { answers.push_back({code, std::string(data)}); }
    bool BuildScriptRunning() override { return buildRunning; }
    bool BuildReady() override { return buildReady; }
    bool Connected() override { return connected; }
    bool TargetRunning() override { return running; }
    bool AutoStep() override { return autoStep; }
    debugger::CBreakpoint* Breakpoints() override { return haveProject ? &breaks : nullptr; }
    int EnableLimit() override { return enableLimit; }
    void RearmBreakpoints() override { ++rearmed; }
    std::string ActiveSourceFile() override { return activeFile; }
    // The counter is stored even when the read is reported as failed, so the return value is the
    // only sign of failure.
    bool ReadProgramCounter(uint16_t& out) override {
        out = pc;
        return pcReadable;
    }
    uint32_t RomStart() override { return romStart; }
    uint32_t RomEnd() override { return romEnd; }
    // The word shows where it was read: address 0x0123 gives 0xA123.
    uint16_t RomWord(uint32_t address) override { return static_cast<uint16_t>(0xA000 + address); }
    bool RamRangeValid(int32_t bank, int32_t address, int32_t count) override {
        // One bank of 0x00-0x7F.
        return bank == 0 && address >= 0 && count >= 0 && address + count <= 0x80;
    }
    uint8_t ReadRam(uint16_t address) override { return ram.count(address) ? ram[address] : uint8_t(address); }
    void WriteRam(uint16_t address, uint8_t value) override { ram[address] = value; }
    void PostPaneRefresh(uint32_t mask, int32_t lParam) override { refreshes.emplace_back(mask, lParam); }
    // The address argument is ignored, so a variable is found by its file and name alone. The file
    // must be the full path, as in the keys of the map.
    std::optional<uint16_t> FindVariable(const std::string& file, const std::string& name, uint16_t) override {
        auto it = variables.find({file, name});
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
    std::string StoppedSourceFile() override { return stoppedFile; }
    std::vector<std::string> DebugSourceFiles() override { return debugFiles; }
    // Relative names are placed in /p/, so "util.asm" becomes "/p/util.asm" and fits the keys of
    // variables.
    std::string FullPath(const std::string& file) override { return file[0] == '/' ? file : "/p/" + file; }
    std::optional<uint16_t> RegisterAddress(const std::string& name) override {
        std::string upper;
        for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = registers.find(upper);
        if (it == registers.end()) return std::nullopt;
        return it->second;
    }
    bool SourcesChanged() override { return sourcesChanged; }
    bool AddressHasLine(uint16_t address) override { return lineAddresses.count(address) != 0; }
    // The target counts as running from here until PumpUntilStopped or the test itself clears the
    // flag. RunToAddress leaves the flag alone, so requests after it still pass the ready test.
    void StartRun() override {
        calls.push_back("run");
        running = true;
    }
    void RunToAddress(uint16_t address) override { calls.push_back("runto " + std::to_string(address)); }
    void JumpToAddress(uint16_t address) override {
        calls.push_back("jump " + std::to_string(address));
        pc = address;
    }
    bool ResetTarget() override {
        calls.push_back("reset");
        return resetOk;
    }
    bool PowerOnResetTarget() override {
        calls.push_back("por");
        return resetOk;
    }
    int StackDepth() override { return stackDepth; }
    // The counter moves on even when stepResult reports a failure; the step test expects 0x0124 in
    // the answer.
    int StepInto() override {
        calls.push_back("into");
        pc = 0x0124;
        return stepResult;
    }
    int StepOut() override {
        calls.push_back("out");
        return stepResult;
    }
    int StepOver() override {
        calls.push_back("over");
        return stepResult;
    }
    TracePointers ReadTracePointers() override { return trace; }
    // A record without an entry carries the low byte of its index as its address, which lets a
    // test read from a listing line which record it came from.
    std::array<uint8_t, 5> ReadTraceRecord(uint32_t index) override {
        if (records.count(index)) return records[index];
        return {static_cast<uint8_t>(index), 0, 0, 0, 0};
    }
    uint16_t ProgramWord(uint16_t address) override { return static_cast<uint16_t>(0x3000 | address); }
    void Instruction(uint16_t, std::string& mnemonic, std::string& operand) override {
        mnemonic = "MOV";
        operand = "A,#12";
    }
    bool AddressLine(uint16_t address, std::string& path, uint32_t& line) override {
        if (address < 0x10) return false;
        path = address < 0x20 ? "/p/main.asm" : "/p/gone.asm";
        line = address - 0x0F;
        return true;
    }
    bool ReadSourceLines(const std::string& path, std::vector<std::string>& lines) override {
        auto it = sources.find(path);
        if (it == sources.end()) return false;
        lines = it->second;
        return true;
    }
    void Message(const std::string& text) override { messages.push_back(text); }
    void PollStatusOnce() override { calls.push_back("poll"); }
    // The count shows whether a wait really waited; the run is over when this returns.
    void PumpUntilStopped() override {
        ++pumps;
        running = false;
    }
    void RefreshRamViews() override { calls.push_back("ramviews"); }

    // Adds code breakpoints at 10h, 11h and so on, one hex digit each, so n may be at most 16. A
    // failed parse ends only this helper, not the calling test.
    void AddBreaks(int n, bool enabled) {
        for (int i = 0; i < n; ++i) {
            debugger::CSymbolicBreak b;
            ASSERT_TRUE(b.ParseText(std::string(enabled ? "+" : "-") + " {C,1" + "0123456789ABCDEF"[i] + "h,,}"));
            breaks.Append(b);
        }
    }
    std::vector<std::string> BreakTexts() const {
        std::vector<std::string> out;
        breaks.SaveStrings(out);
        return out;
    }
    // Asking for an answer that was not sent throws and fails the test. An answer of another kind
    // gives a text that matches no expected message.
    std::string Error(size_t i = 0) const { return answers.at(i).code == kAnsError ? DecodeText(answers[i].data) : "(not an error)"; }
};

// Request numbers are sent with 0x100 added, the start of the range the link accepts.
void Send(ConsoleLink& link, uint16_t n, std::string_view data = {}) { link.OnConsoleRequest(0x100 + n, data); }

const std::string kBadStatus = "Unable to execute the instruction in this status.";

} // namespace

TEST(ConsoleChannel, RecordsHaveTheirSizesAndReadBack) {
    EXPECT_EQ(RequestDwData(kReqGo), 0x01080200u);
    EXPECT_EQ(AnswerDwData(kAnsRunEnded), 0x80000001u);
    EXPECT_EQ(EncodeBreakSpec("C,40h,,").size(), 200u);
    EXPECT_EQ(DecodeBreakSpec(EncodeBreakSpec("C,40h,,")), "C,40h,,");
    EXPECT_EQ(DecodeBreakSpec(std::string(300, 'x')).size(), 200u) << "only the record's bytes are read";

    RamWriteRequest w;
    w.bank = 1;
    w.address = 0x20;
    w.symbol = "main.c!.count";
    w.count = 2;
    w.data = {0x12, 0x34};
    const std::string bytes = EncodeRamWrite(w);
    // The size is 8 bytes for bank and address, 1024 for the symbol, 4 for the count and 1024 for
    // the data.
    ASSERT_EQ(bytes.size(), 2060u);
    auto back = DecodeRamWrite(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bank, 1);
    EXPECT_EQ(back->address, 0x20);
    EXPECT_EQ(back->symbol, "main.c!.count");
    EXPECT_EQ(back->count, 2);
    // Decoding returns the whole data block and not just the two bytes put in; count says how many
    // of them are meant.
    EXPECT_EQ(back->data.size(), 1024u);
    EXPECT_EQ(back->data[1], 0x34);
    EXPECT_FALSE(DecodeRamWrite(bytes.substr(0, 2059))) << "a short record";
    std::string unterminated = bytes;
    // The entire symbol field is overwritten, so that no zero byte is left in it.
    for (size_t i = 8; i < 8 + 1024; ++i) unterminated[i] = 'a';
    EXPECT_FALSE(DecodeRamWrite(unterminated)) << "a symbol text without its zero";

    // Three 32-bit numbers make 12 bytes; the 11 characters tried below are one too few.
    EXPECT_EQ(EncodeDumpRequest({-1, 4, 0}).size(), 12u);
    EXPECT_EQ(DecodeDumpRequest(EncodeDumpRequest({-1, 4, 2}))->pageOrBank, 2);
    EXPECT_FALSE(DecodeDumpRequest("12345678901"));
    EXPECT_FALSE(DecodeInt32("123"));
    EXPECT_FALSE(DecodeCount16("1"));
    EXPECT_FALSE(DecodeRomDump("123")) << "an odd byte";
    // Result texts exist for codes up to 9; 0, which means success, and 10 give an empty text.
    EXPECT_EQ(GetConsoleResultText(9), "Unable to find the register!");
    EXPECT_EQ(GetConsoleResultText(0), "");
    EXPECT_EQ(GetConsoleResultText(10), "");
}

TEST(ConsoleLink, WithoutTheConsoleWindowNothingIsDoneOrAnswered) {
    FakeHost h;
    h.present = false;
    // Clearing breakpoints needs no running target, so the list staying at two shows that the
    // missing console window alone stops the request.
    h.AddBreaks(2, true);
    ConsoleLink link(h);
    Send(link, kReqBreakClear, EncodeAllBreaks());
    Send(link, kReqReset);
    EXPECT_TRUE(h.answers.empty());
    EXPECT_EQ(h.breaks.m_list.size(), 2u);
    EXPECT_TRUE(h.calls.empty());
}

TEST(ConsoleLink, UnusedRequestNumbersAreNotAnswered) {
    FakeHost h;
    ConsoleLink link(h);
    // These numbers lie in the request range but have no request behind them; the link stays
    // silent and does not send an error.
    for (uint16_t n : {0, 18, 19, 20, 21, 23, 0x7FFF}) Send(link, n);
    link.OnConsoleRequest(0x0005, {});  // a high word below the request range
    EXPECT_TRUE(h.answers.empty());
    EXPECT_TRUE(h.calls.empty());
}

TEST(ConsoleLink, ClearDisableAndEnableByNumber) {
    struct Case {
        const char* name;
        uint16_t request;
        int breaks;
        bool enabled;
        // One byte per breakpoint, counted from 1, or "*" for all. Texts containing a zero byte
        // are built with an explicit length, because a plain literal would end at it.
        std::string numbers;
        uint16_t code;
        std::string text;
        std::vector<std::string> after;
    };
    // Clearing has to go from the highest number down: with 1 removed first, the third breakpoint
    // would have become the second. Valid numbers are carried out even when others in the same
    // request are refused. The limit message replaces the index messages gathered before it, as
    // the case with 0, 7 and then 1 to 4 shows.
    const std::vector<Case> cases = {
        {"clear 1 and 3 of three: the third first", kReqBreakClear, 3, true, "\x01\x03", kAnsDone, "",
         {"+ {C,11h,,}"}},
        {"clear 5 of two", kReqBreakClear, 2, true, "\x05", kAnsError, "5 : Only 2 breakpoint(s)!\r\n",
         {"+ {C,10h,,}", "+ {C,11h,,}"}},
        {"clear 0", kReqBreakClear, 1, true, std::string(1, '\0'), kAnsError, "0 : Invalid index!\r\n", {"+ {C,10h,,}"}},
        {"clear all", kReqBreakClear, 3, true, "*", kAnsDone, "", {}},
        {"disable 2 and 9", kReqBreakDisable, 2, true, "\x02\x09", kAnsError, "9 : Only 2 breakpoint(s)!\r\n",
         {"+ {C,10h,,}", "- {C,11h,,}"}},
        {"disable all", kReqBreakDisable, 2, true, "*", kAnsDone, "", {"- {C,10h,,}", "- {C,11h,,}"}},
        {"enable all of five: three", kReqBreakEnable, 5, false, "*", kAnsError, "Exceed max enable count (3).",
         {"+ {C,10h,,}", "+ {C,11h,,}", "+ {C,12h,,}", "- {C,13h,,}", "- {C,14h,,}"}},
        {"enable 5 4 3 2: the limit stops at 2", kReqBreakEnable, 5, false, "\x05\x04\x03\x02", kAnsError,
         "Exceed max enable count (3).",
         {"- {C,10h,,}", "- {C,11h,,}", "+ {C,12h,,}", "+ {C,13h,,}", "+ {C,14h,,}"}},
        {"enable 0 and 7, then the limit", kReqBreakEnable, 4, false, std::string("\0\x07\x01\x02\x03\x04", 6),
         kAnsError, "Exceed max enable count (3).",
         {"+ {C,10h,,}", "+ {C,11h,,}", "+ {C,12h,,}", "- {C,13h,,}"}},
        {"enable 0 and 7", kReqBreakEnable, 2, false, std::string("\0\x07", 2), kAnsError,
         "0 : Invalid index!\r\n7 : Only 2 breakpoint(s)!\r\n", {"- {C,10h,,}", "- {C,11h,,}"}},
    };
    for (const Case& c : cases) {
        // A new host for each case keeps breakpoints and counters from carrying over.
        FakeHost h;
        h.AddBreaks(c.breaks, c.enabled);
        ConsoleLink link(h);
        Send(link, c.request, c.numbers);
        ASSERT_EQ(h.answers.size(), 1u) << c.name;
        EXPECT_EQ(h.answers[0].code, c.code) << c.name;
        if (c.code == kAnsError) {
            EXPECT_EQ(h.Error(), c.text) << c.name;
        } else {
            EXPECT_TRUE(h.answers[0].data.empty()) << c.name;
        }
        EXPECT_EQ(h.BreakTexts(), c.after) << c.name;
        // Breakpoints are rearmed once per request, not once per number, and also when every
        // number was refused.
        EXPECT_EQ(h.rearmed, 1) << c.name;
    }
}

TEST(ConsoleLink, EnableAllOnAUsbIceHasNoLimit) {
    FakeHost h;
    // A limit far above the number of breakpoints acts as none: all nine become enabled, where the
    // default of 3 would have ended in an error.
    h.enableLimit = 1 << 30;
    h.AddBreaks(9, false);
    ConsoleLink link(h);
    Send(link, kReqBreakEnable, "*");
    EXPECT_EQ(h.answers.at(0).code, kAnsDone);
    for (const std::string& t : h.BreakTexts()) EXPECT_EQ(t[0], '+');
}

TEST(ConsoleLink, ListAndAdd) {
    FakeHost h;
    ConsoleLink link(h);
    Send(link, kReqBreakList);
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsBreakList);
    EXPECT_TRUE(h.answers[0].data.empty()) << "no breakpoint, no data";

    Send(link, kReqBreakAdd, EncodeBreakSpec("C,40h,,"));
    Send(link, kReqBreakAdd, EncodeBreakSpec("D/W,20h,5,"));
    Send(link, kReqBreakAdd, EncodeBreakSpec("C,main.asm!.3,,"));
    // Without its two closing commas the text does not parse: nothing is added and nothing
    // rearmed, which is why rearmed is 4 after five requests.
    Send(link, kReqBreakAdd, EncodeBreakSpec("C,40h"));
    Send(link, kReqBreakAdd, EncodeBreakSpec("C,50h,,"));  // the fourth: added disabled
    ASSERT_EQ(h.answers.size(), 6u);
    EXPECT_EQ(h.answers[1].code, kAnsDone);
    EXPECT_EQ(h.answers[3].code, kAnsDone);
    EXPECT_EQ(h.Error(4), "Syntax error!");
    EXPECT_EQ(h.answers[5].code, kAnsDone);
    EXPECT_EQ(h.rearmed, 4);
    ASSERT_EQ(h.breaks.m_list.size(), 4u);
    // The three breakpoints added before it already use up the limit of 3. Adding past the limit
    // still succeeds, but the new one starts disabled.
    EXPECT_EQ(h.breaks.m_list.back()->m_bEnable, 0);
    EXPECT_EQ(h.breaks.m_list.front()->m_bEnable, 1);

    Send(link, kReqBreakList);
    ASSERT_EQ(h.answers.size(), 7u);
    EXPECT_EQ(h.answers[6].code, kAnsBreakList);
    const std::string list = h.answers[6].data;
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), '\0') << "the terminating zero is counted";
    const std::string text = DecodeText(list);
    // The first line is 11 characters and a line break of two, 13 in all.
    EXPECT_EQ(text.substr(0, 13), "+ {C,40h,,}\r\n");
    EXPECT_NE(text.find("- {C,50h,,}\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(ConsoleLink, AddWithoutAProjectIsASyntaxError) {
    FakeHost h;
    // Breakpoints() now returns null. The text itself is well formed, so the error comes from the
    // missing project alone.
    h.haveProject = false;
    ConsoleLink link(h);
    Send(link, kReqBreakAdd, EncodeBreakSpec("C,40h,,"));
    EXPECT_EQ(h.Error(), "Syntax error!");
}

TEST(ConsoleLink, TheReadyTestRefusesEveryTargetRequest) {
    struct State {
        const char* name;
        void (*set)(FakeHost&);
    };
    // Each entry spoils one condition of a host that is otherwise ready, so every condition is
    // shown to be enough for a refusal.
    const std::vector<State> states = {
        {"building", [](FakeHost& h) { h.buildRunning = true; }},
        {"not built", [](FakeHost& h) { h.buildReady = false; }},
        {"no target", [](FakeHost& h) { h.connected = false; }},
        {"running", [](FakeHost& h) { h.running = true; }},
        {"auto step", [](FakeHost& h) { h.autoStep = true; }},
    };
    // The data of each request is valid, which leaves the state of the host as the only reason to
    // refuse it.
    const std::vector<std::pair<uint16_t, std::string>> requests = {
        {kReqDumpRom, EncodeDumpRequest({0, 4, 0})},
        {kReqDumpRam, EncodeDumpRequest({0, 4, 0})},
        {kReqWriteRam, EncodeRamWrite({0, 0x10, "", 1, {7}})},
        {kReqGo, EncodeInt32(-1)},
        {kReqStepInto, {}},
        {kReqStepOut, {}},
        {kReqStepOver, {}},
    };
    // Five states with seven requests make 35 combinations, each on a new host.
    for (const State& s : states) {
        for (const auto& [request, data] : requests) {
            FakeHost h;
            s.set(h);
            ConsoleLink link(h);
            Send(link, request, data);
            ASSERT_EQ(h.answers.size(), 1u) << s.name << " " << request;
            EXPECT_EQ(h.Error(), kBadStatus) << s.name << " " << request;
            EXPECT_TRUE(h.calls.empty()) << s.name << " " << request;
            EXPECT_TRUE(h.ram.empty()) << s.name << " " << request;
        }
    }
}

TEST(ConsoleLink, ResetsUseTheReducedTest) {
    struct Case {
        const char* name;
        uint16_t request;
        void (*set)(FakeHost&);
        std::vector<std::string> calls;
        uint16_t code;
        std::string text;
    };
    // A reset is refused only during a build or without a target; a running target does not
    // prevent it. The two kinds of reset have different failure texts, and both are compared to
    // the letter.
    const std::vector<Case> cases = {
        {"reset while running", kReqReset, [](FakeHost& h) { h.running = true; }, {"reset"}, kAnsDone, ""},
        {"power-on reset", kReqPowerOnReset, [](FakeHost&) {}, {"por"}, kAnsDone, ""},
        {"reset during a build", kReqReset, [](FakeHost& h) { h.buildRunning = true; }, {}, kAnsError,
         "Not in emulation status."},
        {"reset without a target", kReqPowerOnReset, [](FakeHost& h) { h.connected = false; }, {}, kAnsError,
         "Not in emulation status."},
        {"reset fails", kReqReset, [](FakeHost& h) { h.resetOk = false; }, {"reset"}, kAnsError, "Reset has failed!"},
        {"power-on reset fails", kReqPowerOnReset, [](FakeHost& h) { h.resetOk = false; }, {"por"}, kAnsError,
         "Power-on Reset has fails!"},
    };
    for (const Case& c : cases) {
        FakeHost h;
        c.set(h);
        ConsoleLink link(h);
        Send(link, c.request);
        ASSERT_EQ(h.answers.size(), 1u) << c.name;
        EXPECT_EQ(h.answers[0].code, c.code) << c.name;
        if (c.code == kAnsError) {
            EXPECT_EQ(h.Error(), c.text) << c.name;
        }
        EXPECT_EQ(h.calls, c.calls) << c.name;
        // A reset that was tried and failed still refreshes the panes, while one refused
        // beforehand does not.
        EXPECT_EQ(h.refreshes.size(), c.calls.size()) << c.name << ": the refresh comes with the reset";
    }
}

TEST(ConsoleLink, ProgramMemoryDump) {
    FakeHost h;
    ConsoleLink link(h);
    // Address -1 asks for the current program counter, here 0x0123.
    Send(link, kReqDumpRom, EncodeDumpRequest({-1, 4, 0}));
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsRomDump);
    // Two bytes for the start address and four words of two bytes: 2 + 4 * 2 = 10.
    ASSERT_EQ(h.answers[0].data.size(), 10u) << "the program counter and four words";
    auto dump = DecodeRomDump(h.answers[0].data);
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->start, 0x0123);
    EXPECT_EQ(dump->words, (std::vector<uint16_t>{0xA123, 0xA124, 0xA125, 0xA126}));

    // The ROM end is raised first, as page 1 starts at 0x2000 and would otherwise be out of range:
    // 0x10 + 0x2000 = 0x2010.
    h.romEnd = 0x3FFF;
    Send(link, kReqDumpRom, EncodeDumpRequest({0x10, 2, 1}));
    dump = DecodeRomDump(h.answers.at(1).data);
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->start, 0x2010) << "the page adds 8192 words";

    h.romEnd = 0x0FFF;
    // In turn: the last word would be 0x0FFD + 3 = 0x1000, one past the end; page 1 lies beyond
    // the ROM; a negative address other than -1 has no special meaning; a negative count is
    // refused.
    for (DumpRequest r : {DumpRequest{0x0FFD, 4, 0}, DumpRequest{0, 2, 1}, DumpRequest{-5, 1, 0}, DumpRequest{0, -1, 0}}) {
        h.answers.clear();
        Send(link, kReqDumpRom, EncodeDumpRequest(r));
        EXPECT_EQ(h.Error(), "ROM address exceeded.") << r.address << " " << r.count << " " << r.pageOrBank;
    }
    h.answers.clear();
    // The range includes its end: 0x0FFC + 3 = 0x0FFF.
    Send(link, kReqDumpRom, EncodeDumpRequest({0x0FFC, 4, 0}));
    EXPECT_EQ(h.answers.at(0).code, kAnsRomDump) << "the last word of the ROM";

    h.answers.clear();
    h.pcReadable = false;
    Send(link, kReqDumpRom, EncodeDumpRequest({-1, 4, 0}));
    EXPECT_EQ(h.Error(), "Get PC failed.");
}

TEST(ConsoleLink, DataMemoryWriteAndDump) {
    FakeHost h;
    ConsoleLink link(h);
    // 0x7E and 0x7F are the last two bytes of the bank, so this range only just fits.
    Send(link, kReqWriteRam, EncodeRamWrite({0, 0x7E, "", 2, {0x11, 0x22}}));
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsDone);
    EXPECT_EQ(h.ram[0x7E], 0x11);
    EXPECT_EQ(h.ram[0x7F], 0x22);
    // One refresh covers the whole write, however many bytes it has.
    EXPECT_EQ(h.refreshes, (std::vector<std::pair<uint32_t, int32_t>>{{0x1FFF, 0}}));

    Send(link, kReqDumpRam, EncodeDumpRequest({0x7E, 2, 0}));
    ASSERT_EQ(h.answers.size(), 2u);
    EXPECT_EQ(h.answers[1].code, kAnsRamDump);
    EXPECT_EQ(h.answers[1].data, std::string("\x11\x22", 2)) << "bytes only, no address";

    // 0x7F + 2 and 0x70 + 17 both come to 0x81, one more than the 0x80 bytes of the bank. Banks 1
    // and 3 do not exist, and 1025 bytes are more than the 1024 a request can carry.
    const std::vector<std::pair<uint16_t, std::string>> outside = {
        {kReqWriteRam, EncodeRamWrite({0, 0x7F, "", 2, {1, 2}})},
        {kReqWriteRam, EncodeRamWrite({1, 0, "", 1, {1}})},
        {kReqWriteRam, EncodeRamWrite({0, 0, "", 1025, {}})},
        {kReqDumpRam, EncodeDumpRequest({0x70, 17, 0})},
        {kReqDumpRam, EncodeDumpRequest({0, 1, 3})},
    };
    for (const auto& [request, data] : outside) {
        FakeHost g;
        ConsoleLink l(g);
        Send(l, request, data);
        EXPECT_EQ(g.Error(), "RAM address exceeded.") << request;
        EXPECT_TRUE(g.ram.empty());
        EXPECT_TRUE(g.refreshes.empty());
    }

    // Three ways to name a target byte: "file!.name" looks in that file, ".name" starts with the
    // file of the stopped line, and a name without a dot is a register. The address field is 0 in
    // each request and is replaced by the one found.
    FakeHost s;
    s.variables[{"/p/util.asm", "count"}] = 0x40;
    s.variables[{"/p/main.asm", "flag"}] = 0x30;
    s.variables[{"/p/util.asm", "flag"}] = 0x31;
    ConsoleLink ls(s);
    Send(ls, kReqWriteRam, EncodeRamWrite({0, 0, "util.asm!.count", 1, {0x99}}));
    Send(ls, kReqWriteRam, EncodeRamWrite({0, 0, ".flag", 1, {0x55}}));
    Send(ls, kReqWriteRam, EncodeRamWrite({0, 0, "status", 1, {0x01}}));
    // count exists in util.asm only. Naming main.asm does not lead to a search of the other files,
    // so this fails.
    Send(ls, kReqWriteRam, EncodeRamWrite({0, 0, "main.asm!.count", 1, {0x01}}));
    Send(ls, kReqWriteRam, EncodeRamWrite({0, 0, "NOSUCH", 1, {0x01}}));
    ASSERT_EQ(s.answers.size(), 5u);
    EXPECT_EQ(s.ram[0x40], 0x99);
    EXPECT_EQ(s.ram[0x30], 0x55) << "the stopped line's file first";
    EXPECT_EQ(s.ram.count(0x31), 0u);
    EXPECT_EQ(s.ram[0x0A], 0x01) << "a register name";
    EXPECT_EQ(s.Error(3), "Unable to find the symbol!");
    EXPECT_EQ(s.Error(4), "Unable to find the register!");
}

TEST(ConsoleLink, SymbolResolution) {
    FakeHost h;
    h.variables[{"/p/util.asm", "total"}] = 0x44;
    ConsoleLink link(h);
    uint16_t a = 0xFFFF;
    EXPECT_EQ(link.ResolveConsoleSymbol("", a), 0);
    EXPECT_EQ(a, 0xFFFF) << "an empty text resolves to nothing";
    EXPECT_EQ(link.ResolveConsoleSymbol(".total", a), 0);
    EXPECT_EQ(a, 0x44) << "found in the files of the debug information after the stopped one";
    EXPECT_EQ(link.ResolveConsoleSymbol("acc", a), 0);
    EXPECT_EQ(a, 0x05);
    // A dot with no name after it is still treated as a variable, so the result is 8 and not the
    // register code 9.
    EXPECT_EQ(link.ResolveConsoleSymbol(".", a), 8);
    // Looking up a variable needs the program counter, so an unreadable counter gives 5 before any
    // file is searched.
    h.pcReadable = false;
    EXPECT_EQ(link.ResolveConsoleSymbol(".total", a), 5);
    EXPECT_EQ(link.ResolveConsoleSymbol("ACC", a), 0) << "a register needs no program counter";
    h.running = true;
    EXPECT_EQ(link.ResolveConsoleSymbol("ACC", a), 1);
    // running is still set from above, yet the results are the not-found codes 8 and 9 and no
    // longer 1: a missing connection takes precedence over a running target.
    h.connected = false;
    EXPECT_EQ(link.ResolveConsoleSymbol(".total", a), 8);
    EXPECT_EQ(link.ResolveConsoleSymbol("ACC", a), 9);
}

TEST(ConsoleLink, GoJumpAndTheRunEnd) {
    FakeHost h;
    ConsoleLink link(h);
    Send(link, kReqGo, EncodeInt32(-1));
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsRunning);
    EXPECT_EQ(h.calls, std::vector<std::string>{"run"});
    EXPECT_TRUE(link.ConsoleRun());
    // The first call sends the answer and clears the console's run flag; with the flag clear, the
    // second call sends nothing.
    link.OnRunEnded();
    link.OnRunEnded();
    ASSERT_EQ(h.answers.size(), 2u) << "the run's end is told once";
    EXPECT_EQ(h.answers[1].code, kAnsRunEnded);
    EXPECT_FALSE(link.ConsoleRun());

    // The host still counts as running after StartRun, and the next go request would fail the
    // ready test.
    h.running = false;
    h.answers.clear();
    h.calls.clear();
    // 0x20 has a source line and 0x21 has none. The calls are logged in decimal, hence "runto 32".
    Send(link, kReqGo, EncodeInt32(0x20));
    Send(link, kReqGo, EncodeInt32(0x21));
    EXPECT_EQ(h.answers.at(0).code, kAnsRunning);
    EXPECT_EQ(h.Error(1), "No debug info.");
    EXPECT_EQ(h.calls, std::vector<std::string>{"runto 32"});

    h.answers.clear();
    h.calls.clear();
    // The address is cut to 16 bits before its line is looked up: 0x10010 becomes 0x0010, which
    // has one.
    Send(link, kReqJump, EncodeInt32(0x10010));
    Send(link, kReqJump, EncodeInt32(0x11));
    EXPECT_EQ(h.answers.at(0).code, kAnsDone);
    EXPECT_EQ(h.calls, std::vector<std::string>{"jump 16"}) << "the low 16 bits";
    EXPECT_EQ(h.Error(1), "No debug info.");

    h.answers.clear();
    h.sourcesChanged = true;
    Send(link, kReqGo, EncodeInt32(-1));
    h.running = true;
    // The target is running here, and the answer still names the changed sources and not the
    // status.
    Send(link, kReqJump, EncodeInt32(0x10));
    EXPECT_EQ(h.Error(0), "Sources have been modified, please rebuild.");
    EXPECT_EQ(h.Error(1), "Sources have been modified, please rebuild.") << "jump has no ready test";
}

TEST(ConsoleLink, Steps) {
    FakeHost h;
    // 0x0A and 0x05 are the addresses of STATUS and ACC in the register map; the step answer reads
    // both from there.
    h.ram[0x0A] = 0x04;
    h.ram[0x05] = 0x7F;
    ConsoleLink link(h);
    Send(link, kReqStepInto);
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsStepResult);
    // The new program counter 0x0124 with its low byte first, then STATUS and ACC.
    EXPECT_EQ(h.answers[0].data, std::string("\x24\x01\x04\x7F", 4));
    EXPECT_EQ(h.refreshes.size(), 1u);

    h.answers.clear();
    // With nothing on the call stack there is nothing to step out of, and the request gets the
    // same text as in a wrong state.
    h.stackDepth = 0;
    Send(link, kReqStepOut);
    EXPECT_EQ(h.Error(), kBadStatus);
    h.answers.clear();
    h.stepResult = 6;
    Send(link, kReqStepOver);
    EXPECT_EQ(h.Error(), "Stack overflow.");
    EXPECT_EQ(h.refreshes.size(), 1u) << "no refresh after a failed step";
}

TEST(ConsoleLink, WaitForTheEndOfARun) {
    FakeHost h;
    ConsoleLink link(h);
    Send(link, kReqWaitRun);
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsRunEnded) << "stopped: at once";
    EXPECT_EQ(h.pumps, 0);
    // The second value is 1 here, while a memory write posts the same mask with 0.
    EXPECT_EQ(h.refreshes, (std::vector<std::pair<uint32_t, int32_t>>{{0x1FFF, 1}}));

    h.answers.clear();
    Send(link, kReqGo, EncodeInt32(-1));
    Send(link, kReqWaitRun);
    // A wait and this call may both notice the end of the same run, but the console must be told
    // only once.
    link.OnRunEnded();  // the monitor sees the halt afterwards
    ASSERT_EQ(h.answers.size(), 3u);
    EXPECT_EQ(h.answers[0].code, kAnsRunning);
    EXPECT_EQ(h.answers[1].code, kAnsRunning);
    EXPECT_EQ(h.answers[2].code, kAnsRunEnded) << "the end of the run once";
    EXPECT_EQ(h.pumps, 1);
}

TEST(ConsoleLink, TraceListing) {
    FakeHost h;
    // The trigger is record 10 - 3 = 7. Offset -5 is then record 2 and offset +2 is record 9, the
    // last one.
    h.trace = {3, 10, false, 3};  // ten records, three after the trigger
    h.records[7] = {0x12, 0x00, 0xAB, 0, 0xA0};
    h.records[8] = {0x21, 0x00, 0x01, 0, 0x50};
    h.sources["/p/main.asm"] = {"start:\n", "  mov a,#12\r\n", "  nop\n"};
    ConsoleLink link(h);
    std::string text;
    ASSERT_EQ(link.FormatTraceListing(false, 5, text), 0);
    std::vector<std::string> lines;
    // Cuts the text at each CR LF and fails if any line, the last included, lacks one.
    for (size_t at = 0; at < text.size();) {
        size_t e = text.find("\r\n", at);
        ASSERT_NE(e, std::string::npos);
        lines.push_back(text.substr(at, e - at));
        at = e + 2;
    }
    ASSERT_EQ(lines.size(), 8u) << "offsets -5 to +2: the three after the trigger end the buffer";
    EXPECT_EQ(lines.front().substr(0, 7), "-00005:");
    EXPECT_EQ(lines.back().substr(0, 7), "+00002:");
    const std::string instr = " MOV                 A,#12               ";
    // A space, the mnemonic padded to 20 characters and the operand padded to 20 make 41.
    ASSERT_EQ(instr.size(), 41u);
    EXPECT_EQ(lines[5], "+00000: 0012 3012" + instr + " main.asm(3)" + std::string(30 - 12, ' '));
    // Address 0x0002 is below 0x10 and has no line, so the text ends after the operand without
    // padding.
    EXPECT_EQ(lines[0], "-00005: 0002 3002" + instr) << "no source line";

    ASSERT_EQ(link.FormatTraceListing(true, 5, text), 0);
    // The long form adds the data byte 0xAB, four flags taken from 0xA0 and the source line
    // without its line break.
    EXPECT_NE(text.find("+00000: 0012 3012" + instr + " AB 0 1 0 1 main.asm(3)" + std::string(18, ' ') + "   nop\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" 01 1 0 1 0 gone.asm(18)"), std::string::npos);
    ASSERT_EQ(h.messages.size(), 1u) << "one message for the file that does not open";
    EXPECT_EQ(h.messages[0], "'/p/gone.asm' open error.");

    // 0x14 - 0x0F = 5 and 0x15 - 0x0F = 6. Two lines are missing in main.asm, but only the first
    // is reported; the other message is for gone.asm.
    h.records[5] = {0x14, 0x00, 0, 0, 0};  // lines 5 and 6 of a three-line file
    h.records[6] = {0x15, 0x00, 0, 0, 0};
    h.messages.clear();
    ASSERT_EQ(link.FormatTraceListing(true, 5, text), 0);
    ASSERT_EQ(h.messages.size(), 2u) << "each file told once";
    EXPECT_EQ(h.messages[0], "Cannot find line 5 in file '/p/main.asm'");

    // An empty trace buffer is no error: the result is 0, the text is empty, and the request is
    // answered with no data.
    h.trace = {0, 0, false, 3};
    ASSERT_EQ(link.FormatTraceListing(false, 5, text), 0);
    EXPECT_EQ(text, "");
    Send(link, kReqTrace, EncodeCount16(5));
    ASSERT_EQ(h.answers.size(), 1u);
    EXPECT_EQ(h.answers[0].code, kAnsTraceList);
    EXPECT_TRUE(h.answers[0].data.empty());

    h.trace = {2, 100, true, 0};  // wrapped: 2048 records, the pointer at 100
    ASSERT_EQ(link.FormatTraceListing(false, 5, text), 0);
    // The trigger is record 100 - 2 = 98 and the newest is 99, so the listing ends at +1. Its
    // first line is record 93, which is 0x5D.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << "-5 to +1";
    EXPECT_EQ(text.substr(0, 12), "-00005: 005D") << "index 100 - 2 - 5";

    h.running = true;
    EXPECT_EQ(link.FormatTraceListing(false, 5, text), 1);
    Send(link, kReqTraceLong, EncodeCount16(5));
    // Answer 0 is the empty listing from above, so the refusal is answer 1.
    EXPECT_EQ(h.Error(1), kBadStatus);
}
