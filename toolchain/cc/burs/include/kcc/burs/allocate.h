// How both back ends give the instructions of a forest their registers: the forest selected,
// pruned and put in order, every temporary's reads chained, then each instruction in order frees
// the registers its operands read for the last time and takes one for its value, spilling the
// register read farthest ahead when none of the wanted set is free.
//
// The back end gives its register model as `Model` (one value, its methods const), with what
// cells.h asks and:
//   using Mask                               a set of register storage (the back end's masks)
//   bool IsTemporary(const CcSymbol*)        a compiler temporary that lives in a register
//   bool IsRegisterVariable(const CcSymbol*) a register of its own (not a temporary, no set)
//   bool IsRegister(const CcSymbol*)         a register of the register file
//   bool IsWildcard(const CcSymbol*)         a set of registers; Members(set) its 32 registers
//   CcNode* LastUse(CcSymbol*), void SetLastUse(CcSymbol*, CcNode*)
//   bool TakeFixed(CcSymbol* r)              takes r's storage when all of it is free
//   bool Allowed(const CcSymbol* r, const Mask&)  r lies within the candidates
//   void NoteSize(CcSymbol* r)               records the bytes a wildcard's register holds
//   int32_t FunctionNumber()                 the number in a taken register's name
//   Mask TempMask()                          what the allocator may give
//   int ExcludedFrom(CcNode* p)              the first operand whose register p's value must not
//                                            take (-1: none); Exclude(mask, r) takes r out
//   bool MaySpill(CcSymbol* r, const Mask&), bool Overlaps(a, b), Mask StorageOf(r)
//   bool Meets(const CcSymbol* r, const Mask&), void MarkUsed(const Mask&), bool Busy(const Mask&)
//   [[noreturn]] void Fail()                 no register can be had
//   CcSymbol* RegisterSetFor(int op), bool ComputesValue(int op)
//   bool WantsRegister(CcNode* p)            p's value wants a register of the set
//   void Given(CcSymbol* r)                  r was given to a value
//   bool ReadLater(const CcNode* k, const CcNode* p)  a later instruction than p reads k
//   void BeforeSelect(CcNode* root), void SelectTree(CcNode* root), bool UnreadTemporary(const CcNode*)
//   void SetForestRoots(CcNode* forest), void StartAllocation(CcNode* forest, CcNode* first)
//   void FreeRootValue(CcNode* root)         a root's value is not read again
#pragma once

#include <unordered_map>

#include "kcc/burs/cells.h"
#include "kcc/burs/order.h"
#include "kcc/burs/spill.h"
#include "kcc/dag.h"
#include "kcc/node.h"
#include "kcc/output.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::burs {

// The registers of a wildcard.
inline constexpr int kSetMembers = 32;

// The last instruction of the linear order that reads each node tracked: a node the front end
// keeps shared keeps its register up to its last reader, not only to its first.
class LastReaders {
public:
    void Clear() { last_.clear(); }
    // p and the nodes below it are tracked.
    void TrackTree(const CcNode* p) {
        if (p == nullptr || last_.count(p) != 0) return;
        last_[p] = nullptr;
        TrackTree(p->kids[0]);
        TrackTree(p->kids[1]);
    }
    // The readers of the list's operands: of every operand, or of the tracked ones only.
    void NoteReaders(CcNode* first, bool every) {
        for (CcNode* p = first; p != nullptr; p = p->next)
            for (CcNode* k : p->operands) {
                if (k == nullptr) continue;
                if (every) {
                    last_[k] = p;
                } else if (auto at = last_.find(k); at != last_.end()) {
                    at->second = p;
                }
            }
    }
    bool ReadAfter(const CcNode* k, const CcNode* p) const {
        const auto at = last_.find(k);
        return at != last_.end() && at->second != nullptr && at->second != p;
    }

private:
    std::unordered_map<const CcNode*, const CcNode*> last_;
};

// Frees the storage of the mask from `here` on: each value living in it is spilled to a cell.
template <typename Model>
void SpillStorage(const Model& m, const typename Model::Mask& mask, CcNode* here) {
    here->flags |= kNodeSpills;
    m.MarkUsed(mask);
    if (!m.Busy(mask)) return;
    for (CcNode* p = here; p != nullptr; p = p->next)
        for (CcNode* k : p->operands)
            if (k != nullptr && k->Has(kNodeRegistered) && m.Meets(k->syms[2], mask)) SpillToCell(m, k->syms[2], here);
}

// The wanted register when free, or for a wildcard the first free member from the last that the
// candidates allow, named "%s_%d" for the function; null when none is.
template <typename Model>
CcSymbol* TakeRegister(const Model& m, CcSymbol* wanted, const typename Model::Mask& candidates) {
    if (!m.IsWildcard(wanted)) return m.TakeFixed(wanted) ? wanted : nullptr;
    CcSymbol* const* members = m.Members(wanted);
    for (int i = kSetMembers - 1; i >= 0; --i) {
        CcSymbol* r = members[i];
        if (!m.Allowed(r, candidates) || !m.TakeFixed(r)) continue;
        r->asmname = FormatInterned("%s_%d", r->name, m.FunctionNumber());
        m.NoteSize(r);
        return r;
    }
    return nullptr;
}

