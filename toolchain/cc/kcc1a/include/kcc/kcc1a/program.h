// kcc1a's file-level output: the definitions of file-scope variables, the imports, and the end
// of the program with its external declarations and reset code.
#pragma once

#include <cstdint>

#include "kcc/token.h"

namespace kcc {
struct CcSymbol;
}

namespace kcc::kcc1a {

// What the end of the program declares and writes, gathered over the file.
struct ProgramState {
    bool interruptSeen = false;    // an interrupt routine with a vector was written
    bool mainSeen = false;
    bool mainPositionKnown = false;
    CcSourcePos mainPosition;      // where the definition of main began
    // Over all interrupt routines: the pointer registers they use and their scratch bytes.
    bool pointer0Used = false, pointer1Used = false;
    int32_t interruptTemporaries = 0;
    bool startup = false;          // string constants are copied by STARTUP before main
};
ProgramState& Program();
void ResetProgram();

// The global operation: the storage of a file-scope variable.
void EmitGlobalVariable(CcSymbol* s);
// The import operation: the external declaration of a symbol the file uses.
void EmitImport(CcSymbol* s);
// The program-end operation.
void EndProgram();

} // namespace kcc::kcc1a
