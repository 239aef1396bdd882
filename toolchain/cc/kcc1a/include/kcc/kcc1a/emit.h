// kcc1a's template expander: the text of a chosen rule for a node, the operand forms its escapes
// print symbols and constants in, the fixed sequences of its @ templates, and the delay table.
#pragma once

#include <cstdint>
#include <string>

namespace kcc {
struct CcNode;
struct CcSymbol;
} // namespace kcc

namespace kcc::kcc1a {

// How an escape prints a symbol or a constant.
enum OperandForm : int {
    kFormPlain = 0,
    kFormSignFlipped = 1,     // %~k
    kFormLow = 2,             // %Lk
    kFormHigh = 3,            // %Hk
    kFormNegatedLow = 4,      // %-Lk
    kFormNegatedHigh = 5,     // %-Hk
    kFormFlippedLow = 6,      // %~Lk
    kFormFlippedHigh = 7,     // %~Hk
    kFormAddress = 8,         // %Sk
    kFormBitRegister = 10,    // %Tk
    kFormBitNumber = 11,      // %Vk
};

// The codes of the rotate built-ins _rr, _rrc, _lrr, _lrrc, _rl, _rlc, _lrl, _lrlc, then _swap.
inline constexpr int32_t kRotateFirst = 1536;
inline constexpr int32_t kRotateSwap = 1544;

// What the scan of an interrupt routine finds its code uses: the context it must save.
struct RoutineScan {
    bool pointer0Used = false;  // [01H]
    bool pointer1Used = false;  // [03H]
    int32_t temporaries = 0;    // RH and T2 onwards
};

// What the expander keeps over one compilation.
struct EmissionState {
    bool scanMode = false;    // an interrupt routine is scanned before it is written
    RoutineScan routineScan;  // of the routine being scanned
    int32_t temporaries = 0;  // the largest n of an "&x" prefix, x the n-th letter
    int32_t currentLabel = 0; // drawn by the last "=" of a template, printed by %B
    int32_t frameSize = 0;    // of the function being written, printed by %F
    bool rotateDone = false;
    bool shortDelay = false, mediumDelay = false, longDelay = false;
};
EmissionState& Emission();
void ResetEmission();

// The address a "function" pragma places the function of this source name at, or -1; a call of
// such a function names the address.
int32_t FixedFunctionAddress(const std::string& name);

// A symbol operand (escapes %a to %d, and the operand templates below them) in the form.
std::string SymbolOperand(const CcSymbol* s, int form);
// The constant of %C in the form.
std::string ConstantOperand(const CcSymbol* c, int form);
// The instructions that wait n cycles; sets the delay flag of the routines they call.
std::string DelaySequence(uint32_t n);

// The node to expand for goal: a register read that may be recalculated gives the value it
// holds when that value derives the goal at no cost.
CcNode* ReuseRecalculated(CcNode* p, int32_t goal);
// The rule that derives goal at the node; none ends the compilation (error 6001).
int32_t RuleForGoal(CcNode* p, int32_t goal);

// Appends the text of the node's rule for goal, in the form (in scan mode it scans instead).
void ExpandTemplate(CcNode* p, int32_t goal, int form, std::string& out);
// Walks the templates as ExpandTemplate would and writes nothing: records the pointer registers
// and scratch bytes they use in the routine's and the program's scan results.
void ScanTemplate(CcNode* p, int32_t goal, int form);
// Appends the fixed sequence that a template "@number" stands for.
void EmitSpecial(int32_t number, CcNode* p, std::string& out);

} // namespace kcc::kcc1a
