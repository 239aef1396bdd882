// The enhanced cores' labeller and rule lookup: the shared labeller over this grammar's tables,
// and the node tests its costs use.
#include <cstdint>
#include <cstring>
#include <string>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/burs/labeller.h"
#include "kcc/sym.h"

namespace kcc::enhanced {
namespace {

[[noreturn]] void Fatal(const char* name, const std::string& text) {
    FormatTo(ErrStream(), "%s", text.c_str());
    FatalInternal(name);
}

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
    return g;
}

const burs::Labeller<LabelState>& L() {
    static const burs::Labeller<LabelState> labeller(TheGrammar());
    return labeller;
}

} // namespace

int32_t NonterminalNumber(const char* name) {
    for (int32_t nt = 1; nt <= kNonterminals; ++nt)
        if (std::strcmp(kNonterminalNames[nt], name) == 0) return nt;
    return 0;
}

int OperatorCode(int nameIndex) { return L().OperatorCode(nameIndex); }

void LabelTree(CcNode* p) { L().Label(p); }

int32_t RuleOf(const CcLabelState* state, int32_t goal) { return L().Rule(state, goal); }

void RuleKids(CcNode* p, int32_t rule, CcNode** kids) { L().Kids(p, rule, kids); }

int32_t RangeTest(const CcNode* p, int32_t lo, int32_t hi) {
    const CcSymbol* s = p ? p->syms[0] : nullptr;
    if (!s) return kNoCover;
    const int op = OpWithoutSize(p->op);
    bool in = false;
    if (op == MakeOp(kCNST, kTcF)) {
        in = static_cast<double>(lo) <= s->value.d && s->value.d <= static_cast<double>(hi);
    } else if (op == MakeOp(kCNST, kTcI)) {
        in = lo <= s->value.i && s->value.i <= hi;
    } else if (op == MakeOp(kCNST, kTcU) || op == MakeOp(kCNST, kTcP)) {
        // Stored values of the type's width: an unsigned byte of all ones is 255, not -1.
        const int size = OpSize(p->op);
        uint32_t v = s->value.u();
        if (size == 1) v &= 0xFF;
        else if (size == 2) v &= 0xFFFF;
        in = static_cast<uint32_t>(lo) <= v && v <= static_cast<uint32_t>(hi);
    } else if (op == MakeOp(kADDRF, kTcP) || op == MakeOp(kADDRL, kTcP)) {
        in = lo <= s->offset && s->offset <= hi;
    } else {
        return kNoCover;
    }
    return in ? 0 : kNoCover;
}

int32_t MayRecompute(CcNode* p) {
    const CcNode* var = p ? p->kids[0] : nullptr;
    const CcNode* def = var && var->syms[0] ? var->syms[0]->defValue : nullptr;
    if (!def) return 0;
    switch (OpGeneric(def->op)) {
    case kCNST:
    case kADDRG:
    case kADDRF:
    case kADDRL:
    case kADDRS:
        p->flags |= kNodeMayRecompute;
        return 1;
    default: return 0;
    }
}

} // namespace kcc::enhanced
