// binder's interrupt contexts on objects that mnemoxg writes: every run-time helper an interrupt
// calls, and every scratch register its code uses, is a copy of that interrupt's own, so that an
// interrupt never changes the work cells of the code it interrupts. The calls and stores of the
// linked image are decoded to see which copy each one reaches.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder.h"
#include "fixtures.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

// A helper procedure named `name`, as the helper library writes it, defining `name` as a public.
std::string Helper(const std::string& name, const std::string& body = "        NOP\n", const std::string& head = "") {
    return head + "        PUBLIC " + name + "\n@" + name.substr(1) + " .SECTION 'CODE'\n" + name + " PROC\n" + body +
           "        RET\n" + name + " ENDP\n";
}

class Contexts : public linktest::MnemoxgLink {
protected:

    // The instruction at a word of the task file's image.
    binder::DecodedInstruction At(uint32_t address) {
        std::string t = dir_.Read("prog.tsk");
        if (t.size() < 34 + 2 * address) return {};
        uint16_t w = static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * address]) |
                                           static_cast<uint8_t>(t[33 + 2 * address]) << 8);
        return binder::DecodeInstructionWord(w);
    }

    // The address a CALL at that word calls.
    int Called(uint32_t address) {
        binder::DecodedInstruction d = At(address);
        if (d.mnemonic != "CALL") return -2;
        return static_cast<int>(std::strtol(d.operand.c_str(), nullptr, 16));
    }

    // A public's address as the map lists it by name; -1 when it is not there.
    int Public(const std::string& name) {
        std::string map = dir_.Read("prog.map");
        size_t from = map.find("Public by Name\n"), to = map.find("Public by Value\n");
        std::string row = "              " + name + "\n";
        size_t at = map.find(row, from);
        if (from == std::string::npos || at == std::string::npos || at > to) return -1;
        unsigned v = 0;
        std::sscanf(map.c_str() + map.rfind('\n', at) + 1, " %xh", &v);
        return static_cast<int>(v);
    }

    // The helper library's multiply has a module per context; a conversion helper has one only,
    // which the linker copies for each interrupt with the work cell it reads.
    void AssembleHelpers() {
        for (const char* v : {"00", "04", "08"})
            Assemble(std::string("mul") + v, Helper(std::string("_builtin_varnel_mul_isr") + v));
        Assemble("cvt", Helper("_builtin_varnel_cvt", "        MOV A, RH\n", "        EXTERN RH : BYTE\n"));
        Assemble("cell", "        PUBLIC RH\nRH_CELL .SECTION 'DATA'\nRH      DB ?\n");
    }

    // The first word of a section as the map places it.
    uint32_t Start(const std::string& section) {
        linktest::MapRow row = linktest::FindMapRow(dir_.Read("prog.map"), section);
        EXPECT_TRUE(row.found) << section;
        return row.start;
    }
};

// Main and one interrupt at vector 8, the two roots as the compiler writes them, with a procedure
// each (code in "@name", locals in "_name"); `sub` is code both may call.
std::string Program(const std::string& externs, const std::string& mainBody, const std::string& isrBody,
                    const std::string& rest = "") {
    return externs +
           "        PUBLIC _main, _isr\n"
           "RESET   .SECTION AT 0 'CODE'\n"
           "        JMP _main\n"
           "VEC8    .SECTION AT 8 'CODE'\n"
           "        JMP _isr\n"
           "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
           "@dummy8 PROC\n        CALL _isr\n@dummy8 ENDP\n"
           "@main   .SECTION 'CODE'\n_main   PROC\n" +
           mainBody + "        JMP _main\n_main   ENDP\n" + "@isr    .SECTION 'CODE'\n_isr    PROC\n" + isrBody +
           "        RETI\n_isr    ENDP\n" + rest;
}

const std::vector<std::string> kObjects = {"prog.obj", "mul00.obj", "mul04.obj", "mul08.obj", "cvt.obj", "cell.obj"};
const std::string kExterns = "        EXTERN _builtin_varnel_mul : NEAR\n        EXTERN _builtin_varnel_cvt : NEAR\n";

