// The selection driver: preparing, labelling and reducing a forest, pruning, linear order,
// register allocation with spilling, and the printing walk over the linear list.
#include "kcc/enhanced/codegen.h"

#include <array>
#include <cstdlib>
#include <cstring>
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
#include "kcc/enhanced/emit.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/error.h"
#include "kcc/forest.h"
#include "kcc/list.h"
#include "kcc/output.h"

namespace kcc::enhanced {
namespace {

CodegenState g_cg;

// The last instruction that reads each node of an argument: a node the front end keeps shared
// there (c in f(c << (c + 6))) keeps its register up to its last reader, not only to its first,
// so that no result computed in between is given that register. (The shapes kept for updates
// through a pointer have rules of their own that read it once.)
burs::LastReaders g_lastReader;
bool g_forestRegister = false;  // a register has been given in this forest
int32_t g_bytesNeeded = 0;

// The table addresses of the enhanced cores are read into registers too.
bool NeedsRegister(int op) { return burs::ComputesValue(op, [](int g) { return g == kADDRM || g == kADDRX; }); }

using burs::IsRegisterTemporary;

bool IsRegisterVariable(const CcSymbol* s) { return burs::IsRegisterVariable(s, IsWildcard(s)); }

RegisterNode* RegOf(const CcSymbol* s) { return s != nullptr && s->backEnd[0] != nullptr ? static_cast<BackEndSymbol*>(s->backEnd[0])->reg : nullptr; }

const char* TemplateOf(CcNode* p) {
    if (p->inst == 0) return "";
    const int32_t r = GetRule(p, p->inst);
    return kRules[r].templ;
}

// ---- preparing ----

// Rewritten, labelled and reduced for stmt (after the register model).
void PrepareNode(CcNode* p);
void PrepareReload(CcNode* p);
// Register nonterminals of the grammar by number.
constexpr int32_t kNtReg2 = 68, kNtReg4 = 73, kNtRegf = 74, kNtPreg2 = 84;

void PrepareCall(CcNode* p) {
    p->syms[1] = p->syms[0];
    p->syms[0] = SmallIntConstant(g_cg.argOffset);
    if (g_cg.argOffset > g_cg.maxArgOffset) g_cg.maxArgOffset = g_cg.argOffset;
    g_cg.argOffset = 0;
}

// ---- pruning and order ----

bool UnreadTemporary(const CcNode* p) { return IsRegisterTemporary(p->syms[2]) && Back(p->syms[2]).useCount < 2; }

void PruneRoot(CcNode* p) { burs::PruneTree(p, UnreadTemporary); }


// ---- registers ----

void PutRegister(CcSymbol* r) {
    RegisterNode* n = RegOf(r);
    if (n == nullptr) return;
    g_cg.freeMask[n->set] |= n->mask;
}

bool NeedsResultRegister(CcNode* p) {
    const char* t = TemplateOf(p);
    g_bytesNeeded = 0;
    if (const char* at = std::strchr(t, '@')) {
        const int n = std::atoi(at + 1);
        return n == 34 || n >= 200;
    }
    bool any = false;
    for (const char* c = std::strstr(t, "%c"); c != nullptr; c = std::strstr(c + 2, "%c")) {
        any = true;
        int32_t bytes = 1;
        if (c[2] == '[' && c[3] >= '1' && c[3] <= '3' && c[4] == ']') bytes = c[3] - '0' + 1;
        if (bytes > g_bytesNeeded) g_bytesNeeded = bytes;
    }
    return any;
}

// Two registers share storage when they lie in one set and their masks meet.
bool Overlaps(const CcSymbol* a, const CcSymbol* b) {
    const RegisterNode* x = RegOf(a);
    const RegisterNode* y = RegOf(b);
    return x != nullptr && y != nullptr && x->set == y->set && (x->mask & y->mask) != 0;
}

// The enhanced cores' register model for the shared code generator: two sets of 32 registers
// (integer and floating), each register a mask within its set; cells are addressed with the
// target's pointer size.
struct RegisterModel {
    using Mask = std::array<uint32_t, 2>;

