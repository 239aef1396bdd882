/*
 * Turns parsed specifiers and declarators into types and symbol-table entries for a C front end,
 * reporting declarations that clash. A declarator arrives as a chain of TypeOps, which
 * ApplyTypeOps folds over the base type; the result then goes to the typedef, local or global path
 * by storage class and scope level. Parameter lists form a stack while open, and closing one
 * yields the function link of such a chain, from which EnterFunctionScope later takes the
 * parameters and their scope. BeginUnitDeclarations must run before a unit's declarations, because
 * gUnit decides which file-scope symbols are the unit's own. ReleaseTypeOps ends the life of the
 * chains and lists, so no pointer to them may outlive it.
 */
#include "fedecls.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "csense/engine.h"
#include "feexpr.h"
#include "fespecs.h"
#include "festructs.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

// A deque does not move its elements when it grows at the end, so the TypeOp pointers linked
// through next hold until ReleaseTypeOps clears it.
std::deque<TypeOp> gOps;

// One parameter list being read or read in this external declaration.
struct ParamList {
    // Grows in step with syms, one entry in both per parameter. A void parameter enters neither,
    // so (void) leaves both empty.
    std::vector<TypeRec*> types;
    std::vector<SymbolRec*> syms;
    ScopeTable* savedIds = nullptr;  // the scope around the list
    ScopeTable* savedTags = nullptr;
    int savedLevel = 0;
    bool entered = false;
    ScopeTable* table = nullptr;  // the parameters' scope, once one is installed
    int unnamed = 0;
    // The first parameter's type as written, void included, so that a later parameter can tell the
    // list began with void.
    TypeRec* firstType = nullptr;
};
// Closed lists stay here as well, since function links point at their vectors; a deque keeps those
// addresses stable.
std::deque<ParamList> gParamLists;
// A stack with the innermost list last; a list's index is the depth that OpenParameterList
// returns.
std::vector<ParamList*> gOpenParams;
// The parameter scopes of this external declaration that no function definition took over.
std::vector<ScopeTable*> gParamTables;
// A start line of 0 means that no initializer is waiting.
SourceSpan gParamInitializer;
// Compared by pointer, not by text, when deciding whether a symbol belongs to this unit, so
// symbols must carry this very pointer as their file.
const char* gUnit = nullptr;
// The last file asked whether it is an included one, with its answer: a unit's declarations come
// from few files in long runs.
const char* gAskedFile = nullptr;
bool gAskedIncluded = false;

bool IsIncluded(const char* file) {
    if (!file) return false;
    if (file != gAskedFile) {
        gAskedFile = file;
        gAskedIncluded = LowerCaseName(file) != CurrentUnit() && Engine().IsIncludedFile(file);
    }
    return gAskedIncluded;
}

} // namespace

// Strips qualifiers from the outside only: const int gives int, but a pointer to const int stays
// whole. Null gives null, so callers test the result before reading its kind.
TypeRec* Bare(TypeRec* t) {
    while (t && (t->kind == TK_CONST || t->kind == TK_VOLATILE || t->kind == TK_CONST_VOLATILE)) t = t->type;
    return t;
}

// A declaration read from an included file stands at the unit's #include line; the unit's own
// stand where they are written.
void PlaceSymbol(SymbolRec* s, const SourceSpan& name) {
    if (IsIncluded(name.start.file)) {
        int line = 0;
        Engine().GetIncludeLine(CurrentUnit().c_str(), name.start.file, &line);
        s->src.start = {gUnit, 0, line};
        s->src.end.file = gUnit;
        s->realSpan = name;
    } else {
        s->src = name;
        s->src.start.file = s->src.end.file = gUnit;
        // A symbol first declared in a header may be placed again by the unit itself; a stale
        // realSpan would still win in EarlierSpan.
        s->realSpan = SourceSpan{};
    }
}

// Gives the place where the declaration is written, preferring the header over the #include line.
// The reference points into the symbol, so a later PlaceSymbol changes what it shows.
const SourceSpan& EarlierSpan(const SymbolRec* s) { return s->realSpan.start.file ? s->realSpan : s->src; }

