// Which store rule the labeller picks where several cover one tree: the single-bit rules over
// the general AND and OR stores they tie with, the in-place updates over the copying forms when
// the stored object is the one read, and an exact shift count over the counted loop.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"

namespace {

using namespace kcc;
using namespace kcc::enhanced;

class StoreRules : public ::testing::Test {
public:
    ~StoreRules() override { Deallocate(kFuncArena); }

    int Op(const std::string& name) {
        for (int i = 0; kOperatorNames[i]; ++i)
            if (name == kOperatorNames[i]) return OperatorCode(i);
        for (int32_t i = 0; i < SelectorFormCount(); ++i)
            if (OpName(SelectorForm(i)) == name) return SelectorForm(i);
        ADD_FAILURE() << "no operator " << name;
        return 0;
    }
    CcNode* Node(const std::string& op, CcNode* left = nullptr, CcNode* right = nullptr) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(Op(op));
        n->kids[0] = left;
        n->kids[1] = right;
        return n;
    }
    CcNode* Constant(const std::string& op, int32_t value) {
        CcNode* n = Node(op);
        CcSymbol* s = &syms_.emplace_back();
        s->value.i = value;
        s->value.d = value;
        n->syms[0] = s;
        return n;
    }
    // The address of a named variable (ADDRLP2 for a local, ADDRGP2 for a banked global): one
    // symbol per name, as the front end gives it.
    CcNode* Address(const std::string& op, const char* name) {
        CcNode* n = Node(op);
        CcSymbol*& s = named_[name];
        if (!s) {
            s = &syms_.emplace_back();
            s->name = s->asmname = name;
        }
        n->syms[0] = s;
        return n;
    }
    int32_t StmtRule(CcNode* p) {
        LabelTree(p);
        return RuleOf(p->state, NonterminalNumber("stmt"));
    }

    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
    std::map<std::string, CcSymbol*> named_;
};

TEST_F(StoreRules, ChosenRules) {
    StoreRules& t = *this;
    // *p for a pointer p held in a local (ADDRLP2) or in a global (ADDRGP2)
    auto through = [&](const char* addr, const char* p) { return t.Node("INDIRP2", t.Address(addr, p)); };
    auto byteOp = [&](std::function<CcNode*()> dst, std::function<CcNode*()> src, const char* op, int mask) {
        return t.Node("ASGNU1", dst(), t.Node(op, t.Node("INDIRU1", src()), t.Constant("CNSTU1", mask)));
    };
    auto local = [&](const char* x) { return [&t, x] { return t.Address("ADDRLP2", x); }; };
    auto global = [&](const char* x) { return [&t, x] { return t.Address("ADDRGP2", x); }; };
    auto ptrLocal = [&](const char* p) { return [&, p] { return through("ADDRLP2", p); }; };
    auto ptrGlobal = [&](const char* p) { return [&, p] { return through("ADDRGP2", p); }; };
    auto shift = [&](const char* asgn, const char* op, const char* indir, std::function<CcNode*()> dst, std::function<CcNode*()> src,
                     int count) {
        return t.Node(asgn, dst(), t.Node(op, t.Node(indir, src()), t.Constant("CNSTI1", count)));
    };
    struct Case {
        const char* what;
        std::function<CcNode*()> tree;
        int32_t rule;
    };
    const Case cases[] = {
        // one bit: the bit instruction, through each kind of destination
        {"x |= 0x80 on a local byte: SET", [&] { return byteOp(local("x"), local("x"), "BORU1", 0x80); }, 1389},
        {"x &= 0xFE on a local byte: CLR", [&] { return byteOp(local("x"), local("x"), "BANDU1", 0xFE); }, 1359},
        {"g |= 0x80 on a global byte: SET", [&] { return byteOp(global("g"), global("g"), "BORU1", 0x80); }, 1437},
        {"g &= 0xFE on a global byte: CLR", [&] { return byteOp(global("g"), global("g"), "BANDU1", 0xFE); }, 1407},
        {"*p |= 0x80, p a local: SET", [&] { return byteOp(ptrLocal("p"), ptrLocal("p"), "BORU1", 0x80); }, 1485},
        {"*p &= 0xFE, p a local: CLR", [&] { return byteOp(ptrLocal("p"), ptrLocal("p"), "BANDU1", 0xFE); }, 1455},
        {"*gp |= 0x80, gp a global: SET", [&] { return byteOp(ptrGlobal("gp"), ptrGlobal("gp"), "BORU1", 0x80); }, 1533},
        {"*gp &= 0xFE, gp a global: CLR", [&] { return byteOp(ptrGlobal("gp"), ptrGlobal("gp"), "BANDU1", 0xFE); }, 1503},
        // two bits: the general rules, in place
        {"x |= 0xC0 on a local byte: ORM", [&] { return byteOp(local("x"), local("x"), "BORU1", 0xC0); }, 1639},
        {"g &= 0xFC on a global byte: ANDM", [&] { return byteOp(global("g"), global("g"), "BANDU1", 0xFC); }, 1650},
        {"*p |= 0xC0, p a local: ORM", [&] { return byteOp(ptrLocal("p"), ptrLocal("p"), "BORU1", 0xC0); }, 1795},
        {"*gp &= 0xFC, gp a global: ANDM", [&] { return byteOp(ptrGlobal("gp"), ptrGlobal("gp"), "BANDU1", 0xFC); }, 1812},
        // another object read: no bit instruction, no update in place
        {"x = y | 0x80: the copying OR", [&] { return byteOp(local("x"), local("y"), "BORU1", 0x80); }, 1645},
        {"*p |= 0x80 read through q: a plain store", [&] { return byteOp(ptrLocal("p"), ptrLocal("q"), "BORU1", 0x80); }, 632},
        // a signed byte widened, masked with 7FH and narrowed: no bit rule narrows bit 7
        {"signed x &= 0x7F widened: the general AND",
         [&] {
             return t.Node("ASGNI1", local("x")(),
                           t.Node("LOADI1", t.Node("BANDI2", t.Node("CVII2", t.Node("INDIRI1", local("x")())), t.Constant("CNSTI2", 0x7F))));
         },
         1599},
        {"signed x &= 0xBF widened: CLR", [&] {
             return t.Node("ASGNI1", local("x")(),
                           t.Node("LOADI1", t.Node("BANDI2", t.Node("CVII2", t.Node("INDIRI1", local("x")())), t.Constant("CNSTI2", 0xBF))));
         },
         1396},
        // shifts: in place when the operand is the stored variable, an exact count over the loop
        {"x <<= 1 on a local byte", [&] { return shift("ASGNU1", "LSHU1", "INDIRU1", local("x"), local("x"), 1); }, 1916},
        {"x = y << 1 on local bytes", [&] { return shift("ASGNU1", "LSHU1", "INDIRU1", local("x"), local("y"), 1); }, 2028},
        {"g >>= 1 on a global int", [&] { return shift("ASGNU2", "RSHU2", "INDIRU2", global("g"), global("g"), 1); }, 2101},
        {"x >>= 8 on a local long", [&] { return shift("ASGNU4", "RSHU4", "INDIRU4", local("x"), local("x"), 8); }, 3341},
        {"x >>= 9 on a local long loops", [&] { return shift("ASGNU4", "RSHU4", "INDIRU4", local("x"), local("x"), 9); }, 3344},
        {"x = y >> 8 on local longs", [&] { return shift("ASGNU4", "RSHU4", "INDIRU4", local("x"), local("y"), 8); }, 3355},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t got = StmtRule(c.tree());
        EXPECT_EQ(got, c.rule) << (got ? kRules[got].string : "no rule");
    }
}

} // namespace
