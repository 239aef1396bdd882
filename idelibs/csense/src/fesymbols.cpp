/*
 * Keeps the symbols and scope tables of parsed units in one global state, while a registry owns
 * each record until it is freed or a reset clears everything. The file-scope table holds the head
 * of a sameName chain for each name, with one symbol per unit behind it. Inner tables are made on
 * the first symbol of their level and link outwards through previous. ForgetUnitSymbols takes one
 * unit out and leaves the others' symbols reachable. The tables start out null, so ResetSymbols
 * has to run before symbols are installed.
 */
#include "fesymbols.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "csense/engine.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

FrontEndState gState;

// Every live symbol and table, released by a reset.
struct Registry {
    std::unordered_set<SymbolRec*> symbols;
    std::unordered_set<ScopeTable*> tables;
    ~Registry() {
        for (SymbolRec* s : symbols) delete s;
        for (ScopeTable* t : tables) delete t;
    }
};
Registry& Reg() {
    static Registry registry;
    return registry;
}

// A record whose entry in the registry cannot be made is not kept either.
SymbolRec* NewSymbol() {
    auto s = std::make_unique<SymbolRec>();
    Reg().symbols.insert(s.get());
    return s.release();
}

ScopeTable* NewTable(int level, ScopeTable* previous) {
    auto made = std::make_unique<ScopeTable>();
    Reg().tables.insert(made.get());
    ScopeTable* t = made.release();
    t->level = level;
    t->previous = previous;
    return t;
}

void FreeTable(ScopeTable* t);

void FreeSymbol(SymbolRec* s) {
    // Leaving the registry first makes a second call for the same record do nothing, as only the
    // address is compared.
    if (!Reg().symbols.erase(s)) return;
    if (s->labels) FreeTable(s->labels);
    for (ScopeTable* t : s->scopeTables) FreeTable(t);
    for (ScopeTable* t : s->tagTables) {
        // The table about to go may be the current one, so currentTags moves outwards before it is
        // freed.
        if (gState.currentTags == t) gState.currentTags = t->previous;
        FreeTable(t);
    }
    // A global lists its extern declarations in refs and would otherwise keep a pointer to the
    // deleted one.
    if (s->target) std::erase(s->target->refs, s);
    delete s;
}

// The symbols installed in the table itself, newest first.
template <typename F>
void ForOwnSymbols(ScopeTable* t, F f) {
    // The next link is read before f runs, because f may free s or clear its up link. The walk
    // ends at the first symbol of another level.
    for (SymbolRec *s = t->all, *next; s && s->scope == t->level; s = next) {
        next = s->up;
        f(s);
    }
}

void FreeTable(ScopeTable* t) {
    if (!Reg().tables.erase(t)) return;
    ForOwnSymbols(t, [](SymbolRec* s) { FreeSymbol(s); });
    delete t;
}

void ReleaseAll() {
    for (SymbolRec* s : Reg().symbols) delete s;
    for (ScopeTable* t : Reg().tables) delete t;
    Reg().symbols.clear();
    Reg().tables.clear();
}

// Unlinks s from the table's all-list; its place goes to replacement when there is one.
void ReplaceInAllList(ScopeTable* t, SymbolRec* s, SymbolRec* replacement) {
    SymbolRec** at = &t->all;
    while (*at && *at != s) at = &(*at)->up;
    if (!*at) return;
    if (replacement) {
        replacement->up = s->up;
        *at = replacement;
    } else {
        *at = s->up;
    }
    s->up = nullptr;
}

// The type must point back at s: a variable of a struct type has the same kind but is not the
// tag's symbol.
bool IsTag(const SymbolRec* s) {
    return s->type && (s->type->kind == TK_STRUCT || s->type->kind == TK_UNION || s->type->kind == TK_ENUM) &&
           s->type->sym == s;
}

// With no parameter the proto is an empty list rather than null, so TypesEqual rejects a
// declaration that has parameters.
void InstallBuiltin(const char* name, TypeRec* parameter) {
    std::vector<TypeRec*> proto;
    if (parameter) proto.push_back(parameter);
    SymbolRec* s = InstallSymbol(gState.globalIds, LEVEL_GLOBAL, InternString(name));
    s->type = FunctionType(Basic().voidType, &proto);
    s->flags = SYM_DEFINED;
    s->sclass = SC_AUTO;
    s->builtin = 1;
    s->src.start.file = s->src.end.file = InternString("");
}

} // namespace

FrontEndState& FrontEnd() { return gState; }

SymbolRec* NewDetachedSymbol(const char* name) {
    SymbolRec* s = NewSymbol();
    s->name = name;
    return s;
}

