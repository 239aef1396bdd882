// kcc1c end to end: the built program compiles for QX48R30 (two RAM and two ROM banks) in a
// temporary folder; the assembly text it writes shows the bank selections.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Kcc1cProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* chip : {"QX48R30", "QX48C10"})
            dir_.Write(std::string(chip) + ".fmt", ReadFile(std::string(BL_SOURCE_DIR) + "/chips/" + chip + ".fmt"));
    }
    int Run(const std::vector<std::string>& words, const char* program = "kcc1c") {
        std::vector<std::string> argv{bltest::BinDir() + "/" + program};
        argv.insert(argv.end(), words.begin(), words.end());
        plat::RunOptions ro;
        ro.spawn.workDir = dir_.path();
        ro.spawn.env = {{"QXCFG", dir_.path()}, {"KCC2_SEED", "7"}};
        ro.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, ro);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        output_ = r.output;
        return r.exitCode;
    }
    // Compiles the source for QX48R30 and returns the assembly text.
    std::string Compile(const std::string& source) {
        dir_.Write("t.c", source);
        EXPECT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48R30", "t.c", "t.obj"}), 0) << output_;
        return ReadFile(dir_.path() + "/t.asm");
    }
    // The lines appear in this order (each after the one before).
    static void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
        size_t from = 0;
        for (const std::string& line : lines) {
            const size_t at = text.find(line, from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << text;
            if (at != std::string::npos) from = at + line.size();
        }
    }
    bltest::TempDir dir_;
    std::string output_;
};

// The empty main: its dummy caller in main's section, the bank of begin selected before its idle
// loop and before the reset code's jump; the banner names this compiler.
TEST_F(Kcc1cProgramTest, CompilesTheEmptyMain) {
    dir_.Write("m.c", "void main(void) {}\n");
    ASSERT_EQ(Run({"/ASM=m.asm", "/CHIP=QX48R30", "m.c", "m.obj"}), 0) << output_;
    EXPECT_NE(output_.find("kcc1c C compiler for several RAM and ROM banks, version ZOR2.47\n"), std::string::npos) << output_;
    EXPECT_FALSE(ReadFile(dir_.path() + "/m.obj").empty());
    ExpectInOrder(ReadFile(dir_.path() + "/m.asm"),
                  {"@MAINCODE .SECTION 'CODE'\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n_main PROC\nbegin:\n",
                   "MOV A,BANK begin\nMOV [04H],A\nJMP $\n", "_main ENDP\n",
                   "ROMBANK 0 @CODE\n@CODE .SECTION AT 0 'CODE'\nMOV A,BANK begin\nMOV [04H],A\nJMP begin\n"});
}

// The version-1 compiler selector runs kcc1c for a chip with several ROM banks, kcc1a for one
// with one.
TEST_F(Kcc1cProgramTest, TheSelectorRunsKcc1cForABankedChip) {
    dir_.Write("m.c", "void main(void) {}\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=m.asm", "/CHIP=QX48R30", "m.c", "m.obj"}, "ccpick1"), 0) << output_;
    EXPECT_NE(ReadFile(dir_.path() + "/m.asm").find("@MAINCODE .SECTION 'CODE'\n@DUMMY PROC\n"), std::string::npos);
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=c.asm", "/CHIP=QX48C10", "m.c", "c.obj"}, "ccpick1"), 0) << output_;
    EXPECT_NE(ReadFile(dir_.path() + "/c.asm").find("@MAIN .SECTION 'CODE'\n_main PROC\n"), std::string::npos);
}

