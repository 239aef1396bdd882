// Declarators and declarations: the chain of type operators a declarator collects beside its
// name, the type the chain makes of the specifiers' type, the parameter types of the function
// suffixes, and the entry of each declared name into the scope tables.
#pragma once

#include <vector>

#include "feinternal.h"

namespace csense::fe {

struct TypeRec;
struct SymbolRec;
struct DeclSpecs;
struct ScopeTable;

// One declarator operator; a chain runs from the operator applied first (next to the specifiers'
// type) to the one applied last.
struct TypeOp {
    int op = 0;  // a type kind: pointer, function, array, const or volatile
    TypeOp* next = nullptr;
    int count = 0;  // arrays: the element count, 0 when unsized
    std::vector<TypeRec*>* params = nullptr;  // functions: the parameter types
    // Functions: the parameter symbols and the scope they were declared in (null when none was
    // opened), which a function definition takes over for its body.
    const std::vector<SymbolRec*>* paramSyms = nullptr;
    ScopeTable* paramTable = nullptr;
};

// Operators live until the external declaration ends.
TypeOp* NewTypeOp(int op, TypeOp* next);
TypeOp* AppendTypeOps(TypeOp* first, TypeOp* second);
void ReleaseTypeOps();
// The chain applied to the base type; with a report span, a function returning an array and an
// array of void are reported there.
TypeRec* ApplyTypeOps(const TypeOp* chain, TypeRec* base, const SourceSpan* report);

// The parameter lists of the function suffixes being read: a suffix opens a list and closes it
// by the depth it opened at (so a list cut short by an error is dropped), which also leaves the
// parameters' scope.
int OpenParameterList();
// The parameters are declared in a scope of their own.
void EnterParameterScope();
// A parameter with its specifiers, its declarator (null when there is none) and the span of its
// first initializer expression (null without one); null when nothing was installed.
SymbolRec* DeclareParameter(const DeclSpecs& specs, const SemVal* declarator, const SourceSpan* initializer);
// An identifier of an old-style parameter list.
SymbolRec* OldStyleParameter(const SemVal& id);
void EllipsisParameter(const SourceSpan& ellipsis);
// A parameter's initializer, noted by its declarator and taken by the parameter.
void NoteParameterInitializer(const SourceSpan& first);
const SourceSpan* TakeParameterInitializer();
// The function operator of the list opened at the depth.
TypeOp* CloseParameterList(int depth, TypeOp* next);

// A declaration read from an included file stands at the unit's #include line, with its own
// place kept beside; the unit's own stand where they are written.
void PlaceSymbol(SymbolRec* s, const SourceSpan& name);
// Where reports about a symbol point: its place in the file it was read from.
const SourceSpan& EarlierSpan(const SymbolRec* s);
// The key at the name, formatted with the earlier declaration's file, line and column.
// Forced unless asked otherwise: a redeclaration is reported also in a header another unit owns.
void ReportAgainst(const SymbolRec* earlier, const SourceSpan& name, const char* key, bool forced = true);
TypeRec* Bare(TypeRec* t);
// A symbol at the current level; a block's first symbol opens the block's table, which its
// function keeps.
SymbolRec* InstallHere(const char* name, const SourceSpan& span);

// The file the unit's symbols carry, and the scopes back at file scope; for every parse.
void BeginUnitDeclarations();
const char* UnitFile();

// Enters the declared name with the type the specifiers and the chain make: a typedef, a
// file-scope or a block-scope declaration. Null when nothing was declared.
SymbolRec* DeclareIdentifier(const SemVal& declarator, const DeclSpecs& specs, bool hasInitializer,
                             const AttrList* attributes = nullptr);
// The function a definition declares, before its body (which defines it).
SymbolRec* DeclareFunctionDefinition(const SemVal& declarator, const DeclSpecs& specs);
// The typedef the name denotes from the current scope of the unit being parsed, or null.
SymbolRec* VisibleTypedef(const char* name);
// Function bodies and blocks open and close their scopes in the tables.
// The parameters of the definition's declarator become the body's outermost scope.
void EnterFunctionScope(SymbolRec* function, const SemVal& declarator);
void LeaveFunctionScope();
// Where the open function's body ends.
void SetFunctionEnd(const SourceSpan& body);
void EnterBlockScope();
void LeaveBlockScope(const SourceSpan& brace);

} // namespace csense::fe
