// Debug-pragma records: with debug information on, the "#pragma debug" lines that describe
// scopes, variables and their types to the embedded assembler, with the numbering of the type
// records.
#pragma once

#include <cstdint>

#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc {

struct DebugScope {
    int32_t number = 0;
    int32_t parent = 0;
    int32_t line = 0;
    const char* file = nullptr;
};

inline constexpr int32_t kFirstDebugRecord = 42;
inline constexpr int32_t kLastDebugRecord = 101;

void PushDebugScope();
void PopDebugScope();
// The innermost open scope; null without debug information or before the first scope.
const DebugScope* CurrentDebugScope();
void EmitScopePragma(int32_t number, int32_t parent);
int DebugTypeCode(const CcType* t);
int32_t EmitStructRecord(CcType* t);
// The lines of one variable; `name` is the name they give it and `at` the label of its storage
// (the symbol's own name and assembly name when null).
void EmitDebugVariable(CcSymbol* p, const char* name = nullptr, const char* at = nullptr);

// The line that heads the start-up code the compiler writes itself (the reset code and the
// STARTUP routine): line 0 of main's file, which the assembler records as no source line, so a
// stop there (a reset) marks no line of the program's source.
void EmitStartupLine(const char* file);

// The counters and tables of a run.
void ResetDebugRecords();

} // namespace kcc
