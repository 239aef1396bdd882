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
    // By rule, the pattern below the root as probes from the root: the inner operators deeper
    // than the kids (the kids' own are the candidates' test) in pre-order, then the leaves.
    struct Probe {
        uint8_t depth;
        uint8_t path[7];   // the kid taken at each step from the root
        int16_t value;     // the operator code of an inner item, the nonterminal of a leaf
    };
    struct Probes {
        uint32_t first = 0;
        uint16_t inner = 0, leaves = 0;
        bool made = false;   // made when the rule first becomes a candidate
    };
    mutable std::vector<Probe> probes;
    mutable std::vector<Probes> probesOfRule;

    Dispatch()
        : rulesOfCode(65536, nullptr), kindOfCode(65536, 0), readsRegisterVariable(kMaxRule + 1, 0),
          kidCodes(kMaxRule + 1), probesOfRule(kMaxRule + 1) {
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
    // The probes of a rule, made the first time it is a candidate: a small program meets few.
    void MakeProbes(int32_t rule) const {
        Probes& pr = probesOfRule[static_cast<size_t>(rule)];
        if (pr.made) return;
        std::vector<Probe> inner, leaves;
        int32_t item = kRules[rule].pattern;
        AddProbes(item, Probe{}, inner, leaves);
        pr.first = static_cast<uint32_t>(probes.size());
        pr.inner = static_cast<uint16_t>(inner.size());
        pr.leaves = static_cast<uint16_t>(leaves.size());
        pr.made = true;
        probes.insert(probes.end(), inner.begin(), inner.end());
        probes.insert(probes.end(), leaves.begin(), leaves.end());
    }
    // The probes of the pattern subtree at item at, reached from the root by here's path.
    void AddProbes(int32_t& at, Probe here, std::vector<Probe>& inner, std::vector<Probe>& leaves) const {
        const PatternItem& item = kPatternPool[at++];
        if (item.op < 0) {
            here.value = item.nt;
            leaves.push_back(here);
            return;
        }
        if (here.depth >= 2) {
            here.value = static_cast<int16_t>(nameCode[item.op]);
            inner.push_back(here);
        }
        if (item.arity > 0 && here.depth >= sizeof here.path) FatalInternal("_label");
        for (int k = 0; k < item.arity; ++k) {
            Probe kid = here;
            kid.path[kid.depth++] = static_cast<uint8_t>(k);
            AddProbes(at, kid, inner, leaves);
        }
    }
    // Whether the inner operators of the rule's pattern below the node's kids are the node's, and
    // the sum of the leaves' costs; the kids' operators have been checked.
    bool MatchBelowKids(int32_t rule, const CcNode* p, int64_t& total) const {
        const Probes& pr = probesOfRule[static_cast<size_t>(rule)];
        const Probe* q = probes.data() + pr.first;
        for (const Probe* end = q + pr.inner; q != end; ++q) {
            const CcNode* n = Walk(p, *q);
            if (!n || n->op != q->value) return false;
        }
        for (const Probe* end = q + pr.leaves; q != end; ++q) {
            const CcNode* n = Walk(p, *q);
            total += n && n->state ? StateOf(n)->cost[q->value] : kNoCover;
        }
        return true;
    }
    // The node at the probe's path: every node on the way is an inner operator of the pattern
    // found there already.
    static const CcNode* Walk(const CcNode* p, const Probe& q) {
        for (int i = 0; i < q.depth; ++i) p = p->kids[q.path[i]];
        return p;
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

    // One rule of a root's list as seen from a node: whether it reads a register variable (the
    // recomputed costs are taken before it is tried) and whether the node's kids have the
    // operators its pattern names for them.
    struct Candidate {
        int16_t rule;
        uint8_t readsRegister;
        uint8_t kidsMatch;
    };
    // The root's rules that a node with these kids' operators has to look at, in the order of
    // the full list, 0-terminated. Built the first time the combination is met: the many rules
    // at a root turn away on the kids' operators, and a program meets few combinations.
    const Candidate* CandidatesFor(uint16_t code, const CcNode* p) const {
        uint64_t key = static_cast<uint64_t>(code) << 34;
        for (int k = 0; k < 2; ++k)
            key |= static_cast<uint64_t>(p->kids[k] ? static_cast<uint16_t>(p->kids[k]->op) : 0x10000u) << (17 * (1 - k));
        auto [it, fresh] = candidates.try_emplace(key);
        if (fresh) {
            for (const int16_t* r = rulesOfCode[code]; *r; ++r) {
                const uint8_t reads = readsRegisterVariable[static_cast<size_t>(*r)];
                const uint8_t match = KidsMayMatch(*r, p) ? 1 : 0;
                if (match) MakeProbes(*r);
                if (reads || match) it->second.push_back({*r, reads, match});
            }
            it->second.push_back({0, 0, 0});
        }
        return it->second.data();
    }
    mutable std::unordered_map<uint64_t, std::vector<Candidate>> candidates;
};

const Dispatch& D() {
    static const Dispatch d;
    return d;
}

int32_t FieldOf(const LabelState* s, int32_t nt) {
    const NonterminalInfo& f = kNonterminalInfo[nt];
    return static_cast<int32_t>((s->rule[f.word] >> f.shift) & ((1u << f.bits) - 1));
}

void SetField(LabelState* s, int32_t nt, int32_t local) {
    const NonterminalInfo& f = kNonterminalInfo[nt];
    const uint32_t mask = ((1u << f.bits) - 1) << f.shift;
    s->rule[f.word] = (s->rule[f.word] & ~mask) | ((static_cast<uint32_t>(local) << f.shift) & mask);
}

// Runs the chain rules whose pattern is nt, after nt's cost at the node became c.
void Closure(LabelState* s, int32_t nt, int32_t c) {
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

// A state with no cover for any nonterminal, copied into each new one.
LabelState EmptyState() {
    LabelState s;
    for (int16_t& c : s.cost) c = kNoCover;
    std::memset(s.rule, 0, sizeof s.rule);
    return s;
}

LabelState* NewState() {
    static const LabelState empty = EmptyState();
    auto* s = static_cast<LabelState*>(Allocate(sizeof(LabelState), kFuncArena));
    std::memcpy(s, &empty, sizeof empty);
    return s;
}

// A register-variable read takes the zero-cost nonterminals of the variable's defining value.
void TakeRecomputedCosts(CcNode* p, LabelState* s) {
    if (!MayRecompute(p)) return;
    const CcNode* def = p->kids[0]->syms[0]->defValue;
    if (!def->state) return;
    for (int32_t nt = 1; nt <= kNonterminals; ++nt) {
        if (StateOf(def)->cost[nt] != 0) continue;
        s->cost[nt] = 0;
        SetField(s, nt, FieldOf(StateOf(def), nt));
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
    LabelState* s = NewState();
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
    if (!d.rulesOfCode[code]) return;
    for (const Dispatch::Candidate* c = d.CandidatesFor(code, p); c->rule; ++c) {
        if (c->readsRegister) TakeRecomputedCosts(p, s);
        if (!c->kidsMatch) continue;
        const RuleInfo& info = kRules[c->rule];
        int64_t total = 0;
        if (!d.MatchBelowKids(c->rule, p, total)) continue;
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
    return kNonterminalInfo[goal].decode[FieldOf(static_cast<const LabelState*>(state), goal)];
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
