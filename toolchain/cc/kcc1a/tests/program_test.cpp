// kcc1a's file-level output: variable storage, imports and the end of the program.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "kcc/driver.h"
#include "kcc/input.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/forest.h"
#include "kcc/kcc1a/program.h"
#include "kcc/sym.h"
#include "kcc/types.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::kcc1a;

// Compares the exact assembly text that the emitters write for variables, imports and the end of a
// program. A test builds types and symbols in the fixture, sets the shared compiler state the
// emitter reads, and captures one run's output through a front end made for that run. That state
// is global and outlives a fixture, so it has to be reset before each case sets its own.
class Kcc1aProgramTest : public ::testing::Test {
public:
    // Resetting at both ends shields a test from state left by earlier ones and leaves none behind
    // for later ones.
    Kcc1aProgramTest() { Reset(); }
    ~Kcc1aProgramTest() override { Reset(); }
    static void Reset() {
        ResetEmission();
        ResetProgram();
        RoutineFlags() = {};
        Pragmas().functions.clear();
        Settings().debugInfo = false;
    }

    CcType* Type(int op, int32_t size) {
        CcType* t = &types_.emplace_back();
        t->op = op;
        t->size = size;
        return t;
    }
    CcSymbol* Sym(const char* name, const char* asmname, CcType* type) {
        CcSymbol* s = &syms_.emplace_back();
        s->name = name;
        s->asmname = asmname;
        s->type = type;
        // Counts as used by default; the import test sets 0 to get no output.
        s->weight = 1;
        return s;
    }
    // The assembly text that run writes.
    static std::string Written(const std::function<void()>& run) {
        // The front end must exist before run emits anything, and its output is read before it is
        // destroyed. A new one per call keeps one run's text out of the next.
        kcctest::FrontEnd fe("x\n");
        run();
        return fe.Output();
    }

    // Deques, because emplace_back leaves pointers to earlier elements valid; Type and Sym hand
    // out such pointers, and a growing vector would break them.
    std::deque<CcType> types_;
    std::deque<CcSymbol> syms_;
};

TEST_F(Kcc1aProgramTest, GlobalVariables) {
    CcSymbol* byte = Sym("x", "_x", Type(kTyInt, 1));
    CcSymbol* array = Sym("buf", "_buf", Type(kTyArray, 4));
    CcSymbol* bit = Sym("f", "_f", Type(kTyBit, 1));
    CcSymbol* placed = Sym("p", "_p", Type(kTyInt, 1));
    // The fixed address is what differs from x, a type of the same kind and size: the .SECTION
    // line disappears.
    placed->address = 0x50;
    EXPECT_EQ(Written([&] { EmitGlobalVariable(byte); }), "@x .SECTION 'DATA'\n_x DB ? ; x\n");
    EXPECT_EQ(Written([&] { EmitGlobalVariable(array); }), "@buf .SECTION 'DATA'\n_buf DB 4 DUP (?) ;buf\n");
    EXPECT_EQ(Written([&] { EmitGlobalVariable(bit); }), "_f DBIT ; f\n");
    EXPECT_EQ(Written([&] { EmitGlobalVariable(placed); }), "_p DB ? ; p\n");
}

TEST_F(Kcc1aProgramTest, Imports) {
    CcType* f = Type(kTyFunction, 0);
    // The list ends at the null pointer. Its two parameters become f0 and f1, numbered from zero,
    // and the two-byte one still gets a single BYTE import.
    CcType* params[] = {Type(kTyInt, 1), Type(kTyInt, 2), nullptr};
    f->proto = params;
    CcType* g = Type(kTyFunction, 0);
    // A lone void entry means no parameters, so g imports just its own name.
    CcType* none[] = {Type(kTyVoid, 0), nullptr};
    g->proto = none;
    PlacedFunction tick;
    // Matches the symbol's name, not its asmname _tick. The placement is present for every case,
    // yet f and g are still imported.
    tick.name = "tick";
    tick.address = 0x123;
    tick.placement = 4;
    CcSymbol* unused = Sym("u", "_u", Type(kTyInt, 1));
    unused->weight = 0;
    CcSymbol* builtin = Sym("_nop", "_nop", g);
    // The type is g's, which is imported otherwise, so the empty text comes from this flag.
    builtin->builtin = 1;
    struct Case {
        CcSymbol* s;
        const char* text;
    };
    const Case cases[] = {
        {Sym("f", "_f", f), "EXTERN _f:NEAR\nEXTERN f0:BYTE\nEXTERN f1:BYTE\n"},
        {Sym("g", "_g", g), "EXTERN _g:NEAR\n"},
        {Sym("tick", "_tick", g), ""},
        {Sym("b", "_b", Type(kTyBit, 1)), "EXTERN _b:BIT\n"},
        {Sym("v", "_v", Type(kTyInt, 2)), "EXTERN _v:BYTE\n"},
        {unused, ""},
        {builtin, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s->name);
        // The front end starts with no pragmas: the placement is made inside the run.
        EXPECT_EQ(Written([&] {
                      Pragmas().functions = {tick};
                      EmitImport(c.s);
                  }),
                  c.text);
    }
}

