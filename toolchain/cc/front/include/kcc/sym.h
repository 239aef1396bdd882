// Symbols and scopes: every named or generated entity of a compilation (identifier, typedef, tag,
// enumeration constant, label, constant value, temporary, string-literal location) is a CcSymbol
// kept in scoped tables chained by nesting level. Names are interned, so lookups compare and hash
// references; the tables keyed by text (pragma entries, local storage, aliases) compare contents.
#pragma once

#include <cstdint>
#include <string>

#include "kcc/list.h"
#include "kcc/token.h"
#include "kcc/types.h"

namespace kcc {

struct RamName;
struct CcNode;

// Scope levels; each nested block of a function is one more than the last.
enum ScopeLevel : int { kLevelConstants = 1, kLevelLabels = 2, kLevelGlobal = 3, kLevelParam = 4, kLevelLocal = 5 };

// Storage classes: the keyword's token code; enumeration constants carry the ENUM code.
enum StorageClass : int {
    kClassNone = 0,
    kClassEnum = 14,
    kClassAuto = 67,
    kClassExtern = 74,
    kClassRegister = 78,
    kClassStatic = 81,
    kClassTypedef = 83,
};

enum SymbolFlag : uint32_t {
    kSymStructArg = 1,
    kSymAddressed = 2,
    kSymComputed = 4,
    kSymTemporary = 8,
    kSymGenerated = 16,
    kSymDefined = 32,
    kSymReadAsDataPointer = 64,  // a pointer read through while it pointed into no constant table
    kSymConditionalValue = 128,  // the value of a ?:, written and read within one forest
    // The storage of a local or of an argument byte that the back end keeps in the file-scope
    // table under its cell's name: no identifier of the source.
    kSymStorageCell = 256,
};

struct CcSymbol;

// A symbol's assembly name. It reads as the name itself; a symbol of the file-scope identifier
// table tells that table's index of assembly names of every new value, so a lookup by assembly
// name need not walk the whole table.
class CcAsmName {
public:
    CcAsmName() = default;
    CcAsmName(const CcAsmName& other) : name_(other.name_) {}  // a copy is in no table
    CcAsmName& operator=(const CcAsmName& other) { return *this = other.name_; }
    CcAsmName& operator=(const char* name);
    operator const char*() const { return name_; }
    const char* get() const { return name_; }

private:
    friend struct AsmNameIndex;
    const char* name_ = nullptr;
    CcSymbol* owner_ = nullptr;  // set while the symbol stands in the indexed table
    uint32_t generation_ = 0;    // the index's generation the symbol was entered in
    uint64_t order_ = 0;         // walk order of the table: bucket, then the newest first
};

struct CcSymbol {
    const char* name = nullptr;
    int32_t scope = 0;
    CcSourcePos src;
    CcSymbol* older = nullptr;  // the previously installed symbol (the table's newest chain)
    int32_t sclass = 0;
    uint32_t flags = 0;
    int32_t builtin = 0;        // the built-in register or instruction code, 0 for ordinary symbols
    CcType* type = nullptr;
    float weight = 0;           // weighted reference count; 0: never used
    int32_t address = -1;       // fixed RAM address given with '@', or -1
    int32_t romindex = 0;       // objects of ROM constant tables: 1 plus the position in the table
    int32_t debugscope = 0;
    int32_t placement = 0;      // 2 vector entry, 3 special register, 4 function entry, 6 predefined RAM
    int32_t bank = 0;

    // By kind of symbol.
    bool hasLimits = false;     // type-name symbols: their limits
    CcValue minValue;
    CcValue maxValue;
    CcValue value;              // constants; enumeration constants (value.i)
    CcSymbol* loc = nullptr;    // constants: the location symbol of a constant that needs storage
    int32_t label = 0;          // labels
    CcSymbol* equatedTo = nullptr;  // labels: the label this one stands for
    CcField* fields = nullptr;  // structure and union tags
    bool hasConstMembers = false;
    bool hasVolatileMembers = false;
    CcSymbol** enumConstants = nullptr;  // enumeration tags: null-terminated
    CcSourcePos bodyPos;        // functions
    int32_t exitLabel = 0;
    int32_t callCount = 0;
    CcSymbol** params = nullptr;
    // ROM objects: the table symbol that holds them; pointer variables: the ROM object or table
    // they were last pointed into.
    CcSymbol* owner = nullptr;
    uint64_t initWord = 0;      // the initial-value word of a generated ROM object

