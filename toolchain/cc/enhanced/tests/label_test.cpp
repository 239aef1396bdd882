// The labeller's cost choices on the operand classes, the rule lookup and the kids operation.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>
#include <map>
#include <string>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::enhanced;

// Zero is the number of no nonterminal, so a mistyped name in a table is reported here and 0 is
// returned. ADD_FAILURE does not end the test: the caller goes on with the 0, and its own check
// may then fail as well.
int Nt(const std::string& name) {
    const int nt = NonterminalNumber(name.c_str());
    if (!nt) ADD_FAILURE() << "no nonterminal " << name;
    return nt;
}

// The grammar's own operator names are searched first, up to the null entry that ends the list,
// then the names of the selector's forms. A test can therefore build a node whose operator no
// pattern names. An unknown name fails the test and gives 0, which is no selector form.
int Op(const char* name) {
    for (int i = 0; kOperatorNames[i]; ++i)
        if (name == std::string(kOperatorNames[i])) return OperatorCode(i);
    for (int32_t i = 0; i < SelectorFormCount(); ++i)
        if (OpName(SelectorForm(i)) == name) return SelectorForm(i);
    ADD_FAILURE() << "no operator " << name;
    return 0;
}

// Builds small operator trees by hand and labels them without a front end. The helpers are public
// because the case tables hold functions that take a LabelTest&, and a test's derived class could
// not reach protected members through a reference to the base.
class LabelTest : public ::testing::Test {
public:
    // Runs once per test, since gtest makes a new fixture for each. What the cases of one test put
    // in the function arena stays until the whole table has run.
    ~LabelTest() override { Deallocate(kFuncArena); }

    // One argument serves as constant and as offset: 200 is the value of a CNSTU1, -3 the offset
    // of an ADDRLP2. Unsigned constants go in as their signed 32-bit pattern, so a CNSTU4 of all
    // ones is written -1. Each call makes a symbol of its own, so two leaves with the same
    // operator stand for two different variables; a test that needs the same variable twice must
    // replace syms[0].
    CcNode* Leaf(const char* op, int32_t value = 0) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        CcSymbol* s = &syms_.emplace_back();
        s->value.i = value;
        s->value.d = value;
        s->offset = value;
        n->syms[0] = s;
        return n;
    }
    // No symbol is attached here. A test about registers sets syms[2] itself, and must do so
    // before labelling.
    CcNode* Unary(const char* op, CcNode* kid) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        n->kids[0] = kid;
        return n;
    }
    CcNode* Binary(const char* op, CcNode* left, CcNode* right) {
        CcNode* n = Unary(op, left);
        n->kids[1] = right;
        return n;
    }
    // Labels the tree; "nt=cost/rule" for every nonterminal it derives.
    std::map<std::string, std::string> Derived(CcNode* p) {
        LabelTree(p);
        std::map<std::string, std::string> out;
        // Number 0 is no nonterminal, so the loop starts at 1. Those at kNoCover stay out of the
        // map, which lets a caller read a missing key as "not derivable". The rule shown is the
        // grammar's own number, as RuleOf returns it from the node's state.
        for (int nt = 1; nt <= kNonterminals; ++nt)
            if (StateOf(p)->cost[nt] != kNoCover)
                out[kNonterminalNames[nt]] =
                    std::to_string(StateOf(p)->cost[nt]) + "/" + std::to_string(RuleOf(p->state, nt));
        return out;
    }

    // Nodes and symbols point at each other, and a deque leaves its elements in place when it
    // grows at the end. A vector would move them and leave kids and syms dangling.
    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
};

