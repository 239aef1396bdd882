// What the enhanced cores' back end writes: function headings and endings, interrupt handlers,
// functions at fixed ROM addresses, parameter cells, program end, data and names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile.h"
#include "kcc/dag.h"
#include "kcc/enhanced/codegen.h"
#include "kcc/enhanced/target.h"
#include "kcc/sym.h"
#include "kcc/types.h"
#include "support.h"

namespace {

using namespace kcc;

std::string Compiled(const std::string& source) {
    kccbe::Compiled c = kccbe::Compile(source);
    EXPECT_EQ(c.errors, 0) << c.messages;
    EXPECT_FALSE(c.aborted) << c.messages;
    return c.output;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TargetTest, FunctionFrames) {
    struct Case {
        const char* source;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        // main: its own section, entered from the dummy caller, ended by a loop on itself; the reset
        // code calls the start-up routine first.
        {"void main(void) {}",
         {"ROMBANK 0 @MAINCODE\n@MAINCODE .SECTION 'CODE'\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n_main PROC\nbegin:\n",
          "MOV A,BANK begin\nMOV [04H],A\nJMP $\n_main ENDP\n",
          "ROMBANK 0 @CODE\n@CODE .SECTION AT 0 'CODE'\nMOV A,BANK @STARTUP\nMOV [04H],A\nCALL @STARTUP\nJMP begin\n"
          "@MAINCODE .SECTION 'CODE'\n@STARTUP:\nMOV A,BANK STARTUP\nMOV [04H],A\nCALL STARTUP\n"
          "MOV A,BANK begin\nMOV [04H],A\nRET\n"},
         {"PUBLIC _main"}},
        // Another function: public unless static, its parameter cells named after it, a RET at its end.
        {"int h(int a, char b) { return 3; }",
         {"ROMBANK 0 @h\n@h .SECTION 'CODE'\nPUBLIC _h\n_h PROC\nPUBLIC h0\nLOCAL h0 DB 2 DUP (?) ; a\n"
          "PUBLIC h1\nLOCAL h1 DB ? ; b\n",
          "MOV A,00h\nMOV RH,A\nMOV A,03h\n",
          "RET\n_h ENDP\n", "EXTERN RH:BYTE\n"},
         {"@CODE", "_main"}},
        // A file-scope static carries the compilation's number after "@".
        {"static int s(int a) { return 3; }",
         {"@s .SECTION 'CODE'\n_s@", " PROC\nLOCAL s0 DB 2 DUP (?) ; a\n"},
         {"PUBLIC _s", "PUBLIC s0"}},
        // A function at a fixed ROM address above the first bank: bank line and section within it.
        {"#pragma function g @ 0x2345\nvoid g(void) {}", {"ROMBANK 01H @g\n@g .SECTION AT 0345H 'CODE'\nPUBLIC _g\n_g PROC\n"}, {}},
        {"#pragma function g @ 0x1FFF\nvoid g(void) {}", {"@g .SECTION AT 01fffH 'CODE'\n"}, {"ROMBANK 0 @g", "ROMBANK 0"}},
        // A call of a function at a fixed ROM address goes to the address, also when the function
        // is outside the program (nothing declares its name to the assembler).
        {"#pragma function g @ 0x2345\nextern void g(void);\nvoid main(void) { g(); }",
         {"MOV A,BANK 02345H\nMOV [04H],A\nCALL 02345H\n"}, {"CALL _g", "EXTERN _g"}},
        {"#pragma function g @ 0x345\nvoid g(void) {}\nvoid main(void) { g(); }", {"CALL 0345H\n"}, {"CALL _g"}},
        // So does the stub of its value, held in a pointer variable or in a constant table.
        {"#pragma function g @ 0x345\nvoid g(void);\nvoid main(void) { void (*fp)(void); fp = g; fp(); }",
         {"fp@_g:\nMOV A,BANK 0345H\nMOV [04h],A\nJMP 0345H\n"}, {"JMP _g", "BANK _g"}},
        {"#pragma function g @ 0x345\nvoid g(void);\nvoid (* const tab[2])(void) = { g, g };\nvoid main(void) { tab[1](); }",
         {"MOV A,BANK 0345H\nMOV [04h],A\nJMP 0345H\n"}, {"JMP _g", "BANK _g"}},
        // In no-local mode the cells come after ENDP, in the function's own data section.
        {"#pragma NOLOCAL h\nint h(int a) { return 3; }",
         {"RET\n_h ENDP\nRAMBANK 0 @h\n@h .SECTION 'DATA'\nh0 DB 2 DUP (?) ; a\n"}, {"LOCAL h0"}},
    };
    for (const Case& c : cases) {
        const std::string out = Compiled(c.source);
        for (const std::string& p : c.present) {
            EXPECT_TRUE(Has(out, p)) << c.source << "\nwants:\n" << p << "\nin:\n" << out;
        }
        for (const std::string& p : c.absent) EXPECT_FALSE(Has(out, p)) << c.source << "\nhas " << p << "\n" << out;
    }
}

// A local's cell is named CR and the count of locals; a name of the file that is already one
// of those is refused rather than shared, and the 512th cell of the file is warned about once.
TEST(TargetTest, LocalCellsAndTheNamesOfTheFile) {
    kccbe::Compiled c = kccbe::Compile("int CR1;\nint f(int a)\n{\n    int x;\n    x = a + 1;\n    CR1 = x;\n    return x;\n}\n");
    EXPECT_EQ(c.errors, 1);
    EXPECT_TRUE(Has(c.messages, "Error(C2011) t.c 8 : redeclaration of 'CR1' previously declared at t.c 1\n")) << c.messages;
    struct Case {
        int locals;
        int warnings;
    };
    for (const Case& k : {Case{511, 0}, Case{512, 1}, Case{600, 1}}) {
        std::string source = "void f(void)\n{\n";
        for (int i = 0; i < k.locals; i++) source += "    unsigned char v" + std::to_string(i) + ";\n";
        for (int i = 0; i < k.locals; i++) source += "    v" + std::to_string(i) + " = 1;\n";
        kccbe::Compiled w = kccbe::Compile(source + "}\n");
        EXPECT_EQ(w.errors, 0) << w.messages;
        size_t n = 0;
        for (size_t at = w.messages.find("Warning(W4029)"); at != std::string::npos; at = w.messages.find("Warning(W4029)", at + 1)) n++;
        EXPECT_EQ(n, static_cast<size_t>(k.warnings)) << k.locals << "\n" << w.messages;
        if (k.warnings > 0) {
            EXPECT_TRUE(Has(w.messages, ": more than 511 external identifiers\n")) << w.messages;
        }
    }
}

// The end of the file declares the parameter cells of a callee defined elsewhere whose
// parameters the file does not know; the globals of RAM bank 0 are bound to it, the others are
// the linker's to place.
TEST(TargetTest, TheEndOfTheFileDeclaresWhatNothingElseHas) {
    const std::string out = Compiled("extern void g();\nvoid main(void) { g(3); }\n");
    EXPECT_TRUE(Has(out, "EXTERN _g:NEAR\n")) << out;
    EXPECT_TRUE(Has(out, "EXTERN g0:BYTE\n")) << out;
    EXPECT_FALSE(Has(out, "data_0")) << out;
    const std::string banks = Compiled("int a;\n#pragma rambank0\nint b;\nvoid main(void) { a = 1; b = 2; }\n");
    EXPECT_TRUE(Has(banks, "RAMBANK 0 @b\n@b .SECTION 'DATA'\n")) << banks;
    EXPECT_TRUE(Has(banks, "@a .SECTION 'DATA'\n")) << banks;
    EXPECT_FALSE(Has(banks, "RAMBANK 0 @a")) << banks;
}

// A variable of the file spelled like an outside callee's argument byte is the file's own: the
// byte is still declared outside, so the call's store into it assembles.
TEST(TargetTest, AVariableSpelledLikeAnArgumentByteLeavesTheByteOutside) {
    const std::string out = Compiled("extern void led();\nunsigned char led0;\nvoid main(void) { led0 = 1; led(5); }\n");
    EXPECT_TRUE(Has(out, "_led0 DB ? ; led0\n")) << out;
    EXPECT_TRUE(Has(out, "MOV led0,A\n")) << out;
    EXPECT_TRUE(Has(out, "EXTERN led0:BYTE\n")) << out;
}

TEST(TargetTest, InterruptHandlers) {
    // An empty handler is the vector section and RETI, nothing else.
    std::string out = Compiled("#pragma vector isr @ 0x04\nvoid isr(void) {}");
    EXPECT_TRUE(Has(out, "ROMBANK 0 @@isr\n@@isr .SECTION AT 04H 'CODE'\nRETI\n")) << out;
    EXPECT_FALSE(Has(out, "?isr")) << out;
    EXPECT_FALSE(Has(out, "_isr PROC")) << out;
    // A handler with a body: the vector jumps through the page-0 stub (vector 8 at 051H), the
    // status is saved and restored in the bytes of vector 2.
    out = Compiled("#pragma vector isr @ 0x08\nvoid isr(void) { L: goto L; }");
    EXPECT_TRUE(Has(out, "ROMBANK 0 @@isr\n@@isr .SECTION AT 08H 'CODE'\nMOV V2A,A\nMOV A, OFFSET ?isr\nMOV [06H],A\n"
                         "ROMBANK 0 ?isr\n?isr .SECTION AT 051H 'CODE'\n?isr:\nMOV A,[04H]\nMOV V2BP,A\n"
                         "MOV A, BANK _isr\nMOV [04H],A\nJMP _isr\n@isr .SECTION 'CODE'\n_isr PROC\n"
                         "MOV A,[0AH]\nMOV V2S,A\n"))
        << out;
    EXPECT_TRUE(Has(out, "MOV A,V2S\nMOV [0AH],A\nMOV A,V2BP\nMOV [04h],A\nMOV A,V2A\nRETI\n_isr ENDP\n"
                         "RAMBANK 0 @isr\n@isr .SECTION 'DATA'\n"))
        << out;
    EXPECT_TRUE(Has(out, "EXTERN V2A:BYTE\nEXTERN V2BP:BYTE\nEXTERN V2S:BYTE\n")) << out;
    // Vector 4's stub lies at 04CH; one save area for all handlers.
    out = Compiled("#pragma NOVECTORNEST\n#pragma vector isr @ 0x04\nvoid isr(void) { L: goto L; }");
    EXPECT_TRUE(Has(out, "MOV VA,A\nMOV A, OFFSET ?isr\n")) << out;
    EXPECT_TRUE(Has(out, "?isr .SECTION AT 04cH 'CODE'\n?isr:\nMOV A,[04H]\nMOV VBP,A\n")) << out;
    EXPECT_TRUE(Has(out, "MOV A,VS\nMOV [0AH],A\nMOV A,VBP\nMOV [04H],A\nMOV A,VA\nRETI\n")) << out;
    EXPECT_TRUE(Has(out, "EXTERN VA:BYTE\nEXTERN VBP:BYTE\nEXTERN VS:BYTE\n")) << out;
    // A handler called from C is entered through its vector, as the interrupt enters it.
    out = Compiled("#pragma vector isr @ 0x1C\nunsigned char n;\nvoid isr(void) { n++; }\nvoid main(void) { isr(); }");
    EXPECT_TRUE(Has(out, "MOV A,BANK 01cH\nMOV [04H],A\nCALL 01cH\n")) << out;
    EXPECT_FALSE(Has(out, "CALL _isr")) << out;
}

// A handler whose far-table statements write a banked variable through memory pointer 1 with a
// numbered special sequence (a pointer to an element, the table plus a constant, an element
// read into a global): it saves [03H] for the interrupted code and gives it back before RETI.
TEST(TargetTest, InterruptHandlersSaveThePointerOfFarTableStores) {
    const char* tables = "const unsigned char pad[250] = {1};\nconst unsigned char big[300] = {2};\n"
                         "const unsigned char *gcp;\nunsigned char g;\n";
    for (const char* body : {"gcp = &big[3];", "gcp = big + 2;", "g = big[5];"}) {
        const std::string out = Compiled(std::string(tables) + "#pragma vector isr @ 0x08\nvoid isr(void)\n{\n    " + body + "\n}\n");
        EXPECT_TRUE(Has(out, "MOV A,[03H]\nMOV V2MP1,A\n")) << body << "\n" << out;
        EXPECT_TRUE(Has(out, "MOV A,V2MP1\nMOV [03H],A\n")) << body << "\n" << out;
        EXPECT_TRUE(Has(out, "EXTERN V2MP1:BYTE\n")) << body << "\n" << out;
    }
}

TEST(TargetTest, DataAndNames) {
    kcctest::FrontEnd fe("x\n");
    enhanced::DefineConstant(kTcI, 4, CcValue{-2, 0, nullptr});
    enhanced::DefineConstant(kTcI, 1, CcValue{-5, 0, nullptr});
    enhanced::DefineConstant(kTcU, 2, CcValue{0x1F, 0, nullptr});
    enhanced::DefineConstant(kTcF, 4, CcValue{0, 1.0, nullptr});
    enhanced::EnhancedTarget().defineString(2, "AB");
    CcSymbol c;
    c.name = "0x1F";
    c.scope = kLevelConstants;
    CcType intType;
    intType.op = kTyInt;
    intType.size = 2;
    c.type = &intType;
    enhanced::DefineSymbol(&c);
    EXPECT_STREQ(c.asmname, "01FH");
    CcSymbol g;
    g.name = "count";
    g.scope = kLevelGlobal;
    g.sclass = kClassExtern;
    g.type = &intType;
    enhanced::DefineSymbol(&g);
    EXPECT_STREQ(g.asmname, "_count");
    g.weight = 1;
    enhanced::ImportSymbol(&g);
    EXPECT_EQ(fe.Output(), "DW 65534\nDW 65535\nDB -5\nDW 01fH\nDW 00H\nDW 03f80H\nRET A,65\nRET A,66\nEXTERN _count:BYTE\n");
}

TEST(TargetTest, AFileWithoutMainWritesNoResetCode) {
    const std::string out = Compiled("int h(void) { return 0; }");
    EXPECT_FALSE(Has(out, "@CODE")) << out;
    EXPECT_TRUE(Has(out, "CLR RH\nCLR [05H]\n")) << out;  // rule 4179: a 0 needs no load of A
}

// The built-in calls: delays, rotates and swaps on variables and fixed addresses, port bits and
// whole ports, instructions; each statement's code between main's entry and its exit label.
TEST(TargetTest, BuiltInCalls) {
    struct Case {
        const char* statement;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"_delay(0);", "JMP $\n"},
        {"_delay(3);", "NOP\nNOP\nNOP\n"},
        {"_delay(5);", "CLR [04H]\nCALL __DELAY0\n"},
        {"_delay(9);", "CLR [04H]\nMOV A,01H\nCALL __DELAYX0\n"},
        {"_delay(1029);", "CLR [04H]\nMOV A,0\nCALL __DELAYX0\n"},
        {"_delay(1036);", "CLR [04H]\nMOV A,01H\nMOV RH,A\nMOV A,01H\nCALL __DELAYY0\n"},
        {"_rr(&v);", "MOV A,BANK _v\nMOV [04H],A\nMOV A,OFFSET _v\nMOV [03H],A\nRR [02H]\n"},
        {"_lrl(&w);", "MOV A,BANK _w\nMOV [04H],A\nMOV A,OFFSET _w[1]\nMOV [03H],A\nRLCA [02H]\nDEC [03H]\nRLC [02H]\n"
                      "INC [03H]\nRLC [02H]\n"},
        {"_swap((unsigned char *)0x40);", "SWAP [040H]\n"},
        {"_swap((unsigned char *)0x1FE);", "MOV A,01H\nMOV [04H],A\nMOV A,0feH\nMOV [03H],A\nSWAP [02H]\n"},
        // A two-byte rotate above 255 starts at the high byte.
        {"_lrr((unsigned int *)0x1FE);", "MOV A,01H\nMOV [04H],A\nMOV A,0ffH\nMOV [03H],A\nRRCA [02H]\nDEC [03H]\n"
                                         "RRC [02H]\nINC [03H]\nRRC [02H]\n"},
        {"setPA0();", "SET [012H].0\n"},
        {"clrPB7();", "CLR [014H].7\n"},
        {"setPC();", "SET [016H]\n"},
        {"clrPDC();", "CLR [019H]\n"},
        {"_nop();", "NOP\n"},
        {"_clrwdt();", "CLR WDT\n"},
        {"pokePB(5);", "MOV A,05h\nMOV [014H],A\n"},
    };
    for (const Case& c : cases) {
        const std::string out = Compiled(std::string("unsigned char v;\nunsigned int w;\nvoid main(void) { ") + c.statement + " }");
        const size_t from = out.find("begin:\n");
        const size_t to = out.find("L1:\n");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << out;
        EXPECT_EQ(out.substr(from + 7, to - from - 7), c.code) << c.statement;
        // A built-in is no outside function.
        for (size_t at = out.find("EXTERN __"); at != std::string::npos; at = out.find("EXTERN __", at + 1))
            EXPECT_EQ(out.compare(at, 14, "EXTERN __DELAY"), 0) << out;
    }
    const std::string delays = Compiled("void main(void) { _delay(9); }");
    EXPECT_TRUE(Has(delays, "EXTERN __DELAYX0:NEAR\nEXTERN __DELAYX1:NEAR\n")) << delays;
    EXPECT_TRUE(Has(delays, "EXTERN __DELAYX6:NEAR\n")) << delays;
    EXPECT_FALSE(Has(delays, "__DELAYY")) << delays;
    EXPECT_FALSE(Has(delays, "EXTERN __delay")) << delays;
}

