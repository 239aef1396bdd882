// Symbols and scopes.
#include "kcc/sym.h"

#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "kcc/debugrec.h"
#include "kcc/decl.h"
#include "kcc/error.h"
#include "kcc/expr.h"
#include "kcc/forest.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/string.h"

namespace kcc {

// The symbols of the file-scope identifier table by assembly name, each with its place in the
// order a walk of that table meets it (bucket by bucket, each chain from its newest symbol), so
// a lookup gives the walk's first match.
struct AsmNameIndex {
    // The map hashes and compares the pointer, not the characters, so a lookup succeeds when it is
    // given the very same stored string.
    std::unordered_map<const char*, std::vector<CcSymbol*>> symbols;
    uint32_t generation = 1;  // a new one with every reset: older symbols are no longer told
    // Numbers handed out so far. PredefineRamNamesOnDemand also advances it to reserve a block for
    // names that are entered later.
    uint64_t linked = 0;

    // Built on first use, so it is ready even when the static object further down resets the
    // tables before main runs.
    static AsmNameIndex& Get() {
        static AsmNameIndex index;
        return index;
    }
    // Raising the generation makes every earlier entry stale at once, without visiting the
    // symbols: an assignment to the asmname of such a symbol then leaves the map alone.
    void Reset() {
        symbols.clear();
        ++generation;
        linked = 0;
    }
    void Enter(CcSymbol* p, unsigned bucket) { EnterAs(p, bucket, ++linked); }
    // Entered as the symbol linked number-th into the table (numbers count from 1).
    void EnterAs(CcSymbol* p, unsigned bucket, uint64_t number) {
        CcAsmName& a = p->asmname;
        a.owner_ = p;
        a.generation_ = generation;
        // The bucket sits above the 48-bit part and the number is subtracted, so smaller means met
        // earlier in the walk. In bucket 3, number 5 gives a smaller key than number 4, and any
        // key of bucket 2 is smaller than both.
        a.order_ = (static_cast<uint64_t>(bucket) << 48) | (kNumberMask - number);
        // A symbol without an assembly name still gets its owner, generation and order, so a later
        // assignment to asmname can file it.
        if (a.name_ != nullptr) symbols[a.name_].push_back(p);
    }
    // The number a symbol of the table was entered as.
    static uint64_t Number(const CcSymbol* p) { return kNumberMask - (p->asmname.order_ & kNumberMask); }
    static constexpr uint64_t kNumberMask = (uint64_t{1} << 48) - 1;
    // Moves p from one name's list to the other's and leaves order_ as it is, so a renamed symbol
    // keeps its place in the walk. Either name may be null, which skips that half.
    void Rename(CcSymbol* p, const char* from, const char* to) {
        if (from != nullptr) {
            auto it = symbols.find(from);
            if (it != symbols.end()) {
                std::vector<CcSymbol*>& v = it->second;
                for (size_t i = 0; i < v.size(); i++)
                    if (v[i] == p) {
                        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
                // An emptied list goes, so a name found in the map has at least one symbol.
                if (v.empty()) symbols.erase(it);
            }
        }
        if (to != nullptr) symbols[to].push_back(p);
    }
    // Takes the smallest order_ rather than the front of the list: renames and late entries append
    // to it, so its sequence says nothing about the walk.
    CcSymbol* Find(const char* asmname) const {
        auto it = symbols.find(asmname);
        if (it == symbols.end()) return nullptr;
        CcSymbol* first = nullptr;
        for (CcSymbol* p : it->second)
            if (first == nullptr || p->asmname.order_ < first->asmname.order_) first = p;
        return first;
    }
    // True for a name whose symbol was entered in the index since the last reset; other names are
    // plain pointers to the assignment operator.
    static bool Tells(const CcAsmName& a) { return a.owner_ != nullptr && a.generation_ == Get().generation; }
};

CcAsmName& CcAsmName::operator=(const char* name) {
    // The index must be told while name_ still holds the old name, because that is the key of the
    // list the symbol is taken from. Assigning the same pointer again changes nothing and is
    // skipped.
    if (name != name_ && AsmNameIndex::Tells(*this)) AsmNameIndex::Get().Rename(owner_, name_, name);
    name_ = name;
    return *this;
}

namespace {

// The file-scope tables live for the whole compilation; nested ones in the function arena.
CcSymbolTable g_constants;
CcSymbolTable g_externals;
CcSymbolTable g_globals;
CcSymbolTable g_types;
CcSymbolTable g_vectors;
CcSymbolTable g_functions;
CcSymbolTable g_noLocal;
CcSymbolTable g_localStorage;
CcSymbolTable g_aliases;
CcSymbolTable g_noLabels;  // until the first function asks for its own
CcTables g_tables;
int32_t g_level = kLevelGlobal;
// One counter serves labels and generated symbols alike, so their numbers do not collide.
int32_t g_nextLabel = 1;
int32_t g_tempCount = 0;

// The debug scope number of a symbol made now: the current scope's, 1 outside any.
int32_t DebugScopeNumber() {
    const DebugScope* s = CurrentDebugScope();
    return s != nullptr ? s->number : 1;
}

// Empties the chains and buckets; the symbols themselves belong to their arenas and are not freed
// here.
void ClearTable(CcSymbolTable* t, int32_t level) {
    *t = CcSymbolTable{};
    t->level = level;
}

// Hashes the address of the name, so the same spelling reaches the same bucket only through the
// same interned string. The mask acts as a remainder because kTableBuckets is a power of two.
unsigned NameBucket(const char* name) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(name) & (kTableBuckets - 1)); }

// Sums the characters, so equal texts share a bucket wherever they are stored: "ab" sums to 97 +
// 98 = 195 before the mask, and so does "ba". Null and the empty text give bucket 0. A table
// filled by this hash has to be searched by it too, not by NameBucket.
unsigned TextBucket(const char* text) {
    unsigned sum = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; c++) sum += static_cast<unsigned char>(*c);
    return sum & (kTableBuckets - 1);
}

