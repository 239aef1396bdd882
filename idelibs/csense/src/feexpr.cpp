/*
 * Types, checks and folds C expressions from the operands up. A caller passes operand SemVals and
 * gets back a type, flags (constant, lvalue, bit-field, function designator), a source span and,
 * for a constant, a value. Errors are reported at the operand's or operator's span, and the result
 * then mostly falls back to int so the enclosing expression can still be checked. Compound
 * assignment and ++/-- are built from the plain operators followed by AssignExpr. Identifiers are
 * resolved against the front end's shared scope tables, and undeclared ones are entered there.
 * Argument lists live in one shared store until ReleaseExpressions.
 */
#include "feexpr.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "fedecls.h"
#include "fesymbols.h"
#include "fetokens.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

// A deque keeps the address of a list stable while further lists are appended. That matters for
// nested calls such as f(g(1), 2), where a second list can be opened while a pointer to the first
// is still held.
std::deque<std::vector<SemVal>> gArgumentLists;

// A value without a type reads as int, so the checks below can use the result without a null test.
TypeRec* TypeOf(const SemVal& v) { return v.type ? v.type : Basic().intType; }

// The kind with outer qualifiers looked through, so const int gives TK_INT. A null type gives 0,
// which matches none of the kind predicates.
int KindOf(TypeRec* t) {
    t = Unqualified(t);
    return t ? t->kind : 0;
}

// Enumerations do not count as arithmetic here. Code that produces a value of enumeration type
// therefore converts it with EnumBase first, or the operand would be refused by the operators.
bool IsArith(TypeRec* t) {
    int k = KindOf(t);
    return k == TK_FLOAT || k == TK_INT || k == TK_UNSIGNED;
}
bool IsInteger(TypeRec* t) {
    int k = KindOf(t);
    return k == TK_INT || k == TK_UNSIGNED;
}
bool IsPointer(TypeRec* t) { return KindOf(t) == TK_POINTER; }
bool IsScalar(TypeRec* t) { return IsArith(t) || IsPointer(t); }
// The pointed-to type with its own qualifiers still on it, which QualifiersOf relies on; null when
// t is not a pointer.
TypeRec* Pointee(TypeRec* t) { return IsPointer(t) ? Unqualified(t)->type : nullptr; }
bool IsConst(const SemVal& v) { return v.expr & EX_CONST; }
// The integer type an enumeration stands for.
TypeRec* EnumBase(TypeRec* t) {
    // Accepts a qualified enumeration but returns the base without those qualifiers; a caller that
    // needs them adds them back, as CastExpr does. An enumeration without a recorded base gives
    // int.
    TypeRec* u = Unqualified(t);
    return u && u->kind == TK_ENUM && u->type ? u->type : Basic().intType;
}

// A span never grows across lines: the result keeps the earlier line's span.
SourceSpan MergeSpans(const SourceSpan& a, const SourceSpan& b) {
    if (!a.start.line) return b;
    if (!b.start.line) return a;
    if (b.start.line == a.start.line) {
        // On one line the columns are widened to cover both: columns 5 to 9 and 3 to 4 give 3 to
        // 9. Everything else comes from b.
        SourceSpan out = b;
        out.start.column = std::min(a.start.column, b.start.column);
        out.end.column = std::max(a.end.column, b.end.column);
        return out;
    }
    return static_cast<unsigned>(a.start.line) < static_cast<unsigned>(b.start.line) ? a : b;
}

std::string Text(TypeRec* t) { return TypeToText(t, ""); }

// Reads a constant by its own type. An unsigned value is stored as a signed 32-bit pattern, so a
// stored -1 has to pass through uint32_t to read as 4294967295.0 and not as -1.0.
double AsDouble(const SemVal& v) {
    switch (KindOf(TypeOf(v))) {
    case TK_UNSIGNED: return static_cast<double>(static_cast<uint32_t>(v.value.i));
    case TK_FLOAT: return v.value.d;
    default: return v.value.i;
    }
}
// A floating value truncated toward zero; one beyond the 64-bit range (or not a number) gives 0.
int64_t Truncate(double d) { return d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : 0; }
// A floating value goes through 64 bits because converting a negative double straight to an
// unsigned type is undefined in C++. This way -1.5 truncates to -1 and wraps to 4294967295.
uint32_t AsUnsigned(const SemVal& v) {
    if (KindOf(TypeOf(v)) == TK_FLOAT) return static_cast<uint32_t>(Truncate(v.value.d));
    return static_cast<uint32_t>(v.value.i);
}
// The same path as AsUnsigned, then reinterpreted as signed: 3000000000.0 becomes -1294967296 by
// wrapping, with no out-of-range conversion from double.
int32_t AsInt(const SemVal& v) {
    if (KindOf(TypeOf(v)) == TK_FLOAT) return static_cast<int32_t>(static_cast<uint32_t>(Truncate(v.value.d)));
    return v.value.i;
}
bool IsZero(const SemVal& v) { return KindOf(TypeOf(v)) == TK_FLOAT ? v.value.d == 0 : v.value.i == 0; }

// Integer constants of either signedness are stored as one 32-bit pattern in value.i; the type
// decides later whether AsInt or AsUnsigned reads it.
void SetInt(SemVal& r, uint32_t v) { r.value.i = static_cast<int32_t>(v); }

// Either an integer constant 0 or a constant pointer to void whose value is 0. The cast form
// (void*)0 qualifies because CastExpr leaves the constant flag and the value in place.
bool IsNullPointerConstant(const SemVal& v) {
    if (!IsConst(v)) return false;
    TypeRec* t = TypeOf(v);
    if (IsInteger(t)) return v.value.i == 0;
    TypeRec* p = Pointee(t);
    return p && Unqualified(p)->kind == TK_VOID && v.value.i == 0;
}

// Whether two pointers may be ordered or subtracted. Qualifiers of the pointed-to types are
// ignored, so const char* goes with char*, while a pointer to a function is compatible with
// nothing.
bool CompatiblePointers(TypeRec* a, TypeRec* b) {
    TypeRec *pa = Pointee(a), *pb = Pointee(b);
    if (!pa || !pb || KindOf(pa) == TK_FUNCTION || KindOf(pb) == TK_FUNCTION) return false;
    return TypesEqual(Unqualified(pa), Unqualified(pb), false);
}

// Bit 1 stands for const and bit 2 for volatile, read from the outermost level of the type.
// Callers find lost qualifiers with a & ~b: source const volatile (3) into target const (1) leaves
// 2, so volatile would be lost.
int QualifiersOf(TypeRec* t) {
    int k = t ? t->kind : 0;
    return (k == TK_CONST || k == TK_CONST_VOLATILE ? 1 : 0) | (k == TK_VOLATILE || k == TK_CONST_VOLATILE ? 2 : 0);
}

TypeRec* AddQualifiers(TypeRec* t, int q) {
    if (q & 1) t = Qualify(TK_CONST, t);
    if (q & 2) t = Qualify(TK_VOLATILE, t);
    return t;
}

// An assignment target as the checks want it: no outer qualifiers, and an enumeration replaced by
// its integer type. Writing to a const object is therefore not noticed through this type;
// AssignExpr tests for it separately.
TypeRec* StripTarget(TypeRec* t) {
    t = Unqualified(Unqualified(t));
    if (t && t->kind == TK_ENUM) t = EnumBase(t);
    return t;
}

// Sets type, flags and span but leaves r.value alone, so callers store the value themselves. The
// flags are replaced as a whole, which is why lvalue and bit-field flags are set after this call.
void Result(SemVal& r, TypeRec* type, bool constant, const SourceSpan& span) {
    r.type = type;
    r.expr = constant ? EX_CONST : 0;
    r.span = span;
}

// Dialect 3 finds members through unnamed struct and union members too.
FieldRec* FindField(FieldRec* first, const char* name) {
    // The search is depth first in declaration order. Names are compared by address, so both sides
    // must come from the same stored strings.
    bool deep = CurrentDialect() == 3;
    for (FieldRec* f = first; f; f = f->link) {
        if (f->name == name) return f;
        // An unnamed member carries a name that starts with a digit from 1 to 9, which no C
        // identifier can have. Members with ordinary names are not searched inside, since their
        // fields need the member's name in front.
        if (!deep || !f->name || f->name[0] < '1' || f->name[0] > '9') continue;
        TypeRec* t = Unqualified(f->type);
        if (t && (t->kind == TK_STRUCT || t->kind == TK_UNION) && t->sym)
            if (FieldRec* inner = FindField(t->sym->fields, name)) return inner;
    }
    return nullptr;
}

