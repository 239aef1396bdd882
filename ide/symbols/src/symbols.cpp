// Symbol records, scope tables and the lookups over a parse context.
#include <clocale>
#include <cstdio>
#include <cwctype>
#include <locale.h>
#include <mutex>
#include <unordered_set>

#include "builddriver/buildenv.h"
#include "platform/text.h"
#include "internal.h"
#include "symbols/funinfo.h"

namespace symbols {

// --- scope tables ---

void SymbolTable::Add(std::u16string key, SYMBOL* symbol) {
    // A duplicate key leaves the index at the first entry, because try_emplace does not overwrite.
    // Adding "x" twice gives two entries, and Find returns the first. The size is read before the
    // push, so it is the slot the new entry is about to take.
    first_.try_emplace(key, entries_.size());
    entries_.push_back({symbol, std::move(key)});
}

SYMBOL* SymbolTable::Find(std::u16string_view key) const {
    auto it = first_.find(std::u16string(key));
    return it == first_.end() ? nullptr : entries_[it->second].symbol;
}

// Drops the entries without deleting the symbols they point to. SYMBOL::DeleteChildren frees those
// first and then calls this.
void SymbolTable::RemoveAll() {
    entries_.clear();
    first_.clear();
}

// --- records ---

SYMBOL::~SYMBOL() { DeleteChildren(children, true); }

// Frees a table's symbols and, if asked, the table itself. Pass false where the table must live
// on, as CFunInfo::Reset does for the root's table and for `prototypes`, which is a member and not
// a heap object. A null table is accepted.
void SYMBOL::DeleteChildren(SymbolTable* table, bool deleteTable) {
    if (!table) return;
    for (const SymbolTable::Entry& e : table->Entries()) {
        e.symbol->Clear();
        delete e.symbol;
    }
    table->RemoveAll();
    if (deleteTable) delete table;
}

// The pointer must be nulled after the table is freed, since the destructor calls DeleteChildren
// on it again. The derived versions reset their own fields first and end by calling this one.
void SYMBOL::Clear() {
    DeleteChildren(children, true);
    children = nullptr;
    treeItem = 0;
    name.clear();
    line = 0;
    file = nullptr;
    token = TOKEN{};
}

namespace {

// The copy takes over what the original owns.
template <class T>
SYMBOL* CopyOf(T* self) {
    // The member-wise copy shares the `children` pointer with the original, so for a moment two
    // records own one table. Nulling it in the original leaves the copy as sole owner; without
    // that, both destructors would free it.
    T* copy = new T(*self);
    self->children = nullptr;
    return copy;
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

} // namespace

SYMBOL* SYMBOL::TakeCopy() { return CopyOf(this); }

void VARS::Clear() {
    declaration.clear();
    typeText.clear();
    typeSymbol = nullptr;
    initializer.clear();
    address.clear();
    dimensions = isExtern = isConst = pointerDepth = 0;
    bitWidth = -1;
    SYMBOL::Clear();
}
SYMBOL* VARS::TakeCopy() { return CopyOf(this); }

FUNS::~FUNS() { delete params; }

void FUNS::Clear() {
    returnRecord.Clear();
    paramText.clear();
    declaration.clear();
    extra.clear();
    extraValue = 0;
    delete params;
    params = nullptr;
    SYMBOL::Clear();
}

// A function owns a second table, `params`, which CopyOf does not know about. It has to be given
// up here in the same way, or both records would delete it.
SYMBOL* FUNS::TakeCopy() {
    FUNS* copy = static_cast<FUNS*>(CopyOf(this));
    params = nullptr;
    return copy;
}

// Joins the declarations of the parameter variables with commas inside parentheses: "int a" and
// "char b" give "(int a,char b)". Without a parameter table the result is "()".
std::u16string FUNS::BuildParamText() const {
    std::u16string text = u"(";
    if (params) {
        bool first = true;
        for (const SymbolTable::Entry& e : params->Entries()) {
            if (!first) text += u',';
            first = false;
            if (e.symbol->kind == kSymVar) text += static_cast<const VARS*>(e.symbol)->declaration;
        }
    }
    return text + u")";
}

void STRUCTS::Clear() {
    isUnion = 0;
    SYMBOL::Clear();
}
SYMBOL* STRUCTS::TakeCopy() { return CopyOf(this); }

void TYPEDEFS::Clear() {
    typeText.clear();
    referenced = nullptr;
    pointerDepth = 0;
    SYMBOL::Clear();
}
SYMBOL* TYPEDEFS::TakeCopy() { return CopyOf(this); }

void DEFINES::Clear() {
    params.reset();
    directive.clear();
    body.clear();
    SYMBOL::Clear();
}
SYMBOL* DEFINES::TakeCopy() { return CopyOf(this); }

SYMBOL* LABELS::TakeCopy() { return CopyOf(this); }
SYMBOL* ENUMS::TakeCopy() { return CopyOf(this); }

void ENUMITEM::Clear() {
    value = 0;
    SYMBOL::Clear();
}
SYMBOL* ENUMITEM::TakeCopy() { return CopyOf(this); }

void SYSSYMBOL::Clear() {
    text.clear();
    SYMBOL::Clear();
}
SYMBOL* SYSSYMBOL::TakeCopy() { return CopyOf(this); }

// Reads the symbol's source text afresh from the buffer its token points into, starting at the
// token. Macros and assembler symbols yield one logical line; other kinds yield a whole statement
// or braced body. The result stays within that one buffer.
std::u16string SYMBOL::GetText(bool asmFile) const {
    if (!token.buffer) return {};
    const std::u16string& t = token.buffer->text;
    size_t i = std::min<size_t>(static_cast<size_t>(token.start), t.size());
    if (kind == kSymDefine || asmFile) {
        while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
        size_t from = i;
        while (i < t.size() && !IsLineEnd(t[i])) {
            if (t[i] == u'\\' && i + 1 < t.size()) {
                // A backslash carries the line on, so the break after it is stepped over as well:
                // three units for backslash, CR, LF and two otherwise. The break remains part of
                // the returned text.
                i += (t[i + 1] == u'\r' && i + 2 < t.size() && t[i + 2] == u'\n') ? 3 : 2;
                continue;
            }
            ++i;
        }
        return t.substr(from, std::min(i, t.size()) - from);
    }
    size_t from = i;
    int parens = 0, braces = 0;
    for (; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c == u'(') ++parens;
        else if (c == u')') --parens;
        else if (c == u'{') ++braces;
        else if (c == u'}') {
            // The brace that closes the outermost block ends the text, so "struct S { int a; };"
            // gives "struct S { int a; }" without the last semicolon. The inner semicolon is
            // passed over because `braces` is 1 there.
            if (--braces == 0) return t.substr(from, i + 1 - from);
        } else if (c == u';' && parens <= 0 && braces <= 0) {
            return t.substr(from, i + 1 - from);
        }
    }
    return t.substr(from);
}

// --- messages and hooks ---

namespace {

// Guards both hooks below. It is not recursive, so it must not be held while a hook runs.
std::mutex g_hookLock;
MessageSink g_sink;
CurrentProjectHook g_projectHook;

// Built once, on first use, for character classes and case mapping; the process locale is left
// alone. newlocale returns null if the locale is not installed, so callers test the result.
locale_t Utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

} // namespace

void SetMessageSink(MessageSink sink) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_sink = std::move(sink);
}

