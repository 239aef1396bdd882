// What both back ends do with the register copies of an ordered function: the copy that moves a
// register onto itself, and the copy dropped when its reads can read the source register. The
// register model says which registers share storage (`Overlaps`).
#pragma once

#include "kcc/dag.h"
#include "kcc/node.h"
#include "kcc/sym.h"

namespace kcc::burs {

// The address of a register variable, as the rewrite before labelling makes it.
inline bool IsRegisterAddress(int op) { return op == kVREG + kTcP || op == kVREGC + kTcP || op == kVREGM + kTcP; }

// p reads a register variable.
inline bool ReadsRegister(const CcNode* p) {
    return p != nullptr && OpGeneric(p->op) == kINDIR && p->kids[0] != nullptr && IsRegisterAddress(p->kids[0]->op);
}

// A copy whose target and source registers have one name.
inline bool CopiesOntoItself(const CcNode* p) {
    if (!p->Has(kNodeCopy) || p->operands[0] == nullptr) return false;
    const CcSymbol* to = p->syms[2];
    const CcSymbol* from = p->operands[0]->syms[2];
    return to != nullptr && from != nullptr && to->asmname.get() != nullptr && to->asmname == from->asmname;
}

// An equatable copy q of a register: when every later read of q's register up to its next
// definition can read the source register instead (nothing in between writes the source,
// spills, calls or is a label), those reads are redirected and the copy is dropped.
// overlaps(a, b): registers a and b share storage.
template <typename Overlaps>
bool DropRegisterCopy(CcNode* q, const Overlaps& overlaps) {
    if (q->operands[0] == nullptr) return false;
    CcSymbol* source = q->operands[0]->syms[2];
    CcSymbol* copy = q->syms[2];
    int32_t reads = 0;
    for (CcNode* p = q->next; p != nullptr; p = p->next) {
        if (p->Has(kNodeCopy) && p->syms[2] == source && p->operands[0] != nullptr && p->operands[0]->syms[2] == copy)
            p->syms[2] = copy;
        else if (overlaps(p->syms[2], source) && !CopiesOntoItself(p) && !ReadsRegister(p))
            return false;
        else if (p->Has(kNodeSpills))
            return false;
        else if ((OpGeneric(p->op) == kCALL || p->op == kLABEL + kTcV) && p->next != nullptr)
            return false;
        else if (p->syms[2] == copy && ReadsRegister(p))
            ++reads;
        else if (p->syms[2] == copy)
            break;
    }
    if (reads == 0) return false;
    for (CcNode* p = q->next; p != nullptr && reads > 0; p = p->next)
        if (p->syms[2] == copy && ReadsRegister(p)) {
            p->syms[2] = source;
            --reads;
        }
    return true;
}

// The emit walk over the ordered list: a dropped copy (equatable, or onto itself) is not written;
// every node is marked emitted. In the back end's scan mode each instruction is scanned instead
// (without the copies that are dropped when scanDrops). The back end gives
//   bool Scanning(), bool ScanDropsCopies(), void Scan(CcNode*), void Emit(CcNode*)
// and Overlaps(a, b) as for DropRegisterCopy.
template <typename Model>
bool DroppedCopy(const Model& m, CcNode* p) {
    return (p->Has(kNodeEquatable) && DropRegisterCopy(p, [&](const CcSymbol* a, const CcSymbol* b) { return m.Overlaps(a, b); })) ||
           CopiesOntoItself(p);
}

template <typename Model>
void EmitList(const Model& m, CcNode* list) {
    for (CcNode* p = list; p != nullptr; p = p->next) {
        if (m.Scanning()) {
            if (p->inst != 0 && !(m.ScanDropsCopies() && DroppedCopy(m, p))) m.Scan(p);
            continue;
        }
        if (!DroppedCopy(m, p) && p->inst != 0) m.Emit(p);
        p->flags |= kNodeEmitted;
    }
}

} // namespace kcc::burs
