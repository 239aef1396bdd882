// The editor's questions about the parsed units: the symbols, aggregates and enumerations a file
// declares, the entry functions, and where the name or member path under the cursor is defined.
#include <cstring>
#include <string>
#include <string_view>

#include "csense/engine.h"
#include "csense/frontend.h"
#include "feinternal.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

const char* InternFile(const char* file) { return InternString(LowerCaseName(file ? file : "")); }

bool IsFunction(const TypeRec* t) { return t && t->kind == TK_FUNCTION; }

// Requiring type->sym == s rejects a symbol that merely has the type without being its tag. Asking
// for TK_STRUCT accepts unions too.
bool IsTagOf(const SymbolRec* s, int kind) {
    return s && s->type && s->type->sym == s && (s->type->kind == kind || (kind == TK_STRUCT && s->type->kind == TK_UNION));
}

// The file's own symbol of each file-scope name.
template <typename F>
void ForFileSymbols(const char* file, F f) {
    ScopeTable* g = FrontEnd().globalIds;
    if (!g) return;
    // The walk ends at the first head outside LEVEL_GLOBAL instead of skipping it, so the global
    // symbols have to stand together at the front of the list.
    for (SymbolRec* head = g->all; head && head->scope == LEVEL_GLOBAL; head = head->up)
        for (SymbolRec* s = head; s; s = s->sameName)
            if (s->src.start.file == file) {
                f(s);
                break;
            }
}

// A table counts at the line unless it has both ends and the line lies outside them.
bool Covers(const ScopeTable* t, int line) {
    if (!t->startPos.file || !t->endPos.file) return true;
    return line >= t->startPos.line && line <= t->endPos.line;
}

SymbolRec* FindInTable(ScopeTable* t, const char* name, int line) {
    if (!t || !Covers(t, line)) return nullptr;
    auto it = t->entries.find(name);
    // An entry from another level counts as not found, so a table answers only for its own names.
    if (it == t->entries.end() || it->second->scope != t->level) return nullptr;
    SymbolRec* s = it->second;
    return s->target ? s->target : s;
}

SymbolRec* FindInTables(const std::vector<ScopeTable*>& tables, const char* name, int line) {
    if (tables.empty()) return nullptr;
    // The last table is asked first, then all from the front: A, B, C are tried as C, A, B, C.
    // Where several cover the line, this order alone decides which declaration of a repeated name
    // wins.
    if (SymbolRec* s = FindInTable(tables.back(), name, line)) return s;
    for (ScopeTable* t : tables)
        if (SymbolRec* s = FindInTable(t, name, line)) return s;
    return nullptr;
}

SymbolRec* FileTag(const char* name) {
    ScopeTable* tags = FrontEnd().fileTags;
    if (!tags) return nullptr;
    auto it = tags->entries.find(name);
    return it != tags->entries.end() && it->second->scope == LEVEL_GLOBAL ? it->second : nullptr;
}

// Searches the scopes of the function around the line, then file-scope identifiers, then that
// function's tags and labels, and last the file-scope tags. An ordinary identifier therefore hides
// a tag of the same name, as when a struct and a variable are both called node.
SymbolRec* FindVisibleSymbol(const char* file, const char* name, int line) {
    SymbolRec* function = nullptr;
    ForFileSymbols(file, [&](SymbolRec* s) {
        if (!function && IsFunction(s->type) && s->src.start.line <= line && line <= s->endPos.line) function = s;
    });
    if (function)
        if (SymbolRec* s = FindInTables(function->scopeTables, name, line)) return s;
    // A file-scope name is found from outside the functions as well: a file-scope initializer
    // names globals too.
    if (ScopeTable* g = FrontEnd().globalIds) {
        auto it = g->entries.find(name);
        if (it != g->entries.end()) {
            for (SymbolRec* s = it->second; s; s = s->sameName)
                if (s->src.start.file == file) return s;
            // No declaration in the chain comes from this file, so its head is the answer,
            // whichever file that is from.
            return it->second;
        }
    }
    if (function) {
        if (SymbolRec* s = FindInTables(function->tagTables, name, line)) return s;
        if (SymbolRec* s = FindInTable(function->labels, name, line)) return s;
    }
    return FileTag(name);
}

