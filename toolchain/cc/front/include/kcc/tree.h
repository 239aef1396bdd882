// Expression trees: the typed trees the expression parser builds over the intermediate operators,
// the arena they live in, the joining of trees for their side effects, the reduction of an
// expression statement to its effects, the special-call tree of the built-ins, and a text dump of
// a tree (a debugging aid, also used by the tests).
#pragma once

#include <string>

#include "kcc/dag.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc {

struct CcNode;  // the dag node, made by the DAG builder

struct CcTree {
    int op = 0;               // generic operator plus type code; trees carry no size
    CcType* type = nullptr;
    CcTree* kids[2] = {nullptr, nullptr};
    CcNode* node = nullptr;
    CcValue value;            // CNST
    CcSymbol* sym = nullptr;  // address operators; the result temporary of COND
    CcField* field = nullptr; // FIELD
};

// The arena new trees are made in (normally the statement arena).
int TreeArena();
void SetTreeArena(int arena);

CcTree* MakeTree(int op, CcType* type, CcTree* left, CcTree* right);
// Runs the parse operation with new trees made in the arena, then restores the setting.
CcTree* TreeInArena(CcTree* (*parse)(int), int token, int arena);
CcTree* RightTree(CcTree* p, CcTree* q);
CcTree* RootTree(CcTree* p);
CcTree* SpecialCallTree(CcTree* e, CcType* t, CcTree* side);

// While an initialiser is read, RootTree keeps constants and addresses (a constant is needed).
void SetReadingInitializer(bool on);
bool ReadingInitializer();

// The size the DAG builder gives the operator of a tree node: the size of its type, 1 for an
// array-typed node and for the ADDRCP of a symbol not at file scope, the pointer size for the
// plain address operators, the left operand's for a compare, none for the block forms and the
// tree-only operators.
int32_t DagSize(const CcTree* t);

// "OP(kid, kid)" with the operator's name and its dag size ("ADDI2(INDIRI2(ADDRGP2 x), CNSTI2
// 1)"); constants show their value, addresses their symbol, FIELD its member and COND its
// temporary; a missing kid shows as "-". A dump longer than 1 MiB ends in "...".
std::string DumpTree(const CcTree* t);

} // namespace kcc