    int CellAddressOp() const { return kADDRL + kTcP + 1024 * Target()->pointerMetric.size; }
    void Select(CcNode* p) const {
        if (OpGeneric(p->op) == kINDIR)
            PrepareReload(p);
        else
            PrepareNode(p);
        PruneRoot(p);
    }
    void Allocate(CcNode* p) const { burs::AssignRegister(*this, p); }
    CcNode* LastUse(CcSymbol* r) const { return Back(r).lastUse; }
    void SetLastUse(CcSymbol* r, CcNode* p) const { Back(r).lastUse = p; }
    void Free(CcSymbol* r) const { PutRegister(r); }

    bool IsTemporary(const CcSymbol* s) const { return IsRegisterTemporary(s); }
    bool IsRegisterVariable(const CcSymbol* s) const { return enhanced::IsRegisterVariable(s); }
    bool IsRegister(const CcSymbol* s) const { return RegOf(s) != nullptr; }
    bool IsWildcard(const CcSymbol* s) const { return enhanced::IsWildcard(s); }
    CcSymbol* const* Members(CcSymbol* set) const { return Back(set).wildcard; }

    bool TakeFixed(CcSymbol* r) const {
        RegisterNode* n = RegOf(r);
        if (n == nullptr || (g_cg.freeMask[n->set] & n->mask) != n->mask) return false;
        g_cg.freeMask[n->set] &= ~n->mask;
        g_cg.usedMask[n->set] |= n->mask;
        return true;
    }
    bool Allowed(const CcSymbol* r, const Mask& candidates) const {
        const RegisterNode* n = RegOf(r);
        return n != nullptr && (n->mask & ~candidates[n->set]) == 0;
    }
    // The cell of a register number holds the widest value given it in the function.
    void NoteSize(CcSymbol* r) const {
        const RegisterNode* n = RegOf(r);
        const int32_t k = std::atoi(r->name + 1);
        if (k >= 0 && k < 32) {
            const int32_t want = n->width > g_bytesNeeded ? n->width : g_bytesNeeded;
            if (g_cg.sizes[n->set][k] < want) g_cg.sizes[n->set][k] = want;
        }
    }
    int32_t FunctionNumber() const { return g_cg.function; }
    Mask TempMask() const { return {g_cg.tempMask[0], g_cg.tempMask[1]}; }
    // A template of '?' keeps the value out of the registers of its second and third operands,
    // one of '!' out of all three.
    int ExcludedFrom(CcNode* p) const {
        const char* t = TemplateOf(p);
        return t[0] == '?' ? 1 : t[0] == '!' ? 0 : -1;
    }
    void Exclude(Mask& mask, const CcSymbol* r) const {
        if (const RegisterNode* n = RegOf(r)) mask[n->set] &= ~n->mask;
    }
    bool MaySpill(CcSymbol* r, const Mask& candidates) const {
        const RegisterNode* n = RegOf(r);
        return n != nullptr && Back(r).lastUse != nullptr && (n->mask & g_cg.tempMask[n->set] & candidates[n->set]) != 0;
    }
    bool Overlaps(const CcSymbol* a, const CcSymbol* b) const { return enhanced::Overlaps(a, b); }
    Mask StorageOf(const CcSymbol* r) const {
        Mask m{};
        m[RegOf(r)->set] = RegOf(r)->mask;
        return m;
    }
    bool Meets(const CcSymbol* r, const Mask& mask) const {
        const RegisterNode* n = RegOf(r);
        return n != nullptr && (n->mask & mask[n->set]) != 0;
    }
    void MarkUsed(const Mask& mask) const {
        g_cg.usedMask[0] |= mask[0];
        g_cg.usedMask[1] |= mask[1];
    }
    bool Busy(const Mask& mask) const { return ((mask[0] & ~g_cg.freeMask[0]) | (mask[1] & ~g_cg.freeMask[1])) != 0; }
    [[noreturn]] void Fail() const { FatalInternal("GetRegister"); }

    CcSymbol* RegisterSetFor(int op) const { return enhanced::RegisterSetFor(op); }
    bool ComputesValue(int op) const { return NeedsRegister(op); }
    // A value takes a register when its template writes one, and after the forest's first.
    bool WantsRegister(CcNode* p) const { return NeedsResultRegister(p) || g_forestRegister; }
    void Given(CcSymbol* r) const {
        RegOf(r)->variable = nullptr;
        g_forestRegister = true;
    }
    bool ReadLater(const CcNode* k, const CcNode* p) const { return g_lastReader.ReadAfter(k, p); }

