// kcc1a's selection driver on hand-made forests: the rewrite before labelling, reduction, linear
// order, the slot registers with their names and sizes, spilling and the printing walk.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "kcc/dag.h"
#include "kcc/kcc1a/codegen.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/target.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::kcc1a;

class Kcc1aCodegenTest : public ::testing::Test {
public:
    Kcc1aCodegenTest() {
        BindTarget(&Kcc1aTarget());
        InitTypes();
        Kcc1aTarget().programBegin();
        StartFunctionRegisters(3);
    }
    ~Kcc1aCodegenTest() override {
        Deallocate(kFuncArena);
        ResetEmission();
        BindTarget(nullptr);
    }

    CcNode* Node(int op, CcNode* left = nullptr, CcNode* right = nullptr, CcSymbol* s = nullptr) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(op);
        n->kids[0] = left;
        n->kids[1] = right;
        n->syms[0] = s;
        if (left) left->count++;
        if (right) right->count++;
        return n;
    }
    CcSymbol* Named(const char* asmname, int32_t sclass = kClassStatic) {
        CcSymbol* s = &syms_.emplace_back();
        s->name = asmname + 1;
        s->asmname = asmname;
        s->sclass = sclass;
        return s;
    }
    CcNode* Const(int32_t v, int tc = kTcI, int size = 1) {
        CcSymbol* s = &syms_.emplace_back();
        s->value.i = v;
        s->name = s->asmname = FormatInterned("%d", v);
        return Node(MakeOp(kCNST, tc, size), nullptr, nullptr, s);
    }
    CcNode* Global(const char* asmname) { return Node(MakeOp(kADDRG, kTcP, 1), nullptr, nullptr, Named(asmname)); }
    CcNode* Read(const char* asmname, int tc = kTcI, int size = 1) { return Node(MakeOp(kINDIR, tc, size), Global(asmname)); }
    // A compiler temporary: a register-class local whose address the rewrite turns into VREGP.
    CcSymbol* Temp(CcNode* value = nullptr) {
        CcSymbol* t = Named("t", kClassRegister);
        t->Set(kSymTemporary);
        t->defValue = value;
        return t;
    }
    CcNode* TempAddress(CcSymbol* t) { return Node(MakeOp(kADDRL, kTcP, 1), nullptr, nullptr, t); }
    CcNode* Store(CcNode* address, CcNode* value, int tc = kTcI, int size = 1) {
        return Node(MakeOp(kASGN, tc, size), address, value);
    }

    std::string Run(const std::vector<CcNode*>& roots) {
        for (size_t i = 0; i + 1 < roots.size(); ++i) roots[i]->link = roots[i + 1];
        kcctest::FrontEnd fe("x\n");
        EmitForest(GenerateForest(roots.front()));
        return fe.Output();
    }

    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
};

// A value computed into a slot and stored: the first slot taken is b0, named for the function.
TEST_F(Kcc1aCodegenTest, ValueIntoASlotAndStored) {
    // (x + 3) & z: the sum goes to a slot, the AND and the store are one rule.
    const std::string out =
        Run({Store(Global("_y"), Node(MakeOp(kBAND, kTcI, 1), Node(MakeOp(kADD, kTcI, 1), Read("_x"), Const(3)), Read("_z")))});
    EXPECT_EQ(out, "MOV A,_x\nADD A,03h\nMOV b0_3,A\nMOV A,b0_3\nAND A,_z\nMOV _y,A\n");
    EXPECT_EQ(Codegen().slotSizes[0], 1);
    EXPECT_EQ(Codegen().slotSizes[1], 0);
}

