// Run control against the simulator engine running the oven controller of examples/<chip>/thermo:
// the steps stop where the debug information has lines, in the order the program reaches them;
// Go runs to a break and the halt report shows its line; Stop ends a step over's run; the
// project's breaks go to the target's slots within its capacity.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "debugger/debuginfo.h"
#include "debugger/runcontrol.h"
#include "machine/machine.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "simcore/chip.h"
#include "simcore/taskfile.h"
#include "testing/program.h"
#include "testing/relaymachine.h"
#include "testing/simengine.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace debugger;

namespace {

TEST(NormalizeProgramCounter, TheAddressWhereTheTargetStands) {
    struct Case {
        uint32_t raw, romSize;
        uint16_t stopped;
    } cases[] = {
        {0x0001, 0x1000, 0x0000}, {0x0000, 0x1000, 0x0FFF}, {0x2000, 0x3000, 0x2FFF},
        {0x2000, 0x4000, 0x3FFF}, {0x0000, 0x4000, 0x1FFF}, {0x0124, 0x1000, 0x0123},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeProgramCounter(c.raw, c.romSize), c.stopped) << std::hex << c.raw << " " << c.romSize;
}

TEST(NextProgramCounter, TheCounterShownAfterAStop) {
    struct Case {
        uint16_t pc;
        uint32_t romSize;
        uint16_t shown;
    } cases[] = {{0x1FFF, 0x4000, 0x0000}, {0x0FFF, 0x1000, 0x0000}, {0x0123, 0x1000, 0x0124}, {0x2FFF, 0x3000, 0x2000}};
    for (const Case& c : cases) EXPECT_EQ(NextProgramCounter(c.pc, c.romSize), c.shown) << std::hex << c.pc;
}

TEST(LimitEnabledBreaks, TheFirstEnabledStay) {
    CBreakpoint list;
    for (int enabled : {1, 0, 1, 1, 1, 1}) {
        CSymbolicBreak b;
        b.m_bEnable = enabled;
        list.Append(b);
    }
    LimitEnabledBreaks(list, 3);
    std::string flags;
    for (auto& b : list.m_list) flags += b->m_bEnable ? '1' : '0';
    EXPECT_EQ(flags, "101100");
}

// The frame as run control sees it, over a target and a debug file, recording what it is told.
class Host : public RunControlHost {
public:
    hw::CMachine* target = nullptr;
    const CDebugInfo* info = nullptr;
    RunChipFacts chip;
    RunProjectOptions project;
    CBreakpoint breaks;
    int32_t kind = 0;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, int>> shownLines;
    std::vector<uint32_t> refreshes;
    std::function<void()> onPump;
    std::function<void()> onBuild;
    int pumps = 0;
    int builds = 0;

