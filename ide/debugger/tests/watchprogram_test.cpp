// The evaluator against a running program: the oven controller of examples/<chip>/thermo,
// compiled by kcc2 with debug information, linked by binder, loaded into the simulator engine and
// stopped on every tick at a break in each function it passes. What the watch expressions read
// there (the locals and parameters in scope, the globals, structure members through pointers, the
// ROM tables) is what the C model of the program computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "debugger/watchexpr.h"
#include "machine/machine.h"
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

// googletest builds a new fixture for each chip, so the two builds never share directories or log
// text.
class ThermoProgram : public ::testing::TestWithParam<const char*> {
protected:
    // Succeeds only when the program ended by itself with exit code 0. The output is logged either
    // way, so a failed binder step also shows what the compiler said before it.
    bool Tool(const std::string& program, const std::string& text) {
        plat::RunResult r =
            plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + program, text), bltest::ToolOptions(dir_.path(), text));
        log_ += program + " " + text + ":\n" + r.output + r.errorOutput;
        return r.outcome == plat::RunOutcome::Exited && r.exitCode == 0;
    }
    // The 1-based number of the first source line that holds `text`.
    static uint32_t LineOf(const std::string& source, const std::string& text) {
        // A substring search where the first match wins, so the text needs enough of its
        // indentation and wording to hit the intended line first. The result is 0 when nothing
        // matches.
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
        // Only entries of type 1 count; a symbol of another type with the same name is passed
        // over.
        for (const DBGINFO_SYM& s : info.Symbols())
            if (s.type == 1 && s.name == name) return s.address;
        return -1;
    }

    bltest::TempDir dir_, settings_;
    std::string log_;
};

