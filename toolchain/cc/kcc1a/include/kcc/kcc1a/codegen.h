// kcc1a's code-generation core: each tree of a forest is rewritten for the selector, labelled and
// reduced with kcc1a's grammar, pruned to its instruction nodes and put into one linear order;
// every node then gets its result register, one of the 32 function-local byte slots b0 to b31
// (a two-byte value takes a slot of two bytes), spilling a register to a local cell when no
// slot is free. The emit operation prints the linear list through the rules' templates.
#pragma once

#include <cstdint>

#include "kcc/node.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc::kcc1a {

inline constexpr int32_t kSlots = 32;

// The back end's record of a symbol: a register's slot, a wildcard's registers, and for both the
// last node that uses the register.
struct RegisterRecord {
    int32_t slot = -1;            // 0..31 for a register, -1 otherwise
    int32_t width = 0;            // bytes the register holds
    CcSymbol** members = nullptr; // a wildcard: the 32 registers of its width
    CcNode* lastUse = nullptr;
    int32_t uses = 0;             // a temporary: instruction nodes that compute or read it
};
RegisterRecord& RecordOf(CcSymbol* s);
bool IsSlotRegister(const CcSymbol* s);
bool IsWildcardSet(const CcSymbol* s);

struct CodegenState {
    uint32_t freeMask = ~0u;          // slots free at the current node
    uint32_t usedMask = 0;            // slots used in the function
    uint32_t tempMask = ~0u;          // slots the allocator may give
    int32_t localOffset = 0, largestLocalOffset = 0;
    int32_t function = 0;             // second number of the slot names
    int32_t slotSizes[kSlots] = {};   // largest bytes placed in each slot this function
    CcSymbol* bytes[kSlots] = {};
    CcSymbol* words[kSlots] = {};
    CcSymbol* byteSet = nullptr;      // the wildcards
    CcSymbol* wordSet = nullptr;
};
CodegenState& Codegen();

// Program begin: the registers b0 to b31 of one and of two bytes and their wildcards.
void MakeRegisterFile();
// A function's start: every slot free and empty, register names back to b0..b31.
void StartFunctionRegisters(int32_t functionNumber);
// The register map: the wildcard for an operator's type and size, or null.
CcSymbol* RegisterSetFor(int op);

// The rewrite before labelling, kids first.
void RewriteForSelection(CcNode* p);
// Rewrite, label and reduce one tree for stmt.
void SelectTree(CcNode* p);
// The generate operation: the forest's instruction nodes in emission order, registers given.
CcNode* GenerateForest(CcNode* forest);
// The emit operation: prints the linear list (in scan mode, scans it).
void EmitForest(CcNode* list);
void BlockBegin(CcBlockEnv* env);
void BlockEnd(CcBlockEnv* env);

} // namespace kcc::kcc1a