TEST_F(Contexts, HelperCallsOfAnInterruptReachTheCopiesOfItsContext) {
    struct Case {
        const char* options;
        const char* context;  // the digits of the interrupt's copies
    } cases[] = {{"", "08"}, {"/novectornest", "04"}};
    AssembleHelpers();
    Assemble("prog", Program(kExterns, "        CALL _builtin_varnel_mul\n",
                             "        CALL _builtin_varnel_mul\n        CALL _builtin_varnel_cvt\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        plat::RunResult r = Binder(c.options, kObjects);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string isr = std::string("_isr") + c.context;
        ASSERT_GE(Public("_builtin_varnel_mul_isr00"), 0) << dir_.Read("prog.map");
        EXPECT_EQ(Called(Start("@main")), Public("_builtin_varnel_mul_isr00"));
        EXPECT_EQ(Called(Start("@isr")), Public("_builtin_varnel_mul" + isr));
        // The conversion helper and its work cell are copied for the interrupt; the copy reads
        // the copied cell.
        int copy = Public("_builtin_varnel_cvt" + isr);
        ASSERT_GE(copy, 0) << dir_.Read("prog.map");
        EXPECT_EQ(Called(Start("@isr") + 1), copy);
        ASSERT_GE(Public("RH" + isr), 0);
        EXPECT_NE(Public("RH" + isr), Public("RH"));
        EXPECT_EQ(At(static_cast<uint32_t>(copy)).operand, plat::StrPrintf("A,[%XH]", Public("RH" + isr)));
        std::string map = dir_.Read("prog.map");
        EXPECT_TRUE(linktest::FindMapRow(map, "@builtin_varnel_cvt" + isr, "cvt.obj").found) << map;
        EXPECT_TRUE(linktest::FindMapRow(map, "RH_CELL" + isr, "cell.obj").found) << map;
        EXPECT_NE(map.find("            _builtin_varnel_mul" + isr + " (1)\n"), std::string::npos) << map;
    }
}

TEST_F(Contexts, HelpersOfTheMainProgramThatItDoesNotCallLeaveTheLink) {
    AssembleHelpers();
    Assemble("prog", Program(kExterns, "        NOP\n", "        CALL _builtin_varnel_mul\n"));
    plat::RunResult r = Binder("", kObjects);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir_.Read("prog.map");
    EXPECT_FALSE(linktest::FindMapRow(map, "@builtin_varnel_mul_isr00").found) << map;
    EXPECT_EQ(Public("_builtin_varnel_mul_isr00"), -1);
    EXPECT_EQ(Called(Start("@isr")), Public("_builtin_varnel_mul_isr08"));

    // A procedure that main and the interrupt both call keeps the main program's helper.
    Assemble("prog", Program(kExterns, "        CALL _sub\n", "        CALL _sub\n",
                             "@sub    .SECTION 'CODE'\n_sub    PROC\n        CALL _builtin_varnel_mul\n"
                             "        RET\n_sub    ENDP\n"));
    r = Binder("", kObjects);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_GE(Public("_builtin_varnel_mul_isr00"), 0);
    EXPECT_EQ(Called(Start("@sub")), Public("_builtin_varnel_mul_isr00"));
    EXPECT_NE(r.output.find("Warning(L3009) : Same sub function exists between ISR(08H) CMG and MAIN CMG: _sub"),
              std::string::npos)
        << r.output;
}

TEST_F(Contexts, ScratchRegistersOfAnInterruptAreCopiesOfItsOwn) {
    // Scratch registers a and b; main stores into a only, the interrupt into both.
    const std::string registers = "@data_ra .SECTION 'DATA'\nra      DB ?\n@data_rb .SECTION 'DATA'\nrb      DB ?\n";
    Assemble("prog", Program("", "        MOV ra, A\n", "        MOV ra, A\n        MOV rb, A\n", registers));
    plat::RunResult r = Binder("", {"prog.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir_.Read("prog.map");
    linktest::MapRow mainA = linktest::FindMapRow(map, "@data_ra", "prog.obj");
    linktest::MapRow isrA = linktest::FindMapRow(map, "@data_ra08", "isr:ra~rh");
    linktest::MapRow isrB = linktest::FindMapRow(map, "@data_rb08", "isr:ra~rh");
    ASSERT_TRUE(mainA.found && isrA.found && isrB.found) << map;
    EXPECT_NE(mainA.start, isrA.start);
    EXPECT_EQ(At(Start("@main")).operand, plat::StrPrintf("[%XH],A", mainA.start));
    EXPECT_EQ(At(Start("@isr")).operand, plat::StrPrintf("[%XH],A", isrA.start));
    EXPECT_EQ(At(Start("@isr") + 1).operand, plat::StrPrintf("[%XH],A", isrB.start));
    // Register b is the interrupt's only: its original takes no RAM.
    EXPECT_FALSE(linktest::FindMapRow(map, "@data_rb", "prog.obj").found) << map;
    EXPECT_EQ(Public("ra08"), static_cast<int>(isrA.start));

    // Without an interrupt the registers stay as they are.
    Assemble("solo", "RESET   .SECTION AT 0 'CODE'\n        JMP _main\n@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                     "@main   .SECTION 'CODE'\n_main   PROC\n        MOV ra, A\n        JMP _main\n_main   ENDP\n" +
                         registers);
    r = Binder("", {"solo.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    map = dir_.Read("prog.map");
    EXPECT_EQ(map.find("isr:ra~rh"), std::string::npos) << map;
    EXPECT_TRUE(linktest::FindMapRow(map, "@data_ra", "solo.obj").found) << map;
}

} // namespace