// Simple stores take no slot; a byte constant widened to a word clears the high byte.
TEST_F(Kcc1aCodegenTest, PlainStores) {
    struct Case {
        const char* name;
        CcNode* value;
        int tc, size;
        const char* want;
    };
    const Case cases[] = {
        {"zero", Const(0), kTcI, 1, "CLR _y\n"},
        {"variable", Read("_x", kTcU), kTcU, 1, "MOV A,_x\nMOV _y,A\n"},
        {"word zero", Const(0, kTcU, 2), kTcU, 2, "CLR _y\nCLR _y[1]\n"},
        {"word variable", Read("_x", kTcI, 2), kTcI, 2, "MOV A,_x\nMOV _y,A\nMOV A,_x[1]\nMOV _y[1],A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({Store(Global("_y"), c.value, c.tc, c.size)}), c.want);
    }
    for (int32_t s : Codegen().slotSizes) EXPECT_EQ(s, 0);
}

// A shared value lives in a temporary: it is computed straight into the temporary's slot, the
// register write adds no code, and every read names that slot. A word takes a two-byte slot.
TEST_F(Kcc1aCodegenTest, TemporariesShareOneSlot) {
    CcNode* sum = Node(MakeOp(kADD, kTcI, 2), Read("_x", kTcI, 2), Read("_z", kTcI, 2));
    CcSymbol* t = Temp(sum);
    CcNode* def = Store(TempAddress(t), sum, kTcI, 2);
    CcNode* use1 = Store(Global("_y"), Node(MakeOp(kINDIR, kTcI, 2), TempAddress(t)), kTcI, 2);
    CcNode* use2 = Store(Global("_w"), Node(MakeOp(kINDIR, kTcI, 2), TempAddress(t)), kTcI, 2);
    const std::string out = Run({def, use1, use2});
    EXPECT_NE(out.find("MOV b0_3,A"), std::string::npos) << out;
    EXPECT_NE(out.find("MOV A,b0_3\nMOV _y,A\nMOV A,b0_3[1]\nMOV _y[1],A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MOV A,b0_3\nMOV _w,A\nMOV A,b0_3[1]\nMOV _w[1],A\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("b1_3"), std::string::npos) << out;
    EXPECT_EQ(Codegen().slotSizes[0], 2);
}

// Values that live at once take different slots; a slot whose last read is past is free again.
TEST_F(Kcc1aCodegenTest, LiveValuesTakeDifferentSlots) {
    std::vector<CcNode*> roots;
    std::vector<CcSymbol*> temps;
    for (int i = 0; i < 3; ++i) {
        CcNode* v = Node(MakeOp(kADD, kTcU, 1), Read("_x", kTcU), Const(i + 2, kTcU));
        temps.push_back(Temp(v));
        roots.push_back(Store(TempAddress(temps.back()), v, kTcU));
    }
    for (int i = 0; i < 3; ++i) {
        roots.push_back(Store(Global("_y"), Node(MakeOp(kINDIR, kTcU, 1), TempAddress(temps[i])), kTcU));
        roots.push_back(Store(Global("_y"), Node(MakeOp(kINDIR, kTcU, 1), TempAddress(temps[i])), kTcU));
    }
    CcNode* later = Node(MakeOp(kADD, kTcU, 1), Read("_x", kTcU), Const(9, kTcU));
    CcSymbol* t4 = Temp(later);
    roots.push_back(Store(TempAddress(t4), later, kTcU));
    roots.push_back(Store(Global("_y"), Node(MakeOp(kINDIR, kTcU, 1), TempAddress(t4)), kTcU));
    roots.push_back(Store(Global("_y"), Node(MakeOp(kINDIR, kTcU, 1), TempAddress(t4)), kTcU));
    const std::string out = Run(roots);
    EXPECT_NE(out.find("ADD A,02h\nMOV b0_3,A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ADD A,03h\nMOV b1_3,A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ADD A,04h\nMOV b2_3,A\n"), std::string::npos) << out;
    // All three were read by then: the fourth value takes the first slot again.
    EXPECT_NE(out.find("ADD A,09h\nMOV b0_3,A\n"), std::string::npos) << out;
    EXPECT_EQ(Codegen().slotSizes[2], 1);
    EXPECT_EQ(Codegen().slotSizes[3], 0);
}

// With all 32 slots holding live values, the next value spills the one read farthest away to a
// local cell and reloads it before that read.
TEST_F(Kcc1aCodegenTest, SpillsWhenEverySlotIsLive) {
    std::vector<CcNode*> roots;
    std::vector<CcSymbol*> temps;
    for (int i = 0; i < 33; ++i) {
        CcNode* v = Node(MakeOp(kADD, kTcU, 1), Read("_x", kTcU), Const(i + 2, kTcU));
        temps.push_back(Temp(v));
        roots.push_back(Store(TempAddress(temps.back()), v, kTcU));
    }
    for (int i = 32; i >= 0; --i)
        for (int k = 0; k < 2; ++k)
            roots.push_back(Store(Global("_y"), Node(MakeOp(kINDIR, kTcU, 1), TempAddress(temps[i])), kTcU));
    const std::string out = Run(roots);
    // The first value is read last: it is stored after it was computed and read back from the cell.
    EXPECT_NE(out.find("ADD A,02h\nMOV b0_3,A\nMOV A,b0_3\nMOV CR1,A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ADD A,022h\nMOV b0_3,A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MOV A,CR1\n"), std::string::npos) << out;
    for (int k = 0; k < 32; ++k) EXPECT_EQ(Codegen().slotSizes[k], 1) << k;
}

// The rewrite gives value nodes their wildcard, turns a non-widening conversion into LOAD and a
// register-class local's address into VREGP.
TEST_F(Kcc1aCodegenTest, RewriteBeforeLabelling) {
    CcSymbol* fromSize = &syms_.emplace_back();
    fromSize->value.i = 2;
    CcNode* narrow = Node(MakeOp(kCVI, kTcI, 1), Read("_x", kTcI, 2), nullptr, fromSize);
    RewriteForSelection(narrow);
    EXPECT_EQ(narrow->op, MakeOp(kLOAD, kTcI, 1));
    EXPECT_EQ(narrow->syms[2], Codegen().byteSet);
    EXPECT_EQ(narrow->kids[0]->syms[2], Codegen().wordSet);
    CcSymbol* t = Temp();
    CcNode* read = Node(MakeOp(kINDIR, kTcU, 1), TempAddress(t));
    RewriteForSelection(read);
    EXPECT_EQ(read->kids[0]->op, kVREG + kTcP);
    EXPECT_EQ(read->syms[2], t);
    // A value assigned to a register variable is computed into it.
    CcNode* v = Node(MakeOp(kADD, kTcU, 1), Read("_x", kTcU), Const(1, kTcU));
    CcNode* asgn = Store(TempAddress(t), v, kTcU);
    RewriteForSelection(asgn);
    EXPECT_EQ(v->syms[2], t);
}

} // namespace