    hw::CMachine* Target() override { return target; }
    const CDebugInfo* DebugInfo() override { return info; }
    RunChipFacts Chip() override { return chip; }
    RunProjectOptions Project() override { return project; }
    void SetBuildOptions(bool standAlone, bool enter) override {
        project.standAlone = standAlone;
        project.enterDebugModeAfterBuild = enter;
    }
    CBreakpoint* Breakpoints() override { return &breaks; }
    CTraces* Traces() override { return nullptr; }
    int32_t ConnectionKind() override { return kind; }
    int32_t ExecMode() override { return 0; }
    int MessageId(uint32_t id, uint32_t, std::initializer_list<plat::MsgArg> args) override {
        messages.push_back(plat::FormatMessageText(RunControlStrings().Load(id), args));
        return plat::IDNO;
    }
    void Beep() override {}
    void SetStatusText(const std::string&) override {}
    void ShowResetIndicator(bool) override {}
    void Build() override {
        ++builds;
        if (onBuild) onBuild();
    }
    bool CheckSourcesChanged() override { return false; }
    bool DownloadTask() override { return true; }
    void PaneRefresh(uint32_t mask, int32_t, bool) override { refreshes.push_back(mask); }
    bool GotoSourceLine(const std::string& path, int line, bool) override {
        shownLines.emplace_back(path, line);
        return true;
    }
    void ClearLineMarksAll(uint32_t) override {}
    void ClearLineMarksOf(const std::string&) override {}
    bool MarkBreakLine(const std::string&, int, int) override { return true; }
    void ClearBreakLine(const std::string&, int) override {}
    bool FileExists(const std::string& path) override { return plat::FileExists(path); }
    // The line last shown carries the current-line mark, in a view that is open.
    std::optional<int> CurrentMarkLine(const std::string& path) override {
        if (shownLines.empty() || shownLines.back().first != path) return std::nullopt;
        return shownLines.back().second;
    }
    void CaretLine(std::string*, int* line) override { *line = -1; }
    void ShowProgramCounter(uint16_t) override {}
    void RefreshRamViews() override {}
    void ClearMessageSlots() override {}
    void ResetTrace() override {}
    void RefreshAfterDownload() override {}
    void ConnectionLost() override {}
    void Reconnect() override {}
    void RebindTarget() override {}
    void PumpOneMessage() override {
        ++pumps;
        if (onPump) onPump();
    }
    void PumpMessages() override { PumpOneMessage(); }
    uint32_t TickCount() override {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Sleep(uint32_t ms) override {
        // Run control's settling waits after a reset stand in for hardware; the engine needs none.
        if (ms < 100) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void WaitCursor(bool) override {}
    bool FrameAlive() override { return true; }
    bool StartAutoStepTimer(uint32_t) override { return true; }
    void StopAutoStepTimer() override {}
    void SendCommand(uint32_t, bool) override {}
    void DebugOutput(const std::string& text) override { debugLines.push_back(text); }
    // An encoded chip's code: every word XORed with 5A5AH, as the encoder stand-in does.
    bool encoded = false;
    bool ProgramCodeEncoded() override { return encoded; }
    void DecodeProgramCode(uint16_t* words, int count) override {
        for (int i = 0; i < count; ++i) words[i] ^= 0x5A5A;
    }
    std::vector<std::string> debugLines;
};

// The monitor's pause report turns its polls off and on and says so in the debugger output.
TEST(MonitorPause, TurnsThePollsOffAndOnAndSaysSo) {
    Host host;
    CRunControl run(host);
    run.OnMonitor(kMonitorPause, 0);
    EXPECT_TRUE(run.monitor.paused);
    run.OnMonitor(kMonitorPause, 2);
    EXPECT_TRUE(run.monitor.paused) << "other values do nothing";
    run.OnMonitor(kMonitorPause, 1);
    EXPECT_FALSE(run.monitor.paused);
    EXPECT_EQ(host.debugLines, (std::vector<std::string>{"[Benchline]: CMainFrame::OnMonitor turn off",
                                                         "[Benchline]: CMainFrame::OnMonitor turn on"}));
}

// A counter overflow reported by an EV board listed as unable to detect one is not shown; from
// any other board it is.
TEST(MonitorStatus, ACounterOverflowFromABoardThatCannotTellIsNotShown) {
    for (bool off : {false, true}) {
        SCOPED_TRACE(off);
        Host host;
        host.kind = hw::kKindOnChipDebug;
        host.chip.pcOverflowDetectionOff = off;
        CRunControl run(host);
        run.OnMonitor(kMonitorStatus, 0x20u << 8);
        ASSERT_EQ(host.messages.size(), off ? 0u : 1u);
        if (!off) {
            EXPECT_EQ(host.messages[0].rfind("Detect program counter overflow.(", 0), 0u) << host.messages[0];
        }
    }
}

// Each change of the controller status gives the one report of its highest concern: a power-on
// reset ends debugging and says nothing else; overflows only where the emulator can tell them.
TEST(MonitorStatus, EachChangeGivesTheReportOfItsTarget) {
    struct Case {
        const char* what;
        int32_t kind;
        uint8_t coreVersion;
        bool debugReady, detectStack;
        uint8_t status;
        const char* message;  // the start of the only message, or none
        bool readyAfter;
    } cases[] = {
        {"power-on reset with overflows", 0, 1, true, true, 0x62, "Detect QX-ICE power-on reset.\nRebuild", false},
        {"power-on reset without an image", 0, 1, false, true, 0x22, nullptr, false},
        {"counter overflow, classic core 0", 0, 0, true, true, 0x20, nullptr, true},
        {"counter overflow, classic core 1", 0, 1, true, true, 0x60, "Detect program counter overflow.(0000h)", true},
        {"stack overflow on the USB ICE", hw::kKindUsbIce, 0, true, true, 0x40, "Detect stack overflow.", true},
        {"stack overflow not watched", hw::kKindUsbIce, 0, true, false, 0x40, nullptr, true},
        {"power down and watchdog", hw::kKindOnChipDebug, 0, true, true, 0x90, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        host.kind = c.kind;
        host.project.detectStackOverflow = c.detectStack;
        CRunControl run(host);
        run.monitor.coreVersion = c.coreVersion;
        run.m_bDebugReady = c.debugReady;
        run.OnMonitor(kMonitorStatus, static_cast<uint32_t>(c.status) << 8);
        ASSERT_EQ(host.messages.size(), c.message ? 1u : 0u) << ::testing::PrintToString(host.messages);
        if (c.message) {
            EXPECT_EQ(host.messages[0].rfind(c.message, 0), 0u) << host.messages[0];
        }
        EXPECT_EQ(run.m_bDebugReady, c.readyAfter);
        EXPECT_FALSE(run.monitor.paused);
    }
}

// With changes ignored while debugging, the rebuild question comes once after a build; its No
// keeps the image for every later command until the next build, and without the option a change
// always rebuilds.
TEST(ConfirmRebuild, AskedOnceAfterABuild) {
    Host host;
    host.project.ignoreChangeWhenDebugging = true;
    host.project.enterDebugModeAfterBuild = false;
    CRunControl run(host);
    run.OnBuildSucceeded();
    for (int i = 0; i < 2; ++i) {
        bool needBuild = true;
        EXPECT_FALSE(run.ConfirmRebuild(needBuild));
        EXPECT_FALSE(needBuild);
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind("The project has been modified. Do you want to recompile?", 0), 0u);
    host.project.ignoreChangeWhenDebugging = false;
    bool needBuild = true;
    EXPECT_TRUE(run.ConfirmRebuild(needBuild));
    EXPECT_EQ(host.messages.size(), 1u);
}

class ThermoRunControl : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        chip_ = GetParam();
        for (const char* tool : {"kcc2", "binder", "simulator.so", "MATH6.LIB"})
            if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
        ASSERT_NO_FATAL_FAILURE(BuildThermo());
        source_ = dir_ / "thermo.c";

        std::string error;
        machine_ = bltest::OpenSimulatorEngine(settings_, chip_, &handle_, &error);
        ASSERT_NE(machine_, nullptr) << error;
        auto chipModel = simcore::LoadChip(chip_, bltest::ChipsDir(), &error);
        ASSERT_TRUE(chipModel) << error;
        romWords_ = chipModel->romWords;
        stackDepth_ = chipModel->stackDepth;
        ASSERT_NO_FATAL_FAILURE(Load("thermo"));
        relay_ = std::make_unique<bltest::RelayMachine>(machine_);
        host_.target = relay_.get();
        host_.info = &info_;
        host_.chip.romStart = 0;
        host_.chip.romEnd = romWords_ - 1;
        host_.chip.stackDepth = static_cast<uint16_t>(stackDepth_);
        host_.project.present = true;
        host_.project.isDefault = false;
        // The program fills its stack to the last level, which is no overflow: the check stays on.
        host_.project.detectStackOverflow = true;
        host_.project.enterDebugModeAfterBuild = false;
        run_.m_bDebugReady = true;
        run_.m_bAskRebuild = true;
    }
    void TearDown() override {
        if (machine_) machine_->StopEmulation();
        // The engine goes with the test: the next one of the same chip starts on a fresh core,
        // not on this one's breaks and registers.
        if (handle_) dlclose(handle_);
    }

    // thermo.c (as the example has it, or as `edit` leaves it) compiled and linked with its
    // debug file.
    void BuildThermo(const std::function<void(std::string&)>& edit = {}) {
        const std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + chip_ + "/thermo/";
        for (const char* name : {"thermo.c", "board.h"}) {
            auto bytes = plat::ReadFileBytes(from + name);
            ASSERT_TRUE(bytes) << from << name;
            if (edit && std::string(name) == "thermo.c") edit(*bytes);
            dir_.Write(name, *bytes);
        }
        ASSERT_TRUE(Tool("kcc2", "/NOLOGO /Z /CHIP=" + chip_ + " \"thermo.c\" \"thermo.obj\" \"thermo.lst\"")) << log_;
        ASSERT_TRUE(Tool("binder", "/MCU=" + chip_ + " /NOLOGO /MAP \"thermo.obj\", \"thermo.tsk\", \"thermo.map\", \"thermo.dbg\", \"" +
                                       bltest::RuntimeLibrary() + "\""))
            << log_;
    }
    // The program `name`.tsk downloaded and its debug file `name`.dbg read.
    void Load(const std::string& name) {
        ASSERT_EQ(info_.Load(dir_ / (name + ".dbg")), 0);
        std::string error;
        auto chipModel = simcore::LoadChip(chip_, bltest::ChipsDir(), &error);
        ASSERT_TRUE(chipModel) << error;
        auto image = simcore::ReadTaskFile(dir_ / (name + ".tsk"), &*chipModel, &error);
        ASSERT_TRUE(image) << error;
        words_ = image->words;
        std::string code;
        for (uint16_t w : words_) {
            code += static_cast<char>(w & 0xFF);
            code += static_cast<char>(w >> 8);
        }
        ASSERT_EQ(machine_->DownloadCode(static_cast<int>(words_.size()), code.data()), 1);
        task_ = dir_ / (name + ".tsk");
    }
    // Step Into from the reset address stops at each address that starts a line of the debug
    // information, and only there, in the order the core alone reaches them, for `lines` lines.
    std::vector<std::string> ExpectStepsFollowTheCore(size_t lines) {
        EXPECT_TRUE(run_.EnterDebugMode());
        bltest::SimRun oracle(chip_, task_);
        EXPECT_TRUE(oracle.ok()) << oracle.error();
        if (!oracle.ok()) return {};
        std::vector<std::string> expected, seen;
        for (int steps = 0; expected.size() < lines && steps < 400000; ++steps) {
            oracle.core().Step();
            std::string at = LineAt(static_cast<uint16_t>(oracle.core().pc()));
            if (!at.empty()) expected.push_back(at);
        }
        EXPECT_EQ(expected.size(), lines);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(run_.OnDebugStepInto(), kStepDone) << i;
            seen.push_back(LastShown());
            EXPECT_EQ(LineAt(run_.m_wStoppedPc), seen.back()) << "the mark is the line of the counter";
            if (seen.back() != expected[i]) break;
        }
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(host_.messages.empty()) << ::testing::PrintToString(host_.messages);
        return seen;
    }