// Through a pointer to what it points to; an enumeration as its integer type.
TypeRec* Step(TypeRec* t) {
    t = Unqualified(t);
    // Only one pointer level comes off: struct S * leads to S, but struct S ** leaves a pointer,
    // which ResolveMemberPath refuses.
    if (t && t->kind == TK_POINTER) t = Unqualified(t->type);
    if (t && t->kind == TK_ENUM && t->type) t = t->type;
    return t;
}

FieldRec* FindMember(FieldRec* first, const char* name) {
    for (FieldRec* f = first; f; f = f->link) {
        // Names are compared as pointers, so the caller must pass an interned one.
        if (f->name == name) return f;
        // In dialect 3 a member whose name starts with 1 to 9, which no C identifier can, is
        // looked through when it is a struct or union. The search goes depth first, so a match
        // inside it comes before later siblings.
        if (CurrentDialect() != 3 || !f->name || f->name[0] < '1' || f->name[0] > '9') continue;
        TypeRec* t = Unqualified(f->type);
        if (t && (t->kind == TK_STRUCT || t->kind == TK_UNION) && t->sym)
            if (FieldRec* inner = FindMember(t->sym->fields, name)) return inner;
    }
    return nullptr;
}

// Treats arrows as dots, so p->pos.x is walked as p.pos.x: p is looked up as a symbol, pos among
// the members its type leads to, and x among those of pos. A part that is not found gives null.
FieldRec* ResolveMemberPath(const char* file, std::string path, int line) {
    for (size_t at; (at = path.find("->")) != std::string::npos;) path.replace(at, 2, ".");
    size_t dot = path.find('.');
    SymbolRec* s = FindVisibleSymbol(file, InternString(path.substr(0, dot)), line);
    if (!s) return nullptr;
    TypeRec* t = Step(s->type);
    FieldRec* m = nullptr;
    while (dot != std::string::npos) {
        size_t next = path.find('.', dot + 1);
        std::string part = path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        // Checked before each lookup, so the last member may have any type while everything before
        // it must lead to a struct or union.
        if (!t || (t->kind != TK_STRUCT && t->kind != TK_UNION) || !t->sym) return nullptr;
        m = FindMember(t->sym->fields, InternString(part));
        if (!m) return nullptr;
        t = Step(m->type);
        dot = next;
    }
    return m;
}

// Reports a symbol at its place in the unit.
std::intptr_t Report(SymbolCallback callback, const SymbolRec* s, const std::string& text, int kind,
                     std::intptr_t context, std::intptr_t user) {
    const Coord& at = s->src.start;
    return callback(s->name, at.file ? at.file : "", at.line, at.column, text.c_str(), kind, context, user);
}

int AggregateKind(const TypeRec* t) {
    t = Unqualified(const_cast<TypeRec*>(t));
    return t && (t->kind == TK_STRUCT || t->kind == TK_UNION) ? 3 : 0;
}

// The callback's result for a member becomes the context of that member's own members, so the
// receiver can build a tree. Pointers have kind 0 and are not opened, which keeps a list node that
// points to its own type from recursing forever.
void ReportMembers(const TypeRec* t, SymbolCallback callback, std::intptr_t context, std::intptr_t user) {
    if (!t || !t->sym) return;
    for (FieldRec* f = t->sym->fields; f; f = f->link) {
        const int kind = AggregateKind(f->type);
        const std::string text = TypeToText(f->type, f->name ? f->name : "");
        std::intptr_t r = callback(f->name, f->pos.file ? f->pos.file : "", f->pos.line, f->pos.column, text.c_str(), kind,
                                   context, user);
        if (kind == 3) ReportMembers(Unqualified(f->type), callback, r, user);
    }
}

} // namespace

