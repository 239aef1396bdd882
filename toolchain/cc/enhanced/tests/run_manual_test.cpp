// The examples of the compilers' manual (toolchain/cc/README.md), compiled, linked and run in the
// simulator: each ```c block begins with a comment that gives the bytes r[] ends with
// ("/* r: 44 1 */") or the message that stops the compilation ("/* stops: ... */"), after the
// compiler that runs it when that is not kcc2 ("/* kcc1a r: ... */": kcc1a on QX48C10, kcc1c on
// QX48R30).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "run_programs.h"

namespace {

struct Example {
    runprograms::Program program;
    const char* chip;
    const char* compiler;
};

std::vector<Example> ManualExamples() {
    std::ifstream in(std::string(BL_SOURCE_DIR) + "/toolchain/cc/README.md");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<Example> programs;
    for (size_t at = 0; (at = text.find("```c\n", at)) != std::string::npos;) {
        at += 5;
        const size_t end = text.find("```", at);
        if (end == std::string::npos) break;
        const std::string source = text.substr(at, end - at);
        std::string first = source.substr(0, source.find('\n'));
        const std::string name = "example at byte " + std::to_string(at);
        const char* chip = "QX66X50";
        const char* compiler = "kcc2";
        for (auto [prefix, c, k] : {std::tuple{"/* kcc1a ", "QX48C10", "kcc1a"}, std::tuple{"/* kcc1c ", "QX48R30", "kcc1c"}})
            if (first.rfind(prefix, 0) == 0) {
                first = "/* " + first.substr(std::string(prefix).size());
                chip = c;
                compiler = k;
            }
        if (first.rfind("/* r:", 0) == 0) {
            std::istringstream values(first.substr(5, first.find("*/") - 5));
            std::vector<uint8_t> expected;
            for (int v; values >> v;) expected.push_back(static_cast<uint8_t>(v));
            programs.push_back({runprograms::Runs(name, source, expected), chip, compiler});
        } else if (first.rfind("/* stops: ", 0) == 0) {
            programs.push_back({runprograms::Stops(name, source, first.substr(10, first.find(" */") - 10)), chip, compiler});
        } else {
            ADD_FAILURE() << name << " says neither what it leaves nor how it stops: " << first;
        }
        at = end + 3;
    }
    return programs;
}

TEST(Kcc2Manual, EveryExampleRunsOrStopsAsTheManualSays) {
    const std::vector<Example> programs = ManualExamples();
    EXPECT_GE(programs.size(), 4u) << "the manual's examples were not found";
    size_t narrow = 0;
    for (const Example& e : programs) {
        runprograms::Check(e.program, e.chip, e.compiler);
        narrow += std::string(e.compiler) != "kcc2";
    }
    EXPECT_GE(narrow, 2u) << "the manual's kcc1a and kcc1c examples were not found";
}

} // namespace