void EmitMessage(const std::string& text) {
    MessageSink sink;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        // Works on a copy taken under the lock, so the sink runs unlocked and may itself emit a
        // message or replace the sink without deadlock.
        sink = g_sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void SetCurrentProjectHook(CurrentProjectHook hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_projectHook = std::move(hook);
}

project::CQXIdeProject* CurrentProjectFromHook() {
    CurrentProjectHook hook;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        hook = g_projectHook;
    }
    return hook ? hook() : nullptr;
}

// Maps unit by unit, so the length never changes. ASCII needs no locale; without one, other
// characters stay as they are.
std::u16string UpperName(std::u16string_view name) {
    std::u16string out(name);
    locale_t loc = Utf8Locale();
    for (char16_t& c : out) {
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        } else if (loc && (c < 0xD800 || c > 0xDFFF)) {
            wint_t u = towupper_l(static_cast<wint_t>(c), loc);
            // Accepts the mapping only if it fits one UTF-16 unit and is no surrogate, otherwise
            // the original character stays.
            if (u <= 0xFFFF && (u < 0xD800 || u > 0xDFFF)) c = static_cast<char16_t>(u);
        }
    }
    return out;
}

bool IsLetter(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // Halves of a character beyond the basic plane: taken as letters of their script.
    if (c >= 0xD800 && c <= 0xDFFF) return true;
    locale_t loc = Utf8Locale();
    // Without the locale, characters beyond ASCII all count as letters, so that names in other
    // scripts still read as words.
    return loc ? iswalpha_l(static_cast<wint_t>(c), loc) != 0 : true;
}

int32_t FileKindOf(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return kFileOther;
    std::string_view ext = std::string_view(path).substr(dot);
    if (plat::IEquals(ext, ".c") || plat::IEquals(ext, ".h")) return kFileC;
    if (plat::IEquals(ext, ".asm") || plat::IEquals(ext, ".inc")) return kFileAsm;
    return kFileOther;
}

// --- the context ---

