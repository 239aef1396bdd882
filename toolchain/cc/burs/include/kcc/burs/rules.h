// What both back ends read of their grammar's tables beside the labeller: the rule entries of the
// target record by external rule number, a nonterminal's number by name, and the two node tests
// the labeller asks of every grammar (a constant's range, a register read that may take its
// defining value's costs).
#pragma once

#include <cstdint>
#include <cstring>

#include "kcc/burs/tables.h"
#include "kcc/dag.h"
#include "kcc/node.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::burs {

// One grammar's rule table (rules[0..maxRule], a null string for a number not in the grammar) and
// nonterminal names (1..nonterminals), as the target record's slots read them.
template <const RuleInfo* Rules, int32_t MaxRule, const char* const* Names, int32_t Nonterminals>
struct RuleTable {
    static bool Has(int32_t r) { return r >= 1 && r <= MaxRule && Rules[r].string != nullptr; }
    static const int16_t* Leaves(int32_t r) { return Has(r) ? Rules[r].leaves : nullptr; }
    static const char* String(int32_t r) { return Has(r) ? Rules[r].string : nullptr; }
    static const char* Template(int32_t r) { return Has(r) ? Rules[r].templ : nullptr; }
    static bool IsInstruction(int32_t r) { return Has(r) && Rules[r].isInstruction != 0; }
    static const char* NonterminalName(int32_t nt) { return nt >= 1 && nt <= Nonterminals ? Names[nt] : nullptr; }
    // 0 for a name that is no nonterminal.
    static int32_t NonterminalNumber(const char* name) {
        for (int32_t nt = 1; nt <= Nonterminals; ++nt)
            if (std::strcmp(Names[nt], name) == 0) return nt;
        return 0;
    }
    static void SetSlots(CcTargetInterface& x) {
        x.ruleNonterminals = Leaves;
        x.ruleString = String;
        x.ruleTemplate = Template;
        x.ruleIsInstruction = IsInstruction;
        x.nonterminalName = NonterminalName;
    }
};

// How a grammar reads a constant against a rule's range: floating constants by their value, and
// unsigned ones of one and two bytes by the bytes stored (an unsigned byte of all ones is 255).
struct RangeReading {
    bool floats = false;
    bool storedWidth = false;
};

// 0 when p's value (a constant, or a frame offset) lies in lo..hi; kNoCover otherwise.
inline int32_t ConstantInRange(const CcNode* p, int32_t lo, int32_t hi, RangeReading reading) {
    const CcSymbol* s = p ? p->syms[0] : nullptr;
    if (!s) return kNoCover;
    const int op = OpWithoutSize(p->op);
    bool in = false;
    if (reading.floats && op == MakeOp(kCNST, kTcF)) {
        in = static_cast<double>(lo) <= s->value.d && s->value.d <= static_cast<double>(hi);
    } else if (op == MakeOp(kCNST, kTcI)) {
        in = lo <= s->value.i && s->value.i <= hi;
    } else if (op == MakeOp(kCNST, kTcU) || op == MakeOp(kCNST, kTcP)) {
        uint32_t v = s->value.u();
        if (reading.storedWidth) {
            const int size = OpSize(p->op);
            if (size == 1) v &= 0xFF;
            else if (size == 2) v &= 0xFFFF;
        }
        in = static_cast<uint32_t>(lo) <= v && v <= static_cast<uint32_t>(hi);
    } else if (op == MakeOp(kADDRF, kTcP) || op == MakeOp(kADDRL, kTcP)) {
        in = lo <= s->offset && s->offset <= hi;
    } else {
        return kNoCover;
    }
    return in ? 0 : kNoCover;
}

// 1 (and p marked may-recompute) when the register variable p reads was defined by a constant or
// an address (alsoAddress(generic) names the back end's further address operators); 0 otherwise.
template <typename AlsoAddress>
int32_t MarkRecomputable(CcNode* p, const AlsoAddress& alsoAddress) {
    const CcNode* var = p ? p->kids[0] : nullptr;
    const CcNode* def = var && var->syms[0] ? var->syms[0]->defValue : nullptr;
    if (!def) return 0;
    switch (OpGeneric(def->op)) {
    case kCNST:
    case kADDRG:
    case kADDRF:
    case kADDRL:
    case kADDRS: break;
    default:
        if (!alsoAddress(OpGeneric(def->op))) return 0;
    }
    p->flags |= kNodeMayRecompute;
    return 1;
}

} // namespace kcc::burs