// Calls select the callee's bank right before the call; a branch selects its target's; a
// multiplication and a delay select ROM bank 0; a variable outside RAM bank 0 is read through
// [03H] in its bank, one of RAM bank 0 directly.
TEST_F(Kcc1cProgramTest, CallsJumpsAndBankedVariablesSelectTheirBanks) {
    const std::string text = Compile(
        "unsigned char far(unsigned char a) { return a + 1; }\n"
        "unsigned char gv;\n"
        "#pragma rambank0\n"
        "unsigned char zv;\n"
        "#pragma norambank\n"
        "void main(void)\n{\n    unsigned char x;\n    x = far(gv);\n    if (x == 3)\n        zv = x * gv;\n    _delay(9);\n}\n");
    ExpectInOrder(text, {"MOV A,BANK _gv\nMOV [04H],A\nMOV A,OFFSET _gv\nMOV [03H],A\nMOV A,[02H]\n", "MOV A,BANK _far\nMOV [04H],A\nCALL _far\n",
                         "MOV A,BANK L", "MOV [04H],A\n", "JMP L", "CLR [04H]\n", "CALL MULI\n", "MOV _zv,A\n",
                         "CLR [04H]\nMOV A,01H\nCALL __DELAYX0\n"});
    EXPECT_NE(text.find("RAMBANK 0 @zv\n@zv .SECTION 'DATA'\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("RAMBANK 0 @gv\n"), std::string::npos) << text;
    EXPECT_NE(text.find("EXTERN MULI:NEAR\n"), std::string::npos) << text;
}

// The text with the numbers of locals and of a template's own labels as "#".
std::string WithoutNumbers(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        out += text[i++];
        const bool named = out.ends_with("CR") || out.ends_with("sha") || out.ends_with("ASB");
        if (named && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            out += '#';
        }
    }
    return out;
}

// ROM bank 0 is selected on the first line of a routine call's or a table read's sequence (in a
// copy loop, on the first line of the loop body), and a shift loop by 6 selects its loop label's
// bank just before the count is loaded, after the value is copied into the result. A returned
// pointer goes straight into its variable.
TEST_F(Kcc1cProgramTest, RoutinesTablesAndShiftLoopsSelectTheirBanksFirst) {
    const std::string text = WithoutNumbers(Compile(
        "struct S { unsigned char a, b, c; };\n"
        "const struct S cs = {1, 2, 3};\n"
        "const unsigned char tab[4] = {9, 8, 7, 6};\n"
        "unsigned char g;\n"
        "unsigned char *f(void) { return &g; }\n"
        "void main(void)\n{\n    unsigned char x, y, z, i, *p;\n    long l, m;\n    struct S s;\n"
        "    x = y * z;\n    x = tab[i];\n    l = m << 6;\n    s = cs;\n    p = f();\n}\n"));
    for (const char* sequence : {
             "\nCLR [04H]\nMOV A,CR#\nMOV T2,A\nMOV A,CR#\nCALL MULI\n",
             "\nCLR [04H]\nADD A,OFFSET l_tab\nCALL l_tab\nMOV CR#,A\n",
             "\nMOV CR#[1],A\nMOV A,BANK sha#\nMOV [04H],A\nMOV A,6\nsha#:\nCLR [0AH].0\n",
             "\nASB#:\nCLR [04H]\nMOV A,T2\nCALL l_cs\nMOV [00H],A\nINC [01H]\nINC T2\nMOV A,BANK ASB#\nMOV [04H],A\nSDZ RH\n"
             "JMP ASB#\n",
             "\nMOV A,BANK _f\nMOV [04H],A\nCALL _f\nMOV CR#,A\nMOV A,RH\nMOV CR#[1],A\n",
         })
        EXPECT_NE(text.find(sequence), std::string::npos) << sequence << "\n" << text;
}

// An interrupt routine: its vector jumps through the program counter's low byte to a stub, which
// saves the bank register and selects the routine's bank; the routine restores the bank register
// after the status.
TEST_F(Kcc1cProgramTest, InterruptRoutinesGoThroughTheirStubs) {
    const std::string text = Compile(
        "#pragma vector tick @ 0x8\n"
        "unsigned char n;\n"
        "unsigned char h @ 0x170;\n"
        "void tick(void) { n = n + 1; _rr(&h); }\n"
        "void main(void) { for (;;) ; }\n");
    ExpectInOrder(text, {"ROMBANK 0 @@tick\n@@tick .SECTION AT 08H 'CODE'\nMOV VA,A\nMOV A, OFFSET ?tick\nMOV [06H],A\n",
                         "ROMBANK 0 ?tick\n?tick .SECTION AT 051H 'CODE'\n?tick:\nMOV A,[04H]\nMOV VBP,A\nMOV A, BANK _tick\n"
                         "MOV [04H],A\nJMP _tick\n@tick .SECTION 'CODE'\n_tick PROC\nMOV A,[0AH]\nMOV VS,A\n",
                         "MOV A,[03H]\nMOV VMP1,A\n", "MOV A,BANK _h\nMOV [04H],A\nMOV A,OFFSET _h\nMOV [03H],A\nRR [02H]\n",
                         "MOV A,VMP1\nMOV [03H],A\n",
                         "MOV A,VS\nMOV [0AH],A\nMOV A,VBP\nMOV [04H],A\nMOV A,VA\nRETI\n_tick ENDP\n",
                         "RAMBANK 0 @tick\n@tick .SECTION 'DATA'\n", "EXTERN VA:BYTE\nEXTERN VBP:BYTE\nEXTERN VS:BYTE\nEXTERN VMP1:BYTE\n"});
}

// The rombank pragma checks its bank against the chip's ROM banks (QX48R30 has two) and names the
// functions by their sections; the bank-0 modes switch whatever the case of their words.
TEST_F(Kcc1cProgramTest, BankPragmas) {
    const std::string text = Compile("#pragma rombank 1 f, g\nvoid f(void) {}\nvoid g(void) {}\n");
    EXPECT_NE(text.find("#pragma rombank 1 @f, @g\n"), std::string::npos) << text;
    // A bank the chip does not have is an error, and the line is written all the same.
    dir_.Write("b.c", "#pragma rombank 2 f\nvoid f(void) {}\n");
    EXPECT_NE(Run({"/NOLOGO", "/ASM=b.asm", "/CHIP=QX48R30", "b.c", "b.obj"}), 0);
    EXPECT_NE(output_.find("Error(C50) b.c 1 : Bank out of range\n"), std::string::npos) << output_;
    EXPECT_EQ(ReadFile(dir_.path() + "/b.asm").rfind("#pragma rombank 2 @f\n", 0), 0u);
    dir_.Write("n.c", "#pragma rombank f\nvoid f(void) {}\n");
    EXPECT_EQ(Run({"/NOLOGO", "/ASM=n.asm", "/CHIP=QX48R30", "n.c", "n.obj"}), 0) << output_;
    EXPECT_EQ(ReadFile(dir_.path() + "/n.asm").find("rombank"), std::string::npos);
    dir_.Write("v.c", "bit flag;\nvoid f(void) { flag = 1; }\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48R30", "v.c", "v.obj"}), 0);
    EXPECT_NE(output_.find("should be declared in rambank 0"), std::string::npos) << output_;
    const std::string zero = Compile("#pragma RAMBANK0\nbit flag;\n#pragma NoRamBank\nvoid f(void) { flag = 1; }\n");
    EXPECT_NE(zero.find("SET _flag\n"), std::string::npos) << zero;
}