CFunInfo::CFunInfo() { root.children = new SymbolTable; }

// Reset empties the root's table but keeps it, so it is deleted here. The pointer is then nulled
// because the root's own destructor runs afterwards and would free it again.
CFunInfo::~CFunInfo() {
    Reset();
    delete root.children;
    root.children = nullptr;
}

// Symbols go before the buffers, since their tokens and file pointers refer into those buffers.
// The project, the includer and `fileKind` are kept.
void CFunInfo::Reset() {
    SYMBOL::DeleteChildren(root.children, false);
    SYMBOL::DeleteChildren(&prototypes, false);
    buffers.clear();
    statement.clear();
    caseRule = 1;
}

FUNS* CFunInfo::FindPrototype(std::u16string_view name) const {
    return static_cast<FUNS*>(prototypes.Find(Key(name)));
}

bool CFunInfo::IsPrototype(const SYMBOL* symbol) {
    return symbol && symbol->kind == kSymFunction && static_cast<const FUNS*>(symbol)->prototype;
}

// The first buffer belongs to the file that was loaded first. Splicing appends at the back, so it
// stays in front.
std::string CFunInfo::GetFilePath() const { return buffers.empty() ? std::string() : buffers.front()->path; }

// Folds case when `caseRule` is 0. Symbols are stored and sought through this key, so changing the
// rule while the tables are filled would make stored names unreachable.
std::u16string CFunInfo::Key(std::u16string_view name) const {
    return caseRule == 0 ? UpperName(name) : std::u16string(name);
}

// The tree owns what is added. With `copy` set, the caller keeps its record, but TakeCopy has
// moved the children out of it; with `copy` zero, the record itself passes to the tree and the
// caller must not delete it. The key is made from the name at this moment, so a later rename is
// not seen by lookups. A null scope means the root.
SYMBOL* CFunInfo::AddSymbol(SYMBOL* symbol, SYMBOL* scope, int copy) {
    if (!scope) scope = const_cast<SYMBOL*>(&root);
    SYMBOL* added = copy ? symbol->TakeCopy() : symbol;
    added->parent = scope;
    if (!scope->children) scope->children = new SymbolTable;
    scope->children->Add(Key(added->name), added);
    return added;
}

// Searches from the given scope outwards, so an inner name hides an outer one. A scope without a
// table ends the whole search with null, whereas FindEnumItem steps over such a scope. If no scope
// has the name, the items of the root's enums are tried.
SYMBOL* CFunInfo::FindSymbol(std::u16string_view name, SYMBOL* scope) const {
    std::u16string key = Key(name);
    for (const SYMBOL* s = scope ? scope : &root; s; s = s->parent) {
        if (!s->children) return nullptr;
        if (SYMBOL* hit = s->children->Find(key)) return hit;
    }
    return FindEnumItem(name, nullptr);
}

// Enum items live in the enum's own table, not in the surrounding scope, so each enum found
// directly in a scope is opened in turn. The first enum holding the name wins.
SYMBOL* CFunInfo::FindEnumItem(std::u16string_view name, SYMBOL* scope) const {
    std::u16string key = Key(name);
    for (const SYMBOL* s = scope ? scope : &root; s; s = s->parent) {
        if (!s->children) continue;
        for (const SymbolTable::Entry& e : s->children->Entries())
            if (e.symbol->kind == kSymEnum && e.symbol->children)
                if (SYMBOL* hit = e.symbol->children->Find(key)) return hit;
    }
    return nullptr;
}

// Finds the nearest symbol of that name and then follows typedefs to what they stand for. If A
// refers to B and B to struct S, the result is S; if B refers to nothing, it is B.
SYMBOL* CFunInfo::LookupType(std::u16string_view name, SYMBOL* scope) const {
    std::u16string key(name);
    SYMBOL* found = nullptr;
    for (const SYMBOL* s = scope ? scope : &root; s && !found; s = s->parent)
        if (s->children) found = s->children->Find(key);
    // A chain of typedefs that loops is walked no further than it has records.
    for (int guard = 0; found && found->kind == kSymTypedef && guard < 1000; ++guard) {
        SYMBOL* next = static_cast<TYPEDEFS*>(found)->referenced;
        if (!next) break;
        found = next;
    }
    return found;
}

// Since LookupType has already followed the chain, a typedef arriving here is its last link and
// its text names the underlying type. When the chain ends in a struct, the text is still the word
// given, while the returned symbol is the struct. An unknown word gives null, with the word itself
// as text.
SYMBOL* CFunInfo::ResolveTypeText(SYMBOL* scope, std::u16string_view word, std::u16string* typeText) const {
    SYMBOL* found = LookupType(word, scope);
    if (found && found->kind == kSymTypedef)
        *typeText = static_cast<TYPEDEFS*>(found)->typeText;
    else if (found && found->kind == kSymDefine)
        *typeText = static_cast<DEFINES*>(found)->body;
    else
        *typeText = std::u16string(word);
    return found;
}