CcSymbol* NewSymbol(int arena) { return new (Allocate(sizeof(CcSymbol), arena)) CcSymbol(); }

// The predefined data-memory names are tens of thousands (every bit and byte cell under two
// spellings), and a program uses a few: each enters the file-scope table when it is first looked
// up or declared, in the place that entering them all at once would have given it. In the newest
// chain they follow the symbols entered after them and precede those entered before, in install
// order among themselves; in a bucket and in the index of assembly names they count as entered
// in install order right after the symbols before them. A name not yet entered is untouched, so
// the end of the file, which passes over it without effect, loses nothing by not meeting it.
struct RamNameState {
    bool predefined = false;
    CcSymbol* before = nullptr;       // the table's newest symbol when they were predefined
    CcSymbol* oldestAfter = nullptr;  // the first symbol entered after that
    uint64_t numberBefore = 0;        // how many symbols the table had been given then
    int32_t debugscope = 0;
    std::map<int32_t, CcSymbol*> entered;  // by place in the install order
};
RamNameState g_ram;

// The symbol has to be in the file-scope table already: assigning asmname is what files it under
// that name in the index.
void SetRamNameFields(CcSymbol* p, const RamName& n) {
    p->type = n.isBit ? BasicTypes().bitType : BasicTypes().unsignedCharType;
    p->asmname = n.asmName;
    p->bank = n.bank;
    p->placement = n.placement;
    // Defined already, so the end of the file writes no storage for them.
    p->sclass = kClassAuto;
    p->Set(kSymDefined);
}

