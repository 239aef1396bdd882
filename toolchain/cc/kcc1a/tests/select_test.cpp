// kcc1a's selector: the grammar's figures, the labeller's costs and choices on operands and on
// arithmetic, the rule lookup, the kids operation and the selector's failures.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kcc/dag.h"
#include "kcc/error.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::kcc1a;

// Nonterminals count from 1, so 0 stands for an unknown name. ADD_FAILURE only records the failure
// and the test runs on, so the caller goes on to use 0 as a number.
int Nt(const std::string& name) {
    const int nt = NonterminalNumber(name.c_str());
    if (!nt) ADD_FAILURE() << "no nonterminal " << name;
    return nt;
}

// Searches the accepted forms by name and returns the operator code, not its index in the list. An
// unknown name records a failure and yields 0, and the test goes on with that.
int Op(const std::string& name) {
    for (int32_t i = 0; i < AcceptedFormCount(); ++i)
        if (FormName(AcceptedForm(i)) == name) return AcceptedForm(i);
    ADD_FAILURE() << "no operator " << name;
    return 0;
}

// Cuts the operator at the top of the pattern out of a rule's text. In "reg: ADDI1(reg,con1)" the
// colon is at 3 and the parenthesis at 10, so 10 - 3 - 2 = 5 characters from position 5 give
// "ADDI1". "con0: CNSTI1" has no parenthesis and gives everything after the colon. A chain rule
// such as "stmt: reg" gives a nonterminal's name instead. The rule must have a string, because
// building a std::string from null is undefined.
std::string Root(const RuleInfo& r) {
    const std::string s = r.string;
    const size_t colon = s.find(": ");
    const size_t paren = s.find('(', colon);
    return s.substr(colon + 2, paren == std::string::npos ? std::string::npos : paren - colon - 2);
}

// A chain rule has a single nonterminal on its right side, as in "stmt: reg", and so no operator
// pattern. A negative pattern number marks it.
bool IsChain(const RuleInfo& r) { return r.pattern < 0; }

// The generic part of an operator name: ADDI1 -> ADD, CVUI2 -> CVU, ADDRSP1 -> ADDRS.
std::string Generic(const std::string& op) {
    // The text is first turned back into its code, because the generic form is found by masking:
    // 0x3F0 clears the low four bits, and the name of what remains is the answer.
    for (int32_t i = 0; i < AcceptedFormCount(); ++i) {
        const int code = AcceptedForm(i);
        if (FormName(code) == op) {
            std::string name = FormName(code & 0x3F0);
            return name;
        }
    }
    // A name that is no accepted form comes back unchanged, so it matches none of the root sets
    // below and its rule is counted in no family.
    return op;
}

TEST(Kcc1aGrammarTest, FiguresOfTheTable) {
    // These figures are tied together: the rules of the 61 left sides add up to the highest rule
    // number. That sum includes the seven numbers without a rule, which the per-side counts still
    // cover.
    EXPECT_EQ(kMaxRule, 1748);
    EXPECT_EQ(kNonterminals, 61);
    EXPECT_EQ(AcceptedFormCount(), 231);
    int32_t total = 0;
    for (int nt = 1; nt <= kNonterminals; ++nt) total += kNonterminalInfo[nt].rules;
    EXPECT_EQ(total, 1748);
    // The widths of the rule fields follow the counts of rules per left side.
    const std::map<std::string, std::pair<int, int>> widths = {
        {"stmt", {1041, 11}}, {"reg", {193, 8}}, {"reg2", {208, 8}}, {"con0", {15, 4}}, {"con1", {11, 4}},
        {"c1_01", {5, 3}}, {"c1_02", {6, 3}}, {"c1_ff", {7, 3}}, {"preg", {14, 4}}, {"rega", {1, 1}}, {"cts", {1, 1}}};
    // A field holds 0 for "no rule" and otherwise 1 up to the count, so the width must fit the
    // count itself. The 15 rules of con0 just fit 4 bits, the 7 of c1_ff just fit 3, and the 1041
    // of stmt need 11, since 10 bits end at 1023. One more con0 rule would widen its field.
    for (const auto& [name, want] : widths) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kNonterminalInfo[Nt(name)].rules, want.first);
        EXPECT_EQ(kNonterminalInfo[Nt(name)].bits, want.second);
    }
    EXPECT_STREQ(kNonterminalNames[1], "stmt");
    EXPECT_STREQ(kNonterminalNames[4], "c1_01");
    EXPECT_STREQ(kNonterminalNames[31], "c1_ff");
    EXPECT_STREQ(kNonterminalNames[61], "rega");
    // The field stores a position among the rules of one left side, and decode turns it back into
    // a rule number. Position 1 of stmt is rule 227, "stmt: reg".
    EXPECT_EQ(kNonterminalInfo[Nt("stmt")].decode[1], 227);
}