    // A run to the first address of `line` (from 1), waited for until the target stops there.
    void RunToLine(uint32_t line) {
        uint16_t at = 0;
        ASSERT_TRUE(info_.GetLineAddress(source_, line - 1, 1, at));
        run_.RunToAddress(at);
        for (int i = 0; i < 5000 && (run_.monitor.runStarted || run_.monitor.running); ++i) {
            run_.PollTargetStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(run_.m_wStoppedPc, at);
    }
    // Debug mode, a run to the call on `callLine` (from 1) and a step into the function it calls.
    void StepIntoTheCallAt(uint32_t callLine) {
        ASSERT_TRUE(run_.EnterDebugMode());
        ASSERT_NO_FATAL_FAILURE(RunToLine(callLine));
        ASSERT_EQ(run_.OnDebugStepInto(), kStepDone);
    }

    bool Tool(const std::string& program, const std::string& text) {
        plat::RunResult r =
            plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + program, text), bltest::ToolOptions(dir_.path(), text));
        log_ += program + " " + text + ":\n" + r.output + r.errorOutput;
        return r.outcome == plat::RunOutcome::Exited && r.exitCode == 0;
    }
    uint32_t LineOf(const std::string& text) {
        std::istringstream in(*plat::ReadFileBytes(source_));
        uint32_t n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.find(text) != std::string::npos) return n;
        }
        return 0;
    }
    // The line record of an address, as "file:line" with the line from 1; "" when it has none.
    std::string LineAt(uint16_t address) {
        std::string path;
        uint32_t line = 0;
        if (!info_.GetAddressLine(address, path, line) || !plat::FileExists(path)) return {};
        return path.substr(path.rfind('/') + 1) + ":" + std::to_string(line + 1);
    }
    static std::string Line(uint32_t line) { return "thermo.c:" + std::to_string(line); }
    std::string LastShown() {
        if (host_.shownLines.empty()) return {};
        const auto& [path, line] = host_.shownLines.back();
        return path.substr(path.rfind('/') + 1) + ":" + std::to_string(line);
    }

    std::string chip_;
    bltest::TempDir dir_, settings_;
    std::string log_, source_;
    CDebugInfo info_;
    void* handle_ = nullptr;
    hw::CMachine* machine_ = nullptr;
    std::unique_ptr<bltest::RelayMachine> relay_;
    std::vector<uint16_t> words_;
    std::string task_;
    uint32_t romWords_ = 0, stackDepth_ = 0;
    Host host_;
    CRunControl run_{host_};
};

