// kcc1a's template expander: operand forms, constants, the delay table, the special sequences and
// templates expanded over labelled trees.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "kcc/dag.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/program.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "kcc/types.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::kcc1a;

int Op(const std::string& name) {
    for (int32_t i = 0; i < AcceptedFormCount(); ++i)
        if (FormName(AcceptedForm(i)) == name) return AcceptedForm(i);
    ADD_FAILURE() << "no operator " << name;
    return 0;
}

class Kcc1aEmitTest : public ::testing::Test {
public:
    Kcc1aEmitTest() {
        ResetEmission();
        ResetProgram();
    }
    ~Kcc1aEmitTest() override {
        Deallocate(kFuncArena);
        ResetEmission();
        ResetProgram();
        Pragmas().functions.clear();
    }

    CcSymbol* Sym(const char* asmname, int32_t value = 0, const char* name = nullptr) {
        CcSymbol* s = &syms_.emplace_back();
        s->asmname = asmname;
        s->name = name;
        s->value.i = value;
        return s;
    }
    CcNode* Leaf(const std::string& op, CcSymbol* s) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        n->syms[0] = s;
        return n;
    }
    CcNode* Const(const std::string& op, int32_t value) {
        return Leaf(op, Sym(FormatDecimal(value), value));
    }
    CcNode* Unary(const std::string& op, CcNode* kid, CcSymbol* reg = nullptr) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        n->kids[0] = kid;
        n->syms[2] = reg;
        return n;
    }
    CcNode* Binary(const std::string& op, CcNode* left, CcNode* right, CcSymbol* reg = nullptr) {
        CcNode* n = Unary(op, left, reg);
        n->kids[1] = right;
        return n;
    }
    CcNode* Read(const std::string& op, const char* name) { return Unary(op, Leaf("ADDRGP1", Sym(name))); }
    CcNode* RegisterRead(const std::string& op, CcSymbol* reg) {
        CcNode* var = Leaf("VREGP", Sym("t"));
        return Unary(op, var, reg);
    }
    // The text of the tree's rule for the goal, after labelling.
    std::string Expand(CcNode* p, const char* goal) {
        LabelTree(p);
        std::string out;
        ExpandTemplate(p, NonterminalNumber(goal), kFormPlain, out);
        return out;
    }
    const char* FormatDecimal(int32_t v) {
        texts_.push_back(std::to_string(v));
        return texts_.back().c_str();
    }

    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
    std::deque<std::string> texts_;
};

