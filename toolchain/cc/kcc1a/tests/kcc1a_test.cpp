// kcc1a end to end: the built program compiles for a one-bank chip in a temporary folder.
#include <cstdio>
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

class Kcc1aProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("QX48C10.fmt", ReadFile(std::string(BL_SOURCE_DIR) + "/chips/QX48C10.fmt"));
    }
    int Run(const std::vector<std::string>& words) {
        std::vector<std::string> argv{bltest::BinDir() + "/kcc1a"};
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
    bltest::TempDir dir_;
    std::string output_;
};

// The empty main: its procedure, the idle loop at its end and the reset code, assembled; the
// banner names this compiler.
TEST_F(Kcc1aProgramTest, CompilesTheEmptyMain) {
    dir_.Write("m.c", "void main(void) {}\n");
    ASSERT_EQ(Run({"/CHIP=QX48C10", "m.c", "m.obj", "m.lst"}), 0) << output_;
    EXPECT_NE(output_.find("kcc1a C compiler for one RAM bank and one ROM bank, version ZOR2.47\n"), std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("kcc2"), std::string::npos) << output_;
    EXPECT_FALSE(ReadFile(dir_.path() + "/m.obj").empty());
    const std::string listing = ReadFile(dir_.path() + "/m.lst");
    std::string order;
    for (const char* line : {"@MAIN .SECTION 'CODE'", "_main PROC", "begin:", "JMP $", "_main ENDP",
                             "@CODE .SECTION AT 0 'CODE'", "JMP begin", "@DUMMY PROC", "CALL _main", "@DUMMY ENDP"}) {
        const size_t at = listing.find(line, order.empty() ? 0 : listing.find(order));
        EXPECT_NE(at, std::string::npos) << line << "\n" << listing;
        order = line;
    }
}

// The values of ?: live within their statement: those of later statements take the cell of an
// earlier one, two in one statement keep cells of their own.
TEST_F(Kcc1aProgramTest, ConditionalValuesOfLaterStatementsShareTheirCells) {
    dir_.Write("m.c", "unsigned char a, b, c, r0, r1, r2;\nvoid main(void)\n{\n    r0 = a ? b : c;\n    r1 = b ? c : a;\n"
                      "    r2 = (a ? b : c) + (b ? a : c);\n    if (c ? a : b) r0 = 1;\n}\n");
    ASSERT_EQ(Run({"/CHIP=QX48C10", "m.c", "m.obj", "m.lst"}), 0) << output_;
    const std::string listing = ReadFile(dir_.path() + "/m.lst");
    size_t cells = 0;
    for (size_t at = listing.find("LOCAL CR"); at != std::string::npos; at = listing.find("LOCAL CR", at + 1)) ++cells;
    EXPECT_EQ(cells, 2u) << listing;
}

// A function of its own is public and returns; a chip without a format file stops the run.
TEST_F(Kcc1aProgramTest, FunctionsAndMissingChip) {
    dir_.Write("f.c", "void f(void) {}\n");
    ASSERT_EQ(Run({"/CHIP=QX48C10", "f.c", "f.obj", "f.lst"}), 0) << output_;
    const std::string listing = ReadFile(dir_.path() + "/f.lst");
    EXPECT_NE(listing.find("PUBLIC _f"), std::string::npos) << listing;
    EXPECT_NE(listing.find("RET"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("@DUMMY"), std::string::npos) << listing;
    EXPECT_EQ(Run({"/CHIP=QX99C99", "f.c", "g.obj"}), 2) << output_;
}

// Lines that must appear in this order in a text.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        from = at + line.size();
    }
}

