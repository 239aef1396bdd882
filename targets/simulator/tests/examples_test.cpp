// Each bundled example assembles, links, runs in the simulator to its end loop, and leaves in data
// memory and on its ports what examples/README.md says it computes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "platform/process.h"
#include "simcore/taskfile.h"
#include "testing/program.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

class Example : public ::testing::Test {
protected:
    // Builds examples/<chip>/demo.asm as scripts/demo does; the task file's path.
    // `folder`: a project folder of the chip's beside its own.
    std::string Build(const std::string& chip, const std::string& folder = "") {
        auto src = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/" + folder + "demo.asm");
        EXPECT_TRUE(src);
        dir_.Write("demo.asm", src ? *src : "");
        std::string asmText = "/chip=" + chip + " demo.asm, demo.obj, demo.lst";
        auto a = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/mnemox", asmText),
                           bltest::ToolOptions(dir_.path(), asmText));
        EXPECT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
        std::string linkText = "/MCU=" + chip + " /MAP \"demo.obj\", \"demo.tsk\", \"demo.map\"";
        auto l = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", linkText),
                           bltest::ToolOptions(dir_.path(), linkText));
        EXPECT_EQ(l.exitCode, 0) << l.output << l.errorOutput;
        return dir_ / "demo.tsk";
    }
    bltest::TempDir dir_;
};

// The loop addresses below are those of the labels in the example sources.
TEST_F(Example, QX48C10CountsOnPortA) {
    bltest::SimRun run("QX48C10", Build("QX48C10"));
    ASSERT_TRUE(run.ok()) << run.error();
    constexpr uint32_t kRound = 3;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(run.RunTo(kRound)) << i;
    EXPECT_EQ(run.Ram(0x40), 5);
    EXPECT_EQ(run.Ram(0x13), 0);                // PAC: outputs
    EXPECT_EQ(run.core().PortPins(0), 5);       // the count on the pins
    EXPECT_EQ(run.core().stackCount(), 0u);     // every call returned
}

TEST_F(Example, QX48R30LightsTwoSegmentsAndCountsOnPortBFromBank1) {
    bltest::SimRun run("QX48R30", Build("QX48R30"));
    ASSERT_TRUE(run.ok()) << run.error();
    constexpr uint32_t kRound = 11;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.RunTo(kRound)) << i;
    EXPECT_EQ(run.Ram(0x140), 0x0F);
    EXPECT_EQ(run.Ram(0x141), 0x0F);
    EXPECT_EQ(run.Ram(0x142), 0x00);
    EXPECT_TRUE(run.core().lcdOn());
    // The latch starts at FFH (reset): three rounds leave 2.
    EXPECT_EQ(run.core().PortPins(1), 2);
    EXPECT_EQ(run.Ram(0x04), 0x00);  // BP back to bank 0
}

// The key pad sample against a key matrix that the test plays: while the key in row r, column c
// is held, column c's line (PC c) follows row r's line (PB r), every other column reads 1.
TEST_F(Example, QX48R30KeypadShowsTheNumberOfTheKeyHeldOnItsDigit) {
    bltest::SimRun run("QX48R30", Build("QX48R30", "keypad/"));
    ASSERT_TRUE(run.ok()) << run.error();
    simcore::Core& core = run.core();
    auto hold = [&](int row, int column, uint64_t cycles) {
        for (uint64_t t = 0; t < cycles; t += 50) {
            uint8_t columns = 0xFF;
            if (row >= 0 && !((core.PortPins(1) >> row) & 1)) columns = static_cast<uint8_t>(~(1 << column));
            core.DrivePins(2, columns);
            run.RunFor(50);
        }
    };
    // Segments a (bit 0) to g (bit 6), lit at 0 on port A.
    constexpr uint8_t kGlyphs[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                     0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
    hold(-1, 0, 20000);
    EXPECT_EQ(run.Ram(0x40), 0xFF) << "no key yet";
    EXPECT_EQ(core.PortPins(0), 0xFF) << "the digit dark";
    // Three scans of about 6,200 cycles each: the key is seen whatever row is driven as it goes down.
    for (auto [row, column] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 2}, {3, 3}, {2, 1}, {3, 0}, {0, 3}}) {
        const int key = row * 4 + column;
        hold(row, column, 20000);
        EXPECT_EQ(run.Ram(0x40), key);
        EXPECT_EQ(core.PortPins(0), static_cast<uint8_t>(~kGlyphs[key])) << key;
        EXPECT_EQ(core.PortPins(1) & 0x10, 0x10) << "the common held at 1";
        hold(-1, 0, 20000);
        EXPECT_EQ(core.PortPins(0), static_cast<uint8_t>(~kGlyphs[key])) << "released, the digit stays";
    }
}

TEST_F(Example, QX66X50SumsItsTableInBank2) {
    bltest::SimRun run("QX66X50", Build("QX66X50"));
    ASSERT_TRUE(run.ok()) << run.error();
    constexpr uint32_t kStop = 24;
    ASSERT_TRUE(run.RunTo(kStop));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.Ram(0x260 + i), 8 - i) << i;
    EXPECT_EQ(run.Ram(0x60), 0x24);
    EXPECT_EQ(run.core().PortPins(2), 0x24);
}