// The register to spill for the wanted one: a fixed register itself; of a wildcard's members the
// one whose next read after `here` is farthest.
template <typename Model>
CcSymbol* ChooseSpill(const Model& m, CcSymbol* wanted, const typename Model::Mask& candidates, const CcNode* here) {
    if (!m.IsWildcard(wanted)) return wanted;
    return FarthestNextRead(
        m.Members(wanted), kSetMembers, here, [&](CcSymbol* r) { return m.MaySpill(r, candidates); },
        [&](const CcSymbol* a, const CcSymbol* b) { return m.Overlaps(a, b); });
}

// A register for p's value: a free one, or the one that a spill before p frees.
template <typename Model>
CcSymbol* GetRegister(const Model& m, CcSymbol* wanted, const typename Model::Mask& candidates, CcNode* p) {
    CcSymbol* r = TakeRegister(m, wanted, candidates);
    if (r == nullptr) {
        CcSymbol* victim = ChooseSpill(m, wanted, candidates, p);
        if (victim == nullptr || !m.IsRegister(victim)) m.Fail();
        SpillStorage(m, m.StorageOf(victim), p);
        r = TakeRegister(m, wanted, candidates);
        if (r == nullptr) m.Fail();
    }
    m.Given(r);
    return r;
}

// Gives instruction p its result register (the generate and spill steps call it in execution
// order): the registers its operands read for the last time are freed first; a temporary's
// register goes to every read of it.
template <typename Model>
void AssignRegister(const Model& m, CcNode* p) {
    for (CcNode* k : p->operands) {
        if (k == nullptr || m.ReadLater(k, p)) continue;
        CcSymbol* r = k->syms[2];
        if (r != nullptr && !m.IsRegisterVariable(r) && m.IsRegister(r) && m.LastUse(r) == k) m.Free(r);
    }
    CcSymbol* set = m.RegisterSetFor(p->op);
    CcSymbol* sym = p->syms[2];
    if (!p->Has(kNodeRegistered) && m.ComputesValue(p->op) && set != nullptr && sym != nullptr) {
        CcSymbol* wanted = m.IsTemporary(sym) ? set : sym;
        if (!m.IsRegisterVariable(wanted) && m.WantsRegister(p)) {
            typename Model::Mask candidates = m.TempMask();
            const int from = m.ExcludedFrom(p);
            if (from >= 0)
                for (int i = from; i < 3; ++i)
                    if (const CcNode* k = p->operands[i]) m.Exclude(candidates, k->syms[2]);
            CcSymbol* r = GetRegister(m, wanted, candidates, p);
            if (m.IsTemporary(sym)) {
                m.SetLastUse(r, m.LastUse(sym));
                for (CcNode* q = m.LastUse(sym); q != nullptr; q = q->prevuse) {
                    q->syms[2] = r;
                    q->flags |= kNodeRegistered;
                    if (sym->defValue != nullptr && q->Has(kNodeCopy)) q->flags |= kNodeEquatable;
                }
            } else {
                m.SetLastUse(r, p);
            }
            p->syms[2] = r;
        }
    }
    p->flags |= kNodeRegistered;
    if (Target() != nullptr && Target()->clobberHook != nullptr) Target()->clobberHook(p);
}

// The generate step: the forest's instruction nodes in execution order, their registers given.
template <typename Model>
CcNode* GenerateForest(const Model& m, CcNode* forest) {
    m.SetForestRoots(forest);
    for (CcNode* p = forest; p != nullptr; p = p->link) {
        m.BeforeSelect(p);
        if (OpGeneric(p->op) == kARG && Target() != nullptr && Target()->argumentHook != nullptr) Target()->argumentHook(p);
        m.SelectTree(p);
        p->flags |= kNodeListed;
    }
    for (CcNode* p = forest; p != nullptr; p = p->link) PruneTree(p, [&](const CcNode* q) { return m.UnreadTemporary(q); });
    CcNode head;
    head.prev = head.next = &head;
    for (CcNode* p = forest; p != nullptr; p = p->link) Linearize(p, &head);
    if (head.next == &head) return nullptr;
    CcNode* first = head.next;
    first->prev = nullptr;
    head.prev->next = nullptr;
    // Each temporary's reads, chained from the last.
    for (CcNode* p = first; p != nullptr; p = p->next)
        for (CcNode* k : p->operands)
            if (k != nullptr && m.IsTemporary(k->syms[2])) {
                k->prevuse = m.LastUse(k->syms[2]);
                m.SetLastUse(k->syms[2], k);
            }
    m.StartAllocation(forest, first);
    for (CcNode* p = first; p != nullptr; p = p->next) {
        AssignRegister(m, p);
        if (p->Has(kNodeListed)) m.FreeRootValue(p);
    }
    return first;
}

} // namespace kcc::burs
