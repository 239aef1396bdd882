// The simplifier: folds in constant expressions with their overflow rules, the 32-bit and single
// precision arithmetic of the target, and divisions that must not be folded.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "exprfixture.h"
#include "kcc/enode.h"
#include "kcc/lex.h"
#include "kcc/simp.h"
#include "kcc/string.h"

namespace {

using namespace kcc;

const CcBasicTypes& B() { return BasicTypes(); }

struct ConstantCase {
    const char* source;
    int32_t value;         // -99 when the expression is no constant
    const char* messages;  // joined by "; "
};

std::string OneLine(std::string m) {
    std::string out;
    for (char c : m) out += c == '\n' ? std::string("; ") : std::string(1, c);
    while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
    return out;
}

void ExpectConstants(const ConstantCase* cases, size_t n, bool asLong) {
    for (size_t k = 0; k < n; k++) {
        kcctest::ExprFixture f(cases[k].source);
        kcctest::DeclareStandard(f);
        GetToken();
        int32_t v = asLong ? LongConstantExpression(0, -99) : IntegerConstantExpression(0, -99);
        EXPECT_EQ(v, cases[k].value) << cases[k].source;
        EXPECT_EQ(OneLine(f.Messages()), cases[k].messages) << cases[k].source;
        EXPECT_EQ(ConstantExpressionDepth(), 0);
    }
}

TEST(ConstantExpressionTest, IntegerFolds) {
    const ConstantCase cases[] = {
        {"(char)300", 44, ""},
        {"300 + 1", 301, ""},
        {"32767 + 1", -32768, ""},
        {"2 * (3 + 4)", 14, ""},
        {"-8 >> 1", -4, ""},
        // A shift is typed by its left operand: 1 is a char.
        {"1 << 7", 128, ""},  // a char constant keeps 16 bits
        {"1 << 8", -99, "Warning(W4044) t.c 1: shifting an `char' by 8 bits is undefined; "
                        "Error(C2084) t.c 1 : integer expression must be constant"},
        {"256 << 6", 16384, ""},
        {"256 << 7", -32768, "Warning(W4042) t.c 1: overflow in constant expression"},
        {"256 << 16", -99, "Warning(W4044) t.c 1: shifting an `int' by 16 bits is undefined; "
                           "Error(C2084) t.c 1 : integer expression must be constant"},
        {"40000 / 16", 2500, ""},
        {"40000 % 16", 0, ""},
        {"10 > 3", 1, ""},
        {"2.0 > 3.0", 0, ""},
        {"(unsigned char)-1", 255, ""},
        {"-(-32767 - 1)", -32768, "Warning(W4042) t.c 1: overflow in constant expression"},
        {"7 / 2 - 7 % 2", 2, ""},
        {"-7 / 2", -3, ""},
        {"!5 + !0", 1, ""},
        {"1 ? 4 : 5", 4, ""},
        {"i", -99, "Error(C2084) t.c 1 : integer expression must be constant"},
    };
    ExpectConstants(cases, std::size(cases), false);
}

// Divisions by zero and the one quotient that does not fit are never folded and never reach the
// host's division; in a constant expression they leave no constant, and no overflow is warned of.
TEST(ConstantExpressionTest, UnfoldableDivisionsAreNeverFolded) {
    const ConstantCase ints[] = {
        {"7 / 0", -99, "Error(C2142) t.c 1 : divide or mod by zero; Error(C2084) t.c 1 : integer expression must be constant"},
        {"7 % 0", -99, "Error(C2084) t.c 1 : integer expression must be constant"},
        {"(-32767 - 1) / -1", -99, "Error(C2084) t.c 1 : integer expression must be constant"},
        {"(-32767 - 1) % -1", -99, "Error(C2084) t.c 1 : integer expression must be constant"},
        {"40000 / 0", -99, "Error(C2142) t.c 1 : divide or mod by zero; Error(C2084) t.c 1 : integer expression must be constant"},
    };
    ExpectConstants(ints, std::size(ints), false);
    const ConstantCase longs[] = {
        {"(-2147483647 - 1) / -1", -99, "Error(C2084) t.c 1 : integer expression must be constant"},
        {"(-2147483647 - 1) % -1", -99, "Error(C2084) t.c 1 : integer expression must be constant"},
        {"(-2147483647 - 1) / 2", -1073741824, ""},
        {"70000 * 70000", 605032704, ""},
    };
    ExpectConstants(longs, std::size(longs), true);
}

// The target's floating type is IEEE single precision: folds round to it.
TEST(ConstantExpressionTest, FloatingFoldsInSinglePrecision) {
    const ConstantCase cases[] = {
        {"(long)(16777216.0 + 1.0)", 16777216, ""},
        {"(long)(16777217.0 * 1.0)", 16777216, ""},
        {"(long)(0.5 + 0.25) * 4", 0, ""},
        {"(long)((0.5 + 0.25) * 4)", 3, ""},
        {"(long)1e10", 1410065408, ""},  // wrapped to 32 bits, as the register would
        {"(long)(3.0e38 * 10.0)", 2147483647, "Warning(W4042) t.c 1: overflow in constant expression"},
        {"(long)(1.0 / 0.0)", -99, "Error(C2142) t.c 1 : divide or mod by zero; Error(C2084) t.c 1 : integer expression "
                                   "must be constant"},
    };
    ExpectConstants(cases, std::size(cases), true);
}

TEST(SimplifierTest, PowerOfTwo) {
    struct Row {
        uint32_t value;
        int n;
    } rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {8, 3}, {0x8000, 15}, {0x80000000u, 31}, {0xFFFFFFFFu, 0}};
    for (const Row& r : rows) EXPECT_EQ(PowerOfTwo(r.value), r.n) << r.value;
}