// The report stands at the new name, while the earlier declaration's file, line and column go into
// the message as arguments.
void ReportAgainst(const SymbolRec* earlier, const SourceSpan& name, const char* key, bool forced) {
    const SourceSpan& at = EarlierSpan(earlier);
    const char* file = at.start.file ? at.start.file : gUnit;
    std::vector<FormatArg> args{{0, file}, {at.start.line, nullptr}, {at.start.column, nullptr}};
    if (forced) ReportForcedAtSpan(name, key, 0, args);
    else ReportFormattedAtSpan(name, key, 0, args);
}

// A symbol at the current level; a block's first symbol opens the block's table, which its
// function keeps.
SymbolRec* InstallHere(const char* name, const SourceSpan& span) {
    FrontEndState& st = FrontEnd();
    ScopeTable* before = st.currentIds;
    SymbolRec* s = InstallSymbol(st.currentIds, st.scopeLevel, name);
    PlaceSymbol(s, span);
    // InstallSymbol can replace currentIds through its reference; a changed pointer is the sign
    // that this symbol opened a new table.
    if (st.currentIds != before) {
        // Needs the position set by PlaceSymbol above, so the placing has to come first.
        st.currentIds->startPos = s->src.start;
        if (st.currentFunction) st.currentFunction->scopeTables.push_back(st.currentIds);
    }
    return s;
}

