#include <gtest/gtest.h>

#include "mnemox/objrec.h"
#include "unit_fixture.h"

namespace {

using namespace mnemox;

class AsmEncoder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(f.Line("D1 .SECTION 'DATA'"), 0u);
        ASSERT_EQ(f.Line("buf DB 1, 2, 3"), 0u);
        ASSERT_EQ(f.Line("flag DBIT"), 0u);
        ASSERT_EQ(f.Line("wd DW 0"), 0u);
        ASSERT_EQ(f.Line("D2 .SECTION AT 20h 'DATA'"), 0u);
        ASSERT_EQ(f.Line("abuf DB 0, 0"), 0u);
        ASSERT_EQ(f.Line("abit DBIT"), 0u);
        ASSERT_EQ(f.Line("C1 .SECTION 'CODE'"), 0u);
        ASSERT_EQ(f.Line("lbl: NOP"), 0u);
    }
    // The fix-up entries written for the current data record so far.
    std::vector<FixupEntry> Fixups() {
        std::vector<FixupEntry> v;
        std::string_view p = f.a().fixupp.payload();
        size_t pos = 0;
        FixupEntry e;
        while (pos < p.size() && ReadFixup(p, pos, e)) v.push_back(e);
        return v;
    }
    asmtest::AsmFixture f;
};

TEST_F(AsmEncoder, FormsAreTriedUntilTheOperandsMatch) {
    struct Case {
        const char* line;
        uint16_t word;
    };
    const Case cases[] = {
        {"MOV ACC, [12h]", 0x0712},  // the class-7 form: "[" cannot begin an expression
        {"MOV ACC, 12h", 0x0F12},
        {"MOV ACC, 10012h", 0x0F12},  // a value is range-checked on its low 16 bits
        {"MOV [10h], 5", 0x0C05},    // only the last operand's value is encoded
        {"SET [40h].1", 0x30C0},
        {"SET abuf[1].3", 0x31A1},   // absolute: (20h + 1) * 8 + 3
        {"SET abit", 0x3022},        // absolute: 20h * 8 + bit 16
        {"LIM 7Fh", 0x0E7F},
        {"JMP 123h", 0x2123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(f.Line(c.line), 0u);
        EXPECT_EQ(f.Listed(), std::vector<uint16_t>{c.word});
    }
}

TEST_F(AsmEncoder, RelocatableOperandsBecomeFixups) {
    struct Case {
        const char* line;
        uint8_t extraction;
        uint8_t targetKind;
        uint16_t target;
        uint16_t displacement;
        char flag;
    };
    const Case cases[] = {
        {"MOV ACC, LOW lbl", 4, 0, 3, 0, 'R'},
        {"MOV ACC, HIGH (lbl + 2)", 6, 8, 3, 2, 'R'},
        {"JMP lbl + 1", 0, 8, 3, 1, 'R'},
        {"SET flag", 0, 8, 1, 24, 'R'},        // bit address 3 * 8
        {"SET buf[2].3", 0, 0 | 8, 1, 19, 'R'},  // buf at 0: offset 0, value 2 * 8 + 3
        {"MOV ACC, buf", 0, 0, 1, 0, 'R'},
        {"MOV ACC, BANK lbl", 7, 0, 3, 0, 'R'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        size_t before = Fixups().size();
        uint32_t at = f.a().loc;
        EXPECT_EQ(f.Line(c.line), 0u);
        std::vector<FixupEntry> fx = Fixups();
        ASSERT_EQ(fx.size(), before + 1);
        const FixupEntry& e = fx.back();
        EXPECT_EQ(e.offset, at * 2);
        EXPECT_EQ(e.extraction, c.extraction);
        EXPECT_EQ(e.targetKind, c.targetKind);
        EXPECT_EQ(e.targetIndex, c.target);
        EXPECT_EQ(e.displacement, c.displacement);
        EXPECT_EQ(f.a().codeFlag, c.flag);
    }
}

TEST_F(AsmEncoder, ExternalTargetsAreMarked) {
    ASSERT_EQ(f.Line("EXTERN far : NEAR"), 0u);
    ASSERT_EQ(f.Line("JMP far"), 0u);
    ASSERT_FALSE(Fixups().empty());
    EXPECT_EQ(Fixups().back().targetKind, kLabelExternal);
    EXPECT_EQ(Fixups().back().targetIndex, 1u);
    EXPECT_EQ(f.a().codeFlag, 'E');
}

TEST_F(AsmEncoder, RangeChecksByClass) {
    // Class 1: an error. Class 3: a warning line when the low byte is above the maximum, and the
    // value cut to the maximum's bits.
    EXPECT_EQ(f.Line("MOV ACC, 1FFh"), kMsgRange);
    EXPECT_EQ(f.Line("MOV ACC, -1"), kMsgRange);
    f.Line("LIM 1FFh");
    EXPECT_EQ(f.a().msg, 0u);
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0E7F});
    ASSERT_FALSE(f.sent().empty());
    EXPECT_EQ(f.sent().back(), "Warning(A0034) t.asm 1 : value ffh out of range\n");
    size_t lines = f.sent().size();
    f.Line("LIM 100h");
    EXPECT_EQ(f.a().msg, 0u);
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0E00});
    EXPECT_EQ(f.sent().size(), lines);
    // Inside the RAM but outside what the operand reaches.
    EXPECT_EQ(f.Line("MOV ACC, [90h]"), kMsgNotDirect);
    EXPECT_EQ(f.Line("MOV ACC, [190h]"), kMsgRange);
    EXPECT_EQ(f.Line("SET [40h].9"), kMsgRange);
    EXPECT_EQ(f.Line("SET buf[1].8"), kMsgSyntax);
}

