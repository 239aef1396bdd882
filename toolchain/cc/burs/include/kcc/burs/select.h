// What both back ends do to a tree around the labeller: the rewrite before it (value nodes given
// their register set, register variables read and written as registers, conversions that do not
// widen made copies) and the reduction after it (each instruction node marked with its goal).
//
// The back end gives its register model as `Model` (see allocate.h), with:
//   bool ComputesInPlace(const CcSymbol* has, const CcSymbol* r)
//                                 a value whose register is `has` is computed into r itself
//   bool LivesInRegister(const CcSymbol* s)   a register-class local s is read as a register
//   bool ConvertsByCopy(const CcNode* p)      a conversion that does not widen is a copy
//   void RewriteAddress(CcNode* p)            the back end's own address operators
//   CcNode* RecomputedValue(CcNode* p, int32_t goal), int32_t Rule(CcNode* p, int32_t goal)
//   void Kids(CcNode* p, int32_t rule, CcNode** kids), const RuleInfo& RuleAt(int32_t rule)
//   int ReducedLeaves()                       the leaves of a rule that are reduced
//   void CountUse(CcSymbol* temporary)
#pragma once

#include "kcc/burs/copies.h"
#include "kcc/burs/tables.h"
#include "kcc/dag.h"
#include "kcc/forest.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::burs {

// The value that the assignment p to register variable r computes is computed into r; a value
// that has a register of its own already is copied by a LOAD.
template <typename Model>
void ComputeInto(const Model& m, CcNode* p, CcSymbol* r) {
    CcNode* v = p->kids[1];
    if (v == nullptr) return;
    if (m.ComputesInPlace(v->syms[2], r)) {
        v->syms[2] = r;
        return;
    }
    CcNode* load = NewNode(MakeOp(kLOAD, OpTypeCode(v->op), OpSize(v->op)), v, nullptr, v->syms[0]);
    v->count--;  // the load takes the reference
    load->count = 1;
    if (r->defValue == v) r->defValue = load;
    load->syms[2] = r;
    p->kids[1] = load;
}

// The rewrite before labelling, kids first.
template <typename Model>
void RewriteForSelection(const Model& m, CcNode* p) {
    if (p == nullptr) return;
    RewriteForSelection(m, p->kids[0]);
    RewriteForSelection(m, p->kids[1]);
    if (m.ComputesValue(p->op)) p->syms[2] = m.RegisterSetFor(p->op);
    CcSymbol* s = p->syms[0];
    switch (OpGeneric(p->op)) {
    case kASGN:
        if (p->kids[0] != nullptr && IsRegisterAddress(p->kids[0]->op)) ComputeInto(m, p, p->kids[0]->syms[0]);
        break;
    case kINDIR:
        if (p->kids[0] != nullptr && IsRegisterAddress(p->kids[0]->op)) p->syms[2] = p->kids[0]->syms[0];
        break;
    case kADDRF:
    case kADDRL:
        if (s != nullptr && s->sclass == kClassRegister && m.LivesInRegister(s)) p->op = static_cast<int16_t>(kVREG + kTcP);
        break;
    case kCVI:
    case kCVP:
    case kCVU:
    case kCVT:
        // The first symbol holds the source size: no widening, no instruction but a copy.
        if (s != nullptr && OpSize(p->op) <= s->value.i && m.ConvertsByCopy(p))
            p->op = static_cast<int16_t>(MakeOp(kLOAD, OpTypeCode(p->op), OpSize(p->op)));
        break;
    default: m.RewriteAddress(p); break;
    }
    if (Target() != nullptr && Target()->nodeHook != nullptr) Target()->nodeHook(p);
}

// A read of a register variable whose defining value (a constant or an address) covers goal at
// no cost is reduced as that value; p otherwise.
template <class State>
CcNode* RecomputedValue(CcNode* p, int32_t goal) {
    if (p == nullptr || OpGeneric(p->op) != kINDIR || p->kids[0] == nullptr || !IsRegisterAddress(p->kids[0]->op) ||
        !p->Has(kNodeMayRecompute))
        return p;
    const CcSymbol* v = p->kids[0]->syms[0];
    CcNode* def = v != nullptr ? v->defValue : nullptr;
    if (def != nullptr && def->state != nullptr && static_cast<const State*>(def->state)->cost[goal] == 0) return def;
    return p;
}

// The reduction of p for goal: the rule's leaves reduced for theirs, an instruction node marked
// with its goal and a temporary's use counted.
template <typename Model>
void Reduce(const Model& m, CcNode* p, int32_t goal) {
    p = m.RecomputedValue(p, goal);
    const int32_t r = m.Rule(p, goal);
    CcNode* kids[10] = {};
    m.Kids(p, r, kids);
    const RuleInfo& rule = m.RuleAt(r);
    for (int i = 0; rule.leaves[i] != 0 && i < m.ReducedLeaves(); ++i) Reduce(m, kids[i], rule.leaves[i]);
    if (rule.isInstruction) {
        p->inst = goal;
        if (m.IsTemporary(p->syms[2])) m.CountUse(p->syms[2]);
    }
}

} // namespace kcc::burs
