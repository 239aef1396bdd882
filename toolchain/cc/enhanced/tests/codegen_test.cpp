// The selection driver on hand-made forests: preparing (operator rewrites), reduction, linear
// order, result registers with their names and sizes, and the printing walk.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcc/dag.h"
#include "kcc/enhanced/codegen.h"
#include "kcc/enhanced/target.h"
#include "kcc/error.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "compile.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::enhanced;

class CodegenTest : public ::testing::Test {
public:
    CodegenTest() {
        MakeRegisterFile();
        StartFunctionRegisters(3);
    }
    ~CodegenTest() override { Deallocate(kFuncArena); }

    CcNode* Const(int op, int32_t value) {
        CcSymbol* s = &syms_.emplace_back();
        s->value.i = value;
        s->name = s->asmname = "c";
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(op);
        n->syms[0] = s;
        return n;
    }
    CcNode* Unary(int op, CcNode* kid, CcSymbol* s = nullptr) {
        CcNode* n = &nodes_.emplace_back();
        n->op = static_cast<int16_t>(op);
        n->kids[0] = kid;
        n->syms[0] = s;
        kid->count++;
        return n;
    }
    CcSymbol* Int(int32_t v) {
        CcSymbol* s = &syms_.emplace_back();
        s->value.i = v;
        return s;
    }
    // The forest's roots linked in order, generated and printed.
    std::string Run(std::initializer_list<CcNode*> roots) {
        CcNode* prev = nullptr;
        for (CcNode* r : roots) {
            if (prev) prev->link = r;
            prev = r;
        }
        kcctest::FrontEnd fe("x\n");
        CcNode* list = GenerateForest(*roots.begin());
        EmitForest(list);
        return fe.Output();
    }

    std::deque<CcNode> nodes_;
    std::deque<CcSymbol> syms_;
};

TEST_F(CodegenTest, AValueRootGetsTheFirstFreeRegisterOfTheFunction) {
    // stmt: reg, reg: con — the register is b0 named for function 3, one byte recorded for it.
    EXPECT_EQ(Run({Const(MakeOp(kCNST, kTcI, 1), 5)}), "MOV A,05h\nMOV b0_3,A\n");
    EXPECT_EQ(Codegen().sizes[0][0], 1);
    EXPECT_EQ(Codegen().sizes[0][1], 0);
    // A root's register is free again after it: the next root takes b0 as well.
    EXPECT_EQ(Run({Const(MakeOp(kCNST, kTcU, 1), 7), Const(MakeOp(kCNST, kTcI, 1), 9)}),
              "MOV A,07h\nMOV b0_3,A\nMOV A,09h\nMOV b0_3,A\n");
}

TEST_F(CodegenTest, ANarrowingConversionBecomesALoad) {
    // CVII1 of a 2-byte constant is not wider than its source: LOADI1, then con: LOADI1(con2).
    CcNode* cv = Unary(MakeOp(kCVI, kTcI, 1), Const(MakeOp(kCNST, kTcI, 2), 0x1234), Int(2));
    EXPECT_EQ(Run({cv}), "MOV A,034h\nMOV b0_3,A\n");
    EXPECT_EQ(cv->op, MakeOp(kLOAD, kTcI, 1));
}

TEST_F(CodegenTest, RootsWithoutAResultTakeNoRegister) {
    CcNode* ret = Unary(MakeOp(kRET, kTcI, 2), Const(MakeOp(kCNST, kTcI, 2), 0x0102));
    EXPECT_EQ(Run({ret}), "MOV A,01h\nMOV RH,A\nMOV A,02h\n");
    for (int j = 0; j < 32; ++j) EXPECT_EQ(Codegen().sizes[0][j], 0) << j;
    EXPECT_TRUE(ret->Has(kNodeListed));
    EXPECT_TRUE(ret->Has(kNodeEmitted));
}

// A tree no rule covers (a byte negation of an address) stops the compilation.
TEST_F(CodegenTest, NoRuleEndsTheCompilation) {
    kcctest::FrontEnd fe("x\n");
    CcNode* neg = Unary(MakeOp(kNEG, kTcI, 1), Const(MakeOp(kADDRG, kTcP, 2), 0));
    EXPECT_THROW(GenerateForest(neg), RunAbort);
    EXPECT_NE(fe.Messages().find("C6003"), std::string::npos) << fe.Messages();
    EXPECT_NE(fe.Messages().find("Statement is not supported yet - no rule"), std::string::npos) << fe.Messages();
}

// A structure copy counts its bytes in one byte: up to 256 bytes it compiles, a larger one stops
// the compilation rather than copying part of it.
TEST(StructureCopyTest, ByteCountLimit) {
    for (int size : {256, 257, 300}) {
        SCOPED_TRACE(size);
        const kccbe::Compiled c = kccbe::Compile("struct B { unsigned char d[" + std::to_string(size) +
                                                 "]; };\nvoid main(void)\n{\n    struct B *p;\n    struct B *q;\n    *p = *q;\n}\n");
        EXPECT_EQ(c.messages.find("Statement is not supported yet - no rule") != std::string::npos, size > 256) << c.messages;
    }
}

