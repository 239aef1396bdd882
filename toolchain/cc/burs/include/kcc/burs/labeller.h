// The bottom-up labeller, the rule lookup and the kids operation, driven by one grammar's
// generated tables. Each back end instantiates it with its own labeller state record and hands it
// its tables and node tests; nothing here depends on a particular grammar.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kcc/dag.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/burs/tables.h"
#include "kcc/sym.h"

namespace kcc::burs {

// What the labeller needs of a back end: its generated tables, the operator forms it accepts, and
// the node tests its rules' costs use.
struct Grammar {
    int32_t maxRule = 0;
    int32_t nonterminals = 0;
    const RuleInfo* rules = nullptr;
    const PatternItem* pool = nullptr;
    const NonterminalInfo* nonterminalInfo = nullptr;
    const char* const* operatorNames = nullptr;      // null-terminated
    const int16_t* const* rulesByRootName = nullptr;  // by operator-name index
    const char* const* testNames = nullptr;          // "" ends the list
    // The accepted operator codes, and the name each has in the grammar files.
    int32_t (*formCount)() = nullptr;
    int (*form)(int32_t index) = nullptr;
    std::string (*formName)(int code) = nullptr;
    // Forms that label only their first operand, and forms that label nothing below them.
    std::vector<const char*> firstKidOnly, leaves;
    // When set, every accepted form that no pattern names labels nothing below it.
    bool unnamedFormsAreLeaves = false;
    CostTestFn (*findCostTest)(const char* name) = nullptr;
    int32_t (*rangeTest)(const CcNode* p, int32_t lo, int32_t hi) = nullptr;
    // 1 (and the node flagged) when a register read may take its defining value's costs.
    int32_t (*mayRecompute)(CcNode* p) = nullptr;
    // Ends the compilation, never returning; routine is "_label", "_rule" or "_kids".
    void (*fatal)(const char* routine, const std::string& text) = nullptr;
    // When set, ends the compilation of a tree with an operator no form of the grammar takes, as
    // a statement without a rule; unset, that is a fatal error.
    void (*noRule)() = nullptr;
};

// State is the grammar's generated record: CcLabelState with int16_t cost[] and uint32_t rule[].
template <class State>
class Labeller {
public:
    explicit Labeller(const Grammar& g)
        : g_(g), rulesOfCode_(65536, nullptr), kindOfCode_(65536, 0),
          readsRegisterVariable_(static_cast<size_t>(g.maxRule) + 1, 0), kidCodes_(static_cast<size_t>(g.maxRule) + 1),
          probesOfRule_(static_cast<size_t>(g.maxRule) + 1) {
        for (int32_t i = 0; i < g_.formCount(); ++i) {
            const int code = g_.form(i);
            codeOfName_[g_.formName(code)] = code;
            kindOfCode_[static_cast<uint16_t>(code)] = kNormal;
        }
        if (g_.unnamedFormsAreLeaves) {
            std::vector<uint8_t> named(65536, 0);
            for (int i = 0; g_.operatorNames[i]; ++i) {
                auto it = codeOfName_.find(g_.operatorNames[i]);
                if (it != codeOfName_.end()) named[static_cast<uint16_t>(it->second)] = 1;
            }
            for (int32_t i = 0; i < g_.formCount(); ++i) {
                const uint16_t code = static_cast<uint16_t>(g_.form(i));
                if (!named[code]) kindOfCode_[code] = kLeaf;
            }
        }
        for (const char* n : g_.firstKidOnly) Mark(n, kFirstKidOnly);
        for (const char* n : g_.leaves) Mark(n, kLeaf);
        for (int i = 0; g_.operatorNames[i]; ++i) {
            auto it = codeOfName_.find(g_.operatorNames[i]);
            const int code = it == codeOfName_.end() ? -1 : it->second;
            nameCode_.push_back(code);
            if (code >= 0 && g_.rulesByRootName[i]) rulesOfCode_[static_cast<uint16_t>(code)] = g_.rulesByRootName[i];
        }
        for (int i = 0; g_.testNames[i][0]; ++i) costTests_.push_back(g_.findCostTest(g_.testNames[i]));
        const int vregp = codeOfName_.count("VREGP") ? codeOfName_["VREGP"] : -1;
        for (int32_t r = 1; r <= g_.maxRule; ++r) {
            const RuleInfo& info = g_.rules[r];
            if (!info.string || info.pattern < 0) continue;
            const PatternItem& root = g_.pool[info.pattern];
            const PatternItem& kid = g_.pool[info.pattern + 1];
            if (root.op >= 0 && OpGeneric(nameCode_[static_cast<size_t>(root.op)]) == kINDIR && root.arity == 1 &&
                kid.op >= 0 && nameCode_[static_cast<size_t>(kid.op)] == vregp)
                readsRegisterVariable_[static_cast<size_t>(r)] = 1;
            if (root.op < 0) continue;
            int32_t at = info.pattern + 1;
            for (int k = 0; k < root.arity && k < 2; ++k) {
                const PatternItem& item = g_.pool[at];
                if (item.op >= 0) kidCodes_[static_cast<size_t>(r)].code[k] = static_cast<int16_t>(nameCode_[static_cast<size_t>(item.op)]);
                at = PastItem(at);
            }
        }
    }

