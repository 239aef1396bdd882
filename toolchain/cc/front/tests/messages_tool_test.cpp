// What the built compilers say about ordinary firmware: each message on a line of its own, no
// internal error beside the one that names the fault, no warning for a bit mask or the least
// int; and the values such statements leave, run in the simulator.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/program.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

bool HaveCompilers() {
    return bltest::CanAssemble() && plat::FileExists(bltest::BinDir() + "/kcc2") &&
           plat::FileExists(bltest::BinDir() + "/kcc1a");
}

// The compiler's whole report on t.c.
std::string Compile(const char* compiler, const char* chip, const std::string& source) {
    bltest::TempDir dir;
    dir.Write("t.c", source);
    const std::string text = std::string("/NOLOGO /CHIP=") + chip + " t.c t.obj";
    plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + compiler, text),
                                  bltest::ToolOptions(dir.path(), text));
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    return r.output + r.errorOutput;
}

// The whole report on t.c and the exit status.
std::pair<std::string, int> CompileWithStatus(const char* compiler, const char* chip, const std::string& source) {
    bltest::TempDir dir;
    dir.Write("t.c", source);
    const std::string text = std::string("/NOLOGO /CHIP=") + chip + " t.c t.obj";
    plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + compiler, text),
                                  bltest::ToolOptions(dir.path(), text));
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    return {r.output + r.errorOutput, r.exitCode};
}

// A refusal that ends the compilation (an initialiser that is not constant, kcc1c's initialised
// RAM variable) ends the report with its own message and the status 1; a run that reaches the end
// closes its report with the count, which is the exit status (2 becomes 3: 2 means a chip file
// error). The declaration rules refuse type words that do not go together and a void object at
// file scope.
TEST(CompilerMessages, ARunEndsWithItsCountAndAStoppedRunWithItsReason) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    const std::string redeclared = "int a;\nchar a;\n";
    struct Case {
        const char* compiler;
        const char* chip;
        std::string source;
        std::string report;
        int status;
    };
    const std::string stop = "unsigned char u;\n" + redeclared + "const unsigned char k[2] = {1, u};\nvoid main(void) { }\n";
    const std::string stopReport = "Error(C2011) t.c 3 : redeclaration of 'a' previously declared at t.c 2\n"
                                   "Error(C2067) t.c 4 : initializer must be constant\n\n\t 2 Error(s), 0 Warning(s)\n";
    const std::string ramInit = redeclared + "void main(void) { y = 1; }\nint g = 5;\nvoid f(void) { z = 1; }\n";
    const std::string declarations = "short char x;\nvoid y;\nstatic void z;\nextern void w;\nlong double d;\nlong long n;\n"
                                     "void main(void) { }\n";
    const std::string declarationReport = "Error(C2005) t.c 1 : invalid type specification\nError(C2014) t.c 2 : undefined size for `void y'\n"
                                          "Error(C2014) t.c 3 : undefined size for `void z'\n"
                                          "Error(C2061) t.c 4 : 'w' : illeagal use of type 'void'\n"
                                          "Error(C2004) t.c 6 : invalid use of `long'\n\n\t 5 Error(s), 0 Warning(s)\n";
    // The 201st error is the limit's, and the run stops there.
    std::string many, manyReport;
    for (int i = 1; i <= 205; i++) many += "int x" + std::to_string(i) + " = 1;\n";
    for (int i = 1; i <= 200; i++)
        manyReport += "Error(C2109) t.c " + std::to_string(i) + " : variable with initialized value must be declared as constant\n";
    manyReport += "Error(C2050) t.c 201 : too many errors\n";
    const Case cases[] = {
        {"kcc2", "QX66X50", many, manyReport, 1},
        {"kcc1a", "QX48C10", stop, stopReport, 3},
        {"kcc1c", "QX48R30", stop, stopReport, 3},
        {"kcc2", "QX66X50", stop, stopReport, 3},
        {"kcc1c", "QX48R30", ramInit,
         "Error(C2011) t.c 2 : redeclaration of 'a' previously declared at t.c 1\nError(C2129) t.c 3 : undeclared identifier `y'\n"
         "Error(C2109) t.c 4 : variable with initialized value must be declared as constant\n",
         1},
        {"kcc1a", "QX48C10", declarations, declarationReport, 5},
        {"kcc1c", "QX48R30", declarations, declarationReport, 5},
        {"kcc2", "QX66X50", declarations, declarationReport, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compiler) + ":\n" + c.source);
        const auto [report, status] = CompileWithStatus(c.compiler, c.chip, c.source);
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(status, c.status);
    }
}

