/*
 * Builds the types of structures, unions and enumerations as their declarations are read. A body
 * or enumerator list is opened first and yields its depth; members or constants then gather in the
 * innermost open one. The definition call takes them back by that depth, gets the tag from NewTag,
 * marks it defined and, for a struct or union, has Layout place the members. References go through
 * NewTag too when no matching tag is visible, so a later definition in the same scope completes
 * the same TypeRec. The open bodies, open lists and last enumerator value are shared state that
 * ReleaseStructState clears.
 */
#include "festructs.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "csense/engine.h"
#include "fedecls.h"
#include "feexpr.h"
#include "fespecs.h"
#include "fesymbols.h"
#include "fetokens.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

// Members are chained through FieldRec::link in declaration order; last makes appending possible
// without a walk and is null just when first is.
struct Body {
    FieldRec* first = nullptr;
    FieldRec* last = nullptr;
};
// A deque, because gOpenBodies keeps pointers to its elements and emplace_back on a deque leaves
// those valid. A closed body stays here until ReleaseStructState.
std::deque<Body> gBodies;
std::vector<Body*> gOpenBodies;

std::deque<std::vector<SymbolRec*>> gEnumLists;
std::vector<std::vector<SymbolRec*>*> gOpenEnums;
// The value of the last enumerator. It starts at -1 so that a first constant without a value gets
// 0.
int gEnumValue = -1;

// The type must point back at the symbol, which tells the tag itself from another symbol that
// merely has a struct, union or enum type.
bool IsTagSymbol(const SymbolRec* s) {
    return s && s->type && s->type->sym == s &&
           (s->type->kind == TK_STRUCT || s->type->kind == TK_UNION || s->type->kind == TK_ENUM);
}

bool IsAggregate(const TypeRec* t) { return t && (t->kind == TK_STRUCT || t->kind == TK_UNION); }

int KindOf(const SemVal& keyword) { return keyword.code == tok::UNION ? TK_UNION : TK_STRUCT; }

// The tag of the name in the current scope or an enclosing one.
SymbolRec* VisibleTag(const char* name) {
    SymbolRec* s = LookupSymbol(FrontEnd().currentTags, name);
    return IsTagSymbol(s) ? s : nullptr;
}

// Finds the tag a definition completes, or opens a new one in the current scope's tag table.
TypeRec* NewTag(const SourceSpan& span, const char* name, int kind) {
    // A tag is reused if it has the same kind, is not yet defined and belongs to this scope; a
    // function's outermost block counts the parameter scope as its own. Any other tag of that name
    // in reach of this test is reported, and a new one is installed all the same, so the caller
    // gets a usable type in every case.
    FrontEndState& st = FrontEnd();
    if (name && *name) {
        SymbolRec* s = VisibleTag(name);
        if (s && (s->scope == st.scopeLevel || (s->scope == LEVEL_PARAM && st.scopeLevel == LEVEL_LOCAL))) {
            if (s->type->kind == kind && !(s->flags & SYM_DEFINED)) return s->type;
            ReportAgainst(s, span, "ERR_C_IDREDEFINE");
        }
    } else {
        name = GeneratedTagName(kind);
    }
    // InstallSymbol may put a new table in st.currentTags for this scope. Comparing with the
    // earlier pointer detects that, so that the start position is set and the table listed with
    // the function once, at its first tag.
    ScopeTable* before = st.currentTags;
    SymbolRec* s = InstallSymbol(st.currentTags, st.scopeLevel, name);
    s->type = MakeType(kind, nullptr, 0, s);
    if (st.currentTags != before) {
        st.currentTags->startPos = span.start;
        if (st.currentFunction) st.currentFunction->tagTables.push_back(st.currentTags);
    }
    PlaceSymbol(s, span);
    return s->type;
}

// Copies the body out before the stack shrinks to the given depth, which also drops bodies left
// open inside it. With three open, depth 1 returns the second and leaves one. A depth out of range
// gives an empty body and changes nothing.
Body TakeBody(int depth) {
    if (depth < 0 || depth >= static_cast<int>(gOpenBodies.size())) return Body{};
    Body b = *gOpenBodies[static_cast<size_t>(depth)];
    gOpenBodies.resize(static_cast<size_t>(depth));
    return b;
}

