// Typed operator trees: the typing rules of the operators and of assignment.
#include "kcc/call.h"
#include "kcc/enode.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "kcc/dialect.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/lex.h"
#include "kcc/simp.h"
#include "kcc/string.h"
#include "enodeops.h"

namespace kcc {
namespace {

CcTree* CharConst(int32_t n) { return IntegerConstantTree(n, B().charType); }

// The operator's spelling in type errors.
const char* OperatorText(int op) {
    switch (OpGeneric(op)) {
    case kASGN: return "=";
    case kINDIR: return "*";
    case kNEG: return "-";
    case kADD: return "+";
    case kSUB: return "-";
    case kLSH: return "<<";
    case kMOD: return "%";
    case kRSH: return ">>";
    case kBAND: return "&";
    case kBCOM: return "~";
    case kBOR: return "|";
    case kBXOR: return "^";
    case kDIV: return "/";
    case kMUL: return "*";
    case kEQ: return "==";
    case kGE: return ">=";
    case kGT: return ">";
    case kLE: return "<=";
    case kLT: return "<";
    case kNE: return "!=";
    case kAND: return "&&";
    case kNOT: return "!";
    case kOR: return "||";
    case kCOND: return "?:";
    default: return "";
    }
}

// The tree of a type error: the operator over its operands, typed `type`.
CcTree* Fallback(int op, CcType* type, CcTree* l, CcTree* r) {
    return MakeTree(OpGeneric(op) + Suffix(type), type, l, r);
}

// The index of a pointer is used unscaled in the `constant` memory and in ROM tables of function
// pointers: the memory the pointer's own address comes from, not what its index reads.
bool SkipsScaling(CcTree* p) {
    if (ContainsConstant(p->type)) return true;
    auto romConstant = [](const CcTree* t) {
        return OpGeneric(t->op) == kADDRM && t->sym != nullptr && ContainsConstant(t->sym->type);
    };
    if (FindAddressNode(p, romConstant) != nullptr) return true;
    auto functionTable = [](const CcTree* t) {
        if (OpGeneric(t->op) != kADDRC || !IsPointer(t->type)) return false;
        CcType* target = Unqual(t->type)->type;
        return IsPointerToFunction(target) && (target->op == kTyPointer || target->op == kTyConst);
    };
    return FindAddressNode(p, functionTable) != nullptr;
}

// A comparison operand goes to the operand type's size, as the canonical integer type of that size
// (so short and long long compare as int and long). A signed operand of an unsigned byte compare
// stays a signed byte: the compare then orders a negative value below every unsigned byte, by its
// sign. A constant that is not negative takes the unsigned type, where it means the same.
CcTree* ComparisonOperand(CcTree* e, CcType* type) {
    if (!IsIntOrUnsigned(e->type) || !IsIntOrUnsigned(type)) return ConvertTree(e, type);
    // The plain type of the comparison's size and signedness: char, int or long, the first of
    // them of that size (int is one byte on the one-bank chips, where long is two).
    bool u = IsUnsigned(type);
    if (u && type->size == 1 && !IsUnsigned(e->type) && !Dialect().version1UnsignedCompares && !(IsC(e, kTcI) && e->value.i >= 0))
        u = false;
    CcType* const candidates[][2] = {{B().charType, B().unsignedCharType},
                                     {B().intType, B().unsignedType},
                                     {B().longType, B().unsignedLongType}};
    for (CcType* const* c : candidates)
        if (c[u ? 1 : 0] != nullptr && c[u ? 1 : 0]->size == type->size) return ConvertTree(e, c[u ? 1 : 0]);
    return ConvertTree(e, type);
}

bool IsZeroConstant(const CcTree* t) {
    if (IsC(t, kTcF)) return t->value.d == 0;
    return (IsC(t, kTcI) || IsC(t, kTcU)) && t->value.i == 0;
}

// The symbol node a value directly is or loads (through conversions and sequences).
CcTree* RefersTo(CcTree* t) {
    for (int guard = 0; t != nullptr && guard < 1000; guard++) {
        int g = OpGeneric(t->op);
        if (IsSymbolAddress(t->op) && t->sym != nullptr) return t;
        if (g == kINDIR && t->kids[0] != nullptr && IsSymbolAddress(t->kids[0]->op) && t->kids[0]->sym != nullptr)
            return t->kids[0];
        if (g == kCVP || g == kCVU || g == kCVI) {
            t = t->kids[0];
        } else if (g == kRIGHT) {
            t = t->kids[1] != nullptr ? t->kids[1] : t->kids[0];
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

CcTree* FindSymbolNode(CcTree* t) {
    if (CcTree* n = RefersTo(t)) return n;
    return FindNode(t, [](const CcTree* n) { return IsSymbolAddress(n->op) && n->sym != nullptr; });
}

// The table object a pointer value points into. A value read on the way (an index taken from a
// table, as in &a[t[2] & 1]) is no place the pointer points to.
CcTree* FindRomSymbolNode(CcTree* t, int depth) {
    if (t == nullptr || depth > 1000) return nullptr;
    if (IsSymbolAddress(t->op) && t->sym != nullptr && t->sym->romindex != 0) return t;
    if (OpGeneric(t->op) == kINDIR && !IsPointer(t->type)) return nullptr;
    if (CcTree* k = FindRomSymbolNode(t->kids[0], depth + 1)) return k;
    return FindRomSymbolNode(t->kids[1], depth + 1);
}

CcTree* FindRomSymbolNode(CcTree* t) { return FindRomSymbolNode(t, 0); }

// The pointer type with another width, without touching the record that others share: the
// canonical pointer of that size (its qualifiers kept).
CcType* PointerOfSize2(CcType* t) {
    CcType* p = PointerTo(Unqual(t)->type);
    if (IsQualified(t)) {
        if (OpHasConst(t->op)) p = Qualify(kTyConst, p);
        if (OpHasVolatile(t->op)) p = Qualify(kTyVolatile, p);
    }
    return p;
}

// Step 1 of an assignment. The width of a pointer target changes only for the target symbol
// itself: it gets a type of its own, and the shared type record stays as it is (changing the
// record would change every other object of that type).
void AdjustPointerWidth(CcTree*& l, CcTree* r) {
    if (!IsPointer(l->type)) return;
    int32_t size = Unqual(l->type)->size;
    if (size == 2) return;
    CcTree* ref = FindSymbolNode(r);
    if (ref == nullptr) return;
    CcSymbol* p = ref->sym;
    bool change = (size > 2 && !NeedsExtendedAddress(p, p->type)) || (size == 1 && p->romindex == 0);
    if (!change) return;
    if (OpGeneric(l->op) != kINDIR || l->kids[0] == nullptr || !IsSymbolAddress(l->kids[0]->op)) return;
    CcSymbol* s = l->kids[0]->sym;
    if (s == nullptr || s->type != l->type) return;
    CcType* nt = PointerOfSize2(l->type);
    s->type = nt;
    CcTree* address = RetypeTree(l->kids[0], PointerTo(nt));
    l = RetypeTree(l, nt);
    l->kids[0] = address;
}

void PointerTargetWarnings(CcTree* l, CcTree* r) {
    if (!IsPointer(l->type) || !IsPointer(r->type)) return;
    auto warn = [&] { WarningById(2047, 253, "=", l->type, r->type); };
    if (l->type->op == kTyPointer && r->type->op == kTyPointer && IsPlainConst(r->type->type) &&
        !IsPlainConst(l->type->type))
        warn();
    CcType* lt = Unqual(Unqual(l->type)->type);
    CcType* rt = Unqual(Unqual(r->type)->type);
    if (IsArray(lt) && IsArray(rt)) {
        if (lt->type != rt->type || lt->size != rt->size) warn();
    } else if (IsScalar(lt) && IsScalar(rt)) {
        if (lt != rt) warn();
    } else if (IsArray(lt) && IsScalar(rt)) {
        CcTree* ref = FindSymbolNode(r);
        if (ref != nullptr && IsArray(ref->sym->type)) {
            CcType* a = Unqual(ref->sym->type);
            if (a->type != lt->type || a->size != lt->size) warn();
        }
    }
}

// The assembly name of a global's alias: the symbol's own, else "_" and its name.
const char* AliasAsmName(const CcSymbol* s) {
    if (s->scope != kLevelGlobal) return nullptr;
    return s->asmname != nullptr ? s->asmname : FormatInterned("_%s", s->name);
}

void MakePlainAddress(CcTree* a, const CcSymbol* s) {
    if (IsRomAddress(a->op)) a->op = (s->scope == kLevelLocal ? kADDRL : kADDRG) + OpTypeCode(a->op);
}

void TrackPointerTarget(CcTree* l, CcTree*& r, CcType*& T) {
    CcSymbol* s = l->sym;
    CcTree* found = RefersTo(r);
    if (found == nullptr || found->sym->romindex == 0) {
        if (CcTree* rom = FindRomSymbolNode(r)) found = rom;
    }
    CcSymbol* p = found != nullptr ? found->sym : nullptr;
    CcSymbol* ident = LookupSymbol(s->name, Tables().identifiers);
    if (ident == nullptr) ident = s;
    if (p == nullptr || p->romindex == 0) {
        ident->owner = p;
        ident->romindex = 0;
        l->sym = FindOrMakeAlias(s, p, 0, AliasAsmName(s));
        MakePlainAddress(l, s);
        return;
    }
    CcType* pt = Unqual(p->type);
    if (pt->op == kTyArray && IsPointer(pt->type)) {
        CcType* target = Unqual(Unqual(pt->type)->type);
        CcType* sTarget = IsPointer(T) ? Unqual(Unqual(T)->type) : nullptr;
        bool matches = target != nullptr && sTarget != nullptr &&
                       (target->op == kTyFunction ? sTarget->op == kTyFunction : sTarget->op == kTyPointer);
        if (!matches) ErrorById(4058, 759, s->name, p->name);
    }
    CcSymbol* root = p->owner != nullptr ? p->owner : p;
    if (ident->Has(kSymReadAsDataPointer) || s->Has(kSymReadAsDataPointer)) ErrorById(6014, 1014, s->name, root->name);
    // Reads go through the table of the last assignment in the source, whatever ran before them.
    const CcSymbol* table = TableOf(root);
    const CcSymbol* before = ident->owner != nullptr ? ident->owner : s->owner;
    if (before != nullptr && before->romindex != 0 && TableOf(before) != table)
        ErrorById(6016, 1016, s->name, TableOf(before)->name, table->name);
    else if (CcTree* other = FindNode(r, [&](const CcTree* t) {
                 return IsRomAddress(t->op) && t->sym != nullptr && t->sym->romindex != 0 && TableOf(t->sym) != table;
             }))
        ErrorById(6016, 1016, s->name, table->name, TableOf(other->sym)->name);
    // The pointer gets a type record of its own (its symbol in the record), so the new width
    // changes no other object's type.
    CcType* old = s->type;
    CcType* nt = IsPointer(old) ? ResizedType(Unqual(old), NeedsExtendedAddress(p, p->type) ? 3 : 1, s) : old;
    // A table pointer is read with a direct operand (its offset goes to the table call in A):
    // a file-scope one is placed in RAM bank 0, where that operand reaches it.
    for (CcSymbol* v : {s, ident})
        if (v->scope == kLevelGlobal && v->address < 0 && v->sclass != kClassExtern) v->bank = 0;
    s->type = nt;
    if (s->owner == nullptr) {
        s->romindex = root->romindex;
        s->owner = root;
        l->sym = FindOrMakeAlias(s, p, p->romindex, AliasAsmName(s));
        found->sym = p;
    } else if (s == p) {
        MakePlainAddress(found, s);
    } else {
        ident->owner = root;
        ident->romindex = root->romindex;
        l->sym = FindOrMakeAlias(s, p, p->romindex, AliasAsmName(s));
    }
    MakePlainAddress(l, s);
    // After the found node's changes: a retyped value is a copy of its root.
    if (r->type == old) r = RetypeTree(r, nt);
    if (T == old) T = nt;
}

} // namespace

// ---- common types and constants ----

CcType* ArithmeticResultType(CcType* a, CcType* b) {
    const CcBasicTypes& t = B();
    auto either = [&](CcType* x) { return a == x || b == x; };
    if (either(t.longDoubleType)) return t.longDoubleType;
    if (either(t.doubleType)) return t.doubleType;
    if (either(t.floatType)) return t.floatType;
    if (either(t.unsignedLongType)) return t.unsignedLongType;
    if ((a == t.longType && b == t.unsignedType) || (a == t.unsignedType && b == t.longType))
        return t.longType->size > t.unsignedType->size ? t.longType : t.unsignedLongType;
    if (either(t.longType)) return t.longType;
    if (either(t.unsignedType)) return t.unsignedType;
    if (either(t.intType)) return t.intType;
    if (either(t.unsignedCharType)) return t.unsignedCharType;
    if (either(t.charType)) return t.charType;
    if (either(t.bitType)) return t.bitType;
    return t.intType;
}

CcType* BitwiseResultType(CcType* a, CcType* b) {
    if (a == b) return a;
    const CcBasicTypes& t = B();
    for (CcType* x : {t.longDoubleType, t.doubleType, t.floatType, t.longType, t.unsignedLongType, t.intType,
                      t.unsignedType, t.charType, t.unsignedCharType, t.bitType})
        if (a == x || b == x) return x;
    return t.intType;
}

CcTree* ConstantTree(CcType* type, CcValue value) {
    CcTree* p = MakeTree(kCNST + Suffix(type), type, nullptr, nullptr);
    const CcType* u = Unqual(type);
    switch (u != nullptr ? u->op : 0) {
    case kTyFloat: p->value.d = value.d; break;
    case kTyInt:
        if (u->size == 1 || u->size == 2)
            p->value.i = static_cast<int16_t>(static_cast<uint16_t>(value.u() & 0xFFFF));
        else
            p->value.i = value.i;
        break;
    case kTyUnsigned:
        p->value.i = u->size < 4 ? static_cast<int32_t>(value.u() & ((uint32_t{1} << (8 * u->size)) - 1)) : value.i;
        break;
    case kTyPointer:
        p->value.i = value.i;
        p->value.p = value.p;
        break;
    default: break;  // the bit type and the others keep no value
    }
    return p;
}

CcTree* IntegerConstantTree(int32_t value, CcType* type) {
    if (IsArray(type)) type = PointerTo(Unqual(type)->type);
    CcValue v;
    v.i = value;
    return ConstantTree(type, v);
}

bool IsNullPointer(const CcTree* p) {
    if (!IsConst(p)) return false;
    if (IsIntOrUnsigned(p->type)) return p->value.i == 0;
    return IsVoidPointer(p->type) && p->value.i == 0;
}

bool ArePointersCompatible(CcType* a, CcType* b) {
    if (!IsPointer(a) || !IsPointer(b)) return false;
    CcType* ta = Unqual(a)->type;
    CcType* tb = Unqual(b)->type;
    if (IsFunction(ta) || IsFunction(tb)) return false;
    return EqualTypes(Unqual(ta), Unqual(tb), false);
}

void ReportTypeError(int op, CcTree* l, CcTree* r) {
    if (r != nullptr)
        ErrorById(2047, 253, OperatorText(op), l->type, r->type);
    else
        ErrorById(2048, 254, OperatorText(op), l->type);
}

// ---- the builders ----

CcTree* BuildAddition(int op, CcTree* l, CcTree* r) {
    if (IsArith(l->type) && IsArith(r->type)) {
        CcType* ty = ArithmeticResultType(l->type, r->type);
        return SimplifyTree(op, ty, ConvertTree(l, ty), ConvertTree(r, ty));
    }
    if (IsPointer(l->type) && IsIntOrUnsigned(r->type)) std::swap(l, r);
    if (IsPointer(r->type) && !IsFunction(Unqual(r->type)->type) && IsIntOrUnsigned(l->type)) {
        CcType* ty = Unqual(r->type);
        int32_t n = ty->type->size;
        if (n == 0) ErrorById(2043, 249, ty->type);
        if (IsC(l, kTcI) && l->value.i >= 128 && l->value.i <= 255)
            l = ConvertTree(l, B().unsignedCharType);
        else
            l = ConvertTree(l, Promote(l->type));
        if (n > 1 && !SkipsScaling(r) && !IsZeroConstant(l))
            l = BuildMultiplicative(kMUL, IntegerConstantTree(n, B().unsignedType), l);
        return SimplifyTree(kADD + kTcP, ty, l, r);
    }
    ReportTypeError(op, l, r);
    return Fallback(op, B().intType, l, r);
}

CcTree* BuildSubtraction(int op, CcTree* l, CcTree* r) {
    if (IsArith(l->type) && IsArith(r->type)) {
        CcType* ty = ArithmeticResultType(l->type, r->type);
        return SimplifyTree(op, ty, ConvertTree(l, ty), ConvertTree(r, ty));
    }
    if (IsPointer(l->type) && !IsFunction(Unqual(l->type)->type) && IsIntOrUnsigned(r->type)) {
        CcType* ty = Unqual(l->type);
        int32_t n = ty->type->size;
        if (n == 0) ErrorById(2043, 249, ty->type);
        r = ConvertTree(r, Promote(r->type));
        if (n > 1 && !SkipsScaling(l)) r = BuildMultiplicative(kMUL, CharConst(n), r);
        return SimplifyTree(kSUB + kTcP, ty, l, r);
    }
    if (ArePointersCompatible(l->type, r->type)) {
        CcType* ty = Unqual(l->type);
        int32_t n = Unqual(ty->type)->size;
        if (n == 0) ErrorById(2043, 249, ty->type);
        CcType* psu = B().pointerSizedUnsigned;
        CcTree* d = SimplifyTree(kSUB, psu, ConvertTree(l, psu), ConvertTree(r, psu));
        if (n == 1) return d;
        return SimplifyTree(kDIV, B().intType, ConvertTree(d, B().intType), IntegerConstantTree(n, B().intType));
    }
    ReportTypeError(op, l, r);
    return Fallback(op, B().intType, l, r);
}

CcTree* BuildMultiplicative(int op, CcTree* l, CcTree* r) {
    if (IsArith(l->type) && IsArith(r->type)) {
        CcType* ty = ArithmeticResultType(l->type, r->type);
        l = ConvertTree(l, ty);
        r = ConvertTree(r, ty);
        if (OpGeneric(op) == kDIV && IsZeroConstant(r)) ErrorById(2142, 444);
        return SimplifyTree(op, ty, l, r);
    }
    ReportTypeError(op, l, r);
    return Fallback(op, B().intType, l, r);
}

CcTree* BuildBitwise(int op, CcTree* l, CcTree* r) {
    auto integral = [](const CcType* t) { return IsIntOrUnsigned(t) || IsBitType(t); };
    if (integral(l->type) && integral(r->type)) {
        CcType* ty = ArithmeticResultType(l->type, r->type);
        // A negative constant of &, | or ^ stands for its bits (`reg &= ~0x04;` clears one): when
        // the type holds them all it is no overflow.
        auto operand = [&](CcTree* t) {
            const int g = OpGeneric(op);
            bool pattern = (g == kBAND || g == kBOR || g == kBXOR) && IsC(t, kTcI) && t->value.i < 0 && ty->size < 4 &&
                           t->value.i >= -(int64_t{1} << (8 * ty->size - 1));
            return pattern ? ConvertQuietly(t, ty) : ConvertTree(t, ty);
        };
        return SimplifyTree(op, ty, operand(l), operand(r));
    }
    auto numeric = [](const CcType* t) { return IsIntOrUnsigned(t) || IsFloat(t); };
    if (OpGeneric(op) == kMOD && ((IsFloat(l->type) && numeric(r->type)) || (IsFloat(r->type) && numeric(l->type)))) {
        CcType* ty = ArithmeticResultType(l->type, r->type);
        return SimplifyTree(op, ty, ConvertTree(l, ty), ConvertTree(r, ty));
    }
    ReportTypeError(op, l, r);
    return Fallback(op, B().charType, l, r);
}

CcTree* BuildShift(int op, CcTree* l, CcTree* r) {
    if (IsIntOrUnsigned(l->type) && IsIntOrUnsigned(r->type)) {
        CcType* ty = Promote(l->type);
        return SimplifyTree(op, ty, ConvertTree(l, ty), ConvertTree(r, B().charType));
    }
    ReportTypeError(op, l, r);
    return Fallback(op, B().intType, l, r);
}

CcTree* BuildRelational(int op, CcTree* l, CcTree* r) {
    CcType* ty;
    if (IsArith(l->type) && IsArith(r->type)) {
        ty = ArithmeticResultType(l->type, r->type);
        l = ComparisonOperand(l, ty);
        r = ComparisonOperand(r, ty);
    } else if (ArePointersCompatible(l->type, r->type)) {
        ty = B().pointerSizedUnsigned;
        l = ConvertTree(l, ty);
        r = ConvertTree(r, ty);
    } else {
        ReportTypeError(op, l, r);
        ty = B().unsignedType;
    }
    return SimplifyTree(OpGeneric(op) + Suffix(ty), B().charType, l, r);
}

CcTree* BuildEquality(int op, CcTree* l, CcTree* r) {
    auto fits = [](CcTree* a, CcTree* b) {
        if (!IsPointer(a->type)) return false;
        CcType* at = Unqual(a->type)->type;
        if (IsNullPointer(b)) return true;
        if (!IsFunction(at) && IsVoidPointer(b->type)) return true;
        return IsPointer(b->type) && EqualTypes(Unqual(at), Unqual(Unqual(b->type)->type), true);
    };
    if (fits(l, r) || fits(r, l)) {
        CcType* ty = B().pointerSizedUnsigned;
        return SimplifyTree(OpGeneric(op) + Suffix(ty), B().intType, ConvertTree(l, ty), ConvertTree(r, ty));
    }
    return BuildRelational(op, l, r);
}

CcTree* BuildLogical(int op, CcTree* l, CcTree* r) {
    if (!IsScalar(l->type) || !IsScalar(r->type)) {
        ReportTypeError(op, l, r);
        return MakeTree(OpGeneric(op), B().charType, l, r);
    }
    return SimplifyTree(OpGeneric(op), B().charType, TruthValue(l), TruthValue(r));
}

CcTree* BuildConditional(CcTree* e, CcTree* l, CcTree* r) {
    CcType* xt = l->type;
    CcType* yt = r->type;
    CcType* ty;
    if (IsArith(xt) && IsArith(yt)) {
        ty = ArithmeticResultType(xt, yt);
    } else if (EqualTypes(xt, yt, true)) {
        ty = Unqual(xt);
    } else if (IsPointer(xt) && IsNullPointer(r)) {
        ty = xt;
    } else if (IsNullPointer(l) && IsPointer(yt)) {
        ty = yt;
    } else if ((IsPointer(xt) && !IsFunction(Unqual(xt)->type) && IsVoidPointer(yt)) ||
               (IsPointer(yt) && !IsFunction(Unqual(yt)->type) && IsVoidPointer(xt))) {
        ty = B().voidPointerType;
    } else if (IsPointer(xt) && IsPointer(yt) && EqualTypes(Unqual(Unqual(xt)->type), Unqual(Unqual(yt)->type), true)) {
        ty = xt;
    } else {
        ReportTypeError(kCOND, l, r);
        return IntegerConstantTree(0, B().intType);
    }
    if (IsPointer(ty)) {
        CcType* target = Unqual(Unqual(ty)->type);
        auto pointsTo = [](CcType* t, bool (*q)(const CcType*)) { return IsPointer(t) && q(Unqual(t)->type); };
        if (pointsTo(xt, IsConstLike) || pointsTo(yt, IsConstLike)) target = Qualify(kTyConst, target);
        if (pointsTo(xt, IsVolatileQ) || pointsTo(yt, IsVolatileQ)) target = Qualify(kTyVolatile, target);
        ty = PointerTo(target);
    }
    if (IsC(e, kTcF)) return ConvertTree(e->value.d != 0 ? l : r, ty);
    if (IsC(e, kTcI) || IsC(e, kTcU) || IsC(e, kTcP)) return ConvertTree(e->value.i != 0 ? l : r, ty);
    CcSymbol* t1 = nullptr;
    if (!IsVoid(ty) && ty->size > 0) {
        t1 = GeneratedSymbol(kClassRegister, Unqual(ty), Level());
        l = AssignToSymbol(t1, l);
        r = AssignToSymbol(t1, r);
    }
    CcTree* p = MakeTree(kCOND, ty, TruthValue(e), MakeTree(kRIGHT, ty, RootTree(l), RootTree(r)));
    p->sym = t1;
    return p;
}

CcType* AssignableType(CcType* target, CcTree* e) {
    CcType* x = Unqual(target);
    if (IsEnum(x)) x = Unqual(x)->type;
    CcType* y = Unqual(e->type);
    if (x == nullptr || y == nullptr || x->size == 0 || y->size == 0) return nullptr;
    if (x->op == kTyBit) return x;
    if ((IsArith(x) && IsArith(y)) || (IsStructOrUnion(x) && x == y)) {
        if (x->op >= 3 && y->op == kTyFloat && IsArith(x)) WarningById(5009, 909);
        return x;
    }
    if (IsPointer(x) && IsNullPointer(e)) return x;
    if (IsPointer(x) && IsPointer(y)) return x;
    return nullptr;
}

bool IsGlobalSymbolRead(const CcTree* t) {
    return t != nullptr && OpGeneric(t->op) == kINDIR && t->kids[0] != nullptr && t->kids[0]->sym != nullptr &&
           t->kids[0]->sym->scope == kLevelGlobal;
}

// A value that points into a constant table in its own width (1 or 3 bytes) assigned to a pointer
// of another width: the assignment gives the target that width (TrackPointerTarget), so the value
// keeps its bytes instead of going through a conversion between the widths. A plain copy of a
// near one from or into a global is left to the conversion: it would read the global wrongly.
bool IsRomPointerValue(const CcTree* l, const CcType* T, CcTree* r) {
    if (!IsPointer(T) || !IsPointer(r->type)) return false;
    const int32_t from = Unqual(r->type)->size, to = Unqual(T)->size;
    if (from == to || (from != 1 && from != 3) || FindRomSymbolNode(r) == nullptr) return false;
    return !(from == 1 && OpGeneric(r->op) == kINDIR && (IsGlobalSymbolRead(r) || IsGlobalSymbolRead(l)));
}

// A copy of a near pointer variable that points into a constant table: the value is the
// variable's byte in data memory. Its address names the variable by its table (the form for a
// read through it), which a copy would take for a pointer stored in the table and read the table
// at the variable's place instead. The copy is the variable's plain byte moved: its address
// becomes the plain one, and the conversions between the same-width pointers go.
CcTree* NearTablePointerCopy(CcTree* r, const CcType* T) {
    if (!IsPointer(T) || Unqual(T)->size != 1) return nullptr;
    CcTree* v = r;
    for (int guard = 0; v != nullptr && guard < 8 && (OpGeneric(v->op) == kCVP || OpGeneric(v->op) == kCVU); guard++) {
        if (v->type == nullptr || Unqual(v->type)->size != 1) return nullptr;
        v = v->kids[0];
    }
    if (v == nullptr || v->op != kINDIR + kTcP || v->type == nullptr || !IsPointer(v->type) || Unqual(v->type)->size != 1)
        return nullptr;
    CcTree* a = v->kids[0];
    // A pointer that is itself constant may be the table's own object: left as it is.
    if (a == nullptr || !IsRomAddress(a->op) || a->sym == nullptr || a->sym->type == nullptr || !IsPointer(a->sym->type) ||
        a->sym->romindex == 0 || (IsQualified(a->sym->type) && OpHasConst(a->sym->type->op)))
        return nullptr;
    MakePlainAddress(a, a->sym);
    return MakeTree(kINDIR + kTcU, B().unsignedCharType, a, nullptr);
}

CcTree* BuildAssignment(int op, CcTree* l, CcTree* r) {
    r = Decay(r);
    AdjustPointerWidth(l, r);
    PointerTargetWarnings(l, r);
    CcType* T = AssignableType(l->type, r);
    if (T == nullptr) {
        ReportTypeError(kASGN, l, r);
        if (IsVoid(r->type)) r = RetypeTree(r, B().intType);
        T = r->type;
    } else if (OpGeneric(r->op) == kADDRX || IsRomPointerValue(l, T, r)) {
        r = RetypeTree(r, T);
    } else {
        r = ConvertTree(r, T);
    }
    bool field = OpGeneric(l->op) == kFIELD;
    if (!field) l = LvalueTree(l);
    CcType* c = field ? l->type : (IsPointer(l->type) ? Unqual(l->type)->type : l->type);
    const bool version1 = Dialect().version1Expressions;
    if (IsConstLike(c) || (IsStructOrUnion(c) && Unqual(c)->sym != nullptr && Unqual(c)->sym->hasConstMembers)) {
        if (version1 && IsSymbolAddress(l->op) && l->sym != nullptr && !l->sym->Has(kSymComputed) && !l->sym->Has(kSymGenerated))
            ErrorById(2044, 250, l->sym->name);
        else
            ErrorById(2045, 251);
    }
    if (!version1 && l->op == kINDIR + kTcP && l->kids[0] != nullptr &&
        (OpGeneric(l->kids[0]->op) == kADDRC || OpGeneric(l->kids[0]->op) == kADDRX) && l->kids[0]->sym != nullptr)
        ErrorById(2044, 250, l->kids[0]->sym->name);
    if (field && l->field != nullptr) {
        const CcField* f = l->field;
        int32_t n = 8 * f->type->size - f->width;
        if (n > 0) {
            if (IsUnsigned(f->type)) {
                CcValue mask;
                mask.i = static_cast<int32_t>((uint32_t{1} << f->width) - 1);
                r = BuildBitwise(kBAND, r, ConstantTree(r->type, mask));
            } else if (IsC(r, kTcI) && IsIntOrUnsigned(r->type)) {
                uint32_t v = r->value.u();
                if (f->width > 0 && f->width < 32 && (v & (uint32_t{1} << (f->width - 1))) != 0)
                    v |= ~((uint32_t{1} << f->width) - 1);
                CcValue sv;
                sv.i = static_cast<int32_t>(v);
                r = ConstantTree(r->type, sv);
            } else {
                r = BuildShift(kRSH, BuildShift(kLSH, r, CharConst(n)), CharConst(n));
            }
        }
    }
    if (IsStructOrUnion(T) && IsSymbolAddress(l->op) && l->sym != nullptr && IsStructCallResult(r))
        return MakeTree(kRIGHT, T, MakeTree(kCALL + kTcB, T, r->kids[0]->kids[0], l), IdentifierTree(l->sym));
    // kcc1a and kcc1c read a constant table by its index alone: a pointer holds a data address.
    if (!TargetHasTablePointers() && IsPointer(T) && !IsPointerToFunction(T))
        if (CcTree* rom = FindAddressNode(r, [](const CcTree* t) { return IsRomAddress(t->op) && t->sym != nullptr; }))
            ErrorById(6018, 1018, TableOf(rom->sym)->name);
    if (TargetHasTablePointers() && IsPointer(T) && IsSymbolAddress(l->op) && l->sym != nullptr &&
        !l->sym->Has(kSymComputed) && l->sym->scope != kLevelParam && OpGeneric(r->op) != kCNST)
        TrackPointerTarget(l, r, T);
    // Its value, where one is used, is the target read back as the table pointer it now is.
    if (CcTree* byte = NearTablePointerCopy(r, T))
        return MakeTree(kRIGHT, T, MakeTree(kASGN + kTcU, T, l, byte), IdentifierTree(l->sym));
    return MakeTree(OpGeneric(op) + Suffix(T), T, l, r);
}

CcTree* AddressOf(CcTree* p) {
    CcTree* q = p;
    for (int guard = 0; q != nullptr && guard < 10000; guard++) {
        switch (OpGeneric(q->op)) {
        case kRIGHT:
            if (q->kids[0] == nullptr && q->kids[1] == nullptr) break;
            q = q->kids[1] != nullptr ? q->kids[1] : q->kids[0];
            continue;
        case kASGN: q = q->kids[1]; continue;
        case kCOND: {
            CcSymbol* t1 = q->sym;
            if (t1 == nullptr) break;  // a conditional without result: nothing to address
            q->sym = nullptr;
            q = IdentifierTree(t1);
            [[fallthrough]];
        }
        case kINDIR: {
            if (OpGeneric(q->op) != kINDIR) break;
            if (p == q) return q->kids[0];
            CcTree* a = q->kids[0];
            return MakeTree(kRIGHT, a->type, RootTree(p), a);
        }
        default: break;
        }
        break;
    }
    ErrorById(2046, 252);
    return ValueOf(p);
}

CcTree* AssignToSymbol(CcSymbol* p, CcTree* e) {
    if (IsArray(p->type))
        return MakeTree(kASGN + kTcB, p->type, IdentifierTree(p), MakeTree(kINDIR + kTcB, e->type, e, nullptr));
    CcType* saved = p->type;
    p->type = Unqual(p->type);
    CcTree* t;
    CcSymbol* tag = IsStructOrUnion(p->type) ? p->type->sym : nullptr;
    if (tag != nullptr && tag->hasConstMembers) {
        tag->hasConstMembers = false;
        t = BuildAssignment(kASGN, IdentifierTree(p), e);
        tag->hasConstMembers = true;
    } else {
        t = BuildAssignment(kASGN, IdentifierTree(p), e);
    }
    p->type = saved;
    return t;
}

// ---- the operator table ----

int PrecedenceOf(int token) {
    switch (token) {
    case kTokComma: return 1;
    case kTokAssign: return 2;
    case kTokOrOr: return 4;
    case kTokAndAnd: return 5;
    case kTokOr: return 6;
    case kTokXor: return 7;
    case kTokAnd: return 8;
    case kTokEql:
    case kTokNeq: return 9;
    case kTokLt:
    case kTokGt:
    case kTokLeq:
    case kTokGeq: return 10;
    case kTokLShift:
    case kTokRShift: return 11;
    case kTokPlus:
    case kTokMinus: return 12;
    case kTokStar:
    case kTokSlash:
    case kTokMod: return 13;
    default: return 0;
    }
}

int TreeOperatorOf(int token) {
    switch (token) {
    case kTokAssign: return kASGN;
    case kTokOrOr: return kOR;
    case kTokAndAnd: return kAND;
    case kTokOr: return kBOR;
    case kTokXor: return kBXOR;
    case kTokAnd: return kBAND;
    case kTokEql: return kEQ;
    case kTokNeq: return kNE;
    case kTokLt: return kLT;
    case kTokGt: return kGT;
    case kTokLeq: return kLE;
    case kTokGeq: return kGE;
    case kTokLShift: return kLSH;
    case kTokRShift: return kRSH;
    case kTokPlus:
    case kTokIncr: return kADD;
    case kTokMinus:
    case kTokDecr: return kSUB;
    case kTokStar: return kMUL;
    case kTokSlash: return kDIV;
    case kTokMod: return kMOD;
    case kTokTilde: return kBCOM;
    default: return 0;
    }
}

OperatorBuilder BuilderOf(int token) {
    switch (token) {
    case kTokAssign: return BuildAssignment;
    case kTokOrOr:
    case kTokAndAnd: return BuildLogical;
    case kTokOr:
    case kTokXor:
    case kTokAnd:
    case kTokMod: return BuildBitwise;
    case kTokEql:
    case kTokNeq: return BuildEquality;
    case kTokLt:
    case kTokGt:
    case kTokLeq:
    case kTokGeq: return BuildRelational;
    case kTokLShift:
    case kTokRShift: return BuildShift;
    case kTokPlus:
    case kTokIncr: return BuildAddition;
    case kTokMinus:
    case kTokDecr: return BuildSubtraction;
    case kTokStar:
    case kTokSlash: return BuildMultiplicative;
    default: return nullptr;
    }
}

} // namespace kcc