// The operand rules and the arithmetic rules against the counts their tables give: 361 operand
// rules with 31 chain rules, and one of ours (a byte from 80H up taken as signed is a `con`), 340 arithmetic, logic and shift rules, every one an instruction.
TEST(Kcc1aGrammarTest, RuleCountsOfTheFamilies) {
    const std::set<std::string> operandRoots = {"CNST", "ADDRG", "ADDRL", "ADDRF", "ADDRS", "ADDRC", "INDIR",
                                                "LOAD", "CVI", "CVU", "CVP", "CVF"};
    const std::set<std::string> arithRoots = {"ADD", "SUB", "NEG", "BCOM", "BAND", "BOR", "BXOR",
                                              "LSH", "RSH", "MUL", "DIV", "MOD"};
    const std::set<std::string> arithResults = {"reg", "reg2", "preg", "rega"};
    int operands = 0, chains = 0, arith = 0, arithInstructions = 0;
    std::map<std::string, int> arithFamilies;
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        const RuleInfo& info = kRules[r];
        // Some numbers in the range have no rule and a null string. They must be skipped before
        // Root reads the text.
        if (!info.string) continue;
        // Chain rules are taken out before Root is used, since their right side is a nonterminal
        // and no operator. They count twice on purpose: the operand total includes them.
        if (IsChain(info)) {
            ++chains;
            ++operands;
            continue;
        }
        const std::string g = Generic(Root(info));
        // Rules 308 to 311 are picked by number because their root would put them in the other
        // family: 308 is an ADDP1 that derives caddr, an address and not a computed value. The
        // root alone decides elsewhere, so rule 1284, a LOADI1 around a BANDI2, counts as an
        // operand rule.
        if (operandRoots.count(g) || (r >= 308 && r <= 311)) {
            ++operands;
        } else if (arithRoots.count(g)) {
            ++arith;
            arithInstructions += info.isInstruction;
            // An arithmetic rule may only leave its result in a register class. A new left side
            // here has to be added to arithResults as well.
            EXPECT_TRUE(arithResults.count(kNonterminalNames[info.lhs])) << info.string;
            ++arithFamilies[g];
        }
    }
    EXPECT_EQ(operands, 361 + 1);
    EXPECT_EQ(chains, 31);
    EXPECT_EQ(arith, 340);
    EXPECT_EQ(arithInstructions, 340);
    // Shifts by a constant are 148 rules (1353 to 1500), by a variable 22.
    EXPECT_EQ(arithFamilies["LSH"] + arithFamilies["RSH"], 148 + 22);
    // Indexing the map creates a missing family with count 0, so a family that vanished shows up
    // as a wrong sum.
    EXPECT_EQ(arithFamilies["MUL"] + arithFamilies["DIV"] + arithFamilies["MOD"], 12);
    // Rules the text names by number.
    const std::map<int, std::string> named = {
        {1, "con0: CNSTI1"},          {9, "c1_01: con1"},           {73, "con0: CVII2(con0)"},
        {192, "c1_ff: LOADU1(c1_ff)"}, {227, "stmt: reg"},           {241, "con: LOADU1(INDIRI1(cc2))"},
        {308, "caddr: ADDP1(cp,con_u1)"}, {1201, "reg: ADDI1(reg,con1)"}, {1284, "reg: LOADI1(BANDI2(CVUI2(rml),con_u1))"},
        {1502, "reg: RSHU1(reg,meml)"}, {1534, "reg2: MODU2(rc2ml,rc2ml)"}, {1747, "rega: ADDI1(reg,con)"},
        {1748, "stmt: rega"}};
    // EXPECT_STREQ accepts a null pointer and reports a mismatch, so a number that lost its rule
    // fails here and doesn't crash.
    for (const auto& [r, text] : named) EXPECT_STREQ(kRules[r].string, text.c_str()) << r;
    // A predicate plus a constant, the predicate alone, a range.
    EXPECT_EQ(kRules[318].cost, CostKind::kTestPlus);
    EXPECT_EQ(kRules[318].a, 3);
    EXPECT_STREQ(kTestNames[kRules[318].test], "SameTargetRegister");
    EXPECT_EQ(kRules[330].cost, CostKind::kTest);
    EXPECT_EQ(kRules[1201].cost, CostKind::kTestPlus);
    // The constant is what the rule costs when its predicate adds nothing. ArithmeticChoices shows
    // it: adding 1 in place uses rule 1201 at cost 1.
    EXPECT_EQ(kRules[1201].a, 1);
    EXPECT_EQ(kRules[196].cost, CostKind::kRange);
    EXPECT_EQ(kRules[196].b, 127);
}