// A built-in function name and the name that replaces it in dialect 3, null when there is no
// replacement.
struct BuiltinName {
    const char* name;
    const char* v3;
};
constexpr BuiltinName kBuiltins[] = {
    {"_clrwdt", "GCC_CLRWDT"}, {"_clrwdt1", "GCC_CLRWDT1"}, {"_clrwdt2", "GCC_CLRWDT2"}, {"_halt", "GCC_HALT"},
    {"_nop", "GCC_NOP"}, {"_rr", "GCC_RR"}, {"_rrc", "GCC_RRC"}, {"_lrr", nullptr}, {"_lrrc", nullptr},
    {"_rl", "GCC_RL"}, {"_rlc", "GCC_RLC"}, {"_lrl", nullptr}, {"_lrlc", nullptr}, {"_swap", "GCC_SWAP"},
    {"_delay", "GCC_DELAY"},
};

// Reports a call to one of the listed names, quoting its replacement if there is one. True means
// the name was handled here, and IdentifierExpr then makes no external entry for it.
bool CheckBuiltinCall(const char* name, const SourceSpan& span) {
    for (const BuiltinName& b : kBuiltins) {
        if (std::string_view(b.name) != name) continue;
        if (b.v3) ReportFormattedAtSpan(span, "ERR_C_BUILDINFUCV3", 0, {{0, name}, {0, b.v3}});
        else ReportAtSpan(span, "ERR_C_BUILDINFUCV32");
        return true;
    }
    return false;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The scanner's register-variable names: "_" and four hexadecimal digits, or "_", two of them,
// "_" and a decimal digit (a bit of the register).
bool IsRegisterName(const char* name) {
    // The name must be exactly five characters long. For example _1a2F passes the first test and
    // _1a_7 the second, while _1a_f fails both because its last character is not a decimal digit.
    std::string_view n(name);
    if (n.size() != 5 || n[0] != '_') return false;
    if (IsHex(n[1]) && IsHex(n[2]) && IsHex(n[3]) && IsHex(n[4])) return true;
    return IsHex(n[1]) && IsHex(n[2]) && n[3] == '_' && n[4] >= '0' && n[4] <= '9';
}

// The unit's own symbol of the name, or null; the newest of another unit through other.
SymbolRec* VisibleSymbol(const char* name, SymbolRec** other) {
    // The lookup gives the newest symbol of the name, and the sameName chain leads to the rest.
    // Built-in symbols are visible from every unit; otherwise the file pointer must be the one
    // UnitFile returns. The newest symbol goes to other in each case, so it tells something about
    // another unit only when the result is null.
    FrontEndState& st = FrontEnd();
    SymbolRec* s = LookupSymbol(st.currentIds, name);
    *other = s;
    const char* unit = UnitFile();
    for (SymbolRec* p = s; p; p = p->sameName)
        if (p->builtin || p->src.start.file == unit) return p;
    return nullptr;
}

// Checks base[index] and yields the element as an lvalue. Both operands are copied, because they
// may be swapped and the index needs a different span.
void Subscript(SemVal& r, const SemVal& base0, const SemVal& suffix) {
    SemVal base = base0;
    SemVal index = suffix;
    // Reports about the index point at nameSpan; suffix.span is used for the span of the whole
    // result.
    index.span = suffix.nameSpan;
    TypeRec* bt = Decay(TypeOf(base));
    TypeRec* it = Decay(TypeOf(index));
    // C lets 3[a] mean a[3], so an arithmetic first operand with a pointer as index is swapped.
    // The second test keeps kind 0, a missing type, from passing as a small kind.
    if (KindOf(bt) <= TK_UNSIGNED && KindOf(bt) && IsPointer(it)) {
        std::swap(base, index);
        std::swap(bt, it);
    }
    if (!IsInteger(it)) ReportAtSpan(index.span, "ERR_C_ARRAYSUBTYPE");
    TypeRec* element = Basic().intType;
    if (!IsPointer(bt)) {
        ReportAtSpan(base.span, "ERR_C_ARRAYTYPE");
    } else {
        element = Unqualified(bt)->type;
        int n = Unqualified(element) ? Unqualified(element)->size : 0;
        // The type before decay tells a real array, whose length is known, from a plain pointer,
        // which has no bound to check.
        TypeRec* own = Unqualified(TypeOf(base));
        // Size 0 covers void and incomplete element types, and testing it first also protects the
        // division below.
        if (n == 0) {
            ReportAtSpan(base.span, "ERR_C_ARRAYELEMENTSIZE");
        } else if (own && own->kind == TK_ARRAY && own->size > 0 && IsConst(index)) {
            // The count comes from the sizes: 20 bytes of 2-byte elements give 10, so the constant
            // indexes 10 and -1 are both reported. An unsigned index is read as unsigned so that a
            // large one is not taken for a negative one.
            int64_t count = own->size / n;
            int64_t value = KindOf(TypeOf(index)) == TK_UNSIGNED ? int64_t{AsUnsigned(index)} : int64_t{AsInt(index)};
            if (value < 0 || value >= count) ReportAtSpan(index.span, "ERR_C_SUBOVERFLOW", 1);
        }
    }
    Result(r, element, false, MergeSpans(suffix.span, base0.span));
    r.expr = EX_LVALUE;
}

const SourceSpan& PositionOf(const SymbolRec* f) { return EarlierSpan(f); }

// Checks a call and yields the function's return type. Decay turns a function name into a pointer
// to the function, so calls by name and through a pointer take the same path from here on.
void Call(SemVal& r, const SemVal& callee, const SemVal& suffix) {
    SourceSpan span = MergeSpans(suffix.span, callee.span);
    TypeRec* ct = Decay(TypeOf(callee));
    TypeRec* fn = Pointee(ct);
    if (!fn || KindOf(fn) != TK_FUNCTION) {
        ReportAtSpan(callee.span, "ERR_C_FUNTYPE");
        Result(r, Basic().intType, false, span);
        return;
    }
    fn = Unqualified(fn);
    TypeRec* rt = Unqualified(fn->type);
    if (rt && (rt->kind == TK_STRUCT || rt->kind == TK_UNION) && rt->size == 0)
        ReportAtSpan(callee.span, "ERR_C_RETURNSTRUCTSIZE");
    // IdentifierExpr leaves value.fn null for an implicitly declared function, and also for one
    // whose entry in externIds has no type or the same type. Such a call is reported, and its
    // arguments are not compared with a prototype.
    bool designator = callee.expr & EX_DESIGNATOR;
    if (designator && !callee.value.fn) {
        if (CurrentDialect() == 3) ReportAtSpan(callee.span, "ERR_C_FUNCCALLNOTDECL", 1);
        else ReportAtSpan(callee.span, "ERR_C_FUNNODEFINE");
    } else if (fn->proto && !suffix.bare) {
        const std::vector<TypeRec*>& proto = *fn->proto;
        const SymbolRec* declared = designator ? callee.value.fn : nullptr;
        // Adds the place of the declaration to a message as file, line and column. The three
        // entries are added even when there is no declaration to point to, as in a call through a
        // pointer, so the number of message arguments stays the same.
        auto position = [&](std::vector<FormatArg>& args) {
            if (!declared) {
                args.push_back({0, ""});
                args.push_back({0, nullptr});
                args.push_back({0, nullptr});
                return;
            }
            const SourceSpan& at = PositionOf(declared);
            args.push_back({0, at.start.file});
            args.push_back({at.start.line, nullptr});
            args.push_back({at.start.column, nullptr});
        };
        size_t i = 0;
        bool stopped = false;
        const std::vector<SemVal>* args = suffix.args;
        size_t count = args ? args->size() : 0;
        for (; i < count; ++i) {
            // A copy is decayed, so arrays and functions are compared as pointers while the stored
            // argument list stays as it was.
            SemVal a = (*args)[i];
            a.type = Decay(TypeOf(a));
            // With two parameters and three arguments, i is 2 here: the report carries 2 as its
            // first value and points at the third argument. The loop then stops, so further extra
            // arguments are not reported one by one.
            if (i >= proto.size()) {
                std::vector<FormatArg> f{{static_cast<long long>(i), nullptr}};
                position(f);
                ReportFormattedAtSpan(a.span, "ERR_C_TOOMANYARGS", 0, f);
                stopped = true;
                break;
            }
            // A void entry ends the checked parameters: arguments from here on are accepted
            // without a type or count check.
            if (proto[i] == Basic().voidType) {
                stopped = true;
                break;
            }
            // The first call decides whether the argument fits. The second runs for accepted
            // arguments and reports conversions that are allowed but doubtful, such as a dropped
            // const.
            if (CheckAssignable(a, proto[i])) CheckPointerConversion(a, proto[i]);
            else
                ReportFormattedAtSpan(a.span, "ERR_C_ARGTYPECONVERT", 1,
                                      {{0, Text(TypeOf(a)).c_str()}, {0, Text(proto[i]).c_str()}});
        }
        // Reached with i at the first parameter that got no argument. For the parameters {char*,
        // void} one argument is enough, since the entry at 1 is void, but an empty call stops at 0
        // and is reported.
        if (!stopped && i < proto.size() && proto[i] != Basic().voidType) {
            std::vector<FormatArg> f;
            position(f);
            ReportFormattedAtSpan(callee.span, "ERR_C_INSUFFARGS", 0, f);
        }
    }
    TypeRec* type = fn->type ? fn->type : Basic().intType;
    // A returned enumeration continues as its integer type, or the arithmetic operators would
    // refuse it.
    if (KindOf(type) == TK_ENUM) type = EnumBase(type);
    Result(r, type, false, span);
}

// Handles both member operators: for '.' the operand itself must be a struct or union, for the
// other code it must point to one. The member's type takes on the qualifiers of the object it is
// reached through.
void Member(SemVal& r, const SemVal& object, const SemVal& suffix) {
    SourceSpan span = MergeSpans(suffix.span, object.span);
    TypeRec* ot = TypeOf(object);
    TypeRec* st = ot;
    // A failed access still counts as an int lvalue, so assigning to it does not add a second
    // report about a missing lvalue.
    auto fail = [&]() {
        Result(r, Basic().intType, false, span);
        r.expr = EX_LVALUE;
    };
    if (suffix.code == '.') {
        if (KindOf(ot) != TK_STRUCT && KindOf(ot) != TK_UNION) {
            ReportAtSpan(object.span, "ERR_C_STRUCTDOTTYPE");
            return fail();
        }
    } else {
        TypeRec* p = Pointee(ot);
        if (!p || (KindOf(p) != TK_STRUCT && KindOf(p) != TK_UNION)) {
            ReportAtSpan(object.span, "ERR_C_STRUCTPTRTYPE");
            return fail();
        }
        // The pointed-to type is kept with its qualifiers, because they pass to the member below.
        st = p;
    }
    // Without a member name the access fails with no report from here.
    if (!suffix.name) return fail();
    TypeRec* aggregate = Unqualified(st);
    FieldRec* m = aggregate->sym ? FindField(aggregate->sym->fields, suffix.name) : nullptr;
    if (!m) {
        ReportFormattedAtSpan(suffix.nameSpan, "ERR_C_STRUCTNOMEMBER", 0, {{0, Text(st).c_str()}, {0, suffix.name}});
        return fail();
    }
    int q = QualifiersOf(st);
    TypeRec* mt = m->type ? m->type : Basic().intType;
    TypeRec* type;
    // Qualifiers of an array belong to its elements, so the array type is rebuilt: char b[4] in a
    // const struct becomes an array of 4 const char. The mask adds just those qualifiers the
    // element lacks.
    if (KindOf(mt) == TK_ARRAY) {
        TypeRec* arr = Unqualified(mt);
        TypeRec* el = arr->type;
        // An element size of 0 would divide by zero, so such an array is rebuilt as unsized.
        // Otherwise the count follows from the sizes, 8 / 2 = 4 for instance.
        int elSize = el && el->size ? el->size : 0;
        el = AddQualifiers(el, q & ~QualifiersOf(el));
        type = elSize ? ArrayOf(el, arr->size / elSize) : ArrayOf(el, 0);
    } else {
        if (KindOf(mt) == TK_ENUM) mt = EnumBase(mt);
        type = AddQualifiers(mt, q & ~QualifiersOf(mt));
    }
    Result(r, type, false, span);
    // The bit-field flag travels with the value so that UnaryExpr can refuse its address and
    // SizeofExpr its size.
    r.expr = EX_LVALUE | (m->bitSize ? EX_BITFIELD : 0);
}

bool Add(SemVal& r, const SemVal& l, const SourceSpan& op, const SemVal& rt);
bool Subtract(SemVal& r, const SemVal& l, const SourceSpan& op, const SemVal& rt);

// Serves prefix and postfix forms alike by checking x = x + 1 or x = x - 1, which brings in the
// pointer, lvalue and const checks of the operators it uses. The callers set the span of the whole
// expression afterwards.
void IncDec(SemVal& r, const SemVal& operand, bool increment) {
    // The constant flag is also carried by function names and, in dialect 3, by arrays, so those
    // are refused here too.
    if (IsConst(operand)) {
        ReportAtSpan(operand.span, "ERR_C_INCDEC");
        r = operand;
        return;
    }
    SemVal one{};
    one.type = Basic().intType;
    one.expr = EX_CONST;
    one.value.i = 1;
    one.span = operand.span;
    SemVal sum{};
    bool ok = increment ? Add(sum, operand, operand.span, one) : Subtract(sum, operand, operand.span, one);
    // If the sum failed, its error is already reported; the operand is passed on unchanged rather
    // than assigned from a bad value.
    if (ok) AssignExpr(r, operand, '=', operand.span, sum);
    else r = operand;
}

// Computes the value when both operands are constant and does nothing otherwise. r.type picks the
// operation and how the operands are read, so it must hold the final type before the call. In
// unsigned type, 1 + -1 reads -1 as 4294967295 and wraps to 0.
void Fold(SemVal& r, const SemVal& l, const SemVal& rt, auto unsignedOp, auto doubleOp, auto intOp) {
    if (!IsConst(l) || !IsConst(rt)) return;
    switch (KindOf(r.type)) {
    case TK_UNSIGNED: SetInt(r, unsignedOp(AsUnsigned(l), AsUnsigned(rt))); break;
    case TK_FLOAT: r.value.d = doubleOp(AsDouble(l), AsDouble(rt)); break;
    default: SetInt(r, static_cast<uint32_t>(intOp(AsInt(l), AsInt(rt)))); break;
    }
}

// Prepares the result of a binary operator: constant if both operands are, spanning both, with a
// cleared value. It must run before the type is refined and before Fold. r must be a different
// object from l and rt, or clearing it would wipe a value that is still to be read.
void BinaryResult(SemVal& r, const SemVal& l, const SourceSpan& op, const SemVal& rt, TypeRec* type) {
    Result(r, type, IsConst(l) && IsConst(rt), MergeSpans(rt.span, MergeSpans(op, l.span)));
    r.value.d = 0;
}

// Accepts two arithmetic operands, or a pointer and an integer in either order. False means the
// operands were refused and reported, and the result is then not constant.
bool Add(SemVal& r, const SemVal& l, const SourceSpan& op, const SemVal& rt) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, op, rt, Basic().intType);
    bool leftPointer = IsPointer(lt);
    // Sorts the operands into pointer and other, so i + p and p + i share the checks below. With
    // no pointer on the left, pt is the right operand's type and may turn out not to be a pointer
    // either.
    const SemVal& pv = leftPointer ? l : rt;
    const SemVal& ov = leftPointer ? rt : l;
    TypeRec* pt = leftPointer ? lt : rtt;
    TypeRec* other = leftPointer ? rtt : lt;
    if (IsArith(lt) && IsArith(rtt)) {
        r.type = BinaryArithType(Unqualified(lt), Unqualified(rtt));
    } else if (IsPointer(pt)) {
        TypeRec* pointee = Pointee(pt);
        // Two pointers also end here, because the second one is not an integer.
        if (!IsInteger(other) || KindOf(pointee) == TK_FUNCTION) {
            if (KindOf(pointee) == TK_FUNCTION) ReportAtSpan(pv.span, "ERR_C_ADDTYPE4");
            else ReportAtSpan(ov.span, "ERR_C_ADDTYPE1");
            r.expr = 0;
            return false;
        }
        TypeRec* up = Unqualified(pointee);
        r.type = Unqualified(pt);
        // A step of one element needs a size, so pointers to void or to an incomplete type are
        // refused.
        if (!up || up->size == 0) {
            ReportFormattedAtSpan(pv.span, "ERR_C_ADDTYPE2", 0, {{0, Text(up).c_str()}});
            r.expr = 0;
            return false;
        }
        TypeRec* own = Unqualified(TypeOf(pv));
        if (own && own->kind == TK_ARRAY && IsConst(ov)) {
            int64_t count = own->size / up->size;
            int64_t v = KindOf(TypeOf(ov)) == TK_UNSIGNED ? int64_t{AsUnsigned(ov)} : int64_t{AsInt(ov)};
            if (v < 0 || v >= count) ReportAtSpan(pv.span, "ERR_C_SUBOVERFLOW", 1);
        }
    } else {
        ReportFormattedAtSpan(op, "ERR_C_ADDTYPE3", 0, {{0, Text(lt).c_str()}, {0, Text(rtt).c_str()}});
        r.expr = 0;
        return false;
    }
    // The signed sum is formed in unsigned arithmetic because signed overflow is undefined in C++:
    // 2147483647 + 1 wraps to -2147483648.
    Fold(r, l, rt, [](uint32_t a, uint32_t b) { return a + b; }, [](double a, double b) { return a + b; },
         [](int32_t a, int32_t b) { return static_cast<uint32_t>(a) + static_cast<uint32_t>(b); });
    return true;
}