// Enters one name, or returns the symbol made for it earlier, so repeated lookups give the same
// symbol. The map of entered places supplies the neighbours needed to splice it into the newest
// chain.
CcSymbol* EnterRamName(int32_t place) {
    auto next = g_ram.entered.lower_bound(place);
    if (next != g_ram.entered.end() && next->first == place) return next->second;
    RamName n = RamNameAt(place);
    CcSymbol* p = NewSymbol(kPermArena);
    p->name = n.name;
    p->scope = kLevelGlobal;
    p->address = -1;
    p->debugscope = g_ram.debugscope;
    // The older neighbour is the nearest entered place below this one, or the newest symbol from
    // before the names were predefined. With places 10 and 40 entered, 25 points to 10 and 40 is
    // then made to point to 25.
    p->older = next == g_ram.entered.begin() ? g_ram.before : std::prev(next)->second;
    // With no later place entered, the newer neighbour is the first symbol entered after
    // predefinition; if that is missing too, p becomes the newest of the table.
    CcSymbol* newer = next != g_ram.entered.end() ? next->second : g_ram.oldestAfter;
    if (newer != nullptr)
        newer->older = p;
    else
        g_globals.newest = p;
    const unsigned h = NameBucket(p->name);
    // Place 0 follows directly on the symbols that were there before: with numberBefore 7 it gets
    // number 8, and place 5 gets 13.
    const uint64_t number = g_ram.numberBefore + 1 + static_cast<uint64_t>(place);
    // A bucket chain runs from the highest number to the lowest, so the walk passes the larger
    // numbers and p goes in front of the first smaller one.
    CcSymbol** at = &g_globals.buckets[h];
    while (*at != nullptr && AsmNameIndex::Number(*at) > number) at = &(*at)->link;
    p->link = *at;
    *at = p;
    // Has to precede SetRamNameFields, since an asmname assigned before the symbol has an owner
    // would not reach the index.
    AsmNameIndex::Get().EnterAs(p, h, number);
    SetRamNameFields(p, n);
    g_ram.entered.emplace_hint(next, place, p);
    return p;
}

// Enters the predefined names at those places; the newest of them, or null.
CcSymbol* EnterRamNames(const int32_t* places, int count) {
    CcSymbol* p = nullptr;
    for (int i = 0; i < count; i++) p = EnterRamName(places[i]);
    return p;
}

// A spelling can stand for at most two places, the size of the array; the call returns how many it
// filled. With none, the result is null.
CcSymbol* EnterRamNamesSpelled(const char* name) {
    if (!g_ram.predefined) return nullptr;
    int32_t places[2];
    return EnterRamNames(places, RamNamePlaces(name, places));
}

// Puts p at the head of both chains, the one by age and the one of its bucket. For the file-scope
// identifier table it also numbers p, which keeps the index in step with the bucket chains.
void Link(CcSymbol* p, CcSymbolTable* tp, unsigned bucket) {
    p->older = tp->newest;
    tp->newest = p;
    p->link = tp->buckets[bucket];
    tp->buckets[bucket] = p;
    if (tp == &g_globals) {
        AsmNameIndex::Get().Enter(p, bucket);
        // Remembered once, as the symbol whose older link must be redirected when predefined names
        // are spliced in below it.
        if (g_ram.predefined && g_ram.oldestAfter == nullptr) g_ram.oldestAfter = p;
    }
}

// The common path of the installing functions. The caller picks the bucket, because some tables
// hash the name's address and others its text.
CcSymbol* InstallIn(const char* name, CcSymbolTable** tpp, int32_t level, int arena, unsigned bucket) {
    CcSymbolTable* tp = *tpp;
    // Scopes get their table at the first declaration in them. The new table is stored through
    // tpp, so the caller's current table changes as well. Level 0 makes no table, whatever the
    // level of the one passed.
    if (level > 0 && tp->level < level) tp = *tpp = NewTable(tp, level);
    // A predefined name declared again stays the older symbol.
    if (tp == &g_globals) EnterRamNamesSpelled(name);
    CcSymbol* p = NewSymbol(arena);
    p->name = name;
    p->scope = level;
    Link(p, tp, bucket);
    p->address = -1;
    if (DebugOutput()) p->debugscope = DebugScopeNumber();
    return p;
}

// Arrays compare by the text pointer, so two strings with equal characters at different addresses
// are different constants. Types not listed match nothing, and Constant then makes a new symbol on
// each call.
bool SameConstant(const CcType* t, const CcSymbol* p, const CcValue& v) {
    switch (t->op) {
    case kTyFloat: return p->value.d == v.d;
    case kTyInt:
    case kTyUnsigned:
    case kTyPointer:
    case kTyFunction: return p->value.i == v.i;
    case kTyArray: return p->value.p == v.p;
    default: return false;
    }
}

unsigned ValueBucket(const CcType* t, const CcValue& v) {
    if (t->op == kTyFloat) {
        uint64_t bits;
        // Hashes the bit pattern of the double, not its number. Values such as 1.0 and 2.0 have
        // zero low bits and share bucket 0, where SameConstant tells them apart.
        std::memcpy(&bits, &v.d, sizeof bits);
        return static_cast<unsigned>(bits & (kTableBuckets - 1));
    }
    if (t->op == kTyArray) return NameBucket(v.p);
    return v.u() & (kTableBuckets - 1);
}