// With debug output each statement is preceded by its line and, when it opens another scope,
// that scope's line; main's closing loop carries main's last line.
TEST(TargetTest, DebugLinesAndScopes) {
    kccbe::Compiled c = kccbe::Compile("int a;\nvoid main(void) {\n    a = 1;\n    {\n        a = 2;\n    }\n}", false, true);
    ASSERT_EQ(c.errors, 0) << c.messages;
    EXPECT_TRUE(Has(c.output, "begin:\n#pragma debug scope 2 1 ; 3 \"t.c\"\n#line 3 \"t.c\"\nMOV A,BANK _a\n")) << c.output;
    EXPECT_TRUE(Has(c.output, "#pragma debug scope 3 2 ; 5 \"t.c\"\n#line 5 \"t.c\"\nMOV A,BANK _a\n")) << c.output;
    EXPECT_TRUE(Has(c.output, "MOV A,BANK begin\nMOV [04H],A\n#line 7 \"t.c\"\nJMP $\n")) << c.output;
}

// The selector's slots of the interface answer from the grammar tables.
TEST(TargetTest, SelectorSlots) {
    const CcTargetInterface& t = enhanced::EnhancedTarget();
    EXPECT_STREQ(t.ruleString(4445), "stmt: LABELV");
    EXPECT_STREQ(t.ruleTemplate(4447), "!1CLR [04H]\nJMP %0\n");
    EXPECT_TRUE(t.ruleIsInstruction(4447));
    EXPECT_FALSE(t.ruleIsInstruction(1));
    EXPECT_EQ(t.ruleString(0), nullptr);
    EXPECT_EQ(t.ruleString(4452), nullptr);
    EXPECT_STREQ(t.nonterminalName(1), "stmt");
    EXPECT_STREQ(t.nonterminalName(136), "rega");
    EXPECT_EQ(t.nonterminalName(137), nullptr);
    const int16_t* leaves = t.ruleNonterminals(4181);  // RETI2(rc2ml)
    ASSERT_NE(leaves, nullptr);
    EXPECT_STREQ(t.nonterminalName(leaves[0]), "rc2ml");
    EXPECT_EQ(leaves[1], 0);
    EXPECT_NE(t.label, nullptr);
    EXPECT_NE(t.rule, nullptr);
    EXPECT_NE(t.kids, nullptr);
    enhanced::MakeRegisterFile();
    EXPECT_EQ(t.registerMap(MakeOp(kCNST, kTcI, 1)), enhanced::Codegen().byteSet);
}

} // namespace