// In-line assembly: a macro whose header is wrong is dropped (its body lines are read as
// statements, and a call of it has no parameters), and a section's combination is one of the
// words the compiler's assembler knows.
TEST(CompilerMessages, InLineAssemblyDropsABadMacroAndRefusesAnUnknownCombination) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    auto inMain = [](const std::string& lines) { return "void main(void)\n{\n#asm\n" + lines + "#endasm\n}\n"; };
    struct Case {
        std::string lines;
        std::string report;
        int status;
    };
    const Case cases[] = {
        {"bad macro a, A\n nop\n endm\n bad 1, 2\n",
         "Error(A0016) t_asm_.c 9 : Duplicated MACRO argument\nError(A0010) t_asm_.c 11 : Unexpected symbol 'endm'\n"
         "Error(A0018) t_asm_.c 12 : Wrong number for parameters\n\n\t3 Error(s), 0 Warning(s) \n",
         3},
        {"bad macro a, 3\n nop\n endm\n bad\n",
         "Error(A0017) t_asm_.c 9 : Syntax error in MACRO parameters\nError(A0010) t_asm_.c 11 : Unexpected symbol 'endm'\n"
         "\n\t2 Error(s), 0 Warning(s) \n",
         3},
        {"good macro a, b\n nop\n endm\n good 1, 2\n", "\n\t0 Error(s), 0 Warning(s) \n", 0},
        {"s1 .section byte foo 'CODE'\n nop\n", "Error(A0024) t_asm_.c 9 : Syntax error\n\n\t1 Error(s), 0 Warning(s) \n", 1},
        {"s1 .section word word 'CODE'\n nop\n", "Error(A0024) t_asm_.c 9 : Syntax error\n\n\t1 Error(s), 0 Warning(s) \n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto [report, status] = CompileWithStatus("kcc2", "QX66X50", inMain(c.lines));
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(status, c.status);
    }
}

// A remainder by zero and the least int divided by -1 in a constant expression are no constants,
// and no overflow: only the errors of the place that needs a constant.
TEST(CompilerMessages, AConstantDivisionThatCannotFoldIsNoOverflow) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    const auto [report, status] = CompileWithStatus(
        "kcc2", "QX66X50", "int a[7 % 0];\nint x;\nvoid main(void)\n{\n    switch (x) { case (-32767 - 1) / -1: x = 1; }\n}\n");
    EXPECT_EQ(report, "Error(C2084) t.c 1 : integer expression must be constant\n"
                      "Error(C2088) t.c 5 : case label must be a constant integer expression\n"
                      "Warning(W4047) t.c 6: switch statement with no cases\n\n\t 2 Error(s), 1 Warning(s)\n");
    EXPECT_EQ(status, 3);
}