// The tables are usable before the first compilation resets them.
struct TablesAtStart {
    // Objects in one source file are constructed in order of definition, so this one must stay
    // below the tables and g_ram, which the reset assigns to.
    TablesAtStart() { ResetSymbols(); }
} g_tablesAtStart;

} // namespace

CcTables& Tables() { return g_tables; }
int32_t Level() { return g_level; }
void SetLevel(int32_t level) { g_level = level; }

// Returns tables, counters and the index to their starting state together. Symbol pointers kept
// from before are found by no lookup afterwards.
void ResetSymbols() {
    AsmNameIndex::Get().Reset();
    g_ram = RamNameState{};
    ClearTable(&g_constants, kLevelConstants);
    ClearTable(&g_externals, kLevelGlobal);
    ClearTable(&g_globals, kLevelGlobal);
    ClearTable(&g_types, kLevelGlobal);
    ClearTable(&g_vectors, kLevelGlobal);
    ClearTable(&g_functions, kLevelGlobal);
    ClearTable(&g_noLocal, kLevelLabels);
    ClearTable(&g_localStorage, kLevelGlobal);
    ClearTable(&g_aliases, kLevelLabels);
    ClearTable(&g_noLabels, kLevelLabels);
    g_tables.constants = &g_constants;
    g_tables.externals = &g_externals;
    g_tables.globals = &g_globals;
    // Outside any nested scope the current identifier table is the file-scope table itself, and
    // InstallIn replaces this pointer when an inner scope declares something.
    g_tables.identifiers = &g_globals;
    g_tables.types = &g_types;
    g_tables.labels = &g_noLabels;
    g_tables.vectors = &g_vectors;
    g_tables.functions = &g_functions;
    g_tables.noLocal = &g_noLocal;
    g_tables.localStorage = &g_localStorage;
    g_tables.aliases = &g_aliases;
    g_level = kLevelGlobal;
    g_nextLabel = 1;
    g_tempCount = 0;
}

// Each function gets labels of its own: the table has no enclosing one, so LabelSymbol cannot meet
// another function's label.
void NewLabelTable() { g_tables.labels = NewTable(nullptr, kLevelLabels); }

CcSymbolTable* NewTable(CcSymbolTable* enclosing, int32_t level) {
    CcSymbolTable* t = new (Allocate(sizeof(CcSymbolTable), kFuncArena)) CcSymbolTable();
    t->previous = enclosing;
    t->level = level;
    // The chain by age continues into the enclosing table's symbols. A walk of one scope therefore
    // has to stop at the first symbol with another scope, as ForEachSymbol does.
    if (enclosing != nullptr) t->newest = enclosing->newest;
    return t;
}

// Makes no table; InstallIn does so when the scope declares its first name. Temporaries are
// numbered afresh each time the level reaches kLevelLocal from below.
void EnterScope() {
    if (++g_level == kLevelLocal) g_tempCount = 0;
}

void ExitScope() {
    RemoveTypes(g_level);
    // A scope that declared nothing has no table, so a table is popped only if its level is the
    // one being left: leaving level 6 while the current table is of level 5 keeps it. A table with
    // no enclosing one stays.
    if (g_tables.types != nullptr && g_tables.types->level == g_level && g_tables.types->previous != nullptr)
        g_tables.types = g_tables.types->previous;
    if (g_tables.identifiers != nullptr && g_tables.identifiers->level == g_level &&
        g_tables.identifiers->previous != nullptr)
        g_tables.identifiers = g_tables.identifiers->previous;
    // Comes last, because the steps above compare against the level being left.
    --g_level;
}

// The name must be interned, since both the bucket and later lookups go by its address.
CcSymbol* InstallSymbol(const char* name, CcSymbolTable** table, int32_t level, int arena) {
    return InstallIn(name, table, level, arena, NameBucket(name));
}

// Searches from the innermost table outwards and compares pointers, so the name must be interned.
CcSymbol* LookupSymbol(const char* name, const CcSymbolTable* table) {
    unsigned h = NameBucket(name);
    for (const CcSymbolTable* tp = table; tp != nullptr; tp = tp->previous) {
        for (CcSymbol* p = tp->buckets[h]; p != nullptr; p = p->link)
            if (p->name == name) return p;
        // A predefined name is entered only once the search reaches the file-scope table and finds
        // nothing there, so a declaration in an inner scope hides it without creating it.
        if (tp == &g_globals)
            if (CcSymbol* p = EnterRamNamesSpelled(name)) return p;
    }
    return nullptr;
}

