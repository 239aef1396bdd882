// From dag to trees: a forest rebuilt as the trees the code generator labels, its shared values
// held in temporaries.
#include "kcc/forest.h"

#include "kcc/keptdag.h"
#include "kcc/sym.h"
#include "kcc/types.h"
#include "dagops.h"

namespace kcc {
namespace {

// The register of a node that must be read again at each use.
CcSymbol g_reRead;

struct SplitState {
    bool keep = false;
    CcNode* first = nullptr;
    CcNode** tail = nullptr;
    const CcNode* storedWord = nullptr;  // a word read from a program-word table that its root stores
};
SplitState g_split;

void Append(CcNode* p) {
    *g_split.tail = p;
    p->link = nullptr;
    g_split.tail = &p->link;
}

bool IsAnyAddress(int op) {
    switch (OpGeneric(op)) {
    case kADDRL:
    case kADDRF:
    case kADDRZ:
    case kADDRG:
    case kADDRS:
    case kADDRC:
    case kADDRM:
    case kADDRX: return true;
    default: return false;
    }
}

// The symbol of a program-memory table object the tree reads, or null. A pointer's offset is
// not where it points: `&a[t[1]]` points into the data array however its index is read.
const CcSymbol* TableObjectRead(const CcNode* p) {
    if (p == nullptr) return nullptr;
    const int g = OpGeneric(p->op);
    if ((g == kADDRM || g == kADDRC || g == kADDRX) && p->syms[0] != nullptr) return p->syms[0];
    const bool offset = (g == kADD || g == kSUB) && OpTypeCode(p->op) == kTcP;
    for (const CcNode* k : p->kids)
        if (k != nullptr && (!offset || OpTypeCode(k->op) == kTcP))
            if (const CcSymbol* s = TableObjectRead(k)) return s;
    return nullptr;
}

CcNode* TempNode(CcNode* p) {
    CcSymbol* tmp = p->syms[2];
    if (p->count > 0) p->count--;
    if (p->count == 0) p->syms[2] = nullptr;
    int addr = kADDRL + kTcP + 2048;
    if (const CcSymbol* obj = TableObjectRead(p)) {
        const CcSymbol* table = obj->owner != nullptr ? obj->owner : obj;
        if (ContainsConstant(table->type))
            addr = kADDRM + kTcP + 2048;
        else
            addr = (table->type != nullptr && table->type->size < 256 ? kADDRC : kADDRX) + kTcP + 2048;
        if (addr != kADDRM + kTcP + 2048) {
            tmp->owner = obj->owner;
            tmp->romindex = obj->romindex;
        }
    }
    CcNode* q = NewNode(kINDIR + OpTypeCode(p->op) + 1024 * OpSize(p->op), NewNode(addr, nullptr, nullptr, tmp), nullptr, nullptr);
    q->count = 1;
    return q;
}

CcNode* AssignToTemp(CcSymbol* tmp, CcNode* value) {
    const CcSymbol* obj = TableObjectRead(value);
    const bool rom = obj != nullptr && ContainsConstant((obj->owner != nullptr ? obj->owner : obj)->type);
    CcNode* a = NewNode(kADDRL + kTcP + 2048, nullptr, nullptr, tmp);
    if (rom) a->op = static_cast<int16_t>(kADDRM + kTcP + 2048);
    CcNode* s = NewNode(kASGN + OpTypeCode(value->op) + 1024 * OpSize(value->op), a, value, IntSymbol(tmp->type != nullptr ? tmp->type->size : 0));
    s->syms[1] = IntSymbol(tmp->type != nullptr ? tmp->type->align : 1);
    return s;
}

CcSymbol* NewTemporaryFor(CcNode* p) {
    CcSymbol* tmp = TypedTemporary(kClassRegister, OpTypeCode(p->op), OpSize(p->op) > 0 ? OpSize(p->op) : 1);
    tmp->weight = 1.0f;
    tmp->defValue = p;
    CallLocal(tmp);
    return tmp;
}

// A two-byte element of a `constant' word table read at an index computed at run time: the
// instruction grammar reads one only into a variable, so one inside an expression is read into a
// temporary first.
bool IsComputedWordRead(const CcNode* p) {
    if (p == nullptr || OpGeneric(p->op) != kINDIR || OpSize(p->op) != 2) return false;
    if (OpTypeCode(p->op) != kTcI && OpTypeCode(p->op) != kTcU) return false;
    const CcNode* a = p->kids[0];
    if (a == nullptr || (OpGeneric(a->op) != kADD && OpGeneric(a->op) != kSUB) || a->kids[0] == nullptr || a->kids[1] == nullptr)
        return false;
    const bool table = OpGeneric(a->kids[0]->op) == kADDRM || OpGeneric(a->kids[1]->op) == kADDRM;
    return table && OpGeneric(a->kids[0]->op) != kCNST && OpGeneric(a->kids[1]->op) != kCNST;
}

// The word read a root stores as it stands (or converted to the other two-byte type) into a
// variable, which the grammar reads without a temporary; into an element at a computed index or
// through a pointer it is read into a temporary first, as inside an expression.
const CcNode* StoredWordRead(const CcNode* root) {
    if (OpGeneric(root->op) != kASGN || OpSize(root->op) != 2 || root->kids[1] == nullptr) return nullptr;
    if (root->kids[0] == nullptr || !IsPlainAddressOp(root->kids[0]->op)) return nullptr;
    const CcNode* v = root->kids[1];
    const int g = OpGeneric(v->op);
    if ((g == kLOAD || g == kCVI || g == kCVU) && OpSize(v->op) == 2) v = v->kids[0];
    return IsComputedWordRead(v) ? v : nullptr;
}

// A read of the temporary that holds p in place of one of p's uses; past the last, p is read by
// the temporary's store alone.
CcNode* WordTemporaryRead(CcNode* p) {
    CcSymbol* tmp = p->syms[2];
    if (--p->count <= 1) p->syms[2] = nullptr;
    CcNode* q = NewNode(kINDIR + OpTypeCode(p->op) + 2048, NewNode(kADDRL + kTcP + 2048, nullptr, nullptr, tmp), nullptr, nullptr);
    q->count = 1;
    return q;
}

// A pointer read from a program-memory table of pointers: the element's offset read from the
// table (`pt[0]`, its address the table's own) plus the target table's address. Only that form
// is shared between reads (another row's address adds a constant of its own), and the grammar
// reads through it where it is computed, not out of a temporary: each use computes it again.
bool IsTablePointerValue(const CcNode* p) {
    if (OpGeneric(p->op) != kADD || OpTypeCode(p->op) != kTcP) return false;
    auto table = [](const CcNode* k) {
        return k != nullptr && (OpGeneric(k->op) == kADDRC || OpGeneric(k->op) == kADDRX) && k->syms[0] != nullptr &&
               k->kids[0] == nullptr;
    };
    auto read = [&](const CcNode* k) { return k != nullptr && OpGeneric(k->op) == kINDIR && table(k->kids[0]); };
    return (read(p->kids[0]) && table(p->kids[1])) || (table(p->kids[0]) && read(p->kids[1]));
}

CcNode* CopyTablePointerValue(const CcNode* p) {
    auto leaf = [](const CcNode* k) { return NewNode(k->op, nullptr, nullptr, k->syms[0]); };
    auto kid = [&](const CcNode* k) {
        return OpGeneric(k->op) == kINDIR ? NewNode(k->op, leaf(k->kids[0]), nullptr, k->syms[0]) : leaf(k);
    };
    CcNode* q = NewNode(p->op, kid(p->kids[0]), kid(p->kids[1]), p->syms[0]);
    q->count = 1;
    return q;
}

CcNode* SplitDagNode(CcNode* p, bool listed) {
    if (p == nullptr) return nullptr;
    const int g = OpGeneric(p->op);
    auto visitKids = [&] {
        p->kids[0] = SplitDagNode(p->kids[0], false);
        p->kids[1] = SplitDagNode(p->kids[1], false);
    };
    if (!listed && p != g_split.storedWord && TargetHasTablePointers() && IsComputedWordRead(p)) {
        if (p->syms[2] == nullptr) {
            visitKids();
            CcSymbol* tmp = TypedTemporary(kClassAuto, OpTypeCode(p->op), 2);
            CcNode* a = NewNode(kASGN + OpTypeCode(p->op) + 2048, NewNode(kADDRL + kTcP + 2048, nullptr, nullptr, tmp), p, IntSymbol(2));
            a->syms[1] = IntSymbol(tmp->type != nullptr ? tmp->type->align : 1);
            Append(a);
            p->syms[2] = tmp;
        }
        return WordTemporaryRead(p);
    }
    if (g_split.keep && (g == kINDIR || g == kCALL)) {
        if (p->count > 1) p->flags |= kNodeShared;
        p->count = 1;
        visitKids();
        return p;
    }
    if (g == kIOCALL || g == kIOARG || g == kSCALL || g == kSARG || g == kDCALL || g == kDARG) {
        p->count = 1;
        visitKids();
        return p;
    }
    if (p->syms[2] == &g_reRead) {
        CcNode* q = NewNode(p->op, p->kids[0], nullptr, p->syms[0]);
        q->count = 1;
        return q;
    }
    if (p->syms[2] != nullptr) return TempNode(p);
    if (p->count > 1 && IsTablePointerValue(p)) return CopyTablePointerValue(p);
    const bool call = IsCall(p->op) || IsMulCall(p->op);
    if ((p->count > 1 || call) && !(call && p->count == 0)) {
        if (IsAnyAddress(p->op) || g == kCNST) {
            CcNode* q = NewNode(p->op, nullptr, nullptr, p->syms[0]);
            q->count = 1;
            return q;
        }
        if (p->op == kINDIR + kTcB) {
            CcNode* q = NewNode(p->op, p->kids[0], nullptr, nullptr);
            q->count = 1;
            q->kids[0] = SplitDagNode(q->kids[0], false);
            return q;
        }
        if (g == kINDIR && !listed && p->kids[0] != nullptr && IsPlainAddressOp(p->kids[0]->op)) {
            const CcSymbol* v = p->kids[0]->syms[0];
            if ((v != nullptr && v->sclass == kClassRegister) || p->count == 2) {
                CcNode* q = NewNode(p->op, NewNode(p->kids[0]->op, nullptr, nullptr, p->kids[0]->syms[0]), nullptr, p->syms[0]);
                q->count = 1;
                p->count--;
                return q;
            }
            CcSymbol* tmp = NewTemporaryFor(p);
            if (tmp->sclass != kClassRegister) {
                p->syms[2] = &g_reRead;
                CcNode* q = NewNode(p->op, p->kids[0], nullptr, p->syms[0]);
                q->count = 1;
                return q;
            }
            p->syms[2] = tmp;
            Append(AssignToTemp(tmp, p));
            return TempNode(p);
        }
        visitKids();
        CcSymbol* tmp = NewTemporaryFor(p);
        p->syms[2] = tmp;
        Append(AssignToTemp(tmp, p));
        if (listed) {
            if (g == kINDIR) tmp->defValue = nullptr;
            return p;
        }
        return TempNode(p);
    }
    visitKids();
    return p;
}

} // namespace

CcNode* SplitDagForest(CcNode* forest) {
    int32_t tag = 0;
    g_split.keep = MatchForestPattern(forest, &tag) != 0;
    if (g_split.keep && tag == 10) {
        CcNode* rev = nullptr;
        for (CcNode* p = forest; p != nullptr;) {
            CcNode* next = p->link;
            p->link = rev;
            rev = p;
            p = next;
        }
        forest = rev;
    }
    if (!g_split.keep)
        for (CcNode* p = forest; p != nullptr; p = p->link)
            if (IsCall(p->op) && p->kids[0] != nullptr && OpGeneric(p->kids[0]->op) == kINDIR && p->kids[0]->kids[0] != nullptr)
                g_split.keep = true;
    g_split.first = nullptr;
    g_split.tail = &g_split.first;
    for (CcNode* p = forest; p != nullptr;) {
        CcNode* next = p->link;
        const int g = OpGeneric(p->op);
        const bool computedAtUse =
            g == kINDIR || ((g == kCALL || g == kIOCALL || g == kSCALL || IsMulCall(p->op)) && p->count > 0);
        g_split.storedWord = StoredWordRead(p);
        // Fetches and used calls are computed where they are used.
        if (computedAtUse) {
            SplitDagNode(p, true);
        } else {
            CcNode* q = SplitDagNode(p, true);
            Append(q);
        }
        p = next;
    }
    return g_split.first;
}

void RedirectEquatedJumps(CcNode* forest) {
    auto final = [](CcSymbol* l) {
        while (l != nullptr && l->equatedTo != nullptr) l = l->equatedTo;
        return l;
    };
    for (CcNode* p = forest; p != nullptr; p = p->link) {
        const int g = OpGeneric(p->op);
        if (g == kJUMP && p->kids[0] != nullptr) {
            const int a = OpGeneric(p->kids[0]->op);
            if ((a == kADDRG || a == kADDRZ || a == kADDRS) && p->kids[0]->syms[0] != nullptr)
                p->kids[0]->syms[0] = final(p->kids[0]->syms[0]);
        } else if (g >= kEQ && g <= kNE && p->syms[0] != nullptr) {
            p->syms[0] = final(p->syms[0]);
        }
    }
}

} // namespace kcc
