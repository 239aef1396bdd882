// The kcc2 fuzz target's seeds (fuzz/corpus/kcc2/), compiled by the built kcc2 as the target
// compiles them. Each run ends as a compilation does, with its exit code and without a report of
// the sanitizers: the first byte picks the chip (bits 0 and 1) and /Z (bit 2), the rest is the
// source. An input that once broke a run goes to toolchain/cc/front/tests/fuzzcases/kcc2/ and is
// read here the same way.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "testing/fuzzcases.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

void CompileEach(const std::string& folder) {
    static const char* const kChips[] = {"QX66X50", "QX48R30", "QX48C10", "QX66X50"};
    for (const bltest::FuzzCase& c : bltest::FuzzCases(folder)) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty()) continue;
        const unsigned pick = static_cast<unsigned char>(c.bytes[0]);
        bltest::TempDir dir;
        dir.Write("t.c", c.bytes.substr(1));
        const std::string text = std::string("/NOLOGO ") + ((pick & 4) != 0 ? "/Z " : "") + "/CHIP=" + kChips[pick & 3] +
                                 " \"t.c\" \"t.obj\" \"t.lst\"";
        plat::RunOptions o = bltest::ToolOptions(dir.path(), text);
        o.spawn.mergeStderr = false;
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/kcc2", text), o);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        EXPECT_LT(r.exitCode, 128) << r.errorOutput;
        EXPECT_EQ(r.errorOutput.find("Sanitizer"), std::string::npos) << r.errorOutput;
        EXPECT_EQ(r.errorOutput.find("runtime error"), std::string::npos) << r.errorOutput;
    }
}

TEST(Kcc2FuzzInputs, SeedsCompile) { CompileEach("fuzz/corpus/kcc2"); }
TEST(Kcc2FuzzInputs, FoundInputsCompile) { CompileEach("toolchain/cc/front/tests/fuzzcases/kcc2"); }

} // namespace
