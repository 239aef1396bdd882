/*
 * Collects the values of one initializer with their brace depth and then walks them against the
 * declared type, reporting mismatches. The parse fills the shared gInit between BeginInitializer
 * and CheckInitializedDeclaration, and groups must be closed before the check, since items get
 * their group number only on closing. CheckInitializer then recurses through structs, unions and
 * arrays. The calls consume items through the one shared gCursor, so an inner call leaves its
 * caller at the next unread item. Byte counts returned by the helpers bound the walk and give an
 * unsized array its length.
 */
#include "feinit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fedecls.h"
#include "feexpr.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

struct Item {
    SemVal value;
    int depth = 0;
    int group = -1;  // the innermost brace group, numbered as the groups close
};

struct Initializer {
    std::vector<Item> items;
    std::vector<size_t> open;  // the first item of each open brace
    int depth = 0;
    int groups = 0;
    SymbolRec* declared = nullptr;
};
Initializer gInit;
size_t gCursor = 0;

bool Has() { return gCursor < gInit.items.size(); }
Item& Current() { return gInit.items[gCursor]; }

// An expression without a type counts as int, so it is still checked.
TypeRec* TypeOf(const SemVal& v) { return v.type ? v.type : Basic().intType; }
int KindOf(TypeRec* t) {
    t = Unqualified(t);
    return t ? t->kind : 0;
}
int SizeOf(TypeRec* t) { return t ? t->size : 0; }

void ReportTypeConvert(const Item& it, TypeRec* target) {
    ReportFormattedAtSpan(it.value.span, "ERR_C_INITTYPECONVERT", 0,
                          {{0, TypeToText(TypeOf(it.value)).c_str()}, {0, TypeToText(target).c_str()}});
}

// Dialect 3 lets initializers inside a body be non-constant; elsewhere the item must carry
// EX_CONST.
bool RequireConstInit(const Item& it) {
    if (CurrentDialect() == 3 && FrontEnd().scopeLevel > LEVEL_PARAM) return true;
    if (it.value.expr & EX_CONST) return true;
    ReportAtSpan(it.value.span, "ERR_C_INITCONSTANCE");
    return false;
}

// Whether a whole struct or union value may initialize an object: in dialect 3 at any level inside
// a body, otherwise only for the outermost object of a local declaration.
bool AggregateValueAllowed(int level) {
    int scope = FrontEnd().scopeLevel;
    if (CurrentDialect() == 3) return scope > LEVEL_PARAM;
    return level == 0 && scope >= LEVEL_LOCAL;
}

// Returns the folded value, or 0 once the item is reported as not constant. It does not advance
// gCursor; the callers do. The decayed type replaces the item's own, so a test for an array, as in
// IsStringInit, has to come first.
int CheckScalarItem(TypeRec* t, Item& it) {
    if (!RequireConstInit(it)) return 0;
    it.value.type = Decay(TypeOf(it.value));
    if (!CheckAssignable(it.value, t)) ReportTypeConvert(it, t);
    return it.value.value.i;
}

bool IsStringInit(const Item& it) {
    TypeRec* t = Unqualified(TypeOf(it.value));
    if (!(it.value.expr & EX_CONST) || !t || t->kind != TK_ARRAY) return false;
    TypeRec* e = Unqualified(t->type);
    return e && e->size == 1 && (e->kind == TK_INT || e->kind == TK_UNSIGNED);
}

TypeRec* CheckInitializer(TypeRec* t, int level);

// Gives one item to each bit-field from m up to end and returns the bytes they cover. The first
// field takes its item whatever the depth; later ones need an item at depth b or deeper.
int CheckBitFieldRun(FieldRec* m, FieldRec* end, int b) {
    int max = 0;
    int unsignedBits = SizeOf(Basic().unsignedInt) * 8;
    for (FieldRec* f = m; f != end && Has() && (f == m || Current().depth >= b); f = f->link) {
        Item& it = Current();
        int32_t v = CheckScalarItem(Basic().intType, it);
        int w = f->bitSize, bits = SizeOf(f->type) * 8;
        if (w < bits && w < unsignedBits) {
            int k = KindOf(f->type);
            bool fits = true;
            // With 3 bits, an unsigned field accepts 0 to 7 (8 >> 3 is 1, so 8 is reported) and a
            // signed one -4 to 3. A negative value in an unsigned field is reported too, as its
            // high bits are set.
            if (k == TK_UNSIGNED) fits = (static_cast<uint32_t>(v) >> w) == 0;
            else if (k == TK_INT) fits = v >= -(int64_t{1} << (w - 1)) && v <= (int64_t{1} << (w - 1)) - 1;
            if (!fits) ReportAtSpan(it.value.span, "ERR_C_INITFILEDEXCEED");
        }
        ++gCursor;
        max = std::max(max, f->bitPos + f->bitSize - 1);
    }
    return (max + 7) / 8;
}

