// What the enhanced cores' back end writes: function headings and endings, interrupt handlers,
// functions at fixed ROM addresses, parameter cells, program end, data and names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile.h"
#include "kcc/dag.h"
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
}

TEST(TargetTest, DataAndNames) {
    kcctest::FrontEnd fe("x\n");
    enhanced::DefineConstant(kTcI, 4, CcValue{-2, 0, nullptr});
    enhanced::DefineConstant(kTcI, 1, CcValue{-5, 0, nullptr});
    enhanced::DefineConstant(kTcU, 2, CcValue{0x1F, 0, nullptr});
    enhanced::DefineConstant(kTcF, 4, CcValue{0, 1.0, nullptr});
    enhanced::DefineString(2, "AB");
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

} // namespace