TEST_F(Kcc1aProgramTest, ProgramEnd) {
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* text;
    };
    const Case cases[] = {
        {"nothing used, no main", [] {}, ""},
        {"main without string constants", [] { Program().mainSeen = true; },
         "@CODE .SECTION AT 0 'CODE'\nJMP begin\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n"},
        {"main with string constants", [] {
             Program().mainSeen = true;
             Program().startup = true;
         },
         "@CODE .SECTION AT 0 'CODE'\nCALL STARTUP\nJMP begin\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n"},
        {"scratch bytes", [] { Emission().temporaries = 3; }, "EXTERN RH:BYTE\nEXTERN T2:BYTE\nEXTERN T3:BYTE\n"},
        {"an interrupt routine", [] {
             // The count of 2 gives VT1 and VT2, while the 3 scratch bytes of the case above give
             // RH, T2 and T3.
             Program().interruptSeen = true;
             Program().pointer0Used = true;
             Program().interruptTemporaries = 2;
         },
         "EXTERN VA:BYTE\nEXTERN VS:BYTE\nEXTERN VMP0:BYTE\nEXTERN VT1:BYTE\nEXTERN VT2:BYTE\n"},
        {"run-time routines in their order", [] {
             // Set in a different order from the expected text, which lists MULI, DIVI, DIVUL.
             RoutineFlags().divul = true;
             RoutineFlags().muli = true;
             RoutineFlags().divi = true;
         },
         "EXTERN MULI:NEAR\nEXTERN DIVI:NEAR\nEXTERN DIVUL:NEAR\n"},
        {"short and long delays", [] {
             Emission().shortDelay = true;
             Emission().longDelay = true;
         },
         "EXTERN __DELAY0:NEAR\nEXTERN __DELAY1:NEAR\nEXTERN __DELAY2:NEAR\nEXTERN __DELAY3:NEAR\n"
         "EXTERN __DELAYY0:NEAR\nEXTERN __DELAYY1:NEAR\nEXTERN __DELAYY2:NEAR\nEXTERN __DELAYY3:NEAR\n"
         "EXTERN __DELAYY4:NEAR\nEXTERN __DELAYY5:NEAR\n"},
        {"medium delays", [] { Emission().mediumDelay = true; },
         "EXTERN __DELAYX0:NEAR\nEXTERN __DELAYX1:NEAR\nEXTERN __DELAYX2:NEAR\nEXTERN __DELAYX3:NEAR\n"
         "EXTERN __DELAYX4:NEAR\nEXTERN __DELAYX5:NEAR\nEXTERN __DELAYX6:NEAR\n"},
        {"the reset code under no source line", [] {
             Settings().debugInfo = true;
             Program().mainSeen = true;
             Program().mainPositionKnown = true;
             Program().mainPosition.line = 7;
             Program().mainPosition.file = "m.c";
         },
         "#line 0 \"m.c\"\n@CODE .SECTION AT 0 'CODE'\nJMP begin\n@DUMMY PROC\nCALL _main\n@DUMMY ENDP\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so without this the flags of one would add text to the
        // next. It has to come before set, whose values it would otherwise wipe.
        Reset();
        c.set();
        EXPECT_EQ(Written(EndProgram), c.text);
    }
}

} // namespace