// The fuzz target's seeds compile (the first byte of each is the target's option byte).
TEST_F(Kcc1cProgramTest, FuzzSeedsCompile) {
    int seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/kcc1c")) {
        SCOPED_TRACE(e.path().filename().string());
        const std::string seed = ReadFile(e.path().string());
        ASSERT_FALSE(seed.empty());
        dir_.Write("seed.c", seed.substr(1));
        EXPECT_EQ(Run({"/NOLOGO", (seed[0] & 1) != 0 ? "/Z" : "/NOLOGO", "/CHIP=QX48R30", "seed.c", "seed.obj"}), 0) << output_;
        ++seeds;
    }
    EXPECT_GE(seeds, 2);
}

// Both version-1 compilers take the family's 19 vectors 4 to 76 whatever the chip's own range: a
// vector is refused only off that grid, and a vector named twice is used twice.
TEST_F(Kcc1cProgramTest, VectorPragmaTakesTheFamilysVectors) {
    struct Case {
        const char* pragmas;
        std::vector<std::string> messages;  // in order; empty: none
    };
    const Case cases[] = {
        {"#pragma vector isr @ 0x30\n#pragma vector isr @ 0x30\n",
         {"Error(C2134) t.c 2 : redefinition of vector `isr'", "Error(C2136) t.c 2 : vecotr 0x30 is used"}},
        {"#pragma vector isr @ 76\n", {}},
        {"#pragma vector isr @ 4\n#pragma vector other @ 4\n", {"Error(C2136) t.c 2 : vecotr 0x4 is used"}},
        {"#pragma vector isr @ 80\n", {"Error(C2135) t.c 1 : invalid vector"}},
        {"#pragma vector isr @ 0x32\n", {"Error(C2135) t.c 1 : invalid vector"}},
        {"#pragma vector isr @ 0\n", {"Error(C2135) t.c 1 : invalid vector"}},
    };
    for (const char* program : {"kcc1a", "kcc1c"})
        for (const char* chip : {"QX48R30", "QX48C10"})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(program) + " " + chip + "\n" + c.pragmas);
                std::string source = c.pragmas;
                source += "unsigned char n;\nvoid isr(void) { n++; }\nvoid main(void) { }\n";
                if (source.find("other") != std::string::npos) source += "void other(void) { n--; }\n";
                dir_.Write("t.c", source);
                const int rc = Run({"/NOLOGO", "/ASM=t.asm", std::string("/CHIP=") + chip, "t.c", "t.obj"}, program);
                size_t from = 0;
                for (const std::string& m : c.messages) {
                    const size_t at = output_.find(m, from);
                    EXPECT_NE(at, std::string::npos) << m << "\n" << output_;
                    if (at != std::string::npos) from = at + m.size();
                }
                if (c.messages.empty()) {
                    EXPECT_EQ(rc, 0) << output_;
                } else {
                    EXPECT_NE(rc, 0);
                }
                if (source.find("0x30") != std::string::npos) {
                    EXPECT_EQ(output_.find("C2135"), std::string::npos) << output_;
                }
            }
}

