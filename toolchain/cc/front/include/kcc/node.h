// The dag node: what the DAG builder makes of a tree node and what the code generator labels,
// reduces, registers and prints. Nodes live in the per-function arena, allocated zeroed.
#pragma once

#include <cstdint>

namespace kcc {

struct CcSymbol;
// The labeller's record of a node. Each generated grammar derives its own, with its costs and rules,
// in the grammar's namespace; the front end only carries the pointer.
struct CcLabelState {};

enum NodeFlag : uint32_t {
    kNodeListed = 1,
    kNodeRegistered = 2,
    kNodeEmitted = 4,
    kNodeCopy = 8,
    kNodeEquatable = 16,
    kNodeSpills = 32,
    kNodeMayRecompute = 64,
    kNodeShared = 128,  // a node of a kept forest that more than one parent reads
};

struct CcNode {
    int16_t op = 0;                 // operator with type code and size
    uint16_t count = 0;             // references from parent nodes
    CcSymbol* syms[4] = {};         // operand, second operand, register, parameter cell
    CcNode* kids[2] = {};
    CcNode* link = nullptr;         // next root of the forest
    int32_t debugScope[4] = {};     // line, number, parent number, file (roots, with /Z)

    // Back-end fields.
    uint32_t flags = 0;
    CcLabelState* state = nullptr;
    int32_t inst = 0;               // nonterminal for which the node is an instruction, 0 if none
    CcNode* operands[3] = {};       // instruction operands after pruning
    CcNode* prev = nullptr;         // linear order
    CcNode* next = nullptr;
    CcNode* prevuse = nullptr;      // previous use of the same temporary register

    CcNode* share = nullptr;        // next node of the same sharing bucket

    bool Has(uint32_t f) const { return (flags & f) != 0; }
};

} // namespace kcc