// Three forms are accepted: two arithmetic operands, an object pointer minus an integer, which
// keeps the pointer type, and two compatible pointers, which give a long. Both pointer forms need
// a pointed-to type with a size.
bool Subtract(SemVal& r, const SemVal& l, const SourceSpan& op, const SemVal& rt) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, op, rt, Basic().intType);
    TypeRec* pointee = Pointee(lt);
    if (IsArith(lt) && IsArith(rtt)) {
        r.type = BinaryArithType(Unqualified(lt), Unqualified(rtt));
    } else if (pointee && KindOf(pointee) != TK_FUNCTION && IsInteger(rtt)) {
        r.type = Unqualified(lt);
        if (!Unqualified(pointee) || Unqualified(pointee)->size == 0) {
            ReportFormattedAtSpan(l.span, "ERR_C_ADDTYPE2", 0, {{0, Text(Unqualified(pointee)).c_str()}});
            r.expr = 0;
            return false;
        }
    } else if (CompatiblePointers(lt, rtt)) {
        r.type = Basic().longInt;
        if (!Unqualified(pointee) || Unqualified(pointee)->size == 0) {
            ReportFormattedAtSpan(l.span, "ERR_C_ADDTYPE2", 0, {{0, Text(Unqualified(pointee)).c_str()}});
            r.expr = 0;
            return false;
        }
    } else {
        ReportFormattedAtSpan(op, "ERR_C_SUBTYPE", 0, {{0, Text(lt).c_str()}, {0, Text(rtt).c_str()}});
        r.expr = 0;
        return false;
    }
    // With a constant pointer on the left nothing is computed: the result stays constant with the
    // value 1, and Fold is not reached.
    if (IsConst(r) && IsPointer(lt)) {
        r.value.i = 1;
        return true;
    }
    Fold(r, l, rt, [](uint32_t a, uint32_t b) { return a - b; }, [](double a, double b) { return a - b; },
         [](int32_t a, int32_t b) { return static_cast<uint32_t>(a) - static_cast<uint32_t>(b); });
    return true;
}

