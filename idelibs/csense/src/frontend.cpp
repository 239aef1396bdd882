#include "csense/frontend.h"

namespace csense::fe {

void ResetFrontEnd() {}
void ForgetUnit(const std::string&) {}
int ParseFile(const char*) { return 0; }
void CheckUnusedGlobals() {}
void EnumerateUnitSymbols(const char*, int, SymbolCallback, std::intptr_t, std::intptr_t) {}
void EnumerateAggregates(const char*, SymbolCallback, std::intptr_t, std::intptr_t) {}
void EnumerateEnums(const char*, SymbolCallback, std::intptr_t, std::intptr_t) {}
int ListEntryFunctions(int, char*) { return 0; }
int QueryDefinition(const char*, int, const char*, std::string*, int*, int*) { return 0; }

} // namespace csense::fe