// A CNSTU1 of 0: base rules 2, 223, 237, 271, then the closures.
TEST_F(LabelTest, ConstantZeroFullState) {
    // The chains can be followed by number. con0 at 0 gives reg by 350, reg2 by 352 and reg4 by
    // 367, each at 2. From reg, rule 278 gives stmt at 2 and 344 gives rml at 3. From reg2, 362
    // gives r2ml at 3 and 358 gives rc2 at 4. con_u1 at 0 gives rcml by 346, and that gives rcxml
    // by 382, both still at 0.
    const std::map<std::string, std::string> want = {
        {"con0", "0/2"},    {"con_u1", "0/223"}, {"conx", "0/271"},  {"rcml", "0/346"},  {"rcxml", "0/382"},
        {"con", "1/237"},   {"cml", "1/348"},    {"rc", "1/339"},    {"reg", "2/350"},   {"reg2", "2/352"},
        {"reg4", "2/367"},  {"r4ml", "2/377"},   {"rc4ml", "2/379"}, {"rb", "2/393"},    {"stmt", "2/278"},
        {"r2ml", "3/362"},  {"rc2ml", "3/363"},  {"rml", "3/344"},   {"rc2", "4/358"},
    };
    // The whole map is compared, so a nonterminal that becomes derivable without being listed
    // fails the test too.
    EXPECT_EQ(Derived(Leaf("CNSTU1", 0)), want);
}

// The tree is a function, not a node, because it has to be built from the nodes of the fixture
// that is running.
struct ClassCase {
    const char* what;
    std::function<CcNode*(LabelTest&)> tree;
    // A partial list: nonterminals the tree derives beyond these are not reported, so a class that
    // must stay out has to be named in lacks.
    std::map<std::string, std::string> has;  // nonterminal -> "cost/rule"
    std::vector<std::string> lacks;
};

