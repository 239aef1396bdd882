/*
 * Makes, shares, compares and prints C types. Basic types, pointers, qualified types and sized
 * arrays are first looked up on hash chains, so the same request normally returns the same record;
 * functions and unsized arrays get a new record each time. InitTypes has to run before the rest,
 * as it empties the store and makes the dialect's basic types. RemoveAggregateTypes only hides
 * records from later lookups, and CollectUnusedTypes reclaims those that no live symbol, basic
 * type or typedef reaches.
 */
#include "fetypes.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>

#include "feinternal.h"
#include "fesymbols.h"

namespace csense::fe {

namespace {

// The records live in deques because growth at the end leaves the addresses of the elements valid,
// and symbols, chains and other types hold raw pointers to them.
struct TypeStore {
    std::deque<TypeRec> types;
    std::deque<FieldRec> fields;
    std::deque<std::vector<TypeRec*>> protos;
    TypeRec* chains[128] = {};
    std::vector<std::pair<const char*, TypeRec*>> typedefs;
    SymbolRec* pointerMarker = nullptr;
    BasicTypes basic{};
    // Released records; a free type has kind 0.
    std::vector<TypeRec*> freeTypes;
    std::vector<FieldRec*> freeFields;
    std::vector<std::vector<TypeRec*>*> freeProtos;
    size_t madeSinceCollection = 0;
    size_t keptByCollection = 0;
};

TypeStore& Store() {
    static TypeStore store;
    return store;
}

size_t Chain(int kind, const void* operand) {
    return (static_cast<size_t>(kind) ^ (reinterpret_cast<uintptr_t>(operand) >> 3)) & 127;
}

TypeRec* NewRecord(size_t chain, const TypeRec& value) {
    TypeStore& s = Store();
    ++s.madeSinceCollection;
    TypeRec* r;
    if (s.freeTypes.empty()) {
        r = &s.types.emplace_back(value);
    } else {
        r = s.freeTypes.back();
        s.freeTypes.pop_back();
        *r = value;
    }
    r->link = s.chains[chain];
    s.chains[chain] = r;
    return r;
}

TypeRec* InstallBasicType(const char* name, int kind, int size) {
    SymbolRec* sym = InstallSymbol(FrontEnd().fileTags, LEVEL_GLOBAL, InternString(name));
    // A 2-byte int gets -32768 to 32767 and a 1-byte unsigned type 0 to 255. Void matches no
    // branch and keeps a zero range.
    if (kind == TK_FLOAT) {
        sym->highReal = size == 4 ? 3.40282346638528859812e+38 : 1.79769313486231570815e+308;
        sym->lowReal = -sym->highReal;
    } else if (kind == TK_INT && size > 0) {
        sym->low = -(int64_t{1} << (8 * size - 1));
        sym->high = (int64_t{1} << (8 * size - 1)) - 1;
    } else if (kind == TK_UNSIGNED) {
        sym->high = size >= 4 ? 0xFFFFFFFF : (int64_t{1} << (8 * size)) - 1;
    }
    sym->type = MakeType(kind, nullptr, size, sym);
    return sym->type;
}

// Relies on the qualifier kinds being numbered above all others.
bool IsQualifier(const TypeRec* t) { return t && t->kind >= TK_CONST; }

// One step is enough, as Qualify merges a second qualifier into the same node.
TypeRec* StripOne(TypeRec* t) { return IsQualifier(t) ? t->type : t; }

bool IsInteger(const TypeRec* t) { return t && (t->kind == TK_INT || t->kind == TK_UNSIGNED); }

const char* TypedefOf(TypeRec* t) {
    for (const auto& [name, type] : Store().typedefs)
        if (type == t) return name;
    return nullptr;
}

int KeywordOf(int kind) { return kind; }

std::vector<TypeRec*>* NewProto(const std::vector<TypeRec*>& types) {
    TypeStore& s = Store();
    if (s.freeProtos.empty()) return &s.protos.emplace_back(types);
    std::vector<TypeRec*>* v = s.freeProtos.back();
    s.freeProtos.pop_back();
    *v = types;
    return v;
}

// Marks what can be reached with a work list instead of recursion. The mark is set when a type is
// queued, so a struct that holds a pointer to itself is queued only once.
struct Marker {
    std::vector<TypeRec*> pending;
    std::unordered_set<const std::vector<TypeRec*>*> protos;