TEST_F(Example, ATaskFileForAnotherChipOrTooLargeOrTruncatedIsRefused) {
    std::string task = Build("QX66X50");
    std::string err;
    auto c10 = simcore::LoadChip("QX48C10", bltest::ChipsDir(), &err);
    ASSERT_TRUE(c10) << err;
    EXPECT_FALSE(simcore::ReadTaskFile(task, &*c10, &err));
    EXPECT_NE(err.find("linked for QX66X50, not for QX48C10"), std::string::npos) << err;

    auto bytes = plat::ReadFileBytes(task);
    ASSERT_TRUE(bytes);
    dir_.Write("short.tsk", bytes->substr(0, 100));
    EXPECT_FALSE(simcore::ReadTaskFile(dir_ / "short.tsk", nullptr, &err));
    EXPECT_NE(err.find("truncated"), std::string::npos) << err;

    // The QX66X50 image (32 K words) renamed for QX48C10 does not fit its 1 K words.
    std::string renamed = *bytes;
    for (size_t i = 16; i < 32; ++i) renamed[i] = '\0';
    renamed.replace(16, 7, "QX48C10");
    dir_.Write("big.tsk", renamed);
    EXPECT_FALSE(simcore::ReadTaskFile(dir_ / "big.tsk", &*c10, &err));
    EXPECT_NE(err.find("does not fit"), std::string::npos) << err;
}

// What a program leaves at one moment: registers, counts, stack and every data byte.
struct Snapshot {
    uint32_t pc = 0, stackCount = 0;
    uint8_t acc = 0, status = 0;
    bool halted = false;
    uint64_t cycles = 0, instructions = 0, interrupts = 0;
    std::vector<uint16_t> stack;
    std::vector<uint8_t> data;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(simcore::Core& core) {
    Snapshot s;
    s.pc = core.pc();
    s.acc = core.acc();
    s.status = core.status();
    s.halted = core.halted();
    s.cycles = core.cycles();
    s.instructions = core.instructions();
    s.interrupts = core.interrupts();
    s.stackCount = core.stackCount();
    for (uint32_t i = 0; i < core.stackCount(); ++i) s.stack.push_back(core.StackEntry(i));
    for (uint32_t a = 0; a < 0x10000; ++a)
        if (core.IsDataAddress(a)) s.data.push_back(core.ReadData(a));
    return s;
}

// Every example, the assembly demos and the C projects, run twice over the same span: by runs to
// each checkpoint and by single steps. Both leave the same state at every checkpoint; a step that
// enters an interrupt ends at the vector having executed nothing. PA0 falls and rises on a fixed
// schedule (the external interrupt of the QX66X50 project).
TEST(Examples, RunAndSingleStepsAgreeAndEveryInterruptEntryIsAStep) {
    struct Project {
        const char* chip;
        const char* folder;  // below examples/<chip>; "" for the assembly demo
        bool interrupts;
    };
    const Project projects[] = {
        {"QX48C10", "", false},  {"QX48R30", "", false},       {"QX66X50", "", false},
        {"QX48C10", "c", true},  {"QX48R30", "c", true},       {"QX48R30", "thermo", true},
        {"QX66X50", "c", true},  {"QX66X50", "thermo", true},
    };
    constexpr uint64_t kSpan = 400000, kCheck = 5000, kPin = 3000;
    for (const Project& p : projects) {
        SCOPED_TRACE(std::string(p.chip) + " " + p.folder);
        bltest::TestProgram program(p.chip);
        const std::filesystem::path dir = std::filesystem::path(BL_SOURCE_DIR) / "examples" / p.chip / p.folder;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::string name = e.path().filename().string(), ext = e.path().extension().string();
            auto text = plat::ReadFileBytes(e.path().string());
            ASSERT_TRUE(text) << name;
            if (ext == ".h") program.dir().Write(name, *text);
            if (ext == ".c" || ext == ".asm") program.Add(name, *text);
        }
        ASSERT_TRUE(program.Build()) << program.log();
        std::vector<Snapshot> byRun, bySteps;
        for (bool stepped : {false, true}) {
            bltest::SimRun run(p.chip, program.task());
            ASSERT_TRUE(run.ok()) << run.error();
            simcore::Core& core = run.core();
            std::vector<Snapshot>& out = stepped ? bySteps : byRun;
            uint64_t entries = 0;
            for (uint64_t at = 0; at < kSpan;) {
                // The next moment: a checkpoint or a change of PA0.
                const uint64_t next = std::min((at / kCheck + 1) * kCheck, (at / kPin + 1) * kPin);
                if (stepped) {
                    while (core.cycles() < next) {
                        const uint64_t c0 = core.cycles(), n0 = core.instructions(), i0 = core.interrupts();
                        ASSERT_EQ(core.Step(), simcore::StopReason::None) << "at cycle " << c0;
                        if (core.interrupts() == i0) continue;
                        ++entries;
                        EXPECT_TRUE(core.pc() == 0x04 || core.pc() == 0x08 || core.pc() == 0x0C) << core.pc();
                        EXPECT_EQ(core.instructions(), n0);
                        EXPECT_EQ(core.cycles(), c0 + 2);
                    }
                } else {
                    ASSERT_EQ(run.RunFor(next - core.cycles()), simcore::StopReason::CycleLimit);
                }
                at = core.cycles();
                if (next % kPin == 0) core.DrivePins(0, (next / kPin) % 2 ? 0xFE : 0xFF);
                if (next % kCheck == 0) out.push_back(Take(core));
            }
            if (stepped) {
                EXPECT_EQ(entries, core.interrupts());
            }
            if (p.interrupts) {
                EXPECT_GT(core.interrupts(), 0u) << (stepped ? "stepped" : "run");
            }
        }
        ASSERT_EQ(byRun.size(), bySteps.size());
        for (size_t i = 0; i < byRun.size(); ++i)
            if (!(byRun[i] == bySteps[i])) {
                ADD_FAILURE() << "run and steps differ at checkpoint " << i << ": pc " << byRun[i].pc << " / "
                              << bySteps[i].pc << ", cycles " << byRun[i].cycles << " / " << bySteps[i].cycles
                              << ", instructions " << byRun[i].instructions << " / " << bySteps[i].instructions;
                break;
            }
    }
}

} // namespace