TEST_F(LabelTest, OperandClasses) {
    // Locals show the price of the general classes. An ADDRLP2 is adrl at 0 but addr only at 5, so
    // reg2 comes from adrl by 355 at 2; by way of addr, rule 356 would bring it to 7. A global is
    // addr at 0 and takes 356 at 2. The same extra 5 appears in mem, gml2 and ap. Type counts as
    // well as value: 200 is con_u1 as a CNSTU1 but not as a CNSTI1.
    const ClassCase cases[] = {
        {"CNSTI1 200", [](LabelTest& t) { return t.Leaf("CNSTI1", 200); },
         {{"con", "1/236"}, {"conx", "0/270"}}, {"con_u1"}},
        {"CNSTU1 200", [](LabelTest& t) { return t.Leaf("CNSTU1", 200); },
         {{"con_u1", "0/223"}}, {}},
        {"CNSTI1 255", [](LabelTest& t) { return t.Leaf("CNSTI1", 255); },
         {{"c1_ff", "0/79"}}, {}},
        {"CNSTI1 -1", [](LabelTest& t) { return t.Leaf("CNSTI1", -1); },
         {{"c1_ff", "0/82"}}, {"con_u1"}},
        {"CNSTI2 255", [](LabelTest& t) { return t.Leaf("CNSTI2", 255); },
         {{"c1_ff", "0/81"}, {"c2_00ff", "0/211"}}, {}},
        {"CNSTI2 4", [](LabelTest& t) { return t.Leaf("CNSTI2", 4); },
         {{"c1_04", "0/14"}}, {}},
        {"CNSTI2 2", [](LabelTest& t) { return t.Leaf("CNSTI2", 2); }, {}, {"c1_02"}},
        {"CNSTU4 all ones", [](LabelTest& t) { return t.Leaf("CNSTU4", -1); },
         {{"c4_ffff", "0/219"}}, {"c2_ffff"}},
        {"CNSTU4 65535", [](LabelTest& t) { return t.Leaf("CNSTU4", 65535); },
         {{"c2_ffff", "0/217"}}, {"c4_ffff"}},
        {"CNSTI2 -1 (twin 220 never chosen)",
         [](LabelTest& t) { return t.Leaf("CNSTI2", -1); }, {{"c2_ffff", "0/213"}}, {}},
        {"LOADT1 of a byte constant",
         [](LabelTest& t) {
             auto& c = t;
             return c.Unary("LOADT1", c.Leaf("CNSTU1", 5));
         },
         {{"con1", "1/241"}}, {"con0"}},
        {"LOADT1 of 0",
         [](LabelTest& t) {
             auto& c = t;
             return c.Unary("LOADT1", c.Leaf("CNSTU1", 0));
         },
         {{"con0", "0/239"}, {"con1", "1/241"}}, {}},
        {"LOADU1 of 0 (twin 244 never chosen)",
         [](LabelTest& t) {
             auto& c = t;
             return c.Unary("LOADU1", c.Leaf("CNSTU1", 0));
         },
         {{"con0", "0/177"}}, {}},
        {"CVII2 of a mask keeps its class",
         [](LabelTest& t) {
             auto& c = t;
             return c.Unary("CVII2", c.Leaf("CNSTI1", 128));
         },
         {{"c1_80", "0/104"}}, {}},
        {"ADDRLP2", [](LabelTest& t) { return t.Leaf("ADDRLP2"); },
         {{"adrl", "0/280"}, {"addr", "5/284"}, {"ma", "5/335"}, {"reg2", "2/355"}}, {}},
        {"ADDRGP2", [](LabelTest& t) { return t.Leaf("ADDRGP2"); },
         {{"addr", "0/286"}, {"reg2", "2/356"}, {"reg4", "2/373"}}, {"adrl"}},
        {"ADDRFP2", [](LabelTest& t) { return t.Leaf("ADDRFP2"); },
         {{"adrl", "0/281"}}, {"addr"}},
        {"ADDRSP2", [](LabelTest& t) { return t.Leaf("ADDRSP2"); },
         {{"adrs", "0/283"}, {"adrl", "5/282"}}, {"addr"}},
        {"ADDRCP1", [](LabelTest& t) { return t.Leaf("ADDRCP1"); },
         {{"cpp", "0/660"}, {"cp1", "0/661"}, {"cp", "0/663"}, {"caddr", "0/786"}}, {}},
        {"ADDRCB2", [](LabelTest& t) { return t.Leaf("ADDRCB2"); },
         {{"cts", "0/655"}, {"cp", "0/658"}}, {}},
        {"ADDRMP2", [](LabelTest& t) { return t.Leaf("ADDRMP2"); },
         {{"mcp", "0/993"}, {"adrlm", "0/994"}, {"addrm", "0/995"}, {"maddr", "0/996"}}, {}},
        {"INDIRI2 of a local",
         [](LabelTest& t) {
             auto& c = t;
             return c.Unary("INDIRI2", c.Leaf("ADDRLP2"));
         },
         {{"meml", "0/313"}, {"ml2", "0/322"}, {"mem", "5/306"}, {"gml2", "5/926"}, {"r2ml", "0/359"}}, {}},
        {"INDIRP2 of a global",
         [](LabelTest& t) {
             auto& c = t;
             // A chain in three steps: ptr at 0 by 319, preg2 from it by 3754 at no cost, then
             // ppreg2 from preg2 by 394 at 1.
             return c.Unary("INDIRP2", c.Leaf("ADDRGP2"));
         },
         {{"ptr", "0/319"}, {"preg2", "0/3754"}, {"ppreg2", "1/394"}}, {"ptr1"}},
        {"byte through a local pointer",
         [](LabelTest& t) {
             auto& c = t;
             // The inner INDIRP2 fetches the pointer kept in the local, the outer INDIRU1 the byte
             // it points to.
             return c.Unary("INDIRU1", c.Unary("INDIRP2", c.Leaf("ADDRLP2")));
         },
         {{"apl", "0/327"}, {"ap", "5/331"}}, {}},
        {"narrowing LOADU1 of a 2-byte local",
         [](LabelTest& t) {
             auto& c = t;
             // Rule 338 takes the narrowed read as a one-byte operand, ml1. The chain rules 341
             // and 347 carry it on to rml and rcml without adding cost.
             return c.Unary("LOADU1", c.Unary("INDIRU2", c.Leaf("ADDRLP2")));
         },
         {{"ml1", "0/338"}, {"rml", "0/341"}, {"rcml", "0/347"}}, {}},
        {"INDIRF4 of a global",
         [](LabelTest& t) {
             auto& c = t;
             return c.Unary("INDIRF4", c.Leaf("ADDRGP2"));
         },
         {{"mem", "0/310"}, {"ma", "1/336"}, {"memlf", "2/386"}}, {}},  // memlf only through a load
        {"pointer read from an ADDRMP2 object",
         [](LabelTest& t) {
             auto& c = t;
             // Rules 1023, 1006 and 1005 all start from ptr1b and 1024 starts from ptr2b, so the
             // pointer read must match both classes for the four results to appear.
             return c.Unary("INDIRP2", c.Leaf("ADDRMP2"));
         },
         {{"ppreg1b", "0/1023"}, {"preg2b", "0/1006"}, {"preg1b", "0/1005"}, {"ppreg2b", "0/1024"}}, {}},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = Derived(c.tree(*this));
        for (const auto& [nt, want] : c.has) {
            auto it = got.find(nt);
            // Looking the name up with find keeps "not derived" apart from "derived by another
            // rule"; indexing the map would add an empty entry and blur the two.
            if (it == got.end()) ADD_FAILURE() << "no " << nt;
            else EXPECT_EQ(it->second, want) << nt;
        }
        for (const std::string& nt : c.lacks) EXPECT_EQ(got.count(nt), 0u) << nt;
    }
}