    // A value without a register of its own is computed into the register variable.
    bool ComputesInPlace(const CcSymbol* has, const CcSymbol* r) const { return has == r || enhanced::IsWildcard(has); }
    bool LivesInRegister(const CcSymbol* s) const { return !IsStructOrUnion(s->type); }
    bool ConvertsByCopy(const CcNode* p) const { return OpTypeCode(p->op) != kTcF; }
    // Register variables at table and extended addresses are read as registers of their own kind.
    void RewriteAddress(CcNode* p) const {
        const CcSymbol* s = p->syms[0];
        if (s == nullptr || s->sclass != kClassRegister) return;
        switch (OpGeneric(p->op)) {
        case kADDRM: p->op = static_cast<int16_t>(kVREGM + kTcP); break;
        case kADDRX:
        case kADDRC: p->op = static_cast<int16_t>(kVREGC + kTcP); break;
        default: break;
        }
    }
    CcNode* RecomputedValue(CcNode* p, int32_t goal) const { return RecomputedValueOf(p, goal); }
    int32_t Rule(CcNode* p, int32_t goal) const { return GetRule(p, goal); }
    void Kids(CcNode* p, int32_t rule, CcNode** kids) const { RuleKids(p, rule, kids); }
    const RuleInfo& RuleAt(int32_t rule) const { return kRules[rule]; }
    int ReducedLeaves() const { return 3; }
    void CountUse(CcSymbol* temporary) const { Back(temporary).useCount++; }

