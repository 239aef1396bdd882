// The dynamic cost predicates of the grammar: 0 when a rule applies to the node, 0x7fff when
// it does not. The grammar files name them in test(...) costs.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/node.h"
#include "kcc/sym.h"

namespace kcc::enhanced {
namespace {

const CcNode* g_forestFirst = nullptr;  // the roots of the forest being selected, by link

bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool IsRegisterVariable(const CcNode* n) {
    if (!n) return false;
    const int g = OpGeneric(n->op);
    return (g == kVREG || g == kVREGC || g == kVREGM) && OpTypeCode(n->op) == kTcP;
}

// The first INDIR on the first-operand chain of the node's second operand.
const CcNode* FirstIndirOfRight(const CcNode* p) {
    for (const CcNode* n = p->kids[1]; n; n = n->kids[0])
        if (OpGeneric(n->op) == kINDIR) return n;
    return nullptr;
}

int32_t Cost(bool holds) { return holds ? 0 : kNoCover; }

// A value the code reads without the memory pointers and the bank register, and without a call
// (a run-time routine's call clears the bank): constants, locals, parameters and bank-0 variables,
// registers, and integer operations on them that need no routine.
bool DirectValue(const CcNode* n) {
    if (n == nullptr) return true;
    switch (OpGeneric(n->op)) {
    case kCNST:
    case kADDRL:
    case kADDRF:
    case kADDRZ:
    case kVREG: return true;
    case kINDIR: {
        const int a = n->kids[0] ? OpGeneric(n->kids[0]->op) : 0;
        return a == kADDRL || a == kADDRF || a == kADDRZ || a == kVREG;
    }
    case kCVI:
    case kCVU:
    case kLOAD:
    case kNEG:
    case kBCOM:
    case kADD:
    case kSUB:
    case kBAND:
    case kBOR:
    case kBXOR:
        return OpTypeCode(n->op) != kTcF && DirectValue(n->kids[0]) && DirectValue(n->kids[1]);
    default: return false;
    }
}

// The stored place is the one the right side reads first, and the other operand is read without
// the memory pointer that holds the place's address (a global read through it, or a routine's
// call, would move the pointer between the address and the store).
int32_t ReadModifyWriteTest(CcNode* p) {
    const CcNode* indir = FirstIndirOfRight(p);
    if (!indir || !TreesEqual(indir->kids[0], p->kids[0])) return kNoCover;
    const CcNode* op = p->kids[1];
    while (op != nullptr && OpGeneric(op->op) == kLOAD) op = op->kids[0];
    return Cost(op == nullptr || op == indir || DirectValue(op->kids[1]));
}

// The stored operator's first operand is a read of the stored place itself (below a LOAD that only
// retypes it): for rules whose operand may also be a register, which holds a value computed from
// the place (x = (long)((unsigned long)(x + y) & c) is not x &= c).
int32_t ReadModifyWriteOperandTest(CcNode* p) {
    const CcNode* n = p->kids[1];
    if (n != nullptr && OpGeneric(n->op) == kLOAD) n = n->kids[0];
    n = n != nullptr ? n->kids[0] : nullptr;
    while (n != nullptr && OpGeneric(n->op) == kLOAD && n->kids[0] != nullptr && OpSize(n->kids[0]->op) == OpSize(n->op)) n = n->kids[0];
    return Cost(n != nullptr && OpGeneric(n->op) == kINDIR && TreesEqual(n->kids[0], p->kids[0]));
}

bool IsDataAddress(int op) {
    const int g = OpGeneric(op);
    return g == kADDRL || g == kADDRF || g == kADDRZ || g == kADDRG || g == kADDRS;
}

// The byte an address stands for, by its symbol's name: the name without its index, and the index
// ("CR2[3]" is byte 3 of CR2, "_x" byte 0 of _x); a variable at a fixed address, and a byte named
// "[450]", by the address alone. A member or an element at a constant offset has a symbol of its
// own, whose name says where it lies.
struct NamedByte {
    std::string_view base;
    long index = 0;
};
NamedByte ByteOf(const CcSymbol* s) {
    const std::string_view n(s->asmname);
    const size_t open = n.rfind('[');
    if (n.empty() || n.back() != ']' || open == std::string_view::npos) return s->address >= 0 ? NamedByte{{}, s->address} : NamedByte{n, 0};
    return {n.substr(0, open), std::strtol(s->asmname + open + 1, nullptr, 10)};
}

// A tree that reads one of the `size` bytes of the variable at `place`: its own address, or an
// address whose name falls within those bytes (x.m = y << x.m names the member twice).
bool NamesVariable(const CcNode* n, const CcNode* place, int size) {
    if (!n || !place || !place->syms[0]) return false;
    const CcSymbol* s = n->syms[0];
    if (s && n->kids[0] == nullptr && n->kids[1] == nullptr && IsDataAddress(n->op)) {
        if (s == place->syms[0]) return true;
        if (s->asmname && place->syms[0]->asmname) {
            const NamedByte a = ByteOf(s), b = ByteOf(place->syms[0]);
            if (a.base == b.base && a.index >= b.index && a.index < b.index + size) return true;
        }
    }
    return NamesVariable(n->kids[0], place, size) || NamesVariable(n->kids[1], place, size);
}

// A shift by a variable count that copies the value into the stored variable before it reads the
// count: only when the count is not a byte of that variable (x = 1 << x would shift by the copy).
int32_t CountApartTest(CcNode* p) {
    const CcNode* shift = p->kids[1];
    while (shift != nullptr && OpGeneric(shift->op) == kLOAD) shift = shift->kids[0];
    return Cost(shift != nullptr && !NamesVariable(shift->kids[1], p->kids[0], OpSize(p->op)));
}

int32_t ConstantRightTest(CcNode* p) { return Cost(p->kids[1] && OpGeneric(p->kids[1]->op) == kCNST); }

int32_t SameArrayTest(CcNode* p) {
    const CcNode* indir = FirstIndirOfRight(p);
    if (!indir || !indir->kids[0] || !indir->kids[0]->kids[0] || !p->kids[0] || !p->kids[0]->kids[0]) return kNoCover;
    const CcSymbol* a = indir->kids[0]->kids[0]->syms[0];
    const CcSymbol* b = p->kids[0]->kids[0]->syms[0];
    return Cost(a && b && SameText(a->asmname, b->asmname));
}

// An operation in place changes its operand's register: not where another parent of a kept
// forest still reads that value (f((u8)~*p, *p)).
int32_t SameRegisterTest(CcNode* p) {
    return Cost(p->syms[2] && p->kids[0] && p->syms[2] == p->kids[0]->syms[2] && !p->kids[0]->Has(kNodeShared));
}

// A signed constant of fewer bytes with its sign bit set: a constant or a const scalar's read.
bool NegativeNarrowConstant(const CcNode* k) {
    if (!k || OpTypeCode(k->op) != kTcI || OpSize(k->op) < 1 || OpSize(k->op) >= 4) return false;
    const CcNode* c = OpGeneric(k->op) == kINDIR ? k->kids[0] : k;
    if (!c || !c->syms[0]) return false;
    const bool constant = OpGeneric(c->op) == kCNST || (OpGeneric(c->op) == kADDRC && OpTypeCode(c->op) == kTcI);
    return constant && (c->syms[0]->value.u() & (1u << (8 * OpSize(k->op) - 1))) != 0;
}

// The value a conversion copies was widened right: not a negative constant that the chain rules
// made wider with zero bytes.
int32_t WideKidTest(CcNode* p) { return Cost(!NegativeNarrowConstant(p->kids[0])); }
int32_t SameWideRegisterTest(CcNode* p) { return SameRegisterTest(p) == 0 ? WideKidTest(p) : kNoCover; }

int32_t IndirectSameRegisterTest(CcNode* p) {
    if (OpGeneric(p->op) != kASGN) return kNoCover;
    const CcNode* left = p->kids[0];
    if (!left || OpGeneric(left->op) != kINDIR || !left->kids[0] || OpWithoutSize(left->kids[0]->op) != MakeOp(kVREG, kTcP))
        return kNoCover;
    for (const CcNode* n = p->kids[1]; n; n = n->kids[0]) {
        if (OpGeneric(n->op) == kINDIR && n->kids[0] && OpWithoutSize(n->kids[0]->op) == MakeOp(kVREG, kTcP)) {
            const CcSymbol* a = left->kids[0]->syms[0];
            const CcSymbol* b = n->kids[0]->syms[0];
            return Cost(a && b && SameText(a->name, b->name));
        }
    }
    return kNoCover;
}

// r takes the old value of x in an earlier root, then x receives r plus or minus 1 here. With
// `adjacent` only the root just before counts (its read left [03H] at x); an earlier copy
// does not end the search, since r = x may be repeated right before x = r + 1.
int32_t PostIncrement(CcNode* p, bool adjacent) {
    const CcNode* above = nullptr;
    const CcNode* r = nullptr;
    for (const CcNode* n = p->kids[1]; n; above = n, n = n->kids[0])
        if (IsRegisterVariable(n)) {
            r = n;
            break;
        }
    if (!r || !above || !r->syms[0]) return kNoCover;
    const CcSymbol* target = p->kids[0] ? p->kids[0]->syms[0] : nullptr;
    for (const CcNode* s = g_forestFirst; s && s != p; s = s->link) {
        if (OpGeneric(s->op) != kASGN || !IsRegisterVariable(s->kids[0]) || !s->kids[0]->syms[0] ||
            !SameText(s->kids[0]->syms[0]->name, r->syms[0]->name))
            continue;
        const CcNode* value = s->kids[1];
        if (!value || value->op != above->op) continue;
        // A copy further back is passed over whole, even one whose source has no name.
        if (adjacent && s->link != p) continue;
        const CcSymbol* source = value->kids[0] ? value->kids[0]->syms[0] : nullptr;
        if (!source || !target) return kNoCover;
        if (!SameText(source->name, target->name)) continue;
        return 0;
    }
    return kNoCover;
}

// A structure copy counts its bytes down in one byte: 1 to 256 bytes (a count of 0 runs 256
// passes); a larger structure has no rule, so the compilation stops instead of copying a part.
int32_t BlockCountTest(CcNode* p) {
    const CcSymbol* size = p->syms[0];
    return Cost(size && size->value.i >= 1 && size->value.i <= 256);
}

int32_t EarlierStatementTest(CcNode* p) { return PostIncrement(p, false); }
int32_t PreviousStatementTest(CcNode* p) { return PostIncrement(p, true); }

struct NamedTest {
    const char* name;
    CostTestFn fn;
};
constexpr NamedTest kCostTests[] = {
    {"ReadModifyWriteTest", ReadModifyWriteTest},
    {"ReadModifyWriteOperandTest", ReadModifyWriteOperandTest},
    {"ConstantRightTest", ConstantRightTest},
    {"SameArrayTest", SameArrayTest},
    {"PreviousStatementTest", PreviousStatementTest},
    {"EarlierStatementTest", EarlierStatementTest},
    {"IndirectSameRegisterTest", IndirectSameRegisterTest},
    {"SameRegisterTest", SameRegisterTest},
    {"WideKidTest", WideKidTest},
    {"SameWideRegisterTest", SameWideRegisterTest},
    {"BlockCountTest", BlockCountTest},
    {"CountApartTest", CountApartTest},
};

} // namespace

bool TreesEqual(const CcNode* a, const CcNode* b) {
    if (!a || !b) return a == b;
    return a->op == b->op && a->syms[0] == b->syms[0] && TreesEqual(a->kids[0], b->kids[0]) &&
           TreesEqual(a->kids[1], b->kids[1]);
}

void SetForestRoots(const CcNode* first) { g_forestFirst = first; }

CostTestFn FindCostTest(const char* name) {
    for (const NamedTest& t : kCostTests)
        if (std::strcmp(t.name, name) == 0) return t.fn;
    return nullptr;
}

} // namespace kcc::enhanced
