#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "unit_fixture.h"

namespace {

using namespace mnemox;
using Msgs = std::vector<std::pair<uint32_t, uint32_t>>;

class AsmStatements : public ::testing::Test {
protected:
    Asm& a() { return f.a(); }
    NameEntry* N(const char* name) { return a().names.Find(name, false); }
    asmtest::AsmFixture f;
};

TEST_F(AsmStatements, TextSubstitutions) {
    EXPECT_EQ(f.Source("X EQU 5\nY EQU X+1\n MOV ACC, Y\n"), Msgs{});
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0F06});
    // One-token and longer substitutions in one statement, in either order.
    EXPECT_EQ(f.Source("A1 EQU 2\nB1 EQU 3+4\n MOV ACC, A1+B1+A1\n"), Msgs{});
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0F0B});
    EXPECT_EQ(f.Source(" MOV ACC, B1*A1+B1\n"), Msgs{});
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0F12});
    EXPECT_EQ(f.Source("Z EQU W\nX EQU 6\n#define X 7\n"), (Msgs{{1, 12}, {2, 19}, {3, 19}}));
    EXPECT_TRUE(!N("Z") || N("Z")->kind == kNameUndefined);
}

TEST_F(AsmStatements, WordsThatKeepATextSubstitutionsName) {
    // The name stays itself where a statement defines, tests or defers it; elsewhere in the
    // same kinds of statement, and in any other, its text takes its place.
    struct Case {
        const char* what;
        const char* src;
        Msgs msgs;  // (an IF still open at the end: 31)
        std::vector<uint16_t> listed;  // of the last statement
    };
    const Case cases[] = {
        {"IFNDEF", "X EQU 5\n IFNDEF X\n MOV ACC, 9\n ELSE\n MOV ACC, X\n", {{5, 31}}, {0x0F05}},
        {"IFDEF", "X EQU 5\n IFDEF X\n MOV ACC, X+1\n", {{3, 31}}, {0x0F06}},
        {"IF with DEFINED", "X EQU 5\n IF DEFINED X\n MOV ACC, X+2\n", {{3, 31}}, {0x0F07}},
        {"IF without DEFINED", "X EQU 0\n IF X\n MOV ACC, 1\n ELSE\n MOV ACC, X+3\n", {{5, 31}}, {0x0F03}},
        {"ELSEIF with DEFINED", "X EQU 5\n IF 0\n ELSEIF DEFINED X\n MOV ACC, X\n", {{4, 31}}, {0x0F05}},
        {"EQU again", "X EQU 5\nX EQU 6\n MOV ACC, X\n", {{2, 19}}, {0x0F05}},
        {"#define after EQU", "X EQU 5\n#define X 6\n MOV ACC, X\n", {{2, 19}}, {0x0F05}},
        {"macro argument", "M MACRO A\n MOV ACC, A\n ENDM\nX EQU 4\n M X\n", {}, {0x0F04}},
        {"label before it", "X EQU 5\nL1: MOV ACC, X\n", {}, {0x0F05}},
        {"longer text", "X EQU 1+2\n MOV ACC, X*2\n", {}, {0x0F05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asmtest::AsmFixture g;
        EXPECT_EQ(g.Source(c.src), c.msgs);
        EXPECT_EQ(g.Listed(), c.listed);
    }
}

TEST_F(AsmStatements, ConditionalBlocks) {
    struct Case {
        const char* what;
        const char* src;
        Msgs msgs;
        std::vector<uint16_t> listed;  // of the last statement
    };
    const Case cases[] = {
        {"IF taken, ELSE skipped", " IF 1\n MOV ACC, 1\n ELSE\n MOV ACC, 2\n ENDIF\n MOV ACC, 3\n", {}, {0x0F03}},
        {"ELSEIF after a false IF", " IF 0\n ELSEIF 1\n MOV ACC, 4\n ENDIF\n", {}, {}},
        {"IFDEF in a skipped block is no branch", " IF 0\n IFDEF ACC\n ELSE\n ENDIF\n ELSE\n MOV ACC, 5\n ENDIF\n", {}, {}},
        {"ELSE and ENDIF at the top", " ELSE\n ENDIF\n", {{1, 28}, {2, 30}}, {}},
        {"ELSE after ELSE", " IF 1\n ELSE\n ELSE\n ENDIF\n", {{3, 29}}, {}},
        {"END inside IF", " IF 1\n END\n", {{2, 31}}, {}},
        {"IFB and IFNB", " IFB\n IFNB x\n MOV ACC, 6\n ENDIF\n ENDIF\n", {}, {}},
        {"missing expression", " IF\n ENDIF\n", {{1, 24}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asmtest::AsmFixture g;
        EXPECT_EQ(g.Source(c.src), c.msgs);
        if (!c.listed.empty()) {
            EXPECT_EQ(g.Listed(), c.listed);
        }
        EXPECT_EQ(g.a().skipLevel, 0);
    }
    asmtest::AsmFixture g;
    g.Source(" IF 0\n IFDEF ACC\n ELSE\n ENDIF\n ELSE\n MOV ACC, 5\n ENDIF\n");
    EXPECT_EQ(g.Listed(), std::vector<uint16_t>{});
    g.Source(" IF 0\n ELSE\n MOV ACC, 5\n ENDIF\n");
    EXPECT_EQ(g.Listed(), std::vector<uint16_t>{});
    g.Source(" IF 0\n ELSE\n MOV ACC, 5\n");
    EXPECT_EQ(g.Listed(), std::vector<uint16_t>{0x0F05});
}

TEST_F(AsmStatements, SixteenLevelsAreTooDeep) {
    std::string src;
    for (int i = 0; i < 16; ++i) src += " IF 1\n";
    for (int i = 0; i < 16; ++i) src += " ENDIF\n";
    EXPECT_EQ(f.Source(src), (Msgs{{16, 27}}));
    EXPECT_EQ(a().condLevel, 0);
}

TEST_F(AsmStatements, MacrosTheirArgumentsAndLocalNames) {
    const char* def = "M MACRO A, B\n LOCAL L\nL: MOV ACC, A\n ENDM\n";
    EXPECT_EQ(f.Source(std::string(def) + " M 1\n M 1, 2, 3\n M 7, 8\n"), (Msgs{{5, 1000}, {6, 18}}));
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0F07});
    // Two calls: two generated labels, numbered by one run-wide counter.
    EXPECT_EQ(N("??0000")->kind, kNameCodeLabel);
    EXPECT_EQ(N("??0001")->kind, kNameCodeLabel);
    EXPECT_FALSE(N("??0002"));
    EXPECT_EQ(f.Source("P MACRO X, X\n ENDM\nQ MACRO 1\n ENDM\nR MACRO\n"), (Msgs{{1, 16}, {3, 17}, {5, 38}}));
}

TEST_F(AsmStatements, MacroNestingIsLimitedToNine) {
    std::string src;
    for (int i = 1; i <= 10; ++i) {
        src += "M" + std::to_string(i) + " MACRO\n";
        src += i < 10 ? " M" + std::to_string(i + 1) + "\n" : " NOP\n";
        src += " ENDM\n";
    }
    EXPECT_EQ(f.Source(src + " M2\n"), Msgs{});
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0});
    Msgs got = f.Source(" M1\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 25u);
}

TEST_F(AsmStatements, LocalLabelsBelongToTheirScope) {
    EXPECT_EQ(f.Source("A: NOP\n$1: NOP\n JMP $1\nB: NOP\n JMP $1\n$1: NOP\n"), (Msgs{{5, kMsgUndefined}}));
    EXPECT_EQ(f.Source("$200: NOP\n"), (Msgs{{1, 48}}));
}

TEST_F(AsmStatements, DataStatements) {
    ASSERT_EQ(f.Source("D1 .SECTION 'DATA'\n"), Msgs{});
    struct Case {
        const char* line;
        uint32_t msg;
        std::vector<uint16_t> listed;
        uint32_t advance;
    };
    const Case cases[] = {
        {"DB 1, ?, 0FFFh", 0, {1, 0, 0xFF}, 3},
        {"DW 1234h", 0, {0x34, 0x12}, 2},
        {"DB 3 DUP (1, 2)", 0, {1, 2}, 6},
        {"DW 2 DUP (?)", 0, {0, 0}, 4},
        {"DB 0 DUP (1)", kMsgSyntax, {}, 0},
        {"DB 2 DUP 1", 32, {}, 0},
        {"DB 1,", kMsgSyntax, {1}, 1},
        {"DB 1 2", kMsgExprSyntax, {0}, 1},  // the evaluator finds the fault first
        {"DB", kMsgSyntax, {}, 0},
        {"DB \"s\"", kMsgSyntax, {}, 0},
        {"DC 1", 37, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        uint32_t before = a().loc;
        EXPECT_EQ(f.Line(c.line), c.msg);
        EXPECT_EQ(f.Listed(), c.listed);
        EXPECT_EQ(a().loc - before, c.advance);
    }
}

TEST_F(AsmStatements, BitsShareBytes) {
    ASSERT_EQ(f.Source("D1 .SECTION 'DATA'\n DB 5\n"), Msgs{});
    std::string src;
    for (int i = 0; i < 9; ++i) src += "b" + std::to_string(i) + " DBIT\n";
    EXPECT_EQ(f.Source(src + "lb LABEL BIT\nlw LABEL WORD\n"), Msgs{});
    EXPECT_EQ(N("b0")->label.offset, 8u);   // byte 1, bit 0
    EXPECT_EQ(N("b7")->label.offset, 15u);
    EXPECT_EQ(N("b8")->label.offset, 16u);  // byte 2, bit 0
    EXPECT_EQ(N("lb")->label.offset, 17u);  // the next free bit
    EXPECT_EQ(N("lw")->label.offset, 3u);
    EXPECT_EQ(N("lw")->kind, kNameWordData);
    EXPECT_EQ(a().loc, 3u);
    EXPECT_EQ(f.Source("C1 .SECTION 'CODE'\n DBIT\nx LABEL BYTE\n DB 1\n"), (Msgs{{2, 21}, {3, 53}, {4, 22}}));
}

TEST_F(AsmStatements, CodeWordsAndStrings) {
    ASSERT_EQ(f.Source("C1 .SECTION 'CODE'\n"), Msgs{});
    struct Case {
        const char* line;
        bool combine;
        uint32_t msg;
        std::vector<uint16_t> listed;
    };
    const Case cases[] = {
        {"DC 'AB'", false, 0, {0x41, 0x42}},
        {"DC 'AB'", true, 0, {0x4142}},
        {"DC 'ABC'", true, 0, {0x4142, 0x4300}},
        {"DW 1234h", false, 0, {0x1234}},
        {"DC 'A'+1, -1", false, 0, {0x42, 0xFFFF}},
        {"DC '\xE9'", false, 0, {0xFFE9}},
        {"DC 'AB", false, 42, {0x41, 0x42}},
        {"DC '", false, kMsgSyntax, {}},
        {"DC 1,", false, kMsgSyntax, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        a().optCombine = c.combine;
        EXPECT_EQ(f.Line(c.line), c.msg);
        EXPECT_EQ(f.Listed(), c.listed);
    }
}

TEST_F(AsmStatements, OrgMovesOnlyForward) {
    EXPECT_EQ(f.Source("C1 .SECTION 'CODE'\n ORG 10h\n NOP\n ORG 8\n ORG lbl\n"), (Msgs{{4, 33}, {5, kMsgUndefined}}));
    EXPECT_EQ(a().loc, 0x11u);
    a().UpdateSectionSize();
    EXPECT_EQ(a().tables.section(1).length, 0x22);
}

TEST_F(AsmStatements, LabelsAndUnexpectedSymbols) {
    EXPECT_EQ(f.Source("L: NOP\nL: NOP\nL NOP\nL +\nACC\n 5\nX: FOO\n"),
              (Msgs{{2, 11}, {3, 11}, {4, 24}, {5, 10}, {6, 10}, {7, 10}}));
    EXPECT_EQ(f.Source(" PAGE 5\n"), (Msgs{{1, 34}}));
    EXPECT_EQ(a().pageLength, 60u);
    EXPECT_EQ(f.Source(" PAGE 20\n"), Msgs{});
    EXPECT_EQ(a().pageLength, 20u);
}

TEST_F(AsmStatements, ExternsPublicsAndBanks) {
    EXPECT_EQ(f.Source(" EXTERN e1 : NEAR, e2 : BYTE\n EXTERN 5\n EXTERN e3 e4\n EXTERN e5 : LONG\n EXTERN e1 : BIT\n"),
              (Msgs{{2, 44}, {3, 47}, {4, 46}, {5, 11}}));
    ASSERT_EQ(a().tables.externals.size(), 2u);
    EXPECT_EQ(a().tables.externals[1].type, 4u);
    EXPECT_EQ(N("e2")->kind, kNameByteData);
    EXPECT_EQ(f.Source(" PUBLIC p1, p2\n"), (Msgs{{1, kMsgRedo}}));
    EXPECT_EQ(a().tables.publics.size(), 2u);
    EXPECT_EQ(f.Source(" ROMBANK 0 S1, S2\n RAMBANK 3 S3\n ROMBANK x S4\n"), (Msgs{{2, 50}, {3, kMsgSyntax}}));
    EXPECT_EQ(f.Source("S1 .SECTION 'CODE'\n"), Msgs{});
    EXPECT_EQ(a().tables.section(1).bank, 0u);
    EXPECT_TRUE(a().tables.section(1).defined);
}

TEST_F(AsmStatements, ProceduresAndTheirLocalData) {
    EXPECT_EQ(f.Source("C1 .SECTION 'CODE'\n"
                       "P1 PROC\n"
                       " LOCAL v DB 1, 2\n"
                       " LOCAL DB 3\n"
                       " NOP\n"
                       "P2 PROC\n"
                       "P1 ENDP\n"
                       "Q ENDP\n"),
              (Msgs{{6, 40}, {8, 10}}));
    NameEntry* p1 = N("P1");
    ASSERT_TRUE(p1 && p1->procSection);
    const Section& local = a().tables.section(p1->procSection);
    EXPECT_EQ(local.attr, 0x2C);
    EXPECT_EQ(local.classIndex, kClassData);
    EXPECT_EQ(local.length, 3);
    EXPECT_EQ(N("v")->label.section, p1->procSection);
    EXPECT_EQ(a().secIndex, 1u);  // back in the code section
    EXPECT_EQ(a().loc, 1u);
    EXPECT_EQ(f.Source("P3 PROC\nS .SECTION 'CODE'\n"), (Msgs{{2, 41}}));
    EXPECT_FALSE(a().procOpen);
}

} // namespace

namespace {

TEST(AsmFixedTables, AStatementWithMoreValuesThanItsListFitsIsRefused) {
    asmtest::AsmFixture f;
    ASSERT_EQ(f.Source("D1 .SECTION 'DATA'\n"), Msgs{});
    std::string items = "DB 0";
    for (int i = 1; i < 1226; ++i) items += ",1";
    EXPECT_EQ(f.Line(items), 0u);
    EXPECT_EQ(f.Line(items + ",2"), kMsgRecordLength);
}

TEST(AsmFixedTables, ATextThatNoArenaBlockHoldsEndsTheRun) {
    asmtest::AsmFixture f;
    EXPECT_EQ(f.Line("X EQU '" + std::string(40000, 'x') + "'"), 9999u);
    ASSERT_FALSE(f.sent().empty());
    EXPECT_EQ(f.sent().back(), "Error(A4009) : Out of memory\n");
}

} // namespace
