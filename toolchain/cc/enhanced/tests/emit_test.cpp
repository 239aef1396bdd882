// Template expansion over labelled trees: operand escapes, byte modes, registers.
#include <gtest/gtest.h>

#include <deque>

#include "kcc/dag.h"
#include "kcc/enhanced/emit.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::enhanced;

int Nt(const char* name) { return NonterminalNumber(name); }

class EmitTest : public ::testing::Test {
public:
    // The fixture is rebuilt for each test, so function arena memory is not carried from one test
    // to the next.
    ~EmitTest() override { Deallocate(kFuncArena); }
    CcSymbol* Sym(const char* asmname, int32_t value = 0) {
        CcSymbol* s = &syms_.emplace_back();
        s->name = asmname;
        s->asmname = asmname;
        s->value.i = value;
        return s;
    }
    CcNode* N(int op, CcSymbol* s, CcNode* kid = nullptr) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(op);
        n->syms[0] = s;
        n->kids[0] = kid;
        return n;
    }
    // Labels the tree first, because the rule for nt is looked up in the state labelling leaves on
    // the node. kNodeEmitted stays unset, so the template itself is expanded; reg is the result
    // register it names.
    std::string Text(CcNode* p, const char* nt, CcSymbol* reg) {
        LabelTree(p);
        p->syms[2] = reg;
        return ExpandTemplate(p, Nt(nt));
    }
    // A deque keeps its elements in place as it grows, so the raw node and symbol pointers handed
    // out earlier stay valid.
    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
};

