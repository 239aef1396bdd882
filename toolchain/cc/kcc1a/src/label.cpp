// kcc1a's labeller, rule lookup and kids operation (the shared labeller over this grammar's
// tables) and the node tests its rules' costs use.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "kcc/burs/labeller.h"
#include "kcc/burs/rules.h"
#include "kcc/dag.h"
#include "kcc/error.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"

namespace kcc::kcc1a {
namespace {

// The selector's own texts ("Null tree", "Bad terminal 1142") are never shown: every failure
// reaches the user as the one internal error.
[[noreturn]] void Fail(const char*, const std::string&) { FatalUnsupported(); }

int32_t Cost(bool holds) { return holds ? 0 : kNoCover; }

int32_t Range(const CcNode* p, int32_t lo, int32_t hi) { return ConstInRange(p, lo, hi); }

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
    g.formCount = AcceptedFormCount;
    g.form = AcceptedForm;
    g.formName = FormName;
    g.firstKidOnly = {"INDIRB"};
    g.unnamedFormsAreLeaves = true;
    g.findCostTest = FindCostTest;
    g.rangeTest = Range;
    g.mayRecompute = MarkRecalculable;
    g.fatal = Fail;
    return g;
}

constexpr auto L = burs::LabellerOf<LabelState, TheGrammar>;

} // namespace

void LabelTree(CcNode* p) { L().Label(p); }

int32_t RuleOf(const CcLabelState* state, int32_t goal) { return L().Rule(state, goal); }

void RuleKids(CcNode* p, int32_t rule, CcNode** kids) { L().Kids(p, rule, kids); }

int32_t ConstInRange(const CcNode* p, int32_t lo, int32_t hi) { return burs::ConstantInRange(p, lo, hi, {}); }

namespace {

// Each node of the forest by its place in the order of execution (operands first, a shared node
// at its first place), and the last place that reads it.
std::unordered_map<const CcNode*, int32_t> g_place, g_lastRead;

void NumberNodes(const CcNode* p, int32_t& next) {
    if (p == nullptr || g_place.count(p) != 0) return;
    NumberNodes(p->kids[0], next);
    NumberNodes(p->kids[1], next);
    const int32_t at = next++;
    g_place[p] = at;
    for (const CcNode* k : p->kids)
        if (k != nullptr && (g_lastRead.count(k) == 0 || g_lastRead[k] < at)) g_lastRead[k] = at;
}

// A kid the front end kept shared that a later node reads again must keep its value.
bool ReadLater(const CcNode* kid, const CcNode* p) {
    const auto last = g_lastRead.find(kid);
    const auto me = g_place.find(p);
    return last != g_lastRead.end() && me != g_place.end() && last->second > me->second;
}

} // namespace

// An instruction that computes into its first operand's register: not over a value read again.
int32_t SameTargetRegister(CcNode* p) {
    return Cost(p->syms[2] && p->kids[0] && p->syms[2] == p->kids[0]->syms[2] && !ReadLater(p->kids[0], p));
}

int32_t RightIsConstant(CcNode* p) { return Cost(p->kids[1] && OpGeneric(p->kids[1]->op) == kCNST); }

namespace {

// The low byte of the constant p is or converts, or -1 without one.
int32_t ConstantByte(const CcNode* p) {
    const CcNode* c = p;
    while (c && (OpGeneric(c->op) == kLOAD || OpGeneric(c->op) == kCVI || OpGeneric(c->op) == kCVU)) c = c->kids[0];
    return c && OpGeneric(c->op) == kCNST && c->syms[0] ? static_cast<int32_t>(c->syms[0]->value.u() & 0xFF) : -1;
}

} // namespace

// A byte from 80H up taken as signed is a negative byte: `con`, never a zero-extended `con_u1`
// (the rule costs more than any cover through con_u1, which stays right where nothing widens).
int32_t NegativeByte(CcNode* p) { return Cost(ConstantByte(p) >= 0x80); }

// The two-byte register that a conversion or a narrowing copies holds a two-byte value. A one-byte
// value has a one-byte temporary: covered as two bytes (a constant zero-extended, or a negative
// byte that the zero-extending chain made two bytes) it would write past that temporary.
int32_t WideKid(CcNode* p) {
    const CcNode* k = p->kids[0];
    return Cost(k && OpSize(k->op) == 2);
}
int32_t SameWideRegister(CcNode* p) { return SameTargetRegister(p) == 0 && WideKid(p) == 0 ? 0 : kNoCover; }

// The bank-0 address is one more address.
int32_t MarkRecalculable(CcNode* p) { return burs::MarkRecomputable(p, [](int g) { return g == kADDRZ; }); }

