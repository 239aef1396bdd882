// The enhanced cores' labeller and rule lookup: the shared labeller over this grammar's tables,
// and the node tests its costs use.
#include <cstdint>
#include <cstring>
#include <string>

#include "kcc/dag.h"
#include "kcc/enhanced/codegen.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/burs/labeller.h"
#include "kcc/burs/rules.h"
#include "kcc/sym.h"

namespace kcc::enhanced {
namespace {

// The selector's own texts ("Bad terminal 1320", "Null tree") mean nothing to a user and are not
// shown: the routine's name and the internal error are.
[[noreturn]] void Fatal(const char* name, const std::string&) { FatalInternal(name); }

burs::Grammar TheGrammar() {
    burs::Grammar g;
    g.maxRule = kMaxRule;
    g.nonterminals = kNonterminals;
    g.rules = kRules;
    g.pool = kPatternPool;
    g.nonterminalInfo = kNonterminalInfo;
    g.operatorNames = kOperatorNames;
    g.rulesByRootName = kRulesByRootName;
    g.testNames = kTestNames;
    g.formCount = SelectorFormCount;
    g.form = SelectorForm;
    g.formName = OpName;
    g.firstKidOnly = {"INDIRB", "CVPU3"};
    g.leaves = {"VREGP", "VREGCP", "VREGMP", "CALLB", "LOADB", "CVII1", "CVIT1", "ADDRGP1", "ADDRMP1", "ADDRMF2",
                "ADDRCF1", "ADDRXI1", "ADDRXU1", "ADDRXI2", "ADDRXU2", "IOCALLI1", "IOCALLI2", "IOCALLU2", "DARGU2"};
    g.findCostTest = FindCostTest;
    g.rangeTest = RangeTest;
    g.mayRecompute = MayRecompute;
    g.fatal = Fatal;
    // An operator no rule names (a pointer into a `constant' word table of 256 words or more)
    g.noRule = StopWithoutRule;
    return g;
}

constexpr auto L = burs::LabellerOf<LabelState, TheGrammar>;

} // namespace

int OperatorCode(int nameIndex) { return L().OperatorCode(nameIndex); }

void LabelTree(CcNode* p) { L().Label(p); }

int32_t RuleOf(const CcLabelState* state, int32_t goal) { return L().Rule(state, goal); }

void RuleKids(CcNode* p, int32_t rule, CcNode** kids) { L().Kids(p, rule, kids); }

// Floating constants by their value, unsigned ones by the bytes of their type.
int32_t RangeTest(const CcNode* p, int32_t lo, int32_t hi) {
    return burs::ConstantInRange(p, lo, hi, {.floats = true, .storedWidth = true});
}

int32_t MayRecompute(CcNode* p) { return burs::MarkRecomputable(p, [](int) { return false; }); }

} // namespace kcc::enhanced
