// What both back ends do with a labelled and reduced forest: pruning each tree to its instruction
// nodes, putting them in execution order, and swapping a pruned operand for a reload.
#pragma once

#include "kcc/dag.h"

namespace kcc::burs {

// Collects the instruction nodes of p's tree into [at, end): each instruction node keeps the
// nearest instruction nodes below it as its operands. A node `unread` says yes to (a temporary
// computed but read at most once) is no instruction of its own.
template <typename Unread>
CcNode** Prune(CcNode* p, CcNode** at, CcNode** end, const Unread& unread) {
    if (p == nullptr) return at;
    p->operands[0] = p->operands[1] = p->operands[2] = nullptr;
    if (p->inst != 0 && unread(p)) p->inst = 0;
    if (p->inst == 0) return Prune(p->kids[1], Prune(p->kids[0], at, end, unread), end, unread);
    CcNode** mine = Prune(p->kids[0], &p->operands[0], &p->operands[3], unread);
    Prune(p->kids[1], mine, &p->operands[3], unread);
    if (at == end) return at;
    *at = p;
    return at + 1;
}

template <typename Unread>
void PruneTree(CcNode* p, const Unread& unread) {
    CcNode* none[1] = {};
    Prune(p, none, none + 1, unread);
}

// Puts p before `before` in the circular list of the sentinel.
inline void InsertBefore(CcNode* p, CcNode* before) {
    p->prev = before->prev;
    p->next = before;
    before->prev->next = p;
    before->prev = p;
}

// Operands first, in order, then the node. A node the front end kept shared is an operand of
// two instructions and goes into the order once, before the first: inserted again, it would
// unlink every instruction between its two places.
inline void Linearize(CcNode* p, CcNode* before) {
    if (p->next != nullptr) return;
    for (CcNode* k : p->operands)
        if (k != nullptr) Linearize(k, before);
    InsertBefore(p, before);
}

// Replaces the n-th pruned operand below *at (counting instruction nodes left to right) by `with`.
inline void ReplacePrunedOperand(CcNode** at, int* seen, int n, CcNode* with) {
    CcNode* q = *at;
    if (q == nullptr || *seen > n) return;
    if (q->inst == 0) {
        ReplacePrunedOperand(&q->kids[0], seen, n, with);
        ReplacePrunedOperand(&q->kids[1], seen, n, with);
        return;
    }
    if (*seen == n) *at = with;
    ++*seen;
}

} // namespace kcc::burs