TEST_P(ThermoProgram, WatchValuesAreWhatTheProgramComputes) {
    const std::string chip = GetParam();
    // GTEST_SKIP returns from the test body, so a build without one of these pieces reports a
    // skip, not a failure.
    for (const char* tool : {"kcc2", "binder", "simulator.so", "MATH6.LIB"})
        if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
    const std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/thermo/";
    // The sources are copied so that the tools write their outputs into the temporary directory
    // and not into the examples tree.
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
    // This path names the file in the debug information and in the watch context, so it has to be
    // the copy that was compiled.
    const std::string source = dir_ / "thermo.c";
    ASSERT_GE(info.FindFile(source), 0);
    const std::string text = *plat::ReadFileBytes(source);
    // The ROM tables: a table routine's label, its data one byte per word after it.
    const int adcTable = Label(info, "l_adc_trace"), rawTable = Label(info, "l_cal_raw");
    // Address 0 would be a valid label, which is why a missing one is -1 and the test is for 0 or
    // more.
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
    // The engine takes the code as bytes, low byte of each word first: 0x1234 is stored as 0x34,
    // 0x12.
    for (uint16_t w : image->words) {
        code += static_cast<char>(w & 0xFF);
        code += static_cast<char>(w >> 8);
    }
    // The download is counted in words, while the buffer holds twice as many bytes.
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
    // The last valid address, not the size: an image of 4096 words gives 4095.
    context.romLast = static_cast<uint32_t>(words - 1);
    CWatchEvaluator eval(context);
    // A failed evaluation is recorded with the evaluator's own message but does not end the test,
    // so the remaining expressions of the stop are still tried.
    auto value = [&](const std::string& text) -> int64_t {
        EXPECT_TRUE(eval.EvaluateExpression(text)) << text << ": " << eval.ErrorText();
        return static_cast<int64_t>(eval.Result().value);
    };

    // The temporary break of run control (slot 0, the exact code address), and the stop there.
    auto runTo = [&](uint16_t breakAt) {
        // The address is split into bytes 0 and 2, each followed by 0xFF: a break at 0x0123 starts
        // the record with 23 FF 01 FF.
        char record[10] = {static_cast<char>(breakAt & 0xFF), static_cast<char>(0xFF), static_cast<char>(breakAt >> 8),
                           static_cast<char>(0xFF), 0, 0, 0, 0, 0, 0};
        m->SetBreakpoint(0, 1, 0, record);
        if (m->StartEmulation() != 1) return false;
        // Bit 2 of the control port stays set while the program runs. The steady clock bounds the
        // wait, so a break that is never reached ends in a stopped engine and a false result after
        // 30 seconds instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((m->ReadControlPort() & 4) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m->ReadControlPort() & 4) {
            m->StopEmulation();
            return false;
        }
        // The program has changed RAM since the previous stop, so the memory object must drop its
        // loaded state before the next expression is read.
        memory.MarkRamUnloaded();
        // Scope follows this address, which decides whose locals a name finds. It takes the break
        // address itself because the counter is already one further.
        context.stoppedPc = breakAt;
        // The counter reads one ahead.
        return m->ReadPc() == breakAt + 1;
    };

    // One tick as C computes it: the model before and after it, and what its functions hold.
    struct Tick {
        // Both copies are kept since a stop may fall between two updates: s->sum is expected as
        // the old sum plus this tick's value, while c->duty is already the new one.
        bltest::OvenModel before, after;
        uint8_t raw = 0;
        // tenths is the direct conversion of raw; smooth is the same temperature after the filter.
        int16_t tenths = 0, smooth = 0;
        // Index of the upper table point of the interpolation. The lower one is segment - 1, so it
        // has to be at least 1.
        int segment = 0;
    };
    using Of = int64_t (*)(const Tick&);
    auto bits = [](float f) {
        // Gives the float's 32-bit pattern, zero-extended: 1.0f becomes 0x3F800000 and -1.0f
        // becomes 0xBF800000, still a positive int64_t. Comparing patterns makes the match exact,
        // with no tolerance.
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return int64_t(b);
    };
    // A stop: a source line, whether the tick passes it, and the values of the names in scope
    // there (compared in as many bytes as the variable has).
    struct Check {
        const char* expression;
        // Size of the compared value; it selects the mask that check applies to both sides.
        int bytes;
        Of expected;
    };
    struct Stop {
        // Serves both to find the line in the source and as the key by which the stop is looked
        // up, so every use must spell it identically.
        const char* line;
        // Null means that every tick passes the line.
        bool (*passes)(const Tick&);
        std::vector<Check> checks;
    };
    using M = bltest::OvenModel;
    // The entries stand in the order in which one tick reaches them, because the loop runs to them
    // one after another; a swapped pair would carry the program into a later tick. A break stops
    // before its line executes, so s->count++ still shows the old count. When live.count was 15,
    // the 16th sample completes the block: the mean is taken over last with count 16, and then
    // live is cleared, where min, max and sum are already reset but count is not yet, so count is
    // left unchecked there.
    const std::vector<Stop> stops = {
        {"    return raw;", nullptr,
         {{"raw", 1, [](const Tick& t) -> int64_t { return t.raw; }},
          {"(unsigned char)sample", 1, [](const Tick& t) -> int64_t { return t.after.position; }}}},
        {"    return t0 + span;", nullptr,
         {{"raw", 1, [](const Tick& t) -> int64_t { return t.raw; }},
          {"raw < 128", 1, [](const Tick& t) -> int64_t { return t.raw < 128; }},
          {"i", 1, [](const Tick& t) -> int64_t { return t.segment; }},
          {"r0", 1, [](const Tick& t) -> int64_t { return M::kRaw[t.segment - 1]; }},
          {"r1", 1, [](const Tick& t) -> int64_t { return M::kRaw[t.segment]; }},
          {"t0", 2, [](const Tick& t) -> int64_t { return M::kTenths[t.segment - 1]; }},
          {"t1", 2, [](const Tick& t) -> int64_t { return M::kTenths[t.segment]; }},
          {"span", 4, [](const Tick& t) -> int64_t { return t.tenths - M::kTenths[t.segment - 1]; }}}},
        {"    return result;", nullptr,
         {{"tenths", 2, [](const Tick& t) -> int64_t { return t.tenths; }},
          {"now", 4, [](const Tick& t) -> int64_t {
               // The pattern is taken in place because these lambdas convert to plain function
               // pointers and so cannot capture the bits helper.
               const float f = t.after.filtered * 10.0f;
               uint32_t b;
               std::memcpy(&b, &f, 4);
               return b;
           }},
          {"result", 2, [](const Tick& t) -> int64_t { return t.smooth; }}}},
        {"    s->count++;", nullptr,
         {{"tenths", 2, [](const Tick& t) -> int64_t { return t.smooth; }},
          {"s->sum", 4, [](const Tick& t) -> int64_t { return t.before.live.sum + t.smooth; }},
          {"s->count", 2, [](const Tick& t) -> int64_t { return t.before.live.count; }},
          {"(int)s - (int)&live", 2, [](const Tick&) -> int64_t { return 0; }}}},
        {"    return mean;", [](const Tick& t) { return t.before.live.count == 15; },
         {{"mean", 4, [](const Tick& t) -> int64_t { return t.after.lastMean; }},
          {"s->count", 2, [](const Tick&) -> int64_t { return 16; }},
          {"(int)s - (int)&last", 2, [](const Tick&) -> int64_t { return 0; }}}},
        {"    s->count = 0;", [](const Tick& t) { return t.before.live.count == 15; },
         {{"s->min", 2, [](const Tick&) -> int64_t { return 32767; }},
          {"s->max", 2, [](const Tick&) -> int64_t { return -32767; }},
          {"s->sum", 4, [](const Tick&) -> int64_t { return 0; }},
          {"(int)s - (int)&live", 2, [](const Tick&) -> int64_t { return 0; }}}},
        {"    if (error <= 0)", [](const Tick& t) { return t.before.state == 1; },
         {{"tenths", 2, [](const Tick& t) -> int64_t { return t.smooth; }},
          {"error", 2, [](const Tick& t) -> int64_t { return 1200 - t.smooth; }}}},
        {"    c->in_state = 0;", [](const Tick& t) { return t.after.state != t.before.state; },
         {{"state", 1, [](const Tick& t) -> int64_t { return t.after.state; }},
          {"c->state", 1, [](const Tick& t) -> int64_t { return t.after.state; }},
          {"(int)c - (int)&ctl", 2, [](const Tick&) -> int64_t { return 0; }}}},
        {"    energy += ", nullptr,
         {{"tenths", 2, [](const Tick& t) -> int64_t { return t.smooth; }},
          {"c->duty", 1, [](const Tick& t) -> int64_t { return t.after.duty; }},
          {"c->in_state", 2, [](const Tick& t) -> int64_t { return t.after.inState; }},
          {"sizeof(*c)", 2, [](const Tick&) -> int64_t { return 5; }},
          {"(int)&c->in_state - (int)c", 2, [](const Tick&) -> int64_t { return 2; }}}},
        {"    PA = out;", nullptr,
         {{"out", 1, [](const Tick& t) -> int64_t { return t.after.port; }},
          {"c->state", 1, [](const Tick& t) -> int64_t { return t.after.state; }}}},
        {"    steps++;", nullptr,
         {{"raw", 1, [](const Tick& t) -> int64_t { return t.raw; }},
          {"tenths", 2, [](const Tick& t) -> int64_t { return t.tenths; }},
          {"smooth", 2, [](const Tick& t) -> int64_t { return t.smooth; }}}},
    };
    std::vector<uint16_t> breaks;
    for (const Stop& s : stops) {
        uint16_t at = 0;
        // GetLineAddress is given a line counted from 0, LineOf counts from 1.
        ASSERT_TRUE(info.GetLineAddress(source, LineOf(text, s.line) - 1, 1, at)) << s.line;
        // breaks[k] belongs to stops[k]; the loop below indexes both with one k.
        breaks.push_back(at);
    }
    auto check = [&](const Stop& s, const Tick& t) {
        SCOPED_TRACE(s.line);
        for (const Check& c : s.checks) {
            // Masking both sides removes the difference between sign and zero extension: -32767 in
            // two bytes is 0x8001 on either side. One byte gives the mask 0xFF, two give 0xFFFF.
            const uint64_t mask = c.bytes == 4 ? 0xFFFFFFFFu : (uint64_t(1) << (8 * c.bytes)) - 1;
            EXPECT_EQ(uint64_t(value(c.expression)) & mask, uint64_t(c.expected(t)) & mask) << c.expression;
        }
    };
    // The text must be one of the table's lines, since an unknown one yields stops.size(), which
    // is no valid index.
    auto stopAt = [&](const char* line) { return size_t(std::find_if(stops.begin(), stops.end(), [&](const Stop& s) {
                                                            return std::strcmp(s.line, line) == 0;
                                                        }) - stops.begin()); };

    // main's start: the block statistics cleared, the controller in its first state.
    Tick start;
    // The controller stop reads its expected state from here; the values expected at the
    // statistics stop are constants and ignore the tick.
    start.after.state = 0;
    // These two stops are requested directly, without asking passes, because they happen before
    // the first tick.
    ASSERT_TRUE(runTo(breaks[stopAt("    s->count = 0;")]));
    check(stops[stopAt("    s->count = 0;")], start);
    ASSERT_TRUE(runTo(breaks[stopAt("    c->in_state = 0;")]));
    check(stops[stopAt("    c->in_state = 0;")], start);

    bltest::OvenModel model;
    bool alarmSeen = false, coolSeen = false;
    // Forty ticks fill the 16-sample block twice, at ticks 16 and 32, and go beyond the 32 entries
    // of the trace.
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        Tick t;
        t.before = model;
        // Read before Step, which moves the position on; afterwards the same index would name the
        // next sample.
        t.raw = M::kTrace[model.position];
        t.tenths = M::Tenths(t.raw);
        t.segment = M::Segment(t.raw);
        model.Step();
        t.after = model;
        // The filtered temperature exists only after Step, which leaves it in previous.
        t.smooth = model.previous;
        for (size_t k = 0; k < stops.size(); ++k) {
            // Running to a line that this tick does not pass would stop in a later tick or time
            // out, and the model would no longer match.
            if (stops[k].passes && !stops[k].passes(t)) continue;
            // A missed stop ends the test, as every later comparison would be against the wrong
            // tick.
            ASSERT_TRUE(runTo(breaks[k])) << stops[k].line;
            check(stops[k], t);
            // The step is a quarter of the distance to the new reading: 25.0 degrees against a
            // filtered 21.0 gives 1.0. The line is compared as std::string because comparing two
            // char pointers would compare addresses.
            if (stops[k].line == std::string("    return result;") && t.before.ready) {
                // The filter's step, known once it has a value.
                EXPECT_EQ(value("diff"), bits((float(t.tenths) * 0.1f - t.before.filtered) * 0.25f));
            }
            if (stops[k].line != std::string("    energy += ")) continue;
            // The globals, at the controller's last line where its state for the tick is complete.
            EXPECT_EQ(value("steps"), n - 1) << "counted after the controller";
            // Only a lower bound is asked of this counter, unlike steps, which must match exactly.
            EXPECT_GE(value("ticks"), n);
            EXPECT_EQ(value("position"), model.position);
            // The evaluator yields the float as its bit pattern; the casts keep just those 32 bits
            // on both sides.
            EXPECT_EQ(static_cast<uint32_t>(value("filtered")), static_cast<uint32_t>(bits(model.filtered)));
            EXPECT_EQ(value("filter_ready"), 1);
            EXPECT_EQ(value("previous"), model.previous);
            EXPECT_EQ(value("alarms"), model.alarms);
            EXPECT_EQ(value("last_mean"), model.lastMean);
            // The model has finished the tick, but the program has yet to execute this line. With
            // a duty of 50 the program's energy is 900 below the model's, and the second
            // expression adds that part back inside the evaluator.
            const int64_t heater = int64_t(model.duty) * 18;  // added on the line of the break
            EXPECT_EQ(value("energy"), int64_t(model.energy) - heater);
            EXPECT_EQ(value("energy + ctl.duty * 18"), int64_t(model.energy));
            // Structure members.
            EXPECT_EQ(value("ctl.state"), model.state);
            EXPECT_EQ(value("ctl.duty"), model.duty);
            EXPECT_EQ(value("ctl.in_state"), model.inState);
            EXPECT_EQ(value("ctl.trend"), model.trend);
            for (auto [name, stats] : {std::pair{"live", &model.live}, std::pair{"last", &model.last}}) {
                // A std::string is needed so that the member suffix can be appended; name is a
                // plain char pointer.
                const std::string s = name;
                EXPECT_EQ(value(s + ".min"), stats->min) << s;
                EXPECT_EQ(value(s + ".max"), stats->max) << s;
                EXPECT_EQ(value(s + ".sum"), stats->sum) << s;
                EXPECT_EQ(value(s + ".count"), stats->count) << s;
            }
            // No division until a first block has been copied into last, since its count would be
            // the divisor.
            if (model.last.count != 0) {
                EXPECT_EQ(value("last.sum / last.count"), model.lastMean);
            }
            EXPECT_EQ(value("(int)(filtered * 10)"), model.previous);
            // Exercises precedence: the subtraction comes first, then the comparisons, then &&. In
            // state 1 a previous of 1140 gives 1, and 1139 gives 0.
            EXPECT_EQ(value("ctl.state != 0 && previous >= 1200 - 60"), model.state != 0 && model.previous >= 1140);
        }
        // Another function's locals are out of scope.
        for (const char* name : {"span", "now", "error", "out", "mean"}) {
            // The tick's final stop is at steps++, whose function holds raw, tenths and smooth but
            // none of these names. The reason is tested too, so that an evaluation failing for
            // another cause does not count.
            EXPECT_FALSE(eval.EvaluateExpression(name)) << name;
            EXPECT_TRUE(eval.SymbolNotFound()) << name;
        }
        // States 2 and 3 are recorded so that the test fails if the trace never drives the
        // controller into them and their checks prove nothing.
        alarmSeen |= model.state == 2;
        coolSeen |= model.state == 3;
    }
    EXPECT_TRUE(alarmSeen && coolSeen) << "the run passes through every state";

    // Sizes and member offsets as the debug information gives them.
    EXPECT_EQ(value("sizeof live"), 10);
    // min and max take two bytes each and put sum at offset 4; its four bytes and the two of count
    // make up the size of 10.
    EXPECT_EQ(value("(int)&live.sum - (int)&live"), 4);
    EXPECT_EQ(value("sizeof adc_trace"), 32);

    // The ROM tables by their own names, through a ROM pointer, and as the panes read constant data.
    for (auto [name, table, count] : {std::tuple{"adc_trace", M::kTrace, 32}, std::tuple{"cal_raw", M::kRaw, 9}})
        for (int k = 0; k < count; ++k) {
            const std::string element = std::string(name) + "[" + std::to_string(k) + "]";
            EXPECT_EQ(value(element), table[k]) << element;
            // Result refers to the latest evaluation, so this must follow value directly. Space 1
            // shows that the element was read from ROM, which an equal number alone would not
            // prove.
            EXPECT_EQ(eval.Result().space, 1) << element;
        }
    // A ROM pointer is the table's offset from CromAddress with 0x8000 added: a label at 0x0240
    // with CromAddress 0x0200 gives 0x8040.
    const auto romPointer = [&](int table) { return static_cast<uint16_t>(table + 0x8000 - info.CromAddress()); };
    for (int k = 0; k < 32; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "((unsigned char*)0x%X)[%d]", romPointer(adcTable), k);
        EXPECT_EQ(value(text), bltest::OvenModel::kTrace[k]) << text;
        EXPECT_EQ(eval.Result().space, 1);
    }
    for (int k = 0; k < 9; ++k) {
        char text[64];
        // Here k is added to the number before the cast, so each element is read through its own
        // pointer value and not by indexing.
        std::snprintf(text, sizeof text, "*(unsigned char*)0x%X", romPointer(rawTable) + k);
        EXPECT_EQ(value(text), bltest::OvenModel::kRaw[k]) << text;
    }
    uint8_t trace[32] = {};
    // This call takes the label's address itself, not the form with 0x8000 that the expressions
    // use.
    ASSERT_TRUE(ReadRomConstantBytes(context, trace, static_cast<uint16_t>(adcTable), 32));
    EXPECT_EQ(0, std::memcmp(trace, bltest::OvenModel::kTrace, 32));
    m->StopEmulation();
}

// The chip name picks the example directory, the options of both tools and the engine's chip
// model.
INSTANTIATE_TEST_SUITE_P(Chips, ThermoProgram, ::testing::Values("QX48R30", "QX66X50"));

} // namespace
