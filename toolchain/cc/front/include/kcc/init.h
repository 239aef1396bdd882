// Initialisers and ROM constant tables: initialised objects placed in program memory as tables of
// computed returns, grouped per file-scope run of objects, split into pages behind a dispatcher
// when they outgrow a page, far-jump stubs for function pointers, scalar constants folded into
// immediates, and the word tables of the `constant` arrays.
#pragma once

#include <cstdint>
#include <string>

#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc {

void DefineRomConstant(CcSymbol* p, bool inner);
// The version-1 one-bank build's global initialised without a plain const: its stores join the
// start-up code. The current token is the "=".
void InitRamVariable(CcSymbol* p);
// Whether a level of the type chain is the plain const qualifier.
bool HasPlainConst(const CcType* t);
void OpenRomObject(CcSymbol* p);
void PutTableByte(const std::string& line);
void SwitchToPagedTable();
void FlushRomTable();
// Writes the table text of the in-function objects after the function's code.
void FlushFunctionRomTable();
void WriteConstantWordTables();
CcType* Initializer(CcSymbol* p, CcType* t, int32_t depth);

// The table state of a translation unit.
void ResetRomTables();
int32_t RomTableCount();
CcSymbol* RomTableSymbol();

} // namespace kcc
