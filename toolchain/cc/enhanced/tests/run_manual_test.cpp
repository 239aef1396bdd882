// The examples of the dialect's manual (toolchain/cc/README.md), compiled, linked and run in the
// simulator: each ```c block begins with a comment that gives the bytes r[] ends with
// ("/* r: 44 1 */") or the message that stops the compilation ("/* stops: ... */").
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "run_programs.h"

namespace {

std::vector<runprograms::Program> ManualExamples() {
    std::ifstream in(std::string(BL_SOURCE_DIR) + "/toolchain/cc/README.md");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<runprograms::Program> programs;
    for (size_t at = 0; (at = text.find("```c\n", at)) != std::string::npos;) {
        at += 5;
        const size_t end = text.find("```", at);
        if (end == std::string::npos) break;
        const std::string source = text.substr(at, end - at);
        const std::string first = source.substr(0, source.find('\n'));
        const std::string name = "example at byte " + std::to_string(at);
        if (first.rfind("/* r:", 0) == 0) {
            std::istringstream values(first.substr(5, first.find("*/") - 5));
            std::vector<uint8_t> expected;
            for (int v; values >> v;) expected.push_back(static_cast<uint8_t>(v));
            programs.push_back(runprograms::Runs(name, source, expected));
        } else if (first.rfind("/* stops: ", 0) == 0) {
            programs.push_back(runprograms::Stops(name, source, first.substr(10, first.find(" */") - 10)));
        } else {
            ADD_FAILURE() << name << " says neither what it leaves nor how it stops: " << first;
        }
        at = end + 3;
    }
    return programs;
}

TEST(Kcc2Manual, EveryExampleRunsOrStopsAsTheManualSays) {
    const std::vector<runprograms::Program> programs = ManualExamples();
    EXPECT_GE(programs.size(), 4u) << "the manual's examples were not found";
    for (const runprograms::Program& p : programs) runprograms::Check(p);
}

} // namespace