TEST_P(ThermoRunControl, StepsVisitTheLinesOfTheDebugInformationInOrder) {
    // Entering debug mode resets the target and shows where it stands.
    ASSERT_TRUE(run_.EnterDebugMode());
    EXPECT_EQ(run_.m_wStoppedPc, 0);

    // The oracle: the core alone, one instruction at a time; Step Into must stop at each address
    // that starts a line of the source, and only there.
    bltest::SimRun oracle(chip_, dir_ / "thermo.tsk");
    ASSERT_TRUE(oracle.ok()) << oracle.error();
    std::vector<std::string> expected, seen;
    for (int steps = 0; expected.size() < 60 && steps < 200000; ++steps) {
        oracle.core().Step();
        std::string at = LineAt(static_cast<uint16_t>(oracle.core().pc()));
        if (!at.empty()) expected.push_back(at);
    }
    ASSERT_EQ(expected.size(), 60u);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(run_.OnDebugStepInto(), kStepDone) << i;
        seen.push_back(LastShown());
        EXPECT_EQ(LineAt(run_.m_wStoppedPc), seen.back()) << "the mark is the line of the counter";
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(host_.refreshes.back(), kPaneAll) << "every pane after a stop";

    // Instruction Step executes exactly one instruction, on a line or not.
    const uint16_t before = run_.m_wStoppedPc;
    oracle.core().SetPc(before);
    oracle.core().Step();
    ASSERT_EQ(run_.OnInstructionStep(), kStepDone);
    EXPECT_EQ(run_.m_wStoppedPc, oracle.core().pc());
}

// An assembly block inside a C function: its lines are lines of the debug information too, and
// the steps visit them between the C statements around them.
TEST_P(ThermoRunControl, StepsVisitTheLinesOfAnAssemblyBlockInAFunction) {
    ASSERT_NO_FATAL_FAILURE(BuildThermo([](std::string& text) {
        const std::string tail = "    PA = out;\n}";
        size_t at = text.find(tail);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, tail.size(), "    PA = out;\n#asm\n    NOP\n    NOP\n#endasm\n}");
        // The first control tick at once, not after the timer's first period.
        const std::string loop = "    for (;;) {";
        at = text.rfind(loop);
        ASSERT_NE(at, std::string::npos);
        text.insert(at, "    tick_due = 1;\n");
    }));
    ASSERT_NO_FATAL_FAILURE(Load("thermo"));
    const uint32_t pa = LineOf("    PA = out;");
    ASSERT_GT(pa, 0u);
    // Far enough to pass through show() once: the first tick comes from the timer interrupt.
    std::vector<std::string> seen = ExpectStepsFollowTheCore(400);
    auto at = std::find(seen.begin(), seen.end(), Line(pa));
    ASSERT_NE(at, seen.end()) << "show() was reached";
    ASSERT_LT(std::distance(seen.begin(), at) + 2, static_cast<long>(seen.size()));
    EXPECT_EQ(*(at + 1), Line(pa + 2)) << "the first NOP";
    EXPECT_EQ(*(at + 2), Line(pa + 3)) << "the second NOP";
}