// The cheapest cover of loads, conversions, stores, byte arithmetic and compares: which rule wins
// among those that match, by cost and then by number.
TEST_F(LabelTest, InstructionRuleChoices) {
    // The goal is part of the case, since one labelling holds a winner for each nonterminal: the
    // sum of two locals is rule 2811 as reg and 4092 as reg1.
    struct Case {
        const char* what;
        std::function<CcNode*(LabelTest&)> tree;
        const char* goal;
        int32_t rule;
    };
    // A register variable's read: its value is in a register at no cost.
    auto vreg = [](LabelTest& t, const char* indir) { return t.Unary(indir, t.Leaf("VREGP")); };
    // Every call makes a new address leaf, so two uses in one tree are two separate locals. That
    // keeps rules for updating a variable in place out of these cases.
    auto local = [](LabelTest& t, const char* indir) { return t.Unary(indir, t.Leaf("ADDRLP2")); };
    auto global = [](LabelTest& t, const char* indir) { return t.Unary(indir, t.Leaf("ADDRGP2")); };
    // Neighbouring rows differ in one property that moves the choice. Stored to a 2-byte global,
    // 200 fits in a byte and takes rule 500 in its unsigned store, while 300 does not fit and
    // takes 526. An unsigned local against a global is 2713 with LTU1, and the operands the other
    // way round with GEU1 are 2720.
    const Case cases[] = {
        {"byte of a local into a register", [&](LabelTest& t) { return local(t, "INDIRI1"); }, "reg", 3732},
        {"byte of a global into a register", [&](LabelTest& t) { return global(t, "INDIRU1"); }, "reg", 3737},
        {"float to byte takes 955, never its twin 3687",
         [&](LabelTest& t) { return t.Unary("CVFI1", vreg(t, "INDIRF4")); }, "reg", 955},
        {"sign extension of a local byte", [&](LabelTest& t) { return t.Unary("CVII2", local(t, "INDIRI1")); },
         "reg2", 887},
        {"4-byte widening of a global byte costs nothing extra",
         [&](LabelTest& t) { return t.Unary("CVII4", global(t, "INDIRI1")); }, "reg4", 928},
        {"bit of a 2-byte local", [&](LabelTest& t) { return t.Unary("LOADT1", local(t, "INDIRU2")); }, "reg", 972},
        {"0 into a 4-byte local",
         [](LabelTest& t) { return t.Binary("ASGNI4", t.Leaf("ADDRLP2"), t.Leaf("CNSTI4", 0)); }, "stmt", 473},
        {"200 into an unsigned 2-byte global",
         [](LabelTest& t) { return t.Binary("ASGNU2", t.Leaf("ADDRGP2"), t.Leaf("CNSTU2", 200)); }, "stmt", 500},
        {"300 into a 2-byte global",
         [](LabelTest& t) { return t.Binary("ASGNI2", t.Leaf("ADDRGP2"), t.Leaf("CNSTI2", 300)); }, "stmt", 526},
        {"register write",
         [&](LabelTest& t) { return t.Binary("ASGNU1", t.Leaf("VREGP"), local(t, "INDIRU1")); }, "stmt", 440},
        {"sum of two locals", [&](LabelTest& t) { return t.Binary("ADDU1", local(t, "INDIRU1"), local(t, "INDIRU1")); },
         "reg", 2811},
        {"sum of two locals in A",
         [&](LabelTest& t) { return t.Binary("ADDU1", local(t, "INDIRU1"), local(t, "INDIRU1")); }, "reg1", 4092},
        {"local plus one into another register",
         [&](LabelTest& t) { return t.Binary("ADDI1", local(t, "INDIRI1"), t.Leaf("CNSTI1", 1)); }, "reg", 2803},
        // Negative constants are con but not con_u1: con,con and rcml,rcml tie, the lower number wins.
        {"difference of constants in A",
         [](LabelTest& t) { return t.Binary("SUBI1", t.Leaf("CNSTI1", -100), t.Leaf("CNSTI1", -4)); }, "reg1", 4095},
        {"difference of byte constants in A", [](LabelTest& t) { return t.Binary("SUBI1", t.Leaf("CNSTI1", 9), t.Leaf("CNSTI1", 4)); },
         "reg1", 4097},
        {"global minus a local",
         [&](LabelTest& t) { return t.Binary("SUBU1", global(t, "INDIRU1"), local(t, "INDIRU1")); }, "reg", 2825},
        {"local == 0", [&](LabelTest& t) { return t.Binary("EQI1", local(t, "INDIRI1"), t.Leaf("CNSTI1", 0)); },
         "stmt", 2493},
        {"local > 5 signed", [&](LabelTest& t) { return t.Binary("GTI1", local(t, "INDIRI1"), t.Leaf("CNSTI1", 5)); },
         "stmt", 2500},
        {"signed local == 200", [&](LabelTest& t) { return t.Binary("EQI1", local(t, "INDIRI1"), t.Leaf("CNSTU1", 200)); },
         "stmt", 2503},
        {"unsigned local < global",
         [&](LabelTest& t) { return t.Binary("LTU1", local(t, "INDIRU1"), global(t, "INDIRU1")); }, "stmt", 2713},
        {"unsigned global >= local",
         [&](LabelTest& t) { return t.Binary("GEU1", global(t, "INDIRU1"), local(t, "INDIRU1")); }, "stmt", 2720},
        {"unsigned local against a negative constant",
         [&](LabelTest& t) { return t.Binary("LEU1", local(t, "INDIRU1"), t.Leaf("CNSTI1", -3)); }, "stmt", 2706},
        {"zero-extended byte against a byte constant",
         [&](LabelTest& t) { return t.Binary("LTI2", t.Unary("CVUI2", local(t, "INDIRU1")), t.Leaf("CNSTI2", 9)); },
         "stmt", 2476},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CcNode* p = c.tree(*this);
        LabelTree(p);
        // The winner's text goes into the message, so a failure shows which rule took the tree and
        // not just its number.
        EXPECT_EQ(RuleOf(p->state, Nt(c.goal)), c.rule) << kRules[RuleOf(p->state, Nt(c.goal))].string;
    }
}

