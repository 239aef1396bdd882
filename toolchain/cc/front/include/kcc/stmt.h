// Statements and the code list: the parser of a function body's statements, and the doubly linked
// list of code entries that records the function's code for the back end (blocks, locals, labels,
// jumps, statements, switches and inline assembly), with the reference weight of symbol uses.
#pragma once

#include <cstdint>
#include <string>

#include "kcc/sym.h"
#include "kcc/tree.h"

namespace kcc {

enum CodeKind : int {
    kCodeBlockbeg = 0,
    kCodeBlockend = 1,
    kCodeLocal = 2,
    kCodeAddress = 3,
    kCodeDefpoint = 4,
    kCodeLabel = 5,
    kCodeStart = 6,
    kCodeGen = 7,
    kCodeJump = 8,
    kCodeSwitch = 9,
    kCodeAsm = 10,
    kCodeScope = 11,  // with debug output: a block's scope line before its first statement
};

struct CcCode {
    int kind = kCodeStart;
    CcCode* prev = nullptr;
    CcCode* next = nullptr;
    // Blockbeg: the debug scope (with debug information), the block's level, locals and tables;
    // Gen: the debug scope open at the statement.
    int32_t scopeLine = 0, scopeNumber = 0, scopeParent = 0;
    const char* scopeFile = nullptr;
    int32_t level = 0;
    CcSymbol** locals = nullptr;
    CcSymbolTable* identifiers = nullptr;
    CcSymbolTable* types = nullptr;
    CcCode* begin = nullptr;     // Blockend: its Blockbeg
    CcSymbol* sym = nullptr;     // Local; Address: the address symbol; Switch: the variable
    CcSymbol* base = nullptr;    // Address: the local it is derived from
    int32_t offset = 0;          // Address
    CcSourcePos pos;             // Defpoint
    int32_t point = 0;           // Defpoint: always 0
    // Label: the LABEL tree; Jump: the JUMP tree; Gen: the statement's tree. Until the DAG builder
    // turns statements into forests, a Gen entry holds the tree with its branch labels.
    CcTree* tree = nullptr;
    int32_t trueLabel = 0, falseLabel = 0;  // Gen: jump there when the condition holds / fails
    // Switch: the jump table, the default label, the entry count, the first value and label
    // (the table's later cases follow them, values ascending).
    CcSymbol* table = nullptr;
    CcSymbol* defaultLabel = nullptr;
    int32_t entries = 0;
    const int32_t* firstValue = nullptr;
    CcSymbol* const* firstLabel = nullptr;
    const char* text = nullptr;  // Asm: the interned block text
    CcBlockEnv env;              // Blockbeg: the code generator's state saved for the block's end
    // Label, Gen, Jump: the forest of the entry's tree, then the linear list the code generator
    // made of it.
    CcNode* forest = nullptr;
};

// One switch statement being parsed.
struct CcSwitch {
    CcSymbol* variable = nullptr;
    int32_t labelBase = 0;        // l: the default label without `default`; l + 1 the exit
    CcSymbol* defaultLabel = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t* values = nullptr;    // ascending
    CcSymbol** labels = nullptr;
};

// The list of the function being compiled: its head (kind Start) and its current end.
CcCode* CodeHead();
CcCode* CodeEnd();
void ResetCodeList();

CcCode* AddCode(int kind);
bool IsReachable(int kind);
void AddLocal(CcSymbol* p);
void AddAddressEntry(CcSymbol* q, CcSymbol* base, int32_t offset);
void DefinitionPoint(const CcSourcePos* pos);
void DefineLabel(int32_t label);
CcTree* JumpNode(int32_t label);
void Branch(int32_t label);
void MergeLabels(CcSymbol* from, CcSymbol* to);
bool LabelsEqual(CcSymbol* a, CcSymbol* b);

// Hands a tree to the code list: a Gen entry with the branch labels (0 none). The tree is copied
// into the function arena and the statement arena is emptied.
void FlushTree(CcTree* tree, int32_t trueLabel, int32_t falseLabel);

void ParseStatement(int32_t loop, CcSwitch* sw, int32_t lev);
CcTree* ParseCondition(int closing);
void ReturnCode(CcTree* value);
void AsmBlockStatement(const char* firstLine);
void AddCaseLabel(CcSwitch* sw, int32_t value, CcSymbol* label);

// The statement labels of the function being defined.
CcSymbolTable*& StatementLabels();

// A text dump of a code list, one entry a line (a debugging aid, also used by the tests):
// "blockbeg 5", "local x", "label 3", "jump 4", "gen ASGNI2(...) [t 3] [f 4]", "switch c",
// "asm ...", "blockend 5"; Defpoint and Start entries are left out.
std::string DumpCodeList(const CcCode* head);

// The statement module's state at the start of a compilation.
void ResetStatements();

} // namespace kcc