// The value of a ?: lives within its statement: the ?: values of later statements take the cells
// of earlier ones of their size, while two at once in one statement keep cells of their own.
TEST(ConditionalValueCellTest, LaterStatementsShareTheCells) {
    const kccbe::Compiled c = kccbe::Compile(
        "unsigned char a, b, c, r0, r1, r2;\nunsigned int w;\nvoid main(void)\n{\n    r0 = a ? b : c;\n    r1 = b ? c : a;\n"
        "    w = a ? w : 5;\n    r2 = (a ? b : c) + (b ? a : c);\n    if (c ? a : b) r0 = 1;\n}\n");
    ASSERT_EQ(c.errors, 0) << c.messages;
    std::vector<std::string> cells;
    for (size_t at = c.output.find("LOCAL CR"); at != std::string::npos; at = c.output.find("LOCAL CR", at + 1))
        cells.push_back(c.output.substr(at, c.output.find('\n', at) - at));
    ASSERT_EQ(cells.size(), 3u) << c.output;
    EXPECT_NE(cells[0].find("DB ?"), std::string::npos) << cells[0];
    EXPECT_NE(cells[1].find("DB 2 DUP"), std::string::npos) << cells[1];
    EXPECT_NE(cells[2].find("DB ?"), std::string::npos) << cells[2];
}

// The temporaries of a `constant` word read inside an expression live within their statement:
// those of later statements take the cells of earlier ones, while two in one statement keep cells
// of their own.
TEST(TemporaryCellTest, LaterStatementsShareTheCells) {
    const kccbe::Compiled c = kccbe::Compile(
        "constant unsigned int cw[4] = {1, 2, 3, 4};\nunsigned char i, j;\nunsigned int w, v;\nvoid main(void)\n{\n"
        "    w = cw[i] + 1;\n    v = cw[j] + 2;\n    w = w + (cw[i] ^ cw[j]);\n    v = v + cw[j];\n}\n");
    ASSERT_EQ(c.errors, 0) << c.messages;
    size_t cells = 0;
    for (size_t at = c.output.find("LOCAL CR"); at != std::string::npos; at = c.output.find("LOCAL CR", at + 1)) ++cells;
    EXPECT_EQ(cells, 2u) << c.output;
}

TEST_F(CodegenTest, RegisterMapAndFile) {
    EXPECT_EQ(RegisterSetFor(MakeOp(kCNST, kTcI, 1)), Codegen().byteSet);
    EXPECT_EQ(RegisterSetFor(MakeOp(kCNST, kTcU, 2)), Codegen().wordSet);
    EXPECT_EQ(RegisterSetFor(MakeOp(kINDIR, kTcP, 2)), Codegen().wordSet);
    EXPECT_EQ(RegisterSetFor(MakeOp(kCNST, kTcI, 4)), Codegen().longSet);
    EXPECT_EQ(RegisterSetFor(MakeOp(kCNST, kTcF, 4)), Codegen().floatSet);
    EXPECT_EQ(RegisterSetFor(MakeOp(kCALL, kTcV)), nullptr);
    // Register i of the integer kinds is b(31 - i); the three kinds share numbers and masks.
    EXPECT_STREQ(Codegen().byteRegs[31]->name, "b0");
    EXPECT_STREQ(Codegen().longRegs[0]->name, "b31");
    EXPECT_STREQ(Codegen().floatRegs[3]->name, "f3");
    EXPECT_EQ(RegisterNumber(nullptr), -1);
}

} // namespace

// An operation on a call's result, stored into a register variable, keeps the call in the tree:
// the result is combined straight from A and the return cells, with no copy of it first.
TEST(CallResultOperationTest, TheCallIsFoldedIntoTheOperation) {
    struct Case {
        const char* decl;
        const char* stmt;
        const char* code;  // what follows the CALL
    };
    const Case cases[] = {
        {"unsigned char y;", "y = fb() + 1;", "CALL _fb\nADD A,01h\nMOV CR1,A\n"},
        {"signed char y;", "y = ~sb();", "CALL _sb\nCPL [05H]\nMOV CR1,A\n"},
        {"signed char y;", "y = -sb();", "CALL _sb\nCPL [05H]\nINC [05H]\nMOV CR1,A\n"},
        {"int x;", "x = fw() + d;", "CALL _fw\nADD A,"},
        {"int x;", "x = fw() - 5;", "CALL _fw\nSUB A,05h\nMOV CR1,A\nMOV A,RH\nSNZ [0AH].0\nDEC [05H]\nSUB A,00h\nMOV CR1[1],A\n"},
        {"int x;", "x = fw() ^ d;", "CALL _fw\nXOR A,"},
        {"int x;", "x = -fw();", "CALL _fw\nCPL [05H]\nMOV CR1,A\nCPLA RH\nMOV CR1[1],A\nINC CR1\nSZ [0AH].2\nINC CR1[1]\n"},
        {"long z;", "z = fl() + e;", "CALL _fl\nADD A,"},
    };
    for (const Case& k : cases) {
        const std::string source = std::string("unsigned char fb(void);\nsigned char sb(void);\nint fw(void);\nlong fl(void);\n") +
                                   "int d;\nlong e;\nvoid g(long v);\nvoid main(void)\n{\n    register " + k.decl + "\n    " + k.stmt +
                                   "\n    g(" + std::string(k.decl).substr(std::string(k.decl).size() - 2, 1) + ");\n}\n";
        const kccbe::Compiled c = kccbe::Compile(source);
        ASSERT_EQ(c.errors, 0) << c.messages;
        EXPECT_NE(c.output.find(k.code), std::string::npos) << k.stmt << "\n" << c.output;
    }
}