// Works like LookupSymbol but passes over symbols marked kSymStorageCell and goes on searching, in
// the same bucket and then outwards.
CcSymbol* LookupIdentifier(const char* name, const CcSymbolTable* table) {
    unsigned h = NameBucket(name);
    for (const CcSymbolTable* tp = table; tp != nullptr; tp = tp->previous) {
        for (CcSymbol* p = tp->buckets[h]; p != nullptr; p = p->link)
            if (p->name == name && !p->Has(kSymStorageCell)) return p;
        if (tp == &g_globals)
            if (CcSymbol* p = EnterRamNamesSpelled(name)) return p;
    }
    return nullptr;
}

CcSymbol* LookupSymbolByAsmName(const char* asmname, const CcSymbolTable* table) {
    // Names not yet entered are missing from both the index and the buckets, so those with this
    // assembly name are entered before either is searched. This happens only if the chain of
    // tables reaches the file scope.
    if (g_ram.predefined) {
        const CcSymbolTable* tp = table;
        while (tp != nullptr && tp != &g_globals) tp = tp->previous;
        int32_t places[2];
        if (tp != nullptr) EnterRamNames(places, RamAsmNamePlaces(asmname, places));
    }
    // The index covers the file-scope table alone and holds no null names; other cases take the
    // full walk below, which would give the same first match.
    if (table == &g_globals && asmname != nullptr) return AsmNameIndex::Get().Find(asmname);
    for (const CcSymbolTable* tp = table; tp != nullptr; tp = tp->previous)
        for (CcSymbol* const& bucket : tp->buckets)
            for (CcSymbol* p = bucket; p != nullptr; p = p->link)
                if (p->asmname == asmname) return p;
    return nullptr;
}

// Files the symbol under the hash of its text, so LookupSymbolByText finds it while LookupSymbol
// would look in the wrong bucket.
CcSymbol* InstallSymbolByText(const char* text, CcSymbolTable** table, int32_t level, int arena) {
    return InstallIn(InternString(text), table, level, arena, TextBucket(text));
}

// Compares characters, so the text asked for need not be interned.
CcSymbol* LookupSymbolByText(const char* text, const CcSymbolTable* table) {
    if (text == nullptr) return nullptr;
    unsigned h = TextBucket(text);
    for (const CcSymbolTable* tp = table; tp != nullptr; tp = tp->previous)
        for (CcSymbol* p = tp->buckets[h]; p != nullptr; p = p->link)
            if (p->name != nullptr && std::strcmp(p->name, text) == 0) return p;
    return nullptr;
}

// The owner has to match as well as the text, because one name may have a separate alias for each
// owner.
CcSymbol* LookupAlias(const char* text, const CcSymbolTable* table, const CcSymbol* owner) {
    if (text == nullptr) return nullptr;
    unsigned h = TextBucket(text);
    for (const CcSymbolTable* tp = table; tp != nullptr; tp = tp->previous)
        for (CcSymbol* p = tp->buckets[h]; p != nullptr; p = p->link)
            if (p->owner == owner && p->name != nullptr && std::strcmp(p->name, text) == 0) return p;
    return nullptr;
}

// Goes on after a match, so the aliases of every owner with this name get the new assembly name.
void SetGlobalAsmName(const char* text, const char* asmname) {
    if (text == nullptr) return;
    unsigned h = TextBucket(text);
    for (const CcSymbolTable* tp = g_tables.aliases; tp != nullptr; tp = tp->previous)
        for (CcSymbol* p = tp->buckets[h]; p != nullptr; p = p->link)
            if (p->name != nullptr && std::strcmp(p->name, text) == 0) p->asmname = asmname;
}