// A program written in assembly: every instruction line is a line of the debug information.
TEST_P(ThermoRunControl, StepsVisitTheLinesOfAnAssemblyProgramInOrder) {
    auto text = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + chip_ + "/demo.asm");
    ASSERT_TRUE(text);
    dir_.Write("demo.asm", *text);
    plat::RunResult r = bltest::Assemble(dir_.path(), chip_, "demo");
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    r = bltest::LinkWithDebug(dir_.path(), chip_, "demo");
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    ASSERT_NO_FATAL_FAILURE(Load("demo"));
    std::vector<std::string> seen = ExpectStepsFollowTheCore(60);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().substr(0, 9), "demo.asm:");
    // The loops come round: a line is visited more than once.
    std::sort(seen.begin(), seen.end());
    EXPECT_NE(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_P(ThermoRunControl, StepIntoEntersACallStepOutLeavesItStepOverRunsIt) {
    ASSERT_TRUE(run_.EnterDebugMode());
    const uint32_t callLine = LineOf("tenths = to_tenths(raw);");
    const uint32_t first = LineOf("int to_tenths(unsigned char raw)"), last = LineOf("int filter(int tenths)");
    auto runTo = [&](uint32_t line) {
        ASSERT_NO_FATAL_FAILURE(RunToLine(line));
        EXPECT_EQ(LastShown(), Line(line)) << "the halt report shows the line";
        EXPECT_EQ(run_.m_nTempBreakAddr, -1) << "the temporary break goes with the halt";
    };
    runTo(callLine);
    const int depth = run_.ReadStack();

    ASSERT_EQ(run_.OnDebugStepInto(), kStepDone);
    const int inside = host_.shownLines.back().second;
    EXPECT_GT(inside, static_cast<int>(first)) << "a line of the callee";
    EXPECT_LT(inside, static_cast<int>(last));
    EXPECT_EQ(run_.ReadStack(), depth + 1);

    // The return lands inside the calling line (the result is stored): on to the next line.
    ASSERT_EQ(run_.OnDebugStepOut(), kStepDone);
    EXPECT_EQ(LastShown(), Line(callLine + 1));
    EXPECT_EQ(run_.ReadStack(), depth);

    runTo(callLine);
    for (uint32_t next : {callLine + 1, callLine + 2, callLine + 3}) {
        ASSERT_EQ(run_.OnDebugStepOver(), kStepDone);
        EXPECT_EQ(LastShown(), Line(next));
        EXPECT_EQ(run_.ReadStack(), depth);
    }
    EXPECT_EQ(host_.refreshes.back(), kPaneAll);
}

// A step after the source changed rebuilds; the program goes on at the same line with the data and
// the call stack it had, so Step Out still returns to the caller.
TEST_P(ThermoRunControl, ARebuildDuringAStepKeepsTheDataAndTheCallStack) {
    const uint32_t callLine = LineOf("tenths = to_tenths(raw);");
    ASSERT_NO_FATAL_FAILURE(StepIntoTheCallAt(callLine));
    const std::string inside = LastShown();
    const int depth = run_.ReadStack();
    ASSERT_GE(depth, 1);
    const std::vector<uint16_t> stack(run_.stackImage.begin(), run_.stackImage.begin() + depth);
    const size_t ramBytes = 256;
    host_.chip.ramBytes = ramBytes;
    std::vector<char> before(ramBytes), after(ramBytes);
    machine_->UploadRam(0, static_cast<int32_t>(ramBytes), before.data());

    // The build as the IDE runs it: it starts, the same program is downloaded, it succeeds.
    host_.onBuild = [&] {
        run_.OnBuildStarting();
        ASSERT_NO_FATAL_FAILURE(Load("thermo"));
        run_.OnBuildSucceeded();
    };
    run_.m_bSourcesModified = true;
    ASSERT_EQ(run_.OnDebugStepInto(), kStepDone);
    EXPECT_EQ(host_.builds, 1);
    EXPECT_EQ(run_.ReadStack(), depth);
    EXPECT_EQ(std::vector<uint16_t>(run_.stackImage.begin(), run_.stackImage.begin() + depth), stack);
    // The step after the rebuild stands at the line it left, with the data it had there; the
    // build's power-on reset would have changed the program's state.
    machine_->UploadRam(0, static_cast<int32_t>(ramBytes), after.data());
    int changed = 0;
    for (size_t i = 0; i < ramBytes; ++i) changed += before[i] != after[i];
    EXPECT_EQ(changed, 0) << "of " << ramBytes;
    uint16_t insideAt = 0;
    ASSERT_TRUE(info_.GetLineAddress(source_, static_cast<uint32_t>(std::stoi(inside.substr(9))) - 1, 1, insideAt));
    EXPECT_EQ(run_.m_wStoppedPc, insideAt);
    EXPECT_EQ(run_.Normalize(run_.m_wRawPc), insideAt) << "the counter stands for the same address";
    ASSERT_EQ(run_.OnDebugStepOut(), kStepDone);
    EXPECT_EQ(LastShown(), Line(callLine + 1));
    EXPECT_EQ(run_.ReadStack(), depth - 1);
    EXPECT_TRUE(host_.messages.empty()) << ::testing::PrintToString(host_.messages);
}

// A target whose stack writes fail after the rebuild: the user is told the call stack is lost.
TEST_P(ThermoRunControl, ARebuildSaysWhenTheCallStackCannotBeRestored) {
    ASSERT_NO_FATAL_FAILURE(StepIntoTheCallAt(LineOf("tenths = to_tenths(raw);")));
    host_.chip.ramBytes = 256;
    host_.onBuild = [&] {
        run_.OnBuildStarting();
        ASSERT_NO_FATAL_FAILURE(Load("thermo"));
        run_.OnBuildSucceeded();
    };
    relay_->failStackWrites = true;
    run_.m_bSourcesModified = true;
    ASSERT_EQ(run_.OnDebugStepInto(), kStepDone);
    EXPECT_EQ(host_.messages, std::vector<std::string>{"Unable to restore the call stack."});
}

TEST_P(ThermoRunControl, StopDuringAStepOverEndsItWithCode4) {
    ASSERT_TRUE(run_.EnterDebugMode());
    uint16_t callAt = 0;
    ASSERT_TRUE(info_.GetLineAddress(source_, LineOf("tenths = to_tenths(raw);") - 1, 1, callAt));
    run_.RunToAddress(callAt);
    for (int i = 0; i < 5000 && (run_.monitor.runStarted || run_.monitor.running); ++i) {
        run_.PollTargetStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Run the line's instructions up to its call, then keep the return break from the target:
    // the run goes on until Stop, chosen while the step waits (its first look at the messages
    // comes when a wait for the halt has given up).
    while ((words_[run_.m_wStoppedPc] & 0x3800) != 0x2000) ASSERT_EQ(run_.StepIntoLine(true), kStepDone);
    relay_->dropTemporaryBreak = true;
    host_.onPump = [&] {
        if (run_.m_bWaitingTempBreak) run_.OnDebugStop();
    };
    EXPECT_EQ(run_.OnDebugStepOver(), kStepStopped);
    EXPECT_FALSE(run_.m_bWaitingTempBreak);
    EXPECT_FALSE(run_.m_bStopRequested);
    EXPECT_EQ(machine_->ReadControlPort() & 4, 0) << "the target stands";
}

TEST_P(ThermoRunControl, FiveEnabledBreaksOnAClassicIceArmThreeInSlotsOneToThree) {
    relay_->kind = 0;
    run_.monitor.connected = true;
    std::vector<uint32_t> lines;
    for (const char* text : {"raw = read_adc();", "tenths = to_tenths(raw);", "smooth = filter(tenths);",
                             "stats_add(&live, smooth);", "control(&ctl, smooth);"}) {
        uint32_t line = LineOf(text);
        ASSERT_GT(line, 0u) << text;
        CSymbolicBreak b;
        ASSERT_TRUE(b.m_location.Parse(source_ + "!." + std::to_string(line))) << text;
        host_.breaks.Append(b);
        lines.push_back(line);
    }
    ASSERT_EQ(host_.breaks.m_list.size(), 5u);
    relay_->setBreaks.clear();
    EXPECT_TRUE(run_.ApplyBreakpoints(host_.breaks, true));
    ASSERT_EQ(relay_->setBreaks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& b = relay_->setBreaks[i];
        EXPECT_EQ(b.slot, i + 1);
        EXPECT_EQ(b.enabled, 1);
        EXPECT_EQ(b.condition, 0);
        uint16_t a = 0;
        ASSERT_TRUE(info_.GetLineAddress(source_, lines[i] - 1, 1, a));
        EXPECT_EQ(static_cast<uint8_t>(b.record[0]) | static_cast<uint8_t>(b.record[2]) << 8, a);
        EXPECT_EQ(static_cast<uint8_t>(b.record[1]), 0xFF);
    }
    std::string flags;
    for (auto& b : host_.breaks.m_list) flags += b->m_bEnable ? '1' : '0';
    EXPECT_EQ(flags, "11100") << "the fourth and fifth are disabled in the project";

    // On on-chip debug seven may stay.
    relay_->kind = hw::kKindOnChipDebug;
    for (auto& b : host_.breaks.m_list) b->m_bEnable = 1;
    relay_->setBreaks.clear();
    run_.ApplyBreakpoints(host_.breaks, true);
    EXPECT_EQ(relay_->setBreaks.size(), 5u);

    // A break that does not resolve is asked about and the others still go.
    CSymbolicBreak nowhere;
    ASSERT_TRUE(nowhere.m_location.Parse(source_ + "!.99999"));
    host_.breaks.m_list.push_front(std::make_unique<CSymbolicBreak>(nowhere));
    relay_->setBreaks.clear();
    EXPECT_FALSE(run_.ApplyBreakpoints(host_.breaks, true));
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].rfind("Unable to set breakpoint:\n'", 0), 0u) << host_.messages[0];
    EXPECT_EQ(relay_->setBreaks.size(), 5u);
}