namespace {

const char* ClassName(int sclass) {
    switch (sclass) {
    case SC_TYPEDEF: return "typedef";
    case SC_EXTERN: return "extern";
    case SC_STATIC: return "static";
    case SC_REGISTER: return "register";
    default: return "auto";
    }
}

bool IsFunction(const TypeRec* t) { return t && t->kind == TK_FUNCTION; }

SymbolRec* DeclareTypedef(const SemVal& d, TypeRec* type) {
    FrontEndState& st = FrontEnd();
    SymbolRec* s = LookupSymbol(st.currentIds, d.name);
    // A block's typedef hides a name of an enclosing scope.
    if (!s || s->scope < st.scopeLevel) s = InstallHere(d.name, d.nameSpan);
    else if (st.scopeLevel == LEVEL_GLOBAL && s->src.start.file != gUnit) s = DeclareForUnit(gUnit, s);
    // A symbol without a type has just been made, so this is its first declaration; one with a
    // type goes on to the redeclaration checks.
    if (!s->type) {
        s->type = type;
        s->sclass = SC_TYPEDEF;
        PlaceSymbol(s, d.nameSpan);
        return s;
    }
    if (s->scope != st.scopeLevel) return s;
    // Dialect 3 accepts a typedef repeated with an equal type; in the others the repetition itself
    // is reported.
    if (CurrentDialect() != 3) ReportAgainst(s, d.nameSpan, "ERR_C_IDREDEFINE");
    else if (s->sclass == SC_TYPEDEF && !TypesEqual(type, s->type, true))
        ReportAgainst(s, d.nameSpan, "ERR_C_INCOMPATIBLETYPEDEF");
    return s;
}

// Finds or makes the unit's own symbol, then either fills it in or merges the new declaration with
// the earlier one. The checks after the merge work on the merged type and storage class.
SymbolRec* DeclareGlobal(const DeclSpecs& specs, const SemVal& d, TypeRec* type, bool hasInitializer,
                         bool definition = false, bool hasAt = false) {
    FrontEndState& st = FrontEnd();
    int sclass = specs.storage.code;
    // At file scope SC_AUTO stands for a declaration without a storage class, not for automatic
    // storage.
    if (!sclass) sclass = SC_AUTO;
    else if (sclass != SC_EXTERN && sclass != SC_STATIC) {
        ReportAtSpan(specs.storage.span, "ERR_C_GLOBALVARCLASS");
        sclass = SC_AUTO;
    }
    // An object placed at an address is the unit's own.
    if (hasAt) sclass = SC_STATIC;
    SymbolRec* s = LookupSymbol(st.globalIds, d.name);
    if (!s) s = InstallSymbol(st.globalIds, LEVEL_GLOBAL, d.name);
    else if (s->src.start.file != gUnit) s = DeclareForUnit(gUnit, s);
    if (!s->type) {
        s->sclass = sclass;
        s->type = type;
        if (hasAt) s->flags |= SYM_PLACED;
        PlaceSymbol(s, d.nameSpan);
    } else {
        bool function = IsFunction(type);
        if (s->sclass != SC_TYPEDEF && TypesEqual(type, s->type, true)) {
            // What the earlier declaration's report said of its unknown size is settled now.
            if (CurrentDialect() == 3 && s->type && s->type->size == 0 && type && type->size > 0)
                WithdrawSymbolDiagnostic(s);
            // Merging keeps what either declaration knows, as when int a[]; is followed by int
            // a[4];.
            s->type = Composite(type, s->type);
            bool defines = function ? definition : hasInitializer;
            if (defines && (s->flags & SYM_DEFINED)) ReportAgainst(s, d.nameSpan, "ERR_C_IDREDEFINE");
            else if (function && !(s->flags & SYM_DEFINED)) PlaceSymbol(s, d.nameSpan);
        } else if (!function || (s->flags & SYM_DEFINED)) {
            // A mismatch counts as a redefinition for an object or a function that has its body; a
            // function so far without one gets the incompatibility report below.
            ReportAgainst(s, d.nameSpan, "ERR_C_IDREDEFINE");
        } else {
            ReportAgainst(s, d.nameSpan, "ERR_C_INCOMPATIBLEFUN");
        }
        int earlier = s->sclass;
        // extern followed by static clashes in every dialect, but static followed by extern does
        // not. A mix of static and no class clashes outside dialect 3 only.
        bool conflict = (earlier == SC_EXTERN && sclass == SC_STATIC) ||
                        (CurrentDialect() != 3 && ((earlier == SC_STATIC && sclass == SC_AUTO) ||
                                                   (earlier == SC_AUTO && sclass == SC_STATIC)));
        if (conflict) {
            const SourceSpan& at = EarlierSpan(s);
            const SourceSpan& where = specs.storage.code ? specs.storage.span : d.nameSpan;
            ReportForcedAtSpan(where, "ERR_C_GLOBALVARCLASS2", CurrentDialect() == 3 ? 0 : 1,
                                  {{0, ClassName(sclass)}, {0, ClassName(earlier)}, {0, at.start.file ? at.start.file : gUnit},
                                   {at.start.line, nullptr}, {at.start.column, nullptr}});
        }
        // extern yields to the later class: after extern int x; int x; the symbol is SC_AUTO and
        // stands at the second declaration. In the reverse order the class stays SC_AUTO.
        if (s->sclass == SC_EXTERN) {
            s->sclass = sclass;
            if (sclass != SC_EXTERN && !function) PlaceSymbol(s, d.nameSpan);
        }
    }
    if (hasInitializer && !IsFunction(s->type)) {
        // An initializer defines the object even under extern, so extern int x = 1; ends as
        // SC_AUTO with SYM_DEFINED set.
        s->flags |= SYM_DEFINED;
        if (s->sclass == SC_EXTERN) s->sclass = SC_AUTO;
    }
    // An object another unit of the project defines as well; a header's definition that two
    // units reach is reported as the header's.
    if (s->sclass == SC_AUTO && sclass != SC_EXTERN && !IsFunction(s->type)) {
        if (SymbolRec* other = FindChainDefinition(s->sameName)) {
            // realSpan has no file for a symbol written directly in its unit, so the comparison
            // below can match only a definition that came from an included file.
            const Coord& at = other->realSpan.start;
            bool same = at.file == d.nameSpan.start.file && at.line == d.nameSpan.start.line &&
                        at.column == d.nameSpan.start.column;
            if (same && IsIncluded(d.nameSpan.start.file)) ReportForcedAtSpan(d.nameSpan, "ERR_C_IDREDEFINEINHEAD", 0);
            else ReportAgainst(other, d.nameSpan, "ERR_C_IDREDEFINE");
        }
    }
    // An internal object needs its size here: no other unit can complete it.
    if (s->sclass == SC_STATIC && !hasInitializer && !IsFunction(type) && s->type && s->type->size == 0)
        ReportForcedAtSpan(d.nameSpan, "ERR_C_GLOBALSTATICUNDEF", 0);
    return s;
}

// A block's extern declaration means the unit's file-scope symbol of the name; without one it
// waits in the extern table for a declaration of any unit.
void LinkExtern(SymbolRec* s, const SourceSpan& name) {
    FrontEndState& st = FrontEnd();
    SymbolRec* g = LookupSymbol(st.globalIds, s->name);
    while (g && g->src.start.file != s->src.start.file) g = g->sameName;
    SymbolRec* holder;
    // A typedef or an enumeration constant is no object or function to link to, so such a name is
    // treated like a missing one.
    if (g && g->sclass != SC_TYPEDEF && g->sclass != SC_ENUM) {
        if (!TypesEqual(s->type, g->type, true)) ReportAgainst(g, name, "ERR_C_GLOBALVAREXTERN");
        s->target = g;
        holder = g;
    } else {
        s->target = nullptr;
        holder = LookupSymbol(st.externIds, s->name);
        if (!holder) holder = InstallSymbol(st.externIds, LEVEL_GLOBAL, s->name);
    }
    // The holder collects the block-level symbols that refer to it; the search keeps one symbol
    // from being entered twice.
    if (std::find(holder->refs.begin(), holder->refs.end(), s) == holder->refs.end()) holder->refs.push_back(s);
}

SymbolRec* DeclareLocal(const DeclSpecs& specs, const SemVal& d, TypeRec* type, bool hasInitializer) {
    FrontEndState& st = FrontEnd();
    bool function = IsFunction(type);
    int sclass = specs.storage.code;
    if (!sclass) {
        // A function declared in a block without a class is extern, so int f(void); inside a body
        // goes through LinkExtern like its explicit form.
        sclass = function ? SC_EXTERN : SC_AUTO;
    } else if (function && sclass != SC_EXTERN) {
        ReportAtSpan(specs.storage.span, "ERR_C_LOCALFUNCLASS");
        sclass = SC_EXTERN;
    } else if (sclass == SC_REGISTER) {
        TypeRec* b = Bare(type);
        bool isVolatile = type && (type->kind == TK_VOLATILE || type->kind == TK_CONST_VOLATILE);
        if (isVolatile || (b && (b->kind == TK_STRUCT || b->kind == TK_UNION || b->kind == TK_ARRAY))) {
            ReportAtSpan(specs.storage.span, "ERR_C_PARAMCLASS3", 1);
            sclass = SC_AUTO;
        }
    }
    SymbolRec* s = LookupSymbol(st.currentIds, d.name);
    // Parameters and the body's outermost block count as one scope: int f(int a) { int a; } is
    // reported, while an a in a nested block hides the parameter.
    if (s && (s->scope == st.scopeLevel || (s->scope == LEVEL_PARAM && st.scopeLevel == LEVEL_LOCAL))) {
        if (s->sclass == SC_EXTERN && sclass == SC_EXTERN && TypesEqual(type, s->type, true))
            s->type = Composite(type, s->type);
        else
            ReportAgainst(s, d.nameSpan, "ERR_C_IDREDEFINE");
        return s;
    }
    s = InstallHere(d.name, d.nameSpan);
    // The type has to be set before LinkExtern, which compares it with the file-scope symbol's
    // type.
    s->type = type;
    s->sclass = sclass;
    if (sclass == SC_EXTERN) LinkExtern(s, d.nameSpan);
    if (hasInitializer || sclass != SC_EXTERN) s->flags |= SYM_DEFINED;
    // With an initializer the size may still be 0 here without a report, as for int a[] = {1, 2};.
    if (!hasInitializer && sclass != SC_EXTERN && !function && type && type->size == 0)
        ReportForcedAtSpan(d.nameSpan, "ERR_C_LOCALVARUNDEF", 0);
    return s;
}

} // namespace