// Reports operands an operator cannot take and resets the result to a non-constant int. It returns
// false so that callers can end with its return value.
bool OperationType(const char* text, const SemVal& l, const SourceSpan& op, const SemVal& rt, TypeRec* lt, TypeRec* rtt,
                   SemVal& r) {
    ReportFormattedAtSpan(op, "ERR_C_OPERRATIONTYPE", 0, {{0, text}, {0, Text(lt).c_str()}, {0, Text(rtt).c_str()}});
    (void)l;
    (void)rt;
    r.type = Basic().intType;
    r.expr = 0;
    return false;
}

bool Multiplicative(SemVal& r, const SemVal& l, int op, const SourceSpan& opSpan, const SemVal& rt) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, opSpan, rt, Basic().intType);
    const char* text = op == '*' ? "*" : op == '/' ? "/" : "%";
    // Remainder needs integers on both sides; the other two operators take floating operands as
    // well.
    bool ok = op == '%' ? IsInteger(lt) && IsInteger(rtt) : IsArith(lt) && IsArith(rtt);
    if (!ok) return OperationType(text, l, opSpan, rt, lt, rtt, r);
    r.type = BinaryArithType(Unqualified(lt), Unqualified(rtt));
    if (op == '*') {
        Fold(r, l, rt, [](uint32_t a, uint32_t b) { return a * b; }, [](double a, double b) { return a * b; },
             [](int32_t a, int32_t b) { return static_cast<uint32_t>(a) * static_cast<uint32_t>(b); });
        return true;
    }
    if (op == '/') {
        // A constant zero divisor is reported even when the dividend is unknown, so this test
        // comes before the one for a constant result.
        if (IsConst(rt) && AsDouble(rt) == 0) ReportAtSpan(rt.span, "ERR_C_DIV0", 1);
        if (!IsConst(r)) return true;
        bool zero = KindOf(TypeOf(rt)) == TK_FLOAT ? AsDouble(rt) == 0
                    : KindOf(TypeOf(rt)) == TK_UNSIGNED ? AsUnsigned(rt) == 0
                                                        : AsInt(rt) == 0;
        // Folding a zero divisor gives 0, so the division on the host, which would trap or be
        // undefined for integers, is not reached.
        if (zero) {
            if (KindOf(r.type) == TK_FLOAT) r.value.d = 0;
            else r.value.i = 0;
            return true;
        }
        Fold(r, l, rt, [](uint32_t a, uint32_t b) { return a / b; }, [](double a, double b) { return a / b; },
             [](int32_t a, int32_t b) {
                 // The most negative value divided by -1 wraps.
                 return b == -1 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a / b);
             });
        return true;
    }
    if (IsConst(rt) && AsInt(rt) == 0) {
        ReportAtSpan(rt.span, "ERR_C_MOD0", 1);
        // With a constant zero divisor the remainder is folded to the left operand's value, again
        // without dividing on the host.
        if (IsConst(r)) r.value = l.value;
        return true;
    }
    // Both operands are integers by now, so the floating operation merely completes Fold's
    // arguments. The test for -1 is needed because the most negative value % -1 overflows on the
    // host; the remainder by -1 is 0 anyway.
    Fold(r, l, rt, [](uint32_t a, uint32_t b) { return a % b; }, [](double a, double) { return a; },
         [](int32_t a, int32_t b) { return b == -1 ? 0u : static_cast<uint32_t>(a % b); });
    return true;
}

bool Shift(SemVal& r, const SemVal& l, int op, const SourceSpan& opSpan, const SemVal& rt, const char* text) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, opSpan, rt, Basic().intType);
    if (!IsInteger(lt) || !IsInteger(rtt)) return OperationType(text, l, opSpan, rt, lt, rtt, r);
    // The result takes the promoted type of the left operand alone; the type of the count does not
    // widen it.
    r.type = Promote(lt);
    if (!IsConst(r)) return true;
    uint32_t value = static_cast<uint32_t>(l.value.i);
    // The count is taken modulo 32, since a C++ shift by 32 or more is undefined for this width: 1
    // << 33 folds to 2.
    unsigned count = static_cast<uint32_t>(rt.value.i) & 31;
    if (op == tok::LEFT_OP || op == tok::LEFT_ASSIGN) SetInt(r, value << count);
    else if (KindOf(r.type) == TK_UNSIGNED) SetInt(r, value >> count);
    else r.value.i = static_cast<int32_t>(value) >> count;
    return true;
}