// What the target holds follows every send and clear: a list sent, then lost by a send without
// the target (a failed build's), then set again as it was, is not taken for the one in place.
TEST_P(ThermoRunControl, TheBreaksInPlaceFollowEverySendAndClear) {
    CSymbolicBreak b;
    ASSERT_TRUE(b.m_location.Parse(source_ + "!." + std::to_string(LineOf("energy += "))));
    host_.breaks.Append(b);
    run_.monitor.connected = true;
    EXPECT_FALSE(run_.BreaksInPlace(host_.breaks));
    ASSERT_TRUE(run_.ApplyBreakpoints(host_.breaks, true));
    EXPECT_TRUE(run_.BreaksInPlace(host_.breaks));
    run_.ApplyBreakpoints(host_.breaks, false);
    EXPECT_FALSE(run_.BreaksInPlace(host_.breaks)) << "the target's breaks were cleared and none sent";
    ASSERT_TRUE(run_.ApplyBreakpoints(host_.breaks, true));
    host_.breaks.m_list.front()->m_bEnable = 0;
    EXPECT_FALSE(run_.BreaksInPlace(host_.breaks));
    run_.ClearTargetBreaks();
    host_.breaks.m_list.front()->m_bEnable = 1;
    EXPECT_FALSE(run_.BreaksInPlace(host_.breaks)) << "the list as it was sent, but cleared since";
}