TEST(SimplifierTest, ConstantTreesKeepTheTargetsWidths) {
    kcctest::ExprFixture f("", false);
    struct Row {
        CcType* type;
        int32_t in;
        int32_t stored;
    } rows[] = {
        {B().charType, 200, 200},  // 16 bits kept for char and int
        {B().intType, 0x18000, -32768},
        {B().unsignedCharType, 300, 44},
        {B().unsignedType, -1, 0xFFFF},
        {B().unsignedLongType, -1, -1},
        {B().longType, INT32_MIN, INT32_MIN},
        {B().bitType, 1, 0},  // the bit type keeps no value
    };
    for (const Row& r : rows) {
        CcValue v;
        v.i = r.in;
        EXPECT_EQ(ConstantTree(r.type, v)->value.i, r.stored) << TypeText(r.type) << " " << r.in;
    }
}

CcTree* Const(CcType* t, int32_t v, int tc) {
    CcTree* c = MakeTree(kCNST + tc, t, nullptr, nullptr);
    c->value.i = v;
    return c;
}

// Mixed signed and unsigned constants of an unsigned division, and constants outside their own
// type's range: the quotient follows the rules and the host never divides by zero or overflows.
TEST(SimplifierTest, MixedAndOutOfRangeDivisions) {
    kcctest::ExprFixture f("", false);
    CcType* u = B().unsignedType;
    RaiseConstantExpressionDepth(1);
    EXPECT_EQ(DumpTree(SimplifyTree(kDIV + kTcU, u, Const(B().intType, -8, kTcI), Const(u, 2, kTcU))), "CNSTU2 65532");
    EXPECT_EQ(DumpTree(SimplifyTree(kDIV + kTcU, u, Const(u, 10, kTcU), Const(B().intType, -2, kTcI))), "CNSTU2 65531");
    EXPECT_EQ(DumpTree(SimplifyTree(kDIV + kTcU, u, Const(u, 10, kTcU), Const(B().intType, 0, kTcI))),
              "DIVU2(CNSTU2 10, CNSTI2 0)");
    CcTree* q = SimplifyTree(kDIV + kTcI, B().charType, Const(B().longType, INT32_MIN, kTcI), Const(B().charType, -1, kTcI));
    EXPECT_EQ(DumpTree(q), "CNSTI1 0");  // INT32_MIN, kept in char's 16 bits
    CcTree* r = SimplifyTree(kMOD + kTcI, B().charType, Const(B().charType, INT32_MIN, kTcI), Const(B().charType, -1, kTcI));
    EXPECT_EQ(DumpTree(r), "CNSTI1 0");
    RaiseConstantExpressionDepth(-1);
    // Outside a constant expression the overflowing quotient is left to run time.
    q = SimplifyTree(kDIV + kTcI, B().charType, Const(B().longType, INT32_MIN, kTcI), Const(B().charType, -1, kTcI));
    EXPECT_EQ(OpGeneric(q->op), kDIV);
    EXPECT_EQ(OneLine(f.Messages()), "Warning(W4042) 1: overflow in constant expression; Warning(W4042) 1: overflow in "
                                     "constant expression");
}

// Address arithmetic folds a constant offset into a new address symbol.
TEST(SimplifierTest, AddressTreesForGlobalAndLocalBases) {
    kcctest::ExprFixture f("");
    kcctest::DeclareStandard(f);
    CcSymbol* a = LookupSymbol(InternString("a"), Tables().identifiers);
    CcTree* base = MakeTree(kADDRG + kTcP, PointerTo(B().intType), nullptr, nullptr);
    base->sym = a;
    CcTree* t = AddressTree(base, 8, PointerTo(B().intType));
    EXPECT_EQ(t->op, kADDRG + kTcP);
    EXPECT_EQ(t->sym->type, B().intType);
    EXPECT_EQ(t->sym->sclass, kClassStatic);  // an auto global's address is static
    EXPECT_FLOAT_EQ(t->sym->weight, 1.0f);
    EXPECT_TRUE(t->sym->Has(kSymComputed) && t->sym->Has(kSymDefined));
    EXPECT_EQ(kcctest::Record().addresses, std::vector<std::string>{std::string(t->sym->name) + "=a+8"});
}

} // namespace