// In-place rules hold only when the node's register is its left operand's.
TEST_F(LabelTest, InPlaceRulesNeedTheSameRegister) {
    // Two symbols stand for two registers. Only their identity matters here, so they get no names.
    CcSymbol* r = &syms_.emplace_back();
    CcSymbol* other = &syms_.emplace_back();
    struct Case {
        const char* op;
        CcSymbol* reg;
        int32_t rule;
    };
    // Each operator appears twice with the same operands; the result's register alone decides.
    // ADDI1 goes from 2801 to 2803 and SUBU1 from 2821 to 2822 when the result belongs in another
    // register.
    const Case cases[] = {
        {"ADDI1", r, 2801}, {"ADDI1", other, 2803}, {"SUBU1", r, 2821}, {"SUBU1", other, 2822},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.reg == r ? " same" : " other"));
        CcNode* var = Unary(c.op[3] == 'I' ? "INDIRI1" : "INDIRU1", Leaf("VREGP"));
        var->syms[2] = r;
        CcNode* p = Binary(c.op, var, Leaf(c.op[3] == 'I' ? "CNSTI1" : "CNSTU1", 1));
        // Must come before LabelTree: the comparison of registers is made while labelling, and
        // RuleOf only looks up the outcome.
        p->syms[2] = c.reg;
        LabelTree(p);
        EXPECT_EQ(RuleOf(p->state, Nt("reg")), c.rule);
    }
}