// The built-ins become their instructions, an interrupt routine gets its vector, its context save
// and its own data section, and a function placed by a pragma is called at its address.
TEST_F(Kcc1aProgramTest, BuiltinsInterruptRoutinesAndPlacedFunctions) {
    dir_.Write("b.c",
               "#pragma vector isr @ 0x04\n"
               "#pragma function tick @ 0x123\n"
               "unsigned char x;\n"
               "long l;\n"
               "void tick(void) { x = 1; }\n"
               "void isr(void) { x = x + 1; }\n"
               "void main(void)\n{\n"
               "    x = peekPA();\n    pokePAC(x);\n    setPA3();\n    clrPB();\n    _nop();\n    clrWDT();\n"
               "    _rr(&x);\n    _lrl(&l);\n    _swap(&x);\n    _delay(5);\n    _delay(2000);\n    tick();\n}\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=b.asm", "/CHIP=QX48C10", "b.c", "b.obj"}), 0) << output_;
    const std::string text = ReadFile(dir_.path() + "/b.asm");
    ExpectInOrder(text, {"@tick .SECTION AT 0123H 'CODE'\nPUBLIC _tick\n_tick PROC\n", "RET\n_tick ENDP\n"});
    ExpectInOrder(text, {"@@isr .SECTION AT 04H 'CODE'\nJMP _isr\n@isr .SECTION 'CODE'\n_isr PROC\n"
                         "MOV VA,A\nMOV A,[0AH]\nMOV VS,A\n",
                         "MOV A,VS\nMOV [0AH],A\nMOV A,VA\nRETI\n_isr ENDP\n@isr .SECTION 'DATA'\n"});
    ExpectInOrder(text, {"MOV A,[012H]\nMOV _x,A\n", "MOV A,_x\nMOV [013H],A\n", "SET [012H].3\n", "CLR [014H]\n", "NOP\n",
                         "CLR WDT\n", "RR _x\n", "RLCA _l[1]\nRLC _l\nRLC _l[1]\n", "SWAP _x\n", "CALL __DELAY1\n",
                         "MOV A,01H\nMOV RH,A\nMOV A,0F2H\nCALL __DELAYY1\n", "CALL 0123H\n"});
    ExpectInOrder(text, {"EXTERN RH:BYTE\n", "EXTERN VA:BYTE\nEXTERN VS:BYTE\n", "EXTERN __DELAY0:NEAR\n", "EXTERN __DELAYY0:NEAR\n"});
    EXPECT_EQ(text.find("EXTERN _tick"), std::string::npos) << text;
}

// The address clause: an '@' in a file-scope initialiser or inside a function is refused at the
// '@' itself (its line, not the next token's), and so is one not followed by a constant. A token on
// the line of the '@' is dropped; one on a later line goes on to the next check and is read as usual.
TEST_F(Kcc1aProgramTest, AddressClauseErrorsStandAtTheAt) {
    struct Case {
        const char* source;
        std::vector<std::string> messages;  // in order, each with the position of its '@'
        const char* absent;                 // a message that must not be there
    };
    const Case cases[] = {
        {"const unsigned char t[2] = {1, @ 0x12 2};\nvoid main(void) {}\n",
         {"Error(C2126) a.c 1 : RAM address '@' can not be used with constant variables"}, "C2073"},
        {"const unsigned char t[2] = {1, @\n0x12, 2};\nvoid main(void) {}\n",
         {"Error(C2126) a.c 1 : RAM address '@'"}, "C2073"},
        {"const unsigned char t[2] = {1, @\nx};\nvoid main(void) {}\n",
         {"Error(C2126) a.c 1 : ", "Error(C2073) a.c 1 : illegal character @"}, nullptr},
        {"void main(void)\n{\n    unsigned char v @ 0x50;\n    v = 1;\n}\n",
         {"Error(C2127) a.c 3 : variable with specific RAM address '@' should be declared as global"}, "C2073"},
        {"void main(void)\n{\n#pragma vector isr @ 0x08\n}\n",
         {"Error(C2127) a.c 3 : ", "Error(C2125) a.c 3 : should specify ROM address"}, nullptr},
        {"unsigned char v @ w;\nvoid main(void) {}\n", {"Error(C2073) a.c 1 : illegal character @"}, "C2126"},
        {"unsigned char v @\nw;\nvoid main(void) {}\n", {"Error(C2073) a.c 1 : illegal character @"}, "C2126"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        dir_.Write("a.c", c.source);
        EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48C10", "a.c", "a.obj"}), 0);
        size_t from = 0;
        for (const std::string& m : c.messages) {
            const size_t at = output_.find(m, from);
            ASSERT_NE(at, std::string::npos) << m << "\n" << output_;
            from = at + m.size();
        }
        if (c.absent) {
            EXPECT_EQ(output_.find(c.absent), std::string::npos) << output_;
        }
    }
    // An address clause where it belongs is taken: the register at its address.
    dir_.Write("a.c", "unsigned char port @ 0x12;\nvoid main(void) { port = 3; }\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=a.asm", "/CHIP=QX48C10", "a.c", "a.obj"}), 0) << output_;
    EXPECT_NE(ReadFile(dir_.path() + "/a.asm").find("_port EQU [012H]"), std::string::npos);
}