// The calls, arguments, returns and jumps: 61 rules at those roots, all instructions, seven of
// them value forms of a call; 73 stores of a call's result (or of an operation on it); and the
// 312 branches by the type they compare.
TEST(Kcc1aGrammarTest, CallsArgumentsReturnsAndJumps) {
    const std::set<std::string> roots = {"ARG", "CALL", "RET", "JUMP", "LABEL", "IOCALL", "IOARG", "SCALL", "SARG", "DCALL", "DARG"};
    int calls = 0, stores = 0;
    std::vector<int32_t> values;
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        const RuleInfo& info = kRules[r];
        if (!info.string || IsChain(info)) continue;
        const std::string text = info.string;
        const std::string g = Generic(Root(info));
        if (roots.count(g)) {
            ++calls;
            EXPECT_TRUE(info.isInstruction) << text;
            // Only the rules that leave a value, not a statement, are collected. The loop runs
            // upwards, so the list compared below must be in ascending order.
            if (info.lhs != kStmt) values.push_back(r);
        } else if (g == "ASGN" && text.find("CALL") != std::string::npos) {
            // The search looks at the whole text, so it finds a call nested inside another
            // operation, as in rule 373, and also IOCALL, SCALL and DCALL, which contain the same
            // letters.
            ++stores;
            EXPECT_TRUE(info.isInstruction) << text;
            EXPECT_EQ(info.lhs, kStmt) << text;
        }
    }
    EXPECT_EQ(calls, 61);
    EXPECT_EQ(stores, 73);
    EXPECT_EQ(values, (std::vector<int32_t>{1691, 1692, 1693, 1694, 1695, 1696, 1736}));
    // The branches: rules 888 to 1199, every one a stmt instruction at a comparison root, by type.
    std::map<std::string, int> types;
    for (int32_t r = 888; r <= 1199; ++r) {
        const RuleInfo& info = kRules[r];
        // This is an ASSERT and not an EXPECT because the lines below read the string. A gap in
        // this range has to end the test.
        ASSERT_TRUE(info.string) << r;
        EXPECT_TRUE(info.isInstruction && info.lhs == kStmt) << info.string;
        const std::string root = Root(info);
        EXPECT_TRUE(std::set<std::string>({"EQ", "NE", "LT", "LE", "GT", "GE"}).count(Generic(root))) << info.string;
        // The last two characters of the root are the type and size: "NEU1" is counted under "U1".
        ++types[root.substr(root.size() - 2)];
    }
    // The whole map is compared, so a branch of a type not listed fails too. The five counts add
    // up to 312, the size of the range 888 to 1199.
    EXPECT_EQ(types, (std::map<std::string, int>{{"I1", 82}, {"U1", 121}, {"I2", 84}, {"U2", 9}, {"T1", 16}}));
    // The assignments: 443 rules, 150 shift assignments (452 to 601), the 73 stores of a call's
    // result; every statement rule the tables number, all but seven numbers no table gives (the
    // eighth, 429, holds the operand rule of ours).
    int assignments = 0, shifts = 0, statements = 0;
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        const RuleInfo& info = kRules[r];
        if (!info.string) continue;
        // Counted before the chain rules are dropped, because rules such as 227 and 1748 are chain
        // rules with stmt on the left and belong to the total.
        statements += info.lhs == kStmt;
        if (IsChain(info) || Generic(Root(info)) != "ASGN") continue;
        EXPECT_TRUE(info.isInstruction && info.lhs == kStmt) << info.string;
        // The conditional picks which counter is incremented. The range 452 to 601 is 150 numbers,
        // so the shift count also proves that it has no gap and no other root in it.
        ++(r >= 452 && r <= 601 ? shifts : assignments);
    }
    // The 73 stores of a call's result have an ASGN root as well, so this loop counts them among
    // the assignments.
    EXPECT_EQ(assignments, 443 + 73);
    EXPECT_EQ(shifts, 150);
    EXPECT_EQ(statements, 1041 - 7);
    // Code that walks the rule numbers has to expect a null string at these seven. They lie below
    // kMaxRule and are part of the 1041 numbers of stmt, but not of kRulesPresent.
    for (int32_t r : {876, 878, 1679, 1680, 1681, 1682, 1683}) EXPECT_EQ(kRules[r].string, nullptr) << r;
    EXPECT_EQ(kRulesPresent, 1748 - 7);
    const std::map<int, std::string> named = {
        {358, "stmt: ASGNT1(adrs,CALLT1(adrl))"}, {373, "stmt: ASGNI1(adrl,BXORI1(CALLI1(adrl),rcml))"},
        {428, "stmt: ASGNU2(adrl,LOADU2(NEGI2(CALLI2(adrl))))"}, {1723, "stmt: ARGB(INDIRB(adrl))"},
        {1744, "stmt: LABELV"}, {1746, "stmt: JUMPV(rc)"}};
    for (const auto& [r, text] : named) EXPECT_STREQ(kRules[r].string, text.c_str()) << r;
}

// Builds operator trees by hand so that the labeller can run on them without a front end. The
// members are public because FailuresEndTheCompilation calls Leaf through a reference to this
// class, which protected access would refuse from a test class derived from it.
class Kcc1aLabelTest : public ::testing::Test {
public:
    // googletest makes a new fixture for each test, so the function arena is emptied after every
    // one of them. States read through StateOf must not be kept beyond the test.
    ~Kcc1aLabelTest() override { Deallocate(kFuncArena); }