// An ordinary call in an interrupt routine is warned about with the callee's name; a built-in is not.
TEST_F(Kcc1cProgramTest, CallsInAnInterruptRoutineNameTheCallee) {
    dir_.Write("t.c", "#pragma vector isr @ 4\nunsigned char n;\nvoid helper(void) { n++; }\n"
                      "void isr(void) { helper(); _nop(); }\nvoid main(void) { helper(); }\n");
    for (const char* program : {"kcc1a", "kcc1c"}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(Run({"/NOLOGO", "/CHIP=QX48R30", "t.c", "t.obj"}, program), 0) << output_;
        const std::string w = "Warning(W4100) t.c 4: function helper called in ISR should be written in assembly\n";
        const size_t at = output_.find(w);
        EXPECT_NE(at, std::string::npos) << output_;
        EXPECT_EQ(output_.find("W4100", at + w.size()), std::string::npos) << output_;
        EXPECT_NE(output_.find("0 Error(s), 1 Warning(s)"), std::string::npos) << output_;
    }
}

// Initial values are integer bytes: a floating, pointer or bit value ends the compilation (a float
// is a byte here), and a table or start-up copy of more than 255 bytes is refused.
TEST_F(Kcc1cProgramTest, InitialValuesAreIntegerBytes) {
    std::string big = "unsigned char big[] = {";
    for (int i = 0; i < 256; ++i) big += i ? ",1" : "1";
    big += "};";
    const std::pair<std::string, const char*> cases[] = {
        {"const float f = 1.0;", "Error(C2132) t.c 1 : invalid initial value"},
        {"float g = 2.0;", "Error(C2132) t.c 1 : invalid initial value"},
        {"unsigned char *p = 0;", "Error(C2132) t.c 1 : invalid initial value"},
        {"bit b = 1;", "Error(C2132) t.c 1 : invalid initial value"},
        {"const unsigned char t[256] = {1};", "Error(C2139) t.c 1 : array size (256) exceeds 255"},
        {big, "Error(C2139) t.c 1 : array size (256) exceeds 255"},
    };
    for (const auto& [declaration, message] : cases) {
        SCOPED_TRACE(declaration.substr(0, 40));
        for (const char* program : {"kcc1a", "kcc1c"}) {
            SCOPED_TRACE(program);
            // kcc1c takes no RAM variable with an initial value at all.
            if (std::string(program) == "kcc1c" && declaration.rfind("const", 0) != 0) continue;
            dir_.Write("t.c", declaration + "\nvoid main(void) {}\n");
            EXPECT_NE(Run({"/NOLOGO", program == std::string("kcc1a") ? "/CHIP=QX48C10" : "/CHIP=QX48R30", "t.c", "t.obj"}, program), 0);
            EXPECT_NE(output_.find(message), std::string::npos) << output_;
        }
    }
}

// A call of another file's function that returns a structure has no place for the result: it is
// refused at its line, and the error counts in the exit status.
TEST_F(Kcc1cProgramTest, StructureResultsOfOtherFilesAreRefused) {
    dir_.Write("t.c", "struct S { unsigned char a, b; } s;\nstruct S g(unsigned char k);\nvoid main(void) { s = g(3); }\n");
    for (const char* program : {"kcc1a", "kcc1c"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(Run({"/NOLOGO", program == std::string("kcc1a") ? "/CHIP=QX48C10" : "/CHIP=QX48R30", "t.c", "t.obj"}, program), 1)
            << output_;
        EXPECT_NE(output_.find("Error(C6001) t.c 3 : function not supported yet\n"), std::string::npos) << output_;
    }
}

// kcc1c keeps no start-up code for variables: a static local with an initial value and without
// const ends the compilation with the line it stands on; with const it is a table of its own.
TEST_F(Kcc1cProgramTest, StaticLocalsWithInitialValues) {
    dir_.Write("t.c", "unsigned char x;\nvoid main(void)\n{\n    static unsigned char n = 2;\n    x = n;\n}\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48R30", "t.c", "t.obj"}), 0);
    EXPECT_NE(output_.find("4: Variable declaration with initialized value must be declared as constant\n"), std::string::npos)
        << output_;
    // A global one stops the compilation at its error.
    dir_.Write("t.c", "unsigned char v = 3;\nunsigned char w = 4;\nvoid main(void) {}\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48R30", "t.c", "t.obj"}), 0);
    EXPECT_NE(output_.find("Error(C2109) t.c 1 : variable with initialized value must be declared as constant\n"), std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("t.c 2"), std::string::npos) << output_;
    const std::string text = Compile("unsigned char x, i;\nvoid main(void)\n{\n    static const unsigned char t[2] = {4, 5};\n"
                                     "    x = t[i];\n}\n");
    EXPECT_NE(text.find("RET A,4\nRET A,5\n"), std::string::npos) << text;
}