// Resolves a member path by turning "->" into "." and dropping blanks: "p->next . x" becomes
// "p.next.x" and splits into p, next and x. Each part after the first is looked up in the symbol
// found before it.
SYMBOL* CFunInfo::ResolveExpression(std::u16string_view text, SYMBOL* scope) const {
    std::u16string t = fileKind == kFileAsm ? UpperName(text) : std::u16string(text);
    std::u16string flat;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'-' && i + 1 < t.size() && t[i + 1] == u'>') {
            flat += u'.';
            ++i;
        } else if (t[i] != u' ' && t[i] != u'\t') {
            flat += t[i];
        }
    }
    std::vector<std::u16string> parts;
    size_t from = 0;
    for (;;) {
        size_t dot = flat.find(u'.', from);
        // Even an empty text yields one part, so `parts[0]` below exists.
        parts.push_back(flat.substr(from, dot == std::u16string::npos ? std::u16string::npos : dot - from));
        if (dot == std::u16string::npos) break;
        from = dot + 1;
    }
    SYMBOL* current = FindSymbol(parts[0], scope);
    for (size_t i = 1; i < parts.size() && current; ++i) {
        if (current->kind == kSymVar) {
            // A variable has no members itself, so the search moves to its type. This happens only
            // when another part follows, so a path ending in a variable returns the variable and
            // not its type.
            SYMBOL* type = static_cast<VARS*>(current)->typeSymbol;
            if (!type || (type->kind != kSymStruct && type->kind != kSymTypedef)) return nullptr;
            current = type;
        }
        current = FindSymbol(parts[i], current);
    }
    return current;
}

SYMBOL* CFunInfo::FindScopeAtLine(int32_t line) const {
    const std::string parsed = GetFilePath();
    const SYMBOL* scope = &root;
    SYMBOL* previous = nullptr;
    // Each round descends one level, so the depth of the tree bounds the loop.
    for (;;) {
        if (!scope->children) return previous ? previous : const_cast<SYMBOL*>(&root);
        SYMBOL* candidate = nullptr;
        SYMBOL* last = nullptr;
        for (const SymbolTable::Entry& e : scope->children->Entries()) {
            SYMBOL* s = e.symbol;
            last = s;
            // Line numbers of another file cannot be compared with `line`, so such a symbol never
            // stops the scan.
            bool otherFile = !s->file || *s->file != parsed;
            if (s->line <= line || otherFile) {
                candidate = s;
                continue;
            }
            break;
        }
        if (!candidate) return nullptr;
        // The loop breaks only on a later line, so equality here means that the last entry of the
        // scope starts on the very line asked for. The line then belongs to the scope around it.
        if (last && last->line == line && last->file && *last->file == parsed) return last->parent;
        if (last && candidate == last->parent) return candidate;
        if (!candidate->children) return previous ? previous : const_cast<SYMBOL*>(&root);
        if (candidate->children->Empty()) return candidate->parent;
        previous = candidate;
        scope = candidate;
    }
}

// Appends to `into` without clearing it, innermost scope first, and returns the total size
// including what was there before. A scope without a table returns 0, though entries already
// appended stay.
size_t CFunInfo::CollectSymbols(SYMBOL* scope, std::vector<SymbolTable::Entry>* into, bool thisScopeOnly) const {
    for (const SYMBOL* s = scope ? scope : &root; s; s = s->parent) {
        if (!s->children) return 0;
        for (const SymbolTable::Entry& e : s->children->Entries()) into->push_back(e);
        if (thisScopeOnly) break;
    }
    return into->size();
}

// Adds the included files to `names`. The set starts with the names already present, so a file
// split over several buffers, or listed by the caller, is not added again.
void CFunInfo::GatherProjectFileNames(std::vector<std::string>* names) const {
    std::unordered_set<std::string> seen(names->begin(), names->end());
    for (const auto& b : buffers) {
        if (!b->spliced || seen.count(b->path)) continue;
        if (build::IsEncodedSourceFile(b->path)) continue;
        seen.insert(b->path);
        names->push_back(b->path);
    }
}

std::vector<std::string> CFunInfo::BufferPaths() const {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& b : buffers) {
        // Marks the key as seen before the encoding test, so a file made of several buffers is
        // tested once.
        if (!seen.insert(b->key).second) continue;
        if (build::IsEncodedSourceFile(b->key)) continue;
        out.push_back(b->key);
    }
    return out;
}

} // namespace symbols
