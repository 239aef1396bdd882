// The evaluator against a running program: the oven controller of examples/<chip>/thermo,
// compiled by kcc2 with debug information, linked by binder, loaded into the simulator engine and
// stopped on every tick at a break in the reading's conversion and one in the controller. What the
// watch expressions read there (the globals, a parameter in its function, structure members, the
// ROM tables) is what the C model of the program computes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "debugger/watchexpr.h"
#include "hardware/machine.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "simcore/chip.h"
#include "simcore/taskfile.h"
#include "testing/ovenmodel.h"
#include "testing/program.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace debugger;

namespace {

class ThermoProgram : public ::testing::TestWithParam<const char*> {
protected:
    bool Tool(const std::string& program, const std::string& text) {
        plat::RunResult r =
            plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + program, text), bltest::ToolOptions(dir_.path(), text));
        log_ += program + " " + text + ":\n" + r.output + r.errorOutput;
        return r.outcome == plat::RunOutcome::Exited && r.exitCode == 0;
    }
    // The 1-based number of the first source line that holds `text`.
    static uint32_t LineOf(const std::string& source, const std::string& text) {
        std::istringstream in(source);
        uint32_t n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.find(text) != std::string::npos) return n;
        }
        return 0;
    }
    // A program label's address in the debug information, -1 when it has none.
    static int Label(const CDebugInfo& info, const std::string& name) {
        for (const DBGINFO_SYM& s : info.Symbols())
            if (s.type == 1 && s.name == name) return s.address;
        return -1;
    }

    bltest::TempDir dir_, settings_;
    std::string log_;
};