// Compares arithmetic operands or compatible pointers, and also serves == and != when Equality
// finds no pointer pairing. With report false it just returns whether the types fit, which lets
// ConditionalExpr give its own message.
bool Relational(SemVal& r, const SemVal& l, const SourceSpan& opSpan, const SemVal& rt, const char* text, bool report) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, opSpan, rt, Basic().intType);
    TypeRec* common = nullptr;
    bool accepted = true;
    if (IsArith(lt) && IsArith(rtt)) {
        common = BinaryArithType(Unqualified(lt), Unqualified(rtt));
    } else if (!CompatiblePointers(lt, rtt)) {
        accepted = false;
        if (report) {
            // Dialect 3 reports a mix of pointer and integer and is silent about other mismatches,
            // while the other dialects report each mismatch. The result is false either way.
            if (CurrentDialect() == 3) {
                if ((IsInteger(lt) && IsPointer(rtt)) || (IsPointer(lt) && IsInteger(rtt)))
                    ReportAtSpan(opSpan, "ERR_C_CmpBetweenPtrInt", 1);
            } else {
                ReportFormattedAtSpan(opSpan, "ERR_C_OPERRATIONTYPE", 0,
                                      {{0, text}, {0, Text(lt).c_str()}, {0, Text(rtt).c_str()}});
            }
        }
    }
    // Pointer comparisons are not folded. Clearing the flag also when there is no common type
    // guarantees that common is set wherever it is used below.
    if (IsPointer(lt) || !common) r.expr = 0;
    if (IsConst(r)) {
        std::string_view t(text);
        // The operands are first compared to -1, 0 or 1 in their common type, and the operator
        // then tests that number. For -1 < 1u, compared as unsigned, 4294967295 against 1 gives c
        // = 1, so the result is 0.
        int c;
        if (KindOf(common) == TK_UNSIGNED) {
            uint32_t a = AsUnsigned(l), b = AsUnsigned(rt);
            c = a < b ? -1 : a > b ? 1 : 0;
        } else if (KindOf(common) == TK_FLOAT) {
            double a = AsDouble(l), b = AsDouble(rt);
            c = a < b ? -1 : a > b ? 1 : 0;
        } else {
            int32_t a = AsInt(l), b = AsInt(rt);
            c = a < b ? -1 : a > b ? 1 : 0;
        }
        bool v = t == "<" ? c < 0 : t == ">" ? c > 0 : t == "<=" ? c <= 0 : t == ">=" ? c >= 0 : t == "==" ? c == 0 : c != 0;
        r.value.i = v ? 1 : 0;
    }
    return accepted;
}

bool VoidPointee(TypeRec* t) {
    TypeRec* p = Pointee(t);
    return p && KindOf(p) == TK_VOID;
}

// Accepts the pointer pairings that ordering does not: a pointer with a null pointer constant, an
// object pointer with void*, and pointers to equal types, functions included. The rest goes on to
// Relational.
bool Equality(SemVal& r, const SemVal& l, const SourceSpan& opSpan, const SemVal& rt, const char* text, bool report) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    TypeRec *lp = Pointee(lt), *rp = Pointee(rtt);
    bool pointers = (lp && IsNullPointerConstant(rt)) || (lp && KindOf(lp) != TK_FUNCTION && VoidPointee(rtt)) ||
                    (lp && rp && TypesEqual(Unqualified(lp), Unqualified(rp), true)) ||
                    (rp && IsNullPointerConstant(l)) || (rp && KindOf(rp) != TK_FUNCTION && VoidPointee(lt));
    if (!pointers) return Relational(r, l, opSpan, rt, text, report);
    BinaryResult(r, l, opSpan, rt, Basic().intType);
    r.value.i = 0;
    return true;
}

bool Bitwise(SemVal& r, const SemVal& l, const SourceSpan& opSpan, const SemVal& rt, const char* text) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, opSpan, rt, Basic().intType);
    if (!IsInteger(lt) || !IsInteger(rtt)) return OperationType(text, l, opSpan, rt, lt, rtt, r);
    r.type = BinaryArithType(Unqualified(lt), Unqualified(rtt));
    if (!IsConst(r)) return true;
    uint32_t a = static_cast<uint32_t>(l.value.i), b = static_cast<uint32_t>(rt.value.i);
    // The first character picks the operation, so "&" and "&=" fold alike: 12 & 10 is 8, 12 ^ 10
    // is 6 and 12 | 10 is 14.
    SetInt(r, text[0] == '&' ? a & b : text[0] == '^' ? a ^ b : a | b);
    return true;
}

// Takes scalars and enumerations. The result is constant just when both sides are, so 0 && x is
// not folded although its outcome is known.
void Logical(SemVal& r, const SemVal& l, const SourceSpan& opSpan, const SemVal& rt, bool isAnd) {
    TypeRec *lt = Decay(TypeOf(l)), *rtt = Decay(TypeOf(rt));
    BinaryResult(r, l, opSpan, rt, Basic().intType);
    auto ok = [](TypeRec* t) { return IsScalar(t) || KindOf(t) == TK_ENUM; };
    if (!ok(lt) || !ok(rtt))
        ReportFormattedAtSpan(opSpan, "ERR_C_OPERRATIONTYPE", 0,
                              {{0, isAnd ? "&&" : "||"}, {0, Text(lt).c_str()}, {0, Text(rtt).c_str()}});
    if (!IsConst(r)) return;
    bool a = !IsZero(l), b = !IsZero(rt);
    r.value.i = (isAnd ? a && b : a || b) ? 1 : 0;
}

// The operator's text in messages, by its token code.
const char* OperatorText(int op) {
    // The compound forms have texts of their own so that messages show what was written. Operators
    // that bring their own text, such as + and *, yield an empty string here.
    switch (op) {
    case tok::LEFT_OP: return "<<";
    case tok::RIGHT_OP: return ">>";
    case tok::LEFT_ASSIGN: return "<<=";
    case tok::RIGHT_ASSIGN: return ">>=";
    case '<': return "<";
    case '>': return ">";
    case tok::LE_OP: return "<=";
    case tok::GE_OP: return ">=";
    case tok::EQ_OP: return "==";
    case tok::NE_OP: return "!=";
    case '&': return "&";
    case '^': return "^";
    case '|': return "|";
    case tok::AND_ASSIGN: return "&=";
    case tok::XOR_ASSIGN: return "^=";
    case tok::OR_ASSIGN: return "|=";
    default: return "";
    }
}

// A binary operation; whether its operand types were acceptable.
bool Binary(SemVal& r, const SemVal& l, int op, const SourceSpan& opSpan, const SemVal& rt) {
    // A compound assignment runs the same check as its plain operator, and AssignExpr does the
    // storing part afterwards. The logical operators report bad operands themselves and still
    // return true.
    switch (op) {
    case '+': case tok::ADD_ASSIGN: return Add(r, l, opSpan, rt);
    case '-': case tok::SUB_ASSIGN: return Subtract(r, l, opSpan, rt);
    case '*': case tok::MUL_ASSIGN: return Multiplicative(r, l, '*', opSpan, rt);
    case '/': case tok::DIV_ASSIGN: return Multiplicative(r, l, '/', opSpan, rt);
    case '%': case tok::MOD_ASSIGN: return Multiplicative(r, l, '%', opSpan, rt);
    case tok::LEFT_OP: case tok::RIGHT_OP: case tok::LEFT_ASSIGN: case tok::RIGHT_ASSIGN:
        return Shift(r, l, op, opSpan, rt, OperatorText(op));
    case '<': case '>': case tok::LE_OP: case tok::GE_OP: return Relational(r, l, opSpan, rt, OperatorText(op), true);
    case tok::EQ_OP: case tok::NE_OP: return Equality(r, l, opSpan, rt, OperatorText(op), true);
    case '&': case '^': case '|': case tok::AND_ASSIGN: case tok::XOR_ASSIGN: case tok::OR_ASSIGN:
        return Bitwise(r, l, opSpan, rt, OperatorText(op));
    case tok::AND_OP: Logical(r, l, opSpan, rt, true); return true;
    case tok::OR_OP: Logical(r, l, opSpan, rt, false); return true;
    default: BinaryResult(r, l, opSpan, rt, Basic().intType); r.expr = 0; return true;
    }
}

} // namespace

namespace {

void WarnPointerConversion(const SemVal& e, TypeRec* t) {
    ReportFormattedAtSpan(e.span, "ERR_C_TYPECONVERTCVPTR", 1, {{0, Text(TypeOf(e)).c_str()}, {0, Text(t).c_str()}});
}

} // namespace

