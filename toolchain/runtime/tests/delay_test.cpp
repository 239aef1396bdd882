// The delay routines through the compilers' _delay: a C program built with kcc2, kcc1a and kcc1c
// calls functions that each wait a constant number of instruction cycles, and the simulator counts
// the cycles from each function's entry to the call after it. Across every threshold where the
// compilers switch from NOPs to the short, medium and long routines the wait is exactly the count.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program.h"

namespace {

// The public symbols of a map file and their addresses: "     0004h              _probe".
std::map<std::string, uint32_t> Publics(const std::string& map) {
    std::map<std::string, uint32_t> out;
    std::istringstream in(map);
    std::string text;
    bool publics = false;
    while (std::getline(in, text)) {
        if (text.find("Public Symbols") != std::string::npos) publics = true;
        std::istringstream fields(text);
        std::string address, name, more;
        if (!publics || !(fields >> address >> name) || (fields >> more)) continue;
        if (address.size() < 2 || address.back() != 'h') continue;
        address.pop_back();
        if (address.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
        out[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    }
    return out;
}

struct Target {
    const char* chip;
    const char* compiler;
};
class DelayRoutines : public ::testing::TestWithParam<Target> {};

TEST_P(DelayRoutines, ADelayWaitsExactlyItsCountOfCycles) {
    // 1 is the yardstick: the call, the return and the next call around it are the same for all.
    const std::vector<uint32_t> counts = {1,    2,    3,    4,    5,    6,    7,    8,     9,     10,    11,
                                          12,   13,   100,  1027, 1028, 1029, 1030, 1034,  1035,  1036,  1037,
                                          2059, 2060, 2061, 2064, 5000, 9999, 65535, 65536, 200000, 263690};
    std::string src = "void probe(void) {}\n";
    std::string calls;
    for (size_t i = 0; i < counts.size(); ++i) {
        src += "void wait" + std::to_string(i) + "(void) { _delay(" + std::to_string(counts[i]) + "); }\n";
        calls += "    wait" + std::to_string(i) + "();\n    probe();\n";
    }
    src += "void main(void)\n{\n" + calls + "    for (;;)\n        ;\n}\n";
    const Target target = GetParam();
    bltest::TestProgram prog(target.chip, target.compiler);
    prog.Add("delay.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log();
    const std::map<std::string, uint32_t> at = Publics(prog.dir().Read("prog.map"));
    ASSERT_TRUE(at.count("_probe")) << prog.dir().Read("prog.map");
    bltest::SimRun run(target.chip, prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    int64_t yardstick = -1;
    for (size_t i = 0; i < counts.size(); ++i) {
        const std::string name = "_wait" + std::to_string(i);
        ASSERT_TRUE(at.count(name)) << name;
        ASSERT_TRUE(run.RunTo(at.at(name), 1'000'000)) << name;
        const uint64_t from = run.core().cycles();
        const uint32_t depth = run.core().stackCount();
        ASSERT_TRUE(run.RunTo(at.at("_probe"), 1'000'000)) << "_delay(" << counts[i] << ") does not return";
        const int64_t took = static_cast<int64_t>(run.core().cycles() - from);
        if (i == 0) {
            yardstick = took;
            continue;
        }
        EXPECT_EQ(took - yardstick, static_cast<int64_t>(counts[i]) - 1) << "_delay(" << counts[i] << ")";
        EXPECT_EQ(run.core().stackCount(), depth) << "_delay(" << counts[i] << ") returned to main";
    }
}

INSTANTIATE_TEST_SUITE_P(Compilers, DelayRoutines,
                         ::testing::Values(Target{"QX48C10", "kcc2"}, Target{"QX48C10", "kcc1a"},
                                           Target{"QX48R30", "kcc1c"}, Target{"QX66X50", "kcc2"}),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.chip) + "_" + info.param.compiler;
                         });

} // namespace