TEST_F(AsmEncoder, UnmatchedOperandsAreRedoneInPassTwo) {
    // Pass 1 writes the first form's templates as placeholders.
    EXPECT_EQ(f.Line("MOV ACC, ACC"), kMsgRedo);
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x0C00});
    EXPECT_EQ(f.Line("SET buf"), kMsgRedo);           // a byte name is a bit only with ".n"
    EXPECT_EQ(f.Line("MOV ACC, wd"), kMsgRedo);       // word data is no byte operand
    uint32_t before = f.a().loc;
    EXPECT_EQ(f.Line("JMP later"), kMsgUndefined);
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0x2000});
    EXPECT_EQ(f.a().loc, before + 1);
    // Pass 2: nothing matched is a syntax error, listed as one zero.
    Asm& a = f.a();
    a.pass2 = true;
    a.msg = 0;
    a.code.Clear();
    a.CutTokens("MOV ACC, ACC\n");
    a.EncodeInstruction(a.names.Find("MOV", false), false);
    EXPECT_EQ(a.msg, kMsgSyntax);
    EXPECT_EQ(f.Listed(), std::vector<uint16_t>{0});
    EXPECT_EQ(a.codeFlag, 'E');
}

TEST_F(AsmEncoder, UndefinedSymbolsInDataSectionsAreDropped) {
    ASSERT_EQ(f.Line("D1 .SECTION 'DATA'"), 0u);
    EXPECT_EQ(f.Line("JMP nowhere"), 0u);
    EXPECT_EQ(f.Listed(), (std::vector<uint16_t>{0x00, 0x20}));  // the word as two bytes
}

TEST_F(AsmEncoder, CallsInsideAProcedureAreListed) {
    ASSERT_EQ(f.Line("EXTERN far : NEAR"), 0u);
    ASSERT_EQ(f.Line("P1 PROC"), 0u);
    ASSERT_EQ(f.Line("CALL far"), 0u);
    ASSERT_EQ(f.Line("JMP lbl"), 0u);
    ASSERT_EQ(f.Line("P1 ENDP"), 0u);
    ASSERT_EQ(f.a().tables.callLists.size(), 1u);
    const CallList& c = f.a().tables.callLists[0];
    EXPECT_EQ(c.section, f.a().names.Find("P1", false)->procSection);
    ASSERT_EQ(c.callees.size(), 1u);
    EXPECT_EQ(c.callees[0].callee, f.a().names.Find("far", false));
}

} // namespace