// Returns the offset reached in the structure. For a char at 0 and an int at 4 it goes from 1 up
// to the offset 4, then to 8, which meets a limit of 8 and ends the walk.
int CheckMembers(TypeRec* u, int limit, int b) {
    int result = 0;
    FieldRec* m = u->sym ? u->sym->fields : nullptr;
    if (!m || !Has()) return 0;
    int group;
    do {
        size_t before = gCursor;
        group = Current().group;
        result = std::max(result, m->offset);
        FieldRec* last = m;
        // A nonzero bitPos marks a bit-field; neighbours at the same offset share storage and are
        // checked as one run.
        if (m->bitPos) {
            FieldRec* end = m->link;
            while (end && end->offset == m->offset && end->bitPos) {
                last = end;
                end = end->link;
            }
            result += CheckBitFieldRun(m, end, b);
        } else {
            CheckInitializer(m->type, b);
            result += SizeOf(m->type);
        }
        // An incomplete member type consumes nothing, so an unmoved cursor must end the loop or it
        // would not finish.
        if ((limit > 0 && result >= limit) || !Has() || gCursor == before) break;
        // Items left at this level go on filling the last member.
        m = last->link ? last->link : last;
    } while (Current().depth >= b || Current().group == group);
    return result;
}

// Counts the full size of e for each element begun. A limit of 0 means an unsized array, which
// runs until the items or the depth end.
int CheckElementRun(TypeRec* e, int limit, int b) {
    int sum = 0;
    do {
        size_t before = gCursor;
        CheckInitializer(e, b);
        sum += SizeOf(e);
        if ((limit > 0 && sum >= limit) || gCursor == before) break;
    } while (Has() && Current().depth >= b);
    return sum;
}

int CheckScalarRun(int count, TypeRec* e, int level) {
    if (!Has()) return 0;
    int i = 0;
    do {
        CheckScalarItem(e, Current());
        ++gCursor;
        ++i;
    } while ((count <= 0 || i < count) && Has() && Current().depth >= level);
    return i;
}

// The level is the number of braces already entered, so an item deeper than level has a brace
// opened for this object. Returns the unqualified type, or a new array type when the length came
// from the items.
TypeRec* CheckInitializer(TypeRec* t, int level) {
    if (!Has()) return t;
    int g0 = Current().group;
    TypeRec* u = Unqualified(t);
    if (!u) u = Basic().intType;
    int k = u->kind;
    int c = 0;
    bool braced = false;
    bool groupEnd = false;
    if (k <= TK_POINTER || k == TK_ENUM) {
        Item& it = Current();
        braced = level < it.depth;
        // A plain automatic scalar may take any value.
        bool needConst = !(level == 0 && CurrentDialect() != 3 && FrontEnd().scopeLevel >= LEVEL_LOCAL);
        if (!needConst || RequireConstInit(it)) {
            it.value.type = Decay(TypeOf(it.value));
            if (CheckAssignable(it.value, u)) CheckPointerConversion(it.value, u);
            else ReportTypeConvert(it, u);
        }
        c = u->size;
        ++gCursor;
    } else if ((k == TK_STRUCT || k == TK_UNION) && u->size == 0) {
        ReportFormattedAtSpan(Current().value.span, "ERR_C_INITUNDEFINE", 0, {{0, TypeToText(u).c_str()}});
        return u;
    } else if (k == TK_STRUCT || k == TK_UNION) {
        FieldRec* m = u->sym ? u->sym->fields : nullptr;
        int first = m ? SizeOf(m->type) : 0;
        // A union is initialized through its first member only, so that member's size is the
        // limit.
        int limit = k == TK_UNION ? first : u->size;
        Item& it = Current();
        TypeRec* own = Unqualified(TypeOf(it.value));
        bool whole = own && (k == TK_UNION ? own->kind == TK_UNION : own->kind == TK_STRUCT || own->kind == TK_UNION);
        if (level < it.depth) {
            braced = true;
            c = CheckMembers(u, limit, level + 1);
        } else if (whole) {
            if (AggregateValueAllowed(level)) {
                if (!CheckAssignable(it.value, u)) ReportTypeConvert(it, u);
            } else {
                ReportFormattedAtSpan(it.value.span, "ERR_C_INITUNIONDIR", 0, {{0, k == TK_UNION ? "union" : "struct"}});
            }
            c = k == TK_UNION ? first : u->size;
            ++gCursor;
        } else if (level > 0) {
            c = CheckMembers(u, limit, level + 1);
        } else {
            ReportAtSpan(it.value.span, "ERR_C_MISSPARENT");
            c = first;
            ++gCursor;
        }
    } else if (k == TK_ARRAY) {
        TypeRec* e = Unqualified(u->type);
        int es = SizeOf(e);
        bool chars = e && es == 1 && (e->kind == TK_INT || e->kind == TK_UNSIGNED);
        Item& it = Current();
        if (chars) {
            if (IsStringInit(it)) {
                c = SizeOf(TypeOf(it.value));
                if (u->size > 0 && u->size < c)
                    ReportFormattedAtSpan(it.value.span, "ERR_C_INITCHARARY", 0, {{c, nullptr}, {u->size, nullptr}});
                braced = level < it.depth;
                ++gCursor;
            } else if (level < it.depth) {
                c = CheckScalarRun(u->size, e, level);
                groupEnd = true;
            } else if (level < 1 || u->size < 1) {
                if (level == 0) ReportAtSpan(it.value.span, "ERR_C_MISSPARENT");
                ++gCursor;
                c = 1;
            } else {
                // The array takes only as many items as it has elements: in a struct of char[2]
                // and int given {'a', 'b', 3}, the 3 is left for the int.
                c = CheckScalarRun(u->size, e, level);
            }
        } else if (level < it.depth) {
            c = CheckElementRun(e, u->size, level + 1);
            groupEnd = true;
        } else {
            int limit = u->size;
            if (level < 1 || limit < 1) {
                if (level == 0) ReportAtSpan(it.value.span, "ERR_C_MISSPARENT");
                // After the report one element's worth is still consumed, so the cursor moves on.
                limit = es;
            }
            c = CheckElementRun(e, limit, level + 1);
        }
    } else {
        ++gCursor;
    }
    if (braced || groupEnd) {
        if (Has() && Current().group == g0) {
            // Comparing groups, not depths, keeps the extras of one brace apart from the next
            // brace: for int[2][2] given {{1, 2, 3}, {4}}, the 3 is reported and the 4 starts the
            // second row.
            for (; Has() && Current().group == g0; ++gCursor) ReportAtSpan(Current().value.span, "ERR_C_INITTOOMANY");
            return u;
        }
    }
    // The outermost object owns the whole list, so whatever is left is excess in any group.
    if (level == 0 && Has()) {
        for (; Has(); ++gCursor) ReportAtSpan(Current().value.span, "ERR_C_INITTOOMANY");
        return u;
    }
    // For int[] given {1, 2, 3}, c is 12 and the length 12 / 4 = 3. The test of the element size
    // also guards the division.
    if (u->size == 0 && u->kind == TK_ARRAY && u->type && u->type->size > 0) return ArrayOf(u->type, c / u->type->size);
    return u;
}

} // namespace