TEST_P(ThermoRunControl, GoRunsToABreakAndTheHaltShowsItsLine) {
    const uint32_t line = LineOf("energy += ");
    CSymbolicBreak b;
    ASSERT_TRUE(b.m_location.Parse(source_ + "!." + std::to_string(line)));
    host_.breaks.Append(b);
    run_.monitor.connected = true;
    ASSERT_TRUE(run_.ApplyBreakpoints(host_.breaks, true));
    ASSERT_TRUE(run_.EnterDebugMode());
    host_.refreshes.clear();
    host_.shownLines.clear();
    run_.OnDebugGo();
    EXPECT_TRUE(run_.monitor.runStarted);
    for (int i = 0; i < 5000 && (run_.monitor.runStarted || run_.monitor.running); ++i) {
        run_.PollTargetStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    uint16_t at = 0;
    ASSERT_TRUE(info_.GetLineAddress(source_, line - 1, 1, at));
    EXPECT_EQ(run_.m_wStoppedPc, at);
    EXPECT_EQ(LastShown(), Line(line));
    EXPECT_NE(std::find(host_.refreshes.begin(), host_.refreshes.end(), kPaneAll), host_.refreshes.end());
    EXPECT_EQ(host_.builds, 0) << "the image was ready";
}

// On on-chip debug a Go first hands the project's event flags to the chip; an EV listed as not
// detecting PC overflow gets those two flags cleared.
TEST_P(ThermoRunControl, GoOnTheChipSetsTheProjectsEventFlags) {
    relay_->kind = hw::kKindOnChipDebug;
    host_.breaks.m_nOCDSBreak = 0x6F;
    run_.monitor.connected = true;
    ASSERT_TRUE(run_.EnterDebugMode());
    for (bool off : {false, true}) {
        host_.chip.pcOverflowDetectionOff = off;
        relay_->runFlags.clear();
        run_.OnDebugGo();
        run_.OnDebugStop();
        EXPECT_EQ(relay_->runFlags, std::vector<uint32_t>{off ? 0x63u : 0x6Fu});
    }
}

// The reset code and the start-up routine are the compiler's, not a line of the source: after the
// reset the source shows no current line, and Step Into goes on to main's first statement.
TEST_P(ThermoRunControl, AResetMarksNoSourceLineAndStepIntoGoesToMainsFirstStatement) {
    EXPECT_EQ(LineAt(0), "");
    const std::string first = Line(LineOf("    PAC = 0;"));
    ASSERT_TRUE(run_.EnterDebugMode());
    EXPECT_EQ(run_.m_wStoppedPc, 0);
    EXPECT_TRUE(host_.shownLines.empty()) << LastShown();
    ASSERT_EQ(run_.OnDebugStepInto(), kStepDone);
    EXPECT_EQ(LastShown(), first);
    host_.shownLines.clear();
    ASSERT_TRUE(run_.ResetTarget());
    EXPECT_EQ(run_.m_wStoppedPc, 0);
    EXPECT_TRUE(host_.shownLines.empty()) << LastShown();
    ASSERT_EQ(run_.OnDebugStepInto(), kStepDone);
    EXPECT_EQ(LastShown(), first);
    EXPECT_TRUE(host_.messages.empty()) << ::testing::PrintToString(host_.messages);
}

// A project of the GCC-based tool chain with its option set runs to main after a build and after
// Reset; any other project, or the option clear, shows the program's first line instead.
TEST_P(ThermoRunControl, RunToMainAfterABuildAndAResetOnlyWhereTheProjectAsks) {
    uint16_t main = 0;
    ASSERT_TRUE(info_.GetMainAddress(main));
    const std::string mainLine = LineAt(main);
    ASSERT_FALSE(mainLine.empty());
    ASSERT_NE(main, 0);
    host_.project.enterDebugModeAfterBuild = true;
    // A run that never stops would hang the wait: Stop ends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    host_.onPump = [&] {
        if (std::chrono::steady_clock::now() > deadline) run_.OnDebugStop();
    };
    struct Case {
        int32_t vendor;
        bool option;
        bool toMain;
    } cases[] = {{kRunToMainToolChain, true, true}, {2, true, false}, {kRunToMainToolChain, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vendor " << c.vendor << " option " << c.option);
        host_.project.crossToolVendor = c.vendor;
        host_.project.runToMainAfterBuild = c.option;
        // Each build leaves debug mode; the first run command enters it again with a reset.
        run_.OnBuildStarting();
        host_.shownLines.clear();
        run_.OnBuildSucceeded();
        EXPECT_TRUE(run_.m_bInDebugMode);
        EXPECT_EQ(run_.m_nTempBreakAddr, -1) << "the temporary break is gone after the stop";
        if (c.toMain) {
            EXPECT_EQ(run_.m_wStoppedPc, main);
            EXPECT_EQ(LastShown(), mainLine);
            EXPECT_FALSE(run_.monitor.running);
        } else {
            EXPECT_NE(run_.m_wStoppedPc, main) << "one step from the reset address";
            EXPECT_NE(LastShown(), mainLine);
        }
        // Reset while debugging: to main again, or back at the reset address.
        host_.shownLines.clear();
        ASSERT_TRUE(run_.ResetTarget());
        EXPECT_EQ(run_.m_wStoppedPc, c.toMain ? main : 0);
        EXPECT_FALSE(run_.monitor.paused);
        if (c.toMain) {
            EXPECT_EQ(LastShown(), mainLine);
        }
    }
    // A build without debugging starts nothing: no run to main, no first step.
    host_.project.buildMode = 1;
    run_.OnBuildStarting();
    host_.shownLines.clear();
    run_.OnBuildSucceeded();
    EXPECT_FALSE(run_.m_bInDebugMode);
    EXPECT_TRUE(host_.shownLines.empty()) << LastShown();
    EXPECT_TRUE(run_.m_bDebugReady);
    host_.project.buildMode = 0;
    // Go's own build does not run to main: Go runs on.
    host_.project.crossToolVendor = kRunToMainToolChain;
    host_.project.runToMainAfterBuild = true;
    run_.m_bGoBuild = true;
    EXPECT_FALSE(run_.GetRunToMainAddress(main));
    run_.m_bGoBuild = false;
    EXPECT_TRUE(host_.messages.empty()) << ::testing::PrintToString(host_.messages);
}

// Jump to Cursor on on-chip debug: a chip whose code is encoded gets the jump instruction to the
// address in the chip's own code as the instruction it executes next; a plain chip its counter.
TEST_P(ThermoRunControl, AJumpOnAnEncodedChipWritesTheJumpInTheChipsCode) {
    struct Recorder : bltest::RelayMachine {
        using RelayMachine::RelayMachine;
        std::vector<int32_t> executing, counters;
        int32_t WriteExecutingInstruction(int32_t word) override {
            executing.push_back(word);
            return 1;
        }
        int32_t WritePc(int32_t pc) override {
            counters.push_back(pc);
            return RelayMachine::WritePc(pc);
        }
    };
    ASSERT_TRUE(run_.EnterDebugMode());
    for (bool encoded : {true, false}) {
        SCOPED_TRACE(encoded);
        Recorder target(machine_);
        target.kind = hw::kKindOnChipDebug;
        host_.target = &target;
        host_.encoded = encoded;
        run_.JumpToAddress(0x0923);
        if (encoded) {
            EXPECT_EQ(target.executing, std::vector<int32_t>{0x6923 ^ 0x5A5A});
            EXPECT_TRUE(target.counters.empty());
        } else {
            EXPECT_TRUE(target.executing.empty());
            EXPECT_EQ(target.counters, std::vector<int32_t>{0x0923});
        }
        host_.target = relay_.get();
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, ThermoRunControl, ::testing::Values("QX48R30", "QX66X50"));

} // namespace