// A one-bit mask takes the bit instruction over the general AND and OR stores, which cover the
// same tree at the same cost; an update in place over the copy only when it stores what it reads.
TEST_F(LabelTest, StoreRuleChoices) {
    CcSymbol* x = &syms_.emplace_back();
    CcSymbol* y = &syms_.emplace_back();
    // x and y differ in name as well as in identity, so they are two variables whichever of the
    // two a cost test compares.
    x->name = x->asmname = "x";
    y->name = y->asmname = "y";
    // Puts the shared symbol in place of the one Leaf made. Otherwise the x that is read and the x
    // that is stored would be different variables, and no in-place rule could match.
    auto var = [&](const char* op, CcSymbol* s) {
        CcNode* n = Leaf(op);
        n->syms[0] = s;
        return n;
    };
    // The shape C gives to a byte update such as x |= mask: the byte is read, widened to int by
    // CVUI2, combined with a 2-byte mask, narrowed by LOADU1 and stored. Passing the same symbol
    // as dst and src makes it an update in place.
    auto narrowed = [&](const char* bop, const char* addr, CcSymbol* dst, CcSymbol* src, int mask) {
        CcNode* read = Unary("INDIRU1", var(addr, src));
        return Binary("ASGNU1", var(addr, dst), Unary("LOADU1", Binary(bop, Unary("CVUI2", read), Leaf("CNSTI2", mask))));
    };
    // A 3-byte pointer moved on by one. The address operator selects the rule pair: 4313 and 4314
    // for a local, 4355 and 4356 for a global.
    auto farStep = [&](const char* addr, CcSymbol* dst, CcSymbol* src) {
        return Binary("ASGNP3", var(addr, dst), Binary("ADDP3", Unary("INDIRP3", var(addr, src)), Leaf("CNSTI1", 1)));
    };
    struct Case {
        const char* what;
        std::function<CcNode*()> tree;
        int32_t rule;
    };
    // For OR the mask needs exactly one bit set, for AND exactly one bit clear. 0x80 sets bit 7
    // and 0xF7 clears bit 3, so both take a bit rule; 0xC0 sets two bits and 0xFC clears two, so
    // they fall to 1618 and 1617.
    const Case cases[] = {
        {"x |= 0x80 on a local", [&] { return narrowed("BORI2", "ADDRLP2", x, x, 0x80); }, 1405},
        {"x &= 0xF7 on a local", [&] { return narrowed("BANDI2", "ADDRLP2", x, x, 0xF7); }, 1400},
        {"x &= 0xFE on a global", [&] { return narrowed("BANDI2", "ADDRGP2", x, x, 0xFE); }, 1445},
        {"x |= 0xC0 is two bits: the general OR", [&] { return narrowed("BORI2", "ADDRLP2", x, x, 0xC0); }, 1618},
        {"x &= 0xFC is two bits: the general AND", [&] { return narrowed("BANDI2", "ADDRLP2", x, x, 0xFC); }, 1617},
        {"x = y | 0x80 reads another byte", [&] { return narrowed("BORI2", "ADDRLP2", x, y, 0x80); }, 1621},
        {"x |= 0x80 as a byte operation",
         [&] { return Binary("ASGNU1", var("ADDRLP2", x), Binary("BORU1", Unary("INDIRU1", var("ADDRLP2", x)), Leaf("CNSTU1", 0x80))); }, 1389},
        {"x = x + 1 in place",
         [&] { return Binary("ASGNU1", var("ADDRLP2", x), Binary("ADDU1", Unary("INDIRU1", var("ADDRLP2", x)), Leaf("CNSTU1", 1))); }, 1223},
        {"x = y + 1 from the value",
         [&] { return Binary("ASGNU1", var("ADDRLP2", x), Binary("ADDU1", Unary("INDIRU1", var("ADDRLP2", y)), Leaf("CNSTU1", 1))); }, 1231},
        {"far pointer x = x + 1 in place", [&] { return farStep("ADDRLP2", x, x); }, 4313},
        {"far pointer x = y + 1 from the value", [&] { return farStep("ADDRLP2", x, y); }, 4314},
        {"banked far pointer x = x + 1 in place", [&] { return farStep("ADDRGP2", x, x); }, 4355},
        {"banked far pointer x = y + 1 from the value", [&] { return farStep("ADDRGP2", x, y); }, 4356},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CcNode* p = c.tree();
        LabelTree(p);
        // RuleOf gives 0 when nothing covers the tree as a statement. Rule 0 has no text, hence
        // the separate wording in the message.
        const int32_t got = RuleOf(p->state, Nt("stmt"));
        EXPECT_EQ(got, c.rule) << (got ? kRules[got].string : "no rule");
    }
}

