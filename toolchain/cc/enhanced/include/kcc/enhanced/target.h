// The back end of the enhanced cores as the front end sees it: the operation record with the
// metrics and the pending-locals service, the program frame, functions (with their RAM cells),
// data, names, imports and exports.
#pragma once

#include <cstdint>

#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::enhanced {

// The enhanced cores' interface with every back-end slot filled.
const CcTargetInterface& EnhancedTarget();
// Binds it as the run's target.
void BindEnhancedTarget();

void BeginProgram();
void EndProgram();
void DefineFunction(CcSymbol* f, CcSymbol** caller, CcSymbol** callee, int32_t calls);
void DefineSymbol(CcSymbol* p);
void AddressOf(CcSymbol* p, CcSymbol* base, int32_t offset);
void DefineConstant(int typeCode, int32_t size, CcValue v);
void ImportSymbol(CcSymbol* p);
void DefineGlobal(CcSymbol* p);
void DefineLocal(CcSymbol* p);
void DeclareLocalStorage(CcSymbol* p, bool withPublic);
void DeclareInterruptLocal(CcSymbol* p);
void DeclareUndefinedData(CcSymbolTable* globals);
CcSymbol* RegisterArgumentSymbol(CcSymbol* p, const char* name, CcType* type);

// The per-compilation state that program end reads.
struct TargetState {
    int32_t functionNumber = 0;
    int32_t localNumber = 0;        // the "CR" counter
    int32_t externals = 0;          // the global-table symbols the locals' storage installed
    bool undefinedSection = false;  // "data_0" is open
    int32_t staticNumber = 0;       // r of the file-scope static names
    bool noLocal = false;           // the function being written is listed by NOLOCAL
    bool someHandler = false;
    bool mainWritten = false;
    uint32_t vectorMask = 0;
    uint32_t mp0Mask = 0, mp1Mask = 0;
    int32_t vectorTemps[64] = {};
    int32_t handlerTempsMax = 0;
    bool handlerMp0 = false, handlerMp1 = false;
};
TargetState& Targeting();

} // namespace kcc::enhanced