TypeOp* NewTypeOp(int op, TypeOp* next) {
    TypeOp& t = gOps.emplace_back();
    t.op = op;
    t.next = next;
    return &t;
}

// Links second onto the end of first in place, so first itself changes; an empty first simply
// gives second.
TypeOp* AppendTypeOps(TypeOp* first, TypeOp* second) {
    if (!first) return second;
    TypeOp* last = first;
    while (last->next) last = last->next;
    last->next = second;
    return first;
}

void ReleaseTypeOps() {
    // A list left open by an error gives its scope back.
    if (!gOpenParams.empty()) {
        // The front entry is the outermost open list, so its saved state predates the scopes of
        // the lists nested in it. It must be read before gParamLists is cleared, because
        // gOpenParams points into that deque.
        FrontEnd().currentIds = gOpenParams.front()->savedIds;
        FrontEnd().currentTags = gOpenParams.front()->savedTags;
        FrontEnd().scopeLevel = gOpenParams.front()->savedLevel;
    }
    ReleaseStructState();
    ReleaseExpressions();
    gOps.clear();
    gParamLists.clear();
    gOpenParams.clear();
    // Tables that EnterFunctionScope handed to a function have left this list and survive.
    for (ScopeTable* t : gParamTables) FreeScopeTable(t);
    gParamTables.clear();
    gParamInitializer = SourceSpan{};
}

