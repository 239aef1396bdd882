// The record types of an instruction grammar's tables, as gen/kccgram.py writes them. Every back
// end's generated tables use these; the header a back end names to the generator brings them into
// the back end's namespace.
#pragma once

#include <cstdint>

namespace kcc {
struct CcNode;
}

namespace kcc::burs {

inline constexpr int16_t kNoCover = 0x7fff;

// A rule's own cost: a constant (a), 0 or no cover by the node's value range (a..b), or a named
// test's answer alone or plus the constant a.
enum class CostKind : uint8_t { kNone, kConst, kRange, kTest, kTestPlus };

// One item of a flattened pattern, in pre-order: an operator (index into the operator names, with
// its number of operands) or a nonterminal leaf (op -1).
struct PatternItem {
    int16_t op;
    int16_t nt;
    uint8_t arity;
};

struct RuleInfo {
    const char* string;       // "con0: CNSTI1"; null for a number not in the grammar
    const char* templ;
    const int16_t* leaves;    // nonterminals at the pattern's leaves, 0-terminated
    uint8_t isInstruction;
    int16_t lhs;
    uint16_t local;           // position among the rules of the same left side, from 1
    int32_t pattern;          // first item in the pattern pool; -1 for a chain rule
    CostKind cost;
    int32_t a, b;             // the constant cost, or the range bounds
    int16_t test;             // index into the test names for the test costs
};

struct NonterminalInfo {
    uint16_t rules;           // rules in the complete grammar (sets the field width)
    uint8_t word, shift, bits;
    const int16_t* decode;    // local number -> external rule number
    const int16_t* closure;   // chain rules whose pattern is this nonterminal, in the order tried
};

using CostTestFn = int32_t (*)(CcNode* p);

} // namespace kcc::burs