    void BeforeSelect(CcNode* p) const {
        const int g = OpGeneric(p->op);
        if (g == kCALL) PrepareCall(p);
        else if (g == kASGN && p->kids[1] != nullptr && OpGeneric(p->kids[1]->op) == kCALL) PrepareCall(p->kids[1]);
    }
    void SelectTree(CcNode* p) const { PrepareNode(p); }
    bool UnreadTemporary(const CcNode* p) const { return enhanced::UnreadTemporary(p); }
    void SetForestRoots(CcNode* forest) const { enhanced::SetForestRoots(forest); }
    // The nodes of the arguments keep their registers up to their last reader.
    void StartAllocation(CcNode* forest, CcNode* first) const {
        g_forestRegister = false;
        g_lastReader.Clear();
        for (CcNode* p = forest; p != nullptr; p = p->link)
            if (OpGeneric(p->op) == kARG) g_lastReader.TrackTree(p);
        g_lastReader.NoteReaders(first, false);
    }
    void FreeRootValue(CcNode* p) const {
        if (NeedsRegister(p->op) && enhanced::RegisterSetFor(p->op) != nullptr && RegOf(p->syms[2]) != nullptr)
            PutRegister(p->syms[2]);
    }
};

void PrepareNode(CcNode* p) {
    burs::RewriteForSelection(RegisterModel{}, p);
    LabelTree(p);
    burs::Reduce(RegisterModel{}, p, kStmt);
}

// A spilled value read back from its cell stands in for an operand that was in a register. A
// byte reaches the goal `stmt' through its register (stmt: reg); wider values have no such chain,
// so they are reduced straight to the register of their size.
void PrepareReload(CcNode* p) {
    burs::RewriteForSelection(RegisterModel{}, p);
    LabelTree(p);
    int32_t goal = kStmt;
    if (RuleOf(p->state, kStmt) == 0) {
        const int tc = OpTypeCode(p->op), size = OpSize(p->op);
        if (tc == kTcF) goal = kNtRegf;
        else if (tc == kTcP && size == 2) goal = kNtPreg2;
        else if (size == 2) goal = kNtReg2;
        else if (size == 4) goal = kNtReg4;
    }
    burs::Reduce(RegisterModel{}, p, goal);
}

// ---- printing ----




} // namespace

BackEndSymbol& Back(CcSymbol* s) {
    if (s->backEnd[0] == nullptr) s->backEnd[0] = new (Allocate(sizeof(BackEndSymbol), kFuncArena)) BackEndSymbol();
    return *static_cast<BackEndSymbol*>(s->backEnd[0]);
}

bool IsRegisterSymbol(const CcSymbol* s) { return RegOf(s) != nullptr; }

bool IsWildcard(const CcSymbol* s) {
    return s != nullptr && s->backEnd[0] != nullptr && static_cast<BackEndSymbol*>(s->backEnd[0])->wildcard != nullptr;
}

CodegenState& Codegen() { return g_cg; }

CcSymbol* MakeRegister(const char* format, int32_t number, uint32_t maskBit, int32_t set, int32_t width) {
    auto* s = new (Allocate(sizeof(CcSymbol), kPermArena)) CcSymbol();
    auto* b = new (Allocate(sizeof(BackEndSymbol), kPermArena)) BackEndSymbol();
    auto* r = new (Allocate(sizeof(RegisterNode), kPermArena)) RegisterNode();
    const int32_t shown = set == 0 && format[0] == 'b' ? 31 - number : number;
    s->name = s->asmname = FormatInterned(format, shown);
    s->address = -1;
    r->set = set;
    r->number = number;
    r->mask = maskBit << number;
    r->width = width;
    b->reg = r;
    s->backEnd[0] = b;
    return s;
}

CcSymbol* MakeRegisterSet(CcSymbol** registers) {
    auto* s = new (Allocate(sizeof(CcSymbol), kPermArena)) CcSymbol();
    auto* b = new (Allocate(sizeof(BackEndSymbol), kPermArena)) BackEndSymbol();
    s->name = s->asmname = "wildcard";
    s->address = -1;
    b->wildcard = registers;
    s->backEnd[0] = b;
    return s;
}

void MakeRegisterFile() {
    CodegenState fresh;
    g_cg = fresh;
    for (int32_t i = 0; i < 32; ++i) {
        g_cg.byteRegs[i] = MakeRegister("b%d", i, 1, 0, 1);
        g_cg.wordRegs[i] = MakeRegister("b%d", i, 1, 0, 2);
        g_cg.longRegs[i] = MakeRegister("b%d", i, 1, 0, 4);
        g_cg.floatRegs[i] = MakeRegister("f%d", i, 1, 1, 4);
    }
    g_cg.fixedRegs[0] = MakeRegister("a%d", 0, 1, 0, 1);
    g_cg.fixedRegs[1] = MakeRegister("a%d", 1, 1, 0, 1);
    g_cg.byteSet = MakeRegisterSet(g_cg.byteRegs);
    g_cg.wordSet = MakeRegisterSet(g_cg.wordRegs);
    g_cg.longSet = MakeRegisterSet(g_cg.longRegs);
    g_cg.floatSet = MakeRegisterSet(g_cg.floatRegs);
}

void StartFunctionRegisters(int32_t functionNumber) {
    g_cg.function = functionNumber;
    g_cg.freeMask[0] = g_cg.freeMask[1] = ~0u;
    g_cg.usedMask[0] = g_cg.usedMask[1] = 0;
    g_cg.frameOffset = g_cg.maxFrameOffset = 0;
    g_cg.argOffset = g_cg.maxArgOffset = 0;
    g_cg.pendingFloats = 0;
    for (CcSymbol** set : {g_cg.byteRegs, g_cg.wordRegs, g_cg.longRegs, g_cg.floatRegs})
        for (int i = 0; i < 32; ++i)
            if (set[i] != nullptr) {
                Back(set[i]).lastUse = nullptr;
                set[i]->asmname = set[i]->name;
            }
}

CcSymbol* RegisterSetFor(int op) {
    const int tc = OpTypeCode(op), size = OpSize(op);
    switch (tc) {
    case kTcF: return g_cg.floatSet;
    case kTcI:
    case kTcT:
    case kTcU: return size == 1 ? g_cg.byteSet : size == 2 ? g_cg.wordSet : g_cg.longSet;
    case kTcP: return g_cg.wordSet;
    case kTcB: return g_cg.byteSet;
    default: return nullptr;
    }
}

void StopWithoutRule() {
    ErrorById(6003, 1004);
    FatalExit();
}

int32_t GetRule(CcNode* p, int32_t nt) {
    const int32_t r = RuleOf(p != nullptr ? p->state : nullptr, nt);
    if (r == 0) StopWithoutRule();
    return r;
}

CcNode* RecomputedValueOf(CcNode* p, int32_t nt) { return burs::RecomputedValue<LabelState>(p, nt); }

int32_t RegisterNumber(const CcNode* p) {
    const RegisterNode* r = p != nullptr ? RegOf(p->syms[2]) : nullptr;
    return r != nullptr ? r->number : -1;
}

int32_t AllocArgument(int32_t align, int32_t size) {
    if (align < 1) align = 1;
    g_cg.argOffset = (g_cg.argOffset + align - 1) / align * align;
    const int32_t at = g_cg.argOffset;
    g_cg.argOffset += size;
    return at;
}

void BlockBegin(CcBlockEnv* env) {
    env->offset = g_cg.frameOffset;
    env->freeMask[0] = g_cg.freeMask[0];
    env->freeMask[1] = g_cg.freeMask[1];
}

void BlockEnd(CcBlockEnv* env) {
    if (g_cg.frameOffset > g_cg.maxFrameOffset) g_cg.maxFrameOffset = g_cg.frameOffset;
    g_cg.frameOffset = env->offset;
    g_cg.freeMask[0] = env->freeMask[0];
    g_cg.freeMask[1] = env->freeMask[1];
}

void Spill(uint32_t mask, int32_t set, CcNode* here) {
    RegisterModel::Mask m{};
    m[set] = mask;
    burs::SpillStorage(RegisterModel{}, m, here);
}

CcNode* GenerateForest(CcNode* forest) { return burs::GenerateForest(RegisterModel{}, forest); }

void EmitForest(CcNode* list) {
    // The survey of a handler's templates reads every instruction, the dropped copies too.
    struct Emitter {
        bool Scanning() const { return Emission().survey; }
        bool ScanDropsCopies() const { return false; }
        void Scan(CcNode* p) const { SurveyTemplate(p, p->inst, kModeNone); }
        void Emit(CcNode* p) const { EmitTemplate(p, p->inst, kModeNone); }
        bool Overlaps(const CcSymbol* a, const CcSymbol* b) const { return enhanced::Overlaps(a, b); }
    };
    burs::EmitList(Emitter{}, list);
}

namespace {
// A constant of two bytes at p, narrowed to its low byte.
void NarrowConstant(CcNode* k) {
    if (k == nullptr || OpGeneric(k->op) != kCNST || OpSize(k->op) != 2 || k->count != 1 || k->syms[0] == nullptr) return;
    if (OpTypeCode(k->op) != kTcI && OpTypeCode(k->op) != kTcU) return;
    CcValue v;
    v.i = k->syms[0]->value.i & 0xFF;
    k->op = static_cast<int16_t>(MakeOp(kCNST, kTcU, 1));
    k->syms[0] = Constant(SuffixType(kTcU, 1), v);
}
} // namespace

void NarrowTableOffsets(CcNode* p) {
    const int g = OpGeneric(p->op);
    if ((g == kADD || g == kSUB) && p->op == MakeOp(g, kTcP, 1)) {
        NarrowConstant(p->kids[0]);
        NarrowConstant(p->kids[1]);
    } else if (g == kLOAD && OpSize(p->op) == 1 && p->kids[0] != nullptr) {
        CcNode* sum = p->kids[0];
        const int sg = OpGeneric(sum->op);
        if ((sg == kADD || sg == kSUB) && OpTypeCode(sum->op) == kTcP && sum->kids[0] != nullptr &&
            OpGeneric(sum->kids[0]->op) == kADDRC)
            NarrowConstant(sum->kids[1]);
    }
}

void PlaceArgument(CcNode* p) {
    g_cg.argOffset = (g_cg.argOffset + 3) / 4 * 4;
    g_cg.argOffset += p->syms[0] != nullptr ? p->syms[0]->value.i : 0;
}

void ClobberRegisters(CcNode* p) {
    for (const CcNode* k : p->operands)
        if (k != nullptr && OpTypeCode(k->op) == kTcF) g_cg.pendingFloats--;
    if (OpTypeCode(p->op) == kTcF && p->count > 0) g_cg.pendingFloats++;
    if (g_cg.pendingFloats > 8) ErrorById(6008, 1009);
    const int op = p->op;
    if (op == kARG + kTcB || op == kASGN + kTcB) {
        Spill((1u << 1) | (1u << 6) | (1u << 7), 0, p);
    } else if (op == kCALL + kTcF + 4096) {
        Spill((1u << 0) | (1u << 2), 0, p);
    } else if (OpTypeCode(op) == kTcF && OpSize(op) == 4 && OpGeneric(op) >= kEQ && OpGeneric(op) <= kNE) {
        Spill(1u << 0, 0, p);
    }
}

} // namespace kcc::enhanced