// Decides whether e can be assigned to the target, giving the target's type without qualifiers, or
// null when it cannot. Arrays and functions must be decayed by the caller, as Call and AssignExpr
// do. A type of size 0 on either side, such as void, is refused.
TypeRec* CheckAssignable(const SemVal& e, TypeRec* target) {
    TypeRec* s = Unqualified(TypeOf(e));
    TypeRec* t = StripTarget(target);
    if (!s || !t || s->size == 0 || t->size == 0) return nullptr;
    if (IsArith(t) && IsArith(s)) return t;
    // Structs and unions are compared by identity: two types with the same members are still
    // different types.
    if ((t->kind == TK_STRUCT || t->kind == TK_UNION) && t == s) return t;
    bool tp = t->kind == TK_POINTER, sp = s->kind == TK_POINTER;
    if (tp && IsNullPointerConstant(e)) return t;
    if (tp && sp) {
        TypeRec *tq = t->type, *sq = s->type;
        TypeRec *tu = Unqualified(tq), *su = Unqualified(sq);
        // void* goes with any other pointer as long as no qualifier is lost. If one would be, the
        // pair falls through to the later tests, where it can still be accepted with a report.
        if ((tu && tu->kind == TK_VOID) || (su && su->kind == TK_VOID)) {
            if ((QualifiersOf(sq) & ~QualifiersOf(tq)) == 0) return t;
        }
        if (TypesEqual(tu, su, true)) return t;
        // An enumeration and int are interchangeable behind a pointer, in both directions.
        bool tEnum = tu && tu->kind == TK_ENUM, sEnum = su && su->kind == TK_ENUM;
        if ((tEnum && su == Basic().intType) || (sEnum && tu == Basic().intType)) return t;
    }
    // Dialect 3 also lets integers and pointers mix, provided an integer target has 2 bytes.
    // Nothing is reported here; CheckPointerConversion does that for an accepted pair.
    if (CurrentDialect() == 3) {
        if (tp && IsInteger(s)) return t;
        if (IsInteger(t) && t->size == 2 && sp) return t;
    }
    // Two unrelated pointer types are reported but accepted; what is left after that is a real
    // mismatch and gives null.
    if (!tp || !sp) return nullptr;
    WarnPointerConversion(e, t);
    return t;
}

// Follows a successful CheckAssignable. Assigning const char* to char* leaves 1 & ~0 = 1 and is
// reported, while the other direction leaves 0 & ~1 = 0 and is silent.
void CheckPointerConversion(const SemVal& e, TypeRec* target) {
    TypeRec* t = StripTarget(target);
    TypeRec* s = Unqualified(TypeOf(e));
    if (!t || !s) return;
    if (t->kind == TK_POINTER && s->kind == TK_POINTER) {
        if (QualifiersOf(s->type) & ~QualifiersOf(t->type)) WarnPointerConversion(e, t);
        return;
    }
    if (CurrentDialect() == 3 && ((IsInteger(t) && t->size == 2 && s->kind == TK_POINTER) ||
                                  (t->kind == TK_POINTER && IsInteger(s))))
        WarnPointerConversion(e, t);
}

// Turns a scanned constant into a typed value. Integers keep their low 32 bits, so 4294967295 is
// stored as -1 and AsUnsigned reads it back. A kind not listed becomes a non-constant int.
void SetConstantValue(SemVal& token, const ConstantSym& c) {
    const BasicTypes& b = Basic();
    token.expr = EX_CONST;
    token.value.d = 0;
    switch (c.type) {
    case ConstType::Int: token.type = b.intType; token.value.i = static_cast<int32_t>(c.value); break;
    case ConstType::LongInt: token.type = b.longInt; token.value.i = static_cast<int32_t>(c.value); break;
    case ConstType::UnsignedInt: token.type = b.unsignedInt; token.value.i = static_cast<int32_t>(c.value); break;
    case ConstType::UnsignedLong: token.type = b.unsignedLong; token.value.i = static_cast<int32_t>(c.value); break;
    case ConstType::Float: token.type = b.floatType; token.value.d = c.real; break;
    case ConstType::Double: token.type = b.doubleType; token.value.d = c.real; break;
    case ConstType::LongDouble: token.type = b.longDouble; token.value.d = c.real; break;
    case ConstType::CharArray:
        token.type = ArrayOf(b.charType, c.length);
        token.value.text = c.text;
        break;
    default: token.type = b.intType; token.expr = 0; break;
    }
}

// Resolves a name to its type and flags and records the use. next is the token after the name: a
// '(' makes an unknown name an implicitly declared function. A token without a name gives an int
// that is neither constant nor an lvalue.
void IdentifierExpr(SemVal& r, const SemVal& token, int next) {
    const char* name = token.name;
    r.span = token.span;
    r.expr = 0;
    r.value.d = 0;
    r.type = Basic().intType;
    if (!name) return;
    SymbolRec* other = nullptr;
    SymbolRec* s = VisibleSymbol(name, &other);
    FrontEndState& st = FrontEnd();
    if (s) {
        AddUse(s, token.span.start);
        // An enumerator is an int constant and not an object, so it returns before the lvalue flag
        // is set.
        if (s->sclass == SC_ENUM) {
            r.type = Basic().intType;
            r.expr = EX_CONST;
            r.value.i = s->enumValue;
            return;
        }
        r.type = s->type ? s->type : Basic().intType;
        r.expr = EX_LVALUE;
        int k = KindOf(r.type);
        if (k == TK_ENUM) {
            r.type = EnumBase(r.type);
        } else if (k == TK_FUNCTION) {
            SymbolRec* e = LookupSymbol(st.externIds, name);
            // Call quotes this declaration in its messages. It is null when the external entry has
            // no type or the same type as the symbol, which makes Call report the function itself.
            r.value.fn = e && (!e->type || e->type == s->type) ? nullptr : s;
            r.expr = EX_CONST | EX_LVALUE | EX_DESIGNATOR;
        }
        // Dialect 3 treats an array's name as constant as well, which also makes IncDec refuse it.
        if (CurrentDialect() == 3 && KindOf(r.type) == TK_ARRAY) r.expr |= EX_CONST;
        return;
    }
    // An undeclared name is entered where it is used: later uses in the scope find it.
    SymbolRec* q = st.scopeLevel == LEVEL_GLOBAL && other ? DeclareForUnit(UnitFile(), other) : InstallHere(name, token.span);
    PlaceSymbol(q, token.span);
    if (next == '(') {
        // Every implicit declaration has the type int (), made once.
        if (!st.implicitFunction) {
            // The empty list is static so that its address remains valid after this block, as the
            // type made from it is kept for later calls.
            static const std::vector<TypeRec*> none;
            st.implicitFunction = FunctionType(Basic().intType, &none);
        }
        q->type = st.implicitFunction;
        q->implicit = 1;
        q->sclass = SC_EXTERN;
        // In dialect 3 a listed built-in name is reported by the check and gets no external entry.
        // For other names the external table has one entry, which collects the symbols that refer
        // to it.
        if (!(CurrentDialect() == 3 && CheckBuiltinCall(name, token.span))) {
            SymbolRec* e = LookupSymbol(st.externIds, name);
            if (!e) e = InstallSymbol(st.externIds, LEVEL_GLOBAL, name);
            e->refs.push_back(q);  // q is new: not among them yet
        }
        r.type = q->type;
        // A designator with a null value.fn is what makes Call report the function as not declared
        // or not defined.
        r.expr = EX_DESIGNATOR;
        r.value.fn = nullptr;
    } else if (CurrentDialect() != 3 && IsRegisterName(name)) {
        // A register or a bit of one needs no declaration outside dialect 3: a char object.
        q->sclass = SC_AUTO;
        q->type = Basic().charType;
        r.type = q->type;
        r.expr = EX_LVALUE;
    } else {
        // If another unit has the name, the message also says in which file; otherwise the name is
        // unknown altogether.
        if (other) {
            const SourceSpan& at = EarlierSpan(other);
            ReportFormattedAtSpan(token.span, "ERR_C_UNID2", 0, {{0, name}, {0, at.start.file}});
        } else {
            ReportFormattedAtSpan(token.span, "ERR_C_UNID", 0, {{0, name}});
        }
        // The name becomes an int object after the report, so it can be assigned to and used in
        // the rest of the expression.
        q->sclass = SC_AUTO;
        q->type = Basic().intType;
        r.expr = EX_LVALUE;
    }
    AddUse(q, token.span.start);
}

