/*
 * Evaluates assembler expressions through the fixture's Eval and then reads what the evaluator
 * left in the shared Asm object: the message in msg, the result in er, and the stopping point in
 * toks and cur. SetUp must place the current section and the labels first, because relocatable
 * results are checked against those section numbers and offsets. Eval returns 0 once an expression
 * was begun, even a faulty one, and 1 when the first token cannot begin one, so the return value
 * alone does not prove success. The tests go from constants through relocatable results and faults
 * to terminators, nesting depth and absolute sections.
 */
#include <gtest/gtest.h>

#include <string>

#include "unit_fixture.h"

namespace {

using namespace mnemox;

class AsmExpr : public ::testing::Test {
protected:
    void SetUp() override {
        // The current section is set directly, with no .SECTION line, and "$" reads it: section 1,
        // location 10h. L1 and L2 share that section so that their difference is a constant, 28h -
        // 20h = 8, while OTHER lies in section 2 so that a difference across sections can be
        // refused.
        a().secIndex = 1;
        a().secKind = kKindCode;
        a().loc = 0x10;
        f.Label("L1", 1, 0x20);
        f.Label("L2", 1, 0x28);
        f.Label("OTHER", 2, 0x05);
        f.Data("VAR", kNameByteData, 3, 0x40);
    }
    Asm& a() { return f.a(); }
    asmtest::AsmFixture f;
};

TEST_F(AsmExpr, AbsoluteValuesFollowPrecedenceAndSignedRules) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Rows pin binding strength as well as arithmetic. "1 << 2 + 1" adds first, 1 << 3 = 8, and
    // "HIGH 1234h + 1" extracts first, 12h + 1 = 13h. "not" binds looser than "==" but tighter
    // than "and": "not 1 == 1" is the complement of 1, FFFFFFFEh, and "not 1 and 1" is FFFFFFFEh
    // and 1 = 0. Division truncates toward zero, the shift count is taken modulo 32 (33 acts as
    // 1), and sums wrap at 32 bits.
    const Case cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"10 - 3 - 2", 5},
        {"1 << 2 + 1", 8},
        {"-7 / 2", -3},
        {"-7 % 2", -1},
        {"-8 >> 1", -4},
        {"- 2 * 3", -6},
        {"! 0", -1},
        {"not 1 == 1", static_cast<int32_t>(0xFFFFFFFE)},
        {"not 1 and 1", 0},
        {"HIGH 1234h", 0x12},
        {"MID 1234h", 0x23},
        {"LOW 1234h", 0x34},
        {"HIGH_NIBBLE 1234h", 3},
        {"LOW_NIBBLE 1234h", 4},
        {"HIGH 1234h + 1", 0x13},
        {"6 xor 3 or 8", 13},
        {"1 shl 33", 2},
        {"3 > 2 == 1", 1},
        {"-1 < 0", 1},
        {"'A'", 0x41},
        {"'\\n'", 0x0A},
        {"'\\x41'", 0x41},
        {"'\\101'", 0x41},
        {"'\\''", 0x27},
        {"'\\\\'", 0x5C},
        {"BANK [100h]", 1},
        {"OFFSET [12h]", 0x12},
        {"L2 - L1", 8},
        {"DEFINED L1", 1},
        {"DEFINED NOSUCH", 0},
        {"2147483647 + 1", INT32_MIN},
        {"3 - 5", -2},
        {"0FFFFFFFFh + 2", 1},
        {"0 - 80000000h", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(f.Eval(c.text), 0);
        EXPECT_EQ(a().msg, 0u);
        EXPECT_EQ(a().er.cls, kRelAbs);
        EXPECT_EQ(a().er.value, c.value);
        // The whole text must be consumed; a right value from a parse that stopped early would
        // fail here.
        EXPECT_EQ(a().toks[a().cur].kind, kTokEol);
    }
}

