// The DAG builder: statement trees into the shared nodes of a forest.
#include "kcc/forest.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/dialect.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/fnptr.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/types.h"
#include "dagops.h"

namespace kcc {
namespace {

// Statement trees become a list of DAG roots: ForestOfTree walks a tree with TreeToDag, which
// builds operand nodes through a hash table so that equal expressions share one node, and appends
// stores, calls, jumps and labels as roots in the order they must run. All of this works on one
// global state, g_dag, so conversions cannot overlap. The table is only a memory of values that
// are still valid: stores drop part or all of it, while calls and labels clear it. TakeForest then
// cuts the finished ring of roots into a plain list for the caller.
constexpr int kBuckets = 16;

// The working state of one conversion, together with the routine flags, which keep adding up over
// many conversions until ResetForests. The callee, firstArg and argOrdinal members describe the
// innermost call being walked, so the call case saves and restores them.
struct DagState {
    CcNode* buckets[kBuckets] = {};
    // Counts the nodes chained in the buckets. Code that links or unlinks a node must keep it
    // exact, since ResetDag skips its work when it is zero.
    int32_t entries = 0;
    CcNode* forest = nullptr;   // the last root; its link is the first
    int32_t depth = 0;          // nesting of the logical operators
    CcTree* firstArg = nullptr; // the result-block address of a structure call, listed first
    const char* callee = nullptr;
    // Compared by tree pointer, not by symbol: the same function can be called and have its
    // address taken in one expression.
    const CcTree* calleeAddress = nullptr;  // the called function's address of the call being listed
    int32_t argOrdinal = 0;
    CcRoutineFlags flags;
    const DebugScope* scope = nullptr;  // the scope of the statement being listed, when known
};
DagState g_dag;

CcSymbol* NewFuncSymbol() { return new (Allocate(sizeof(CcSymbol), kFuncArena)) CcSymbol(); }

// The low three pointer bits are dropped since alignment leaves them with little variety. The mask
// works as a modulo only while kBuckets is a power of two.
int Bucket(int op, const CcSymbol* sym) {
    return static_cast<int>((static_cast<uint32_t>(op) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sym) >> 3)) &
                            (kBuckets - 1));
}

// Whether the tree reads a type that must be read afresh at each use.
bool ReadsVolatile(const CcTree* t) {
    // The type tested is that of the operand, with one pointer level removed, so for a load it is
    // the type of the object read. A structure also counts when just one of its members is
    // volatile.
    const CcType* ty = t->kids[0] != nullptr ? t->kids[0]->type : nullptr;
    if (IsPointer(ty)) ty = Unqual(ty)->type;
    if (ty == nullptr) return false;
    if (IsVolatileQ(ty)) return true;
    const CcType* u = Unqual(ty);
    return IsStructOrUnion(u) && u->sym != nullptr && u->sym->hasVolatileMembers;
}

void SetRoutineFlags(int op, int32_t sourceSize) {
    CcRoutineFlags& f = g_dag.flags;
    const int g = OpGeneric(op), tc = OpTypeCode(op), size = OpSize(op);
    if (tc == kTcF) {
        switch (g) {
        case kADD: f.fadd = true; break;
        case kSUB: f.fsub = true; break;
        case kMUL: f.fmul = true; break;
        case kDIV: f.fdiv = true; break;
        case kMOD: f.fmod = true; break;
        case kGE:
        case kGT:
        case kLE:
        case kLT: f.fsub = true; break;
        default: break;
        }
    } else if (tc == kTcI || tc == kTcU || tc == kTcT) {
        const bool sign = tc != kTcU;
        // The low bits of a product are the same for signed and unsigned operands, so
        // multiplication chooses by size alone. Division and remainder also depend on the sign,
        // and type code kTcT counts as signed there.
        if (g == kMUL) (size == 2 ? f.mull : size == 4 ? f.mull4 : f.muli) = true;
        if (g == kDIV || g == kMOD) {
            if (sign) (size == 1 ? f.divi : size == 2 ? f.divl : f.divl4) = true;
            else (size == 1 ? f.divui : size == 2 ? f.divul : f.divul4) = true;
        }
    }
    if (g == kCVF) f.ftol = true;
    // Signed sources need ltof only at 4 bytes. Unsigned ones need it from 2 bytes up, because a
    // value such as 40000 does not fit a signed 16-bit word, while a 1-byte value of at most 255
    // does.
    if (g == kCVI && tc == kTcF) (sourceSize == 4 ? f.ltof : f.wtof) = true;
    if (g == kCVU && tc == kTcF) (sourceSize == 1 ? f.wtof : f.ltof) = true;
}

CcNode* ListRoot(CcNode* p) {
    AddForestRoot(p);
    return p;
}