// The result is itself a cost: 0 inside the limits, kNoCover outside, so a failed test rules the
// pattern out. Both limits are included, as -1 in -1..-1 shows. A signed byte of -1 counts as -1
// and not as 255. Frame addresses are tested by their offset, while a global address is refused
// even though its offset 0 lies in 0..0.
TEST_F(LabelTest, RangeTestBounds) {
    EXPECT_EQ(RangeTest(Leaf("CNSTU1", 200), 0, 255), 0);
    EXPECT_EQ(RangeTest(Leaf("CNSTI1", -1), 0, 255), kNoCover);
    EXPECT_EQ(RangeTest(Leaf("CNSTU2", 0xFFFF), 0, 255), kNoCover);
    EXPECT_EQ(RangeTest(Leaf("CNSTU4", -1), -1, -1), 0);
    EXPECT_EQ(RangeTest(Leaf("ADDRLP2", -3), -4, 0), 0);
    EXPECT_EQ(RangeTest(Leaf("ADDRFP2", 9), 0, 8), kNoCover);
    EXPECT_EQ(RangeTest(Leaf("ADDRGP2", 0), 0, 0), kNoCover);
}

TEST_F(LabelTest, RuleLookupAndKids) {
    // 7 is not zero, so con0 does not apply and reg comes from con by rule 351, where a zero would
    // take 350.
    CcNode* cnst = Leaf("CNSTU1", 7);
    LabelTree(cnst);
    EXPECT_EQ(RuleOf(cnst->state, Nt("reg")), 351);
    EXPECT_EQ(RuleOf(cnst->state, Nt("adrl")), 0);
    // A node without a state derives nothing, which is an ordinary answer of 0 and no fault.
    EXPECT_EQ(RuleOf(nullptr, Nt("reg")), 0);
    CcNode* out[3] = {};
    RuleKids(cnst, 351, out);  // a chain rule: the node itself
    EXPECT_EQ(out[0], cnst);
    CcNode* addr = Leaf("ADDRCI2");
    CcNode* load = Unary("LOADU1", Unary("INDIRI1", addr));
    CcNode* none[3] = {};
    // Rule 299 is "con: LOADU1(INDIRI1(cc2))", so its one nonterminal leaf sits two levels below
    // the root and the address is stored, not the INDIRI1. The tree was never labelled: the rule's
    // pattern alone says where the kids are.
    RuleKids(load, 299, out);
    EXPECT_EQ(out[0], addr);
    // A fresh array is used because out already holds pointers; a null left in it proves that
    // nothing was written.
    RuleKids(cnst, 1, none);  // no nonterminal leaf: nothing stored
    EXPECT_EQ(none[0], nullptr);
}

