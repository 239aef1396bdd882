// Calls and the built-in functions: the recognisers' codes, the trees of each family, the argument
// checks and the evaluation order of calls inside arguments.
#include <string>

#include <gtest/gtest.h>

#include "exprfixture.h"
#include "kcc/call.h"
#include "kcc/enode.h"
#include "kcc/string.h"
#include "kcc/sym.h"

namespace {

using namespace kcc;

// Tries the recognisers in turn and stops at the first that accepts the name; the code is read
// from the symbol it was given. The result 0 stands for "not built in", so no built-in may use 0
// as its code.
int32_t CodeOf(const char* name) {
    CcSymbol s;
    s.name = name;
    if (RecogniseDelayBuiltin(&s) || RecognisePortBuiltin(&s) || RecogniseRotateBuiltin(&s)) return s.builtin;
    return 0;
}

// In the rows for ports the last hex digit of a whole-port code is the port, A as 0 to G as 6. The
// single-bit forms put the port in the middle digit and the bit last: `clrPE5` is 0x345, port 4
// and bit 5. The watchdog names come in two spellings that must share a code.
TEST(BuiltinTest, RecognisersGiveTheCodes) {
    struct Row {
        const char* name;
        int32_t code;
    } rows[] = {
        {"peekPA", 0x10},   {"peekPGC", 0x26},  {"pokePB", 0x31},   {"pokePBC", 0x41},  {"setPC", 0x52},
        {"setPCC", 0x62},   {"clrPD", 0x73},    {"clrPDC", 0x83},   {"setPA0", 0x100},  {"setPB7", 0x117},
        {"setPAC3", 0x203}, {"clrPE5", 0x345},  {"clrPGC7", 0x467}, {"clrWDT", 0x500},  {"_clrwdt", 0x500},
        {"clrWDT1", 0x501}, {"_clrwdt1", 0x501}, {"clrWDT2", 0x502}, {"_clrwdt2", 0x502}, {"_halt", 0x503},
        {"_nop", 0x504},    {"_delay", 0x505},  {"_rr", 0x600},     {"_rrc", 0x601},    {"_lrr", 0x602},
        {"_lrrc", 0x603},   {"_rl", 0x604},     {"_rlc", 0x605},    {"_lrl", 0x606},    {"_lrlc", 0x607},
        {"_tabrdc", 0x608}, {"_tabrdl", 0x609}, {"_swap", 0x60A},
        // Not built in: another port letter or case, a bit number on a whole-port form, a
        // second digit or a digit out of range.
        {"setPH", 0},       {"setpa", 0},       {"peekPA0", 0},     {"setPA8", 0},      {"setPA01", 0},
        {"clrP", 0},        {"_Nop", 0},        {"swap", 0},        {"clrwdt", 0},
    };
    // The name is added to the message because all rows fail at the same line.
    for (const Row& r : rows) EXPECT_EQ(CodeOf(r.name), r.code) << r.name;
}

// An expression and the exact text expected for it. Diagnostics follow the tree after " | ",
// separated by "; ", so a row without that part also asserts that nothing was reported.
struct Case {
    const char* source;
    const char* dump;
};

// Covers the operator families: IOCALL for ports and plain instructions, DCALL for the delay,
// SCALL for the calls that take a pointer. The rows also pin the argument types: a port value is
// widened to two unsigned bytes, and a delay count is four bytes even for 100.
TEST(BuiltinTest, CallTrees) {
    const Case cases[] = {
        {"setPA0()", "IOCALLV(ADDRGP2 setPA0)"},
        {"clrPGC7()", "IOCALLV(ADDRGP2 clrPGC7)"},
        {"_nop()", "IOCALLV(ADDRGP2 _nop)"},
        // A port read is one unsigned byte, the only width the grammar reads a port in.
        {"peekPA()", "IOCALLU1(ADDRGP2 peekPA)"},
        {"i = peekPAC()", "ASGNI2(ADDRGP2 i, CVUI2(IOCALLU1(ADDRGP2 peekPAC)))"},
        {"pokePB(5)", "IOCALLV(RIGHT(IOARGU2(CNSTU2 5), ADDRGP2 pokePB))"},
        {"pokePB(c)", "IOCALLV(RIGHT(IOARGU2(CVIU2(INDIRI1(ADDRGP2 c))), ADDRGP2 pokePB))"},
        {"_delay(263690)", "DCALLV(RIGHT(DARGU4(CNSTU4 263690), ADDRGP2 _delay))"},
        {"_delay(100)", "DCALLV(RIGHT(DARGU4(CNSTU4 100), ADDRGP2 _delay))"},
        {"_swap(&i)", "SCALLV(RIGHT(SARGP2(ADDRGP2 i), ADDRGP2 _swap))"},
        {"_rlc(&c)", "SCALLV(RIGHT(SARGP2(ADDRGP2 c), ADDRGP2 _rlc))"},
        {"_tabrdl(0)", "SCALLV(RIGHT(SARGP2(CNSTU2 0), ADDRGP2 _tabrdl))"},
    };
    for (const Case& c : cases) EXPECT_EQ(kcctest::DumpExpression(c.source), c.dump) << c.source;
}

// A tree must come back even after an error. Surplus arguments are left out of it, so `pokePB(1,
// 2)` keeps only the 1, while a missing argument leaves the bare callee. The value 263691 is the
// first one refused; 263690 is accepted in the test above.
TEST(BuiltinTest, ArgumentErrors) {
    const Case cases[] = {
        {"pokePB()", "IOCALLV(ADDRGP2 pokePB) | Error(C2042) t.c 1 : insufficient number of arguments to `pokePB'"},
        {"peekPA(1)", "IOCALLU1(ADDRGP2 peekPA) | Error(C2041) t.c 1 : too many arguments in `peekPA'"},
        {"pokePB(1, 2)", "IOCALLV(RIGHT(IOARGU2(CNSTU2 1), ADDRGP2 pokePB)) | Error(C2041) t.c 1 : too many arguments in `pokePB'"},
        {"pokePB(st)", "IOCALLV(RIGHT(IOARGB3(INDIRB(ADDRGP2 st)), ADDRGP2 pokePB)) | Error(C2040) t.c 1 : type error in argument 1 "
                       "of the function `pokePB'; found `struct S' expected `unsigned int'"},
        {"_delay(263691)", "DCALLV(RIGHT(DARGI4(CNSTI4 263691), ADDRGP2 _delay)) | Error(C2040) t.c 1 : the value '263691' of "
                           "the argument exceeds the maximum '263690'"},
        {"_delay(-1)", "DCALLV(RIGHT(DARGI1(CNSTI1 -1), ADDRGP2 _delay)) | Error(C2040) t.c 1 : the value '-1' of the argument "
                       "exceeds the maximum '263690'"},
        {"_delay(i)", "DCALLV(RIGHT(DARGI2(INDIRI2(ADDRGP2 i)), ADDRGP2 _delay)) | Error(C2040) t.c 1 : type error in argument 1 "
                      "of the function `_delay'; unsigned long constant integer needed. for example, 0x60"},
        {"_delay()", "DCALLV(ADDRGP2 _delay) | Error(C2042) t.c 1 : insufficient number of arguments to `_delay'. `_delay' "
                     "needs one unsigned long constant integer argument"},
        {"_swap(i)", "SCALLV(RIGHT(SARGI2(INDIRI2(ADDRGP2 i)), ADDRGP2 _swap)) | Error(C2040) t.c 1 : type error in argument 1 "
                     "of the function `_swap'; found `int' expected `pointer to int'"},
        {"_swap(rt)", "SCALLV(ADDRGP2 _swap) | Error(C2040) t.c 1 : type error in argument 1 of the function `_swap'; "
                      "'constant integer' cannot be a pointer"},
        {"_swap()", "SCALLV(ADDRGP2 _swap) | Error(C2042) t.c 1 : insufficient number of arguments to `_swap'. `_swap' needs "
                    "one pointer argument"},
    };
    for (const Case& c : cases) EXPECT_EQ(kcctest::DumpExpression(c.source), c.dump) << c.source;
}

// The argument chain is built last argument first, each one converted to its parameter's type: in
// `fn(1, 2)` the 2 becomes a one-byte constant and heads the chain. Unlike the built-ins, a
// surplus argument stays in the tree. Narrowing the constant 300 warns, while narrowing the
// variable `i` in the same place is silent.
TEST(CallTest, ArgumentsAgainstPrototypes) {
    const Case cases[] = {
        {"fn(1, 2)", "CALLI2(RIGHT(ARGI1(CNSTI1 2, ARGI2(CNSTI2 1)), ADDRGP2 fn))"},
        {"fn(i)", "CALLI2(RIGHT(ARGI2(INDIRI2(ADDRGP2 i)), ADDRGP2 fn)) | Error(C2042) t.c 1 : insufficient number of "
                  "arguments to `fn'"},
        {"fn(1, 2, 3)", "CALLI2(RIGHT(ARGI1(CNSTI1 3, ARGI1(CNSTI1 2, ARGI2(CNSTI2 1))), ADDRGP2 fn)) | Error(C2041) t.c 1 : "
                        "too many arguments in `fn'"},
        {"fn(1, 300)", "CALLI2(RIGHT(ARGI1(CVII1(CNSTI2 300), ARGI2(CNSTI2 1)), ADDRGP2 fn)) | Warning(W2040) t.c 1: type "
                       "error in argument 2 of the function `fn'; found `int' expected `char'; Warning(W4042) t.c 1: overflow "
                       "in constant expression"},
        {"fn(1, i)", "CALLI2(RIGHT(ARGI1(CVII1(INDIRI2(ADDRGP2 i)), ARGI2(CNSTI2 1)), ADDRGP2 fn))"},
        {"fn(p, 1)", "CALLI2(RIGHT(ARGI1(CNSTI1 1, ARGP2(INDIRP2(ADDRGP2 p))), ADDRGP2 fn)) | Error(C2040) t.c 1 : type error "
                     "in argument 1 of the function `fn'; found `pointer to int' expected `int'"},
        {"vf(1)", "CALLV(RIGHT(ARGI1(CNSTI1 1), ADDRGP2 vf)) | Error(C2041) t.c 1 : too many arguments in `vf'"},
        {"of(c, st)", "CALLI2(RIGHT(ARGB(INDIRB(ADDRGP2 st), ARGI1(INDIRI1(ADDRGP2 c))), ADDRGP2 of))"},
        {"of(buf)", "CALLI2(RIGHT(ARGP2(ADDRGP2 buf), ADDRGP2 of))"},
        {"cf()", "CALLI1(ADDRGP2 cf)"},
        {"sf()", "RIGHT(CALLB(ADDRGP2 sf, ADDRLP2 1), INDIRB(ADDRLP2 1))"},
        // Through a pointer: its low byte to the selector cell, then the dispatcher.
        {"fp()", "RIGHT(ASGNU1(ADDRZP2 fp@sel, INDIRU1(ADDRGP2 fp)), CALLI2(ADDRGP2 fp@call))"},
        {"(*fp)()", "RIGHT(ASGNU1(ADDRZP2 fp@sel, INDIRU1(ADDRGP2 fp)), CALLI2(ADDRGP2 fp@call))"},
    };
    for (const Case& c : cases) EXPECT_EQ(kcctest::DumpExpression(c.source), c.dump) << c.source;
}

// Calls inside arguments are evaluated first, in argument order, before the argument chain.
TEST(CallTest, CallsInArgumentsComeFirst) {
    kcctest::ExprFixture f("fn(fn(1, 2), cf())");
    // The names used in the source must be declared before the expression is parsed.
    kcctest::DeclareStandard(f);
    CcTree* t = f.ParseExpression();
    // An ASSERT and not an EXPECT, because the lines below follow the child pointers and would
    // read the wrong nodes in a tree of another shape.
    ASSERT_EQ(OpGeneric(t->op), kCALL);
    CcTree* seq = t->kids[0];                // RIGHT(arguments, callee)
    CcTree* chain = seq->kids[0]->kids[0];   // RIGHT(calls, ARG chain): the calls
    ASSERT_EQ(OpGeneric(chain->op), kRIGHT);
    EXPECT_EQ(kcc::DumpTree(chain->kids[0]), "CALLI2(RIGHT(ARGI1(CNSTI1 2, ARGI2(CNSTI2 1)), ADDRGP2 fn))");
    EXPECT_EQ(kcc::DumpTree(chain->kids[1]), "CALLI1(ADDRGP2 cf)");
    EXPECT_EQ(kcc::DumpTree(seq->kids[0]->kids[1]),
              "ARGI1(CALLI1(ADDRGP2 cf), ARGI2(CALLI2(RIGHT(ARGI1(CNSTI1 2, ARGI2(CNSTI2 1)), ADDRGP2 fn))))");
    // Compares the pointers, since two separate copies of the call would print the same text.
    EXPECT_EQ(chain->kids[1], seq->kids[0]->kids[1]->kids[0]);  // the same call, evaluated once
    EXPECT_EQ(f.Messages(), "");
}

// A generated bank-0 array passed by address gets a ROM companion and a file-based name.
TEST(CallTest, GeneratedArrayArgumentGetsARomCopy) {
    // The third argument is the source name from which the assembler name is formed. The expected
    // "mylongfigen" is the base name without directory, hyphen and space, cut to the eight
    // characters "mylongfi", followed by the symbol's own name.
    kcctest::ExprFixture f("of(gen)", true, "dir/my-long file.c");
    kcctest::DeclareStandard(f);
    CcSymbol* gen = f.Global("gen", ArrayOf(BasicTypes().charType, 4, 0));
    // The bank and the flag must be in place before the parse, because passing the array as an
    // argument is what triggers the renaming.
    gen->bank = 0;
    gen->Set(kSymGenerated);
    // The tree is that of an ordinary array argument; the effect shows in the symbol, which the
    // next two checks read after the parse.
    EXPECT_EQ(kcc::DumpTree(f.ParseExpression()), "CALLI2(RIGHT(ARGP2(ADDRGP2 gen), ADDRGP2 of))");
    EXPECT_EQ(std::string(gen->asmname), "mylongfigen");
    EXPECT_EQ(gen->bank, -1);
}

// With multiplication as a call of the target, a product in an argument is evaluated first.
TEST(CallTest, MultiplicationCountsAsACallWhereTheTargetSaysSo) {
    kcctest::ExprFixture f("fn(i * j, 1)");
    kcctest::DeclareStandard(f);
    // A changed copy, so the shared metrics keep their flags for the other tests.
    CcTargetInterface calls = kcctest::TargetMetrics();
    calls.flags |= kTargetMulOpsAreCalls;
    const CcTargetInterface* bound = Target();
    BindTarget(&calls);
    CcTree* t = f.ParseExpression();
    // Rebound straight after the parse: BindTarget keeps only the pointer, and `calls` ends with
    // this test.
    BindTarget(bound);
    // The product appears twice, first on the side evaluated early and again inside the argument
    // chain, the same shape that a nested call gives.
    EXPECT_EQ(kcc::DumpTree(t->kids[0]->kids[0]),
              "RIGHT(MULI2(INDIRI2(ADDRGP2 i), INDIRI2(ADDRGP2 j)), ARGI1(CNSTI1 1, ARGI2(MULI2(INDIRI2(ADDRGP2 i), "
              "INDIRI2(ADDRGP2 j)))))");
}

// Builds a call without parsing any source. The arguments are handed over in source order, and the
// expected tree shows them last first, with the char constant passed as one byte.
TEST(CallTest, CallSymbolBuildsACallOfItsArguments) {
    kcctest::ExprFixture f("");
    kcctest::DeclareStandard(f);
    // The name is interned first, as symbol names are throughout.
    CcSymbol* fn = LookupSymbol(InternString("fn"), Tables().identifiers);
    CcTree* args[] = {IntegerConstantTree(4, BasicTypes().intType), IntegerConstantTree(5, BasicTypes().charType)};
    EXPECT_EQ(kcc::DumpTree(CallSymbol(fn, nullptr, args, 2)), "CALLI2(RIGHT(ARGI1(CNSTI1 5, ARGI2(CNSTI2 4)), ADDRGP2 fn))");
}

} // namespace