// The callee name of a call's address operand, for the parameter cells.
const char* CalleeName(CcTree* addr) {
    if (addr == nullptr) return nullptr;
    // With a kRIGHT on top, the left operand is evaluated only for its effects, so the called
    // function is looked for in the right one.
    if (OpGeneric(addr->op) == kRIGHT) {
        CcTree* f = addr->kids[1];
        if (f == nullptr) return nullptr;
        if (f->sym != nullptr) return f->sym->name;
        if (OpGeneric(f->op) == kINDIR && f->kids[0] != nullptr && f->kids[0]->sym != nullptr &&
            (OpGeneric(f->kids[0]->op) == kADDRG || OpGeneric(f->kids[0]->op) == kADDRZ)) {
            const CcSymbol* v = f->kids[0]->sym;
            return v->owner != nullptr ? v->owner->name : v->name;
        }
        return nullptr;
    }
    const int g = OpGeneric(addr->op);
    if (addr->sym != nullptr && IsPlainAddressOp(addr->op)) return addr->sym->name;
    // A function pointer read from a program-memory table, or the table entry's address.
    const CcTree* a = addr;
    // From here on the load itself is stepped over, so a pointer read from a table and the bare
    // address of the entry are handled alike.
    if (g == kINDIR) a = a->kids[0];
    if (a != nullptr && OpGeneric(a->op) == kADD) {
        // The table stands on either side: a variable index comes first.
        auto isTable = [](const CcTree* k) {
            return k != nullptr && (OpGeneric(k->op) == kADDRC || OpGeneric(k->op) == kADDRX) && k->sym != nullptr;
        };
        // When the left operand is no table the right one is taken untested, and the check that
        // follows decides whether it is one. If neither side is, the call is reported and the
        // conversion ends.
        const CcTree* base = isTable(a->kids[0]) ? a->kids[0] : a->kids[1];
        if (isTable(base)) {
            const CcSymbol* s = base->sym;
            return s->asmname != nullptr ? s->asmname : s->name;
        }
        ErrorById(6004, 1005);
        FatalExit();
    }
    if (a != nullptr && (OpGeneric(a->op) == kADDRC || OpGeneric(a->op) == kADDRX) && a->sym != nullptr) {
        const CcSymbol* s = a->sym->owner != nullptr ? a->sym->owner : a->sym;
        return s->asmname != nullptr ? s->asmname : s->name;
    }
    // A computed address without a symbol is refused. A load without a symbol passes and yields
    // null, and the argument case then creates no parameter cells for the call.
    if (g != kINDIR && g != kRIGHT && addr->sym == nullptr) {
        ErrorById(6002, 1003);
        FatalExit();
    }
    return addr->sym != nullptr ? addr->sym->name : nullptr;
}

// A bit-field's shift count: a char constant, as a count written in the source is.
CcNode* FieldShift(int32_t count) { return ShareNode(kCNST + kTcI + 1024, nullptr, nullptr, IntSymbol(count)); }

// The field read of a bit-field: shifts and a mask over the container.
CcNode* FieldRead(CcTree* t, CcNode* container) {
    const CcField* f = t->field;
    const int32_t n = OpSize(container->op) > 0 ? OpSize(container->op) : 1;
    // lowbit counts from 1, and 0 is treated as offset 0 too: a lowbit of 3 gives o = 2.
    const int32_t w = f->width, o = f->lowbit > 0 ? f->lowbit - 1 : 0;
    const int size = 1024 * n;
    const int tc = OpTypeCode(container->op);
    // Plain and signed char fields are sign-extended by shifting the field to the top and back
    // down. With a signed 1-byte container, width 3 and offset 2, the shifts are left by 3 and
    // right by 5: 00010100 becomes 10100000, then 11111101, which is -3.
    if (Unqual(f->type) == BasicTypes().charType || Unqual(f->type) == BasicTypes().signedCharType) {
        CcNode* l = ShareNode(kLSH + tc + size, container, FieldShift(8 * n - w - o), nullptr);
        return ShareNode(kRSH + tc + size, l, FieldShift(8 * n - w), nullptr);
    }
    if (w >= 8 * n) return container;
    CcNode* shifted = o == 0 ? container
                             : ShareNode(kRSH + tc + size, container, FieldShift(o), nullptr);
    CcValue mask;
    // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case. A width of 3
    // gives the mask 7.
    mask.i = static_cast<int32_t>((w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1));
    CcNode* m = NewNode(kCNST + tc + size, nullptr, nullptr, Constant(SuffixType(tc, n), mask));
    return ShareNode(kBAND + tc + size, shifted, m, nullptr);
}

} // namespace

CcRoutineFlags& RoutineFlags() { return g_dag.flags; }

// Makes a node that the table does not know, for roots, constants and volatile reads. The
// operands' use counts rise only here, so finding an existing node in ShareNode adds no use to its
// operands.
CcNode* NewNode(int op, CcNode* left, CcNode* right, CcSymbol* sym) {
    auto* p = new (Allocate(sizeof(CcNode), kFuncArena)) CcNode();
    p->op = static_cast<int16_t>(op);
    p->kids[0] = left;
    p->kids[1] = right;
    p->syms[0] = sym;
    if (left != nullptr) left->count++;
    if (right != nullptr) right->count++;
    return p;
}