// Calls apply for the symbols of one level, newest first, and does nothing if that level has no
// table. The current position is moved to each symbol's source for the call, so messages point
// there, and is put back at the end.
void ForEachSymbol(const CcSymbolTable* table, int32_t level, void (*apply)(CcSymbol*, void*), void* closure) {
    const CcSymbolTable* tp = table;
    while (tp != nullptr && tp->level > level) tp = tp->previous;
    if (tp == nullptr || tp->level != level) return;
    CcSourcePos saved = CurrentPosition();
    for (CcSymbol* p = tp->newest; p != nullptr && p->scope == level; p = p->older) {
        SetCurrentPosition(p->src);
        apply(p, closure);
    }
    SetCurrentPosition(saved);
}

// Reserves a consecutive run: with the counter at 10, a count of 3 returns 10 and leaves 13 for
// the next caller.
int32_t NewLabelNumbers(int32_t count) {
    int32_t first = g_nextLabel;
    g_nextLabel += count;
    return first;
}

// Finds or makes the symbol of a label in the current function's table. It lives in the function
// arena, so the pointer must not be kept beyond the function.
CcSymbol* LabelSymbol(int32_t label) {
    CcSymbolTable* tp = g_tables.labels;
    unsigned h = static_cast<unsigned>(label) & (kTableBuckets - 1);
    for (CcSymbol* p = tp->buckets[h]; p != nullptr; p = p->link)
        if (p->label == label) return p;
    CcSymbol* p = NewSymbol(kFuncArena);
    p->name = InternDecimal(label);
    p->scope = kLevelLabels;
    p->address = -1;
    Link(p, tp, h);
    p->Set(kSymGenerated);
    p->label = label;
    // The back end is told last, when the number and flags it may read are set.
    CallDefineSymbol(p);
    return p;
}

// Equal constants of equal types share one permanent symbol, so a change made to the result is
// seen by all its users. Dropping the qualifiers first lets a const int 5 and an int 5 meet.
CcSymbol* Constant(CcType* t, CcValue v) {
    t = Unqual(t);
    unsigned h = ValueBucket(t, v);
    for (CcSymbol* p = g_constants.buckets[h]; p != nullptr; p = p->link)
        if (EqualTypes(t, p->type, true) && SameConstant(t, p, v)) return p;
    CcSymbol* p = NewSymbol(kPermArena);
    p->name = ValueText(t, v);
    p->scope = kLevelConstants;
    p->type = t;
    p->sclass = kClassStatic;
    p->value = v;
    p->address = -1;
    Link(p, &g_constants, h);
    if (t->sym != nullptr && !t->sym->Has(kSymAddressed)) CallDefineSymbol(p);
    p->Set(kSymDefined);
    return p;
}

CcSymbol* SmallIntConstant(int32_t value) {
    CcValue v;
    v.i = value;
    // The type depends on the value: 127 gives a char constant and 128 an int one.
    return Constant(value < 128 ? BasicTypes().charType : BasicTypes().intType, v);
}

// The constant keeps the pointer, not a copy, so the text has to live as long as the permanent
// symbol does.
CcSymbol* StringConstant(const char* text, int32_t length) {
    CcValue v;
    v.p = text;
    CcType* t = ArrayOf(BasicTypes().charType, length, 0);
    CcSymbol* p = Constant(t, v);
    // A shared constant already has its generated storage symbol; making another would give the
    // same text a second label.
    if (p->loc == nullptr) p->loc = GeneratedSymbol(kClassStatic, t, kLevelGlobal);
    return p;
}