    // The value goes into both the constant and the offset field, so one helper serves constants
    // and addresses. Each leaf gets a symbol of its own: two leaves name the same variable only if
    // the test puts a shared symbol into syms[0].
    CcNode* Leaf(const std::string& op, int32_t value = 0) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        CcSymbol* s = &syms_.emplace_back();
        s->value.i = value;
        s->offset = value;
        n->syms[0] = s;
        return n;
    }
    CcNode* Unary(const std::string& op, CcNode* kid) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        n->kids[0] = kid;
        return n;
    }
    CcNode* Binary(const std::string& op, CcNode* left, CcNode* right) {
        CcNode* n = Unary(op, left);
        n->kids[1] = right;
        return n;
    }
    // A read of a register temporary whose value is def (null: a value computed at run time).
    CcNode* RegisterRead(const std::string& op, CcNode* def, CcSymbol* reg = nullptr) {
        // The read is an indirection over a VREGP leaf. The value held is recorded on that leaf's
        // symbol, while the register the result lives in is syms[2] of the read itself. A parent
        // with the same symbol in its own syms[2] is computed in place.
        CcNode* var = Leaf("VREGP");
        var->syms[0]->defValue = def;
        CcNode* read = Unary(op, var);
        read->syms[2] = reg;
        return read;
    }
    // Only the identity of the symbol matters. Passing the same pointer to an operand and to its
    // parent is what makes them share a register.
    CcSymbol* Register() { return &syms_.emplace_back(); }

    // The cost of every nonterminal the labelled node derives.
    std::map<std::string, int> Costs(CcNode* p) {
        // Labelling comes first because it fills the state that is read below. Nonterminals
        // without a derivation are left out, so comparing the map with an expected one also
        // catches a derivation that shouldn't exist.
        LabelTree(p);
        std::map<std::string, int> out;
        for (int nt = 1; nt <= kNonterminals; ++nt)
            if (StateOf(p)->cost[nt] != kNoCover) out[kNonterminalNames[nt]] = StateOf(p)->cost[nt];
        return out;
    }
    // The node must have been labelled before. The result is 0 when it doesn't derive the
    // nonterminal.
    int32_t RuleFor(CcNode* p, const std::string& nt) { return RuleOf(p->state, Nt(nt)); }

    // A deque keeps its elements in place when it grows at the end. The trees hold raw pointers to
    // these nodes and symbols, which a growing vector would leave dangling.
    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
};

