// The bottom-up labeller and the rule lookup, driven by the generated grammar tables.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"

namespace kcc::enhanced {
namespace {

// Operator names and codes of the selector's forms, resolved once.
struct Dispatch {
    std::unordered_map<std::string, int> codeOfName;
    std::vector<int> nameCode;                 // kOperatorNames index -> code
    std::vector<const int16_t*> rulesOfCode;   // full 16-bit code -> base rules at that root
    std::vector<uint8_t> kindOfCode;           // 0 unknown, 1 normal, 2 label kid 0 only, 3 leaf
    std::vector<uint8_t> readsRegisterVariable;  // by rule: pattern INDIR(VREGP)
    std::vector<CostTestFn> costTests;           // by kTestNames index
    // By rule: the operator each kid of the pattern's root must have, or kAnyKid for a leaf. Most
    // rules at a root differ in their kids' operators, so these two compares turn most of them
    // away before the pattern is matched.
    struct KidCodes {
        int32_t code[2] = {kAnyKid, kAnyKid};
    };
    static constexpr int32_t kAnyKid = INT32_MIN;
    std::vector<KidCodes> kidCodes;

    Dispatch()
        : rulesOfCode(65536, nullptr), kindOfCode(65536, 0), readsRegisterVariable(kMaxRule + 1, 0),
          kidCodes(kMaxRule + 1) {
        for (int32_t i = 0; i < SelectorFormCount(); ++i) {
            int code = SelectorForm(i);
            codeOfName[OpName(code)] = code;
            kindOfCode[static_cast<uint16_t>(code)] = 1;
        }
        for (const char* n : {"INDIRB", "CVPU3"}) Mark(n, 2);
        for (const char* n : {"VREGP", "VREGCP", "VREGMP", "CALLB", "LOADB", "CVII1", "CVIT1", "ADDRGP1",
                              "ADDRMP1", "ADDRMF2", "ADDRCF1", "ADDRXI1", "ADDRXU1", "ADDRXI2", "ADDRXU2",
                              "IOCALLI1", "IOCALLI2", "IOCALLU2", "DARGU2"})
            Mark(n, 3);
        for (int i = 0; kOperatorNames[i]; ++i) {
            auto it = codeOfName.find(kOperatorNames[i]);
            int code = it == codeOfName.end() ? -1 : it->second;
            nameCode.push_back(code);
            if (code >= 0 && kRulesByRootName[i]) rulesOfCode[static_cast<uint16_t>(code)] = kRulesByRootName[i];
        }
        for (int i = 0; kTestNames[i][0]; ++i) costTests.push_back(FindCostTest(kTestNames[i]));
        const int vregp = codeOfName.count("VREGP") ? codeOfName["VREGP"] : -1;
        for (int32_t r = 1; r <= kMaxRule; ++r) {
            const RuleInfo& info = kRules[r];
            if (!info.string || info.pattern < 0) continue;
            const PatternItem& root = kPatternPool[info.pattern];
            const PatternItem& kid = kPatternPool[info.pattern + 1];
            if (root.op >= 0 && OpGeneric(nameCode[root.op]) == kINDIR && root.arity == 1 && kid.op >= 0 &&
                nameCode[kid.op] == vregp)
                readsRegisterVariable[r] = 1;
            if (root.op < 0) continue;
            int32_t at = info.pattern + 1;
            for (int k = 0; k < root.arity && k < 2; ++k) {
                const PatternItem& item = kPatternPool[at];
                if (item.op >= 0) kidCodes[r].code[k] = static_cast<int16_t>(nameCode[item.op]);
                at = PastItem(at);
            }
        }
    }
    // The pattern item after the subtree that starts at item at.
    static int32_t PastItem(int32_t at) {
        const PatternItem& item = kPatternPool[at++];
        if (item.op >= 0)
            for (int k = 0; k < item.arity; ++k) at = PastItem(at);
        return at;
    }
    // Whether the node's kids have the operators the rule's pattern names for them.
    bool KidsMayMatch(int32_t rule, const CcNode* p) const {
        for (int k = 0; k < 2; ++k) {
            const int32_t want = kidCodes[static_cast<size_t>(rule)].code[k];
            if (want != kAnyKid && (p->kids[k] == nullptr || p->kids[k]->op != want)) return false;
        }
        return true;
    }
    void Mark(const char* name, uint8_t kind) {
        auto it = codeOfName.find(name);
        if (it != codeOfName.end()) kindOfCode[static_cast<uint16_t>(it->second)] = kind;
    }
};

const Dispatch& D() {
    static const Dispatch d;
    return d;
}

int32_t FieldOf(const CcLabelState* s, int32_t nt) {
    const NonterminalInfo& f = kNonterminalInfo[nt];
    return static_cast<int32_t>((s->rule[f.word] >> f.shift) & ((1u << f.bits) - 1));
}

void SetField(CcLabelState* s, int32_t nt, int32_t local) {
    const NonterminalInfo& f = kNonterminalInfo[nt];
    const uint32_t mask = ((1u << f.bits) - 1) << f.shift;
    s->rule[f.word] = (s->rule[f.word] & ~mask) | ((static_cast<uint32_t>(local) << f.shift) & mask);
}

int32_t LeafCost(const CcNode* n, int32_t nt) { return n && n->state ? n->state->cost[nt] : kNoCover; }

// Runs the chain rules whose pattern is nt, after nt's cost at the node became c.
void Closure(CcLabelState* s, int32_t nt, int32_t c) {
    for (const int16_t* r = kNonterminalInfo[nt].closure; *r; ++r) {
        const RuleInfo& chain = kRules[*r];
        const int32_t total = c + chain.a;
        if (total < s->cost[chain.lhs]) {
            s->cost[chain.lhs] = static_cast<int16_t>(total);
            SetField(s, chain.lhs, chain.local);
            Closure(s, chain.lhs, total);
        }
    }
}

// Checks the inner operators of the pattern at n and adds the leaves' costs to total; false when
// an inner operator differs.
bool Match(const PatternItem*& it, const CcNode* n, bool root, int64_t& total) {
    const PatternItem item = *it++;
    if (item.op < 0) {
        total += LeafCost(n, item.nt);
        return true;
    }
    if (!root && (!n || n->op != static_cast<int16_t>(D().nameCode[item.op]))) return false;
    for (int k = 0; k < item.arity; ++k)
        if (!Match(it, n->kids[k], false, total)) return false;
    return true;
}

int64_t OwnCost(const RuleInfo& r, CcNode* p) {
    switch (r.cost) {
    case CostKind::kConst: return r.a;
    case CostKind::kRange: return RangeTest(p, r.a, r.b);
    case CostKind::kTest:
    case CostKind::kTestPlus1: {
        const CostTestFn fn = D().costTests[static_cast<size_t>(r.test)];
        const int64_t c = fn ? fn(p) : kNoCover;
        return r.cost == CostKind::kTest ? c : c + 1;
    }
    case CostKind::kNone: break;
    }
    return kNoCover;
}

CcLabelState* NewState() {
    auto* s = static_cast<CcLabelState*>(Allocate(sizeof(CcLabelState), kFuncArena));
    for (int16_t& c : s->cost) c = kNoCover;
    std::memset(s->rule, 0, sizeof s->rule);
    return s;
}

// A register-variable read takes the zero-cost nonterminals of the variable's defining value.
void TakeRecomputedCosts(CcNode* p, CcLabelState* s) {
    if (!MayRecompute(p)) return;
    const CcNode* def = p->kids[0]->syms[0]->defValue;
    if (!def->state) return;
    for (int32_t nt = 1; nt <= kNonterminals; ++nt) {
        if (def->state->cost[nt] != 0) continue;
        s->cost[nt] = 0;
        SetField(s, nt, FieldOf(def->state, nt));
    }
}

[[noreturn]] void Fatal(const char* name, const std::string& text) {
    FormatTo(ErrStream(), "%s", text.c_str());
    FatalInternal(name);
}

} // namespace

int32_t NonterminalNumber(const char* name) {
    for (int32_t nt = 1; nt <= kNonterminals; ++nt)
        if (std::strcmp(kNonterminalNames[nt], name) == 0) return nt;
    return 0;
}

int OperatorCode(int nameIndex) { return D().nameCode.at(static_cast<size_t>(nameIndex)); }

void LabelTree(CcNode* p) {
    if (!p) Fatal("_label", "Null tree\n");
    const Dispatch& d = D();
    CcLabelState* s = NewState();
    p->state = s;
    const uint16_t code = static_cast<uint16_t>(p->op);
    switch (d.kindOfCode[code]) {
    case 0: Fatal("_label", "Bad terminal " + std::to_string(p->op) + "\n");
    case 2:
        if (p->kids[0]) LabelTree(p->kids[0]);
        return;
    case 3: return;
    default: break;
    }
    if (p->kids[0]) LabelTree(p->kids[0]);
    if (p->kids[1]) LabelTree(p->kids[1]);
    const int16_t* rules = d.rulesOfCode[code];
    if (!rules) return;
    for (; *rules; ++rules) {
        const int32_t r = *rules;
        if (d.readsRegisterVariable[r]) TakeRecomputedCosts(p, s);
        if (!d.KidsMayMatch(r, p)) continue;
        const RuleInfo& info = kRules[r];
        const PatternItem* it = kPatternPool + info.pattern;
        int64_t total = 0;
        if (!Match(it, p, true, total)) continue;
        total += OwnCost(info, p);
        if (total < s->cost[info.lhs]) {
            s->cost[info.lhs] = static_cast<int16_t>(total);
            SetField(s, info.lhs, info.local);
            Closure(s, info.lhs, static_cast<int32_t>(total));
        }
    }
}

int32_t RuleOf(const CcLabelState* state, int32_t goal) {
    if (goal < 1 || goal > kNonterminals) Fatal("_rule", "Bad goal nonterminal " + std::to_string(goal) + "\n");
    if (!state) return 0;
    return kNonterminalInfo[goal].decode[FieldOf(state, goal)];
}

namespace {
void CollectKids(const PatternItem*& it, CcNode* n, CcNode**& out) {
    const PatternItem item = *it++;
    if (item.op < 0) {
        *out++ = n;
        return;
    }
    for (int k = 0; k < item.arity; ++k) CollectKids(it, n ? n->kids[k] : nullptr, out);
}
} // namespace

void RuleKids(CcNode* p, int32_t rule, CcNode** kids) {
    if (!p) Fatal("_kids", "Null tree\n");
    if (!kids) Fatal("_kids", "Null kids\n");
    if (rule < 1 || rule > kMaxRule || !kRules[rule].string)
        Fatal("_kids", "Bad rule number " + std::to_string(rule) + "\n");
    const RuleInfo& info = kRules[rule];
    if (info.pattern < 0) {
        kids[0] = p;
        return;
    }
    const PatternItem* it = kPatternPool + info.pattern;
    CollectKids(it, p, kids);
}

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