    void Type(TypeRec* t) {
        if (t && !t->marked) {
            t->marked = true;
            pending.push_back(t);
        }
    }
    void Symbol(SymbolRec* s) {
        Type(s->type);
        for (FieldRec* f = s->fields; f && !f->marked; f = f->link) {
            f->marked = true;
            Type(f->type);
        }
    }
    void Drain() {
        while (!pending.empty()) {
            TypeRec* t = pending.back();
            pending.pop_back();
            Type(t->type);
            // A tag's members hang on its symbol, which a forgotten unit may have released.
            if (t->sym && IsLiveSymbol(t->sym)) Symbol(t->sym);
            if (t->proto && protos.insert(t->proto).second)
                for (TypeRec* p : *t->proto) Type(p);
        }
    }
};

} // namespace

// The basic type names are installed in fileTags, so ResetTables has to make that table first. The
// chains are emptied along with the deques, since they point into them.
void InitTypes(int dialect) {
    ResetTables();
    TypeStore& s = Store();
    s.types.clear();
    s.fields.clear();
    s.protos.clear();
    s.typedefs.clear();
    s.freeTypes.clear();
    s.freeFields.clear();
    s.freeProtos.clear();
    s.madeSinceCollection = s.keptByCollection = 0;
    for (TypeRec*& c : s.chains) c = nullptr;
    s.pointerMarker = InstallSymbol(FrontEnd().fileTags, LEVEL_GLOBAL, InternString("T*"));
    s.pointerMarker->high = 0xFFFFFFFF;
    // Dialects 0 and 1 have a 1-byte int and a 2-byte long, dialects 2 and 3 have 2 and 4 bytes.
    // In dialect 3 float is smaller than double, so Promote widens it there.
    int shortSize = dialect >= 2 ? 2 : 1, longSize = dialect >= 2 ? 4 : 2, floatSize = dialect == 3 ? 3 : 4;
    BasicTypes& b = s.basic;
    b.charType = InstallBasicType("char", TK_INT, 1);
    b.signedChar = InstallBasicType("signed char", TK_INT, 1);
    b.shortType = InstallBasicType("short", TK_INT, shortSize);
    b.intType = InstallBasicType("int", TK_INT, shortSize);
    b.longInt = InstallBasicType("long int", TK_INT, longSize);
    b.longLong = InstallBasicType("long long int", TK_INT, longSize);
    b.unsignedChar = InstallBasicType("unsigned char", TK_UNSIGNED, 1);
    b.unsignedShort = InstallBasicType("unsigned short", TK_UNSIGNED, shortSize);
    b.unsignedInt = InstallBasicType("unsigned int", TK_UNSIGNED, shortSize);
    b.unsignedLong = InstallBasicType("unsigned long", TK_UNSIGNED, longSize);
    b.unsignedLongLong = InstallBasicType("unsigned long long", TK_UNSIGNED, longSize);
    b.floatType = InstallBasicType("float", TK_FLOAT, floatSize);
    b.doubleType = InstallBasicType("double", TK_FLOAT, 4);
    b.longDouble = InstallBasicType("long double", TK_FLOAT, 4);
    b.voidType = InstallBasicType("void", TK_VOID, 0);
    b.voidPtr = PointerTo(b.voidType);
}

const BasicTypes& Basic() { return Store().basic; }

// The symbol is part of the key, so short and int stay separate types although their sizes match.
TypeRec* MakeType(int kind, TypeRec* operand, int size, SymbolRec* sym) {
    size_t chain = Chain(kind, operand);
    // Functions and unsized arrays skip the lookup, so two of them have to be compared with
    // TypesEqual and not by address.
    if (kind != TK_FUNCTION && !(kind == TK_ARRAY && size <= 0)) {
        for (TypeRec* r = Store().chains[chain]; r; r = r->link)
            if (r->kind == kind && r->type == operand && r->size == size && r->sym == sym) return r;
    }
    TypeRec value;
    value.kind = kind;
    value.type = operand;
    value.size = size;
    value.sym = sym;
    return NewRecord(chain, value);
}

TypeRec* PointerTo(TypeRec* t) {
    size_t chain = ((reinterpret_cast<uintptr_t>(t) >> 3) & 127) ^ 7;
    for (TypeRec* r = Store().chains[chain]; r; r = r->link)
        if (r->kind == TK_POINTER && r->type == t) return r;
    TypeRec value;
    value.kind = TK_POINTER;
    value.type = t;
    value.size = 4;
    value.sym = Store().pointerMarker;
    return NewRecord(chain, value);
}

// The record keeps the size in bytes: ten 2-byte ints make 20. A count of 0 gives size 0, which
// stands for an unknown length. An element of function type is replaced by int.
TypeRec* ArrayOf(TypeRec* t, int count) {
    if (t && t->kind == TK_FUNCTION) t = Basic().intType;
    return MakeType(TK_ARRAY, t, count * (t ? t->size : 0), nullptr);
}

TypeRec* Qualify(int q, TypeRec* t) {
    if (!t) return t;
    if (t->kind == TK_ARRAY) return MakeType(TK_ARRAY, Qualify(q, t->type), t->size, nullptr);
    if (t->kind == TK_FUNCTION) return t;
    if (t->kind == TK_CONST_VOLATILE || t->kind == q) return t;
    if (IsQualifier(t)) {
        // The sum of TK_CONST and TK_VOLATILE stands for both, so adding volatile to const int
        // gives one TK_CONST_VOLATILE node over int. Here q has to be a single qualifier, or the
        // sum is no known kind.
        q += t->kind;
        t = t->type;
    }
    return MakeType(q, t, t->size, nullptr);
}

// A null proto means that the parameters are not declared, which differs from an empty list. The
// list is copied, so the caller may pass a local vector.
TypeRec* FunctionType(TypeRec* result, const std::vector<TypeRec*>* proto) {
    TypeRec value;
    value.kind = TK_FUNCTION;
    value.type = result;
    if (proto) value.proto = NewProto(*proto);
    return NewRecord(((reinterpret_cast<uintptr_t>(result) >> 3) & 127) ^ 11, value);
}

// The ellipsis is a void entry after at least one parameter; a lone void entry means no parameters
// and is not variadic.
bool IsVariadic(const TypeRec* t) {
    return t && t->kind == TK_FUNCTION && t->proto && t->proto->size() >= 2 &&
           t->proto->back() == Basic().voidType;
}

TypeRec* NewTagType(int kind, const char* name, const char* file) {
    SymbolRec* sym = NewDetachedSymbol(InternString(name ? name : ""));
    sym->src.start.file = sym->src.end.file = file;
    sym->type = MakeType(kind, nullptr, 0, sym);
    return sym->type;
}

FieldRec* NewFieldRec() {
    TypeStore& s = Store();
    ++s.madeSinceCollection;
    if (s.freeFields.empty()) return &s.fields.emplace_back();
    FieldRec* f = s.freeFields.back();
    s.freeFields.pop_back();
    *f = FieldRec{};
    return f;
}

// The member goes to the end, so the list keeps declaration order, which TypesEqual pairs by. The
// aggregate must have a symbol.
void AddField(TypeRec* aggregate, const char* name, TypeRec* type) {
    FieldRec* f = NewFieldRec();
    f->name = InternString(name ? name : "");
    f->type = type;
    FieldRec** at = &aggregate->sym->fields;
    while (*at) at = &(*at)->link;
    *at = f;
}

TypeRec* Unqualified(TypeRec* t) { return StripOne(t); }

// The records stay in the store, so pointers to them remain valid for now. CollectUnusedTypes
// sweeps the deques rather than the chains and still finds them.
void RemoveAggregateTypes() {
    for (TypeRec*& chain : Store().chains) {
        TypeRec** at = &chain;
        while (*at) {
            int k = (*at)->kind;
            if (k == TK_STRUCT || k == TK_UNION || k == TK_ENUM || k == TK_ARRAY || k == TK_FUNCTION) *at = (*at)->link;
            else at = &(*at)->link;
        }
    }
}

// A mark and sweep over the whole store. A type held only by a local variable is not marked and
// gets blanked for reuse, so this may run only when no such pointer is still needed.
void CollectUnusedTypes() {
    TypeStore& s = Store();
    // After a run that kept 1000 records the next one waits for 1000 new ones, so the cost stays
    // in proportion to growth. Small stores wait for 256.
    if (s.madeSinceCollection < std::max<size_t>(s.keptByCollection, 256)) return;
    Marker m;
    ForEachLiveSymbol([](SymbolRec* sym, void* user) { static_cast<Marker*>(user)->Symbol(sym); }, &m);
    const BasicTypes& b = s.basic;
    for (TypeRec* t : {b.charType, b.signedChar, b.shortType, b.intType, b.longInt, b.longLong, b.unsignedChar,
                       b.unsignedShort, b.unsignedInt, b.unsignedLong, b.unsignedLongLong, b.floatType, b.doubleType,
                       b.longDouble, b.voidType, b.voidPtr, FrontEnd().implicitFunction})
        m.Type(t);
    for (const auto& [name, type] : s.typedefs) m.Type(type);
    m.Drain();

    // The chains are cleaned before the records, because the loop below resets both the links and
    // the marks that are read here.
    for (TypeRec*& chain : s.chains) {
        TypeRec** at = &chain;
        while (*at) {
            if ((*at)->marked) at = &(*at)->link;
            else *at = (*at)->link;
        }
    }
    size_t kept = 0;
    // Records that are already free have kind 0 and are passed over, so none enters freeTypes
    // twice.
    for (TypeRec& t : s.types) {
        if (t.marked) {
            t.marked = false;
            ++kept;
        } else if (t.kind != 0) {
            t = TypeRec{};
            s.freeTypes.push_back(&t);
        }
    }
    for (FieldRec& f : s.fields) {
        if (f.marked) {
            f.marked = false;
            ++kept;
        } else if (f.type || f.name) {
            f = FieldRec{};
            s.freeFields.push_back(&f);
        }
    }
    // An empty list may be a real parameter list, so emptiness cannot show which ones are free;
    // the earlier free list does.
    std::unordered_set<const std::vector<TypeRec*>*> wasFree(s.freeProtos.begin(), s.freeProtos.end());
    for (std::vector<TypeRec*>& v : s.protos) {
        if (m.protos.count(&v) || wasFree.count(&v)) continue;
        std::vector<TypeRec*>().swap(v);
        s.freeProtos.push_back(&v);
    }
    s.keptByCollection = kept + m.protos.size();
    s.madeSinceCollection = 0;
}

TypeStoreCounts TypeStoreSize() { return {Store().types.size(), Store().fields.size(), Store().protos.size()}; }

// The arrays argument tells whether an array of unknown size matches a sized one at the outermost
// level; below a pointer, qualifier, member or function it is always allowed. Qualifiers count, so
// const int and int differ.
bool TypesEqual(TypeRec* a, TypeRec* b, bool arrays) {
    while (a != b) {
        if (!a || !b || a->kind != b->kind) return false;
        switch (a->kind) {
        case TK_POINTER: case TK_CONST: case TK_VOLATILE: case TK_CONST_VOLATILE:
            arrays = true;
            a = a->type;
            b = b->type;
            continue;
        case TK_STRUCT: case TK_UNION: {
            // Members are paired in order by type. Tags and member names play no part, and a
            // longer list on one side is a mismatch.
            FieldRec *x = a->sym ? a->sym->fields : nullptr, *y = b->sym ? b->sym->fields : nullptr;
            for (; x && y; x = x->link, y = y->link)
                if (!TypesEqual(x->type, y->type, true)) return false;
            return !x && !y;
        }
        case TK_FUNCTION: {
            if (!TypesEqual(a->type, b->type, true)) return false;
            if (a->proto == b->proto) return true;
            if (a->proto && b->proto) {
                if (a->proto->size() != b->proto->size()) return false;
                // The outer qualifier of a parameter is ignored, so f(const int) matches f(int).
                for (size_t i = 0; i < a->proto->size(); ++i)
                    if (!TypesEqual(StripOne((*a->proto)[i]), StripOne((*b->proto)[i]), true)) return false;
                return true;
            }
            // A declaration without a parameter list fits only parameter types that promotion
            // leaves alone. With a 2-byte int, f() fits f(int) but not f(char), as char becomes
            // int; with a 1-byte int it fits both. Enum parameters pass.
            TypeRec* present = a->proto ? a : b;
            if (IsVariadic(present)) return false;
            for (TypeRec* p : *present->proto) {
                TypeRec* t = StripOne(p);
                TypeRec* promoted = t && t->kind == TK_ENUM ? t->type : Promote(t);
                if (t && t->kind == TK_ENUM ? promoted != t->type : promoted != t) return false;
            }
            return true;
        }
        case TK_ARRAY:
            if (!TypesEqual(a->type, b->type, true)) return false;
            if (a->size == b->size) return true;
            if (a->size == 0 || b->size == 0) return arrays;
            return false;
        case TK_ENUM: {
            // Declared in one file: the header a tag was read from, or the unit.
            if (!a->sym || !b->sym) return false;
            const char* ra = a->sym->realSpan.start.file;
            if (ra && ra == b->sym->realSpan.start.file) return true;
            return a->sym->src.start.file && a->sym->src.start.file == b->sym->src.start.file;
        }
        default:
            return false;
        }
    }
    return true;
}

// Expects two types that TypesEqual accepts, since the case is chosen by the kind of a alone and b
// is read as the same kind.
TypeRec* Composite(TypeRec* a, TypeRec* b) {
    if (a == b || !a || !b) return a;
    switch (a->kind) {
    case TK_POINTER: return PointerTo(Composite(a->type, b->type));
    case TK_FUNCTION: {
        TypeRec* result = Composite(a->type, b->type);
        if (a->proto && !b->proto) return FunctionType(result, a->proto);
        if (!a->proto) return FunctionType(result, b->proto);
        std::vector<TypeRec*> v;
        for (size_t i = 0; i < a->proto->size() && i < b->proto->size(); ++i) {
            TypeRec *x = (*a->proto)[i], *y = (*b->proto)[i];
            TypeRec* t = Composite(StripOne(x), StripOne(y));
            // TypesEqual ignored these qualifiers, so one found on either side is put back: const
            // int merged with int gives const int.
            bool c = (x && (x->kind == TK_CONST || x->kind == TK_CONST_VOLATILE)) ||
                     (y && (y->kind == TK_CONST || y->kind == TK_CONST_VOLATILE));
            bool vol = (x && (x->kind == TK_VOLATILE || x->kind == TK_CONST_VOLATILE)) ||
                       (y && (y->kind == TK_VOLATILE || y->kind == TK_CONST_VOLATILE));
            if (c) t = Qualify(TK_CONST, t);
            if (vol) t = Qualify(TK_VOLATILE, t);
            v.push_back(t);
        }
        return FunctionType(result, &v);
    }
    case TK_ARRAY: {
        TypeRec* element = Composite(a->type, b->type);
        // Sizes are in bytes and are divided back into counts. For int[] merged with int[10] and a
        // 2-byte int, n is 0, m is 20 and f is 2, which gives 10. Two unknown sizes give 0.
        int n = a->size, m = b->size, e = a->type ? a->type->size : 0, f = b->type ? b->type->size : 0;
        int count = 0;
        if (n != 0 && ((e != 0 && m == 0) || n == m)) count = e ? n / e : 0;
        else if (m != 0 && f != 0 && n == 0) count = m / f;
        return ArrayOf(element, count);
    }
    case TK_CONST: case TK_VOLATILE: return Qualify(a->kind, Composite(a->type, b->type));
    // The qualifiers go on one at a time because Qualify adds up the kinds.
    case TK_CONST_VOLATILE: return Qualify(TK_CONST, Qualify(TK_VOLATILE, Composite(a->type, b->type)));
    default: return a;
    }
}

// Sizes decide, not names: unsigned char becomes int where int has 2 bytes, but stays unsigned
// char where int has 1.
TypeRec* Promote(TypeRec* t) {
    t = StripOne(t);
    if (!t) return t;
    const BasicTypes& b = Basic();
    if (t->kind == TK_FLOAT && t->size < b.doubleType->size) return b.doubleType;
    if (t->kind == TK_INT && t->size < b.intType->size) return b.intType;
    if (t->kind == TK_UNSIGNED) {
        if (t->size < b.intType->size) return b.intType;
        if (t->size < b.unsignedInt->size) return b.unsignedInt;
    }
    if (t->kind == TK_ENUM) return b.intType;
    return t;
}

// Operands are compared by address, so a qualified type matches nothing and has to be stripped
// first. The earliest match in the list wins, and types not named here, such as char, end up as
// int.
TypeRec* BinaryArithType(TypeRec* a, TypeRec* b) {
    const BasicTypes& k = Basic();
    for (TypeRec* t : {k.longDouble, k.doubleType, k.floatType, k.unsignedLongLong, k.longLong, k.unsignedLong})
        if (a == t || b == t) return t;
    if ((a == k.longInt && b == k.unsignedInt) || (a == k.unsignedInt && b == k.longInt))
        return k.unsignedInt->size < k.longInt->size ? k.longInt : k.unsignedLong;
    if (a == k.longInt || b == k.longInt) return k.longInt;
    if (a == k.unsignedInt || b == k.unsignedInt) return k.unsignedInt;
    return k.intType;
}

TypeRec* Decay(TypeRec* t) {
    if (t && t->kind == TK_ARRAY) return PointerTo(t->type);
    if (t && t->kind == TK_FUNCTION) return PointerTo(t);
    return t;
}

void RegisterTypedef(const char* name, TypeRec* type) { Store().typedefs.emplace_back(InternString(name), type); }

// %d, %s and %k each take the next argument, and a missing one counts as blank. Another character
// after % stands for itself, so %% gives %. Only the format is scanned, so a % inside an argument
// is plain text.
std::string FormatText(const char* format, const std::vector<FormatArg>& args) {
    std::string out;
    size_t next = 0;
    auto arg = [&]() { return next < args.size() ? args[next++] : FormatArg{}; };
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        char c = *++p;
        if (c == 'd') {
            out += std::to_string(arg().number);
        } else if (c == 's') {
            const char* t = arg().text;
            if (t) out += t;
        } else if (c == 'k') {
            switch (arg().number) {
            case TK_STRUCT: out += "struct"; break;
            case TK_UNION: out += "union"; break;
            case TK_ENUM: out += "enum"; break;
            case TK_CONST: out += "const"; break;
            case TK_VOLATILE: out += "volatile"; break;
            case TK_CONST_VOLATILE: out += "const volatile"; break;
            default: break;
            }
        } else {
            out += c;
        }
    }
    if (out.size() > 1023) out.resize(1023);
    return out;
}