// Operands are compared by pointer. That is enough because they were shared first: in a+b written
// twice, both loads are found again, so the sum is found too.
CcNode* ShareNode(int op, CcNode* left, CcNode* right, CcSymbol* sym) {
    const int b = Bucket(op, sym);
    for (CcNode* p = g_dag.buckets[b]; p != nullptr; p = p->share)
        if (p->op == static_cast<int16_t>(op) && p->syms[0] == sym && p->kids[0] == left && p->kids[1] == right) return p;
    CcNode* p = NewNode(op, left, right, sym);
    // Constants stay out of the table, so each request yields a new node. An operation with a
    // constant operand therefore does not match an equal one built from another tree, as its
    // operand pointer differs.
    if (OpGeneric(op) == kCNST) return p;
    p->share = g_dag.buckets[b];
    g_dag.buckets[b] = p;
    g_dag.entries++;
    return p;
}

// Forgets which values may be reused. The nodes themselves live on, and roots that already refer
// to them are unaffected.
void ResetDag() {
    if (g_dag.entries == 0) return;
    for (CcNode*& b : g_dag.buckets) b = nullptr;
    g_dag.entries = 0;
}

void ForgetSharedNodes(const CcSymbol* p) {
    for (CcNode*& bucket : g_dag.buckets)
        for (CcNode** q = &bucket; *q != nullptr;) {
            // q points at the link that leads to the node, so the head of a bucket and a later
            // node are unlinked the same way. After a removal q stays put, because its link
            // already names the next node.
            CcNode* n = *q;
            const CcNode* a = n->kids[0];
            // A store to p makes stale the loads of p and those through computed addresses, which
            // might point at p. Loads of other named variables stay. A sum built on a dropped load
            // may stay as well: a later load of p is a new node, so the old sum no longer matches.
            if (OpGeneric(n->op) == kINDIR && (a == nullptr || !IsPlainAddressOp(a->op) || a->syms[0] == p)) {
                *q = n->share;
                g_dag.entries--;
            } else {
                q = &n->share;
            }
        }
}

namespace {

// Takes out of the table the nodes no listed root reaches yet: they are computed where a later
// root first reads them, so a part of the forest that runs only sometimes (the right operand of
// && and ||) must not be that first reader.
void ForgetPendingNodes() {
    if (g_dag.entries == 0) return;
    std::unordered_set<const CcNode*> listed;
    std::vector<const CcNode*> pending;
    // With no roots listed nothing counts as reached, and the whole table is emptied below.
    if (g_dag.forest != nullptr) {
        const CcNode* first = g_dag.forest->link;
        const CcNode* r = first;
        do {
            pending.push_back(r);
            r = r->link;
        } while (r != nullptr && r != first);
    }
    while (!pending.empty()) {
        const CcNode* n = pending.back();
        pending.pop_back();
        // Null operands are pushed without a test and filtered here. The failed insert also stops
        // a shared node from being walked again.
        if (n == nullptr || !listed.insert(n).second) continue;
        for (const CcNode* k : n->kids) pending.push_back(k);
    }
    for (CcNode*& bucket : g_dag.buckets)
        for (CcNode** q = &bucket; *q != nullptr;) {
            if (listed.count(*q) == 0) {
                *q = (*q)->share;
                g_dag.entries--;
            } else {
                q = &(*q)->share;
            }
        }
}

} // namespace

void AddForestRoot(CcNode* p) {
    // A listed root has a non-null link, even a single one, which links to itself. Listing a node
    // twice is thus harmless, which matters for shared nodes such as a multiplication met again.
    // The first listing fixes its place.
    if (p == nullptr || p->link != nullptr) return;
    if (g_dag.forest != nullptr) {
        // The new node goes between the last root and the first, and then becomes the last, so
        // appending needs no walk.
        p->link = g_dag.forest->link;
        g_dag.forest->link = p;
    } else {
        p->link = p;
    }
    g_dag.forest = p;
    if (DebugOutput()) {
        // A scope passed to ForestOfTree takes precedence over the current one.
        if (const DebugScope* s = g_dag.scope != nullptr ? g_dag.scope : CurrentDebugScope()) {
            p->debugScope[0] = s->line;
            p->debugScope[1] = s->number;
            p->debugScope[2] = s->parent;
            p->debugScope[3] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(s->file) != 0);
        }
    }
}

void MakeLabelNode(int32_t label) {
    CcSymbol* l = LabelSymbol(label);
    // Directly after another label no second node is listed. The new label is equated to the
    // earlier one, whose weight goes up for the added use.
    if (g_dag.forest != nullptr && g_dag.forest->op == kLABEL + kTcV) {
        l->equatedTo = g_dag.forest->syms[0];
        g_dag.forest->syms[0]->weight += 1;
    } else {
        ListRoot(NewNode(kLABEL + kTcV, nullptr, nullptr, l));
    }
    // Control can arrive here by a jump that skipped the preceding code, so values computed there
    // may not be reused.
    ResetDag();
}

