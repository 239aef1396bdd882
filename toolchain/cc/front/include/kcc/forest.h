// The DAG builder: each statement's trees become dag nodes that share equal values within the
// statement, the logical operators become compares, jumps and labels, and the roots are listed
// in a forest; and a forest rebuilt as trees. The kept-dag patterns are in keptdag.h, the walks
// over a function's code list in codewalk.h.
#pragma once

#include <cstdint>
#include <string>

#include "kcc/node.h"
#include "kcc/stmt.h"
#include "kcc/sym.h"
#include "kcc/tree.h"

namespace kcc {

struct DebugScope;

// The run-time routines the listed nodes call; program end declares each one set.
struct CcRoutineFlags {
    bool muli = false, mull = false, mull4 = false;
    bool divi = false, divl = false, divl4 = false, divui = false, divul = false, divul4 = false;
    bool fadd = false, fsub = false, fmul = false, fdiv = false, fmod = false;
    bool ftol = false, ltof = false, wtof = false;
};
CcRoutineFlags& RoutineFlags();

CcNode* NewNode(int op, CcNode* left, CcNode* right, CcSymbol* sym);
CcNode* ShareNode(int op, CcNode* left, CcNode* right, CcSymbol* sym);
void ResetDag();
// Forgets the shared fetches that a store to p may change (all but fetches of other symbols'
// plain addresses); null forgets every fetch through a computed address.
void ForgetSharedNodes(const CcSymbol* p);
CcNode* TreeToDag(CcTree* t, int32_t trueLabel, int32_t falseLabel);
void AddForestRoot(CcNode* p);
void MakeLabelNode(int32_t label);
void RemoveFromForest();

// The statement's forest so far as a list from its first root through the link field (null when
// empty); the forest is left empty.
CcNode* TakeForest();
// The forest of one statement tree: its dag, the forest taken and the sharing table emptied. Its
// nodes take the debug scope given, else the current one.
CcNode* ForestOfTree(CcTree* t, int32_t trueLabel, int32_t falseLabel, const DebugScope* scope = nullptr);

// The forest rebuilt as trees, shared values held in temporaries unless the forest keeps its dag.
CcNode* SplitDagForest(CcNode* forest);
// Jumps and compares aim at the label their label is equated to.
void RedirectEquatedJumps(CcNode* forest);
// "ASGNI2(ADDRGP2 _x, INDIRI2(ADDRGP2 _y)); ..." for the roots in link order: constants show their
// value, leaves their symbol's assembler name, compares and labels their label, arguments their
// parameter cell after "@", and a node referenced more than once its count after "^" (a
// debugging aid, also used by the tests).
std::string DumpForest(const CcNode* forest);

// The state of a run's start.
void ResetForests();

} // namespace kcc