// kcc1a and kcc1c name the const variable an assignment writes (a named const, a const
// parameter, a const volatile global, a structure with const members) and give the location
// message only to a write through a pointer; kcc2 gives the location message to all. A version-1
// constant expression whose signed sum, difference or product leaves its one-byte int is warned
// of; a pointer's initial value is an integer byte to them, so a null pointer constant is "invalid
// initial value" and an address "initializer must be constant", with const in its type or not;
// either stops the compilation with the status 1.
TEST(CompilerMessages, VersionOneConstChecksAndInitialValues) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    const std::string writes = "const char c = 5;\nconst volatile char ci = 7;\nconst char *pc;\nstruct K { const char a; char b; };\n"
                               "struct K s, t;\nstruct K *sp;\nvoid f(const char p)\n{\n    p = 2;\n}\nvoid main(void)\n{\n"
                               "    c = 1;\n    ci = 2;\n    *pc = 1;\n    s = t;\n    *sp = t;\n    pc[1] = 3;\n}\n";
    const std::string named = "Error(C2044) t.c 9 : assignment to const identifier `p'\n"
                              "Error(C2044) t.c 13 : assignment to const identifier `c'\n"
                              "Error(C2044) t.c 14 : assignment to const identifier `ci'\n"
                              "Error(C2045) t.c 15 : assignment to const location\n"
                              "Error(C2044) t.c 16 : assignment to const identifier `s'\n"
                              "Error(C2045) t.c 17 : assignment to const location\n"
                              "Error(C2045) t.c 18 : assignment to const location\n\n\t 7 Error(s), 0 Warning(s)\n";
    // The version-1 compilers make any declaration with a const in it a ROM constant, which needs
    // its value: the pointer to const characters of line 3 too.
    const std::string versionOne = "Error(C2110) t.c 3 : ROM constant variable must be initialized\n" +
                                   named.substr(0, named.find("\n\t")) + "\n\t 8 Error(s), 0 Warning(s)\n";
    std::string locations;
    for (int line : {9, 13, 14, 15, 16, 17, 18}) locations += "Error(C2045) t.c " + std::to_string(line) + " : assignment to const location\n";
    locations += "\n\t 7 Error(s), 0 Warning(s)\n";
    const std::string main = "unsigned char w;\nvoid main(void)\n{\n    w = 100 + 100;\n}\n";
    const std::string overflow = "Warning(W4042) t.c 1: overflow in constant expression\n";
    struct Case {
        const char* compiler;
        const char* chip;
        std::string source;
        std::string report;
        int status;
    };
    const Case cases[] = {
        {"kcc1a", "QX48C10", writes, versionOne, 8},
        {"kcc1c", "QX48R30", writes, versionOne, 8},
        {"kcc2", "QX66X50", writes, locations, 7},
        {"kcc1a", "QX48C10", "const int c1 = 100 + 100;\n" + main, overflow + "\n\t0 Error(s), 1 Warning(s) \n", 0},
        {"kcc1c", "QX48R30", "const int c2 = 20 * 20;\n" + main, overflow + "\n\t0 Error(s), 1 Warning(s) \n", 0},
        {"kcc1a", "QX48C10", "const int c3 = -100 - 100;\n" + main, overflow + "\n\t0 Error(s), 1 Warning(s) \n", 0},
        {"kcc1a", "QX48C10", "const int c5 = 100 + 27;\nconst int c6 = -100 * 1;\n" + main, "\n\t0 Error(s), 0 Warning(s) \n", 0},
        {"kcc2", "QX66X50", "const int c1 = 20 * 20;\n" + main, "\n\t0 Error(s), 0 Warning(s) \n", 0},
        {"kcc1a", "QX48C10", "char *p = \"x\";\n" + main, "Error(C2067) t.c 1 : initializer must be constant\n", 1},
        {"kcc1a", "QX48C10", "const int *pc = 0;\n" + main, "Error(C2132) t.c 1 : invalid initial value\n", 1},
        {"kcc1c", "QX48R30", "const int *pc = 0;\n" + main, "Error(C2132) t.c 1 : invalid initial value\n", 1},
        {"kcc1a", "QX48C10", "const char *cp = \"x\";\n" + main,
         "Error(C2067) t.c 1 : initializer must be constant\n", 1},
        {"kcc1c", "QX48R30", "unsigned char v;\nconst unsigned char *cp = &v;\n" + main,
         "Error(C2067) t.c 2 : initializer must be constant\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compiler) + ":\n" + c.source);
        const auto [report, status] = CompileWithStatus(c.compiler, c.chip, c.source);
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(status, c.status);
    }
}