SymbolRec* InstallSymbol(ScopeTable*& table, int level, const char* name) {
    // An inner table's all-list holds its own symbols only, so that freeing an enclosing
    // table's symbols leaves no inner list running into them.
    if (level > 0 && table->level < level) table = NewTable(level, table);
    SymbolRec* s = NewSymbol();
    s->name = name;
    s->scope = level;
    // Names are compared by address, so callers pass interned strings. A second symbol of the name
    // takes over the entry, while the older one stays on the all-list.
    table->entries[name] = s;
    s->up = table->all;
    table->all = s;
    return s;
}

SymbolRec* LookupSymbol(ScopeTable* table, const char* name) {
    for (ScopeTable* t = table; t; t = t->previous) {
        auto it = t->entries.find(name);
        if (it != t->entries.end()) return it->second;
    }
    return nullptr;
}

// Only the head of a sameName chain is in entries and on the all-list, so the unit's symbol has to
// become the head. With the chain A, B, C and B the unit's own, B is cut out, takes A's place and
// heads the chain B, A, C.
SymbolRec* DeclareForUnit(const char* unit, SymbolRec* newest) {
    ScopeTable* g = gState.globalIds;
    SymbolRec* own = nullptr;
    for (SymbolRec *p = newest->sameName, *prev = newest; p; prev = p, p = p->sameName) {
        if (p->src.start.file == unit) {
            prev->sameName = p->sameName;
            own = p;
            break;
        }
    }
    if (!own) {
        own = NewSymbol();
        own->name = newest->name;
        own->scope = newest->scope;
    }
    ReplaceInAllList(g, newest, own);
    own->sameName = newest;
    g->entries[own->name] = own;
    return own;
}

ScopeTable* NewScopeTable(int level) { return NewTable(level, nullptr); }

void FreeScopeTable(ScopeTable* t) { FreeTable(t); }

void AddUse(SymbolRec* s, const Coord& at) {
    if (s->builtin || s->src.start.file == InternedCurrentUnit()) s->uses.push_back(at);
}

// A scope that declared nothing has no table, and the level test keeps the enclosing scope's table
// from being closed in its place. Tables are only left here, not freed.
void ExitScope(const SourceSpan& brace) {
    if (gState.currentTags->level == gState.scopeLevel && gState.currentTags->previous) {
        gState.currentTags->endPos = brace.start;
        gState.currentTags = gState.currentTags->previous;
    }
    if (gState.currentIds->level == gState.scopeLevel && gState.currentIds->previous) {
        gState.currentIds->endPos = brace.start;
        gState.currentIds = gState.currentIds->previous;
    }
    if (gState.scopeLevel > LEVEL_GLOBAL) --gState.scopeLevel;
}

bool WithdrawSymbolDiagnostic(const SymbolRec* s) {
    const Coord& at = s->realSpan.start.file ? s->realSpan.start : s->src.start;
    if (!at.file) return false;
    if (!Engine().RemoveDiagnostic(at.file, at.line, at.column)) return false;
    Engine().MarkFileChanged(at.file);
    return true;
}

// f must neither create nor free symbols, since that changes the set being walked.
void ForEachLiveSymbol(void (*f)(SymbolRec*, void*), void* user) {
    for (SymbolRec* s : Reg().symbols) f(s, user);
}

// Looks up the address without reading the record, so it can be asked about a symbol already
// freed.
bool IsLiveSymbol(const SymbolRec* s) { return Reg().symbols.count(const_cast<SymbolRec*>(s)) != 0; }

SymbolRec* FindChainDefinition(SymbolRec* s) {
    for (; s; s = s->sameName)
        if (s->sclass == SC_AUTO || (s->flags & SYM_DEFINED)) return s;
    return nullptr;
}

const char* GeneratedTagName(int kind) {
    const char* what = kind == TK_UNION ? "union" : kind == TK_ENUM ? "enum" : "struct";
    char text[48];
    std::snprintf(text, sizeof text, "__unname_%s_%03d", what, gState.tagCounter++);
    return InternString(text);
}

// A name that starts with a digit cannot clash with a C identifier.
const char* GeneratedMemberName() { return InternString(std::to_string(gState.memberCounter++)); }

// The old records go first, as ReleaseAll would take the new tables with them. The fresh state
// also sets both name counters back to 1.
void ResetTables() {
    ReleaseAll();
    FrontEndState fresh;
    fresh.globalIds = fresh.currentIds = NewTable(LEVEL_GLOBAL, nullptr);
    fresh.externIds = NewTable(LEVEL_GLOBAL, nullptr);
    fresh.fileTags = fresh.currentTags = NewTable(LEVEL_GLOBAL, nullptr);
    gState = fresh;
}

