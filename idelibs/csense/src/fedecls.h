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

// One declarator operator; a chain runs from the operator applied first (next to the specifiers'
// type) to the one applied last.
struct TypeOp {
    int op = 0;  // a type kind: pointer, function, array, const or volatile
    TypeOp* next = nullptr;
    int count = 0;  // arrays: the element count, 0 when unsized
    std::vector<TypeRec*>* params = nullptr;  // functions: the parameter types
};

// Operators live until the external declaration ends.
TypeOp* NewTypeOp(int op, TypeOp* next);
TypeOp* AppendTypeOps(TypeOp* first, TypeOp* second);
void ReleaseTypeOps();
// The chain applied to the base type; with a report span, a function returning an array and an
// array of void are reported there.
TypeRec* ApplyTypeOps(const TypeOp* chain, TypeRec* base, const SourceSpan* report);

// The parameter types of the function suffixes being read: a suffix opens a list and takes it
// back when it closes (by the depth it opened at, so a list cut short by an error is dropped).
int OpenParameterTypes();
void AddParameterType(const DeclSpecs& specs, const SemVal* declarator);
void AddEllipsisType();
std::vector<TypeRec*>* TakeParameterTypes(int depth);

// The file the unit's symbols carry, and the scopes back at file scope; for every parse.
void BeginUnitDeclarations();
const char* UnitFile();

// Enters the declared name with the type the specifiers and the chain make: a typedef, a
// file-scope or a block-scope declaration. Null when nothing was declared.
SymbolRec* DeclareIdentifier(const SemVal& declarator, const DeclSpecs& specs, bool hasInitializer);
// The function a definition declares, before its body (which defines it).
SymbolRec* DeclareFunctionDefinition(const SemVal& declarator, const DeclSpecs& specs);
// An enumeration constant in the current scope.
SymbolRec* DeclareEnumerator(const char* name, const SourceSpan& span);
// The typedef the name denotes from the current scope of the unit being parsed, or null.
SymbolRec* VisibleTypedef(const char* name);
// Function bodies and blocks open and close their scopes in the tables.
void EnterFunctionScope(SymbolRec* function);
void LeaveFunctionScope();
void EnterBlockScope();
void LeaveBlockScope(const SourceSpan& brace);

} // namespace csense::fe