TEST_P(ThermoProgram, WatchValuesAreWhatTheProgramComputes) {
    const std::string chip = GetParam();
    for (const char* tool : {"kcc2", "binder", "simulator.so", "MATH6.LIB"})
        if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
    const std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/thermo/";
    for (const char* name : {"thermo.c", "board.h"}) {
        auto bytes = plat::ReadFileBytes(from + name);
        ASSERT_TRUE(bytes) << from << name;
        dir_.Write(name, *bytes);
    }
    ASSERT_TRUE(Tool("kcc2", "/NOLOGO /Z /CHIP=" + chip + " \"thermo.c\" \"thermo.obj\" \"thermo.lst\"")) << log_;
    ASSERT_TRUE(Tool("binder", "/MCU=" + chip + " /NOLOGO /MAP \"thermo.obj\", \"thermo.tsk\", \"thermo.map\", \"thermo.dbg\", \"" +
                                   bltest::RuntimeLibrary() + "\""))
        << log_;

    CDebugInfo info;
    ASSERT_EQ(info.Load(dir_ / "thermo.dbg"), 0);
    const std::string source = dir_ / "thermo.c";
    ASSERT_GE(info.FindFile(source), 0);
    // The breaks: the first line of the conversion, where its parameter holds the reading, and
    // the controller's last line, where its state for the tick is complete.
    const std::string text = *plat::ReadFileBytes(source);
    uint16_t convertAt = 0, controlAt = 0;
    ASSERT_TRUE(info.GetLineAddress(source, LineOf(text, "    i = 1;") - 1, 1, convertAt));
    ASSERT_TRUE(info.GetLineAddress(source, LineOf(text, "energy += ") - 1, 1, controlAt));
    // The ROM tables: a table routine's label, its data one byte per word after it.
    const int adcTable = Label(info, "l_adc_trace"), rawTable = Label(info, "l_cal_raw");
    ASSERT_GE(adcTable, 0);
    ASSERT_GE(rawTable, 0);

    std::string error;
    void* handle = nullptr;
    hw::CMachine* m = bltest::OpenSimulatorEngine(settings_, chip, &handle, &error);
    ASSERT_NE(m, nullptr) << error;
    auto chipModel = simcore::LoadChip(chip, bltest::ChipsDir(), &error);
    ASSERT_TRUE(chipModel) << error;
    auto image = simcore::ReadTaskFile(dir_ / "thermo.tsk", &*chipModel, &error);
    ASSERT_TRUE(image) << error;
    std::string code;
    for (uint16_t w : image->words) {
        code += static_cast<char>(w & 0xFF);
        code += static_cast<char>(w >> 8);
    }
    const int words = static_cast<int>(image->words.size());
    ASSERT_EQ(m->DownloadCode(words, code.data()), 1);
    ASSERT_EQ(m->PowerOnReset(), 1);
    TargetMemory memory;
    ASSERT_TRUE(memory.Create(m, 3, words, 16));

    WatchContext context;
    context.info = &info;
    context.memory = &memory;
    context.pcSourcePath = source;
    context.crossToolVendor = 2;  // the project's tool chain: the enhanced compiler
    context.romLast = static_cast<uint32_t>(words - 1);
    CWatchEvaluator eval(context);
    auto value = [&](const std::string& text) -> int64_t {
        EXPECT_TRUE(eval.EvaluateExpression(text)) << text << ": " << eval.ErrorText();
        return static_cast<int64_t>(eval.Result().value);
    };

    // The temporary break of run control (slot 0, the exact code address), and the stop there.
    auto runTo = [&](uint16_t breakAt) {
        char record[10] = {static_cast<char>(breakAt & 0xFF), static_cast<char>(0xFF), static_cast<char>(breakAt >> 8),
                           static_cast<char>(0xFF), 0, 0, 0, 0, 0, 0};
        m->SetBreakpoint(0, 1, 0, record);
        if (m->StartEmulation() != 1) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((m->ReadControlPort() & 4) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m->ReadControlPort() & 4) {
            m->StopEmulation();
            return false;
        }
        memory.MarkRamUnloaded();
        context.stoppedPc = breakAt;
        // The counter reads one ahead.
        return m->ReadPc() == breakAt + 1;
    };

    bltest::OvenModel model;
    bool alarmSeen = false, coolSeen = false;
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        // The conversion's parameter, in its scope.
        ASSERT_TRUE(runTo(convertAt));
        EXPECT_EQ(value("raw"), bltest::OvenModel::kTrace[model.position]);
        EXPECT_EQ(value("raw < 128"), bltest::OvenModel::kTrace[model.position] < 128);
        model.Step();
        ASSERT_TRUE(runTo(controlAt));
        // The globals.
        EXPECT_EQ(value("steps"), n - 1) << "counted after the controller";
        EXPECT_GE(value("ticks"), n);
        EXPECT_EQ(value("position"), model.position);
        uint32_t bits;
        std::memcpy(&bits, &model.filtered, 4);
        EXPECT_EQ(static_cast<uint32_t>(value("filtered")), bits);
        EXPECT_EQ(value("filter_ready"), 1);
        EXPECT_EQ(value("previous"), model.previous);
        EXPECT_EQ(value("alarms"), model.alarms);
        EXPECT_EQ(value("last_mean"), model.lastMean);
        const int64_t heater = int64_t(model.duty) * 18;  // added on the line of the break
        EXPECT_EQ(value("energy"), int64_t(model.energy) - heater);
        EXPECT_EQ(value("energy + ctl.duty * 18"), int64_t(model.energy));
        // Structure members.
        EXPECT_EQ(value("ctl.state"), model.state);
        EXPECT_EQ(value("ctl.duty"), model.duty);
        EXPECT_EQ(value("ctl.in_state"), model.inState);
        EXPECT_EQ(value("ctl.trend"), model.trend);
        for (auto [name, stats] : {std::pair{"live", &model.live}, std::pair{"last", &model.last}}) {
            const std::string s = name;
            EXPECT_EQ(value(s + ".min"), stats->min) << s;
            EXPECT_EQ(value(s + ".max"), stats->max) << s;
            EXPECT_EQ(value(s + ".sum"), stats->sum) << s;
            EXPECT_EQ(value(s + ".count"), stats->count) << s;
        }
        if (model.last.count != 0) {
            EXPECT_EQ(value("last.sum / last.count"), model.lastMean);
        }
        EXPECT_EQ(value("(int)(filtered * 10)"), model.previous);
        EXPECT_EQ(value("ctl.state != 0 && previous >= 1200 - 60"), model.state != 0 && model.previous >= 1140);
        alarmSeen |= model.state == 2;
        coolSeen |= model.state == 3;
    }
    EXPECT_TRUE(alarmSeen && coolSeen) << "the run passes through every state";

    // Sizes and member offsets as the debug information gives them.
    EXPECT_EQ(value("sizeof live"), 10);
    EXPECT_EQ(value("sizeof(*c)"), 5);
    EXPECT_EQ(value("(int)&live.sum - (int)&live"), 4);
    EXPECT_EQ(value("(int)&c->in_state - (int)c"), 2);

    // The ROM tables through a ROM pointer, and as the panes read constant data.
    const auto romPointer = [&](int table) { return static_cast<uint16_t>(table + 0x8000 - info.CromAddress()); };
    for (int k = 0; k < 32; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "((unsigned char*)0x%X)[%d]", romPointer(adcTable), k);
        EXPECT_EQ(value(text), bltest::OvenModel::kTrace[k]) << text;
        EXPECT_EQ(eval.Result().space, 1);
    }
    for (int k = 0; k < 9; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "*(unsigned char*)0x%X", romPointer(rawTable) + k);
        EXPECT_EQ(value(text), bltest::OvenModel::kRaw[k]) << text;
    }
    uint8_t trace[32] = {};
    ASSERT_TRUE(ReadRomConstantBytes(context, trace, static_cast<uint16_t>(adcTable), 32));
    EXPECT_EQ(0, std::memcmp(trace, bltest::OvenModel::kTrace, 32));
    m->StopEmulation();
}

INSTANTIATE_TEST_SUITE_P(Chips, ThermoProgram, ::testing::Values("QX48R30", "QX66X50"));

} // namespace