void RemoveFromForest() {
    CcNode* last = g_dag.forest;
    if (last == nullptr) return;
    if (last->link == last) {
        g_dag.forest = nullptr;
    } else {
        CcNode* p = last->link;
        while (p->link != last) p = p->link;
        p->link = last->link;
        g_dag.forest = p;
    }
    // Without this the node would still look listed, and AddForestRoot would ignore it from then
    // on.
    last->link = nullptr;
}

// Opens the ring into a list that ends in null and leaves the forest empty for the next statement.
// Returns null when nothing was listed.
CcNode* TakeForest() {
    CcNode* last = g_dag.forest;
    if (last == nullptr) return nullptr;
    CcNode* first = last->link;
    last->link = nullptr;
    g_dag.forest = nullptr;
    return first;
}

// The labels are passed on to TreeToDag, where 0 means no jump. The table is cleared after the
// roots are taken, so that the next forest cannot refer to nodes of this one.
CcNode* ForestOfTree(CcTree* t, int32_t trueLabel, int32_t falseLabel, const DebugScope* scope) {
    g_dag.scope = scope;
    TreeToDag(t, trueLabel, falseLabel);
    CcNode* f = TakeForest();
    ResetDag();
    g_dag.scope = nullptr;
    return f;
}

namespace {
// The address of a jump's label, a code pointer of the target's pointer size.
int LabelAddressOp() { return kADDRG + kTcP + 1024 * BasicTypes().voidPointerType->size; }
} // namespace