// A width that is no integer constant is reported under one of two keys, by whether the expression
// is constant at all, and 1 is used so that the member can still be laid out.
int BitFieldWidth(const SemVal& width) {
    int value = 0;
    if (IntegerConstant(width, value)) return static_cast<int16_t>(value);
    ReportAtSpan(width.span, width.expr & EX_CONST ? "ERR_C_FIELDSIZETYPE" : "ERR_C_FIELDCONSTANCE");
    return 1;
}

// Dialect 3 takes every int and unsigned kind. The others also refuse the two long types, which
// share those kinds and are told apart by comparing with the records in Basic().
bool CheckBitFieldType(TypeRec* t, const SourceSpan& at) {
    TypeRec* b = Bare(t);
    bool integer = b && (b->kind == TK_INT || b->kind == TK_UNSIGNED);
    if (CurrentDialect() == 3) {
        if (integer) return true;
        ReportFormattedAtSpan(at, "ERR_C_STRUCTFIELDTYPE", 0, {{0, TypeToText(t).c_str()}});
        return false;
    }
    const BasicTypes& basic = Basic();
    if (integer && b != basic.longInt && b != basic.unsignedLong) return true;
    ReportFormattedAtSpan(at, "ERR_C_STRUCTFIELDTYPE2", 0, {{0, TypeToText(t).c_str()}});
    return false;
}

// Appends a member; a name the body already has is reported at the later one.
FieldRec* NewMember(const char* name, TypeRec* type, const SourceSpan& declarator, const SourceSpan& nameSpan) {
    FieldRec* f = NewFieldRec();
    f->name = name;
    f->type = type;
    f->pos = declarator.start;
    // Without an open body the record is returned unlinked, so callers can fill it in without a
    // null check.
    if (gOpenBodies.empty()) return f;
    Body& body = *gOpenBodies.back();
    if (!IsGeneratedName(name)) {
        // Names are compared by address, so they must come from the intern pool. A duplicate is
        // reported once and still appended.
        for (FieldRec* e = body.first; e; e = e->link) {
            if (e->name != name) continue;
            // The report runs from the declarator's start to the name's end, but shrinks to the
            // start when these are on different lines.
            SourceSpan at{f->pos, nameSpan.end};
            if (at.end.line != at.start.line) at.end = at.start;
            ReportFormattedAtSpan(at, "ERR_C_DUPFIELDNAME", 0,
                                  {{0, e->pos.file}, {e->pos.line, nullptr}, {e->pos.column, nullptr}});
            break;
        }
    }
    if (body.last) body.last->link = f;
    else body.first = f;
    body.last = f;
    return f;
}

// Places members without alignment gaps. bit is the 1-based position of the next free bit in the
// open storage unit, 0 when none is open; (bit + 6) / 8 is therefore the bytes used so far. With a
// one-byte type, a width of 3 gets offset 0, position 1 and leaves bit at 4. A width of 6 then
// needs 6 + 4 - 1 = 9 bits, more than 8, so offset moves by (4 + 6) / 8 = 1 and it starts at
// position 1 there. The total is 2 bytes.
void Layout(TypeRec* t) {
    SymbolRec* s = t->sym;
    bool isUnion = t->kind == TK_UNION;
    int offset = 0, bit = 0;
    t->size = 0;
    s->qualMembers = 0;
    // Walks the links rather than the records, so that a member can be unlinked through *at
    // without tracking its predecessor.
    for (FieldRec** at = &s->fields; *at;) {
        FieldRec* f = *at;
        // Unnamed bit-fields and zero widths take no place.
        if (IsGeneratedName(f->name) && !IsAggregate(Bare(f->type))) {
            *at = f->link;
            continue;
        }
        int size = f->type ? f->type->size : 0;
        // Each union member starts again at offset 0 and bit 0. In a struct, a plain member
        // (bitSize 0) closes the open unit, as does a bit-field that does not fit in it.
        if (isUnion) {
            offset = 0;
            bit = 0;
        } else if (f->bitSize == 0 || bit == 0 || f->bitSize + bit - 1 > 8 * size) {
            offset += (bit + 6) / 8;
            bit = 0;
        }
        f->offset = offset;
        // AddMember sets bitPos to 1 merely to mark a bit-field; the real position replaces it
        // here. Bit-fields advance bit and leave offset alone until their unit closes.
        if (f->bitPos) {
            if (!bit) bit = 1;
            f->bitPos = static_cast<int16_t>(bit);
            bit += f->bitSize;
        } else {
            offset += size;
        }
        int total = offset + (bit + 6) / 8;
        // Keeping the maximum serves both kinds: a union ends with its largest member, a struct
        // with the end of its last.
        if (total > t->size) t->size = total;
        int k = f->type ? f->type->kind : 0;
        // Bit 1 records a const member, bit 2 a volatile one; a const volatile member sets both,
        // giving 3.
        if (k == TK_CONST || k == TK_CONST_VOLATILE) s->qualMembers |= 1;
        if (k == TK_VOLATILE || k == TK_CONST_VOLATILE) s->qualMembers |= 2;
        at = &f->link;
    }
}

