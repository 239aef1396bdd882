// The front end's symbols and their scope tables: what each parsed unit declares, with its
// position, kept between parses for the editor's queries; file-scope names hold one symbol per
// unit, block-scope symbols stay with their function.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "feinternal.h"

namespace csense::fe {

struct TypeRec;
struct FieldRec;
struct ScopeTable;

enum ScopeLevelValue : int { LEVEL_LABELS = 2, LEVEL_GLOBAL = 3, LEVEL_PARAM = 4, LEVEL_LOCAL = 5 };

// Storage classes are the grammar's token codes.
enum StorageClass : int { SC_TYPEDEF = 285, SC_EXTERN = 286, SC_STATIC = 287, SC_AUTO = 288, SC_REGISTER = 289,
                          SC_ENUM = 304 };

enum SymbolFlag : uint32_t { SYM_DEFINED = 1, SYM_PLACED = 2 };

struct SymbolRec {
    const char* name = nullptr;
    int scope = 0;
    SourceSpan src;           // in the unit; a declaration of an included file is at its #include line
    SymbolRec* up = nullptr;  // installed before this one in the same table
    std::vector<Coord> uses;
    int sclass = 0;
    TypeRec* type = nullptr;
    uint32_t flags = 0;
    SourceSpan realSpan;      // in the included file the declaration was read from
    std::vector<SymbolRec*> refs;
    SymbolRec* sameName = nullptr;  // the next older symbol of the name that belongs to another unit

    // Basic-type names: the range of values (doubles for floating types).
    int64_t low = 0, high = 0;
    double lowReal = 0, highReal = 0;
    int enumValue = 0;
    SymbolRec* target = nullptr;  // an extern declaration's global
    std::vector<SymbolRec*> enumerators;
    int qualMembers = 0;
    FieldRec* fields = nullptr;
    int depth = 0;
    // Functions.
    std::vector<SymbolRec*> params;
    ScopeTable* labels = nullptr;
    int isEntry = 0, isInterrupt = 0, builtin = 0, implicit = 0, hasReturn = 0, isMain = 0;
    std::vector<ScopeTable*> scopeTables;
    Coord endPos;
    std::vector<ScopeTable*> tagTables;
};

struct ScopeTable {
    int level = 0;
    ScopeTable* previous = nullptr;
    std::unordered_map<const char*, SymbolRec*> entries;
    SymbolRec* all = nullptr;  // the newest symbol; the rest through up, on into the enclosing tables
    Coord startPos, endPos;
};

struct FrontEndState {
    int scopeLevel = LEVEL_GLOBAL;
    ScopeTable* globalIds = nullptr;
    ScopeTable* currentIds = nullptr;
    ScopeTable* fileTags = nullptr;
    ScopeTable* currentTags = nullptr;
    ScopeTable* externIds = nullptr;
    SymbolRec* currentFunction = nullptr;
    SymbolRec* varargs = nullptr;  // the "..." of every parameter list
    TypeRec* implicitFunction = nullptr;  // int (), the type of functions called undeclared
    int tagCounter = 1;
    int memberCounter = 1;
};
FrontEndState& FrontEnd();

// A new symbol entered first in the table; a table of a lower level gets an inner one of the
// level first, and the handle moves to it.
SymbolRec* InstallSymbol(ScopeTable*& table, int level, const char* name);
// A symbol in no table (released by the next reset).
SymbolRec* NewDetachedSymbol(const char* name);
// The symbol of the name in the table or the nearest enclosing one that has it.
SymbolRec* LookupSymbol(ScopeTable* table, const char* name);
// The unit's own symbol of a file-scope name whose newest symbol belongs to another unit.
SymbolRec* DeclareForUnit(const char* unit, SymbolRec* newest);
// A use is kept for the unit's own symbols and the built-in functions.
void AddUse(SymbolRec* s, const Coord& at);
// A new empty table of the level, enclosed by none (a function's label table).
ScopeTable* NewScopeTable(int level);
// Frees the table with the symbols installed in it.
void FreeScopeTable(ScopeTable* t);
// Closes the innermost scope at the closing brace.
void ExitScope(const SourceSpan& brace);
// Removes the diagnostic at the symbol's place, which a later declaration settled; whether one
// was there.
bool WithdrawSymbolDiagnostic(const SymbolRec* s);
// Every symbol not yet released, in no order.
void ForEachLiveSymbol(void (*f)(SymbolRec*, void*), void* user);
bool IsLiveSymbol(const SymbolRec* s);
// The first symbol of the name's chain that is defined or a definition.
SymbolRec* FindChainDefinition(SymbolRec* s);
// "__unname_struct_001" and the like, one counter for the three kinds.
const char* GeneratedTagName(int kind);
const char* GeneratedMemberName();

// Empty file-scope tables; then the basic types and, unless the dialect is 3, the built-in
// functions.
void ResetTables();
void ResetSymbols(int dialect);
// Removes what the unit declared: its file-scope symbols, its extern references, the tags.
void ForgetUnitSymbols(const char* unit);

} // namespace csense::fe