    static State* StateOf(CcNode* p) { return static_cast<State*>(p->state); }
    static const State* StateOf(const CcNode* p) { return static_cast<const State*>(p->state); }

    // The operator code of the grammar's operator name i; -1 when the name is no accepted form.
    int OperatorCode(int nameIndex) const { return nameCode_.at(static_cast<size_t>(nameIndex)); }

    // Labels p and, as its operator asks, its subtrees. States come from the per-function arena.
    void Label(CcNode* p) const {
        if (!p) Fail("_label", "Null tree\n");
        State* s = NewState();
        p->state = s;
        const uint16_t code = static_cast<uint16_t>(p->op);
        switch (kindOfCode_[code]) {
        case kUnknown:
            if (g_.noRule) {
                g_.noRule();
                std::abort();  // the grammar's routine ends the compilation itself
            }
            Fail("_label", "Bad terminal " + std::to_string(p->op) + "\n");
        case kFirstKidOnly:
            if (p->kids[0]) Label(p->kids[0]);
            return;
        case kLeaf: return;
        default: break;
        }
        if (p->kids[0]) Label(p->kids[0]);
        if (p->kids[1]) Label(p->kids[1]);
        if (!rulesOfCode_[code]) return;
        for (const Candidate* c = CandidatesFor(code, p); c->rule; ++c) {
            if (c->readsRegister) TakeRecomputedCosts(p, s);
            if (!c->kidsMatch) continue;
            const RuleInfo& info = g_.rules[c->rule];
            int64_t total = 0;
            if (!MatchBelowKids(c->rule, p, total)) continue;
            total += OwnCost(info, p);
            if (total < s->cost[info.lhs]) {
                s->cost[info.lhs] = static_cast<int16_t>(total);
                SetField(s, info.lhs, info.local);
                Closure(s, info.lhs, static_cast<int32_t>(total));
            }
        }
    }

    // The rule that derives goal in the state, 0 for none.
    int32_t Rule(const CcLabelState* state, int32_t goal) const {
        if (goal < 1 || goal > g_.nonterminals) Fail("_rule", "Bad goal nonterminal " + std::to_string(goal) + "\n");
        if (!state) return 0;
        return g_.nonterminalInfo[goal].decode[FieldOf(static_cast<const State*>(state), goal)];
    }

    // Stores the subtrees at the rule's nonterminal leaves, left to right.
    void Kids(CcNode* p, int32_t rule, CcNode** kids) const {
        if (!p) Fail("_kids", "Null tree\n");
        if (!kids) Fail("_kids", "Null kids\n");
        if (rule < 1 || rule > g_.maxRule || !g_.rules[rule].string)
            Fail("_kids", "Bad rule number " + std::to_string(rule) + "\n");
        const RuleInfo& info = g_.rules[rule];
        if (info.pattern < 0) {
            kids[0] = p;
            return;
        }
        const PatternItem* it = g_.pool + info.pattern;
        CollectKids(it, p, kids);
    }

private:
    [[noreturn]] void Fail(const char* routine, const std::string& text) const {
        g_.fatal(routine, text);
        std::abort();  // the grammar's fatal routine ends the compilation itself
    }

    enum : uint8_t { kUnknown, kNormal, kFirstKidOnly, kLeaf };

