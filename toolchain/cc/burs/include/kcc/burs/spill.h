// How both back ends choose the register to spill when none is free: of the registers of the
// wanted set that may be spilled, the one whose value is read farthest ahead. The register model
// gives the set's members, which of them may be spilled, and which registers share storage.
#pragma once

#include <cstdint>

#include "kcc/node.h"
#include "kcc/sym.h"

namespace kcc::burs {

// An operand of p, in a register already, whose register shares storage with r.
template <typename Overlaps>
bool ReadsStorageOf(const CcNode* p, const CcSymbol* r, const Overlaps& overlaps) {
    for (const CcNode* k : p->operands)
        if (k != nullptr && k->Has(kNodeRegistered) && overlaps(k->syms[2], r)) return true;
    return false;
}

// Of members[0..count) (the last first), the one mayspill(r) allows whose next read after
// `here` is farthest; null when none is read again.
template <typename MaySpill, typename Overlaps>
CcSymbol* FarthestNextRead(CcSymbol* const* members, int count, const CcNode* here, const MaySpill& mayspill,
                           const Overlaps& overlaps) {
    CcSymbol* best = nullptr;
    int32_t farthest = -1;
    for (int i = count - 1; i >= 0; --i) {
        CcSymbol* r = members[i];
        if (!mayspill(r)) continue;
        int32_t distance = 0;
        const CcNode* q = here;
        for (; q != nullptr && !ReadsStorageOf(q, r, overlaps); q = q->next) ++distance;
        if (q != nullptr && distance > farthest) {
            farthest = distance;
            best = r;
        }
    }
    return best;
}

} // namespace kcc::burs
