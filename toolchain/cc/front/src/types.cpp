// C types: hash-consed records, basic types, qualifiers, constructors, layout and text.
#include "kcc/types.h"

#include <cstring>
#include <new>
#include <vector>

#include "kcc/error.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/output.h"
#include "kcc/string.h"
#include "kcc/sym.h"

namespace kcc {
namespace {

// Must stay a power of two, because Bucket masks the hash with this number less one.
constexpr int kTypeBuckets = 128;
// Each bucket heads a chain through `link`, newest record first. The records lie in the permanent
// arena, so taking one off its chain ends the sharing but leaves pointers to it usable.
CcType* g_buckets[kTypeBuckets] = {};
// An upper bound on the scope of the tags made by NewStruct; RemoveTypes compares with it to skip
// the walk over the table when no tag is deep enough.
int32_t g_deepestTagLevel = 0;
bool g_initialised = false;
CcBasicTypes g_basic;
// Borrowed, not copied: the interface given to BindTarget must stay alive for as long as it is
// bound.
const CcTargetInterface* g_target = nullptr;

// The largest int of the target: the limit of structure sizes.
constexpr int32_t kStructSizeLimit = 32767;

// The empty parentheses value-initialise the record, so the fields that MakeType does not set,
// `proto` among them, do not hold arena garbage.
CcType* NewRecord() { return new (Allocate(sizeof(CcType), kPermArena)) CcType(); }

// Only the operand address and the operator enter the hash. A structure whose size is filled in
// later by LayoutStruct therefore still sits in its right bucket. The shift drops low address bits
// that aligned records share; with a null operand the operator alone picks the bucket.
int Bucket(const CcType* operand, int op) {
    return static_cast<int>(((reinterpret_cast<uintptr_t>(operand) >> 3) ^ static_cast<uintptr_t>(op)) & (kTypeBuckets - 1));
}

// Qualifier codes are sums of distinct 16, 17 and 18, so each sum names one set.
struct QualSet {
    bool c = false, v = false, k = false;
};
// The pair sums are 33, 34 and 35 and the full sum is 51, so they differ from the single codes and
// from one another. An operator that is no qualifier code yields the empty set, which lets callers
// pass any `op` without testing it first.
QualSet QualsOf(int op) {
    switch (op) {
    case kTyConst: return {true, false, false};
    case kTyVolatile: return {false, true, false};
    case kTyConstant: return {false, false, true};
    case kTyConstVolatile: return {true, true, false};
    case kTyConstConstant: return {true, false, true};
    case kTyVolatileConstant: return {false, true, true};
    case kTyConstVolatileConstant: return {true, true, true};
    default: return {};
    }
}

// Two's complement range of a signed integer: one byte gives 127 and -128, two bytes give 32767
// and -32768. From four bytes up the limits stay at the 32-bit range, which also keeps the shift
// below 32 bits.
void SetIntLimits(CcSymbol* s, int32_t size) {
    if (8 * size < 32) {
        int32_t max = static_cast<int32_t>((int64_t{1} << (8 * size - 1)) - 1);
        s->maxValue.i = max;
        s->minValue.i = -max - 1;
    } else {
        s->maxValue.i = 0x7FFFFFFF;
        s->minValue.i = INT32_MIN;
    }
}

// One byte gives 255 and two bytes 65535. From four bytes up the maximum is stored as the bit
// pattern 0xFFFFFFFF in a signed value, so it reads as -1 unless the reader casts it back to
// unsigned.
void SetUnsignedLimits(CcSymbol* s, int32_t size) {
    s->minValue.i = 0;
    s->maxValue.i = 8 * size < 32 ? static_cast<int32_t>((uint32_t{1} << (8 * size)) - 1) : static_cast<int32_t>(0xFFFFFFFFu);
}

// Installs the name as a global type symbol and makes a record that refers to it, then points the
// symbol back at the record. MakeType compares symbols, so two basic types with the same operator
// and metric, such as `char` and `signed char`, still get separate records.
CcType* BasicType(const char* name, int op, const CcMetric& m) {
    CcSymbol* s = InstallSymbol(InternString(name), &Tables().types, kLevelGlobal, kPermArena);
    CcType* t = MakeType(op, nullptr, m.size, m.align, s);
    s->type = t;
    if (m.outOfLine != 0) s->Set(kSymAddressed);
    s->hasLimits = true;
    switch (op) {
    case kTyInt: SetIntLimits(s, m.size); break;
    case kTyUnsigned: SetUnsignedLimits(s, m.size); break;
    case kTyBit:
        s->minValue.i = 0;
        s->maxValue.i = 1;
        break;
    case kTyFloat:
        // The size picks the range: four bytes take the single precision maximum, any other size
        // the double precision one.
        s->maxValue.d = m.size == 4 ? 3.4028234663852886e+38 : 1.7976931348623157e+308;
        s->minValue.d = -s->maxValue.d;
        break;
    // No range applies to the remaining operators, `void` among them, so the flag set before the
    // switch is withdrawn.
    default: s->hasLimits = false; break;
    }
    return t;
}

// Untagged structures and unnamed members get a decimal label number as their name. No C
// identifier starts with a digit, so the first character is enough to tell the two apart.
bool IsGeneratedName(const char* name) { return name != nullptr && name[0] >= '1' && name[0] <= '9'; }

// Builds a parameter list in the form the rest of the code walks: an array ended by a null entry,
// hence the one extra slot. It lives in the permanent arena because the function type keeps the
// pointer.
CcType** NewProto(std::initializer_list<CcType*> entries) {
    CcType** p = static_cast<CcType**>(AllocateArray(entries.size() + 1, sizeof(CcType*), kPermArena));
    size_t i = 0;
    for (CcType* t : entries) p[i++] = t;
    p[i] = nullptr;
    return p;
}

void Format(std::string* out, const CcType* t);

} // namespace

// ---- back end ----

void BindTarget(const CcTargetInterface* target) { g_target = target; }
const CcTargetInterface* Target() { return g_target; }

// ---- basic types ----

const CcBasicTypes& BasicTypes() { return g_basic; }
int32_t DeepestTagLevel() { return g_deepestTagLevel; }

// Needs a bound target, since sizes and alignments come from it. Without one it returns before
// setting the flag, so a later call can still do the work; once it has run, further calls do
// nothing until ReleaseTypes.
void InitTypes() {
    if (g_initialised || g_target == nullptr) return;
    g_initialised = true;
    const CcTargetInterface& m = *g_target;
    CcMetric none;
    g_basic.bitType = BasicType("bit", kTyBit, m.charMetric);
    // Plain `char` is made with the signed operator, so its limits are those of a signed type.
    g_basic.charType = BasicType("char", kTyInt, m.charMetric);
    g_basic.doubleType = BasicType("double", kTyFloat, m.doubleMetric);
    g_basic.floatType = BasicType("float", kTyFloat, m.floatMetric);
    g_basic.intType = BasicType("int", kTyInt, m.intMetric);
    g_basic.longDoubleType = BasicType("long double", kTyFloat, m.longDoubleMetric);
    g_basic.longType = BasicType("long int", kTyInt, m.longMetric);
    // Shares the metric of `long`, yet remains a record of its own through its symbol. A search by
    // size alone, as in SuffixType, meets `long` first.
    g_basic.longLongType = BasicType("long long int", kTyInt, m.longMetric);
    g_basic.shortType = BasicType("short", kTyInt, m.shortMetric);
    g_basic.signedCharType = BasicType("signed char", kTyInt, m.charMetric);
    g_basic.unsignedCharType = BasicType("unsigned char", kTyUnsigned, m.charMetric);
    g_basic.unsignedLongType = BasicType("unsigned long", kTyUnsigned, m.longMetric);
    g_basic.unsignedShortType = BasicType("unsigned short", kTyUnsigned, m.shortMetric);
    g_basic.unsignedType = BasicType("unsigned int", kTyUnsigned, m.intMetric);
    g_basic.unsignedLongLongType = BasicType("unsigned long long", kTyUnsigned, m.longMetric);
    g_basic.voidType = BasicType("void", kTyVoid, none);

    // All pointers made by PointerTo carry this one symbol, so it has to be stored in `pointerSym`
    // before the first PointerTo call below. A pointer made earlier would hold a null symbol and
    // never match a later one to the same operand.
    CcSymbol* p = InstallSymbol(InternString("T*"), &Tables().types, kLevelGlobal, kPermArena);
    if (m.pointerMetric.outOfLine != 0) p->Set(kSymAddressed);
    p->hasLimits = true;
    SetUnsignedLimits(p, m.pointerMetric.size);
    g_basic.pointerSym = p;
    g_basic.voidPointerType = PointerTo(g_basic.voidType);
    // A null prototype with the old-style flag means that nothing is known about the parameters,
    // unlike an empty list, which means `(void)`.
    g_basic.functionPointerType = PointerTo(FunctionType(g_basic.voidType, nullptr, true));
    // An unsigned integer with the size of a pointer. Because it carries the pointer symbol, it is
    // not the same record as `unsigned int`, even where the sizes agree.
    g_basic.pointerSizedUnsigned = MakeType(kTyUnsigned, nullptr, g_basic.voidPointerType->size,
                                            g_basic.voidPointerType->align, g_basic.voidPointerType->sym);
}

// Empties the table without freeing records, and keeps the bound target, so InitTypes can run
// again. Type pointers kept from before will not compare equal to the ones made afterwards.
void ReleaseTypes() {
    for (CcType*& b : g_buckets) b = nullptr;
    g_deepestTagLevel = 0;
    g_initialised = false;
    g_basic = CcBasicTypes{};
}

// ---- qualifiers ----

bool OpHasConst(int op) { return QualsOf(op).c; }
bool OpHasVolatile(int op) { return QualsOf(op).v; }
bool OpHasConstant(int op) { return QualsOf(op).k; }

// Follows the operand links, so it also finds the qualifier below pointers, arrays and function
// results: a pointer to a `constant` char answers true. The guard ends the walk after 1000 links.
bool ContainsConstant(const CcType* t) {
    for (int guard = 0; t != nullptr && guard < 1000; t = t->type, guard++)
        if (OpHasConstant(t->op)) return true;
    return false;
}

// The pointer test comes first because the operand is read only if it succeeds; qualifiers on the
// pointer itself are stripped before that read.
bool IsVoidPointer(const CcType* t) { return IsPointer(t) && IsVoid(Unqual(t)->type); }

// ---- constructors ----

CcType* MakeType(int op, CcType* operand, int32_t size, int32_t align, CcSymbol* sym) {
    // The core of hash-consing: a request that matches an existing record in all five values
    // returns that record, so type identity can mostly be tested by comparing pointers.
    int h = Bucket(operand, op);
    // Function types are never shared, because FunctionType writes the prototype into the record
    // after it is made and would otherwise change every user of it. Arrays of size 0 are kept
    // apart too, so two arrays of unknown length are not tied to one record; EqualTypes compares
    // both kinds by structure.
    if (op != kTyFunction && (op != kTyArray || size > 0)) {
        for (CcType* t = g_buckets[h]; t != nullptr; t = t->link)
            if (t->op == op && t->type == operand && t->size == size && t->align == align && t->sym == sym) return t;
    }
    CcType* t = NewRecord();
    t->op = op;
    t->type = operand;
    t->size = size;
    t->align = align;
    t->sym = sym;
    // Unshared records enter the chain as well; the search above passes over them because it is
    // not run for their kind.
    t->link = g_buckets[h];
    g_buckets[h] = t;
    return t;
}

// Called to drop the types whose symbol belongs to scope `level` or deeper. The early return is
// sound because NewStruct raises the bound with each deeper tag.
void RemoveTypes(int level) {
    if (g_deepestTagLevel < level) return;
    // Recomputed from the survivors during the walk. With tags at scopes 3 and 6 and a level of 5,
    // the tag at 6 goes and the bound becomes 3.
    g_deepestTagLevel = 0;
    for (CcType*& bucket : g_buckets) {
        CcType** q = &bucket;
        while (*q != nullptr) {
            CcType* t = *q;
            // Records without a symbol, such as plain arrays and qualified types, stay in the
            // table, and so do function types.
            if (t->op != kTyFunction && t->sym != nullptr && t->sym->scope >= level) {
                *q = t->link;
                // The link already names the next record, so `q` must not advance here or that
                // record would go unchecked.
                continue;
            }
            if (t->sym != nullptr && t->sym->scope > g_deepestTagLevel) g_deepestTagLevel = t->sym->scope;
            q = &t->link;
        }
    }
}

// With no target bound it falls back to two bytes with alignment 1. The same operand gives the
// same record, since size, alignment and symbol are then equal too.
CcType* PointerTo(CcType* t) {
    const CcMetric& m = g_target != nullptr ? g_target->pointerMetric : CcMetric{2, 1, 0};
    return MakeType(kTyPointer, t, m.size, m.align, g_basic.pointerSym);
}

// On a type that is no pointer it reports the error and carries on with the type itself, so the
// caller still gets something to work with.
CcType* Deref(CcType* t) {
    if (IsPointer(t)) {
        t = Unqual(t)->type;
    } else {
        ErrorById(2099, 307);
    }
    // An enumeration is read as its underlying integer type, also on the error path above.
    if (IsEnum(t)) return Unqual(t)->type;
    return t;
}

// Space that one element takes in an array. A pointer whose operand is exactly `const` qualified
// counts as one byte there, whatever its own size: four pointers to const char occupy 4 bytes. A
// pointer to a const volatile operand keeps its full size, as the test is for the single code.
int32_t ArrayElementBytes(const CcType* element) {
    if (element == nullptr) return 0;
    if (element->op == kTyPointer && element->type != nullptr && element->type->op == kTyConst) return 1;
    return element->size;
}

// Reverses the size computation of ArrayOf, so both must use ArrayElementBytes; dividing by the
// element's plain size would give a wrong count for pointers to const. Returns 0 for a type that
// is no array and for elements of no size, which also avoids a division by zero.
int32_t ArrayCount(const CcType* array) {
    const CcType* a = Unqual(array);
    if (a == nullptr || a->op != kTyArray) return 0;
    int32_t e = ArrayElementBytes(a->type);
    return e > 0 ? a->size / e : 0;
}

CcType* ArrayOf(CcType* t, int32_t count, int32_t align) {
    // A function cannot be an element. After the report `int` takes its place, and the alignment
    // is reset so that the one of `int` applies and not the one asked for.
    while (IsFunction(t)) {
        ErrorById(2100, 400, t);
        t = g_basic.intType;
        align = 0;
    }
    if (t == nullptr) t = g_basic.intType;
    if (Level() > kLevelGlobal && IsArray(t) && t->size == 0) ErrorById(2101, 401);
    if (t->size == 0 && IsVoid(t)) ErrorById(2100, 400, t);
    // Tested by division, so the check itself cannot overflow: with two-byte elements the largest
    // count is 1073741823. Elements of size 0 are left out because they would divide by zero.
    // After the error one element is used.
    if (t->size != 0 && count > 2147483647 / t->size) {
        ErrorById(2124, 425, t, 2147483647);
        count = 1;
    }
    // The product is formed in 64 bits, and a negative count ends as size 0, the mark of an
    // incomplete array.
    int64_t bytes = static_cast<int64_t>(count) * ArrayElementBytes(t);
    if (bytes < 0) bytes = 0;
    return MakeType(kTyArray, t, static_cast<int32_t>(bytes), align != 0 ? align : t->align, nullptr);
}

// The usual decay of an array to a pointer to its first element. For any other type the error is
// reported and a pointer to that type is returned.
CcType* ArrayToPointer(CcType* t) {
    if (IsArray(t)) return PointerTo(Unqual(t)->type);
    ErrorById(2102, 402);
    return PointerTo(t);
}

// Adds one qualifier to a type. `q` must be a single qualifier code, since the clash test below
// knows no sums.
CcType* Qualify(int q, CcType* t) {
    if (t == nullptr) return t;
    // C qualifies the elements and not the array, so the qualifier moves inwards; for an array of
    // arrays the recursion takes it down to the innermost element.
    if (IsArray(t)) {
        CcType* a = Unqual(t);
        return MakeType(kTyArray, Qualify(q, a->type), a->size, a->align, nullptr);
    }
    if (IsFunction(t)) {
        WarningById(4056, 757);
        return t;
    }
    QualSet has = QualsOf(t->op);
    // The listed clashes, and a `constant` on a type that already holds one (which would make a
    // code that no rule knows).
    bool clash = (q == kTyConst && (has.c || has.k)) || (q == kTyVolatile && has.v) || (q == kTyConstant && has.k);
    // Without this test a repeated qualifier would form a false sum: 17 + 17 is 34, which is also
    // 16 + 18. The test is not symmetric: `constant` may be added to a const type, but const may
    // not be added to one that holds `constant`.
    if (clash) {
        ErrorById(2103, 403, q, t);
        return t;
    }
    // Qualifiers are merged into one record and not stacked: adding 16 to a type with code 17
    // makes code 33 over the bare operand. Either order of those two gives the same record.
    if (IsQualified(t)) {
        q += t->op;
        t = t->type;
    }
    return MakeType(q, t, t->size, t->align, nullptr);
}

// Stores the prototype pointer as given, so the list must outlive the type. A bad return type is
// reported, but the function type is still built.
CcType* FunctionType(CcType* returnType, CcType** proto, bool oldStyle) {
    if (returnType != nullptr && (IsArray(returnType) || IsFunction(returnType))) ErrorById(2098, 305, returnType);
    CcType* t = MakeType(kTyFunction, returnType, 0, 0, nullptr);
    t->proto = proto;
    t->oldStyle = oldStyle;
    return t;
}

// Falls back to `int` after the error, so that a call of something that is no function still has a
// result type.
CcType* ReturnType(CcType* t) {
    if (IsFunction(t)) return Unqual(t)->type;
    ErrorById(2104, 404);
    return g_basic.intType;
}

// An ellipsis is stored as a final `void` entry after at least one parameter. The list {int, void}
// is variadic; a lone `void` entry is not, which is why two entries are required.
bool IsVariadic(const CcType* t) {
    const CcType* f = Unqual(t);
    if (f == nullptr || f->op != kTyFunction || f->proto == nullptr) return false;
    int n = 0;
    while (f->proto[n] != nullptr) n++;
    return n >= 2 && f->proto[n - 1] == g_basic.voidType;
}

// Finds or makes the record of a structure, union or enumeration tag. It starts with size 0, which
// marks it incomplete until it is laid out.
CcType* NewStruct(int op, const char* tag) {
    if (tag == nullptr || tag[0] == '\0') {
        tag = InternDecimal(NewLabelNumbers(1));
    } else {
        CcSymbol* p = LookupSymbol(tag, Tables().types);
        // Only a tag of the same scope counts as already declared; the parameter scope and the
        // outermost local scope are taken as one. A tag further out is hidden by a new symbol.
        if (p != nullptr && (p->scope == Level() || (p->scope == kLevelParam && Level() == kLevelLocal))) {
            // A declared but undefined tag of the same kind returns its existing record, so types
            // built on it earlier see the members once they are added. A defined tag or one of
            // another kind is an error, after which a fresh symbol is installed.
            if (p->type != nullptr && p->type->op == op && !p->Has(kSymDefined)) return p->type;
            ErrorById(2012, 212, p->name, p->src);
        }
    }
    CcSymbol* p = InstallSymbol(tag, &Tables().types, Level(), kPermArena);
    p->type = MakeType(op, nullptr, 0, 0, p);
    // Keeps the bound that RemoveTypes relies on; a deeper tag left out of it could survive the
    // end of its scope.
    if (p->scope > g_deepestTagLevel) g_deepestTagLevel = p->scope;
    p->src = CurrentPosition();
    return p->type;
}

// Appends a member to the tag's list, which stays in declaration order because LayoutStruct
// assigns offsets in that order.
CcField* NewField(const char* name, CcType* structType, CcType* memberType) {
    CcSymbol* tag = Unqual(structType)->sym;
    if (name == nullptr) name = InternDecimal(NewLabelNumbers(1));
    CcField** q = &tag->fields;
    // Names are compared as pointers, so they must be interned. The loop does not stop at a
    // duplicate, since `q` has to reach the end of the list; the duplicate is reported and still
    // added.
    for (CcField* f = *q; f != nullptr; f = f->link) {
        if (f->name == name) ErrorById(2105, 405, name, structType);
        q = &f->link;
    }
    CcField* f = new (Allocate(sizeof(CcField), kPermArena)) CcField();
    f->name = name;
    f->type = memberType;
    *q = f;
    return f;
}

// Compares interned name pointers and returns the first match, or null when there is no tag symbol
// or no such member.
CcField* FindField(const char* name, CcType* structType) {
    CcType* s = Unqual(structType);
    if (s == nullptr || s->sym == nullptr) return nullptr;
    for (CcField* f = s->sym->fields; f != nullptr; f = f->link)
        if (f->name == name) return f;
    return nullptr;
}

// Compatibility of two types. `lenient` says whether an array of unknown size matches one of known
// size at this level: int[] against int[4] fails when it is false, while pointers to them match.
bool EqualTypes(CcType* a, CcType* b, bool lenient) {
    for (;;) {
        if (a == b) return true;
        // A differing qualifier set shows up as a differing operator, so it ends the comparison
        // here.
        if (a == nullptr || b == nullptr || a->op != b->op) return false;
        switch (a->op) {
        case kTyPointer:
        case kTyConst:
        case kTyVolatile:
        case kTyConstVolatile:
        case kTyConstant:
        case kTyConstConstant:
        case kTyVolatileConstant:
        case kTyConstVolatileConstant:
            a = a->type;
            b = b->type;
            // Below a pointer or qualifier an unknown array size is accepted, whatever the caller
            // asked for at the top.
            lenient = true;
            continue;
        case kTyFunction: {
            if (!EqualTypes(a->type, b->type, true)) return false;
            // Covers a shared list and the case of two null lists, so past this point at most one
            // side lacks a prototype.
            if (a->proto == b->proto) return true;
            if (a->proto != nullptr && b->proto != nullptr) {
                CcType** p1 = a->proto;
                CcType** p2 = b->proto;
                // Qualifiers on the parameters themselves do not count. Both lists must also end
                // together, so (int) and (int,char) differ.
                for (; *p1 != nullptr && *p2 != nullptr; p1++, p2++)
                    if (!EqualTypes(Unqual(*p1), Unqual(*p2), true)) return false;
                return *p1 == nullptr && *p2 == nullptr;
            }
            // One side has a prototype and the other none. They agree only if the list is not
            // variadic and each parameter has a type that Promote leaves alone. Where `float` is
            // smaller than `double`, a float parameter fails, because a call without a prototype
            // would pass a double.
            CcType* one = a->proto != nullptr ? a : b;
            if (IsVariadic(one)) return false;
            for (CcType** p = one->proto; *p != nullptr; p++) {
                CcType* t = Unqual(*p);
                CcType* base = IsEnum(t) ? t->type : t;
                if (Promote(t) != base) return false;
            }
            return true;
        }
        case kTyArray:
            if (!EqualTypes(a->type, b->type, true)) return false;
            if (a->size == b->size) return true;
            // Size 0 means that the length is unknown.
            if (a->size == 0 || b->size == 0) return lenient;
            return false;
        // Basic types, structures, unions and enumerations are equal only as the same record,
        // which the pointer test at the top of the loop has already decided.
        default:
            return false;
        }
    }
}

// Merges what two compatible types each know, such as an array length from one and a prototype
// from the other. When there is nothing to merge the first type is returned.
CcType* CompositeType(CcType* a, CcType* b) {
    if (a == b || a == nullptr || b == nullptr) return a;
    if (a->op != b->op) return a;  // only compatible types are composed
    switch (a->op) {
    case kTyPointer: return PointerTo(CompositeType(a->type, b->type));
    case kTyConstVolatile: return Qualify(kTyConst, Qualify(kTyVolatile, CompositeType(a->type, b->type)));
    case kTyConst:
    case kTyVolatile:
    case kTyConstant: return Qualify(a->op, CompositeType(a->type, b->type));
    case kTyConstConstant:
    case kTyVolatileConstant:
    case kTyConstVolatileConstant: {
        CcType* t = CompositeType(a->type, b->type);
        // Qualify rejects const on a type that already holds `constant`, so applying them in
        // another order would report an error here.
        QualSet q = QualsOf(a->op);
        // In the order that builds the sum: const, volatile, then `constant`.
        if (q.c) t = Qualify(kTyConst, t);
        if (q.v) t = Qualify(kTyVolatile, t);
        if (q.k) t = Qualify(kTyConstant, t);
        return t;
    }
    case kTyArray: {
        // The size is computed afresh from the merged element through ArrayOf. With a two-byte
        // int, int[] and int[4] take the second branch: 8 bytes give a count of 4, and the result
        // is int[4].
        CcType* e = CompositeType(a->type, b->type);
        if (a->size != 0 && ((a->type->size != 0 && b->size == 0) || a->size == b->size))
            return ArrayOf(e, ArrayCount(a), a->align);
        if (b->size != 0 && b->type->size != 0 && a->size == 0) return ArrayOf(e, ArrayCount(b), b->align);
        return ArrayOf(e, 0, 0);
    }
    case kTyFunction: {
        CcType* r = CompositeType(a->type, b->type);
        CcType** p1 = a->proto;
        CcType** p2 = b->proto;
        if (p1 == nullptr && p2 == nullptr) return FunctionType(r, nullptr, true);
        if (p1 != nullptr && p2 == nullptr) return FunctionType(r, p1, a->oldStyle);
        if (p2 != nullptr && p1 == nullptr) return FunctionType(r, p2, b->oldStyle);
        std::vector<CcType*> merged;
        // Parameters are merged without their own qualifiers, then const and volatile come back if
        // either side had them. The `void` entry that marks an ellipsis survives, since merging a
        // type with itself returns the same record.
        for (; *p1 != nullptr && *p2 != nullptr; p1++, p2++) {
            CcType* t = CompositeType(Unqual(*p1), Unqual(*p2));
            if (OpHasConst((*p1)->op) || OpHasConst((*p2)->op)) t = Qualify(kTyConst, t);
            if (OpHasVolatile((*p1)->op) || OpHasVolatile((*p2)->op)) t = Qualify(kTyVolatile, t);
            merged.push_back(t);
        }
        // The merged list is copied out of the vector because the function type keeps the pointer
        // after this call returns.
        CcType** proto = static_cast<CcType**>(AllocateArray(merged.size() + 1, sizeof(CcType*), kPermArena));
        for (size_t i = 0; i < merged.size(); i++) proto[i] = merged[i];
        proto[merged.size()] = nullptr;
        return FunctionType(r, proto, false);
    }
    default: return a;
    }
}

// The default promotions of this compiler, always on the unqualified type. Integers widen to the
// size of `char` and not to that of `int`, so a char stays a char; an enumeration becomes `int`,
// and a float smaller than `double` becomes `double`.
CcType* Promote(CcType* t) {
    t = Unqual(t);
    if (t == nullptr) return t;
    switch (t->op) {
    case kTyEnum: return g_basic.intType;
    case kTyInt:
        if (t->size < g_basic.charType->size) return g_basic.charType;
        break;
    case kTyUnsigned:
        if (t->size < g_basic.charType->size) return g_basic.charType;
        if (t->size < g_basic.unsignedCharType->size) return g_basic.unsignedCharType;
        break;
    case kTyFloat:
        if (t->size < g_basic.doubleType->size) return g_basic.doubleType;
        break;
    default: break;
    }
    return t;
}

// Gives the signed integer of the same size, or null when none fits. A type that is already signed
// comes back unchanged; otherwise the first match in the list wins, so a size shared by `int` and
// `long` gives `int`.
CcType* SignedInt(CcType* t) {
    if (t != nullptr && t->op == kTyInt) return t;
    if (t == nullptr) return nullptr;
    for (CcType* c : {g_basic.charType, g_basic.intType, g_basic.longType, g_basic.longLongType})
        if (c != nullptr && c->size == t->size) return c;
    return nullptr;
}

// Packs the operator and the size into one number, the size in units of 1024: a two-byte integer
// is its operator plus 2048. Aggregates get one code without a size.
int TypeSuffix(const CcType* t) {
    if (t == nullptr) return kTyInt;
    switch (t->op) {
    case kTyFloat:
    case kTyInt:
    case kTyUnsigned:
    case kTyVoid: return t->op + 1024 * t->size;
    case kTyBit: return kTyBit + 1024 * (g_basic.bitType != nullptr ? g_basic.bitType->size : 1);
    case kTyPointer:
        // Sizes 1, 3 and above are kept as they are; the others take the size of the ordinary data
        // pointer.
        if (t->size == 1 || t->size >= 3) return kTyPointer + 1024 * t->size;
        return kTyPointer + 1024 * (g_basic.voidPointerType != nullptr ? g_basic.voidPointerType->size : 2);
    case kTyFunction:
        // A function is treated as a pointer to it.
        return kTyPointer + 1024 * (g_basic.functionPointerType != nullptr ? g_basic.functionPointerType->size : 2);
    case kTyStruct:
    case kTyUnion:
    case kTyArray: return 10;
    case kTyEnum: return kTyInt + 1024 * (g_basic.intType != nullptr ? g_basic.intType->size : 2);
    default:
        // Every qualifier code, the sums with `constant` included, takes its operand's suffix.
        if (IsQualified(t)) return TypeSuffix(t->type);
        return kTyInt;
    }
}

// The way back from an operator code and a size to a type, null when the target has none. Where
// sizes coincide the first in the list wins: if `short` and `int` both take two bytes, code 5 with
// size 2 gives `short`.
CcType* SuffixType(int code, int32_t size) {
    auto first = [size](std::initializer_list<CcType*> list) -> CcType* {
        for (CcType* t : list)
            if (t != nullptr && t->size == size) return t;
        return nullptr;
    };
    // The mask ignores the size part that TypeSuffix puts above these bits.
    switch (code & 0xF) {
    case 1: return first({g_basic.floatType, g_basic.doubleType, g_basic.longDoubleType});
    case 5: return first({g_basic.charType, g_basic.shortType, g_basic.intType, g_basic.longType, g_basic.longLongType});
    case 6: return g_basic.bitType != nullptr && g_basic.bitType->size == size ? g_basic.bitType : nullptr;
    case 7:
        return first({g_basic.unsignedCharType, g_basic.unsignedShortType, g_basic.unsignedType, g_basic.unsignedLongType,
                      g_basic.unsignedLongLongType});
    case 8: {
        if (CcType* t = first({g_basic.voidPointerType, g_basic.functionPointerType})) return t;
        // A pointer of a size other than the default has no basic type, so a `void` pointer record
        // of that size is made. MakeType shares it, so repeated requests return the same one.
        if (size == 1 || size == 3)
            return MakeType(kTyPointer, g_basic.voidType, size, g_basic.voidPointerType->align, g_basic.pointerSym);
        return nullptr;
    }
    default: return nullptr;
    }
}

// The closing `void` entry marks an ellipsis, so the result takes the given parameter and then any
// further arguments.
CcType* FunctionOf(CcType* returnType, CcType* parameter) {
    return FunctionType(returnType, NewProto({parameter, g_basic.voidType}), false);
}

// The symbol takes part in the match, so this record stays apart from the one ArrayOf makes for
// the same element and size without a symbol.
CcType* ArrayTypeWithSymbol(CcType* element, int32_t size, int32_t align, CcSymbol* sym) {
    return MakeType(kTyArray, element, size, align, sym);
}

// Leaves `t` as it is and returns a record with the same operator and operand but another size and
// symbol.
CcType* ResizedType(CcType* t, int32_t size, CcSymbol* sym) { return MakeType(t->op, t->type, size, t->align, sym); }

// Value range of a type, taken from its symbol where one is stored and computed from the size
// otherwise. `known` is set only where a range was found.
CcLimits LimitsOf(const CcType* t) {
    CcLimits l;
    t = Unqual(t);
    if (t == nullptr) return l;
    if (t->op == kTyEnum) return LimitsOf(t->type);
    // Pointers skip the stored limits, because their shared symbol describes the default pointer
    // size while a record may have another one, as SuffixType shows.
    if (t->sym != nullptr && t->sym->hasLimits && t->op != kTyPointer) {
        l.min = t->sym->minValue;
        l.max = t->sym->maxValue;
        l.known = true;
        return l;
    }
    CcSymbol scratch;
    switch (t->op) {
    case kTyInt: SetIntLimits(&scratch, t->size); break;
    case kTyUnsigned:
    // A size of 0 is counted as one byte, which gives a maximum of 255 and keeps the range from
    // being empty.
    case kTyPointer: SetUnsignedLimits(&scratch, t->size > 0 ? t->size : 1); break;
    case kTyBit: scratch.maxValue.i = 1; break;
    case kTyFloat:
        scratch.maxValue.d = t->size == 4 ? 3.4028234663852886e+38 : 1.7976931348623157e+308;
        scratch.minValue.d = -scratch.maxValue.d;
        break;
    default: return l;
    }
    l.min = scratch.minValue;
    l.max = scratch.maxValue;
    l.known = true;
    return l;
}

// ---- structure members and layout ----

CcField* AddMember(CcType* structType, const char* name, CcType* memberType, bool bitField, int32_t width) {
    // Checks one member and appends it through NewField. Errors do not stop it: a repaired member
    // is added, so that later code finds a complete list. Offsets follow in LayoutStruct.
    CcSymbol* tag = Unqual(structType)->sym;
    CcType* t = memberType;
    CcField* f = nullptr;
    if (bitField) {
        CcType* u = Unqual(t);
        // The types are compared as records, which works because the basic types are unique. Any
        // other type, an enumeration or `long` for instance, is reported and replaced by `unsigned
        // char`.
        if (u != g_basic.intType && u != g_basic.unsignedType && u != g_basic.charType && u != g_basic.unsignedCharType) {
            ErrorById(2024, 224, t);
            t = g_basic.unsignedCharType;
        }
        // A bit-field may not be wider than one `unsigned char`. A width outside the range, a
        // negative one included, becomes the full width after the error.
        int32_t max = 8 * g_basic.unsignedCharType->size;
        if (width > max || width < 0) {
            ErrorById(2025, 225, width);
            width = max;
        }
        // A zero-width bit-field cannot be accessed, so its name is dropped; NewField then gives
        // it a generated one, by which LayoutStruct removes it.
        if (width == 0 && name != nullptr) {
            WarningById(4009, 709, t, name);
            name = nullptr;
        }
        // The storage type is one char wide whatever type was declared; the declaration only
        // decides whether it is signed.
        f = NewField(name, structType, IsUnsigned(t) ? g_basic.unsignedCharType : g_basic.charType);
        f->width = static_cast<int16_t>(width);
        // A value other than 0 marks the member as a bit-field; LayoutStruct replaces it with the
        // real position.
        f->lowbit = 1;
    } else {
        if (name == nullptr) ErrorById(2026, 226);
        if (IsFunction(t)) ErrorById(2027, 227, t);
        // An array without a length only draws a warning, while any other type of size 0 is an
        // error.
        if (t != nullptr && t->size == 0) {
            if (IsArray(t))
                WarningById(2028, 228, t, name != nullptr ? name : "");
            else
                ErrorById(2028, 228, t, name != nullptr ? name : "");
        }
        f = NewField(name, structType, t);
    }
    // Tests the declared type and not the stored one, since a bit-field's storage type has lost
    // its qualifiers.
    if (IsConstLike(t)) tag->hasConstMembers = true;
    if (IsVolatileQ(t)) tag->hasVolatileMembers = true;
    return f;
}

// Assigns offsets in declaration order, then the size and alignment, all written to the
// unqualified record. `off` is the current byte. `bits` is the next free bit of the open bit-field
// byte, counted from 1, with 0 meaning that none is open.
void LayoutStruct(CcType* structType) {
    CcType* s = Unqual(structType);
    CcSymbol* tag = s->sym;
    const int32_t byteBits = 8 * g_basic.unsignedCharType->size;
    const bool littleEndian = TargetFlag(kTargetLittleEndian);
    int32_t off = 0;
    int32_t bits = 0;
    bool overflow = false;
    // Checks before adding, so `off` never passes the limit; the flag is remembered and reported
    // once at the end.
    auto add = [&](int32_t n) {
        if (off > kStructSizeLimit - n)
            overflow = true;
        else
            off += n;
    };
    s->align = g_target != nullptr ? g_target->structMetric.align : 1;
    // The alignment is used as a divisor below, so it must be at least 1.
    if (s->align < 1) s->align = 1;
    s->size = 0;
    for (CcField* f = tag->fields; f != nullptr; f = f->link) {
        int32_t a = f->type->align != 0 ? f->type->align : 1;
        bool isBitField = f->lowbit != 0;
        if (isBitField) a = g_basic.unsignedCharType->align;
        // Union members all start at offset 0, each with a fresh bit count.
        if (s->op == kTyUnion) {
            off = 0;
            bits = 0;
        } else if (!isBitField || bits == 0 || bits - 1 + f->width > byteBits) {
            // Reached by an ordinary member, a first bit-field or one that does not fit. After a
            // field of width 3 `bits` is 4: a width of 5 gives 8 and still fits, a width of 6
            // gives 9 and starts a new byte. The term (bits + 6) / 8 is the number of bytes in
            // use, 0 for `bits` 0 or 1 and 1 for 2 to 9.
            add((bits + 6) / 8);
            bits = 0;
            // Rounds up to the member's alignment: offset 3 with alignment 2 becomes 4.
            int32_t rounded = (off + a - 1) / a * a;
            add(rounded - off);
        }
        if (a > s->align) s->align = a;
        f->offset = off;
        if (isBitField) {
            if (bits == 0) bits = 1;
            // Positions count from 1 at the low end. With 8 bits and widths 3 and 5, little endian
            // gives 1 and 4; the other order fills from the top and gives 6 and 1.
            f->lowbit = static_cast<int16_t>(littleEndian ? bits : byteBits - bits + 2 - f->width);
            bits += f->width;
        } else {
            add(f->type->size);
        }
        // Keeps the largest end seen, which a union needs, and includes the bit-field byte that is
        // still open.
        if (off + (bits + 6) / 8 > s->size) s->size = off + (bits + 6) / 8;
    }
    // The unnamed zero-width bit-fields have been placed; they are no members.
    CcField** q = &tag->fields;
    // Removal has to wait until the loop above is done, because the generated members took part in
    // placing the others.
    while (*q != nullptr) {
        if (IsGeneratedName((*q)->name))
            *q = (*q)->link;
        else
            q = &(*q)->link;
    }
    // Pads the end so that the elements of an array of this type stay aligned: size 5 with
    // alignment 2 becomes 6.
    int32_t rounded = (s->size + s->align - 1) / s->align * s->align;
    if (rounded > kStructSizeLimit || rounded < s->size) overflow = true;
    if (overflow) {
        ErrorById(2029, 229, structType, kStructSizeLimit);
        // The largest multiple of the alignment within the limit, 32766 for alignment 2. The mask
        // relies on the alignment being a power of two.
        s->size = kStructSizeLimit & ~(s->align - 1);
    } else {
        s->size = rounded;
    }
}

// ---- text ----

namespace {

// Appends the type in words, outermost part first, and recurses into the operand. A null type
// reads as "void".
void Format(std::string* out, const CcType* t) {
    if (t == nullptr) {
        out->append("void");
        return;
    }
    auto fmt = [out](const char* format, auto... a) {
        auto args = MakeFmtArgs(a...);
        FormatCore(nullptr, out, format, args);
    };
    switch (t->op) {
    case kTyFloat:
    case kTyInt:
    case kTyBit:
    case kTyUnsigned:
    case kTyVoid: out->append(t->sym != nullptr && t->sym->name != nullptr ? t->sym->name : ""); break;
    case kTyPointer:
        out->append("pointer to ");
        Format(out, t->type);
        break;
    case kTyStruct:
    case kTyUnion:
    case kTyEnum: {
        if (t->size == 0) out->append("incomplete ");
        const CcSymbol* tag = t->sym;
        if (tag == nullptr) break;
        // A generated tag means nothing to the user, so a typedef name stands in for it, or else
        // the place of definition.
        if (IsGeneratedName(tag->name)) {
            const CcSymbol* td = FindTypedef(t);
            if (td == nullptr)
                fmt("%k defined at %w", t->op, tag->src);
            else
                out->append(td->name);
        } else {
            fmt("%k %s", t->op, tag->name);
            if (t->size == 0) fmt(" defined at %w", tag->src);
        }
        break;
    }
    case kTyFunction:
        Format(out, t->type);
        out->append(" function");
        // A null prototype prints no parentheses, an empty one prints "(void)". A `void` entry
        // after the first prints as the ellipsis, so FunctionOf(int, char) reads "int
        // function(char,...)".
        if (t->proto != nullptr && t->proto[0] != nullptr) {
            out->append("(");
            Format(out, t->proto[0]);
            for (int i = 1; t->proto[i] != nullptr; i++) {
                if (t->proto[i] == g_basic.voidType) {
                    out->append(",...");
                } else {
                    out->append(",");
                    Format(out, t->proto[i]);
                }
            }
            out->append(")");
        } else if (t->proto != nullptr) {
            out->append("(void)");
        }
        break;
    case kTyArray:
        if (t->size > 0 && t->type != nullptr && t->type->size > 0) {
            fmt("array %d", ArrayCount(t));
            // Gathers the dimensions of nested arrays and moves `t` inwards, so that the element
            // printed below is the innermost one: two rows of three ints read "array 2,3 of int".
            while (t->type != nullptr && IsArray(t->type) && t->type->type != nullptr && t->type->type->size > 0) {
                t = t->type;
                fmt(",%d", ArrayCount(t));
            }
        } else {
            out->append("incomplete array");
        }
        if (t->type != nullptr) {
            out->append(" of ");
            Format(out, t->type);
        }
        break;
    default: {
        // A qualified type: each qualifier it holds by its keyword, then the operand.
        QualSet q = QualsOf(t->op);
        if (q.c) fmt("%k ", kTyConst);
        if (q.v) fmt("%k ", kTyVolatile);
        if (q.k) fmt("%k ", kTyConstant);
        Format(out, t->type);
        break;
    }
    }
}

} // namespace

std::string TypeText(const CcType* t) {
    std::string s;
    Format(&s, t);
    return s;
}

// Writes by length and does nothing on a null stream.
void FormatType(FILE* stream, const CcType* t) {
    if (stream == nullptr) return;
    std::string s = TypeText(t);
    std::fwrite(s.data(), 1, s.size(), stream);
}

} // namespace kcc