// Returns the node for the tree's value, or null where there is none, and lists roots for its
// effects on the way. For a condition, tlab is the label to jump to when it holds and flab when it
// does not. A label of 0 means falling through on that outcome.
CcNode* TreeToDag(CcTree* t, int32_t tlab, int32_t flab) {
    if (t == nullptr) return nullptr;
    // A subtree reachable from two places is converted once, so its calls and stores are not
    // listed a second time.
    if (t->node != nullptr) return t->node;
    CcNode* p = nullptr;
    const int32_t size = DagSize(t);
    // The operand size is packed above the generic operator and type code, in units of 1024, so
    // nodes of different sizes never match in the table.
    const int op = t->op + 1024 * size;
    switch (OpGeneric(t->op)) {
    case kAND:
        // Only the outermost logical or conditional operator clears the table here. Nested ones
        // rely on ForgetPendingNodes between their operands.
        if (g_dag.depth++ == 0) ResetDag();
        if (flab != 0) {
            TreeToDag(t->kids[0], 0, flab);
            ForgetPendingNodes();
            TreeToDag(t->kids[1], 0, flab);
        } else {
            // With no false label given, a false left operand still has to skip the right one, so
            // a label is made and placed just after it. For a && b with tlab 5: if a is false jump
            // to the new label, if b is true jump to 5, then the new label.
            flab = NewLabelNumbers(1);
            TreeToDag(t->kids[0], 0, flab);
            ForgetPendingNodes();
            TreeToDag(t->kids[1], tlab, 0);
            MakeLabelNode(flab);
        }
        g_dag.depth--;
        break;
    case kOR:
        if (g_dag.depth++ == 0) ResetDag();
        if (tlab != 0) {
            TreeToDag(t->kids[0], tlab, 0);
            ForgetPendingNodes();
            TreeToDag(t->kids[1], tlab, 0);
        } else {
            // The mirror of the && case: a true left operand skips the right one by jumping to a
            // label placed behind it.
            tlab = NewLabelNumbers(1);
            TreeToDag(t->kids[0], tlab, 0);
            ForgetPendingNodes();
            TreeToDag(t->kids[1], 0, flab);
            MakeLabelNode(tlab);
        }
        g_dag.depth--;
        break;
    // Negation costs no node, only a swap of the two targets.
    case kNOT: return TreeToDag(t->kids[0], flab, tlab);
    case kCOND: {
        if (g_dag.depth++ == 0) ResetDag();
        CcTree* q = t->kids[1];
        if (t->sym != nullptr) {
            t->sym->Set(kSymConditionalValue);
            CallLocal(t->sym);
        }
        // lab starts the second arm and lab + 1 is the common exit.
        const int32_t lab = NewLabelNumbers(2);
        TreeToDag(t->kids[0], 0, lab);
        ResetDag();
        // An arm that ends in a label lets that label stand for the exit.
        auto arm = [&](CcTree* value) {
            if (value != nullptr) TreeToDag(value, 0, 0);
            // The label is taken off the list, and jumps to it are led to the exit through
            // equatedTo.
            if (g_dag.forest != nullptr && g_dag.forest->op == kLABEL + kTcV) {
                g_dag.forest->syms[0]->equatedTo = LabelSymbol(lab + 1);
                RemoveFromForest();
            }
        };
        arm(q != nullptr ? q->kids[0] : nullptr);
        ListRoot(NewNode(kJUMP + kTcV, ShareNode(LabelAddressOp(), nullptr, nullptr, LabelSymbol(lab + 1)), nullptr, nullptr));
        LabelSymbol(lab + 1)->weight += 1;
        MakeLabelNode(lab);
        arm(q != nullptr ? q->kids[1] : nullptr);
        MakeLabelNode(lab + 1);
        g_dag.depth--;
        // Both arms leave their result in the temporary, and it is read through a new identifier
        // tree after the exit label. Without a temporary the expression has no value and p stays
        // null.
        if (t->sym != nullptr) p = TreeToDag(IdentifierTree(t->sym), 0, 0);
        break;
    }
    case kCNST: {
        if (tlab != 0 || flab != 0) {
            const bool zero = t->value.i == 0 && t->value.d == 0;
            // The outcome is known, so there is either an unconditional jump or nothing. The
            // constant 1 jumps when tlab is set, but lists nothing when only flab is set.
            const int32_t to = tlab != 0 && !zero ? tlab : flab != 0 && zero ? flab : 0;
            if (to != 0) {
                ListRoot(NewNode(kJUMP + kTcV, ShareNode(LabelAddressOp(), nullptr, nullptr, LabelSymbol(to)), nullptr, nullptr));
                LabelSymbol(to)->weight += 1;
                ResetDag();
            }
        } else {
            CcSymbol* c = Constant(t->type, t->value);
            // A non-arithmetic constant that has a place in memory is used from there: an array by
            // its address, anything else by reading the variable that holds it.
            if (c->loc != nullptr && !IsArith(t->type)) {
                CcTree* loc = IsArray(t->type) ? MakeTree(kADDRG + kTcP, PointerTo(t->type), nullptr, nullptr)
                                               : IdentifierTree(c->loc);
                if (IsArray(t->type)) loc->sym = c->loc;
                p = TreeToDag(loc, 0, 0);
            } else {
                p = NewNode(op, nullptr, nullptr, c);
            }
        }
        break;
    }
    case kADDRL:
        if (t->sym != nullptr && t->sym->Has(kSymGenerated) && t->sym->Has(kSymTemporary)) CallLocal(t->sym);
        p = ShareNode(op, nullptr, nullptr, t->sym);
        break;
    case kADDRG:
        // A function's value, not the function a call calls: its stub in the dispatch section.
        if (t->sym != nullptr && IsFunction(t->sym->type) && t != g_dag.calleeAddress && !Dialect().version1FunctionPointers &&
            t->sym->builtin == 0 && !IsDispatchSymbol(t->sym)) {
            // In p = f the function becomes its stub, while in f() the address tree equals
            // calleeAddress and keeps f itself. Builtins and the dispatcher are left alone as
            // well.
            p = ShareNode(op, nullptr, nullptr, FunctionValueStub(t->sym));
            break;
        }
        p = ShareNode(op, nullptr, nullptr, t->sym);
        break;
    case kADDRF:
    case kADDRZ:
    case kADDRS:
    case kADDRM:
    case kADDRX:
    case kADDRC: p = ShareNode(op, nullptr, nullptr, t->sym); break;
    case kINDIR: {
        CcNode* l = TreeToDag(t->kids[0], 0, 0);
        // A volatile read must happen as often as it is written, so v + v gets two loads instead
        // of one shared node.
        p = ReadsVolatile(t) ? NewNode(op, l, nullptr, nullptr) : ShareNode(op, l, nullptr, nullptr);
        break;
    }
    case kCVF:
    case kCVI:
    case kCVP:
    case kCVU:
    case kCVT: {
        CcNode* l = TreeToDag(t->kids[0], 0, 0);
        int32_t from = t->kids[0] != nullptr ? DagSize(t->kids[0]) : 0;
        // A conditional value has no size of its own as a tree: it is read from its temporary.
        if (from == 0 && l != nullptr) from = OpSize(l->op);
        // The source size is part of the sharing key and is also what selects the conversion
        // routine.
        p = ShareNode(op, l, nullptr, IntSymbol(from));
        SetRoutineFlags(op, from);
        break;
    }
    case kNEG:
    case kBCOM: p = ShareNode(op, TreeToDag(t->kids[0], 0, 0), nullptr, nullptr); break;
    case kADD:
    case kSUB:
    case kLSH:
    case kRSH:
    case kBAND:
    case kBOR:
    case kBXOR:
    case kMUL:
    case kDIV:
    case kMOD: {
        CcNode* l = TreeToDag(t->kids[0], 0, 0);
        CcNode* r = TreeToDag(t->kids[1], 0, 0);
        p = ShareNode(op, l, r, nullptr);
        SetRoutineFlags(op, 0);
        // An operation carried out by a call is listed as a root, which fixes its place among the
        // other calls, and it counts as a call of the current function.
        if (IsMulCall(op)) {
            ListRoot(p);
            if (CcSymbol* f = CurrentFunction()) f->callCount++;
        }
        break;
    }
    case kEQ:
    case kNE:
    case kGT:
    case kGE:
    case kLE:
    case kLT: {
        CcNode* l = TreeToDag(t->kids[0], 0, 0);
        CcNode* r = TreeToDag(t->kids[1], 0, 0);
        // The comparison takes the type and size of its left operand, since those of the result
        // say nothing about what is compared.
        const int kind = l != nullptr ? OpTypeCode(l->op) + 1024 * OpSize(l->op) : 0;
        int g = OpGeneric(t->op);
        CcNode* c = nullptr;
        if (tlab != 0) {
            c = NewNode(g + kind, l, r, LabelSymbol(tlab));
        } else if (flab != 0) {
            // A jump on false becomes a jump on the opposite test: for a < b with flab 7 the node
            // is a >= b, jumping to 7. With neither label no comparison is made, though both
            // operands were still walked for their effects.
            switch (g) {
            case kEQ: g = kNE; break;
            case kNE: g = kEQ; break;
            case kLT: g = kGE; break;
            case kGE: g = kLT; break;
            case kLE: g = kGT; break;
            case kGT: g = kLE; break;
            default: break;
            }
            c = NewNode(g + kind, l, r, LabelSymbol(flab));
        }
        if (c != nullptr) {
            ListRoot(c);
            c->syms[0]->weight += 1;
        }
        if (OpTypeCode(kind) == kTcF && g != kEQ && g != kNE) g_dag.flags.fsub = true;
        break;
    }
    case kRIGHT: {
        const char* saved = g_dag.callee;
        CcTree* a = t->kids[0];
        CcTree* b = t->kids[1];
        // The form of a postfix increment: the old value is read, then a store goes to the same
        // address tree. The read is listed as a root first, as otherwise it could be computed
        // after the store and give the new value.
        if (a != nullptr && b != nullptr && OpGeneric(b->op) == kASGN && OpGeneric(a->op) == kINDIR &&
            a->kids[0] == b->kids[0]) {
            p = ListRoot(TreeToDag(a, 0, 0));
            TreeToDag(b, 0, 0);
        } else if (b != nullptr) {
            // The left operand serves only its effects, so the labels go to the right one alone.
            TreeToDag(a, 0, 0);
            p = TreeToDag(b, tlab, flab);
        } else {
            p = TreeToDag(a, tlab, flab);
        }
        g_dag.callee = saved;
        break;
    }
    case kFIELD: p = FieldRead(t, TreeToDag(t->kids[0], 0, 0)); break;
    case kASGN: {
        CcNode* l = nullptr;
        CcNode* r = nullptr;
        CcTree* target = t->kids[0];
        if (target != nullptr && OpGeneric(target->op) == kFIELD) {
            // A bit-field store: read the container, clear the field's bits, merge the value's.
            const CcField* f = target->field;
            CcTree* cont = target->kids[0];
            l = TreeToDag(cont->kids[0], 0, 0);
            CcNode* old = TreeToDag(cont, 0, 0);
            const int32_t n = OpSize(old->op) > 0 ? OpSize(old->op) : 1;
            const int tc = OpTypeCode(old->op), sz = 1024 * n;
            const int32_t o = f->lowbit > 0 ? f->lowbit - 1 : 0;
            const uint32_t ones = f->width >= 32 ? 0xFFFFFFFFu : (1u << f->width) - 1;
            const uint32_t mask = ones << o;
            CcTree* v = t->kids[1];
            CcValue cm;
            // For width 3 at offset 2, ones is 7 and mask is 0x1C, so the container is ANDed with
            // ~0x1C to clear the field.
            cm.i = static_cast<int32_t>(~mask);
            CcNode* cleared =
                ShareNode(kBAND + tc + sz, old, NewNode(kCNST + tc + sz, nullptr, nullptr, Constant(SuffixType(tc, n), cm)), nullptr);
            // Clearing already stores a zero, so there is nothing to merge.
            if (OpGeneric(v->op) == kCNST && (v->value.u() & ones) == 0) {
                r = cleared;
            } else {
                CcNode* shifted;
                if (OpGeneric(v->op) == kCNST) {
                    CcValue sv;
                    sv.i = static_cast<int32_t>((v->value.u() & ones) << o);
                    shifted = NewNode(kCNST + tc + sz, nullptr, nullptr, Constant(SuffixType(tc, n), sv));
                    // A field set to all ones needs no clearing first: the OR works on the
                    // container as read.
                    if ((v->value.u() & ones) == ones) {
                        r = ShareNode(kBOR + tc + sz, old, shifted, nullptr);
                    }
                } else {
                    CcNode* val = TreeToDag(v, 0, 0);
                    CcValue mv;
                    mv.i = static_cast<int32_t>(ones);
                    CcNode* masked =
                        ShareNode(kBAND + tc + sz, val, NewNode(kCNST + tc + sz, nullptr, nullptr, Constant(SuffixType(tc, n), mv)), nullptr);
                    shifted = o == 0 ? masked
                                     : ShareNode(kLSH + tc + sz, masked, FieldShift(o), nullptr);
                }
                if (r == nullptr) r = ShareNode(kBOR + tc + sz, cleared, shifted, nullptr);
            }
            CcNode* a = ListRoot(NewNode(kASGN + tc + sz, l, r, IntSymbol(n)));
            a->syms[1] = IntSymbol(1);
            ResetDag();
            // A value converted above gives back its remembered node, so its effects are not
            // listed twice even though the table has just been cleared.
            p = TreeToDag(v, 0, 0);
            break;
        }
        l = TreeToDag(target, 0, 0);
        r = TreeToDag(t->kids[1], 0, 0);
        CcNode* a = ListRoot(NewNode(op, l, r, nullptr));
        const CcType* vt = t->kids[1] != nullptr ? t->kids[1]->type : nullptr;
        a->syms[0] = IntSymbol(vt != nullptr ? vt->size : 0);
        a->syms[1] = IntSymbol(vt != nullptr ? vt->align : 1);
        // A store to a named variable spoils only the loads that might see it. A store through a
        // pointer or to a computed symbol may hit anything, so the whole table goes.
        if (target != nullptr && target->sym != nullptr && IsPlainAddressOp(target->op) && !target->sym->Has(kSymComputed))
            ForgetSharedNodes(target->sym);
        else
            ResetDag();
        // The assignment's value is the stored node, not a new read of the target, so in a = b = c
        // the outer store reuses the node of c.
        p = r;
        break;
    }
    case kARG: {
        if (TargetFlag(kTargetLeftToRight)) TreeToDag(t->kids[1], 0, 0);
        // The result-block argument is used up by the first argument to get here. The member is
        // cleared before the walk, so it is not listed again by the remaining arguments.
        if (g_dag.firstArg != nullptr) {
            CcTree* first = g_dag.firstArg;
            g_dag.firstArg = nullptr;
            TreeToDag(first, 0, 0);
        }
        CcNode* l = TreeToDag(t->kids[0], 0, 0);
        CcNode* a = ListRoot(NewNode(op, l, nullptr, IntSymbol(t->type != nullptr ? t->type->size : 0)));
        a->syms[1] = IntSymbol(t->type != nullptr ? t->type->align : 1);
        // Each argument gets a cell named after the callee and its ordinal: the first two for f
        // are f0 and f1. Ordinals follow the order in which arguments are listed, which depends on
        // the target flag.
        if (g_dag.callee != nullptr) {
            CcSymbol* cell = NewFuncSymbol();
            cell->name = FormatInterned("%s%d", g_dag.callee, g_dag.argOrdinal++);
            cell->sclass = kClassAuto;
            cell->scope = kLevelGlobal;
            cell->address = -1;
            CcType* seen = OpTypeCode(t->op) == kTcT ? BasicTypes().bitType : BasicTypes().intType;
            cell->type = seen;
            if (Target() != nullptr && Target()->argumentCell != nullptr) Target()->argumentCell(cell, cell->name, seen);
            if (cell->asmname == nullptr) cell->asmname = cell->name;
            // The target's argumentCell hook saw the bit or int type. Afterwards the cell is typed
            // as char in either case.
            cell->type = BasicTypes().charType;
            a->syms[3] = cell;
        }
        if (!TargetFlag(kTargetLeftToRight)) TreeToDag(t->kids[1], 0, 0);
        break;
    }
    case kIOARG:
    case kSARG:
    case kDARG: {
        if (TargetFlag(kTargetLeftToRight)) TreeToDag(t->kids[1], 0, 0);
        CcNode* a = ListRoot(NewNode(op, TreeToDag(t->kids[0], 0, 0), nullptr, IntSymbol(t->type != nullptr ? t->type->size : 0)));
        a->syms[1] = IntSymbol(t->type != nullptr ? t->type->align : 1);
        if (!TargetFlag(kTargetLeftToRight)) TreeToDag(t->kids[1], 0, 0);
        break;
    }
    case kCALL:
    case kIOCALL:
    case kSCALL:
    case kDCALL: {
        const bool plain = OpGeneric(t->op) == kCALL;
        // Arguments may contain calls, as in f(g(1), 2). The inner call resets these members, so
        // they are restored at the end for the remaining arguments of the outer one.
        CcTree* savedFirst = g_dag.firstArg;
        const char* savedCallee = g_dag.callee;
        const CcTree* savedAddress = g_dag.calleeAddress;
        const int32_t savedOrdinal = g_dag.argOrdinal;
        g_dag.firstArg = nullptr;
        // The version-1 back ends have no place for a returned structure: its call is refused, and
        // the conversion goes on so that the rest of the source is still checked.
        if (plain && Dialect().version1Expressions && t->kids[1] != nullptr &&
            (t->kids[1]->kids[1] == nullptr || t->kids[1]->kids[1]->sym == nullptr))
            ErrorById(6001, 1002);
        if (plain) g_dag.callee = CalleeName(t->kids[0]);
        {
            const CcTree* a = t->kids[0];
            while (a != nullptr && OpGeneric(a->op) == kRIGHT && a->kids[1] != nullptr) a = a->kids[1];
            // The last right operand of the kRIGHT chain is the function being called. It must be
            // set before the operands are walked, since the kADDRG case tests against it.
            g_dag.calleeAddress = a;
        }
        g_dag.argOrdinal = 0;
        int cop = op;
        CcNode* l;
        if (plain && t->op == kCALL + kTcB) {
            // The result block's address goes as an extra first argument.
            g_dag.firstArg = MakeTree(kARG + kTcP, t->kids[1] != nullptr ? t->kids[1]->type : nullptr, t->kids[1], nullptr);
            l = TreeToDag(t->kids[0], 0, 0);
            // Still set when the call had no arguments to take it, so the result address is listed
            // here, ahead of the call.
            if (g_dag.firstArg != nullptr) {
                CcTree* first = g_dag.firstArg;
                g_dag.firstArg = nullptr;
                TreeToDag(first, 0, 0);
            }
            // The result travels through the block, so the call itself is listed as one without a
            // value.
            cop = kCALL + kTcV;
            p = NewNode(cop, l, nullptr, nullptr);
        } else {
            l = TreeToDag(t->kids[0], 0, 0);
            CcNode* r = TreeToDag(t->kids[1], 0, 0);
            p = NewNode(cop, l, r, nullptr);
        }
        CcSymbol* info = NewFuncSymbol();
        const CcType* at = t->kids[0] != nullptr ? t->kids[0]->type : nullptr;
        if (at != nullptr && OpGeneric(t->kids[0]->op) == kRIGHT && t->kids[0]->kids[1] != nullptr) at = t->kids[0]->kids[1]->type;
        info->type = IsPointer(at) ? Unqual(at)->type : const_cast<CcType*>(at);
        p->syms[0] = info;
        if (!plain) p->syms[2] = NewFuncSymbol();
        ListRoot(p);
        // The callee may have changed memory, so no value read earlier may be shared past this
        // point.
        ResetDag();
        if (CcSymbol* f = CurrentFunction()) {
            f->callCount++;
            // This must come before the members are restored, because the warning names the callee
            // of the present call.
            if (plain && f->placement == 2) {
                if (Dialect().version1Pragmas)
                    WarningById(4100, 2020, g_dag.callee != nullptr ? g_dag.callee : "");
                else
                    WarningById(4100, 800);
            }
        }
        g_dag.firstArg = savedFirst;
        g_dag.callee = savedCallee;
        g_dag.calleeAddress = savedAddress;
        g_dag.argOrdinal = savedOrdinal;
        break;
    }
    case kJUMP: {
        CcNode* l = TreeToDag(t->kids[0], 0, 0);
        ListRoot(NewNode(kJUMP + kTcV, l, nullptr, nullptr));
        ResetDag();
        break;
    }
    case kLABEL: MakeLabelNode(t->sym != nullptr ? t->sym->label : 0); break;
    case kRET: ListRoot(NewNode(op, TreeToDag(t->kids[0], 0, 0), nullptr, nullptr)); break;
    default: break;
    }
    // Nodes are remembered on the tree itself, so clearing the table does not undo this. A null
    // result is not remembered, and such a tree would be walked again.
    t->node = p;
    return p;
}