    int32_t FieldOf(const State* s, int32_t nt) const {
        const NonterminalInfo& f = g_.nonterminalInfo[nt];
        return static_cast<int32_t>((s->rule[f.word] >> f.shift) & ((1u << f.bits) - 1));
    }

    void SetField(State* s, int32_t nt, int32_t local) const {
        const NonterminalInfo& f = g_.nonterminalInfo[nt];
        const uint32_t mask = ((1u << f.bits) - 1) << f.shift;
        s->rule[f.word] = (s->rule[f.word] & ~mask) | ((static_cast<uint32_t>(local) << f.shift) & mask);
    }

    // Runs the chain rules whose pattern is nt, after nt's cost at the node became c.
    void Closure(State* s, int32_t nt, int32_t c) const {
        for (const int16_t* r = g_.nonterminalInfo[nt].closure; *r; ++r) {
            const RuleInfo& chain = g_.rules[*r];
            const int32_t total = c + chain.a;
            if (total < s->cost[chain.lhs]) {
                s->cost[chain.lhs] = static_cast<int16_t>(total);
                SetField(s, chain.lhs, chain.local);
                Closure(s, chain.lhs, total);
            }
        }
    }

    int64_t OwnCost(const RuleInfo& r, CcNode* p) const {
        switch (r.cost) {
        case CostKind::kConst: return r.a;
        case CostKind::kRange: return g_.rangeTest(p, r.a, r.b);
        case CostKind::kTest:
        case CostKind::kTestPlus: {
            const CostTestFn fn = costTests_[static_cast<size_t>(r.test)];
            const int64_t c = fn ? fn(p) : kNoCover;
            return r.cost == CostKind::kTest ? c : c + r.a;
        }
        case CostKind::kNone: break;
        }
        return kNoCover;
    }

    static State EmptyState() {
        State s;
        for (int16_t& c : s.cost) c = kNoCover;
        std::memset(s.rule, 0, sizeof s.rule);
        return s;
    }

    static State* NewState() {
        static const State empty = EmptyState();
        auto* s = static_cast<State*>(Allocate(sizeof(State), kFuncArena));
        std::memcpy(static_cast<void*>(s), &empty, sizeof empty);
        return s;
    }

    // A register-variable read takes the zero-cost nonterminals of the variable's defining value.
    void TakeRecomputedCosts(CcNode* p, State* s) const {
        if (!g_.mayRecompute(p)) return;
        const CcNode* def = p->kids[0]->syms[0]->defValue;
        if (!def->state) return;
        for (int32_t nt = 1; nt <= g_.nonterminals; ++nt) {
            if (StateOf(def)->cost[nt] != 0) continue;
            s->cost[nt] = 0;
            SetField(s, nt, FieldOf(StateOf(def), nt));
        }
    }

    static void CollectKids(const PatternItem*& it, CcNode* n, CcNode**& out) {
        const PatternItem item = *it++;
        if (item.op < 0) {
            *out++ = n;
            return;
        }
        for (int k = 0; k < item.arity; ++k) CollectKids(it, n ? n->kids[k] : nullptr, out);
    }

    // By rule: the operator each kid of the pattern's root must have, or kAnyKid for a leaf. Most
    // rules at a root differ in their kids' operators, so these two compares turn most of them
    // away before the pattern is matched.
    static constexpr int32_t kAnyKid = INT32_MIN;
    struct KidCodes {
        int32_t code[2] = {kAnyKid, kAnyKid};
    };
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
    // One rule of a root's list as seen from a node: whether it reads a register variable (the
    // recomputed costs are taken before it is tried) and whether the node's kids have the
    // operators its pattern names for them.
    struct Candidate {
        int16_t rule;
        uint8_t readsRegister;
        uint8_t kidsMatch;
    };

