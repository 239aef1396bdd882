// kcc1a's selection driver: rewriting, labelling and reducing a forest, pruning to instruction
// nodes, the linear order, the slot registers with spilling, and the printing walk.
#include "kcc/kcc1a/codegen.h"

#include <new>
#include <string>
#include <unordered_map>

#include "kcc/burs/cells.h"
#include "kcc/burs/copies.h"
#include "kcc/burs/order.h"
#include "kcc/burs/spill.h"
#include "kcc/burs/values.h"
#include "kcc/dag.h"
#include "kcc/forest.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/model.h"
#include "kcc/list.h"
#include "kcc/output.h"

namespace kcc::kcc1a {
namespace {

CodegenState g_cg;

// The last instruction of the forest's order that reads each node: a node the front end keeps
// shared (the pointer of *gp += 2, read by the load and by the store) keeps its register up to
// its last reader, not only to its first.
std::unordered_map<const CcNode*, const CcNode*> g_lastReader;

// The operators whose value lands in a register; with banks the bank-0 address too.
bool ComputesValue(int op) { return burs::ComputesValue(op, [](int g) { return g == kADDRZ && kMultiRom; }); }

using burs::ReadsRegister;

bool IsTemporary(const CcSymbol* s) { return s != nullptr && s->Has(kSymTemporary) && s->sclass == kClassRegister; }

// A register variable, or the symbol a spill makes for the slot it empties.
bool IsRegisterVariable(const CcSymbol* s) {
    return s != nullptr && !IsWildcardSet(s) && s->sclass == kClassRegister && !IsTemporary(s);
}

RegisterRecord* Record(const CcSymbol* s) {
    return s != nullptr ? static_cast<RegisterRecord*>(s->backEnd[0]) : nullptr;
}

uint32_t SlotBit(const CcSymbol* r) {
    const RegisterRecord* rec = Record(r);
    return rec != nullptr && rec->slot >= 0 ? 1u << rec->slot : 0;
}

// ---- before labelling ----

// The value that an assignment to register variable r computes is computed into r; a value that
// already has a register of its own is copied by a LOAD.
void TargetValue(CcNode* p, CcSymbol* r) {
    CcNode* v = p->kids[1];
    if (v == nullptr) return;
    if (v->syms[2] == r || IsWildcardSet(v->syms[2]) || v->syms[2] == nullptr) {
        v->syms[2] = r;
        return;
    }
    CcNode* load = NewNode(MakeOp(kLOAD, OpTypeCode(v->op), OpSize(v->op)), v, nullptr, v->syms[0]);
    v->count--;
    load->count = 1;
    if (r->defValue == v) r->defValue = load;
    load->syms[2] = r;
    p->kids[1] = load;
}

// ---- reduction ----

void Reduce(CcNode* p, int32_t goal) {
    p = ReuseRecalculated(p, goal);
    const int32_t r = RuleForGoal(p, goal);
    CcNode* kids[10] = {};
    RuleKids(p, r, kids);
    const int16_t* leaves = kRules[r].leaves;
    for (int i = 0; leaves[i] != 0 && i < 10; ++i) Reduce(kids[i], leaves[i]);
    if (kRules[r].isInstruction) {
        p->inst = goal;
        if (IsTemporary(p->syms[2])) RecordOf(p->syms[2]).uses++;
    }
}

// ---- pruning and order ----

bool UnreadTemporary(const CcNode* p) { return IsTemporary(p->syms[2]) && RecordOf(p->syms[2]).uses < 2; }

void PruneTree(CcNode* p) { burs::PruneTree(p, UnreadTemporary); }

void Order(CcNode* p, CcNode* before) { burs::Linearize(p, before); }

// ---- registers ----

void FreeSlot(CcSymbol* r) { g_cg.freeMask |= SlotBit(r); }

// RequestRegister: a fixed register when free; for a wildcard the first free register from
// number 31 down that the mask allows, named "%s_%d" for this function.
CcSymbol* RequestRegister(CcSymbol* set, uint32_t mask) {
    if (!IsWildcardSet(set)) {
        const uint32_t bit = SlotBit(set);
        if (bit == 0 || (g_cg.freeMask & bit) == 0) return nullptr;
        g_cg.freeMask &= ~bit;
        g_cg.usedMask |= bit;
        return set;
    }
    CcSymbol** members = RecordOf(set).members;
    for (int i = kSlots - 1; i >= 0; --i) {
        CcSymbol* r = members[i];
        const uint32_t bit = SlotBit(r);
        if ((mask & bit) == 0 || (g_cg.freeMask & bit) == 0) continue;
        g_cg.freeMask &= ~bit;
        g_cg.usedMask |= bit;
        r->asmname = FormatInterned("%s_%d", r->name, g_cg.function);
        const RegisterRecord& rec = RecordOf(r);
        const int32_t k = kSlots - 1 - rec.slot;  // the number in the register's name
        if (g_cg.slotSizes[k] < rec.width) g_cg.slotSizes[k] = rec.width;
        return r;
    }
    return nullptr;
}


// The register to empty: the one of the set whose next read is farthest away.
// Two registers share storage when their slots meet.
bool SlotsOverlap(const CcSymbol* a, const CcSymbol* b) { return (SlotBit(a) & SlotBit(b)) != 0; }

CcSymbol* SpillChoice(CcSymbol* set, uint32_t mask, CcNode* here) {
    if (!IsWildcardSet(set)) return set;
    auto mayspill = [&](CcSymbol* r) { return Record(r)->lastUse != nullptr && (SlotBit(r) & mask & g_cg.tempMask) != 0; };
    return burs::FarthestNextRead(RecordOf(set).members, kSlots, here, mayspill, SlotsOverlap);
}

CcSymbol* AllocateRegister(CcSymbol* set, uint32_t mask, CcNode* p) {
    CcSymbol* r = RequestRegister(set, mask);
    if (r == nullptr) {
        CcSymbol* victim = SpillChoice(set, mask, p);
        if (victim == nullptr) FatalUnsupported();
        SpillSlots(SlotBit(victim), p);
        r = RequestRegister(set, mask);
        if (r == nullptr) FatalUnsupported();
    }
    return r;
}

const char* TemplateOf(CcNode* p) { return p->inst != 0 ? kRules[RuleForGoal(p, p->inst)].templ : ""; }

// ---- spilling ----

CcNode* Prepared(CcNode* p) {
    SelectTree(p);
    PruneTree(p);
    return p;
}

// kcc1a's register model for the shared cell store and reload: cells have one-byte addresses.
struct CellModel {
    int CellAddressOp() const { return MakeOp(kADDRL, kTcP, 1); }
    void Select(CcNode* p) const { Prepared(p); }
    void Allocate(CcNode* p) const { AssignNodeRegister(p); }
    CcNode* LastUse(CcSymbol* r) const { return Record(r)->lastUse; }
    void Free(CcSymbol* r) const { FreeSlot(r); }
};

void SpillRegister(CcSymbol* r, CcNode* here) { burs::SpillToCell(CellModel{}, r, here); }

// ---- printing ----

using burs::CopiesOntoItself;


CcSymbol* MakeSlotRegister(int32_t slot, int32_t width) {
    auto* s = new (Allocate(sizeof(CcSymbol), kPermArena)) CcSymbol();
    auto* rec = new (Allocate(sizeof(RegisterRecord), kPermArena)) RegisterRecord();
    s->name = s->asmname = FormatInterned("b%d", kSlots - 1 - slot);
    s->address = -1;
    rec->slot = slot;
    rec->width = width;
    s->backEnd[0] = rec;
    return s;
}

CcSymbol* MakeWildcard(CcSymbol** members) {
    auto* s = new (Allocate(sizeof(CcSymbol), kPermArena)) CcSymbol();
    auto* rec = new (Allocate(sizeof(RegisterRecord), kPermArena)) RegisterRecord();
    s->name = s->asmname = "wildcard";
    s->address = -1;
    rec->members = members;
    s->backEnd[0] = rec;
    return s;
}

} // namespace

RegisterRecord& RecordOf(CcSymbol* s) {
    if (s->backEnd[0] == nullptr) s->backEnd[0] = new (Allocate(sizeof(RegisterRecord), kFuncArena)) RegisterRecord();
    return *static_cast<RegisterRecord*>(s->backEnd[0]);
}

bool IsSlotRegister(const CcSymbol* s) { return SlotBit(s) != 0; }
bool IsWildcardSet(const CcSymbol* s) { return Record(s) != nullptr && Record(s)->members != nullptr; }

CodegenState& Codegen() { return g_cg; }

void MakeRegisterFile() {
    g_cg = CodegenState{};
    for (int32_t i = 0; i < kSlots; ++i) {
        g_cg.bytes[i] = MakeSlotRegister(i, 1);
        g_cg.words[i] = MakeSlotRegister(i, 2);
    }
    g_cg.byteSet = MakeWildcard(g_cg.bytes);
    g_cg.wordSet = MakeWildcard(g_cg.words);
}

void StartFunctionRegisters(int32_t functionNumber) {
    g_cg.function = functionNumber;
    g_cg.freeMask = g_cg.tempMask = ~0u;
    g_cg.usedMask = 0;
    g_cg.localOffset = g_cg.largestLocalOffset = 0;
    for (int32_t& s : g_cg.slotSizes) s = 0;
    for (CcSymbol** set : {g_cg.bytes, g_cg.words})
        for (int32_t i = 0; i < kSlots; ++i)
            if (set[i] != nullptr) {
                RecordOf(set[i]).lastUse = nullptr;
                set[i]->asmname = set[i]->name;
            }
}

CcSymbol* RegisterSetFor(int op) {
    switch (OpTypeCode(op)) {
    case kTcI:
    case kTcU:
    case kTcT:
    case kTcP:
    case kTcB: return OpSize(op) == 2 ? g_cg.wordSet : OpSize(op) <= 1 ? g_cg.byteSet : nullptr;
    default: return nullptr;
    }
}

void RewriteBeforeLabelling(CcNode* p) {
    if (p == nullptr) return;
    RewriteBeforeLabelling(p->kids[0]);
    RewriteBeforeLabelling(p->kids[1]);
    if (ComputesValue(p->op)) p->syms[2] = RegisterSetFor(p->op);
    CcSymbol* s = p->syms[0];
    switch (OpGeneric(p->op)) {
    case kASGN:
        if (p->kids[0] != nullptr && p->kids[0]->op == kVREG + kTcP) TargetValue(p, p->kids[0]->syms[0]);
        break;
    case kINDIR:
        if (p->kids[0] != nullptr && p->kids[0]->op == kVREG + kTcP) p->syms[2] = p->kids[0]->syms[0];
        break;
    case kADDRF:
    case kADDRL:
        if (s != nullptr && s->sclass == kClassRegister) p->op = static_cast<int16_t>(kVREG + kTcP);
        break;
    case kADDRC:
        // A value read from a table and used twice is held in a register temporary, which the
        // front end still names with the table's address operator: it is read as the register.
        if (s != nullptr && s->sclass == kClassRegister && s->Has(kSymTemporary)) {
            p->op = static_cast<int16_t>(kVREG + kTcP);
            break;
        }
        // An array in a ROM table is addressed as a pointer into it; a block stays a block.
        if (OpTypeCode(p->op) == kTcB && s != nullptr && s->type != nullptr && IsArray(s->type))
            p->op = static_cast<int16_t>(MakeOp(kADDRC, kTcP, OpSize(p->op)));
        break;
    case kADDRZ:
        // The common front end marks data below 100H as bank 0; a one-bank chip has no other. With
        // banks the mark keeps the direct accesses.
        if (!kMultiRom) p->op = static_cast<int16_t>(MakeOp(kADDRG, OpTypeCode(p->op), OpSize(p->op)));
        break;
    case kCVI:
    case kCVP:
    case kCVU:
    case kCVT:
        // The first symbol holds the source size: no widening, no instruction but a copy.
        if (s != nullptr && OpSize(p->op) <= s->value.i) p->op = static_cast<int16_t>(MakeOp(kLOAD, OpTypeCode(p->op), OpSize(p->op)));
        break;
    default: break;
    }
    if (Target() != nullptr && Target()->nodeHook != nullptr) Target()->nodeHook(p);
}

void SelectTree(CcNode* p) {
    RewriteBeforeLabelling(p);
    LabelTree(p);
    Reduce(p, kStmt);
}

void AssignNodeRegister(CcNode* p) {
    for (CcNode* k : p->operands) {
        if (k == nullptr) continue;
        CcSymbol* r = k->syms[2];
        const auto last = g_lastReader.find(k);
        if (last != g_lastReader.end() && last->second != p) continue;
        if (r != nullptr && !IsRegisterVariable(r) && IsSlotRegister(r) && Record(r)->lastUse == k) FreeSlot(r);
    }
    CcSymbol* typeSet = RegisterSetFor(p->op);
    CcSymbol* sym = p->syms[2];
    if (!p->Has(kNodeRegistered) && ComputesValue(p->op) && typeSet != nullptr && sym != nullptr) {
        CcSymbol* set = IsTemporary(sym) ? typeSet : sym;
        if (!IsRegisterVariable(set)) {
            uint32_t mask = g_cg.tempMask;
            if (TemplateOf(p)[0] == '?')
                for (int i = 1; i < 3; ++i)
                    if (p->operands[i] != nullptr) mask &= ~SlotBit(p->operands[i]->syms[2]);
            CcSymbol* r = AllocateRegister(set, mask, p);
            if (IsTemporary(sym)) {
                RecordOf(r).lastUse = RecordOf(sym).lastUse;
                for (CcNode* q = RecordOf(sym).lastUse; q != nullptr; q = q->prevuse) {
                    q->syms[2] = r;
                    q->flags |= kNodeRegistered;
                    if (sym->defValue != nullptr && q->Has(kNodeCopy)) q->flags |= kNodeEquatable;
                }
            } else {
                RecordOf(r).lastUse = p;
            }
            p->syms[2] = r;
        }
    }
    p->flags |= kNodeRegistered;
    if (Target() != nullptr && Target()->clobberHook != nullptr) Target()->clobberHook(p);
}

void SpillSlots(uint32_t mask, CcNode* here) {
    here->flags |= kNodeSpills;
    g_cg.usedMask |= mask;
    if ((mask & ~g_cg.freeMask) == 0) return;
    for (CcNode* p = here; p != nullptr; p = p->next)
        for (CcNode* k : p->operands)
            if (k != nullptr && k->Has(kNodeRegistered) && (SlotBit(k->syms[2]) & mask) != 0) SpillRegister(k->syms[2], here);
}

CcNode* GenerateForest(CcNode* forest) {
    SetForestRoots(forest);
    for (CcNode* p = forest; p != nullptr; p = p->link) {
        if (OpGeneric(p->op) == kARG && Target() != nullptr && Target()->argumentHook != nullptr) Target()->argumentHook(p);
        SelectTree(p);
        p->flags |= kNodeListed;
    }
    for (CcNode* p = forest; p != nullptr; p = p->link) PruneTree(p);
    CcNode head;
    head.prev = head.next = &head;
    for (CcNode* p = forest; p != nullptr; p = p->link) Order(p, &head);
    if (head.next == &head) return nullptr;
    CcNode* first = head.next;
    first->prev = nullptr;
    head.prev->next = nullptr;
    // Each temporary's reads, chained from the last.
    for (CcNode* p = first; p != nullptr; p = p->next)
        for (CcNode* k : p->operands)
            if (k != nullptr && IsTemporary(k->syms[2])) {
                k->prevuse = RecordOf(k->syms[2]).lastUse;
                RecordOf(k->syms[2]).lastUse = k;
            }
    g_lastReader.clear();
    for (CcNode* p = first; p != nullptr; p = p->next)
        for (CcNode* k : p->operands)
            if (k != nullptr) g_lastReader[k] = p;
    for (CcNode* p = first; p != nullptr; p = p->next) {
        AssignNodeRegister(p);
        // A root's value is not read again.
        if (p->Has(kNodeListed) && IsSlotRegister(p->syms[2]) && !IsRegisterVariable(p->syms[2])) FreeSlot(p->syms[2]);
    }
    return first;
}

void EmitForest(CcNode* list) {
    std::string text;
    for (CcNode* p = list; p != nullptr; p = p->next) {
        if (Emission().scanMode) {
            if (p->inst != 0 && !(p->Has(kNodeEquatable) && burs::DropRegisterCopy(p, SlotsOverlap)) && !CopiesOntoItself(p))
                ScanTemplate(p, p->inst, kFormPlain);
            continue;
        }
        const bool dropped = (p->Has(kNodeEquatable) && burs::DropRegisterCopy(p, SlotsOverlap)) || CopiesOntoItself(p);
        if (!dropped && p->inst != 0) {
            text.clear();
            ExpandTemplate(p, p->inst, kFormPlain, text);
            OutPrint("%s", text.c_str());
        }
        p->flags |= kNodeEmitted;
    }
}

void BlockBegin(CcBlockEnv* env) {
    env->offset = g_cg.localOffset;
    env->freeMask[0] = g_cg.freeMask;
}

void BlockEnd(CcBlockEnv* env) {
    if (g_cg.localOffset > g_cg.largestLocalOffset) g_cg.largestLocalOffset = g_cg.localOffset;
    g_cg.localOffset = env->offset;
    g_cg.freeMask = env->freeMask[0];
}

} // namespace kcc::kcc1a