// The members of anonymous members share the names of the aggregate that holds them.
void CheckNestedFieldNames(TypeRec* t, std::unordered_map<const char*, Coord>& names) {
    // Recurses into unnamed aggregates with the same map, so their members meet those of the
    // enclosing one. The map is keyed by name address, and emplace keeps the first position, which
    // a later duplicate is reported against.
    if (!t || !t->sym) return;
    for (FieldRec* f = t->sym->fields; f; f = f->link) {
        TypeRec* ft = Bare(f->type);
        if (IsGeneratedName(f->name)) {
            if (IsAggregate(ft)) CheckNestedFieldNames(ft, names);
            continue;
        }
        if (IsAggregate(ft)) continue;
        auto [it, fresh] = names.emplace(f->name, f->pos);
        if (fresh) continue;
        SourceSpan at{f->pos, f->pos};
        // End columns are inclusive: a three-letter name at column 5 ends at 7.
        at.end.column += static_cast<int>(std::char_traits<char>::length(f->name)) - 1;
        ReportFormattedAtSpan(at, "ERR_C_DUPFIELDNAME", 0,
                              {{0, it->second.file}, {it->second.line, nullptr}, {it->second.column, nullptr}});
    }
}

void CheckAnonymousMemberNames(TypeRec* t) {
    if (!t->sym->fields) return;
    std::unordered_map<const char*, Coord> names;
    CheckNestedFieldNames(t, names);
}

// Links the member first and checks it afterwards, so a member with a bad type or width still
// takes part in the layout with a corrected one.
void AddMember(const DeclSpecs& specs, const char* name, const TypeOp* ops, const SourceSpan& declarator,
               const SourceSpan& nameSpan, const SemVal* width) {
    TypeRec* t = ApplyTypeOps(ops, DeclSpecsType(specs), &specs.span);
    bool named = name != nullptr;
    if (!named) name = GeneratedMemberName();
    FieldRec* f = NewMember(name, t, declarator, nameSpan);
    if (width) {
        // A refused type is replaced by int, which gives the width check below a size to work
        // with.
        if (!CheckBitFieldType(t, declarator)) f->type = Basic().intType;
        int w = BitFieldWidth(*width);
        int bits = 8 * (f->type ? f->type->size : 0);
        // The width is limited to the type's bits: 20 on a 2-byte type is reported and becomes 16.
        // A negative width becomes 1.
        if (bits < w) {
            ReportFormattedAtSpan(width->span, "ERR_C_FIELDSIZE", 0, {{bits, nullptr}});
            f->bitSize = static_cast<int16_t>(bits);
        } else if (w < 0) {
            ReportAtSpan(width->span, "ERR_C_FIELDSIZE2");
            f->bitSize = 1;
        } else {
            f->bitSize = static_cast<int16_t>(w);
            if (w == 0 && named) {
                ReportAtSpan(declarator, "ERR_C_FIELDSIZE3");
                // The generated name makes Layout unlink the member, as it does an unnamed zero
                // width.
                f->name = GeneratedMemberName();
            }
        }
        f->bitPos = 1;
        return;
    }
    bool dialect3 = CurrentDialect() == 3;
    TypeRec* b = Bare(t);
    if (named) {
        if (b && b->kind == TK_FUNCTION) ReportAtSpan(declarator, "ERR_C_MEMBERFUNTYPE");
        else if (t && t->size == 0) {
            if (dialect3 || (b && b->kind == TK_ARRAY)) ReportAtSpan(declarator, "ERR_C_LOCALVARUNDEF_V3", 1);
            else ReportAtSpan(declarator, "ERR_C_LOCALVARUNDEF");
        }
        return;
    }
    // Dialect 3 accepts an unnamed struct or union as a member; in the others any unnamed member
    // without a width is reported.
    if (dialect3 && IsAggregate(b)) return;
    SourceSpan at = declarator;
    // The report is widened back to the specifiers only when they stand on the same line of the
    // same file, since a diagnostic covers one line.
    if (!SpanIsUnset(specs.span) && specs.span.start.line == declarator.start.line && specs.span.start.file == declarator.start.file)
        at.start = specs.span.start;
    if (dialect3) ReportAtSpan(at, "ERR_C_MISSFIELDNAME_V3", 1);
    else ReportAtSpan(at, "ERR_C_MISSFIELDNAME");
}