// Applies the links from the head on, so the last one is nearest the name: for int *a[3] the chain
// is pointer, then array, giving int, pointer to int, array of 3 pointers. A null report builds
// the same type silently, and a reported link is still applied.
TypeRec* ApplyTypeOps(const TypeOp* chain, TypeRec* base, const SourceSpan* report) {
    TypeRec* q = base;
    for (const TypeOp* op = chain; op; op = op->next) {
        TypeRec* b = Bare(q);
        switch (op->op) {
        case TK_POINTER: q = PointerTo(q); break;
        case TK_FUNCTION:
            if (b && b->kind == TK_ARRAY && report) ReportAtSpan(*report, "ERR_C_FUNRETTYPE");
            q = FunctionType(q, op->params);
            break;
        case TK_ARRAY:
            if (b && b->kind == TK_VOID && report) ReportAtSpan(*report, "ERR_C_ARRAYELEMENTTYPE");
            q = ArrayOf(q, op->count);
            break;
        default: q = Qualify(op->op, q); break;
        }
    }
    return q;
}

// Saves the scope without changing it yet. The returned depth must go to the matching
// CloseParameterList: 0 for an outer list, 1 for one nested in it.
int OpenParameterList() {
    FrontEndState& st = FrontEnd();
    int depth = static_cast<int>(gOpenParams.size());
    ParamList& l = gParamLists.emplace_back();
    l.savedIds = st.currentIds;
    l.savedTags = st.currentTags;
    l.savedLevel = st.scopeLevel;
    gOpenParams.push_back(&l);
    return depth;
}

void EnterParameterScope() {
    if (gOpenParams.empty() || gOpenParams.back()->entered) return;
    // Raises the level once per list, however many parameters follow.
    gOpenParams.back()->entered = true;
    // A prototype's scope never takes the level of a body's outermost block.
    int& level = FrontEnd().scopeLevel;
    // A list opened at LEVEL_PARAM, such as a prototype inside another list, lands at LEVEL_PARAM
    // + 2. EnterFunctionScope relies on LEVEL_PARAM to recognise a table fit for a body.
    if (++level > LEVEL_PARAM) ++level;
}