void EnumerateUnitSymbols(const char* file, int kind, SymbolCallback callback, std::intptr_t context,
                          std::intptr_t user) {
    if (!callback) return;
    ForFileSymbols(InternFile(file), [&](SymbolRec* s) {
        bool function = IsFunction(s->type);
        // Kind 1 selects functions and 2 typedefs; every other value selects the remaining
        // objects.
        if (kind == 1) {
            if (function) Report(callback, s, TypeToText(s->type, s->name), 1, context, user);
        } else if (kind == 2) {
            if (s->sclass == SC_TYPEDEF) Report(callback, s, "typedef " + TypeToText(s->type, s->name), 2, context, user);
        } else if (!function && s->sclass != SC_TYPEDEF && s->sclass != SC_ENUM && !s->builtin) {
            TypeRec* t = Unqualified(s->type);
            // Qualifiers are removed first, so a const struct is still reported as 3.
            int k = t && (t->kind == TK_STRUCT || t->kind == TK_UNION) ? 3 : t && t->kind == TK_ENUM ? 4 : 0;
            Report(callback, s, TypeToText(s->type, s->name), k, context, user);
        }
    });
}

void EnumerateAggregates(const char* file, SymbolCallback callback, std::intptr_t context, std::intptr_t user) {
    ScopeTable* tags = FrontEnd().fileTags;
    if (!callback || !tags) return;
    const char* f = InternFile(file);
    for (SymbolRec* s = tags->all; s; s = s->up) {
        if (s->scope != LEVEL_GLOBAL || !IsTagOf(s, TK_STRUCT) || s->depth != 1 || s->src.start.file != f) continue;
        // The callback's answer for the tag is passed on as the context of its members.
        std::intptr_t r = Report(callback, s, TypeToText(s->type), 3, context, user);
        ReportMembers(s->type, callback, r, user);
    }
}

void EnumerateEnums(const char* file, SymbolCallback callback, std::intptr_t context, std::intptr_t user) {
    ScopeTable* tags = FrontEnd().fileTags;
    if (!callback || !tags) return;
    const char* f = InternFile(file);
    for (SymbolRec* s = tags->all; s; s = s->up) {
        if (s->scope != LEVEL_GLOBAL || !IsTagOf(s, TK_ENUM) || s->src.start.file != f) continue;
        std::intptr_t r = Report(callback, s, TypeToText(s->type, s->name), 4, context, user);
        for (SymbolRec* c : s->enumerators) Report(callback, c, TypeToText(c->type, c->name), 0, r, user);
    }
}

// Packs the names one after another, each with its terminator, and returns how many were stored.
// With size 10, main takes 5 bytes and isr0 the other 5. No extra terminator follows, so the
// reader must go by the count.
int ListEntryFunctions(int size, char* buffer) {
    ScopeTable* g = FrontEnd().globalIds;
    if (!g || !buffer || size <= 0) return 0;
    int used = 0, count = 0;
    for (SymbolRec* s = g->all; s && s->scope == LEVEL_GLOBAL; s = s->up) {
        if (!IsFunction(s->type) || !s->isEntry) continue;
        int length = static_cast<int>(std::strlen(s->name));
        // Stops at the first name that does not fit with its terminator, even if a later one is
        // shorter.
        if (length + used >= size) break;
        std::memcpy(buffer + used, s->name, static_cast<size_t>(length) + 1);
        used += length + 1;
        ++count;
    }
    return count;
}

// Returns 1 when the name is found, else 0. The outputs are written only on success, and each may
// be null.
int QueryDefinition(const char* file, int line, const char* name, std::string* defFile, int* defLine,
                    int* defColumn) {
    if (!file || !name || !*name) return 0;
    const char* f = InternFile(file);
    std::string_view text(name);
    if (text.find('.') != std::string_view::npos || text.find('>') != std::string_view::npos) {
        FieldRec* m = ResolveMemberPath(f, std::string(text), line);
        if (!m) return 0;
        if (defFile) *defFile = m->pos.file ? m->pos.file : "";
        if (defLine) *defLine = m->pos.line;
        if (defColumn) *defColumn = m->pos.column;
        return 1;
    }
    SymbolRec* s = FindVisibleSymbol(f, InternString(text), line);
    if (!s) return 0;
    if (defFile) *defFile = s->src.start.file ? s->src.start.file : "";
    if (defLine) *defLine = s->src.start.line;
    if (defColumn) *defColumn = s->src.start.column;
    return 1;
}

} // namespace csense::fe