// Constants are stored low byte first: 0x12345678 puts 078h in b0_1 and 012h in b0_1[3]. A zero
// byte is cleared without going through A. An operand that already has an index is counted on from
// it, so the second byte of _x[2] is _x[3].
TEST_F(EmitTest, ChainRuleTemplates) {
    CcSymbol* b0 = Sym("b0_1");
    const struct {
        const char* what;
        CcNode* tree;
        const char* nt;
        const char* text;
    } cases[] = {
        {"byte constant", N(MakeOp(kCNST, kTcU, 1), Sym("7", 7)), "reg", "MOV A,07h\nMOV b0_1,A\n"},
        {"zero", N(MakeOp(kCNST, kTcU, 1), Sym("0", 0)), "reg", "CLR b0_1\n"},
        {"word constant, high byte", N(MakeOp(kCNST, kTcI, 2), Sym("4660", 0x1234)), "reg2",
         "MOV A,034h\nMOV b0_1,A\nMOV A,012h\nMOV b0_1[1],A\n"},
        {"long constant", N(MakeOp(kCNST, kTcU, 4), Sym("305419896", 0x12345678)), "reg4",
         "MOV A,078h\nMOV b0_1,A\nMOV A,056h\nMOV b0_1[1],A\nMOV A,034h\nMOV b0_1[2],A\nMOV A,012h\nMOV b0_1[3],A\n"},
        {"address of a local", N(MakeOp(kADDRL, kTcP, 2), Sym("_x")), "reg2",
         "MOV A,OFFSET _x\nMOV b0_1,A\nCLR b0_1[1]\n"},
        {"address of a global", N(MakeOp(kADDRG, kTcP, 2), Sym("_g")), "reg2",
         "MOV A,OFFSET _g\nMOV b0_1,A\nMOV A,BANK _g\nMOV b0_1[1],A\n"},
        {"pointer in an indexed local", N(MakeOp(kINDIR, kTcP, 2), nullptr, N(MakeOp(kADDRL, kTcP, 2), Sym("_x[2]"))),
         "preg2", "MOV A,_x[2]\nMOV b0_1,A\nMOV A,_x[3]\nMOV b0_1[1],A\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.tree, c.nt, b0), c.text) << c.what;
}

TEST_F(EmitTest, ComputedNodePrintsItsRegister) {
    CcNode* p = N(MakeOp(kCNST, kTcU, 1), Sym("7", 7));
    LabelTree(p);
    p->syms[2] = Sym("b3_2");
    // Set by hand, as if the node's code had been printed: from here a register rule gives the
    // register's name, not the code that loads it.
    p->flags |= kNodeEmitted;
    EXPECT_EQ(ExpandTemplate(p, Nt("reg")), "b3_2");
    EXPECT_EQ(ExpandTemplate(p, Nt("reg"), kModeHigh), "b3_2[1]");
    EXPECT_EQ(ExpandTemplate(p, Nt("reg"), kModeAddress), "OFFSET b3_2");
    // An operand rule is printed through its template all the same.
    EXPECT_EQ(ExpandTemplate(p, Nt("con")), "07h");
}

// The negating and bias selectors print their byte as a number of symbol operands ("%-L0" the
// low byte of -v, "%-H0" its byte 1, "%~L0" the low byte with bit 7 inverted); a constant's own
// text (%C) is its plain low byte in those modes, and a computed register its name. "%-" before
// anything else prints nothing and takes that character.
TEST_F(EmitTest, NegatingAndBiasSelectors) {
    // Worked for -300, which is 0FED4h: its negative is 012Ch, giving 2c and 01; inverting bit 7
    // turns d4 into 54 and fe into 7e. In the last group "%-" consumes the x, so just the 0 is
    // left.
    const char* text = "%-L0 %-H0 %~L0 %~H0 %~0 %L0 %-x0|\n";
    CcNode* sym = N(MakeOp(kADDRL, kTcP, 2), Sym("-300", -300));
    LabelTree(sym);
    EXPECT_EQ(ExpandTemplateText(sym, Nt("reg2"), text), "02cH 01H 054H 07eH 054 0d4h 0|\n");
    CcNode* con = N(MakeOp(kCNST, kTcU, 1), Sym("133", 0x85));
    LabelTree(con);
    // For a constant only the plain "%~0" inverts the bit, 85h becoming 05h.
    EXPECT_EQ(ExpandTemplateText(con, Nt("reg"), "%-L0 %-H0 %~L0 %~0\n"), "085h 085h 085h 05h\n");
    con->syms[2] = Sym("b3_2");
    con->flags |= kNodeEmitted;
    for (int mode : {kModeNegLow, kModeNegHigh, kModeFlipLowHex}) EXPECT_EQ(ExpandTemplate(con, Nt("reg"), mode), "b3_2");
}

TEST_F(EmitTest, ScratchMarksAndSpecialForms) {
    // Emission() is shared by the whole process, so it is reset here and again at the end, or the
    // hook below would stay in force for later tests.
    Emission() = EmitState{};
    // Prints the number of the special form in place of its code, which shows that the caddr
    // template asks for form 20.
    Emission().special = [](CcNode*, int32_t code, std::string& out) { out += "<" + std::to_string(code) + ">"; };
    CcNode* rom = N(MakeOp(kADDRC, kTcP, 1), Sym("_t"));
    EXPECT_EQ(Text(rom, "caddr", nullptr), "<20>");
    CcNode* xcp = N(MakeOp(kINDIR, kTcP, 2), nullptr, N(MakeOp(kADDRX, kTcP, 2), Sym("_x")));
    LabelTree(xcp);
    EXPECT_EQ(RuleOf(xcp->state, Nt("xaddr")), 4308);
    EXPECT_EQ(ExpandTemplate(xcp, Nt("xaddr")), "MOV A,_x\nMOV [07H],A\nMOV A,_x[1]\nMOV RH,A\n");
    EXPECT_EQ(Emission().scratchCount, 1);
    EXPECT_FALSE(Emission().wideScratch);
    Emission() = EmitState{};
}

TEST_F(EmitTest, SpecialSequences) {
    // Without the hook of the previous test, the same caddr rule prints its real sequence.
    Emission() = EmitState{};
    CcSymbol* t = Sym("_t");
    // The index in the symbol is one higher than the one printed: 4 gives 3, 1 gives 0 and so a
    // CLR, and 0x123 gives 0x122, split into 34 and 1.
    t->romindex = 4;
    EXPECT_EQ(Text(N(MakeOp(kADDRC, kTcP, 1), t), "caddr", nullptr), "MOV A,3\n");
    const struct {
        int32_t romindex;
        const char* text;
    } tables[] = {{1, "CLR [07H]\nCLR [05h]\n"}, {9, "MOV A,8\nMOV [07H],A\nCLR [05h]\n"},
                  {0x123, "MOV A,34\nMOV [07H],A\nMOV A,1\n"}};
    for (const auto& c : tables) {
        CcSymbol* x = Sym("_x");
        x->romindex = c.romindex;
        EXPECT_EQ(Text(N(MakeOp(kADDRX, kTcP, 2), x), "xaddr", nullptr), c.text);
    }
    // Still 1 after three table addresses, so the count does not rise with each expansion.
    EXPECT_EQ(Emission().scratchCount, 1);
    // A sign extension into the same register copies nothing; into another it copies first.
    CcNode* src = N(MakeOp(kINDIR, kTcI, 1), nullptr);
    src->syms[2] = Sym("b1_1");
    CcNode* cv = N(MakeOp(kCVI, kTcI, 2), nullptr, src);
    cv->syms[2] = Sym("b2_1");
    std::string out;
    // The high byte is cleared, and SET makes it FFh unless SZ finds bit 7 clear and skips it: 85h
    // becomes FF85h, 05h becomes 0005h.
    EmitSpecialSequence(cv, 200, out);
    EXPECT_EQ(out, "MOV A,b1_1\nMOV b2_1,A\nCLR b2_1[1]\nSZ [05H].7\nSET b2_1[1]\n");
    out.clear();
    // With one register for both, nothing is loaded into A, so the sign is tested in b1_1 itself.
    cv->syms[2] = src->syms[2];
    EmitSpecialSequence(cv, 200, out);
    EXPECT_EQ(out, "CLR b1_1[1]\nSZ b1_1.7\nSET b1_1[1]\n");
    out.clear();
    EmitSpecialSequence(cv, -1, out);  // "#": the value is already in the register variable
    // A number with no sequence adds nothing either; as out is only appended to, the one check
    // below covers both calls.
    EmitSpecialSequence(cv, 99, out);
    EXPECT_EQ(out, "");
    Emission() = EmitState{};
}

TEST_F(EmitTest, NoRuleEndsTheCompilation) {
    kcctest::FrontEnd fe("x\n");
    CcNode* p = N(MakeOp(kADDRG, kTcP, 2), Sym("_g"));
    // Labelling accepts a tree that has no cover for the wanted nonterminal; the abort comes only
    // when its template is expanded.
    LabelTree(p);
    EXPECT_THROW(ExpandTemplate(p, Nt("adrl")), RunAbort);
    EXPECT_NE(fe.Messages().find("C6003"), std::string::npos) << fe.Messages();
}

} // namespace