TEST_F(Kcc1aEmitTest, SymbolOperandForms) {
    PlacedFunction tick;
    tick.name = "tick";
    tick.address = 0x123;
    tick.placement = 4;
    Pragmas().functions = {tick};
    struct Case {
        const char* name;
        int32_t value;
        int form;
        const char* text;
    };
    const Case cases[] = {
        {"_buf[2]", 0, kFormHigh, "_buf[3]"},
        {"_buf[-1]", 0, kFormHigh, "_buf[0]"},
        {"_x", 0, kFormHigh, "_x[1]"},
        {"b3_7", 0, kFormHigh, "b3_7[1]"},
        {"4660", 0x1234, kFormHigh, "012h"},
        {"4660", 0x1234, kFormLow, "034h"},
        {"-2", -2, kFormHigh, "0ffh"},
        {"_x", 0, kFormLow, "_x"},
        {"_buf[-1]", 0, kFormAddress, "OFFSET _buf\nADD A,-1"},
        {"_buf[2]", 0, kFormAddress, "OFFSET _buf[2]"},
        {"_x", 0, kFormAddress, "OFFSET _x"},
        {"_tick", 0, kFormPlain, "0123H"},
        {"_tock", 0, kFormPlain, "_tock"},
        {"255", 255, kFormSignFlipped, "07f"},
        {"1", 1, kFormNegatedLow, "0ffH"},
        {"1", 1, kFormNegatedHigh, "0ffH"},
        {"256", 256, kFormNegatedHigh, "0ffH"},
        {"18", 0x12, kFormFlippedLow, "092H"},
        {"4660", 0x1234, kFormFlippedHigh, "092H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " form " + std::to_string(c.form));
        EXPECT_EQ(SymbolOperand(Sym(c.name, c.value), c.form), c.text);
    }
    EXPECT_EQ(SymbolOperand(nullptr, kFormPlain), "NULL");
    // The predefined bit names spell their register and bit.
    CcSymbol* bit = Sym("_0a_3", 0, "_0a_3");
    EXPECT_EQ(SymbolOperand(bit, kFormBitRegister), "[00aH]");
    EXPECT_EQ(SymbolOperand(bit, kFormBitNumber), "3");
}

TEST_F(Kcc1aEmitTest, ConstantForms) {
    struct Case {
        int32_t value;
        int form;
        const char* text;
    };
    const Case cases[] = {
        {0xFF, kFormSignFlipped, "07fh"}, {0x1234, kFormHigh, "012h"}, {0x1234, kFormFlippedHigh, "092h"},
        {0x1234, kFormPlain, "034h"},     {0x1234, kFormLow, "034h"},  {0x1234, kFormNegatedLow, "034h"},
        {0x1234, kFormAddress, "034h"},   {-1, kFormHigh, "0ffh"},     {0, kFormPlain, "00h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " form " + std::to_string(c.form));
        EXPECT_EQ(ConstantOperand(Sym("x", c.value), c.form), c.text);
    }
    // A const-qualified constant's value is the number its name spells.
    CcType qualified;
    qualified.op = kTyConst;
    CcSymbol* c = Sym("300", 7);
    c->type = &qualified;
    EXPECT_EQ(ConstantOperand(c, kFormPlain), "02ch");
    EXPECT_EQ(ConstantOperand(c, kFormHigh), "01h");
}

TEST_F(Kcc1aEmitTest, DelayTable) {
    kcctest::FrontEnd fe("x\n");
    struct Case {
        uint32_t n;
        const char* text;
        bool shortFlag, medium, longFlag;
    };
    const Case cases[] = {
        {0, "JMP $\n", false, false, false},
        {1, "NOP\n", false, false, false},
        {4, "CALL __DELAY0\n", true, false, false},
        {5, "CALL __DELAY1\n", true, false, false},
        {7, "CALL __DELAY3\n", true, false, false},
        {8, "MOV A,01H\nCALL __DELAYX0\n", false, true, false},
        {1027, "MOV A,0FFH\nCALL __DELAYX3\n", false, true, false},
        {1028, "MOV A,0\nCALL __DELAYX0\n", false, true, false},
        {1034, "MOV A,0\nCALL __DELAYX6\n", false, true, false},
        {1035, "MOV A,01H\nMOV RH,A\nMOV A,01H\nCALL __DELAYY0\n", false, false, true},
        {2059, "MOV A,01H\nMOV RH,A\nMOV A,00H\nCALL __DELAYY4\n", false, false, true},
        {65535, "MOV A,03FH\nMOV RH,A\nMOV A,0DFH\nCALL __DELAYY0\n", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ResetEmission();
        EXPECT_EQ(DelaySequence(c.n), c.text);
        EXPECT_EQ(Emission().shortDelay, c.shortFlag);
        EXPECT_EQ(Emission().mediumDelay, c.medium);
        EXPECT_EQ(Emission().longDelay, c.longFlag);
    }
    // Two and three cycles jump over a label of their own.
    const std::string two = DelaySequence(2), three = DelaySequence(3);
    ASSERT_EQ(two.rfind("JMP L", 0), 0u);
    const std::string label = two.substr(5, two.find('\n') - 5);
    EXPECT_EQ(two, "JMP L" + label + "\nL" + label + ":\n");
    EXPECT_NE(three.substr(0, three.find('\n')), "JMP L" + label);
    EXPECT_EQ(three.substr(three.size() - 4), "NOP\n");
}

TEST_F(Kcc1aEmitTest, TemplatesOverLabelledTrees) {
    kcctest::FrontEnd fe("x\n");
    CcSymbol* r = Sym("b0_1");
    // reg: ADDI1(rcml,rcml)
    EXPECT_EQ(Expand(Binary("ADDI1", Read("INDIRI1", "_a"), Read("INDIRI1", "_buf[2]"), r), "reg"),
              "MOV A,_a\nADD A,_buf[2]\nMOV b0_1,A\n");
    // reg2: ADDI2(r2ml,rc2ml): the high bytes of an element and of a constant.
    EXPECT_EQ(Expand(Binary("ADDI2", Read("INDIRI2", "_buf[2]"), Const("CNSTI2", 0x1234), r), "reg2"),
              "MOV A,034h\nADD A,_buf[2]\nMOV b0_1,A\nMOV A,012h\nADC A,_buf[3]\nMOV b0_1[1],A\n");
    // preg: ADDP1(rcml,adrl) adds an address below an array's start in two steps.
    EXPECT_EQ(Expand(Binary("ADDP1", Read("INDIRI1", "_i"), Leaf("ADDRGP1", Sym("_buf[-1]")), r), "preg"),
              "MOV A,_i\nADD A,OFFSET _buf\nADD A,-1\nMOV b0_1,A\n");
    // An instruction node already written is named by its register, high byte and all.
    CcNode* wide = Unary("CVUI2", Read("INDIRU1", "_u"), Sym("b2_1"));
    CcNode* sum = Binary("SUBI2", wide, Read("INDIRI2", "_w"), r);
    LabelTree(sum);
    wide->flags |= kNodeEmitted;
    std::string out;
    ExpandTemplate(sum, NonterminalNumber("reg2"), kFormPlain, out);
    EXPECT_EQ(out, "MOV A,b2_1\nSUB A,_w\nMOV b0_1,A\nMOV A,b2_1[1]\nSBC A,_w[1]\nMOV b0_1[1],A\n");
    // A run-time routine's scratch bytes are counted from its prefix.
    EXPECT_EQ(Expand(Binary("MULI1", Read("INDIRI1", "_a"), Const("CNSTI1", 3), r), "reg"),
              "MOV A,03h\nMOV T2,A\nMOV A,_a\nCALL MULI\nMOV b0_1,A\n");
    EXPECT_EQ(Emission().temporaries, 4);
}

TEST_F(Kcc1aEmitTest, LabelsOfLoops) {
    kcctest::FrontEnd fe("x\n");
    CcSymbol* r = Sym("b0_1");
    auto shift = [&] {
        CcNode* n = Binary("RSHU1", RegisterRead("INDIRU1", r), Read("INDIRU1", "_n"), r);
        return Expand(n, "reg");
    };
    const std::string first = shift(), second = shift();
    const int32_t a = Emission().currentLabel;
    EXPECT_EQ(second, "SZA _n\nJMP sha" + std::to_string(a) + "\nJMP shb" + std::to_string(a) + "\nsha" +
                          std::to_string(a) + ":\nCLR [0AH].0\nRRC b0_1\nSDZ [05H]\nJMP sha" + std::to_string(a) +
                          "\nshb" + std::to_string(a) + ":\n");
    EXPECT_NE(first, second);
}

TEST_F(Kcc1aEmitTest, SpecialSequences) {
    kcctest::FrontEnd fe("x\n");
    CcSymbol* r = Sym("b0_1");
    CcSymbol* other = Sym("b1_1");
    struct Case {
        const char* op;
        bool same;
        const char* goal;
        const char* text;
    };
    const Case cases[] = {
        {"CVII2", false, "reg2", "MOV A,b1_1\nMOV b0_1,A\nCLR b0_1[1]\nSZ [05H].7\nSET b0_1[1]\n"},
        {"CVII2", true, "reg2", "CLR b0_1[1]\nSZ b0_1.7\nSET b0_1[1]\n"},
        {"CVUU2", false, "reg2", "MOV A,b1_1\nMOV b0_1,A\nCLR b0_1[1]\n"},
        {"CVUI2", true, "reg2", "CLR b0_1[1]\n"},
        {"LOADU1", false, "reg", "MOV A,b1_1\nMOV b0_1,A\n"},
        {"LOADI1", true, "reg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.same ? " in place" : ""));
        CcNode* kid = RegisterRead("INDIRU1", c.same ? r : other);
        EXPECT_EQ(Expand(Unary(c.op, kid, r), c.goal), c.text);
    }
    CcNode* pair = RegisterRead("INDIRU2", other);
    EXPECT_EQ(Expand(Unary("LOADU2", pair, r), "reg2"), "MOV A,b1_1\nMOV b0_1,A\nMOV A,b1_1[1]\nMOV b0_1[1],A\n");
}

// The scan of an interrupt routine writes nothing and draws no label; it records the pointer
// register and the scratch bytes the templates use, below instruction nodes not yet written.
TEST_F(Kcc1aEmitTest, ScanRecordsTheContextUsed) {
    kcctest::FrontEnd fe("x\n");
    CcSymbol* r = Sym("b0_1");
    auto tree = [&](CcNode** product) {
        CcNode* through = Unary("INDIRI1", Unary("INDIRP1", Leaf("ADDRGP1", Sym("_p"))), Sym("b1_1"));
        *product = Binary("MULI1", through, Read("INDIRI1", "_b"), Sym("b2_1"));
        CcNode* n = Binary("ADDI1", Read("INDIRI1", "_a"), *product, r);
        LabelTree(n);
        return n;
    };
    CcNode* product = nullptr;
    CcNode* n = tree(&product);
    Emission().scanMode = true;
    std::string out;
    ExpandTemplate(n, NonterminalNumber("reg"), kFormPlain, out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(Emission().routineScan.pointer0Used);
    EXPECT_FALSE(Emission().routineScan.pointer1Used);
    EXPECT_EQ(Emission().routineScan.temporaries, 4);
    EXPECT_TRUE(Program().pointer0Used);
    EXPECT_EQ(Program().interruptTemporaries, 4);

    // A loop's label is drawn only when the template is written.
    const int32_t label = Emission().currentLabel;
    CcNode* loop = Binary("RSHU1", RegisterRead("INDIRU1", r), Read("INDIRU1", "_n"), r);
    LabelTree(loop);
    ScanTemplate(loop, NonterminalNumber("reg"), kFormPlain);
    EXPECT_EQ(Emission().currentLabel, label);

    // Below an instruction already written nothing is scanned again; its own prefix still counts.
    ResetEmission();
    ResetProgram();
    n = tree(&product);
    product->flags |= kNodeEmitted;
    ScanTemplate(n, NonterminalNumber("reg"), kFormPlain);
    EXPECT_EQ(Emission().routineScan.temporaries, 4);
    EXPECT_FALSE(Emission().routineScan.pointer0Used);
}

// A tree no rule derives for the goal ends the compilation with the internal error.
TEST_F(Kcc1aEmitTest, NoRuleEndsTheCompilation) {
    kcctest::FrontEnd fe("x\n");
    CcNode* n = Const("CNSTI1", 1);
    LabelTree(n);
    std::string out;
    EXPECT_THROW(ExpandTemplate(n, NonterminalNumber("preg"), kFormPlain, out), RunAbort);
    EXPECT_NE(fe.Messages().find("function not supported yet"), std::string::npos) << fe.Messages();
}

} // namespace