SymbolRec* DeclareParameter(const DeclSpecs& specs, const SemVal* d, const SourceSpan* initializer) {
    if (gOpenParams.empty()) return nullptr;
    ParamList& l = *gOpenParams.back();
    EnterParameterScope();
    TypeRec* t = DeclSpecsType(specs);
    if (d) t = ApplyTypeOps(d->ops, t, &specs.span);
    TypeRec* b = Bare(t);
    bool isVoid = b && b->kind == TK_VOID;
    const char* name = d && d->name && *d->name ? d->name : nullptr;
    // Null for the first parameter. In (void, int x) the report comes at x, which is still
    // declared; in (int, void) it comes at the void, which is dropped.
    TypeRec* first = Bare(l.firstType);
    // (void) alone declares no parameter.
    if ((isVoid && (l.firstType || name)) || (first && first->kind == TK_VOID))
        ReportAtSpan(SpanIsUnset(specs.dataType.span) ? specs.span : specs.dataType.span, "ERR_C_PARAMVOIDTYPE1");
    SourceSpan span = name ? d->nameSpan : specs.span;
    // Unnamed parameters are called "1", "2" and so on, which no C identifier can equal;
    // EnterFunctionScope knows them by the leading digit.
    if (!name) name = InternString(std::to_string(++l.unnamed));
    // Has to follow the check above, or a lone void would count as its own predecessor.
    if (!l.firstType) l.firstType = t;
    if (isVoid) return nullptr;

    // A function or an array is passed by its address.
    if (b && b->kind == TK_FUNCTION) t = PointerTo(t);
    else if (b && b->kind == TK_ARRAY) t = PointerTo(b->type);
    int sclass = specs.storage.code;
    if (!sclass) {
        sclass = SC_AUTO;
    } else if (sclass == SC_REGISTER) {
        TypeRec* tb = Bare(t);
        bool isVolatile = t->kind == TK_VOLATILE || t->kind == TK_CONST_VOLATILE;
        if (isVolatile || (tb && (tb->kind == TK_STRUCT || tb->kind == TK_UNION))) {
            ReportAtSpan(specs.storage.span, "ERR_C_PARAMCLASS2", 1);
            sclass = SC_AUTO;
        }
    } else {
        ReportAtSpan(specs.storage.span, "ERR_C_PARAMCLASS");
        sclass = SC_AUTO;
    }
    FrontEndState& st = FrontEnd();
    SymbolRec* s = LookupSymbol(st.currentIds, name);
    if (s && s->scope == st.scopeLevel) {
        // The earlier symbol is reused and listed again, so for (int a, int a) the list keeps two
        // entries, matching its types.
        ReportAgainst(s, span, "ERR_C_IDREDEFINE", false);
    } else {
        s = InstallSymbol(st.currentIds, st.scopeLevel, name);
        // Read after InstallSymbol, which may have opened the table. A list that declares nothing
        // leaves it null.
        if (!l.table) {
            l.table = st.currentIds;
            gParamTables.push_back(l.table);
        }
    }
    s->flags |= SYM_DEFINED;
    s->sclass = sclass;
    s->type = t;
    PlaceSymbol(s, span);
    if (initializer) ReportAtSpan(*initializer, "ERR_C_PARAMINIT");
    l.syms.push_back(s);
    l.types.push_back(t);
    return s;
}

// The name alone is declared, with whatever type DeclSpecsType gives for empty specifiers.
SymbolRec* OldStyleParameter(const SemVal& id) {
    SemVal d{};
    d.name = id.name;
    d.nameSpan = id.span;
    SymbolRec* s = DeclareParameter(DeclSpecs{}, &d, nullptr);
    if (s) ReportAtSpan(id.span, "ERR_C_OLDSTYLEPARAM", 1);
    return s;
}

void EllipsisParameter(const SourceSpan& ellipsis) {
    ReportAtSpan(ellipsis, "ERR_C_PARAMELLIPSIS");
    if (gOpenParams.empty()) return;
    FrontEndState& st = FrontEnd();
    // One symbol, made on first use, serves the ellipsis of every list; a void entry stands for it
    // among the types.
    if (!st.varargs) {
        st.varargs = NewDetachedSymbol(nullptr);
        st.varargs->type = Basic().voidType;
    }
    gOpenParams.back()->syms.push_back(st.varargs);
    gOpenParams.back()->types.push_back(Basic().voidType);
}

