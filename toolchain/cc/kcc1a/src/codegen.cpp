// kcc1a's selection driver: rewriting, labelling and reducing a forest, pruning to instruction
// nodes, the linear order, the slot registers with spilling, and the printing walk.
#include "kcc/kcc1a/codegen.h"

#include <new>
#include <string>

#include "kcc/burs/allocate.h"
#include "kcc/burs/cells.h"
#include "kcc/burs/copies.h"
#include "kcc/burs/order.h"
#include "kcc/burs/select.h"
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

// The last instruction that reads each node: a node the front end keeps shared (the pointer of
// *gp += 2, read by the load and by the store) keeps its register up to its last reader, not
// only to its first.
burs::LastReaders g_lastReader;

// The operators whose value lands in a register; with banks the bank-0 address too.
bool ComputesValue(int op) { return burs::ComputesValue(op, [](int g) { return g == kADDRZ && kMultiRom; }); }


using burs::IsRegisterTemporary;

bool IsRegisterVariable(const CcSymbol* s) { return burs::IsRegisterVariable(s, IsWildcardSet(s)); }

RegisterRecord* Record(const CcSymbol* s) {
    return s != nullptr ? static_cast<RegisterRecord*>(s->backEnd[0]) : nullptr;
}

uint32_t SlotBit(const CcSymbol* r) {
    const RegisterRecord* rec = Record(r);
    return rec != nullptr && rec->slot >= 0 ? 1u << rec->slot : 0;
}

// ---- pruning and order ----

bool UnreadTemporary(const CcNode* p) { return IsRegisterTemporary(p->syms[2]) && RecordOf(p->syms[2]).uses < 2; }

void PruneTree(CcNode* p) { burs::PruneTree(p, UnreadTemporary); }


// ---- registers ----

void FreeSlot(CcSymbol* r) { g_cg.freeMask |= SlotBit(r); }

// Two registers share storage when their slots meet.
bool SlotsOverlap(const CcSymbol* a, const CcSymbol* b) { return (SlotBit(a) & SlotBit(b)) != 0; }

const char* TemplateOf(CcNode* p) { return p->inst != 0 ? kRules[RuleForGoal(p, p->inst)].templ : ""; }

CcNode* Prepared(CcNode* p) {
    SelectTree(p);
    PruneTree(p);
    return p;
}

// kcc1a's register model for the shared code generator: 32 slots, a register one slot bit (of
// one or two bytes); cells have one-byte addresses.
struct RegisterModel {
    using Mask = uint32_t;

    int CellAddressOp() const { return MakeOp(kADDRL, kTcP, Target()->pointerMetric.size); }
    void Select(CcNode* p) const { Prepared(p); }
    void Allocate(CcNode* p) const { burs::AssignRegister(*this, p); }
    CcNode* LastUse(CcSymbol* r) const { return RecordOf(r).lastUse; }
    void SetLastUse(CcSymbol* r, CcNode* p) const { RecordOf(r).lastUse = p; }
    void Free(CcSymbol* r) const { FreeSlot(r); }

    bool IsTemporary(const CcSymbol* s) const { return IsRegisterTemporary(s); }
    bool IsRegisterVariable(const CcSymbol* s) const { return kcc1a::IsRegisterVariable(s); }
    bool IsRegister(const CcSymbol* s) const { return IsSlotRegister(s); }
    bool IsWildcard(const CcSymbol* s) const { return IsWildcardSet(s); }
    CcSymbol* const* Members(CcSymbol* set) const { return RecordOf(set).members; }

    bool TakeFixed(CcSymbol* r) const {
        const uint32_t bit = SlotBit(r);
        if (bit == 0 || (g_cg.freeMask & bit) == 0) return false;
        g_cg.freeMask &= ~bit;
        g_cg.usedMask |= bit;
        return true;
    }
    bool Allowed(const CcSymbol* r, Mask candidates) const { return (candidates & SlotBit(r)) != 0; }
    // The slot's cell holds the widest register given it in the function.
    void NoteSize(CcSymbol* r) const {
        const RegisterRecord& rec = RecordOf(r);
        const int32_t k = kSlots - 1 - rec.slot;  // the number in the register's name
        if (g_cg.slotSizes[k] < rec.width) g_cg.slotSizes[k] = rec.width;
    }
    int32_t FunctionNumber() const { return g_cg.function; }
    Mask TempMask() const { return g_cg.tempMask; }
    // A template of '?' keeps the value out of the slots of its second and third operands.
    int ExcludedFrom(CcNode* p) const { return TemplateOf(p)[0] == '?' ? 1 : -1; }
    void Exclude(Mask& mask, const CcSymbol* r) const { mask &= ~SlotBit(r); }
    bool MaySpill(CcSymbol* r, Mask candidates) const {
        return Record(r)->lastUse != nullptr && (SlotBit(r) & candidates & g_cg.tempMask) != 0;
    }
    bool Overlaps(const CcSymbol* a, const CcSymbol* b) const { return SlotsOverlap(a, b); }
    Mask StorageOf(const CcSymbol* r) const { return SlotBit(r); }
    bool Meets(const CcSymbol* r, Mask mask) const { return (SlotBit(r) & mask) != 0; }
    void MarkUsed(Mask mask) const { g_cg.usedMask |= mask; }
    bool Busy(Mask mask) const { return (mask & ~g_cg.freeMask) != 0; }
    [[noreturn]] void Fail() const { FatalUnsupported(); }

