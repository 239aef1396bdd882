// Helpers the typing rules and the calls share.
#pragma once

#include <unordered_set>
#include <vector>

#include "kcc/tree.h"
#include "kcc/types.h"

namespace kcc {

inline const CcBasicTypes& B() { return BasicTypes(); }

inline bool IsC(const CcTree* t, int tc) { return t != nullptr && t->op == kCNST + tc; }
inline bool IsConst(const CcTree* t) { return t != nullptr && OpGeneric(t->op) == kCNST; }
inline int Suffix(const CcType* t) { return OpTypeCode(TypeSuffix(t)); }

// The first node of the tree (kid 0 before kid 1) that satisfies the test, the walk going down
// only to kids `descend` takes. Shared subtrees are looked at once, so the walk stays linear in the
// number of distinct nodes.
template <typename Test, typename Descend>
CcTree* FindNodeBelow(CcTree* t, const Test& test, const Descend& descend) {
    std::vector<CcTree*> pending;
    std::unordered_set<const CcTree*> seen;
    if (t != nullptr) pending.push_back(t);
    while (!pending.empty()) {
        CcTree* n = pending.back();
        pending.pop_back();
        if (!seen.insert(n).second) continue;
        if (test(n)) return n;
        if (n->kids[1] != nullptr && descend(n->kids[1])) pending.push_back(n->kids[1]);
        if (n->kids[0] != nullptr && descend(n->kids[0])) pending.push_back(n->kids[0]);
    }
    return nullptr;
}

template <typename Test>
CcTree* FindNode(CcTree* t, const Test& test) {
    return FindNodeBelow(t, test, [](const CcTree*) { return true; });
}

// FindNode over the nodes that give a pointer its address: the walk goes down only to kids that are
// pointers or arrays, never into the integer operands of the pointer's arithmetic (an index read
// from a table says nothing of the memory the pointer points into).
template <typename Test>
CcTree* FindAddressNode(CcTree* t, const Test& test) {
    return FindNodeBelow(t, test, [](const CcTree* k) { return k->type != nullptr && (IsPointer(k->type) || IsArray(k->type)); });
}

inline bool IsPointerToFunction(const CcType* t) { return IsPointer(t) && IsFunction(Unqual(t)->type); }

inline bool IsRomAddress(int op) { return OpGeneric(op) == kADDRC || OpGeneric(op) == kADDRM || OpGeneric(op) == kADDRX; }

// The table a ROM object or a table pointer belongs to: the last of its owners.
inline const CcSymbol* TableOf(const CcSymbol* s) {
    for (int guard = 0; s->owner != nullptr && guard < 64; guard++) s = s->owner;
    return s;
}

} // namespace kcc