// Joins adjacent string literals one at a time; previous is null for the first. What is needed
// from previous is read before r is written, so r may be the same object.
void StringExpr(SemVal& r, const SemVal* previous, const SemVal& token) {
    if (!previous) {
        r = token;
        r.expr = EX_CONST;
        return;
    }
    int size = (TypeOf(token)->size) + (TypeOf(*previous)->size);
    std::string text = std::string(previous->value.text ? previous->value.text : "") + (token.value.text ? token.value.text : "");
    SourceSpan span = MergeSpans(token.span, previous->span);
    r.type = ArrayOf(Basic().charType, size);
    // The joined text is stored by InternString because the local string ends with this function.
    r.value.text = InternString(text);
    r.span = span;
    r.expr = EX_CONST;
}

// Chooses the check by the suffix's code. For ++ and -- the span is set afterwards, since IncDec
// knows just the operand's place; an unknown code passes the operand through with a wider span.
void PostfixExpr(SemVal& r, const SemVal& operand, const SemVal& suffix) {
    switch (suffix.code) {
    case EX_SUBSCRIPT: Subscript(r, operand, suffix); break;
    case EX_CALL: Call(r, operand, suffix); break;
    case '.': case tok::PTR_OP: Member(r, operand, suffix); break;
    case tok::INC_OP: case tok::DEC_OP:
        IncDec(r, operand, suffix.code == tok::INC_OP);
        r.span = MergeSpans(suffix.span, operand.span);
        break;
    default:
        r = operand;
        r.span = MergeSpans(suffix.span, operand.span);
        break;
    }
}

void UnaryExpr(SemVal& r, const SemVal& op, const SemVal& operand) {
    SourceSpan span = MergeSpans(operand.span, op.span);
    TypeRec* t = Decay(TypeOf(operand));
    bool constant = IsConst(operand);
    switch (op.code) {
    case '&': {
        // Uses the type before decay, so the address of an array is a pointer to the whole array
        // and not to its first element.
        TypeRec* target = TypeOf(operand);
        if (operand.expr & EX_LVALUE) {
            if (operand.expr & EX_BITFIELD) ReportAtSpan(operand.span, "ERR_C_GETADDROFFIELD");
        } else {
            ReportAtSpan(operand.span, "ERR_C_GETADDRLVALE");
            target = Basic().intType;
        }
        // An address counts as constant at file scope, where initializers need one, and not inside
        // functions. No actual address is known here, so the value is cleared.
        Result(r, PointerTo(target), FrontEnd().scopeLevel == LEVEL_GLOBAL, span);
        r.value.d = 0;
        return;
    }
    case '*': {
        TypeRec* type = Basic().intType;
        if (IsPointer(t)) {
            // A function name has decayed to a pointer by now, so dereferencing it gives the
            // function type again and the result can still be called.
            type = Unqualified(t)->type;
            if (KindOf(type) == TK_ENUM) type = EnumBase(type);
        } else {
            ReportAtSpan(operand.span, "ERR_C_RVALUTTYPE");
        }
        Result(r, type, false, span);
        r.expr = EX_LVALUE;
        return;
    }
    case '+':
        if (!IsArith(t)) {
            ReportAtSpan(operand.span, "ERR_C_POSITIVETYPE");
            Result(r, Basic().intType, constant, span);
        } else {
            Result(r, Promote(t), constant, span);
        }
        r.value = operand.value;
        return;
    case '-': {
        TypeRec* type = Basic().intType;
        if (!IsArith(t)) {
            ReportAtSpan(operand.span, "ERR_C_NEGATIVETYPE");
        } else {
            type = Promote(t);
            // Negating an unsigned value is reported but still computed: -1u folds to 0 - 1 =
            // 4294967295.
            if (KindOf(type) == TK_UNSIGNED) ReportAtSpan(op.span, "ERR_C_NEGATIVETYPEW", 1);
        }
        Result(r, type, constant, span);
        r.value = operand.value;
        if (constant) {
            // Integers are negated in unsigned arithmetic so that the most negative value wraps to
            // itself instead of overflowing.
            if (KindOf(type) == TK_FLOAT) r.value.d = -AsDouble(operand);
            else SetInt(r, 0u - static_cast<uint32_t>(AsInt(operand)));
        }
        return;
    }
    case '~': {
        TypeRec* type = Basic().intType;
        if (IsInteger(t) || KindOf(TypeOf(operand)) == TK_ENUM) type = Promote(t);
        else ReportAtSpan(operand.span, "ERR_C_BITNOTTYPE");
        Result(r, type, constant, span);
        r.value.d = 0;
        if (constant) {
            // The promoted type decides how the operand is read before its bits are inverted; ~5
            // gives -6 as a signed value.
            uint32_t v = KindOf(type) == TK_UNSIGNED ? AsUnsigned(operand) : static_cast<uint32_t>(AsInt(operand));
            SetInt(r, ~v);
        }
        return;
    }
    case '!':
        if (KindOf(t) > TK_POINTER && KindOf(t) != TK_ENUM) ReportAtSpan(operand.span, "ERR_C_NOTTYPE");
        Result(r, Basic().intType, constant, span);
        r.value.d = 0;
        if (constant) r.value.i = IsZero(operand) ? 1 : 0;
        return;
    case tok::INC_OP: case tok::DEC_OP:
        IncDec(r, operand, op.code == tok::INC_OP);
        r.span = span;
        return;
    default: r = operand; r.span = span; return;
    }
}

// The operand is not decayed, so an array of 10 char gives 10 and not the size of a pointer. After
// a report the result is still a constant, with size 0 for a function.
void SizeofExpr(SemVal& r, const SemVal& operand, const SourceSpan& keyword) {
    TypeRec* t = TypeOf(operand);
    int size = t->size;
    if (KindOf(t) == TK_FUNCTION) {
        ReportAtSpan(operand.span, "ERR_C_SIZEOFTYTE1");
        size = 0;
    } else if (size == 0) {
        // Dialect 3 accepts size 0 silently for an expression, whereas SizeofTypeExpr reports it
        // in each dialect.
        if (CurrentDialect() != 3) ReportFormattedAtSpan(operand.span, "ERR_C_SIZEOFTYTE2", 0, {{0, Text(t).c_str()}});
    } else if (operand.expr & EX_BITFIELD) {
        ReportAtSpan(operand.span, "ERR_C_SIZEOFTYPE3");
    }
    Result(r, Basic().unsignedLong, true, MergeSpans(operand.span, keyword));
    r.value.d = 0;
    r.value.i = size;
}

// The form with a type name. A type has no span of its own, so reports point at the parentheses; a
// missing type counts as int.
void SizeofTypeExpr(SemVal& r, TypeRec* t, const SourceSpan& parentheses, const SourceSpan& keyword) {
    if (!t) t = Basic().intType;
    int size = t->size;
    if (KindOf(t) == TK_FUNCTION) {
        ReportAtSpan(parentheses, "ERR_C_SIZEOFTYTE1");
        size = 0;
    } else if (size == 0) {
        ReportFormattedAtSpan(parentheses, "ERR_C_SIZEOFTYTE2", 0, {{0, Text(t).c_str()}});
    }
    Result(r, Basic().unsignedLong, true, MergeSpans(parentheses, keyword));
    r.value.d = 0;
    r.value.i = size;
}

