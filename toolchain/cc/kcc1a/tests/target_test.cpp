// kcc1a's target record: the single-bank model's type metrics and flags, the selector's entries
// and the record's writers.
#include <gtest/gtest.h>

#include <string>

#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/program.h"
#include "kcc/kcc1a/target.h"
#include "kcc/sym.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::kcc1a;

TEST(Kcc1aTargetTest, MetricsAndFlags) {
    const CcTargetInterface& t = Kcc1aTarget();
    struct Row {
        const char* type;
        CcMetric metric;
        int size, align, outOfLine;
    };
    // The multi-byte long keeps alignment 1, and only the three floating types expect outOfLine 1.
    // The struct row's size is 0 because a structure's size comes from its members.
    const Row rows[] = {
        {"char", t.charMetric, 1, 1, 0},     {"short", t.shortMetric, 1, 1, 0},
        {"int", t.intMetric, 1, 1, 0},       {"long", t.longMetric, 2, 1, 0},
        {"float", t.floatMetric, 1, 1, 1},   {"double", t.doubleMetric, 1, 1, 1},
        {"long double", t.longDoubleMetric, 1, 1, 1}, {"pointer", t.pointerMetric, 1, 1, 0},
        {"struct", t.structMetric, 0, 1, 0},
    };
    for (const Row& r : rows) {
        // Names the type in a failure, since the three expectations below are shared by all the
        // rows.
        SCOPED_TRACE(r.type);
        EXPECT_EQ(r.metric.size, r.size);
        EXPECT_EQ(r.metric.align, r.align);
        EXPECT_EQ(r.metric.outOfLine, r.outOfLine);
    }
    EXPECT_EQ(t.flags, 0x19u | kTargetBitTestsValue);
}

TEST(Kcc1aTargetTest, SelectorEntriesReadTheRuleTable) {
    const CcTargetInterface& t = Kcc1aTarget();
    // These three compare addresses, so the record must hold these very functions and not wrappers
    // that behave alike.
    EXPECT_EQ(t.label, &LabelTree);
    EXPECT_EQ(t.rule, &RuleOf);
    EXPECT_EQ(t.kids, &RuleKids);
    EXPECT_STREQ(t.ruleString(227), "stmt: reg");
    EXPECT_STREQ(t.ruleTemplate(273), "CLR %c\n");
    EXPECT_TRUE(t.ruleIsInstruction(273));
    EXPECT_FALSE(t.ruleIsInstruction(227));
    EXPECT_EQ(t.ruleNonterminals(1284)[0], NonterminalNumber("rml"));
    EXPECT_EQ(t.ruleNonterminals(1284)[1], NonterminalNumber("con_u1"));
    // A zero ends the list, so rule 1284 has exactly two nonterminals on its right side.
    EXPECT_EQ(t.ruleNonterminals(1284)[2], 0);
    EXPECT_STREQ(t.nonterminalName(1), "stmt");
    EXPECT_STREQ(t.nonterminalName(61), "rega");
    // Numbers that name no rule, zero and a negative one among them, must give null and false.
    for (int32_t r : {0, 1749, -1}) {
        EXPECT_EQ(t.ruleString(r), nullptr) << r;
        EXPECT_FALSE(t.ruleIsInstruction(r)) << r;
    }
    EXPECT_EQ(t.nonterminalName(62), nullptr);
}

TEST(Kcc1aTargetTest, Writers) {
    const CcTargetInterface& t = Kcc1aTarget();
    CcSymbol s;
    s.name = "x";
    // Differs from the name, so the expected text shows that the writers print asmname.
    s.asmname = "_x";
    kcctest::FrontEnd fe("x\n");
    t.exportSymbol(&s);
    t.defineAddress(&s);
    t.defineString(3, "A\x80z");
    // The hex escape stops at z, which is no hex digit, so the three bytes are 65, 128 and 122.
    // Expecting 128 rules out a sign-extended -128.
    t.segment(1);
    t.space(4);
    // Nothing follows the string's last byte, so segment and space must write no text here.
    EXPECT_EQ(fe.Output(), "PUBLIC _x\nDD _x\nRET A,65\nRET A,128\nRET A,122\n");
    // Program begin starts the file's emission afresh.
    Emission().temporaries = 3;
    // Both fields are first set away from their starting values, or the checks after programBegin
    // could pass without any reset.
    Program().mainSeen = true;
    t.programBegin();
    EXPECT_EQ(Emission().temporaries, 0);
    EXPECT_FALSE(Program().mainSeen);
}

} // namespace