// The one-ROM-bank compiler's pragma words: rombank is refused but its line still names the
// functions, the bank-0 mode words do nothing, and the enhanced compiler's words are unknown here.
TEST_F(Kcc1aProgramTest, PragmaWords) {
    struct Case {
        const char* pragma;
        const char* message;  // nullptr: the file compiles without a message
        const char* asmLine;  // a line the assembly text must hold, or nullptr
    };
    const Case cases[] = {
        {"#pragma rombank 1 f, g", "Error(C2117) a.c 1 : invalid pragma string `rombank'", "#pragma rombank 1 _f, _g\n"},
        {"#pragma rombank f", nullptr, nullptr},
        {"#pragma RAMBANK0", nullptr, nullptr},
        {"#pragma NoRomBank", nullptr, nullptr},
        {"#pragma rombank0", nullptr, nullptr},
        {"#pragma Vector isr @ 4", "Error(C2117) a.c 1 : invalid pragma string `Vector'", nullptr},
        {"#pragma NOLOCAL f", "Error(C2117) a.c 1 : invalid pragma string `NOLOCAL'", nullptr},
        {"#pragma NOVECTORNEST", "Error(C2117) a.c 1 : invalid pragma string `NOVECTORNEST'", nullptr},
        {"#pragma redirect err", "Error(C2117) a.c 1 : invalid pragma string `redirect'", nullptr},
        // A routine of another file (the pragma from a shared header): its vector is written there.
        {"#pragma vector other @ 8", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pragma);
        dir_.Write("a.c", std::string(c.pragma) + "\nvoid f(void) {}\nvoid g(void) {}\nvoid main(void) { f(); g(); }\n");
        std::remove((dir_.path() + "/a.asm").c_str());
        const int rc = Run({"/NOLOGO", "/ASM=a.asm", "/CHIP=QX48C10", "a.c", "a.obj"});
        if (c.message) {
            EXPECT_NE(rc, 0);
            EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
        } else {
            EXPECT_EQ(rc, 0) << output_;
            EXPECT_EQ(output_.find("C2117"), std::string::npos) << output_;
        }
        if (c.asmLine) {
            EXPECT_NE(ReadFile(dir_.path() + "/a.asm").find(c.asmLine), std::string::npos);
        }
    }
}