TEST(CompilerMessages, EachOnItsOwnLineAndOnlyTheOnesThatApply) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    const std::string head = "unsigned char INTC0 @ 0x0B;\nunsigned char a[4];\nint lim;\n"
                             "const char tab[3] = {1, 2, 3};\nunsigned char f(const char *p) { return p[0]; }\n"
                             "void main(void)\n{\n";
    struct Case {
        const char* what;
        const char* body;  // line 8 on
        std::string report;
    };
    const Case cases[] = {
        {"an index past the end, then another error",
         "    a[5] = 1;\n    a[0] = f(tab);\n",
         "Error(C2140) t.c 8 : the index exceeds the total elements of array\n"
         "Error(C6011) t.c 9 : argument 1 of `f' points into a constant table: a called function reads a pointer "
         "parameter in data memory\n\n\t 2 Error(s), 0 Warning(s)\n"},
        {"a bit cleared, set and flipped with a complemented mask",
         "    INTC0 &= ~0x04;\n    INTC0 |= ~0x7F;\n    INTC0 ^= ~0xFE;\n    a[0] = a[1] & ~1;\n", "\n\t0 Error(s), 0 Warning(s) \n"},
        {"the least int", "    lim = -32768;\n    a[0] = -128 == lim;\n", "\n\t0 Error(s), 0 Warning(s) \n"},
        {"a constant out of a byte's range still warned of", "    INTC0 = -5;\n    INTC0 &= ~0x100;\n",
         "Warning(W4042) t.c 8: overflow in constant expression\n\n\t0 Error(s), 1 Warning(s) \n"},
        {"the negation of an unsigned literal still warned of", "    lim = -40000;\n    lim = -1u;\n",
         "Warning(W4025) t.c 8: Unary minus operator applied to unsigned variables, the result still unsigned\n"
         "Warning(W4025) t.c 9: Unary minus operator applied to unsigned variables, the result still unsigned\n"
         "Warning(W4042) t.c 9: overflow in constant expression\n\n\t0 Error(s), 3 Warning(s) \n"},
        {"a construct the selector has no rule for",
         "    {\n        unsigned char la[2] = {0xFF, 0x11};\n        a[0] = la[1];\n    }\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got = Compile("kcc2", "QX66X50", head + c.body + "}\n");
        if (c.report.empty()) {
            // Refused (or compiled, once it is supported), never with the selector's own words.
            EXPECT_EQ(got.find("Bad terminal"), std::string::npos) << got;
            EXPECT_EQ(got.find("Null tree"), std::string::npos) << got;
            continue;
        }
        EXPECT_EQ(got, c.report);
    }
}

// A pointer into a `constant' word table has no rule, of a table of 256 words or more too (its
// pointer of three bytes once ended in the selector's internal error, C6006 "fatal( )").
TEST(CompilerMessages, PointersIntoConstantWordTablesHaveNoRule) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    const char* forms[] = {
        "    xp = cw;\n",
        "    xp = cw;\n    xp = xp + n;\n    w = *xp;\n",
        "    xp = cw + i;\n    w = *xp;\n",
        "    xp = &cw[3];\n    xp++;\n    w = *xp;\n",
    };
    for (int words : {4, 256}) {
        std::string list;
        for (int k = 0; k < words; ++k) list += (k ? "," : "") + std::to_string(k);
        for (const char* form : forms) {
            SCOPED_TRACE(std::to_string(words) + " words:\n" + form);
            const std::string got = Compile("kcc2", "QX66X50",
                                            "constant unsigned int cw[" + std::to_string(words) + "] = {" + list +
                                                "};\nunsigned int w;\nint n;\nunsigned char i;\nvoid main(void)\n{\n"
                                                "    constant unsigned int *xp;\n" + form + "}\n");
            EXPECT_EQ(got, "Error(C6003) t.c 8 : Statement is not supported yet - no rule\n");
        }
    }
}

TEST(CompilerMessages, MasksAndTheLeastIntRunRight) {
    if (!HaveCompilers()) GTEST_SKIP() << "needs the compilers and the bundled chips";
    const bltest::ResultLayout layouts[] = {
        {"QX66X50", "kcc2", 0xA0, 31, 0xFF, 8},
        {"QX48C10", "kcc1a", 0x60, 31, 0x7F, 4},
    };
    for (const bltest::ResultLayout& l : layouts) {
        SCOPED_TRACE(l.compiler);
        const bool wide = std::string(l.compiler) == "kcc2";
        std::vector<bltest::ResultCase> cases = {
            {"    v = 0xFF;\n    v &= ~0x04;\n    r = v;\n", 0xFB, "&= ~0x04"},
            {"    v = 0x01;\n    v |= ~0x7F;\n    r = v;\n", 0x81, "|= ~0x7F"},
            {"    v = 0x0F;\n    v ^= ~0xFE;\n    r = v;\n", 0x0E, "^= ~0xFE"},
        };
        if (wide) {
            cases.push_back({"    r = -32768;\n", -32768, "-32768", "int", 2});
            cases.push_back({"    r = (-32768 < 0);\n", 1, "-32768 < 0"});
        } else {
            cases.push_back({"    r = -128;\n", -128, "-128", "int", 1});
            cases.push_back({"    r = (-128 < 0);\n", 1, "-128 < 0"});
        }
        bltest::RunResultCases(l, "unsigned char v;\n", "", cases);
    }
}

} // namespace