void BeginInitializer(SymbolRec* declared) {
    gInit.items.clear();
    gInit.open.clear();
    gInit.depth = 0;
    gInit.groups = 0;
    gInit.declared = declared;
}

// Records the index the group's first item will have, so it must come before that item is added.
void OpenInitGroup() {
    ++gInit.depth;
    gInit.open.push_back(gInit.items.size());
}

// Only items still at -1 are numbered, so inner groups keep theirs: in {{1, 2}, 3} the 1 and 2 get
// group 1 and the 3 gets group 2. Items outside braces stay at -1. A close without an open leaves
// the depth at 0.
void CloseInitGroup() {
    int n = gInit.groups++;
    size_t first = gInit.open.empty() ? 0 : gInit.open.back();
    if (!gInit.open.empty()) gInit.open.pop_back();
    for (size_t i = first; i < gInit.items.size(); ++i)
        if (gInit.items[i].group == -1) gInit.items[i].group = n + 1;
    if (gInit.depth > 0) --gInit.depth;
}

void AddInitItem(const SemVal& value) { gInit.items.push_back({value, gInit.depth, -1}); }

void ReportEmptyInitializer(const SourceSpan& braces) {
    if (CurrentDialect() == 3) ReportAtSpan(braces, "ERR_C_InitExprEmpty_V3", 1);
    else ReportAtSpan(braces, "ERR_C_InitExprEmpty");
}

void CheckInitializedDeclaration(const SourceSpan& first) {
    SymbolRec* s = gInit.declared;
    // Cleared at once, so a second call without a new BeginInitializer does nothing.
    gInit.declared = nullptr;
    if (!s || !s->type || s->sclass == SC_TYPEDEF) return;
    bool function = KindOf(s->type) == TK_FUNCTION;
    bool fileScope = FrontEnd().scopeLevel <= LEVEL_GLOBAL;
    if (!fileScope && s->sclass == SC_EXTERN) {
        ReportAtSpan(first, function ? "ERR_C_FUNCINITVALUE" : "ERR_C_EXTERNVARINIT");
        return;
    }
    if (function) {
        ReportAtSpan(first, "ERR_C_FUNCINITVALUE");
        return;
    }
    gCursor = 0;
    TypeRec* unsized = Unqualified(s->type);
    TypeRec* t = CheckInitializer(s->type, 0);
    // The type is replaced only when the items gave an unsized array its length; otherwise the
    // declared type stays, with the qualifiers that CheckInitializer strips.
    if (unsized && unsized->kind == TK_ARRAY && unsized->size == 0 && t && t->kind == TK_ARRAY && t->size > 0) s->type = t;
    // Only file scope gets here with extern, and an initializer there makes the declaration a
    // definition.
    if (s->sclass == SC_EXTERN) s->sclass = SC_AUTO;
    s->flags |= SYM_DEFINED;
}

} // namespace csense::fe