TypeOp* CloseParameterList(int depth, TypeOp* next) {
    TypeOp* op = NewTypeOp(TK_FUNCTION, next);
    // An unknown depth still yields a function link, but one without parameters.
    if (depth < 0 || depth >= static_cast<int>(gOpenParams.size())) return op;
    ParamList& l = *gOpenParams[static_cast<size_t>(depth)];
    // Also drops nested lists left open above this depth; the state restored below is the one
    // saved by this list. l stays valid because it lives in gParamLists.
    gOpenParams.resize(static_cast<size_t>(depth));
    FrontEndState& st = FrontEnd();
    st.currentIds = l.savedIds;
    st.currentTags = l.savedTags;
    st.scopeLevel = l.savedLevel;
    op->params = &l.types;
    op->paramSyms = &l.syms;
    op->paramTable = l.table;
    return op;
}

void NoteParameterInitializer(const SourceSpan& first) { gParamInitializer = first; }

const SourceSpan* TakeParameterInitializer() {
    // Hands a noted initializer out once. The result points to a static copy that the next
    // successful call overwrites.
    if (!gParamInitializer.start.line) return nullptr;
    static SourceSpan taken;
    taken = gParamInitializer;
    gParamInitializer = SourceSpan{};
    return &taken;
}

void BeginUnitDeclarations() {
    gUnit = InternString(CurrentUnit());
    // The remembered answer depends on the current unit, so it must not carry over.
    gAskedFile = nullptr;
    ReleaseTypeOps();
    // Comes after ReleaseTypeOps, which may restore the scope saved by a list left open; this puts
    // the unit back at file scope.
    LeaveFunctionScope();
}

const char* UnitFile() { return gUnit; }

SymbolRec* DeclareIdentifier(const SemVal& d, const DeclSpecs& specs, bool hasInitializer, const AttrList* attributes) {
    if (!d.name || !*d.name) return nullptr;
    TypeRec* type = ApplyTypeOps(d.ops, DeclSpecsType(specs), &specs.span);
    // Tested before the level, since DeclareTypedef serves file scope and blocks alike.
    if (specs.storage.code == SC_TYPEDEF) return DeclareTypedef(d, type);
    if (FrontEnd().scopeLevel > LEVEL_GLOBAL) return DeclareLocal(specs, d, type, hasInitializer);
    bool hasAt = HasAtAttribute(attributes) || (CurrentDialect() == 3 && HasAtAttribute(specs.attrs));
    SymbolRec* s = DeclareGlobal(specs, d, type, hasInitializer, false, hasAt);
    if (IsFunction(s->type)) MarkInterruptEntry(s, specs.attrs);
    return s;
}

SymbolRec* DeclareFunctionDefinition(const SemVal& d, const DeclSpecs& specs) {
    if (!d.name || !*d.name) return nullptr;
    TypeRec* result = DeclSpecsType(specs);
    TypeRec* type = ApplyTypeOps(d.ops, result, nullptr);
    bool specified = !SpanIsUnset(specs.span);
    if (!IsFunction(Bare(type))) {
        // A body after an object's declarator: the definition goes on as a function's.
        ReportAtSpan(d.nameSpan, "ERR_C_MUSTBEFUNCTYPE");
        // The function returns the specifiers' type and has no parameter list, so int x { goes on
        // as a function returning int.
        type = FunctionType(result, nullptr);
    } else if (!specified) {
        ReportAtSpan(d.nameSpan, "ERR_C_FUNCNORETURN", 1);
    }
    if (specs.storage.code == SC_TYPEDEF) ReportAtSpan(specs.storage.span, "ERR_C_FUNCTYPEDEF");
    TypeRec* returned = Bare(Bare(type)->type);
    if (returned && (returned->kind == TK_STRUCT || returned->kind == TK_UNION) && returned->size == 0)
        ReportAtSpan(d.nameSpan, "ERR_C_FUNCRETURNTYPE");
    // A body of the name already given, in this unit or another one.
    for (SymbolRec* s = LookupSymbol(FrontEnd().globalIds, d.name); s; s = s->sameName)
        if (IsFunction(s->type) && (s->flags & SYM_DEFINED)) {
            ReportAgainst(s, d.nameSpan, "ERR_C_IDREDEFINE");
            break;
        }
    // A first definition comes back without SYM_DEFINED; EnterFunctionScope sets it.
    SymbolRec* f = DeclareGlobal(specs, d, type, false, true);
    f->isMain = std::string_view(d.name) == "main";
    return f;
}

