// The code generator of the enhanced cores: each forest is prepared for the selector, labelled
// and reduced with the grammar, pruned to its instruction nodes, put into one linear order and
// given registers (function-local RAM cells), spilling to a temporary when none is free; the
// linear list is then printed through the rules' templates.
#pragma once

#include <cstdint>

#include "kcc/node.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::enhanced {

// The back end's record of a register symbol, and of a temporary's uses.
struct RegisterNode {
    CcSymbol* variable = nullptr;  // the register variable or spill symbol living in it
    int32_t set = 0;               // 0 integer, 1 floating
    int32_t number = 0;            // 0..31
    uint32_t mask = 0;
    int32_t width = 1;             // 1, 2 or 4 bytes
};
struct BackEndSymbol {
    RegisterNode* reg = nullptr;        // register symbols
    CcSymbol** wildcard = nullptr;      // wildcards: 32 registers of one kind
    CcNode* lastUse = nullptr;
    int32_t useCount = 0;
};
BackEndSymbol& Back(CcSymbol* s);
bool IsRegisterSymbol(const CcSymbol* s);
bool IsWildcard(const CcSymbol* s);

struct CodegenState {
    uint32_t freeMask[2] = {~0u, ~0u};
    uint32_t usedMask[2] = {};
    uint32_t tempMask[2] = {~0u, ~0u};
    int32_t frameOffset = 0, maxFrameOffset = 0;
    int32_t argOffset = 0, maxArgOffset = 0;
    int32_t function = 0;           // the function's sequence number, in register names
    int32_t sizes[2][32] = {};      // per set and register name number: largest bytes used
    int32_t pendingFloats = 0;
    CcSymbol* byteRegs[32] = {};
    CcSymbol* wordRegs[32] = {};
    CcSymbol* longRegs[32] = {};
    CcSymbol* floatRegs[32] = {};
    CcSymbol* fixedRegs[2] = {};    // a0, a1
    CcSymbol* byteSet = nullptr;    // the wildcards
    CcSymbol* wordSet = nullptr;
    CcSymbol* longSet = nullptr;
    CcSymbol* floatSet = nullptr;
};
CodegenState& Codegen();

CcSymbol* MakeRegister(const char* format, int32_t number, uint32_t maskBit, int32_t set, int32_t width);
CcSymbol* MakeRegisterSet(CcSymbol** registers);
// The register file of program begin: b0..b31 as bytes, words and longs, f0..f31, a0 and a1.
void MakeRegisterFile();
// The free and used masks and the size tables at a function's start.
void StartFunctionRegisters(int32_t functionNumber);

// The wildcard for an operator's type and size, or null (slot 34).
CcSymbol* RegisterSetFor(int op);

CcNode* GenerateForest(CcNode* forest);       // slot 18
void EmitForest(CcNode* list);                // slot 15
void BlockBegin(CcBlockEnv* env);             // slot 9
void BlockEnd(CcBlockEnv* env);               // slot 10
int32_t AllocArgument(int32_t align, int32_t size);
// The rule deriving nt at p; none is error 6003 and ends the compilation.
int32_t GetRule(CcNode* p, int32_t nt);
// Error 6003 (the statement has no rule), ending the compilation.
[[noreturn]] void StopWithoutRule();
CcNode* RecomputedValueOf(CcNode* p, int32_t nt);
int32_t RegisterNumber(const CcNode* p);
// Spills the registers of the mask from node p on (used by the clobber hook).
void Spill(uint32_t mask, int32_t set, CcNode* p);

// The target's hooks the generator calls: argument placement, node rewriting, clobbers.
void PlaceArgument(CcNode* p);
// A table pointer is a one-byte offset into its table: a constant step that the scaling by the
// element size made an int (cp = &t[4] or cp++ over two-byte elements), or a constant added to a
// table's address whose sum is cut to the offset's byte, is the byte it adds to the offset.
void NarrowTableOffsets(CcNode* p);
void ClobberRegisters(CcNode* p);

} // namespace kcc::enhanced
