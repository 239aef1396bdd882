// kcc1a's instruction grammar as tables, generated from the grammar files (grammar/*.grm) by the
// shared generator, and its selector: the shared labeller over these tables, the rule lookup, the
// kids operation and the node tests its rules' costs use.
#pragma once

#include <cstdint>
#include <string>

// The grammar's figures (kMaxRule, kNonterminals, kStateWords) and the labeller's state record,
// generated with the tables.
#include "kcc/kcc1a/grammar_figures.h"
#include "kcc/burs/rules.h"
#include "kcc/burs/tables.h"

namespace kcc::kcc1a {

using burs::CostKind;
using burs::CostTestFn;
using burs::NonterminalInfo;
using burs::PatternItem;
using burs::RuleInfo;

inline constexpr int16_t kNoCover = burs::kNoCover;
inline constexpr int32_t kStmt = 1;

inline LabelState* StateOf(CcNode* p) { return static_cast<LabelState*>(p->state); }
inline const LabelState* StateOf(const CcNode* p) { return static_cast<const LabelState*>(p->state); }

extern const int32_t kRulesPresent;
extern const char* const kNonterminalNames[kNonterminals + 2];
extern const NonterminalInfo kNonterminalInfo[kNonterminals + 1];
extern const char* const kOperatorNames[];      // null-terminated
extern const PatternItem kPatternPool[];
extern const RuleInfo kRules[kMaxRule + 1];
extern const int16_t* const kRulesByRootName[];  // by operator-name index; 0-terminated lists
extern const char* const kTestNames[];          // "" ends the list

// The operator codes the labeller accepts, in the order of their generic operators.
int32_t AcceptedFormCount();
int AcceptedForm(int32_t index);  // -1 outside the table
bool IsAcceptedForm(int op);
// The name of an operator code in this grammar's files ("CNSTI1", "VREGP", "PINCU1").
std::string FormName(int op);

// The rule entries of the target record and the nonterminals by number and name.
using GrammarRules = burs::RuleTable<kRules, kMaxRule, kNonterminalNames, kNonterminals>;
// The number of a nonterminal by name, 0 for none.
inline int32_t NonterminalNumber(const char* name) { return GrammarRules::NonterminalNumber(name); }

// _label: labels p and, as its operator asks, its subtrees; states come from the per-function
// arena.
void LabelTree(CcNode* p);
// _rule: the rule that derives goal in the state, 0 for none.
int32_t RuleOf(const CcLabelState* state, int32_t goal);
// _kids: the subtrees at the rule's nonterminal leaves, left to right.
void RuleKids(CcNode* p, int32_t rule, CcNode** kids);

// The cost predicates: 0 when the rule applies, 0x7fff when it does not.
int32_t ConstInRange(const CcNode* p, int32_t lo, int32_t hi);
int32_t SameTargetRegister(CcNode* p);
// The in-place conditions of the assignment rules, over the assignment node: its value reads
// the destination itself, reads through the same pointer variable, or is a register copy of it
// made earlier in the forest (SetForestRoots names the forest).
int32_t SameDestinationTree(CcNode* p);
int32_t SameDestinationName(CcNode* p);
int32_t SameDestinationPlace(CcNode* p);
int32_t RegisterCopiesDestination(CcNode* p);
void SetForestRoots(const CcNode* first);
int32_t RightIsConstant(CcNode* p);
// 0 when p takes a constant byte from 80H up as signed; when the register p's conversion or
// narrowing copies holds a two-byte value (WideKid; SameWideRegister: and p computes in that
// register).
int32_t NegativeByte(CcNode* p);
int32_t WideKid(CcNode* p);
int32_t SameWideRegister(CcNode* p);
// 1 (and the node marked recalculable) when the register p reads holds a constant or an address.
int32_t MarkRecalculable(CcNode* p);
CostTestFn FindCostTest(const char* name);

// Ends the compilation as an internal failure of the back end: error 6001, "function not
// supported yet", exit status 1.
[[noreturn]] void FatalUnsupported();

} // namespace kcc::kcc1a