void EnterFunctionScope(SymbolRec* function, const SemVal& declarator) {
    FrontEndState& st = FrontEnd();
    st.currentFunction = function;
    st.scopeLevel = LEVEL_PARAM;
    if (!function) return;
    function->flags |= SYM_DEFINED;
    // The body's labels live in a table of their own, which stays with the function.
    if (function->labels) FreeScopeTable(function->labels);
    function->labels = NewScopeTable(LEVEL_LABELS);
    // The last link belongs to the function itself: in int (*f(int a))(char) the link for (char)
    // comes first and the one for (int a) last.
    const TypeOp* last = declarator.ops;
    while (last && last->next) last = last->next;
    if (!last || last->op != TK_FUNCTION) return;
    // Copied, because the list itself goes away in ReleaseTypeOps.
    if (last->paramSyms) function->params = *last->paramSyms;
    for (SymbolRec* p : function->params) {
        // The ellipsis symbol is made without a name and ends the check.
        if (!p->name) break;
        const SourceSpan& at = EarlierSpan(p);
        if (p->name[0] >= '1' && p->name[0] <= '9') ReportAtSpan({at.start, at.start}, "ERR_C_MISSPARAMNAME");
        else if (p->type && p->type->size == 0 && !IsFunction(p->type)) ReportAtSpan(at, "ERR_C_LOCALVARUNDEF");
    }
    ScopeTable* t = last->paramTable;
    if (!t || t->level != LEVEL_PARAM) return;
    // Passes the table to the function; left in gParamTables, it would be freed by ReleaseTypeOps
    // while the function still holds it.
    std::erase(gParamTables, t);
    t->startPos = function->src.start;
    st.currentIds = t;
    function->scopeTables.push_back(t);
}

// Returns straight to file scope from whatever depth was reached, without freeing the function's
// tables.
void LeaveFunctionScope() {
    FrontEndState& st = FrontEnd();
    st.currentIds = st.globalIds;
    st.currentFunction = nullptr;
    st.scopeLevel = LEVEL_GLOBAL;
}

void SetFunctionEnd(const SourceSpan& body) {
    // Has to run before LeaveFunctionScope, which clears currentFunction.
    if (SymbolRec* f = FrontEnd().currentFunction) {
        f->endPos = body.end;
        f->endPos.file = gUnit;
    }
}

// Raises the level only; a table appears when InstallHere puts the first symbol into the block.
void EnterBlockScope() { ++FrontEnd().scopeLevel; }

void LeaveBlockScope(const SourceSpan& brace) { ExitScope(brace); }

bool IsVisibleTypedef(const char* name) { return VisibleTypedef(name) != nullptr; }

SymbolRec* VisibleTypedef(const char* name) {
    FrontEndState& st = FrontEnd();
    if (!st.currentIds) return nullptr;
    SymbolRec* s = LookupSymbol(st.currentIds, name);
    // A lookup at file scope may meet another unit's symbol first, so the sameName chain is
    // followed to the one whose file is gUnit.
    if (s && s->scope == LEVEL_GLOBAL && s->src.start.file != gUnit) {
        // Another unit's file-scope name: this unit's own symbol of it, if any.
        do s = s->sameName;
        while (s && s->src.start.file != gUnit);
    }
    // A nearer object hides the typedef: after typedef int T; a block's int T; makes this null.
    return s && s->sclass == SC_TYPEDEF ? s : nullptr;
}

} // namespace csense::fe