TEST_F(LabelTest, FatalFaults) {
    // The lowest number without a rule (past the table once the grammar is complete).
    int32_t absent = kMaxRule + 1;
    // Counting down makes the last assignment the lowest gap.
    for (int32_t r = kMaxRule; r >= 1; --r)
        if (!kRules[r].string) absent = r;
    // The routine's name and the internal error reach the user (an operator no rule takes is a
    // statement without a rule); the selector's own text does not.
    struct Case {
        const char* what;
        std::function<void(LabelTest&)> run;
        const char* routine;  // null: the statement has no rule
        std::string hidden;
    };
    // Goal 137 is one past the last nonterminal, rega at 136. It is a fault even with a null
    // state, although a null state with a valid goal just gives 0. Rule 5000 lies beyond the
    // table, and the absent rule covers a number that has no text.
    const Case cases[] = {
        {"bad rule", [](LabelTest& t) { CcNode* k[3]; RuleKids(t.Leaf("CNSTU1"), 5000, k); }, "_kids", "Bad rule number"},
        {"absent rule", [&](LabelTest& t) { CcNode* k[3]; RuleKids(t.Leaf("CNSTU1"), absent, k); }, "_kids", "Bad rule number"},
        {"null tree", [](LabelTest&) { CcNode* k[3]; RuleKids(nullptr, 1, k); }, "_kids", "Null tree"},
        {"null kids", [](LabelTest& t) { RuleKids(t.Leaf("CNSTU1"), 1, nullptr); }, "_kids", "Null kids"},
        {"goal", [](LabelTest&) { RuleOf(nullptr, 137); }, "_rule", "Bad goal"},
        {"null label", [](LabelTest&) { LabelTree(nullptr); }, "_label", "Null tree"},
        {"unknown operator", [](LabelTest& t) {
             // The node starts with a valid operator and is then overwritten, because Op would
             // report an unknown name as a test failure before the labeller saw it. No selector
             // form has size 9.
             CcNode* n = t.Leaf("CNSTU1");
             n->op = static_cast<int16_t>(MakeOp(kCNST, kTcU, 9));
             LabelTree(n);
         }, nullptr, "Bad terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new front end for each case, so the messages checked below belong to that case alone.
        kcctest::FrontEnd fe("x\n");
        EXPECT_THROW(c.run(*this), RunAbort);
        const std::string want = c.routine != nullptr ? std::string("\tfatal name=") + c.routine + "\nError(C6006) "
                                                      : std::string("Error(C6003) ");
        // Position 0 is required: the expected text must open the output, with nothing reported
        // ahead of it.
        EXPECT_EQ(fe.Messages().find(want), 0u) << fe.Messages();
        EXPECT_EQ(fe.Messages().find(c.hidden), std::string::npos) << fe.Messages();
    }
}

} // namespace