// Goes further than ResetDag: the forest, the nesting depth, the call members and the routine
// flags gathered so far are dropped too.
void ResetForests() { g_dag = DagState{}; }

namespace {
void DumpNode(const CcNode* p, std::string& out) {
    if (p == nullptr) {
        out += "-";
        return;
    }
    out += OpName(p->op);
    const CcSymbol* s = p->syms[0];
    const int g = OpGeneric(p->op);
    // Relies on the comparison operators being numbered without a gap from kEQ to kNE. For these,
    // syms[0] is a jump target, printed after the operands.
    const bool labelled = g == kLABEL || (g >= kEQ && g <= kNE);
    if (s != nullptr && (g == kCNST || (p->kids[0] == nullptr && !labelled && g != kCALL))) {
        out += " ";
        out += s->asmname != nullptr && g != kCNST ? s->asmname : (s->name != nullptr ? s->name : "?");
    }
    if (p->kids[0] != nullptr || p->kids[1] != nullptr) {
        out += "(";
        DumpNode(p->kids[0], out);
        if (p->kids[1] != nullptr) {
            out += ", ";
            DumpNode(p->kids[1], out);
        }
        out += ")";
    }
    if (labelled && s != nullptr) out += std::string(g == kLABEL ? " " : " -> ") + (s->asmname != nullptr ? s->asmname : s->name);
    if (p->syms[3] != nullptr) out += std::string(" @") + p->syms[3]->asmname.get();
    // A count above 1 marks a shared node. Its operands are printed in full at each use.
    if (p->count > 1) out += "^" + std::to_string(p->count);
}
} // namespace

// Expects the null-terminated list that TakeForest returns. On a forest still linked as a ring the
// loop would not end.
std::string DumpForest(const CcNode* forest) {
    std::string out;
    for (const CcNode* p = forest; p != nullptr; p = p->link) {
        if (!out.empty()) out += "; ";
        DumpNode(p, out);
    }
    return out;
}

} // namespace kcc