    CcSymbol* RegisterSetFor(int op) const { return kcc1a::RegisterSetFor(op); }
    bool ComputesValue(int op) const { return kcc1a::ComputesValue(op); }
    bool WantsRegister(CcNode*) const { return true; }
    void Given(CcSymbol*) const {}
    bool ReadLater(const CcNode* k, const CcNode* p) const { return g_lastReader.ReadAfter(k, p); }

    // A value without a register (or one of the set) is computed into the register variable.
    bool ComputesInPlace(const CcSymbol* has, const CcSymbol* r) const {
        return has == r || IsWildcardSet(has) || has == nullptr;
    }
    bool LivesInRegister(const CcSymbol*) const { return true; }
    bool ConvertsByCopy(const CcNode*) const { return true; }
    void RewriteAddress(CcNode* p) const {
        CcSymbol* s = p->syms[0];
        switch (OpGeneric(p->op)) {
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
            // The common front end marks data below 100H as bank 0; a one-bank chip has no other.
            // With banks the mark keeps the direct accesses.
            if (!kMultiRom) p->op = static_cast<int16_t>(MakeOp(kADDRG, OpTypeCode(p->op), OpSize(p->op)));
            break;
        default: break;
        }
    }
    CcNode* RecomputedValue(CcNode* p, int32_t goal) const { return ReuseRecalculated(p, goal); }
    int32_t Rule(CcNode* p, int32_t goal) const { return RuleForGoal(p, goal); }
    void Kids(CcNode* p, int32_t rule, CcNode** kids) const { RuleKids(p, rule, kids); }
    const RuleInfo& RuleAt(int32_t rule) const { return kRules[rule]; }
    int ReducedLeaves() const { return 10; }
    void CountUse(CcSymbol* temporary) const { RecordOf(temporary).uses++; }

    void BeforeSelect(CcNode*) const {}
    void SelectTree(CcNode* p) const { kcc1a::SelectTree(p); }
    bool UnreadTemporary(const CcNode* p) const { return kcc1a::UnreadTemporary(p); }
    void SetForestRoots(CcNode* forest) const { kcc1a::SetForestRoots(forest); }
    // Every node keeps its register up to its last reader.
    void StartAllocation(CcNode*, CcNode* first) const {
        g_lastReader.Clear();
        g_lastReader.NoteReaders(first, true);
    }
    // A root's value is not read again.
    void FreeRootValue(CcNode* p) const {
        if (IsSlotRegister(p->syms[2]) && !kcc1a::IsRegisterVariable(p->syms[2])) FreeSlot(p->syms[2]);
    }
};

// ---- printing ----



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


void RewriteForSelection(CcNode* p) { burs::RewriteForSelection(RegisterModel{}, p); }

void SelectTree(CcNode* p) {
    RewriteForSelection(p);
    LabelTree(p);
    burs::Reduce(RegisterModel{}, p, kStmt);
}

CcNode* GenerateForest(CcNode* forest) { return burs::GenerateForest(RegisterModel{}, forest); }

void EmitForest(CcNode* list) {
    // The scan reads the instructions that are written: the dropped copies are left out.
    struct Emitter {
        mutable std::string text;
        bool Scanning() const { return Emission().scanMode; }
        bool ScanDropsCopies() const { return true; }
        void Scan(CcNode* p) const { ScanTemplate(p, p->inst, kFormPlain); }
        void Emit(CcNode* p) const {
            text.clear();
            ExpandTemplate(p, p->inst, kFormPlain, text);
            OutPrint("%s", text.c_str());
        }
        bool Overlaps(const CcSymbol* a, const CcSymbol* b) const { return SlotsOverlap(a, b); }
    };
    burs::EmitList(Emitter{}, list);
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
