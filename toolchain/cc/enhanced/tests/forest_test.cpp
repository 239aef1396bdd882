// The DAG builder and the split of forests into trees: sharing within a statement, temporaries,
// kept dags, parameter cells, short-circuit code and the routine flags. Each forest shows as
// "as built | as the code generator gets it"; "^n" marks a node referenced n times.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile.h"
#include "kcc/forest.h"
#include "kcc/keptdag.h"

namespace {

std::vector<std::string> Forests(const std::string& source) {
    kccbe::Compiled c = kccbe::Compile(source, true);
    EXPECT_EQ(c.errors, 0) << c.messages;
    // Every function ends with its exit label.
    if (!c.forests.empty() && c.forests.back().rfind("LABELV", 0) == 0) c.forests.pop_back();
    return c.forests;
}

TEST(ForestTest, SharingTemporariesAndKeptDags) {
    struct Case {
        const char* source;
        std::vector<std::string> forests;
    };
    const std::vector<Case> cases = {
        // A fetch used twice is one node, copied for each use.
        {"int x, y; void f(void) { x = y * y; }",
         {"ASGNI2(ADDRGP2 _x, MULI2(INDIRI2(ADDRGP2 _y)^2, INDIRI2(ADDRGP2 _y)^2)) | "
          "ASGNI2(ADDRGP2 _x, MULI2(INDIRI2(ADDRGP2 _y), INDIRI2(ADDRGP2 _y)))"}},
        // A product used twice is one node, computed once into a temporary.
        {"int x, y; void f(void) { x = (y * y) + (y * y); }",
         {"ASGNI2(ADDRGP2 _x, ADDI2(MULI2(INDIRI2(ADDRGP2 _y)^2, INDIRI2(ADDRGP2 _y)^2)^2, "
          "MULI2(INDIRI2(ADDRGP2 _y)^2, INDIRI2(ADDRGP2 _y)^2)^2)) | "
          "ASGNI2(ADDRLP2 CR1, MULI2(INDIRI2(ADDRGP2 _y), INDIRI2(ADDRGP2 _y))); "
          "ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRLP2 CR1), INDIRI2(ADDRLP2 CR1)))"}},
        // A volatile variable is read at each use: two fetches over one shared address.
        {"volatile int v; int x; void f(void) { x = v + v; }",
         {"ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRGP2 _v^2), INDIRI2(ADDRGP2 _v^2))) | "
          "ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRGP2 _v), INDIRI2(ADDRGP2 _v)))"}},
        // Sharing ends with the statement.
        {"int x, y; void f(void) { x = y + 1; x = y + 1; }",
         {"ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRGP2 _y), CNSTI2 1)) | ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRGP2 _y), CNSTI2 1))",
          "ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRGP2 _y), CNSTI2 1)) | ASGNI2(ADDRGP2 _x, ADDI2(INDIRI2(ADDRGP2 _y), CNSTI2 1))"}},
        // The call's result stored to a global keeps the dag (no temporary for the call).
        {"int g(void); int x; void f(void) { x = g(); }",
         {"CALLI2(ADDRGP2 _g); ASGNI2(ADDRGP2 _x, CALLI2(ADDRGP2 _g)) | ASGNI2(ADDRGP2 _x, CALLI2(ADDRGP2 _g))"}},
        // Arguments in source order, each with the callee's parameter cell.
        {"void g(int a, char b); void f(void) { g(1, 2); }",
         {"ARGI2(CNSTI2 1) @g0; ARGI1(CNSTI1 2) @g1; CALLV(ADDRGP2 _g) | ARGI2(CNSTI2 1) @g0; ARGI1(CNSTI1 2) @g1; CALLV(ADDRGP2 _g)"}},
        // A post-increment through a global pointer: the old value lives in a temporary.
        {"char *p; char c; void f(void) { *p++ = c; }",
         {"INDIRP2(ADDRGP2 _p^2)^2; ASGNP2(ADDRGP2 _p^2, ADDP2(INDIRP2(ADDRGP2 _p^2)^2, CNSTI1 1)); "
          "ASGNI1(INDIRP2(ADDRGP2 _p^2)^2, INDIRI1(ADDRGP2 _c)) | "
          "ASGNP2(ADDRLP2 CR1, INDIRP2(ADDRGP2 _p)); ASGNP2(ADDRGP2 _p, ADDP2(INDIRP2(ADDRLP2 CR1), CNSTI1 1)); "
          "ASGNI1(INDIRP2(ADDRLP2 CR1), INDIRI1(ADDRGP2 _c))"}},
        // && becomes two inverted compares to the false label.
        {"int a, b, x; void f(void) { if (a && b) x = 1; }",
         {"EQI2(INDIRI2(ADDRGP2 _a), CNSTI2 0) -> L2; EQI2(INDIRI2(ADDRGP2 _b), CNSTI2 0) -> L2 | "
          "EQI2(INDIRI2(ADDRGP2 _a), CNSTI2 0) -> L2; EQI2(INDIRI2(ADDRGP2 _b), CNSTI2 0) -> L2",
          "ASGNI2(ADDRGP2 _x, CNSTI2 1) | ASGNI2(ADDRGP2 _x, CNSTI2 1)", "LABELV L2 | LABELV L2"}},
        // || jumps to the true label, falls to the false label after the second test.
        {"int a, b, x; void f(void) { if (a || b) x = 1; }",
         {"NEI2(INDIRI2(ADDRGP2 _a), CNSTI2 0) -> L4; EQI2(INDIRI2(ADDRGP2 _b), CNSTI2 0) -> L2; LABELV L4 | "
          "NEI2(INDIRI2(ADDRGP2 _a), CNSTI2 0) -> L4; EQI2(INDIRI2(ADDRGP2 _b), CNSTI2 0) -> L2; LABELV L4",
          "ASGNI2(ADDRGP2 _x, CNSTI2 1) | ASGNI2(ADDRGP2 _x, CNSTI2 1)", "LABELV L2 | LABELV L2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Forests(c.source), c.forests) << c.source;
}

TEST(ForestTest, KeptDagPatterns) {
    kcc::CcNode call{}, asgn{}, addr{}, target{};
    addr.op = static_cast<int16_t>(kcc::MakeOp(kcc::kADDRG, kcc::kTcP, 2));
    call.op = static_cast<int16_t>(kcc::MakeOp(kcc::kCALL, kcc::kTcI, 2));
    call.kids[0] = &addr;
    target.op = addr.op;
    asgn.op = static_cast<int16_t>(kcc::MakeOp(kcc::kASGN, kcc::kTcI, 2));
    asgn.kids[0] = &target;
    asgn.kids[1] = &call;
    call.link = &asgn;
    int32_t tag = -1;
    EXPECT_EQ(kcc::MatchForestPattern(&call, &tag), 5);
    EXPECT_EQ(tag, 3);
    // A forest that ends before the pattern does matches nothing.
    call.link = nullptr;
    EXPECT_EQ(kcc::MatchForestPattern(&call, &tag), 0);
    EXPECT_EQ(tag, 0);
    // RET of a sum of two fetches: pattern 26.
    kcc::CcNode ret{}, add{}, f1{}, f2{}, a1{}, a2{};
    a1.op = a2.op = static_cast<int16_t>(kcc::MakeOp(kcc::kADDRL, kcc::kTcP, 2));
    f1.op = f2.op = static_cast<int16_t>(kcc::MakeOp(kcc::kINDIR, kcc::kTcI, 2));
    f1.kids[0] = &a1;
    f2.kids[0] = &a2;
    add.op = static_cast<int16_t>(kcc::MakeOp(kcc::kADD, kcc::kTcI, 2));
    add.kids[0] = &f1;
    add.kids[1] = &f2;
    ret.op = static_cast<int16_t>(kcc::MakeOp(kcc::kRET, kcc::kTcI, 2));
    ret.kids[0] = &add;
    EXPECT_EQ(kcc::MatchForestPattern(&ret, &tag), 26);
    // The kids' presence must hold exactly: a fetch with a second operand is no INDIR(A4).
    f2.kids[1] = &a1;
    EXPECT_EQ(kcc::MatchForestPattern(&ret, &tag), 0);
}

TEST(ForestTest, RoutineFlagsFollowTheListedOperators) {
    kccbe::Compiled c = kccbe::Compile("float a, b; int x; long l, m; void f(void) { if (a < b) x = 1; l = l * m; }", true);
    EXPECT_EQ(c.errors, 0) << c.messages;
    EXPECT_NE(c.output.find("EXTERN Q_FSUB:NEAR\n"), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("EXTERN MULL4:NEAR\n"), std::string::npos) << c.output;
    EXPECT_EQ(c.output.find("EXTERN Q_FADD:NEAR\n"), std::string::npos) << c.output;
}

} // namespace
