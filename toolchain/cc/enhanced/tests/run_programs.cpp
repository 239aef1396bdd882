/*
 * Builds a Program for a chip, runs it in the simulator and compares the bytes it leaves in r[]. A
 * Program with a non-empty error ends at its build log and is not simulated. Check repeats the
 * addresses that Harness declares, so the two must change together.
 */
#include "run_programs.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/program.h"

namespace runprograms {

namespace {
bool SmallRam(const std::string& chip) { return chip == "QX48C10"; }
} // namespace

std::string Harness(const std::string& chip) {
    if (SmallRam(chip))
        return "unsigned char r[16] @ 0x60;\n"
               "unsigned char done @ 0x7F;\n";
    return "unsigned char r[16] @ 0xA0;\n"
           "unsigned char done @ 0xFF;\n";
}

void Check(const Program& p, const char* chip, const char* compiler) {
    SCOPED_TRACE(p.name);
    bltest::TestProgram prog(chip, compiler);
    prog.Add("t.c", Harness(chip) + p.source);
    // A program of the standard headers links the chip's C library files, as a kcc2 project does.
    if (std::string(compiler) == "kcc2" && p.source.find("#include <") != std::string::npos)
        for (const char* part : {"time", "ctype", "math", "stdlib", "string"})
            prog.AddLibrary(bltest::BinDir() + "/" + part + (SmallRam(chip) ? "_srsc.lib" : "_zare.lib"));
    const bool built = prog.Build();
    if (!p.error.empty()) {
        EXPECT_FALSE(built) << "builds although it should stop\n" << p.source;
        // The compiler stops it, naming the construct: not the assembler or the linker.
        EXPECT_NE(prog.log().find("compiling t.c failed"), std::string::npos) << prog.log();
        EXPECT_NE(prog.log().find(p.error), std::string::npos) << prog.log();
        EXPECT_EQ(prog.log().find("Error(A"), std::string::npos) << prog.log();
        return;
    }
    // A failed ASSERT returns from Check only; a caller's loop goes on to its next program.
    ASSERT_TRUE(built) << prog.log() << "\n" << p.source;
    bltest::SimRun run(chip, prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    const uint32_t results = SmallRam(chip) ? 0x60 : 0xA0;
    // r[] is read only after done holds A5H, since before that it may be half written.
    ASSERT_TRUE(bltest::RunUntilByte(run, SmallRam(chip) ? 0x7F : 0xFF, 0xA5, p.cycles)) << "the program does not finish; pc " << run.core().pc() << "\n"
                                                                << p.source;
    // Bytes beyond expected go unchecked; r[2] is read at A2H, or 62H on QX48C10.
    for (size_t i = 0; i < p.expected.size(); ++i)
        EXPECT_EQ(run.Ram(results + static_cast<uint32_t>(i)), p.expected[i]) << "r[" << i << "]\n" << p.source;
}

} // namespace runprograms
