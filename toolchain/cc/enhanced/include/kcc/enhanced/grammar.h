// The instruction grammar of the enhanced cores as tables, generated from the grammar files
// (grammar/*.grm) by gen/kccgram.py, and the selector that runs on them: the labeller, the rule
// lookup, the kids operation and the node tests that rule costs use.
#pragma once

#include <cstdint>

// The grammar's figures (kMaxRule, kNonterminals, kStateWords) and the labeller's state record,
// generated with the tables.
#include "kcc/enhanced/grammar_figures.h"
#include "kcc/burs/rules.h"
#include "kcc/burs/tables.h"

namespace kcc::enhanced {

// The grammar's state of a labelled node (null before the labeller ran).
inline LabelState* StateOf(CcNode* p) { return static_cast<LabelState*>(p->state); }
inline const LabelState* StateOf(const CcNode* p) { return static_cast<const LabelState*>(p->state); }

inline constexpr int16_t kNoCover = burs::kNoCover;
inline constexpr int32_t kStmt = 1;

// The operator forms the instruction selector accepts (the full 16-bit codes).
bool IsSelectorForm(int op);
int32_t SelectorFormCount();
int SelectorForm(int32_t index);  // in the order of the table, -1 past its end

using burs::CostKind;
using burs::CostTestFn;
using burs::NonterminalInfo;
using burs::PatternItem;
using burs::RuleInfo;

extern const int32_t kRulesPresent;
extern const char* const kNonterminalNames[kNonterminals + 2];
extern const NonterminalInfo kNonterminalInfo[kNonterminals + 1];
extern const char* const kOperatorNames[];      // null-terminated
extern const PatternItem kPatternPool[];
extern const RuleInfo kRules[kMaxRule + 1];
extern const int16_t* const kRulesByRootName[];  // by operator-name index; 0-terminated lists
extern const char* const kTestNames[];          // "" ends the list

// The rule entries of the target record and the nonterminals by number and name.
using GrammarRules = burs::RuleTable<kRules, kMaxRule, kNonterminalNames, kNonterminals>;
// The number of a nonterminal by name, 0 for none.
inline int32_t NonterminalNumber(const char* name) { return GrammarRules::NonterminalNumber(name); }
// The operator code of kOperatorNames[i]; -1 when the name is no operator form.
int OperatorCode(int nameIndex);

// Labels p and, as needed, its subtrees (slot 38). States come from the per-function arena.
void LabelTree(CcNode* p);
// The external rule that derives goal in the state, 0 for none (slot 39).
int32_t RuleOf(const CcLabelState* state, int32_t goal);
// Stores the subtrees at the rule's nonterminal leaves, left to right (slot 41).
void RuleKids(CcNode* p, int32_t rule, CcNode** kids);
// 0 when the node's value (constant, or frame offset) lies in lo..hi; 0x7fff otherwise.
int32_t RangeTest(const CcNode* p, int32_t lo, int32_t hi);
// 1 (and the node flagged may-recompute) when p's register variable was defined by a constant
// or an address; 0 otherwise.
int32_t MayRecompute(CcNode* p);

// The cost predicates of the rules by name (null for a name the back end does not have).
CostTestFn FindCostTest(const char* name);
// Same operators, same first symbols, equal operands.
bool TreesEqual(const CcNode* a, const CcNode* b);
// The first root of the forest being labelled (the post-increment predicates scan its roots, in
// link order, up to the statement at hand).
void SetForestRoots(const CcNode* first);

} // namespace kcc::enhanced
