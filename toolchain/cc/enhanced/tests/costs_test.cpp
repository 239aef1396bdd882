// The cost predicates on small trees.
#include <gtest/gtest.h>

#include <deque>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/node.h"
#include "kcc/sym.h"

namespace {

using namespace kcc;
using namespace kcc::enhanced;

class CostTest : public ::testing::Test {
public:
    CcSymbol* Sym(const char* name) {
        CcSymbol* s = &syms_.emplace_back();
        s->name = name;
        s->asmname = name;
        return s;
    }
    CcNode* N(int op, CcNode* a = nullptr, CcNode* b = nullptr, CcSymbol* s = nullptr) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(op);
        n->kids[0] = a;
        n->kids[1] = b;
        n->syms[0] = s;
        return n;
    }
    int32_t Run(const char* test, CcNode* p) {
        CostTestFn fn = FindCostTest(test);
        EXPECT_NE(fn, nullptr) << test;
        return fn ? fn(p) : -1;
    }
    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
};

const int kAddrL = MakeOp(kADDRL, kTcP, 2);
const int kIndirU1 = MakeOp(kINDIR, kTcU, 1);
const int kAddU1 = MakeOp(kADD, kTcU, 1);
const int kAsgnU1 = MakeOp(kASGN, kTcU, 1);
const int kCnstU1 = MakeOp(kCNST, kTcU, 1);

// x = x + 1: in place only when both addresses are the same tree.
TEST_F(CostTest, SameAddressAndConstantRight) {
    CcSymbol* x = Sym("x");
    CcSymbol* y = Sym("y");
    CcSymbol* one = Sym("1");
    auto store = [&](CcSymbol* target, CcSymbol* source) {
        return N(kAsgnU1, N(kAddrL, nullptr, nullptr, target),
                 N(kAddU1, N(kIndirU1, N(kAddrL, nullptr, nullptr, source)), N(kCnstU1, nullptr, nullptr, one)));
    };
    EXPECT_EQ(Run("ReadModifyWriteTest", store(x, x)), 0);
    EXPECT_EQ(Run("ReadModifyWriteTest", store(x, y)), kNoCover);
    CcNode* sum = store(x, x)->kids[1];
    EXPECT_EQ(Run("ConstantRightTest", sum), 0);
    EXPECT_EQ(Run("ConstantRightTest", N(kAddU1, sum->kids[1], sum->kids[0])), kNoCover);
    EXPECT_EQ(FindCostTest("NoSuchCost"), nullptr);
}

TEST_F(CostTest, SameRegister) {
    CcSymbol* b0 = Sym("b0");
    CcSymbol* b1 = Sym("b1");
    CcNode* kid = N(kIndirU1);
    kid->syms[2] = b0;
    CcNode* p = N(kAddU1, kid, N(kCnstU1));
    EXPECT_EQ(Run("SameRegisterTest", p), kNoCover);  // no register yet
    p->syms[2] = b0;
    EXPECT_EQ(Run("SameRegisterTest", p), 0);
    p->syms[2] = b1;
    EXPECT_EQ(Run("SameRegisterTest", p), kNoCover);
}

// r = x (a register variable takes the old value), then x = r + 1.
TEST_F(CostTest, PostIncrement) {
    const int vreg = MakeOp(kVREG, kTcP);
    CcSymbol* r = Sym("r");
    CcSymbol* x = Sym("x");
    CcNode* first = N(MakeOp(kASGN, kTcP, 2), N(vreg, nullptr, nullptr, r),
                      N(MakeOp(kINDIR, kTcP, 2), N(kAddrL, nullptr, nullptr, x)));
    CcNode* other = N(kAsgnU1, N(kAddrL, nullptr, nullptr, Sym("z")), N(kCnstU1));
    CcNode* inc = N(MakeOp(kASGN, kTcP, 2), N(kAddrL, nullptr, nullptr, x),
                    N(MakeOp(kADD, kTcP, 2), N(MakeOp(kINDIR, kTcP, 2), N(vreg, nullptr, nullptr, r)), N(kCnstU1)));
    first->link = inc;
    SetForestRoots(first);
    EXPECT_EQ(Run("EarlierStatementTest", inc), 0);
    EXPECT_EQ(Run("PreviousStatementTest", inc), 0);
    first->link = other;
    other->link = inc;
    EXPECT_EQ(Run("EarlierStatementTest", inc), 0);
    EXPECT_EQ(Run("PreviousStatementTest", inc), kNoCover);  // [03H] no longer addresses x
    // The copy made again just before counts, though an earlier one came first.
    CcNode* again = N(first->op, first->kids[0], first->kids[1]);
    other->link = again;
    again->link = inc;
    EXPECT_EQ(Run("PreviousStatementTest", inc), 0);
    // r = *q further back: its source has no name. The earlier-statement test stops there; the
    // previous-statement test passes over it to the copy just before.
    CcNode* unnamed = N(first->op, first->kids[0], N(MakeOp(kINDIR, kTcP, 2), N(MakeOp(kINDIR, kTcP, 2), N(kAddrL))));
    unnamed->link = other;
    SetForestRoots(unnamed);
    EXPECT_EQ(Run("EarlierStatementTest", inc), kNoCover);
    EXPECT_EQ(Run("PreviousStatementTest", inc), 0);
    SetForestRoots(inc);
    EXPECT_EQ(Run("EarlierStatementTest", inc), kNoCover);
    SetForestRoots(nullptr);
}

} // namespace