// The cost of every nonterminal a constant or an address derives, and nothing else.
TEST_F(Kcc1aLabelTest, OperandCostTable) {
    struct Case {
        const char* what;
        const char* op;
        int32_t value;
        // The full set of derivations, compared exactly.
        std::map<std::string, int> costs;
        // Only a selection: nonterminals not listed here aren't checked for their rule.
        std::map<std::string, int> rules;
    };
    // Costs add up along the chain rules. For the constant 1, reg costs 3, stmt follows through
    // rule 227 at the same 3, and rml costs one more, 4. ADDRSP1 shows the same steps from a
    // dearer start: adrs 0, adrl 5, reg 7, rml 8.
    const Case cases[] = {
        {"CNSTI1 1", "CNSTI1", 1,
         {{"con1", 0}, {"c1_01", 0}, {"con_u1", 0}, {"rcml", 0}, {"con", 1}, {"rc", 1}, {"cml", 1}, {"reg2", 2},
          {"reg", 3}, {"stmt", 3}, {"rb", 3}, {"r2ml", 3}, {"rc2ml", 3}, {"rml", 4}},
         {{"reg2", 276}, {"reg", 274}, {"c1_01", 9}, {"stmt", 227}}},
        {"CNSTI1 -1 is neither c1_ff nor con_u1", "CNSTI1", -1,
         {{"con", 1}, {"rc", 1}, {"rcml", 1}, {"cml", 1}, {"reg", 3}, {"stmt", 3}, {"rb", 3}, {"rml", 4}},
         {{"con", 200}}},
        {"CNSTU1 255", "CNSTU1", 255,
         {{"c1_ff", 0}, {"con_u1", 0}, {"rcml", 0}, {"con", 1}, {"rc", 1}, {"cml", 1}, {"reg2", 2}, {"reg", 3},
          {"stmt", 3}, {"rb", 3}, {"r2ml", 3}, {"rc2ml", 3}, {"rml", 4}},
         {{"c1_ff", 71}, {"con_u1", 197}}},
        {"CNSTI1 0", "CNSTI1", 0,
         {{"con0", 0}, {"reg", 2}, {"reg2", 2}, {"con", 1}, {"rc", 1}, {"rcml", 1}, {"cml", 1}, {"stmt", 2},
          {"rb", 2}, {"rml", 3}, {"r2ml", 3}, {"rc2ml", 3}},
         {{"reg", 273}, {"reg2", 275}, {"con0", 1}}},
        {"CNSTI2 -1", "CNSTI2", -1,
         {{"c2_ffff", 0}, {"con2", 1}, {"rc2ml", 1}, {"c2ml", 1}, {"reg2", 3}, {"r2ml", 4}},
         {{"c2_ffff", 193}, {"con2", 219}}},
        {"ADDRSP1", "ADDRSP1", 0,
         {{"adrs", 0}, {"adrl", 5}, {"reg", 7}, {"stmt", 7}, {"rb", 7}, {"rc", 7}, {"rml", 8}, {"rcml", 8}},
         {{"adrs", 232}, {"adrl", 231}, {"reg", 278}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CcNode* n = Leaf(c.op, c.value);
        // Costs labels the node, so this line has to stay ahead of the rule checks, which read the
        // same state.
        EXPECT_EQ(Costs(n), c.costs);
        for (const auto& [nt, rule] : c.rules) EXPECT_EQ(RuleFor(n, nt), rule) << nt;
    }
}

// A register read takes the zero-cost derivations of a constant or address it holds, and is
// marked to be recalculated; a computed value gives only the register.
TEST_F(Kcc1aLabelTest, RegisterReadsOfConstants) {
    CcNode* zero = Leaf("CNSTI1", 0);
    // The constant is labelled before the read that refers to it, so its state exists when the
    // read takes over derivations from it.
    LabelTree(zero);
    CcNode* read = RegisterRead("INDIRI1", zero);
    // Only con0, which costs the constant 0 itself nothing, carries over. Its con at 1 and reg2 at
    // 2 don't appear, and reg is 0 because the value already sits in a register.
    const std::map<std::string, int> held = {{"con0", 0}, {"reg", 0}, {"stmt", 0}, {"rc", 0},
                                            {"rb", 0},   {"rml", 1}, {"rcml", 1}};
    EXPECT_EQ(Costs(read), held);
    // The rule recorded for con0 is the constant's own, "con0: CNSTI1", although the node is an
    // INDIRI1.
    EXPECT_EQ(RuleFor(read, "con0"), 1);
    EXPECT_EQ(RuleFor(read, "reg"), 299);
    EXPECT_TRUE(read->Has(kNodeMayRecompute));

    CcNode* computed = RegisterRead("INDIRI1", nullptr);
    const std::map<std::string, int> plain = {{"reg", 0}, {"stmt", 0}, {"rc", 0}, {"rb", 0}, {"rml", 1}, {"rcml", 1}};
    EXPECT_EQ(Costs(computed), plain);
    EXPECT_EQ(RuleFor(computed, "reg"), 299);
    EXPECT_FALSE(computed->Has(kNodeMayRecompute));
}

// At equal cost the first derivation reached wins.
TEST_F(Kcc1aLabelTest, TiesGoToTheFirstRule) {
    // The widening and its operand share one register symbol, which lets reg2 be derived at cost
    // 0.
    CcSymbol* pair = Register();
    CcNode* widen = Unary("CVUI2", RegisterRead("INDIRI2", nullptr, pair));
    widen->syms[2] = pair;
    LabelTree(widen);
    EXPECT_EQ(RuleFor(widen, "reg2"), 330);
    EXPECT_EQ(StateOf(widen)->cost[Nt("reg2")], 0);

    CcNode* load = Unary("LOADI1", Leaf("CNSTI1", 0));
    LabelTree(load);
    EXPECT_EQ(RuleFor(load, "con0"), 133);
}

// Arithmetic on registers and constants: the in-place forms where the target is the operand's
// register, the folded constants, and the shift and division rows.
TEST_F(Kcc1aLabelTest, ArithmeticChoices) {
    CcSymbol* r = Register();
    struct Case {
        const char* what;
        // A function and not a finished tree, so that a case's nodes are built only when the case
        // runs. The lambdas capture the register by reference.
        std::function<CcNode*()> tree;
        const char* nt;
        int cost;
        int rule;
    };
    // The first two cases use the same tree: reg comes from the instruction 1201, and stmt is
    // reached from it by the chain rule 227 at no extra cost. Adding 5 goes to stmt through rega
    // instead (1747, then 1748) at cost 1. Without the shared register the same addition has to be
    // derived as reg by rule 1204 at cost 2.
    const Case cases[] = {
        {"add 1 in place", [&] { CcNode* n = Binary("ADDI1", RegisterRead("INDIRI1", nullptr, r), Leaf("CNSTI1", 1)); n->syms[2] = r; return n; },
         "stmt", 1, 227},
        {"add 1 in place as reg", [&] { CcNode* n = Binary("ADDI1", RegisterRead("INDIRI1", nullptr, r), Leaf("CNSTI1", 1)); n->syms[2] = r; return n; },
         "reg", 1, 1201},
        {"add 5 in place", [&] { CcNode* n = Binary("ADDI1", RegisterRead("INDIRI1", nullptr, r), Leaf("CNSTI1", 5)); n->syms[2] = r; return n; },
         "stmt", 1, 1748},
        {"add into another register", [&] { return Binary("ADDI1", RegisterRead("INDIRI1", nullptr, r), Leaf("CNSTI1", 5)); },
         "reg", 2, 1204},
        // Constants that are no unsigned byte: rules 1204 and 1213 would take them as rcml at 1 each.
        {"two constants added", [&] { return Binary("ADDI1", Leaf("CNSTI1", -3), Leaf("CNSTI1", -4)); }, "reg", 2, 1200},
        {"two constants subtracted", [&] { return Binary("SUBI1", Leaf("CNSTI1", -3), Leaf("CNSTI1", -4)); }, "reg", 3, 1210},
        {"byte shift by 9", [&] { return Binary("LSHU1", Unary("INDIRU1", Leaf("ADDRGP1")), Leaf("CNSTU1", 9)); },
         "reg", 2, 1400},
        {"byte arithmetic shift by 100", [&] { return Binary("RSHI1", Unary("INDIRI1", Leaf("ADDRGP1")), Leaf("CNSTI1", 100)); },
         "reg", 2, 1364},
        {"word arithmetic shift by 15", [&] { return Binary("RSHI2", Unary("INDIRI2", Leaf("ADDRGP1")), Leaf("CNSTI1", 15)); },
         "reg2", 1, 1424},
        {"word shift by 16", [&] { return Binary("LSHU2", Unary("INDIRU2", Leaf("ADDRGP1")), Leaf("CNSTU1", 16)); },
         "reg2", 2, 1500},
        {"word shift by 6 in place", [&] { CcNode* n = Binary("RSHI2", RegisterRead("INDIRI2", nullptr, r), Leaf("CNSTI1", 6)); n->syms[2] = r; return n; },
         "reg2", 1, 1407},
        {"byte remainder", [&] { return Binary("MODI1", Unary("INDIRI1", Leaf("ADDRGP1")), Unary("INDIRI1", Leaf("ADDRLP1"))); },
         "reg", 0, 1527},
        {"pointer plus a byte", [&] { return Binary("ADDP1", Unary("INDIRI1", Leaf("ADDRGP1")), Leaf("ADDRGP1")); },
         "preg", 0, 1650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CcNode* n = c.tree();
        LabelTree(n);
        EXPECT_EQ(StateOf(n)->cost[Nt(c.nt)], c.cost);
        EXPECT_EQ(RuleFor(n, c.nt), c.rule);
        // The stmt cases end in chain rules, 227 or 1748, which emit nothing themselves. In the
        // others the chosen rule is the instruction.
        EXPECT_EQ(kRules[c.rule].isInstruction, std::string(c.nt) != "stmt");
    }
}

// Branches: the single-bit tests before the masked comparisons, zero tests before the general
// ones, the biased signed byte against a constant, the masked test through a pointer.
TEST_F(Kcc1aLabelTest, BranchChoices) {
    auto x = [&] { return Unary("INDIRU1", Leaf("ADDRGP1")); };
    auto sx = [&] { return Unary("INDIRI1", Leaf("ADDRGP1")); };
    // Two indirections: the inner one loads the pointer variable, the outer one the byte it points
    // to. Each call of these helpers makes new nodes, so no tree shares a subtree with another.
    auto px = [&] { return Unary("INDIRU1", Unary("INDIRP1", Leaf("ADDRGP1"))); };
    struct Case {
        const char* what;
        std::function<CcNode*()> tree;
        int rule;
    };
    // The mask 0x20 is bit 5 alone and selects a bit test. 0x30 has two bits set and falls to the
    // masked comparisons, 1102 directly and 1127 through a pointer. "Not equal to 0" and "equal to
    // the mask" mean the same for a single bit, yet they are different trees and have a rule each,
    // 941 and 942.
    const Case cases[] = {
        {"bit 5 set", [&] { return Binary("NEU1", Binary("BANDU1", x(), Leaf("CNSTU1", 0x20)), Leaf("CNSTU1", 0)); }, 941},
        {"bit 5 against its mask", [&] { return Binary("EQU1", Binary("BANDU1", x(), Leaf("CNSTU1", 0x20)), Leaf("CNSTU1", 0x20)); },
         942},
        {"bit 5 clear", [&] { return Binary("EQU1", Binary("BANDU1", x(), Leaf("CNSTU1", 0x20)), Leaf("CNSTU1", 0)); }, 940},
        {"bit 5 through a pointer", [&] { return Binary("NEU1", Binary("BANDU1", px(), Leaf("CNSTU1", 0x20)), Leaf("CNSTU1", 0)); },
         1009},
        {"a mask of two bits through a pointer", [&] { return Binary("NEU1", Binary("BANDU1", px(), Leaf("CNSTU1", 0x30)), Leaf("CNSTU1", 0)); },
         1127},
        {"a mask of two bits", [&] { return Binary("EQU1", Binary("BANDU1", x(), Leaf("CNSTU1", 0x30)), Leaf("CNSTU1", 0)); }, 1102},
        {"signed byte at least -1", [&] { return Binary("GEI1", sx(), Leaf("CNSTI1", -1)); }, 1044},
        {"signed byte above zero", [&] { return Binary("GTI1", sx(), Leaf("CNSTI1", 0)); }, 1041},
        {"unsigned byte is zero", [&] { return Binary("EQU1", x(), Leaf("CNSTU1", 0)); }, 1150},
        {"two unsigned bytes", [&] { return Binary("LTU1", x(), Unary("INDIRU1", Leaf("ADDRLP1"))); }, 1157},
        {"unsigned at most a signed variable", [&] { return Binary("LEU1", x(), Unary("INDIRI1", Leaf("ADDRLP1"))); }, 1158},
        {"0 == 0", [&] { return Binary("EQI1", Leaf("CNSTI1", 0), Leaf("CNSTI1", 0)); }, 1036},
        {"a word below zero", [&] { return Binary("LTI2", Unary("INDIRI2", Leaf("ADDRGP1")), Leaf("CNSTI2", 0)); }, 1164},
        {"a word against a constant", [&] { return Binary("GEI2", Unary("INDIRI2", Leaf("ADDRGP1")), Leaf("CNSTI2", 300)); }, 1165},
        {"unsigned words", [&] { return Binary("GTU2", Unary("INDIRU2", Leaf("ADDRGP1")), Unary("INDIRU2", Leaf("ADDRLP1"))); },
         1180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CcNode* n = c.tree();
        LabelTree(n);
        EXPECT_EQ(RuleFor(n, "stmt"), c.rule) << kRules[RuleFor(n, "stmt")].string;
    }
}

// Assignments: the in-place forms when the value reads the destination itself (or the byte the
// same pointer variable points to), the general forms otherwise.
TEST_F(Kcc1aLabelTest, AssignmentChoices) {
    CcSymbol* x = Register();
    CcSymbol* y = Register();
    CcSymbol* p = Register();
    CcSymbol* q = Register();
    x->asmname = "_x";
    y->asmname = "_y";
    p->asmname = "_p";
    q->asmname = "_q";
    auto addr = [&](CcSymbol* s) {
        CcNode* n = Leaf("ADDRGP1");
        // Replaces the private symbol that Leaf made. The in-place rules depend on destination and
        // operand naming the same variable, which two separate leaves would not do.
        n->syms[0] = s;
        return n;
    };
    auto read = [&](const char* op, CcSymbol* s) { return Unary(op, addr(s)); };
    // Gives the pointer's value, which serves both as the destination of a store through it and as
    // the address of a read through it.
    auto through = [&](CcSymbol* s) { return Unary("INDIRP1", addr(s)); };
    struct Case {
        const char* what;
        std::function<CcNode*()> tree;
        int rule;
    };
    // Several cases come in pairs that differ only in the variable read: x + 1 stored to x takes
    // rule 430, y + 1 takes 432, and the update through p takes 721 while the one that reads
    // through q takes 1621. The mask DFH is FFH without 20H, so it clears the bit that the case
    // before it sets.
    const Case cases[] = {
        {"x = x + 1", [&] { return Binary("ASGNI1", addr(x), Binary("ADDI1", read("INDIRI1", x), Leaf("CNSTI1", 1))); }, 430},
        {"x = y + 1", [&] { return Binary("ASGNI1", addr(x), Binary("ADDI1", read("INDIRI1", y), Leaf("CNSTI1", 1))); }, 432},
        {"x = x - y", [&] { return Binary("ASGNI1", addr(x), Binary("SUBI1", read("INDIRI1", x), read("INDIRI1", y))); }, 435},
        {"long x = x + 1", [&] { return Binary("ASGNI2", addr(x), Binary("ADDI2", read("INDIRI2", x), Leaf("CNSTI2", 1))); }, 629},
        {"x = x | 20H", [&] { return Binary("ASGNI1", addr(x), Binary("BORI1", read("INDIRI1", x), Leaf("CNSTI1", 0x20))); }, 673},
        {"x = x & DFH", [&] { return Binary("ASGNI1", addr(x), Binary("BANDI1", read("INDIRI1", x), Leaf("CNSTI1", 0xDF))); }, 657},
        {"*p = *p | 20H",
         [&] { return Binary("ASGNI1", through(p), Binary("BORI1", Unary("INDIRI1", through(p)), Leaf("CNSTI1", 0x20))); }, 721},
        {"*p = *q | 20H is no in-place update",
         [&] { return Binary("ASGNI1", through(p), Binary("BORI1", Unary("INDIRI1", through(q)), Leaf("CNSTI1", 0x20))); }, 1621},
        {"long x = -x", [&] { return Binary("ASGNI2", addr(x), Unary("NEGI2", read("INDIRI2", x))); }, 827},
        {"long x = 0", [&] { return Binary("ASGNI2", addr(x), Leaf("CNSTI2", 0)); }, 619},
        {"unsigned long x = FFFFH", [&] { return Binary("ASGNU2", addr(x), Leaf("CNSTU2", 0xFFFF)); }, 618},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CcNode* n = c.tree();
        LabelTree(n);
        EXPECT_EQ(RuleFor(n, "stmt"), c.rule) << kRules[RuleFor(n, "stmt")].string;
    }
    // t = x, then x = t + 1 with t a register variable: x is incremented in place, but only when
    // the copy from x comes earlier in the same forest.
    CcSymbol* t = Register();
    t->name = "t";
    x->name = "x";
    y->name = "y";
    auto var = [&] {
        CcNode* n = Leaf("VREGP");
        n->syms[0] = t;
        return n;
    };
    CcNode* copy = Binary("ASGNI1", var(), read("INDIRI1", x));
    CcNode* update = Binary("ASGNI1", addr(x), Binary("ADDI1", Unary("INDIRI1", var()), Leaf("CNSTI1", 1)));
    // Link joins the two trees into one forest, with the copy first. SetForestRoots must get the
    // first root before the update is labelled, since the copy isn't part of the update's own
    // tree. Only the update is labelled here.
    copy->link = update;
    SetForestRoots(copy);
    LabelTree(update);
    EXPECT_EQ(RuleFor(update, "stmt"), 354);
    // Here t holds y, so t + 1 stored to x is no increment of x and rule 354 must not be chosen,
    // although the update tree has the same shape.
    CcNode* other = Binary("ASGNI1", var(), read("INDIRI1", y));
    CcNode* update2 = Binary("ASGNI1", addr(x), Binary("ADDI1", Unary("INDIRI1", var()), Leaf("CNSTI1", 1)));
    other->link = update2;
    SetForestRoots(other);
    LabelTree(update2);
    EXPECT_NE(RuleFor(update2, "stmt"), 354);
    // The forest root is state outside the fixture. It is cleared so that it doesn't point at
    // nodes that go away with this test.
    SetForestRoots(nullptr);
}

TEST_F(Kcc1aLabelTest, RuleLookupAndKids) {
    EXPECT_EQ(RuleOf(nullptr, 5), 0);
    CcNode* one = Leaf("CNSTI1", 1);
    LabelTree(one);
    // The constant 1 derives con1 but not con0, and a missing derivation is reported as 0, not as
    // a failure.
    EXPECT_EQ(RuleFor(one, "con0"), 0);

    CcNode* none[3] = {};
    // Rule 1 is "con0: CNSTI1", a pattern without a nonterminal, so there is no kid to hand out.
    RuleKids(one, 1, none);
    EXPECT_EQ(none[0], nullptr);
    CcNode* self[3] = {};
    // The right side of a chain rule is the node itself under another nonterminal, so the kid of
    // rule 227 is the node that was passed in.
    RuleKids(one, 227, self);
    EXPECT_EQ(self[0], one);

    CcNode* rml = Unary("INDIRU1", Leaf("ADDRGP1"));
    CcNode* mask = Leaf("CNSTI2", 15);
    CcNode* tree = Unary("LOADI1", Binary("BANDI2", Unary("CVUI2", rml), mask));
    CcNode* kids[3] = {};
    // The kids are the nodes at the nonterminals of the pattern, from left to right. Rule 1284
    // covers LOADI1, BANDI2 and CVUI2 itself, so the first kid is the byte below the widening, two
    // levels under the root's own kid. The tree isn't labelled: the rule number alone decides the
    // walk.
    RuleKids(tree, 1284, kids);
    EXPECT_EQ(kids[0], rml);
    EXPECT_EQ(kids[1], mask);

    // An operator the labeller accepts but no pattern names labels nothing below it.
    CcNode* kid = Leaf("CNSTI1", 1);
    CcNode* narrow = Unary("CVII1", kid);
    EXPECT_TRUE(Costs(narrow).empty());
    EXPECT_EQ(kid->state, nullptr);
}

// Every failure of the selector ends the compilation with the one internal error; its own texts
// are not shown.
TEST_F(Kcc1aLabelTest, FailuresEndTheCompilation) {
    // The numbers sit just outside the valid ranges: nonterminals run from 1 to 61 and rules from
    // 1 to 1748, so 0, 62 and 1749 must all be refused. With a null state, RuleOf still fails for
    // such a nonterminal, while RuleLookupAndKids gets 0 for a valid one.
    const std::function<void(Kcc1aLabelTest&)> cases[] = {
        [](Kcc1aLabelTest&) { LabelTree(nullptr); },
        [](Kcc1aLabelTest& t) {
            CcNode* n = t.Leaf("CNSTI1");
            n->op = 1142;
            LabelTree(n);
        },
        [](Kcc1aLabelTest&) { RuleOf(nullptr, 62); },
        [](Kcc1aLabelTest&) { RuleOf(nullptr, 0); },
        [](Kcc1aLabelTest& t) { CcNode* k[3]; RuleKids(t.Leaf("CNSTI1"), 1749, k); },
        [](Kcc1aLabelTest& t) { CcNode* k[3]; RuleKids(t.Leaf("CNSTI1"), 0, k); },
        [](Kcc1aLabelTest&) { CcNode* k[3]; RuleKids(nullptr, 1, k); },
        [](Kcc1aLabelTest& t) { RuleKids(t.Leaf("CNSTI1"), 1, nullptr); },
    };
    int i = 0;
    for (const auto& run : cases) {
        SCOPED_TRACE(i++);
        // A new front end for each case, set up before the selector runs, so that the messages and
        // output checked below come from this failure alone.
        kcctest::FrontEnd fe("x\n");
        EXPECT_THROW(run(*this), RunAbort);
        EXPECT_NE(fe.Messages().find("function not supported yet"), std::string::npos) << fe.Messages();
        for (const char* hidden : {"Null", "Bad ", "fatal name"})
            EXPECT_EQ(fe.Messages().find(hidden), std::string::npos) << fe.Messages();
        EXPECT_EQ(fe.Output(), "\n");
    }
}

} // namespace