    CcAsmName asmname;
    int32_t offset = 0;         // locals and parameters: frame offset, given by the back end
    CcNode* defValue = nullptr; // generated temporaries: the value they hold
    void* backEnd[4] = {};      // owned by the back end
    CcSymbol* link = nullptr;   // next symbol of the hash bucket

    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    void Set(uint32_t flag) { flags |= flag; }
    void Clear(uint32_t flag) { flags &= ~flag; }
};

inline constexpr int kTableBuckets = 256;

struct CcSymbolTable {
    int32_t level = 0;
    CcSymbolTable* previous = nullptr;
    CcSymbol* buckets[kTableBuckets] = {};
    CcSymbol* newest = nullptr;
};

// The tables of a compilation. identifiers and types are the innermost tables and change with
// the blocks; globals is the file-scope identifier table.
struct CcTables {
    CcSymbolTable* constants = nullptr;
    CcSymbolTable* externals = nullptr;
    CcSymbolTable* globals = nullptr;
    CcSymbolTable* identifiers = nullptr;
    CcSymbolTable* types = nullptr;
    CcSymbolTable* labels = nullptr;
    CcSymbolTable* vectors = nullptr;
    CcSymbolTable* functions = nullptr;
    CcSymbolTable* noLocal = nullptr;
    CcSymbolTable* localStorage = nullptr;
    CcSymbolTable* aliases = nullptr;
};
CcTables& Tables();

int32_t Level();
void SetLevel(int32_t level);

// Empties every table and restarts the counters (the start of a compilation, and the release of
// the permanent arena).
void ResetSymbols();
// A fresh labels table for the function being defined.
void NewLabelTable();

CcSymbolTable* NewTable(CcSymbolTable* enclosing, int32_t level);
void EnterScope();
void ExitScope();
CcSymbol* InstallSymbol(const char* name, CcSymbolTable** table, int32_t level, int arena);
CcSymbol* LookupSymbol(const char* name, const CcSymbolTable* table);
// As LookupSymbol for a name of the source: the back end's storage cells are passed over.
CcSymbol* LookupIdentifier(const char* name, const CcSymbolTable* table);
CcSymbol* LookupSymbolByAsmName(const char* asmname, const CcSymbolTable* table);
CcSymbol* InstallSymbolByText(const char* text, CcSymbolTable** table, int32_t level, int arena);
CcSymbol* LookupSymbolByText(const char* text, const CcSymbolTable* table);
// The alias entry with that name and owner (both null counts as equal), or null.
CcSymbol* LookupAlias(const char* text, const CcSymbolTable* table, const CcSymbol* owner);
void SetGlobalAsmName(const char* text, const char* asmname);
void ForEachSymbol(const CcSymbolTable* table, int32_t level, void (*apply)(CcSymbol*, void*), void* closure);

int32_t NewLabelNumbers(int32_t count);
CcSymbol* LabelSymbol(int32_t label);
CcSymbol* Constant(CcType* t, CcValue v);
CcSymbol* SmallIntConstant(int32_t value);
// The constant of type array of char for the bytes (length with the terminating zero), with its
// location symbol.
CcSymbol* StringConstant(const char* text, int32_t length);
CcSymbol* GeneratedSymbol(int32_t sclass, CcType* t, int32_t level);
CcSymbol* GeneratedFileSymbol(int32_t sclass, CcType* t, int32_t level);
CcSymbol* Temporary(int32_t sclass, CcType* t);
CcSymbol* TypedTemporary(int32_t sclass, int code, int32_t size);
CcSymbol* InternalSymbol(int32_t sclass, const char* name, CcType* t);
CcSymbol* FindTypedef(const CcType* t);
const char* ValueText(const CcType* t, CcValue v);
// The ROM-pointer alias entry of the symbol's name and that owner, made when missing with the
// symbol's scope, class, type and placement, the given ROM index and assembly name.
CcSymbol* FindOrMakeAlias(const CcSymbol* s, CcSymbol* owner, int32_t romindex, const char* asmname);
void AddBankName(int32_t bank, const char* name);
int32_t FindBankOf(const char* name);

// A file's name without folder and extension and with every blank, '-' and '@' removed; and that
// of the file named by the latest line marker.
std::string PlainBaseName(const std::string& path);
std::string CurrentFileBaseName();

// The back end's slots, skipped when no back end is bound.
void CallDefineSymbol(CcSymbol* p);
void CallLocal(CcSymbol* p);
void CallAddress(CcSymbol* q, CcSymbol* base, int32_t offset);

// Installs one predefined data-memory name into the global identifier table.
void InstallRamName(const RamName& name);
// Predefines every one of them there: each is entered when first looked up (by name, or by
// assembly name in the file-scope table) or declared, and stands where entering the whole set
// now would have put it.
void PredefineRamNamesOnDemand();
// Releases every table and type; called before the permanent arena goes.
void ReleaseFrontEndTables();

} // namespace kcc
