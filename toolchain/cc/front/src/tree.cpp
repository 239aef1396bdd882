// Expression trees.
#include "kcc/tree.h"

#include <new>

#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/list.h"
#include "kcc/output.h"

namespace kcc {
namespace {

// MakeTree takes its memory from this arena, so a tree lives as long as the arena set when it was
// built.
int g_treeArena = kStmtArena;
// While set, RootTree keeps constants and plain addresses that it would otherwise drop as having
// no effect.
bool g_readingInitializer = false;

bool IsTreeOnly(int generic) {
    return generic == kAND || generic == kNOT || generic == kOR || generic == kCOND || generic == kRIGHT ||
           generic == kFIELD;
}

// Calls inside arguments share their subtrees, so a tree can be much larger written out than in
// memory: the dump stops at this length.
constexpr size_t kDumpLimit = 1 << 20;

// Writes a node and then its children in parentheses, with "-" for a missing one.
void Dump(std::string* out, const CcTree* t) {
    if (out->size() > kDumpLimit) {
        // The length test keeps the mark from being repeated for each node met while the recursion
        // unwinds.
        if (out->size() < kDumpLimit + 4) out->append("...");
        return;
    }
    if (t == nullptr) {
        out->append("-");
        return;
    }
    int g = OpGeneric(t->op);
    out->append(GenericName(g >> 4));
    if (OpTypeCode(t->op) != kTcNone) out->append(TypeLetter(OpTypeCode(t->op)));
    int32_t size = DagSize(t);
    if (size != 0) out->append(std::to_string(size));
    // A constant is written with its value, in the form its type code asks for, and ends there.
    if (g == kCNST) {
        switch (OpTypeCode(t->op)) {
        case kTcF: out->append(" " + FormatToString("%g", MakeFmtArgs(t->value.d))); break;
        case kTcU: out->append(" " + std::to_string(t->value.u())); break;
        case kTcP: out->append(" " + FormatToString("0x%X", MakeFmtArgs(t->value.u()))); break;
        case kTcB: out->append(std::string(" \"") + (t->value.p != nullptr ? t->value.p : "") + "\""); break;
        default: out->append(" " + std::to_string(t->value.i)); break;
        }
        return;
    }
    if (t->sym != nullptr && g != kCOND) {
        out->append(" ");
        out->append(t->sym->name != nullptr ? t->sym->name : "?");
    }
    if (g == kCOND && t->sym != nullptr) out->append(std::string("[") + t->sym->name + "]");
    if (g == kFIELD && t->field != nullptr) out->append(std::string("[") + t->field->name + "]");
    if (t->kids[0] == nullptr && t->kids[1] == nullptr) {
        // This operator shows both places even when empty, so a missing child stays visible.
        if (g == kRIGHT) out->append("(-, -)");
        return;
    }
    out->append("(");
    Dump(out, t->kids[0]);
    if (t->kids[1] != nullptr || g == kRIGHT) {
        out->append(", ");
        Dump(out, t->kids[1]);
    }
    out->append(")");
}

} // namespace

int TreeArena() { return g_treeArena; }
void SetTreeArena(int arena) { g_treeArena = arena; }
void SetReadingInitializer(bool on) { g_readingInitializer = on; }
bool ReadingInitializer() { return g_readingInitializer; }

CcTree* MakeTree(int op, CcType* type, CcTree* left, CcTree* right) {
    CcTree* t = new (Allocate(sizeof(CcTree), g_treeArena)) CcTree();
    // The size part is stripped here, so operators can be compared with plain sums such as kCALL +
    // kTcB; DagSize works the size out again from the type.
    t->op = OpWithoutSize(op);
    t->type = type;
    t->kids[0] = left;
    t->kids[1] = right;
    return t;
}

// The destructor puts the former arena back on every way out, including an exception from parse,
// so calls may nest.
CcTree* TreeInArena(CcTree* (*parse)(int), int token, int arena) {
    struct Restore {
        int saved;
        ~Restore() { g_treeArena = saved; }
    } restore{g_treeArena};
    g_treeArena = arena;
    return parse(token);
}

// Joins two trees so that p runs for its effects and q gives the value and type. A null side
// yields the other one unchanged.
CcTree* RightTree(CcTree* p, CcTree* q) {
    if (p == nullptr) return q;
    if (q == nullptr) return p;
    return MakeTree(kRIGHT, q->type, RootTree(p), q);
}

// Reduces a tree whose value is not used to the parts that have an effect, or null if there are
// none. For a + f() the addition goes, the read of a gives null, and the call is left as the right
// child of a kRIGHT node.
CcTree* RootTree(CcTree* p) {
    if (p == nullptr) return nullptr;
    switch (OpGeneric(p->op)) {
    case kCNST:
    case kADDRG:
    case kADDRF:
    case kADDRL:
    case kADDRZ:
    case kADDRS: return g_readingInitializer ? p : nullptr;
    case kARG:
    case kASGN:
    case kADDRM:
    case kCVD:
    case kVREGC:
    case kCALL:
    case kLOAD:
    case kRET:
    case kJUMP:
    case kLABEL:
    case kVREG:
    case kINC:
    case kDEC:
    case kVREGM:
    case kADDRX:
    case kIOCALL:
    case kIOARG:
    case kADDRC:
    case kCVT:
    case kSCALL:
    case kSARG:
    case kDCALL:
    case kDARG: return p;
    case kINDIR: {
        if (p->type != nullptr && p->type->size == 0 && !IsVoid(p->type)) WarningById(4053, 754, p->type);
        const CcType* a = p->kids[0] != nullptr ? p->kids[0]->type : nullptr;
        if (IsPointer(a) && IsVolatileQ(Unqual(a)->type)) WarningById(4054, 755, p->type);
        return RootTree(p->kids[0]);
    }
    case kCVF:
    case kCVI:
    case kCVP:
    case kCVU:
    case kNEG:
    case kBCOM:
    case kNOT:
    case kFIELD: return RootTree(p->kids[0]);
    case kADD:
    case kSUB:
    case kLSH:
    case kMOD:
    case kRSH:
    case kBAND:
    case kBOR:
    case kBXOR:
    case kDIV:
    case kMUL:
    case kEQ:
    case kGE:
    case kGT:
    case kLE:
    case kLT:
    case kNE: {
        CcTree* l = RootTree(p->kids[0]);
        CcTree* r = RootTree(p->kids[1]);
        if (l == nullptr && r == nullptr) return nullptr;
        // The operator is dropped but both operands keep their order, left before right; one side
        // may be null.
        return MakeTree(kRIGHT, p->type, l, r);
    }
    // These build new trees rather than change p: a compound assignment's place and the value it
    // folds away share their index (a[x > y] &= 0), and the place still needs its value.
    case kAND:
    case kOR: {
        // The left operand decides whether the right one runs, so it stays whole as long as the
        // right has an effect. Without one, x && y shrinks to the effects of x.
        CcTree* r = RootTree(p->kids[1]);
        if (r == nullptr) return RootTree(p->kids[0]);
        // Nothing was reduced on the right, so the existing node can serve without a copy.
        if (r == p->kids[1]) return p;
        CcTree* t = MakeTree(p->op, p->type, p->kids[0], r);
        t->value = p->value;
        t->sym = p->sym;
        return t;
    }
    case kCOND: {
        // The second child is a pair node holding the two alternatives.
        CcTree* q = p->kids[1];
        if (q == nullptr) return RootTree(p->kids[0]);
        CcTree* branches[2];
        for (int k = 0; k < 2; ++k) {
            CcTree* branch = q->kids[k];
            // With a symbol set, a branch assigns its value to it. The value is not wanted here,
            // so only the effects of the assigned expression are kept.
            if (p->sym != nullptr && branch != nullptr && OpGeneric(branch->op) == kASGN)
                branches[k] = RootTree(branch->kids[1]);
            else
                branches[k] = RootTree(branch);
        }
        // With no effect in either branch the choice itself is pointless, and the condition is
        // left for its own effects.
        if (branches[0] == nullptr && branches[1] == nullptr) return RootTree(p->kids[0]);
        CcTree* alternatives = MakeTree(q->op, q->type, branches[0], branches[1]);
        // The symbol is not carried over, as the reduced branches no longer store a result in it.
        CcTree* t = MakeTree(p->op, p->type, p->kids[0], alternatives);
        t->value = p->value;
        return t;
    }
    case kRIGHT: {
        CcTree* a = p->kids[0];
        CcTree* b = p->kids[1];
        if (b == nullptr) return RootTree(a);
        // The call already has the effect; reading its kTcB result back adds nothing.
        if (a != nullptr && a->op == kCALL + kTcB && b->op == kINDIR + kTcB) return a;
        // The form a postfix step builds: RIGHT(RIGHT(v, step), v) keeps only the step.
        if (a != nullptr && OpGeneric(a->op) == kRIGHT && a->kids[0] == b) return a->kids[1];
        CcTree* l = RootTree(a);
        CcTree* r = RootTree(b);
        if (l == nullptr && r == nullptr) return nullptr;
        return MakeTree(kRIGHT, p->type, l, r);
    }
    default: return p;
    }
}

CcTree* SpecialCallTree(CcTree* e, CcType* t, CcTree* side) {
    // Placed on the left of a kRIGHT node, side is evaluated before e, while the node keeps the
    // type of e.
    if (side != nullptr) e = MakeTree(kRIGHT, e->type, side, e);
    CcType* r = Unqual(t);
    // An enumeration is replaced by its underlying type, and anything but a float is promoted,
    // before the type code of the call is chosen.
    if (IsEnum(r)) r = Unqual(r)->type;
    if (!IsFloat(r)) r = Promote(r);
    CcTree* p = MakeTree(kSCALL + OpTypeCode(TypeSuffix(r)), r, e, nullptr);
    // Promotion may have widened the result: a char result promoted to a larger int is converted
    // back to char. Pointers are converted in any case, to regain their exact type.
    if (IsPointer(t) || r->size > t->size) p = ConvertTree(p, t);
    return p;
}

// Gives the size written after an operator, 0 meaning that none is shown. The tests run from
// special to general, and the size of the node's type is the last resort.
int32_t DagSize(const CcTree* t) {
    int g = OpGeneric(t->op);
    if (IsTreeOnly(g) || OpTypeCode(t->op) == kTcNone) return 0;
    if (OpTypeCode(t->op) == kTcB && (g == kARG || g == kASGN || g == kINDIR || g == kCALL)) return 0;
    if (OpTypeCode(t->op) == kTcV) return 0;
    // A compare takes the type code and size of its left operand.
    if (g >= kEQ && g <= kNE && t->kids[0] != nullptr) return DagSize(t->kids[0]);
    if (IsArray(t->type)) return 1;
    if (t->op == kADDRC + kTcP && t->sym != nullptr && t->sym->scope != kLevelGlobal) return 1;
    // An address node is measured as a pointer, not as the object it leads to; 2 stands in while
    // the basic types are not set up.
    if (g == kADDRG || g == kADDRF || g == kADDRL || g == kADDRZ || g == kADDRS) {
        const CcType* vp = BasicTypes().voidPointerType;
        return vp != nullptr ? vp->size : 2;
    }
    return t->type != nullptr ? t->type->size : 0;
}

std::string DumpTree(const CcTree* t) {
    std::string s;
    Dump(&s, t);
    return s;
}

} // namespace kcc