// Starts from a copy of the operand, so value and constness survive the cast, and then replaces
// the type. r must not be the operand itself, because the operand's old type is read again after
// r.type has changed.
void CastExpr(SemVal& r, TypeRec* target, const SemVal& operand, const SourceSpan& parentheses) {
    r = operand;
    r.span = MergeSpans(operand.span, parentheses);
    if (!target) target = Basic().intType;
    TypeRec* s = Unqualified(target);
    // An enumeration target becomes its integer type, with the qualifiers written on the
    // enumeration put back.
    if (s && s->kind == TK_ENUM) {
        int q = QualifiersOf(target);
        s = EnumBase(s);
        target = AddQualifiers(s, q);
    }
    TypeRec* ot = Decay(TypeOf(operand));
    if (KindOf(ot) == TK_ENUM) ot = EnumBase(ot);
    int ok = KindOf(ot), sk = KindOf(s);
    bool accepted = (IsArith(ot) && IsArith(s)) || (ok == TK_POINTER && sk == TK_POINTER) ||
                    (ok == TK_POINTER && IsInteger(s)) || (IsInteger(ot) && sk == TK_POINTER);
    if (accepted) {
        r.type = target;
    } else if (sk == TK_VOID) {
        // The value keeps its own type.
    } else if (CurrentDialect() == 3 && sk == TK_UNION) {
        bool member = false;
        // In dialect 3 a value can be cast to a union that has a member of exactly the value's
        // type, qualifiers aside.
        for (FieldRec* f = s->sym ? s->sym->fields : nullptr; f && !member; f = f->link)
            member = Unqualified(f->type) == Unqualified(ot);
        if (member) {
            r.type = target;
        } else {
            ReportFormattedAtSpan(operand.span, "ERR_C_CastTypeToUnion", 0, {{0, Text(TypeOf(operand)).c_str()}});
            r.type = Basic().intType;
        }
    } else {
        ReportFormattedAtSpan(operand.span, "ERR_C_TYPECONVERT", 0,
                              {{0, Text(TypeOf(operand)).c_str()}, {0, Text(target).c_str()}});
        r.type = Basic().intType;
    }
    // A cast yields a value and not an object, so it can no longer be assigned to or have its
    // address taken.
    r.expr &= ~(EX_LVALUE | EX_BITFIELD | EX_DESIGNATOR);
    // A constant keeps its value in the representation of its new type.
    if (IsConst(r) && IsArith(TypeOf(operand)) && IsArith(r.type)) {
        // Only a change between integer and floating needs work: (int)2.9 truncates to 2 and
        // (float)3 stores 3.0. Between two integer types the stored 32-bit pattern stays, so
        // (unsigned long)-1 reads as 4294967295.
        bool wasFloat = KindOf(TypeOf(operand)) == TK_FLOAT, isFloat = KindOf(r.type) == TK_FLOAT;
        if (wasFloat && !isFloat) r.value.i = AsInt(operand);
        else if (!wasFloat && isFloat) r.value.d = AsDouble(operand);
    }
}

// Whether the operands were acceptable is not needed here, as a mismatch has been dealt with by
// then. Masking the flags leaves at most the constant flag.
void BinaryExpr(SemVal& r, const SemVal& left, int op, const SourceSpan& opSpan, const SemVal& right) {
    Binary(r, left, op, opSpan, right);
    r.expr &= EX_CONST;
}

void ConditionalExpr(SemVal& r, const SemVal& condition, const SourceSpan& question, const SemVal& second,
                     const SourceSpan& colon, const SemVal& third) {
    SourceSpan span = MergeSpans(third.span, MergeSpans(colon, MergeSpans(second.span, MergeSpans(question, condition.span))));
    SemVal zero{};
    zero.type = Basic().intType;
    zero.expr = EX_CONST;
    zero.span = span;
    SemVal test{};
    // The condition must be comparable with 0, so it is tested as condition != 0 with reports
    // turned off, and a failure gets the message for conditions instead.
    if (!Equality(test, condition, condition.span, zero, "!=", false)) {
        ReportAtSpan(condition.span, "ERR_C_CONDITIONTYPE");
        Result(r, Basic().intType, false, span);
        return;
    }
    TypeRec *st = Decay(TypeOf(second)), *tt = Decay(TypeOf(third));
    TypeRec* type;
    // The cases are tried in order: arithmetic operands share a common type, equal types stay, a
    // null pointer constant takes the other side's pointer type, an object pointer with void*
    // gives void*, and pointers to equal types take the second operand's type.
    if (IsArith(st) && IsArith(tt)) type = BinaryArithType(Unqualified(st), Unqualified(tt));
    else if (TypesEqual(st, tt, true)) type = Unqualified(st);
    else if (IsPointer(st) && IsNullPointerConstant(third)) type = st;
    else if (IsNullPointerConstant(second) && IsPointer(tt)) type = tt;
    else if ((IsPointer(st) && KindOf(Pointee(st)) != TK_FUNCTION && VoidPointee(tt)) ||
             (IsPointer(tt) && KindOf(Pointee(tt)) != TK_FUNCTION && VoidPointee(st)))
        type = Basic().voidPtr;
    else if (IsPointer(st) && IsPointer(tt) && TypesEqual(Unqualified(Pointee(st)), Unqualified(Pointee(tt)), true))
        type = st;
    else {
        ReportFormattedAtSpan(MergeSpans(third.span, MergeSpans(colon, second.span)), "ERR_C_OPERRATIONTYPE", 0,
                              {{0, "?:"}, {0, Text(TypeOf(second)).c_str()}, {0, Text(TypeOf(third)).c_str()}});
        Result(r, Basic().intType, false, span);
        return;
    }
    if (IsPointer(type)) {
        TypeRec* pointee = Unqualified(Pointee(type));
        // The result points to a type with the qualifiers of both sides: const char* and volatile
        // char* (1 | 2 = 3) give a pointer to const volatile char.
        int q = (IsPointer(st) ? QualifiersOf(Pointee(st)) : 0) | (IsPointer(tt) ? QualifiersOf(Pointee(tt)) : 0);
        type = PointerTo(AddQualifiers(pointee, q));
    }
    Result(r, type, false, span);
    if (IsConst(test) || IsConst(condition)) {
        if (!IsConst(condition)) return;
        // Only the chosen side has to be constant: 1 ? 5 : x folds to 5, while 0 ? 5 : x stays
        // non-constant.
        const SemVal& chosen = condition.value.i != 0 ? second : third;
        if (IsConst(chosen)) {
            r.expr = EX_CONST;
            r.value = chosen.value;
        }
    }
}

void AssignExpr(SemVal& r, const SemVal& left, int op, const SourceSpan& opSpan, const SemVal& right0) {
    SemVal right = right0;
    if (op != '=') {
        SemVal value{};
        // x += y is checked as x + y first, and its result becomes the right side of a plain
        // assignment. If that operation is refused, the function stops so that the same mistake is
        // not reported twice.
        if (!Binary(value, left, op, opSpan, right0)) {
            Result(r, Basic().intType, false, MergeSpans(right0.span, MergeSpans(opSpan, left.span)));
            return;
        }
        right = value;
    }
    right.type = Decay(TypeOf(right));
    TypeRec* lt = TypeOf(left);
    TypeRec* t = CheckAssignable(right, lt);
    if (t) {
        CheckPointerConversion(right, lt);
    } else {
        ReportFormattedAtSpan(opSpan, "ERR_C_OPERRATIONTYPE", 0, {{0, "="}, {0, Text(lt).c_str()}, {0, Text(right.type).c_str()}});
        t = Basic().intType;
    }
    if (!(left.expr & EX_LVALUE)) ReportAtSpan(left.span, "ERR_C_GETADDRLVALE");
    TypeRec* lu = Unqualified(lt);
    // A struct or union with a const member cannot be assigned as a whole, even if the object
    // itself is not const. Bit 1 of qualMembers has the same meaning as in QualifiersOf.
    bool constMember = lu && (lu->kind == TK_STRUCT || lu->kind == TK_UNION) && lu->sym && (lu->sym->qualMembers & 1);
    if ((QualifiersOf(lt) & 1) || constMember) ReportAtSpan(left.span, "ERR_C_ASGNCONST");
    // The result is a value of the target's unqualified type, neither constant nor an lvalue, so
    // (a = b) = c is reported.
    Result(r, t, false, MergeSpans(right0.span, MergeSpans(opSpan, left.span)));
}

// The result has the decayed type of the right operand and is not constant even when both sides
// are, so (1, 2) is refused by IntegerConstant.
void CommaExpr(SemVal& r, const SemVal& left, const SourceSpan& comma, const SemVal& right) {
    Result(r, Decay(TypeOf(right)), false, MergeSpans(right.span, MergeSpans(comma, left.span)));
}

// Leaves span and value as they are; the lvalue flag lets the expression stand on the left of an
// assignment without a further report.
void DefaultExpr(SemVal& r) {
    r.type = Basic().intType;
    r.expr = EX_LVALUE;
}

// The list belongs to gArgumentLists, and the pointer stays valid while other lists are added.
std::vector<SemVal>* NewArgumentList() { return &gArgumentLists.emplace_back(); }

// Ends the life of the lists handed out so far, so no SemVal whose args point to one may be passed
// to Call after this.
void ReleaseExpressions() { gArgumentLists.clear(); }

// On false, value is left untouched. An unsigned constant is handed out as its stored pattern, so
// 4294967295 arrives as -1 and the caller must look at the type if that matters.
bool IntegerConstant(const SemVal& v, int& value) {
    if (!IsConst(v) || !IsInteger(TypeOf(v)) || (v.expr & EX_DESIGNATOR)) return false;
    value = v.value.i;
    return true;
}

bool IsArithmeticConstant(const SemVal& v) { return IsConst(v) && IsArith(TypeOf(v)); }

} // namespace csense::fe