const char* ValueText(const CcType* t, CcValue v) {
    t = Unqual(t);
    switch (t->op) {
    case kTyFloat: return FormatInterned("%g", v.d);
    case kTyInt:
    case kTyBit: return InternDecimal(v.i);
    case kTyUnsigned:
        // The switch to hexadecimal falls above 0x7FFF: 32767 is written as 32767, and 32768 as
        // 0x8000.
        if (v.u() > 0x7FFF) return FormatInterned("0x%X", v.u());
        return FormatInterned("%u", v.u());
    case kTyPointer:
    case kTyFunction: return FormatInterned("%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(v.u())));
    case kTyArray: {
        const CcType* e = t->type;
        const CcBasicTypes& b = BasicTypes();
        // Character arrays give their own text pointer, not a copy; a null one gives the empty
        // text.
        if (e == b.charType || e == b.signedCharType || e == b.unsignedCharType) return v.p != nullptr ? v.p : "";
        return FormatInterned("%p", static_cast<const void*>(v.p));
    }
    default: return InternDecimal(v.i);
    }
}

// One alias exists per name and owner. When it is found, romindex and asmname are ignored, so the
// values of the first call stay.
CcSymbol* FindOrMakeAlias(const CcSymbol* s, CcSymbol* owner, int32_t romindex, const char* asmname) {
    if (CcSymbol* a = LookupAlias(s->name, g_tables.aliases, owner)) return a;
    // Aliases outlive the function that made them: they live in the permanent arena.
    CcSymbol* a = InstallIn(InternString(s->name), &g_tables.aliases, 0, kPermArena, TextBucket(s->name));
    // Level 0 was passed above to keep InstallIn from making a function-arena table; the real
    // scope is put in here.
    a->scope = s->scope;
    a->src = s->src;
    a->sclass = s->sclass;
    a->type = s->type;
    a->bank = s->bank;
    a->placement = s->placement;
    a->address = s->address;
    // Of the flags only kSymAddressed carries over; defined, generated and the others start clear.
    a->flags = s->flags & kSymAddressed;
    a->owner = owner;
    a->romindex = romindex;
    a->asmname = asmname;
    return a;
}

// The symbol is linked into no table, so it is reached through the returned pointer alone. Levels
// above kLevelParam use the function arena, and such a symbol ends with its function.
CcSymbol* GeneratedSymbol(int32_t sclass, CcType* t, int32_t level) {
    CcSymbol* p = NewSymbol(level > kLevelParam ? kFuncArena : kPermArena);
    p->name = InternDecimal(NewLabelNumbers(1));
    p->scope = level;
    p->sclass = sclass;
    p->type = t;
    p->Set(kSymGenerated);
    p->address = -1;
    if (level == kLevelGlobal) CallDefineSymbol(p);
    return p;
}

// Drops the directories, the last extension and the characters blank, minus and at:
// "src/my-file.v2.c" becomes "my-file.v2" and then "myfile.v2". The result may be empty, as for
// ".c".
std::string PlainBaseName(const std::string& path) {
    std::string f = path;
    size_t slash = f.find_last_of("/\\");
    if (slash != std::string::npos) f = f.substr(slash + 1);
    size_t dot = f.find_last_of('.');
    if (dot != std::string::npos) f = f.substr(0, dot);
    std::string out;
    for (char c : f)
        if (c != ' ' && c != '-' && c != '@') out += c;
    return out;
}

std::string CurrentFileBaseName() {
    const char* file = CurrentPosition().file;
    // Without a current position the name of the input file stands in; with neither, the base name
    // is empty.
    if (file == nullptr || file[0] == '\0') file = Input().file;
    return PlainBaseName(file != nullptr ? file : "");
}

CcSymbol* GeneratedFileSymbol(int32_t sclass, CcType* t, int32_t level) {
    CcSymbol* p = NewSymbol(level > kLevelParam ? kFuncArena : kPermArena);
    // The name is built in an 80-byte work area: the base name gives way to the number.
    std::string number = std::to_string(NewLabelNumbers(1));
    std::string base = CurrentFileBaseName();
    constexpr size_t kWorkArea = 80;
    // One byte is for the terminator and one for the underscore: number "12" leaves 76 for the
    // base. Cutting the base rather than the number keeps the names distinct.
    size_t room = kWorkArea - 1 - 1 - number.size();
    if (base.size() > room) base.resize(room);
    p->name = InternString((base + "_" + number).c_str());
    p->scope = level;
    p->sclass = sclass;
    p->type = t;
    p->Set(kSymGenerated);
    p->address = -1;
    p->bank = -1;
    if (level == kLevelGlobal) CallDefineSymbol(p);
    return p;
}

CcSymbol* Temporary(int32_t sclass, CcType* t) {
    CcSymbol* p = NewSymbol(kFuncArena);
    p->name = InternDecimal(++g_tempCount);
    // A temporary made outside any local scope still counts as local, matching its function arena.
    p->scope = g_level < kLevelLocal ? kLevelLocal : g_level;
    p->sclass = sclass;
    p->type = t;
    p->Set(kSymTemporary | kSymGenerated);
    p->address = -1;
    return p;
}

// A code and size without a type of their own fall back to int. The back end sees the temporary
// before it is marked defined.
CcSymbol* TypedTemporary(int32_t sclass, int code, int32_t size) {
    CcType* t = SuffixType(code, size);
    if (t == nullptr) t = BasicTypes().intType;
    CcSymbol* p = Temporary(sclass, t);
    CallLocal(p);
    p->Set(kSymDefined);
    return p;
}

// An extern symbol enters the file-scope table, where lookups find it by name; any other class
// gives a symbol known only to the caller.
CcSymbol* InternalSymbol(int32_t sclass, const char* name, CcType* t) {
    CcSymbol* p;
    if (sclass == kClassExtern) {
        p = InstallSymbol(InternString(name), &g_tables.globals, kLevelGlobal, kPermArena);
    } else {
        p = NewSymbol(kPermArena);
        p->name = InternString(name);
        p->scope = kLevelGlobal;
        p->address = -1;
    }
    p->sclass = sclass;
    p->type = t;
    CallDefineSymbol(p);
    p->Set(kSymDefined);
    return p;
}

// Matches the type by pointer, so an equal but separate type has no typedef here. Predefined names
// not yet entered are no loss, since their class is not kClassTypedef.
CcSymbol* FindTypedef(const CcType* t) {
    for (const CcSymbolTable* tp = g_tables.identifiers; tp != nullptr; tp = tp->previous)
        for (CcSymbol* const& bucket : tp->buckets)
            for (CcSymbol* p = bucket; p != nullptr; p = p->link)
                if (p->type == t && p->sclass == kClassTypedef) return p;
    return nullptr;
}

// Ignores a bank outside the lists and a null name. Names compare by text, so adding one twice to
// a bank keeps a single entry.
void AddBankName(int32_t bank, const char* name) {
    if (bank < 0 || bank >= kRomBankLists || name == nullptr) return;
    auto& list = Pragmas().romBanks[bank];
    for (const char* n : list)
        if (std::strcmp(n, name) == 0) return;
    // The lists are the pragma module's; the names stay interned for the compilation.
    try {
        list.push_back(InternString(name));
    } catch (const std::bad_alloc&) {
        // The name is then in no list: FindBankOf does not find it.
        ErrorById(5001, 901);
    }
}

// Searches the banks in ascending order, so a name listed in several belongs to the lowest; -1
// means none.
int32_t FindBankOf(const char* name) {
    if (name == nullptr) return -1;
    const auto& banks = Pragmas().romBanks;
    for (int32_t b = 0; b < kRomBankLists; b++)
        for (const char* n : banks[b])
            if (std::strcmp(n, name) == 0) return b;
    return -1;
}

// Without a back end, or with one that leaves this hook null, the call does nothing; the two
// functions below follow the same rule.
void CallDefineSymbol(CcSymbol* p) {
    if (Target() != nullptr && Target()->defineSymbol != nullptr) Target()->defineSymbol(p);
}

void CallLocal(CcSymbol* p) {
    if (Target() != nullptr && Target()->local != nullptr) Target()->local(p);
}

void CallAddress(CcSymbol* q, CcSymbol* base, int32_t offset) {
    if (Target() != nullptr && Target()->address != nullptr) Target()->address(q, base, offset);
}

// Enters the name at once as an ordinary new symbol, unlike the route through EnterRamName.
void InstallRamName(const RamName& n) {
    if (BasicTypes().bitType == nullptr) return;  // no types: no back end bound
    SetRamNameFields(InstallSymbol(n.name, &g_tables.globals, kLevelGlobal, kPermArena), n);
}

void PredefineRamNamesOnDemand() {
    if (BasicTypes().bitType == nullptr || g_ram.predefined) return;  // no types: no back end bound
    g_ram.predefined = true;
    g_ram.before = g_globals.newest;
    g_ram.numberBefore = AsmNameIndex::Get().linked;
    // Reserves the numbers of all the names at once. With 7 symbols linked, they own 8 up to 7 +
    // kRamNameCount, and the next declaration gets the number after that.
    AsmNameIndex::Get().linked += kRamNameCount;
    // Recorded now because a name may be entered much later, when another debug scope is current.
    if (DebugOutput()) g_ram.debugscope = DebugScopeNumber();
}

void ReleaseFrontEndTables() {
    ResetForests();
    ResetDeclarations();
    ReleaseTypes();
    ResetSymbols();
    ResetExpressionState();
}

} // namespace kcc
