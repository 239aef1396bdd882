// binder's call graphs on objects that mnemoxg writes from assembly of the form the C compilers
// emit: a procedure per function, "@DUMMY" roots for main and each interrupt vector. A recursion
// stops the link; a subroutine that main and an interrupt both call is reported.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

class CallGraph : public linktest::MnemoxgLink {
protected:

    bool TaskFileExists() { return plat::FileExists(dir_.path() + "/prog.tsk"); }
};

// The start-up and the two roots of a program with an interrupt at vector 8; `isrCalls` and
// `mainCalls` are the procedures each calls besides nothing else.
std::string Program(const std::string& mainCalls, const std::string& isrCalls, const std::string& subs) {
    return "        PUBLIC _main, _isr\n"
           "RESET   .SECTION AT 0 'CODE'\n"
           "        JMP _main\n"
           "VEC8    .SECTION AT 8 'CODE'\n"
           "        JMP _isr\n"
           "@dummy0 PROC\n"
           "        CALL _main\n"
           "@dummy0 ENDP\n"
           "@dummy8 PROC\n"
           "        CALL _isr\n"
           "@dummy8 ENDP\n"
           "CODEM   .SECTION 'CODE'\n"
           "_main   PROC\n" +
           mainCalls +
           "        JMP _main\n"
           "_main   ENDP\n"
           "_isr    PROC\n" +
           isrCalls +
           "        RETI\n"
           "_isr    ENDP\n" +
           subs;
}

