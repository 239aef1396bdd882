// Declarations: the translation unit, external and local declarations, specifiers and
// declarators, parameters, structures, unions and enumerations, type names, function definitions
// and blocks, with the dialect's `bit`, `constant`, '@' addresses, RAM- and ROM-bank modes and
// interrupt-vector functions; and the placement of file-scope data with the definitions written at
// the end of the file.
#pragma once

#include <cstdint>
#include <string>

#include "kcc/stmt.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc {

using DeclareOperation = CcSymbol* (*)(int sclass, const char* name, CcType* type, const CcSourcePos& pos);

void ParseProgram();
void ParseDeclaration(DeclareOperation declare);
CcType* ParseSpecifiers(int* sclass);
CcType* ParseDeclarator(CcType* base, const char** id, CcSymbol*** params, bool abstract);
CcType* ParseTypeName();
CcSymbol* DeclareGlobal(int sclass, const char* name, CcType* type, const CcSourcePos& pos);
CcSymbol* DeclareLocal(int sclass, const char* name, CcType* type, const CcSourcePos& pos);
CcSymbol* DeclareParam(int sclass, const char* name, CcType* type, const CcSourcePos& pos);
void CompoundStatement(int32_t loop, CcSwitch* sw, int32_t lev);

// The function being defined, or null; its ROM bank; whether its body is being compiled.
CcSymbol* CurrentFunction();
// Makes f the function being defined (a function definition does so around its body).
void SetCurrentFunction(CcSymbol* f);
int32_t CurrentFunctionBank();
bool InFunctionDefinition();
// The hidden result pointer of a function returning a structure, or null.
CcSymbol* ResultPointer();
// The two table names of the translation unit ("<base>GetConst", "<base>Page").
const char* GetConstName();
const char* PageName();

// A type with a const, const volatile or `constant` qualifier somewhere in its operand chain.
bool ContainsConstLike(const CcType* t);
// An array (of one or two dimensions) whose elements are const-like qualified.
bool IsArrayOfConstLikeElements(const CcType* t);

// ---- data placement and the end of the file ----

// Segments of the segment slot: 1 ROM tables, 2 uninitialised data, 3 and 4 RAM data.
void DefineData(CcSymbol* p, int32_t segment);
void EmitRegisterEquates(CcSymbol* p);
void DefineFixedData(CcSymbol* p);
void DefineBitData(CcSymbol* p);
void Finalize();
// Start-up stores of initialised RAM variables: written in STARTUP before the string copies.
void AddStartupStores(const std::string& text);
// Set by the back end's function slot when it compiles main: this file defines main, and where.
void SetDefinesMain(const CcSourcePos& pos);
bool DefinesMain();
const CcSourcePos& MainPosition();
// Whether the end of the file wrote the RAM initialisation routine the reset code calls.
bool StartupWritten();

// The back end's slots, skipped when unset.
void CallSegment(int32_t segment);
void CallSpace(int32_t bytes);
void CallExport(CcSymbol* p);
void CallImport(CcSymbol* p);
void CallGlobal(CcSymbol* p);

// Whether this file defines the function of a vector-table entry.
bool VectorDefined(const char* name);

// Clear the module state (the start of a compilation).
void ResetDeclarations();
void ResetPlacement();

} // namespace kcc