int EnumeratorValue(const SemVal& value) {
    int v = 0;
    if (IntegerConstant(value, v)) return v;
    ReportAtSpan(value.span, "ERR_C_EMUNIDVAL");
    return 0;
}

} // namespace

int OpenStructBody() {
    int depth = static_cast<int>(gOpenBodies.size());
    gOpenBodies.push_back(&gBodies.emplace_back());
    return depth;
}

void DeclareMember(const DeclSpecs& specs, const SemVal& d, const SemVal* width) {
    // A declarator lost to a syntax error declares nothing.
    if (!d.name && !width) return;
    const char* name = d.name && *d.name ? d.name : nullptr;
    AddMember(specs, name, d.ops, d.span.start.line ? d.span : d.nameSpan, name ? d.nameSpan : d.span, width);
}

void DeclareUnnamedMember(const DeclSpecs& specs, const SourceSpan& semicolon) {
    AddMember(specs, nullptr, nullptr, semicolon, semicolon, nullptr);
}

// The tag is fetched after the body has been read. In struct S { struct S* p; } the inner
// reference has already installed an undefined S, which NewTag returns here, so p's type gets the
// members and size set below.
TypeRec* StructDefinition(const SemVal& keyword, const SemVal* tag, int body) {
    Body b = TakeBody(body);
    SourceSpan span = tag ? tag->span : keyword.span;
    TypeRec* t = NewTag(span, tag ? tag->name : nullptr, KindOf(keyword));
    SymbolRec* s = t->sym;
    s->flags |= SYM_DEFINED;
    s->fields = b.first;
    s->depth = Specifiers().structDepth;
    // NewTag returns a reused tag without placing it, so it is placed here at its definition.
    PlaceSymbol(s, span);
    Layout(t);
    if (CurrentDialect() == 3) CheckAnonymousMemberNames(t);
    return t;
}

// Closes the body and defines the tag with no members and size 0, so that a second definition in
// the same scope is still reported as one.
TypeRec* EmptyStructDefinition(const SemVal& keyword, const SemVal* tag, int body) {
    TakeBody(body);
    SourceSpan span = tag ? tag->span : keyword.span;
    TypeRec* t = NewTag(span, tag ? tag->name : nullptr, KindOf(keyword));
    SymbolRec* s = t->sym;
    s->flags |= SYM_DEFINED;
    s->fields = nullptr;
    s->depth = Specifiers().structDepth;
    t->size = 0;
    if (CurrentDialect() == 3) ReportAtSpan(span, "ERR_C_STRUCTNODECLMEMBER_V3", 1);
    else ReportAtSpan(span, "ERR_C_STRUCTNODECLMEMBER");
    return t;
}

TypeRec* StructReference(const SemVal& keyword, const SemVal& tag, int lookahead) {
    int kind = KindOf(keyword);
    SymbolRec* s = VisibleTag(tag.name);
    // A visible tag of another kind does not match; NewTag then reports it if it belongs to this
    // scope, or opens a new tag over it in an inner one.
    if (s && s->type->kind == kind) {
        // struct S; in an inner scope declares a new S there.
        if (lookahead == ';' && s->scope < FrontEnd().scopeLevel) return NewTag(tag.span, tag.name, kind);
        AddUse(s, tag.span.start);
        return s->type;
    }
    // An unknown tag is incomplete until its definition, also when it is named inside a body
    // (a member pointing to its own struct).
    return NewTag(tag.span, tag.name, kind);
}

int OpenEnumList() {
    int depth = static_cast<int>(gOpenEnums.size());
    gOpenEnums.push_back(&gEnumLists.emplace_back());
    gEnumValue = -1;
    return depth;
}