// A bit of a byte outside RAM bank 0 or behind a pointer is tested where it lies: the byte's RAM
// bank and the branch target's ROM bank are written to [04H] at once.
TEST_F(Kcc1cProgramTest, BitTestsSelectBothBanksAtOnce) {
    const std::string text = Compile("unsigned char hb @ 0x1E0;\nunsigned char x;\n#pragma rambank0\nunsigned char *lp;\n"
                                     "#pragma norambank\nvoid main(void)\n{\n    if (hb & 4)\n        x = 1;\n"
                                     "    if (!(*lp & 0x80))\n        x = 2;\n}\n");
    ExpectInOrder(text, {"MOV A,BANK _hb\nOR A,BANK L2\nMOV [04H],A\nMOV A,OFFSET _hb\nMOV [03H],A\nSNZ [02H].2\nJMP L2\n",
                         "MOV A,_lp[1]\nOR A,BANK L4\nMOV [04H],A\nMOV A,_lp\nMOV [03H],A\nSZ [02H].7\nJMP L4\n"});
    // So is a comparison of such a byte with a direct operand or 0.
    const std::string cmp = Compile("unsigned char hb @ 0x1E0;\n#pragma rambank0\nunsigned char x, y;\n#pragma norambank\n"
                                    "void main(void)\n{\n    if (hb == y)\n        x = 1;\n    if (hb != 0)\n        x = 2;\n}\n");
    ExpectInOrder(cmp, {"MOV A,BANK _hb\nOR A,BANK L2\nMOV [04H],A\nMOV A,OFFSET _hb\nMOV [03H],A\nMOV A,[02H]\nXOR A,_y\n"
                        "SNZ [0AH].2\nJMP L2\n",
                        "MOV A,BANK _hb\nOR A,BANK L4\nMOV [04H],A\nMOV A,OFFSET _hb\nMOV [03H],A\nSZ [02H]\n"});
    const std::string order = Compile("signed char hs @ 0x1E1;\nsigned char x;\nvoid main(void)\n{\n    if (hs > -3)\n        x = 1;\n}\n");
    ExpectInOrder(order, {"MOV A,BANK _hs\nOR A,BANK L2\nMOV [04H],A\nMOV A,OFFSET _hs\nMOV [03H],A\nMOV A,80h\nXOR A,[02H]\n"
                          "SUB A,07dh\nSNZ [0AH].2\nSNZ [0AH].0\nJMP L2\n"});
    const std::string mask = Compile("unsigned char hb @ 0x1E0;\nunsigned char x;\nvoid main(void)\n{\n    if (hb & 0x30)\n        x = 1;\n}\n");
    ExpectInOrder(mask, {"MOV A,BANK _hb\nOR A,BANK L2\nMOV [04H],A\nMOV A,OFFSET _hb\nMOV [03H],A\nMOV A,[02H]\nAND A,030h\n"
                         "SZ [05H]\n"});
}

// A scalar constant is read as its value and has its table in ROM bank 0 all the same.
TEST_F(Kcc1cProgramTest, ScalarConstantsHaveTheirTable) {
    const std::string text = Compile("const unsigned char cc = 9;\nunsigned char x;\nvoid main(void) { x = cc; }\n");
    ExpectInOrder(text, {"rombank 0 _cc\n_cc .SECTION INPAGE'CODE'\nl_cc:\nMOV [06h],A\n_cc:\nRET A,09h\n", "MOV A,09h\nMOV [02H],A\n"});
    EXPECT_EQ(text.find("_cc DB"), std::string::npos) << text;
}

} // namespace
