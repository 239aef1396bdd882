// The intermediate operators: fields of a code, names, and the forms the instruction selector knows.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "kcc/dag.h"

namespace {

using namespace kcc;

TEST(OperatorTest, FieldsOfACode) {
    int op = MakeOp(kASGN, kTcU, 2);
    EXPECT_EQ(op, 2103);
    EXPECT_EQ(OpGeneric(op), kASGN);
    EXPECT_EQ(OpTypeCode(op), kTcU);
    EXPECT_EQ(OpSize(op), 2);
    EXPECT_EQ(OpWithoutSize(op), kASGN + kTcU);
    EXPECT_EQ(GenericName(0), std::string(""));
    EXPECT_EQ(GenericName(59), std::string(""));
    EXPECT_EQ(GenericName(kADDRS >> 4), std::string("ADDRS"));
    EXPECT_EQ(TypeLetter(kTcNone), std::string("0"));
    EXPECT_EQ(TypeLetter(12), std::string("12"));
}

// Names are the grammar's terminals; void and block forms and the register forms carry no size.
TEST(OperatorTest, NamesOfTheSelectorsForms) {
    struct Row {
        const char* name;
        int code;
    } rows[] = {
        {"CALLV", 217},    {"JUMPV", 585},    {"LABELV", 601},   {"CNSTF4", 4113},  {"CNSTI1", 1045},
        {"VREGP", 712},    {"VREGCP", 168},   {"VREGMP", 760},   {"ASGNU2", 2103},  {"ADDRGP2", 2312},
        {"ARGB", 42},      {"CALLB", 218},    {"INDIRB", 74},    {"CVPU3", 3223},   {"ASGNP3", 3128},
        {"DARGU4", 5015},  {"ADDRSP2", 2984}, {"IOCALLU1", 1815}, {"IOCALLV", 793}, {"SARGP2", 2936},
        {"ADDRCB2", 2874}, {"ADDRCF1", 1841}, {"ADDRMF2", 2129}, {"ADDRXP3", 3848}, {"NEGT1", 1222},
        {"BCOMT1", 1430},  {"BXORU4", 4535},  {"NEU4", 4663},    {"GEF4", 4593},    {"ADDRZP2", 2888},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(OpName(r.code), r.name);
        EXPECT_TRUE(IsSelectorForm(r.code)) << r.name;
    }
}

TEST(OperatorTest, TheSelectorKnowsExactly283Forms) {
    ASSERT_EQ(SelectorFormCount(), 283);
    std::set<int> seen;
    for (int32_t k = 0; k < SelectorFormCount(); k++) {
        int op = SelectorForm(k);
        EXPECT_TRUE(seen.insert(op).second) << OpName(op) << " twice";
        int g = OpGeneric(op) >> 4;
        EXPECT_TRUE(g >= 1 && g <= kGenericOps) << op;
        EXPECT_TRUE(IsSelectorForm(op));
        // No tree-only operator, nor the names that no node uses, reaches the selector.
        for (int never : {kAND, kNOT, kOR, kCOND, kRIGHT, kFIELD, kCVD, kINC, kDEC, kCVT})
            EXPECT_NE(OpGeneric(op), never) << OpName(op);
    }
    EXPECT_EQ(SelectorForm(283), -1);
    EXPECT_EQ(SelectorForm(-1), -1);
    for (int op : {MakeOp(kIOCALL, kTcU, 4), MakeOp(kADDRG, kTcP, 3), MakeOp(kCNST, kTcT, 1), MakeOp(kLSH, kTcT, 1),
                   MakeOp(kCVF, kTcF, 4), 0})
        EXPECT_FALSE(IsSelectorForm(op)) << OpName(op);
}

} // namespace