SymbolRec* DeclareEnumerator(const SemVal& id, const SemVal* value) {
    FrontEndState& st = FrontEnd();
    const char* name = id.name;
    if (!name) return nullptr;
    const char* unit = UnitFile();
    SymbolRec* found = LookupSymbol(st.currentIds, name);
    SymbolRec* earlier = nullptr;
    if (found && found->scope == st.scopeLevel) {
        // In a block any symbol of this scope is a clash. At file scope the sameName chain holds
        // several symbols, and just one placed in the current unit clashes.
        if (st.scopeLevel > LEVEL_GLOBAL) {
            earlier = found;
        } else {
            for (SymbolRec* p = found; p && !earlier; p = p->sameName)
                if (p->src.start.file == unit) earlier = p;
        }
    }
    // The value is counted before the clash is reported, so a rejected name still advances the
    // count: in A = 5, A, B the second A takes 6 and B gets 7.
    int v = value ? EnumeratorValue(*value) : gEnumValue + 1;
    gEnumValue = v;
    if (earlier) {
        ReportAgainst(earlier, id.span, "ERR_C_IDREDEFINE");
        return nullptr;
    }
    SymbolRec* s;
    // The name already has a symbol in the global table that is not this unit's, so the unit gets
    // one of its own beside it.
    if (st.scopeLevel == LEVEL_GLOBAL && found) {
        s = DeclareForUnit(unit, found);
        PlaceSymbol(s, id.span);
    } else {
        s = InstallHere(name, id.span);
    }
    s->sclass = SC_ENUM;
    // The constant is an int while its list is open; EnumDefinition changes it to the
    // enumeration's type.
    s->type = Basic().intType;
    s->enumValue = v;
    s->flags |= SYM_DEFINED;
    if (!gOpenEnums.empty()) gOpenEnums.back()->push_back(s);
    return s;
}

TypeRec* EnumDefinition(const SourceSpan& keyword, const SemVal* tag, int list) {
    std::vector<SymbolRec*> constants;
    // The constants are copied before the stack shrinks. An index out of range leaves the
    // enumeration without constants.
    if (list >= 0 && list < static_cast<int>(gOpenEnums.size())) {
        constants = *gOpenEnums[static_cast<size_t>(list)];
        gOpenEnums.resize(static_cast<size_t>(list));
    }
    SourceSpan span = tag ? tag->span : keyword;
    FrontEndState& st = FrontEnd();
    if (tag && CurrentDialect() == 3) {
        // The report of an earlier reference to the enum not yet declared is settled now.
        SymbolRec* s = VisibleTag(tag->name);
        if (s && s->type->kind == TK_ENUM && s->scope == st.scopeLevel && !(s->flags & SYM_DEFINED))
            WithdrawSymbolDiagnostic(s);
    }
    TypeRec* t = NewTag(span, tag ? tag->name : nullptr, TK_ENUM);
    t->type = Basic().intType;
    t->size = Basic().intType->size;
    SymbolRec* s = t->sym;
    s->enumerators = std::move(constants);
    s->flags |= SYM_DEFINED;
    PlaceSymbol(s, span);
    for (SymbolRec* c : s->enumerators) c->type = t;
    return t;
}

TypeRec* EnumReference(const SourceSpan& keyword, const SemVal& tag, int lookahead) {
    (void)keyword;
    SymbolRec* s = VisibleTag(tag.name);
    if (s && s->type->kind == TK_ENUM) {
        if (lookahead == ';') ReportForcedAtSpan(tag.span, "ERR_C_ENUMEMPTY", 0);
        else AddUse(s, tag.span.start);
        return s->type;
    }
    // The unknown enumeration is reported and then installed undefined, so later references find
    // it and are not reported for that again. EnumDefinition can complete it in the same scope.
    ReportForcedAtSpan(tag.span, "ERR_C_ENUMEMPTY2", 0);
    TypeRec* t = NewTag(tag.span, tag.name, TK_ENUM);
    t->type = Basic().intType;
    t->size = Basic().intType->size;
    if (s) AddUse(s, tag.span.start);
    return t;
}

const char* TagName(const TypeRec* t) {
    if (!t || !t->sym || !t->sym->name) return nullptr;
    return std::string_view(t->sym->name).starts_with("__unname_") ? nullptr : t->sym->name;
}

// Both deques and the stacks pointing into them must be cleared together. The field and symbol
// records themselves are not freed here.
void ReleaseStructState() {
    gBodies.clear();
    gOpenBodies.clear();
    gEnumLists.clear();
    gOpenEnums.clear();
    gEnumValue = -1;
}

} // namespace csense::fe
