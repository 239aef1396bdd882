// What the engine asks of the C front end: its reset, the forgetting of one unit's symbols, the
// parse of a preprocessed unit, the end-of-run check and the symbol queries of the editor. Until
// the front end parses, a unit yields no symbols and no diagnostics of its own.
#pragma once

#include <cstdint>
#include <string>

#include "csense/intellisense.h"

namespace csense::fe {

void ResetFrontEnd();
void ForgetUnit(const std::string& file);
// The parser's error count; the file is open and readable.
int ParseFile(const char* preprocessed);
void EnumerateUnitSymbols(const char* file, int kind, SymbolCallback callback, std::intptr_t parent,
                          std::intptr_t user);
void EnumerateAggregates(const char* file, SymbolCallback callback, std::intptr_t parent, std::intptr_t user);
void EnumerateEnums(const char* file, SymbolCallback callback, std::intptr_t parent, std::intptr_t user);
int ListEntryFunctions(int size, char* buffer);
int QueryDefinition(const char* file, int line, const char* name, std::string* defFile, int* defLine,
                    int* defColumn);

} // namespace csense::fe