// Builds the declarator from the name outwards while walking down to the base type, which is
// written in front at the end. For a pointer to an array of ten ints named p, d grows from p to
// (*p) and (*p)[10], and the result is int (*p)[10]. Without the parentheses it would read as an
// array of pointers. A typedef name found on the way ends the walk early.
std::string TypeToText(TypeRec* t, std::string d) {
    if (!t) return std::string();
    auto withName = [&](const char* name) {
        return d.empty() ? std::string(name) : FormatText("%s %s", {{0, name}, {0, d.c_str()}});
    };
    while (t) {
        switch (t->kind) {
        case TK_FLOAT: case TK_INT: case TK_UNSIGNED: case TK_VOID:
            return withName(t->sym ? t->sym->name : "");
        case TK_POINTER: {
            // A pointer to a 1-byte integer is spelled out even when a typedef names it, so such a
            // typedef of char * prints as char *.
            bool byteInt = IsInteger(t->type) && t->type->size == 1;
            if (!byteInt)
                if (const char* name = TypedefOf(t)) return withName(name);
            bool grouped = t->type && (t->type->kind == TK_ARRAY || t->type->kind == TK_FUNCTION);
            d = FormatText(grouped ? "(*%s)" : "*%s", {{0, d.c_str()}});
            t = t->type;
            continue;
        }
        case TK_STRUCT: case TK_UNION: case TK_ENUM: {
            if (const char* name = TypedefOf(t)) return withName(name);
            const char* tag = t->sym ? t->sym->name : "";
            if (d.empty()) return FormatText("%k %s", {{KeywordOf(t->kind), nullptr}, {0, tag}});
            return FormatText("%k %s %s", {{KeywordOf(t->kind), nullptr}, {0, tag}, {0, d.c_str()}});
        }
        case TK_FUNCTION: {
            if (const char* name = TypedefOf(t)) return withName(name);
            if (!t->proto || t->proto->empty()) {
                d += "()";
            } else {
                d = FormatText("%s(%s", {{0, d.c_str()}, {0, TypeToText((*t->proto)[0]).c_str()}});
                for (size_t i = 1; i < t->proto->size(); ++i) {
                    TypeRec* p = (*t->proto)[i];
                    // A void entry after the first is the ellipsis: the list char *, void prints
                    // as (char *, ...).
                    if (p == Basic().voidType) d = FormatText("%s, ...", {{0, d.c_str()}});
                    else d = FormatText("%s, %s", {{0, d.c_str()}, {0, TypeToText(p).c_str()}});
                }
                d += ")";
            }
            t = t->type;
            continue;
        }
        case TK_ARRAY: {
            if (const char* name = TypedefOf(t)) return withName(name);
            int element = t->type ? t->type->size : 0;
            if (element > 0) d = FormatText("%s[%d]", {{0, d.c_str()}, {t->size / element, nullptr}});
            else d += "[]";
            t = t->type;
            continue;
        }
        default: {  // a qualifier node
            // A qualifier on the pointer itself belongs to the right of the star: p becomes const
            // p, then *const p, and at the base int *const p.
            if (t->type && t->type->kind == TK_POINTER) {
                d = FormatText("%k %s", {{t->kind, nullptr}, {0, d.c_str()}});
                t = t->type;
                continue;
            }
            std::string inner = TypeToText(t->type, d);
            return FormatText("%k %s", {{t->kind, nullptr}, {0, inner.c_str()}});
        }
        }
    }
    // Reached when the walk ends at a null base type, so only the declarator built so far is left.
    return d.empty() ? std::string() : d;
}

} // namespace csense::fe