    // The probes of a rule, made the first time it is a candidate: a small program meets few.
    void MakeProbes(int32_t rule) const {
        Probes& pr = probesOfRule_[static_cast<size_t>(rule)];
        if (pr.made) return;
        std::vector<Probe> inner, leaves;
        int32_t item = g_.rules[rule].pattern;
        AddProbes(item, Probe{}, inner, leaves);
        pr.first = static_cast<uint32_t>(probes_.size());
        pr.inner = static_cast<uint16_t>(inner.size());
        pr.leaves = static_cast<uint16_t>(leaves.size());
        pr.made = true;
        probes_.insert(probes_.end(), inner.begin(), inner.end());
        probes_.insert(probes_.end(), leaves.begin(), leaves.end());
    }
    // The probes of the pattern subtree at item at, reached from the root by here's path.
    void AddProbes(int32_t& at, Probe here, std::vector<Probe>& inner, std::vector<Probe>& leaves) const {
        const PatternItem& item = g_.pool[at++];
        if (item.op < 0) {
            here.value = item.nt;
            leaves.push_back(here);
            return;
        }
        if (here.depth >= 2) {
            here.value = static_cast<int16_t>(nameCode_[static_cast<size_t>(item.op)]);
            inner.push_back(here);
        }
        if (item.arity > 0 && here.depth >= sizeof here.path) Fail("_label", "Pattern too deep\n");
        for (int k = 0; k < item.arity; ++k) {
            Probe kid = here;
            kid.path[kid.depth++] = static_cast<uint8_t>(k);
            AddProbes(at, kid, inner, leaves);
        }
    }
    // Whether the inner operators of the rule's pattern below the node's kids are the node's, and
    // the sum of the leaves' costs; the kids' operators have been checked.
    bool MatchBelowKids(int32_t rule, const CcNode* p, int64_t& total) const {
        const Probes& pr = probesOfRule_[static_cast<size_t>(rule)];
        const Probe* q = probes_.data() + pr.first;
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
    int32_t PastItem(int32_t at) const {
        const PatternItem& item = g_.pool[at++];
        if (item.op >= 0)
            for (int k = 0; k < item.arity; ++k) at = PastItem(at);
        return at;
    }
    // Whether the node's kids have the operators the rule's pattern names for them.
    bool KidsMayMatch(int32_t rule, const CcNode* p) const {
        for (int k = 0; k < 2; ++k) {
            const int32_t want = kidCodes_[static_cast<size_t>(rule)].code[k];
            if (want != kAnyKid && (p->kids[k] == nullptr || p->kids[k]->op != want)) return false;
        }
        return true;
    }
    void Mark(const char* name, uint8_t kind) {
        auto it = codeOfName_.find(name);
        if (it != codeOfName_.end()) kindOfCode_[static_cast<uint16_t>(it->second)] = kind;
    }

    // The root's rules that a node with these kids' operators has to look at, in the order of
    // the full list, 0-terminated. Built the first time the combination is met: the many rules
    // at a root turn away on the kids' operators, and a program meets few combinations.
    const Candidate* CandidatesFor(uint16_t code, const CcNode* p) const {
        uint64_t key = static_cast<uint64_t>(code) << 34;
        for (int k = 0; k < 2; ++k)
            key |= static_cast<uint64_t>(p->kids[k] ? static_cast<uint16_t>(p->kids[k]->op) : 0x10000u) << (17 * (1 - k));
        auto [it, fresh] = candidates_.try_emplace(key);
        if (fresh) {
            for (const int16_t* r = rulesOfCode_[code]; *r; ++r) {
                const uint8_t reads = readsRegisterVariable_[static_cast<size_t>(*r)];
                const uint8_t match = KidsMayMatch(*r, p) ? 1 : 0;
                if (match) MakeProbes(*r);
                if (reads || match) it->second.push_back({*r, reads, match});
            }
            it->second.push_back({0, 0, 0});
        }
        return it->second.data();
    }

    Grammar g_;
    std::unordered_map<std::string, int> codeOfName_;
    std::vector<int> nameCode_;                  // operator-name index -> code
    std::vector<const int16_t*> rulesOfCode_;    // full 16-bit code -> base rules at that root
    std::vector<uint8_t> kindOfCode_;
    std::vector<uint8_t> readsRegisterVariable_; // by rule: pattern INDIR(VREGP)
    std::vector<CostTestFn> costTests_;          // by test-name index
    std::vector<KidCodes> kidCodes_;
    mutable std::vector<Probe> probes_;
    mutable std::vector<Probes> probesOfRule_;
    mutable std::unordered_map<uint64_t, std::vector<Candidate>> candidates_;
};

// The labeller of the grammar that Describe gives, built once, on first use.
template <class State, Grammar (*Describe)()>
const Labeller<State>& LabellerOf() {
    static const Labeller<State> labeller(Describe());
    return labeller;
}

} // namespace kcc::burs