namespace {

const CcNode* g_forestFirst = nullptr;  // the roots of the forest being selected, by link

bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool SameTree(const CcNode* a, const CcNode* b) {
    if (!a || !b) return a == b;
    return a->op == b->op && a->syms[0] == b->syms[0] && SameTree(a->kids[0], b->kids[0]) && SameTree(a->kids[1], b->kids[1]);
}

// The first INDIR on the left-kid chain of an assignment's value.
const CcNode* FirstIndirOfValue(const CcNode* p) {
    for (const CcNode* n = p->kids[1]; n; n = n->kids[0])
        if (OpGeneric(n->op) == kINDIR) return n;
    return nullptr;
}

bool SamePlaceTree(const CcNode* a, const CcNode* b) {
    if (!a || !b) return a == b;
    const CcSymbol* x = a->syms[0];
    const CcSymbol* y = b->syms[0];
    return a->op == b->op && (x == y || (x && y && SameText(x->asmname, y->asmname))) && SamePlaceTree(a->kids[0], b->kids[0]) &&
           SamePlaceTree(a->kids[1], b->kids[1]);
}

} // namespace

void SetForestRoots(const CcNode* first) {
    g_forestFirst = first;
    g_place.clear();
    g_lastRead.clear();
    int32_t next = 0;
    for (const CcNode* r = first; r != nullptr; r = r->link) NumberNodes(r, next);
}

int32_t SameDestinationTree(CcNode* p) {
    const CcNode* indir = FirstIndirOfValue(p);
    return Cost(indir && SameTree(indir->kids[0], p->kids[0]));
}

// The destination is the place the value reads first, also where the front end gave each use of a
// member or of an element at a constant index an address symbol of its own: two symbols are one
// place when their assembly names are one (_arr[1]).
int32_t SameDestinationPlace(CcNode* p) {
    const CcNode* indir = FirstIndirOfValue(p);
    return Cost(indir && SamePlaceTree(indir->kids[0], p->kids[0]));
}

int32_t SameDestinationName(CcNode* p) {
    const CcNode* indir = FirstIndirOfValue(p);
    if (!indir || !indir->kids[0] || !indir->kids[0]->kids[0] || !p->kids[0] || !p->kids[0]->kids[0]) return kNoCover;
    const CcSymbol* a = indir->kids[0]->kids[0]->syms[0];
    const CcSymbol* b = p->kids[0]->kids[0]->syms[0];
    return Cost(a && b && SameText(a->asmname, b->asmname));
}

// t = x earlier in the forest, and x = t + 1 (or t - 1) here, t a register variable: x is
// updated in place.
int32_t RegisterCopiesDestination(CcNode* p) {
    const CcNode* above = nullptr;
    const CcNode* var = nullptr;
    for (const CcNode* n = p->kids[1]; n; above = n, n = n->kids[0])
        if (OpGeneric(n->op) == kVREG) {
            var = n;
            break;
        }
    if (!var || !above || !var->syms[0]) return kNoCover;
    const CcSymbol* target = p->kids[0] ? p->kids[0]->syms[0] : nullptr;
    for (const CcNode* s = g_forestFirst; s && s != p; s = s->link) {
        if (OpGeneric(s->op) != kASGN || !s->kids[0] || !s->kids[0]->syms[0] ||
            !SameText(s->kids[0]->syms[0]->name, var->syms[0]->name))
            continue;
        const CcNode* value = s->kids[1];
        if (!value || value->op != above->op) continue;
        const CcSymbol* source = value->kids[0] ? value->kids[0]->syms[0] : nullptr;
        if (!source || !target) return kNoCover;
        if (SameText(source->name, target->name)) return 0;
    }
    return kNoCover;
}

CostTestFn FindCostTest(const char* name) {
    struct Named {
        const char* name;
        CostTestFn fn;
    };
    static const Named kTests[] = {
        {"SameTargetRegister", SameTargetRegister},
        {"RightIsConstant", RightIsConstant},
        {"NegativeByte", NegativeByte},
        {"WideKid", WideKid},
        {"SameWideRegister", SameWideRegister},
        {"SameDestinationTree", SameDestinationTree},
        {"SameDestinationName", SameDestinationName},
        {"SameDestinationPlace", SameDestinationPlace},
        {"RegisterCopiesDestination", RegisterCopiesDestination},
    };
    for (const Named& t : kTests)
        if (std::strcmp(t.name, name) == 0) return t.fn;
    return nullptr;
}

void FatalUnsupported() {
    OutPrint("\n");
    ErrorById(6001, 1002);
    FatalExit();
}

} // namespace kcc::kcc1a