TEST_F(CallGraph, RecursionStopsTheLinkNamingTheCallee) {
    struct Case {
        const char* what;
        std::string subs;
    } cases[] = {
        {"itself", "_sub    PROC\n        CALL _sub\n        RET\n_sub    ENDP\n"},
        {"each other", "_sub    PROC\n        CALL _two\n        RET\n_sub    ENDP\n"
                       "_two    PROC\n        CALL _sub\n        RET\n_two    ENDP\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assemble("prog", Program("        CALL _sub\n", "", c.subs));
        plat::RunResult r = Binder("", {"prog.obj"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find("Error(L1061) : Recursive situation occurred in procedure _sub"), std::string::npos)
            << r.output;
        EXPECT_FALSE(TaskFileExists());
        // The map leaves the call trees out after a recursion.
        EXPECT_EQ(dir_.Read("prog.map").find("Call Tree"), std::string::npos);
    }
}

TEST_F(CallGraph, SubroutineSharedByMainAndAnInterruptIsReported) {
    const std::string subs = "_sub    PROC\n        RET\n_sub    ENDP\n"
                             "_only   PROC\n        RET\n_only   ENDP\n"
                             "_builtin_varnel_mul PROC\n        RET\n_builtin_varnel_mul ENDP\n";
    Assemble("prog", Program("        CALL _sub\n        CALL _builtin_varnel_mul\n",
                             "        CALL _sub\n        CALL _only\n        CALL _builtin_varnel_mul\n", subs));
    const std::string warning = "Warning(L3009) : Same sub function exists between ISR(08H) CMG and MAIN CMG: ";
    plat::RunResult r = Binder("", {"prog.obj"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(warning + "_sub\n"), std::string::npos) << r.output;
    // Only the shared procedure, and the run-time helpers are exempt.
    EXPECT_EQ(r.output.find(warning + "_only"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("_builtin_varnel_mul\n"), std::string::npos) << r.output;
    EXPECT_TRUE(TaskFileExists());

    r = Binder("/fwcrosscmg", {"prog.obj"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("L3009"), std::string::npos) << r.output;
}

TEST_F(CallGraph, FunctionPointerAssignmentsJoinTheCallGraph) {
    // "_main" and the pointer "_mainp" agree in the callee's four characters: _main may call _sub
    // through the pointer, so _sub, which the interrupt calls, is shared with main.
    const std::string subs = "_sub    PROC\n        RET\n_sub    ENDP\n";
    const std::string warning = "Warning(L3009) : Same sub function exists between ISR(08H) CMG and MAIN CMG: _sub";
    for (bool assigned : {false, true}) {
        SCOPED_TRACE(assigned);
        std::string pragma = assigned ? "#pragma object fpasgn _mainp _sub\n" : "";
        Assemble("prog", pragma + Program("", "        CALL _sub\n", subs));
        plat::RunResult r = Binder("", {"prog.obj"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find(warning) != std::string::npos, assigned) << r.output;
        EXPECT_TRUE(TaskFileExists());
    }
}

TEST_F(CallGraph, InterruptRootsAboveTheLastVectorTakeTheVectorTableInOrder) {
    Assemble("prog", "RESET   .SECTION AT 0 'CODE'\n"
                     "        JMP _main\n"
                     "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                     "@dummy100 PROC\n        CALL _isra\n@dummy100 ENDP\n"
                     "@dummy120 PROC\n        CALL _isrb\n@dummy120 ENDP\n"
                     "CODEM   .SECTION 'CODE'\n"
                     "_main   PROC\n        CALL _sub\n        JMP _main\n_main   ENDP\n"
                     "_isra   PROC\n        CALL _sub\n        RETI\n_isra   ENDP\n"
                     "_isrb   PROC\n        CALL _sub\n        RETI\n_isrb   ENDP\n"
                     "_sub    PROC\n        RET\n_sub    ENDP\n");
    plat::RunResult r = Binder("", {"prog.obj"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ISR(04H) CMG and MAIN CMG: _sub\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ISR(08H) CMG and MAIN CMG: _sub\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Warning(L3008) : Same sub function exists between ISR(04H) CMG and ISR(08H) CMG: _sub\n"),
              std::string::npos)
        << r.output;
    r = Binder("/novectornest", {"prog.obj"});
    EXPECT_EQ(r.output.find("L3008"), std::string::npos) << r.output;
}

TEST_F(CallGraph, CalleeInAnotherModuleIsFollowedThroughItsExternal) {
    Assemble("prog", "        EXTERN _sub : NEAR\n" + Program("        CALL _sub\n", "        CALL _sub\n", ""));
    Assemble("lib", "        PUBLIC _sub\n"
                    "CODEL   .SECTION 'CODE'\n"
                    "_sub    PROC\n"
                    "        CALL _leaf\n"
                    "        RET\n"
                    "_sub    ENDP\n"
                    "_leaf   PROC\n"
                    "        RET\n"
                    "_leaf   ENDP\n");
    plat::RunResult r = Binder("", {"prog.obj", "lib.obj"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ISR(08H) CMG and MAIN CMG: _sub\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ISR(08H) CMG and MAIN CMG: _leaf\n"), std::string::npos) << r.output;
    std::string map = dir_.Read("prog.map");
    EXPECT_NE(map.find("_sub (1)\n"), std::string::npos) << map;
}

} // namespace

namespace {

// Functions as the compiler lays them out: code in a section "@name", parameters and locals in the
// procedure's local section "_name".
std::string Function(const std::string& name, const std::string& body) {
    return "@" + name + " .SECTION 'CODE'\n_" + name + " PROC\n" + body + "        RET\n_" + name + " ENDP\n";
}

// The words of ROM the map's usage statistics give as used.
unsigned RomUsed(const std::string& map) {
    size_t at = map.find("\nROM Usage Statistics\n");
    unsigned size = 0, used = 0;
    if (at == std::string::npos) return 0;
    at = map.find("Percentage\n", at);
    std::sscanf(map.c_str() + at + 11, " %xh %xh", &size, &used);
    return used;
}

TEST_F(CallGraph, ProceduresNoGraphReachesAreRemovedWithTheirBytes) {
    const std::string program = "RESET   .SECTION AT 0 'CODE'\n"
                                "        JMP _main\n"
                                "@dummy0 PROC\n"
                                "        CALL _main\n"
                                "@dummy0 ENDP\n" +
                                Function("main", "        CALL _used\n") + Function("used", "        NOP\n") +
                                Function("unused", "        NOP\n        NOP\n") + Function("kept_@b0", "        NOP\n") +
                                // An interrupt context's copy stays; the "isr00" ones go like any other.
                                Function("mul_isr1", "        NOP\n") + Function("mul_isr00", "        NOP\n");
    Assemble("prog", program);
    plat::RunResult r = Binder("/OptimizeParam=16", {"prog.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir_.Read("prog.map");
    EXPECT_NE(map.find(" @used (prog.obj)"), std::string::npos) << map;
    EXPECT_EQ(map.find("@unused"), std::string::npos) << map;
    EXPECT_NE(map.find(" @kept_@b0 (prog.obj)"), std::string::npos) << map;
    EXPECT_NE(map.find(" @mul_isr1 (prog.obj)"), std::string::npos) << map;
    EXPECT_EQ(map.find("@mul_isr00"), std::string::npos) << map;
    EXPECT_EQ(map.find("Unallocated"), std::string::npos) << map;
    std::string image = dir_.Read("prog.tsk");

    // A procedure given an address is fixed there and kept, reached or not.
    r = Binder("/OptimizeParam=16 /ADDR:@unused=100", {"prog.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(dir_.Read("prog.map").find("     0100h     0102h    0003h      CODE               @unused (prog.obj)"),
              std::string::npos)
        << dir_.Read("prog.map");

    // Without the option nothing is removed: the three words of _unused and two of _mul_isr00 take ROM.
    r = Binder("", {"prog.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string full = dir_.Read("prog.map");
    EXPECT_NE(full.find(" @unused (prog.obj)"), std::string::npos);
    EXPECT_EQ(RomUsed(full), RomUsed(map) + 5) << map << full;
    EXPECT_NE(dir_.Read("prog.tsk"), image);
}

TEST_F(CallGraph, KeptCodeThatCallsOrJumpsToARemovedProcedureStopsTheLink) {
    struct Case {
        const char* instruction;
        const char* message;
    } cases[] = {
        {"CALL", "Error(L1066) : The caller section(RESET) or callee(@gone) miss 'proc' and 'endp' keyword."},
        {"JMP", "Error(L1067) : The section(@gone) does not exist, as it has been deleted by the linker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        Assemble("prog", std::string("RESET   .SECTION AT 0 'CODE'\n        ") + c.instruction +
                             " _gone\n"
                             "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n" +
                             Function("main", "") + "@gone   .SECTION 'CODE'\n_gone:  NOP\n" +
                             Function("other", ""));
        plat::RunResult r = Binder("/OptimizeParam=16", {"prog.obj"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(TaskFileExists());
    }
}

} // namespace