TEST_F(AsmExpr, RelocatableResultsCarryTheirClassTargetAndOffset) {
    struct Case {
        const char* text;
        uint8_t cls;
        uint16_t target;
        int32_t offset;
        int32_t value;
    };
    // Constants added to a label go into offset (20h + 3 = 23h) and value stays 0, but the index
    // in "OFFSET VAR[3]" goes into value and leaves offset at 40h. An extraction such as LOW
    // changes only the class; the offset stays whole, so "LOW (L1 + 1)" still carries 21h.
    const Case cases[] = {
        {"L1", kRelPlain, 1, 0x20, 0},
        {"L1 + 3", kRelPlain, 1, 0x23, 0},
        {"3 + L1 - 1", kRelPlain, 1, 0x22, 0},
        {"LOW L1", kRelLow, 1, 0x20, 0},
        {"LOW (L1 + 1)", kRelLow, 1, 0x21, 0},
        {"MID L1", kRelMid, 1, 0x20, 0},
        {"HIGH L1", kRelHigh, 1, 0x20, 0},
        {"LOW_NIBBLE L1", kRelLowNibble, 1, 0x20, 0},
        {"HIGH_NIBBLE L1", kRelHighNibble, 1, 0x20, 0},
        {"BANK L1", kRelBank, 1, 0x20, 0},
        {"$ + 2", kRelPlain, 1, 0x12, 0},
        {"OFFSET VAR", kRelPlain, 3, 0x40, 0},
        {"OFFSET VAR[3]", kRelPlain, 3, 0x40, 3},
        {"BANK VAR", kRelBank, 3, 0x40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(f.Eval(c.text), 0);
        EXPECT_EQ(a().msg, 0u);
        EXPECT_EQ(a().er.cls, c.cls);
        EXPECT_EQ(a().er.targetKind, kLabelSection);
        EXPECT_EQ(a().er.targetIndex, c.target);
        EXPECT_EQ(a().er.offset, c.offset);
        EXPECT_EQ(a().er.value, c.value);
    }
}

TEST_F(AsmExpr, FaultsGiveTheirMessages) {
    struct Case {
        const char* text;
        uint32_t msg;
    };
    // Three messages are told apart: kMsgConstant where an operator needs constants or the divisor
    // is zero, and kMsgSyntax or kMsgExprSyntax for the other forms.
    const Case cases[] = {
        {"LOW L1 + 1", kMsgSyntax},      // (LOW L1) + 1
        {"L1 - OTHER", kMsgSyntax},      // different sections
        {"2 - L1", kMsgSyntax},
        {"L1 * 2", kMsgConstant},
        {"- L1", kMsgConstant},
        {"1 / 0", kMsgConstant},
        {"5 % 0", kMsgConstant},
        {"BANK 100h", kMsgExprSyntax},
        {"BANK (L1)", kMsgExprSyntax},
        {"DEFINED (L1)", kMsgExprSyntax},
        {"DEFINED", kMsgSyntax},
        {"1 + VAR", kMsgExprSyntax},
        {"1 +", kMsgExprSyntax},
        {"(1", kMsgExprSyntax},
        {"OFFSET [L1]", kMsgSyntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fault still returns 0, so only msg shows that it happened.
        EXPECT_EQ(f.Eval(c.text), 0);
        EXPECT_EQ(a().msg, c.msg);
        EXPECT_EQ(a().toks[a().cur].kind, kTokEol);  // the rest was passed over
    }
}

// Result 1 must leave msg and cur untouched, so that a caller can try the same tokens as another
// kind of operand.
TEST_F(AsmExpr, TokensThatCannotBeginAnExpressionReportNothing) {
    for (const char* text : {"VAR", ", 1", "[12h]", ")", "ACC", "'AB'"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(f.Eval(text), 1);
        EXPECT_EQ(a().msg, 0u);
        EXPECT_EQ(a().cur, 0u);
    }
}

TEST_F(AsmExpr, UndefinedNamesCountAsOneAndDefer) {
    ASSERT_EQ(f.Eval("LATER + 1"), 0);
    EXPECT_EQ(a().msg, kMsgUndefined);
    EXPECT_EQ(a().msgName, "LATER");
    // The undefined name stands in as 1, so 1 + 1 = 2.
    EXPECT_EQ(a().er.value, 2);
    // DEFINED never defers.
    ASSERT_EQ(f.Eval("DEFINED LATER2"), 0);
    EXPECT_EQ(a().msg, 0u);
}

// A name alone (or BANK and a name) before the token that ends it: its value, the message it
// raises and the name the evaluator looked up last (a CALL's target), and where the cursor stops.
TEST_F(AsmExpr, ANameAloneGivesItsValueAndIsTheLastLookedUp) {
    struct Case {
        const char* text;
        uint8_t terminator;
        int result;
        uint8_t cls;
        int32_t offset;
        int32_t value;
        uint32_t msg;
        const char* lastLookup;  // null: none
        size_t cur;
    };
    const Case cases[] = {
        {"L1", kTokEol, 0, kRelPlain, 0x20, 0, 0, "L1", 1},
        {"L1 ] x", kTokRBracket, 0, kRelPlain, 0x20, 0, 0, "L1", 1},
        {"L1 . 3", kTokComma, 0, kRelPlain, 0x20, 0, 0, "L1", 1},     // '.' ends any operand
        {"LATER , 2", kTokComma, 0, kRelAbs, 0, 1, kMsgUndefined, "LATER", 1},
        {"VAR", kTokEol, 1, kRelAbs, 0, 0, 0, "VAR", 0},               // data begins no expression
        {"ACC", kTokEol, 1, kRelAbs, 0, 0, 0, nullptr, 0},             // a register neither
        {"L1", kTokWord, 1, kRelAbs, 0, 0, 0, nullptr, 0},             // the terminator itself
        {"L1 + 2 ]", kTokRBracket, 0, kRelPlain, 0x22, 0, 0, "L1", 3}, // not alone: the parser
        {"BANK L1 , 1", kTokComma, 0, kRelBank, 0x20, 0, 0, "L1", 2},
        {"BANK VAR ]", kTokRBracket, 0, kRelBank, 0x40, 0, 0, "VAR", 2},
        {"bank L1", kTokEol, 0, kRelBank, 0x20, 0, 0, "L1", 2},
        {"BANK LATER2", kTokEol, 0, kRelAbs, 0, 0, kMsgUndefined, "LATER2", 2},  // and deferred
        {"BANK ACC", kTokEol, 0, kRelAbs, 0, 0, kMsgExprSyntax, nullptr, 1},   // stops on the register
        {"BANK L1", kTokWord, 1, kRelAbs, 0, 0, 0, nullptr, 0},                  // a word ends it at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared so that the checks below cannot pass on what an earlier row left behind.
        a().lastLookup = nullptr;
        a().er = ExprResult{};
        ASSERT_EQ(f.Eval(c.text, c.terminator), c.result);
        EXPECT_EQ(a().msg, c.msg);
        EXPECT_EQ(a().cur, c.cur);
        // Here lastLookup doubles as the expected msgName, so a row with kMsgUndefined must not
        // have it null.
        if (c.msg == kMsgUndefined) {
            EXPECT_EQ(a().msgName, c.lastLookup);
        }
        // For result 1 the cls, offset and value columns are fillers and are not compared.
        if (c.result == 0) {
            EXPECT_EQ(a().er.cls, c.cls);
            EXPECT_EQ(a().er.offset, c.offset);
            EXPECT_EQ(a().er.value, c.value);
        }
        if (c.lastLookup) {
            ASSERT_NE(a().lastLookup, nullptr);
            // Compares entries, not spellings; it holds for undefined names too, so these have an
            // entry in the table.
            EXPECT_EQ(a().lastLookup, a().names.Find(c.lastLookup, false));
        } else {
            EXPECT_EQ(a().lastLookup, nullptr);
        }
    }
}

TEST_F(AsmExpr, TheTerminatorEndsTheExpression) {
    ASSERT_EQ(f.Eval("3 , 4", kTokComma), 0);
    EXPECT_EQ(a().er.value, 3);
    EXPECT_EQ(a().toks[a().cur].kind, kTokComma);
    // ')' ends only outside parentheses.
    ASSERT_EQ(f.Eval("(1 + 2) * 2 ) x", kTokRParen), 0);
    EXPECT_EQ(a().er.value, 6);
    EXPECT_EQ(a().toks[a().cur].kind, kTokRParen);
    // Any other terminator ends it wherever it stands.
    ASSERT_EQ(f.Eval("5 + 6", kTokPlus), 0);
    EXPECT_EQ(a().er.value, 5);
    ASSERT_EQ(f.Eval("1 + 2 ] 3", kTokRBracket), 0);
    EXPECT_EQ(a().er.value, 3);
    // Tokens 0 to 2 are "1", "+" and "2"; the cursor rests on the "]" and does not pass it.
    EXPECT_EQ(a().cur, 3u);
    ASSERT_EQ(f.Eval("7 - 2 . 1", kTokComma), 0);  // '.' ends any operand
    EXPECT_EQ(a().er.value, 5);
    EXPECT_EQ(a().cur, 3u);
}

// A depth of 150 must end in a message and 100 must still work; the exact limit between them is
// left open.
TEST_F(AsmExpr, DeepNestingOverflowsTheParserStack) {
    std::string deep(150, '(');
    deep += "1";
    deep += std::string(150, ')');
    EXPECT_EQ(f.Eval(deep), 0);
    EXPECT_EQ(a().msg, kMsgStackOverflow);
    std::string ok(100, '(');
    ok += "7" + std::string(100, ')');
    ASSERT_EQ(f.Eval(ok), 0);
    EXPECT_EQ(a().msg, 0u);
    EXPECT_EQ(a().er.value, 7);
}

// The same "$" that is relocatable in SetUp's section becomes a constant here: base 100h +
// location 4 + 1 = 105h.
TEST_F(AsmExpr, LocationInAnAbsoluteSectionIsAbsolute) {
    a().secAbsolute = true;
    a().secBase = 0x100;
    a().loc = 4;
    ASSERT_EQ(f.Eval("$ + 1"), 0);
    EXPECT_EQ(a().er.cls, kRelAbs);
    EXPECT_EQ(a().er.value, 0x105);
}

// A variable of a section placed AT an address in a RAM bank: its bank and offset are known
// when it is assembled, and no fix-up is left for the linker.
TEST_F(AsmExpr, BankAndOffsetOfAnAbsoluteVariableAreAbsolute) {
    NameEntry* e = f.Data("HB", kNameByteData, 4, 0);
    // These two fields are what set HB apart from VAR, whose BANK and OFFSET stay relocatable. For
    // 1F0h, BANK is 1F0h >> 8 = 1, while OFFSET gives the full 1F0h and not just the low byte F0h.
    e->subkind = 2;
    e->label.base = 0x1F0;
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"BANK HB", 1}, {"OFFSET HB", 0x1F0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(f.Eval(c.text), 0);
        EXPECT_EQ(a().msg, 0u);
        EXPECT_EQ(a().er.cls, kRelAbs);
        EXPECT_EQ(a().er.value, c.value);
    }
}

} // namespace