// Each constant object is a ROM table of its own in one page, called with the entry's position in
// A: the head sets the program counter's low byte to it.
TEST_F(Kcc1aProgramTest, ConstantTablesStandAlone) {
    dir_.Write("t.c", "const unsigned char a[3] = {1, 2, 3};\nconst unsigned char b[2] = {7, 8};\n"
                      "unsigned char i, x;\nvoid main(void) { x = a[i] + b[1]; }\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0) << output_;
    const std::string text = ReadFile(dir_.path() + "/t.asm");
    ExpectInOrder(text, {"_a .SECTION INPAGE'CODE'\nl_a:\nMOV [06h],A\n_a:\nRET A,1\nRET A,2\nRET A,3\n",
                         "_b .SECTION INPAGE'CODE'\nl_b:\nMOV [06h],A\n_b:\nRET A,7\nRET A,8\n",
                         "ADD A,OFFSET l_a\nCALL l_a\n", "ADD A,OFFSET l_b\nCALL l_b\n"});
}

// With one ROM bank a table has no bank line; a scalar constant has its table and is read as its
// value; a const volatile variable is a RAM variable that STARTUP sets and every use reads.
TEST_F(Kcc1aProgramTest, ScalarConstantsAndConstVolatileVariables) {
    dir_.Write("t.c", "const unsigned char cc = 9;\nconst volatile unsigned char cv = 7;\nunsigned char w;\n"
                      "unsigned char at @ 0x50;\nvoid main(void) { w = cv; w = cc; at = w; }\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0) << output_;
    const std::string text = ReadFile(dir_.path() + "/t.asm");
    EXPECT_EQ(text.find("rombank"), std::string::npos) << text;
    EXPECT_EQ(text.find("rambank"), std::string::npos) << text;
    EXPECT_NE(text.find("@at .SECTION AT 050H 'DATA'\n"), std::string::npos) << text;
    ExpectInOrder(text, {"_cc .SECTION INPAGE'CODE'\nl_cc:\nMOV [06h],A\n_cc:\nRET A,09h\n", "MOV A,_cv\nMOV _w,A\n",
                         "MOV A,09h\nMOV _w,A\n", "@cv .SECTION 'DATA'\n_cv DB ? ; cv\n",
                         "STARTSEC .SECTION  COM_L 'CODE'\nSTARTUP:\nMOV A,7\nMov _cv,A\nSTARTSEC .SECTION  COM_E 'CODE'\nRET\n",
                         "@CODE .SECTION AT 0 'CODE'\nCALL STARTUP\nJMP begin\n"});
    EXPECT_EQ(text.find("_cc DB"), std::string::npos) << text;
}

// A constant's table entry by its type: a signed byte as its value, the bytes of a signed long in
// decimal, unsigned values in hexadecimal; the start-up store of a RAM variable in decimal.
TEST_F(Kcc1aProgramTest, ConstantEntriesFollowTheirType) {
    struct Entry {
        const char* decl;
        const char* text;
    };
    const Entry entries[] = {
        {"const unsigned char ku = 200;", "_ku:\nRET A,0c8h\n"},
        {"const signed char ks = -5;", "_ks:\nRET A,-5\n"},
        {"const int ki = 100;", "_ki:\nRET A,100\n"},
        {"const long kl = 1000;", "_kl:\nRET A,232\nRET A,3\n"},
        {"const long kn = -1000;", "_kn:\nRET A,24\nRET A,252\n"},
        {"const unsigned long kw = 0x12F4;", "_kw:\nRET A,0f4h\nRET A,012h\n"},
        {"unsigned char ru = 200;", "MOV A,200\nMov _ru,A\n"},
        {"signed char rs = -5;", "MOV A,-5\nMov _rs,A\n"},
    };
    std::string src;
    for (const Entry& e : entries) src += std::string(e.decl) + "\n";
    dir_.Write("t.c", src + "void main(void) {}\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0) << output_;
    const std::string text = ReadFile(dir_.path() + "/t.asm");
    for (const Entry& e : entries) EXPECT_NE(text.find(e.text), std::string::npos) << e.decl << "\n" << text;
}

// A signed value given to an unsigned type is taken by its bits and overflows only outside the
// range of long; to a signed type it overflows outside that type's range.
TEST_F(Kcc1aProgramTest, OverflowOfConstantsConvertedToAnotherType) {
    dir_.Write("t.c", "const unsigned char b = -1;\nunsigned char h = -2;\nconst unsigned long e = -1;\n"
                      "const unsigned char d = 300;\nconst char c = 300;\nconst char a = 200U;\nconst int s = 1 << 7;\n"
                      "void main(void) {}\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0) << output_;
    for (const char* quiet : {"t.c 1:", "t.c 2:", "t.c 3:", "t.c 4:"}) EXPECT_EQ(output_.find(quiet), std::string::npos) << output_;
    for (const char* warned : {"Warning(W4042) t.c 5: overflow in constant expression", "Warning(W4042) t.c 6: overflow in constant expression",
                               "Warning(W4042) t.c 7: overflow in constant expression"})
        EXPECT_NE(output_.find(warned), std::string::npos) << output_;
    const std::string text = ReadFile(dir_.path() + "/t.asm");
    for (const char* entry : {"_b:\nRET A,0ffh\n", "MOV A,254\nMov _h,A\n", "_e:\nRET A,0ffh\nRET A,0ffh\n", "_d:\nRET A,02ch\n",
                              "_s:\nRET A,-128\n"})
        EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
}

// A constant given the value of a variable stops the compilation, as a RAM variable does.
TEST_F(Kcc1aProgramTest, ConstantsFromAVariableAreNoConstants) {
    for (const char* decl : {"const unsigned char k = v;\n", "unsigned char k = v;\n"}) {
        dir_.Write("t.c", std::string("unsigned char v;\n") + decl + "void main(void) {}\n");
        EXPECT_EQ(Run({"/NOLOGO", "/CHIP=QX48C10", "t.c", "t.obj"}), 1) << decl;
        EXPECT_NE(output_.find("Error(C2067) t.c 2 : initializer must be constant"), std::string::npos) << decl << output_;
    }
}

// A RAM array's or structure's start-up code stores only what its initialiser gives: a short one
// is refused, while a constant table is filled up with zeros.
TEST_F(Kcc1aProgramTest, ShortInitialisersOfRamArraysAreRefused) {
    struct Case {
        const char* decl;
        bool refused;
        const char* use = "a[1]";
    };
    for (const Case& c : {Case{"char a[5] = \"ab\";\n", true}, Case{"unsigned char a[4] = {1, 2};\n", true},
                          Case{"char a[2] = \"ab\";\n", false}, Case{"char a[] = \"ab\";\n", false},
                          Case{"const char a[5] = \"ab\";\n", false},
                          Case{"struct pr { char b; long w; } a[1] = {{1}};\n", false, "a[0].b"},
                          Case{"struct pr { char b; long w; } a = {1};\n", true, "a.b"},
                          Case{"struct pr { char b; long w; } a = {1, 2};\n", false, "a.b"}}) {
        dir_.Write("t.c", std::string(c.decl) + "char x;\nvoid main(void) { x = " + c.use + "; }\n");
        const int rc = Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"});
        const bool said = output_.find("Error(C2072) t.c 1 : number of initializers not matched") != std::string::npos;
        EXPECT_EQ(said, c.refused) << c.decl << output_;
        EXPECT_EQ(rc != 0, c.refused) << c.decl << output_;
    }
    dir_.Write("t.c", "const char a[4] = \"a\";\nchar x;\nvoid main(void) { x = a[1]; }\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0) << output_;
    EXPECT_NE(ReadFile(dir_.path() + "/t.asm").find("_a:\nRET A,97\nRET A,0\nRET A,0\nRET A,0\n"), std::string::npos)
        << ReadFile(dir_.path() + "/t.asm");
}

// A file-scope structure may be completed after its declaration, and an extern one never; one
// left incomplete is refused at its declaration when the file ends.
TEST_F(Kcc1aProgramTest, StructuresOfUnknownSizeAreRefusedWhereTheyAreDefined) {
    dir_.Write("t.c", "struct S s;\nextern struct T t;\nstruct S { unsigned char a; };\nvoid main(void) { s.a = 1; }\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0) << output_;
    EXPECT_NE(ReadFile(dir_.path() + "/t.asm").find("_s DB ? ; s\n"), std::string::npos);
    dir_.Write("u.c", "struct U u;\nvoid main(void) {}\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48C10", "u.c", "u.obj"}), 0);
    EXPECT_NE(output_.find("Error(C2014) u.c 1 : undefined size for `incomplete struct U defined at u.c 1 u'"), std::string::npos)
        << output_;
}

// A variable declared extern keeps the place it was declared with: an address given when it is
// defined later is no part of the declaration, and the address is not taken.
TEST_F(Kcc1aProgramTest, AnAddressIsNotGivenToAVariableDeclaredBefore) {
    dir_.Write("t.c", "extern unsigned char v;\nunsigned char v @ 0x50;\nunsigned char w;\nvoid main(void) { v = 1; w = 2; }\n");
    EXPECT_NE(Run({"/NOLOGO", "/ASM=t.asm", "/CHIP=QX48C10", "t.c", "t.obj"}), 0);
    EXPECT_NE(output_.find("t.c 2 : syntax error; found @ expecting `;'"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("t.c 3"), std::string::npos) << output_;
}

// A const anywhere in a global's type makes it a ROM constant, a pointer to const too: without
// an initial value it is refused, an extern one as well.
TEST_F(Kcc1aProgramTest, GlobalsWithAConstAnywhereNeedTheirValue) {
    dir_.Write("t.c", "const unsigned char *p;\nextern const unsigned char *q;\nconst volatile unsigned char cv;\n"
                      "const unsigned char k;\nunsigned char *const *pp;\nvoid main(void) {}\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48C10", "t.c", "t.obj"}), 0);
    for (const char* line : {"Error(C2110) t.c 1 : ROM constant variable must be initialized",
                             "Error(C2119) t.c 2 : ROM constant variable can not be declared as extern",
                             "Error(C2110) t.c 3 : ROM constant variable must be initialized",
                             "Error(C2110) t.c 4 : ROM constant variable must be initialized",
                             "Error(C2110) t.c 5 : ROM constant variable must be initialized"})
        EXPECT_NE(output_.find(line), std::string::npos) << line << "\n" << output_;
}

// A string literal is copied into RAM by STARTUP, which only the file that defines main has: in
// any other file it is an error at the literal.
TEST_F(Kcc1aProgramTest, StringLiteralsNeedTheFileOfMain) {
    dir_.Write("s.c", "unsigned char *p;\nvoid f(void)\n{\n    p = \"ab\";\n}\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48C10", "s.c", "s.obj"}), 0);
    EXPECT_NE(output_.find("Error(C2122) s.c 4 : const string must be used in the C file having main function"),
              std::string::npos)
        << output_;
    dir_.Write("s.c", "unsigned char *p;\nvoid main(void)\n{\n    p = \"ab\";\n}\n");
    ASSERT_EQ(Run({"/NOLOGO", "/ASM=s.asm", "/CHIP=QX48C10", "s.c", "s.obj"}), 0) << output_;
    const std::string text = ReadFile(dir_.path() + "/s.asm");
    ExpectInOrder(text, {"STARTSEC .SECTION  COM_L 'CODE'\nSTARTUP:\n", " .SECTION INPAGE 'CODE'\n", "MOV [06h],A\nRET A,97\nRET A,98\nRET A,0\n",
                         "STARTSEC .SECTION 'CODE'\nMOV A,OFFSET ", "SZ [05H]\n", "STARTSEC .SECTION  COM_E 'CODE'\nRET\n",
                         "@CODE .SECTION AT 0 'CODE'\nCALL STARTUP\nJMP begin\n"});
}

// The debug records give short and int the byte codes and long the two-byte ones, pointers the
// codes of their targets; only an unsigned bit-field is written with its mask.
TEST_F(Kcc1aProgramTest, DebugRecordsGiveTheTypesTheirSizes) {
    dir_.Write("d.c", "int i; unsigned u; short s; long l; unsigned long ul; int *pi; long *pl;\n"
                      "struct S { int a : 3; unsigned b : 2; int c; } v;\nvoid main(void) {}\n");
    ASSERT_EQ(Run({"/NOLOGO", "/Z", "/ASM=d.asm", "/CHIP=QX48C10", "d.c", "d.obj"}), 0) << output_;
    const std::string text = ReadFile(dir_.path() + "/d.asm");
    for (const char* line : {"#pragma debug variable 7 1 _i i\n", "#pragma debug variable 8 1 _u u\n",
                             "#pragma debug variable 7 1 _s s\n", "#pragma debug variable 11 1 _l l\n",
                             "#pragma debug variable 12 1 _ul ul\n", "#pragma debug variable 18 1 _pi pi\n",
                             "#pragma debug variable 22 1 _pl pl\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_NE(text.find("#pragma debug field 0 7 a\n#pragma debug field 5 8 24 b\n#pragma debug field 0 7 c\n"),
              std::string::npos)
        << text;
}

// The lines after a function's closing brace stand outside it: a vector pragma there takes its
// address (and the routine it names is checked), an asm directive there is refused.
TEST_F(Kcc1aProgramTest, DirectivesAfterAFunctionStandOutsideIt) {
    dir_.Write("a.c", "void main(void) {\n}\n#pragma vector v1 @ 4\nint v1(unsigned char a) { return 1; }\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48C10", "a.c", "a.obj"}), 0);
    EXPECT_EQ(output_.find("C2127"), std::string::npos) << output_;
    EXPECT_NE(output_.find("Error(C2120) a.c 4 : vector function must not have parameters\n"
                           "Error(C2121) a.c 4 : vector function must be void type\n"),
              std::string::npos)
        << output_;
    dir_.Write("a.c", "void main(void) {\n}\n#pragma vector v1 @ 4\nvoid v1(void) {}\n");
    EXPECT_EQ(Run({"/NOLOGO", "/CHIP=QX48C10", "a.c", "a.obj"}), 0) << output_;
    dir_.Write("a.c", "void main(void) {\n}\n#asm\nNOP\n#endasm\n");
    EXPECT_NE(Run({"/NOLOGO", "/CHIP=QX48C10", "a.c", "a.obj"}), 0);
    EXPECT_NE(output_.find("Error(C2138) a.c 3 : in-line asm should be put within a function"), std::string::npos) << output_;
}

} // namespace