void ResetSymbols(int dialect) {
    InitTypes(dialect);
    if (dialect == 3) return;
    const BasicTypes& b = Basic();
    for (const char* name : {"_clrwdt", "_clrwdt1", "_clrwdt2", "_halt", "_nop"}) InstallBuiltin(name, nullptr);
    TypeRec* shortRotate = PointerTo(dialect == 0 ? b.intType : b.charType);
    for (const char* name : {"_rr", "_rrc", "_rl", "_rlc", "_swap"}) InstallBuiltin(name, shortRotate);
    TypeRec* longRotate = PointerTo(dialect == 0 ? b.longInt : b.intType);
    for (const char* name : {"_lrr", "_lrrc", "_lrl", "_lrlc"}) InstallBuiltin(name, longRotate);
    InstallBuiltin("_delay", b.unsignedLong);
}

void ForgetUnitSymbols(const char* unit) {
    FrontEndState& st = gState;
    if (!st.globalIds) return;
    if (!st.currentFunction) {
        while (st.currentIds != st.globalIds && st.currentIds->level > LEVEL_GLOBAL) {
            ScopeTable* t = st.currentIds;
            st.currentIds = t->previous;
            FreeTable(t);
        }
    }
    st.currentIds = st.globalIds;
    st.currentFunction = nullptr;
    st.scopeLevel = LEVEL_GLOBAL;

    // This pass reads the position of each ref, so it has to run before the next one frees the
    // unit's symbols. An extern entry goes once no other unit refers to it.
    ForOwnSymbols(st.externIds, [&](SymbolRec* e) {
        std::erase_if(e->refs, [&](SymbolRec* d) { return d->src.start.file == unit; });
        if (!e->refs.empty()) return;
        ReplaceInAllList(st.externIds, e, nullptr);
        st.externIds->entries.erase(e->name);
        FreeSymbol(e);
    });

    ScopeTable* g = st.globalIds;
    ForOwnSymbols(g, [&](SymbolRec* head) {
        SymbolRec* gone = nullptr;
        if (head->src.start.file == unit) {
            gone = head;
            if (head->sameName) {
                ReplaceInAllList(g, head, head->sameName);
                g->entries[head->name] = head->sameName;
            } else {
                ReplaceInAllList(g, head, nullptr);
                g->entries.erase(head->name);
            }
        } else {
            for (SymbolRec* p = head; p->sameName; p = p->sameName)
                if (p->sameName->src.start.file == unit) {
                    gone = p->sameName;
                    p->sameName = gone->sameName;
                    break;
                }
        }
        if (!gone) return;
        // A header's object that two units defined: with one of them left, the report of the
        // second definition goes.
        if (gone->sclass == SC_AUTO && gone->realSpan.start.file && !(gone->type && gone->type->kind == TK_FUNCTION)) {
            // Counts the definitions left at the same header position. With three units,
            // forgetting one leaves two and the report stays; forgetting another leaves one and
            // the report goes.
            const Coord& at = gone->realSpan.start;
            int same = 0;
            for (SymbolRec* p = g->entries.count(gone->name) ? g->entries[gone->name] : nullptr; p; p = p->sameName)
                if (p != gone && p->realSpan.start.file == at.file && p->realSpan.start.line == at.line &&
                    p->realSpan.start.column == at.column)
                    ++same;
            if (same == 1 && Engine().RemoveDiagnostic(at.file, at.line, at.column)) Engine().MarkFileChanged(at.file);
        }
        gone->sameName = nullptr;
        // Block-scope extern declarations of other units outlive the symbol. They lose their
        // target, which FreeSymbol would later follow, and are gathered by name in externIds.
        for (SymbolRec* d : gone->refs) {
            d->target = nullptr;
            if (d->scope <= LEVEL_GLOBAL || d->src.start.file == unit) continue;
            SymbolRec* e = LookupSymbol(st.externIds, d->name);
            if (!e) e = InstallSymbol(st.externIds, LEVEL_GLOBAL, d->name);
            if (std::find(e->refs.begin(), e->refs.end(), d) == e->refs.end()) e->refs.push_back(d);
        }
        gone->refs.clear();
        FreeSymbol(gone);
    });

    while (st.currentTags != st.fileTags && st.currentTags->level > LEVEL_GLOBAL) {
        ScopeTable* t = st.currentTags;
        st.currentTags = t->previous;
        FreeTable(t);
    }
    st.currentTags = st.fileTags;
    // Tags of all units leave the table, but only the forgotten unit's are freed, as types in use
    // elsewhere may point to the rest. Basic type names share this table and are kept by the IsTag
    // test.
    ForOwnSymbols(st.fileTags, [&](SymbolRec* s) {
        if (!IsTag(s)) return;
        ReplaceInAllList(st.fileTags, s, nullptr);
        auto it = st.fileTags->entries.find(s->name);
        if (it != st.fileTags->entries.end() && it->second == s) st.fileTags->entries.erase(it);
        if (s->src.start.file == unit) FreeSymbol(s);
    });
    // MakeType matches a tag by its symbol's address, which a new symbol may reuse after the frees
    // above, so the old types must leave the hash chains.
    RemoveAggregateTypes();
}

} // namespace csense::fe
