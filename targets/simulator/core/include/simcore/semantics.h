// The operations of the core and the one table that gives each instruction form of a chip format
// file its operation: a form is looked up by its mnemonic and the kinds of its operands. The
// semantics of each operation are documented beside the table (semantics.cpp) and carried out
// in Core::Execute.
#pragma once

#include <cstdint>
#include <string_view>

namespace simcore {

enum class Op : uint8_t {
    Undefined,
    AddM, AddMM, AddX, AdcM, AdcMM, SubM, SubMM, SubX, SbcM, SbcMM, SbcX, Daa,
    AndM, AndMM, AndX, OrM, OrMM, OrX, XorM, XorMM, XorX,
    Cpl, Cpla, Inc, Inca, Dec, Deca, Rr, Rra, Rl, Rla, Rrc, Rrca, Rlc, Rlca, Swap, Swapa,
    MovAM, MovMA, MovAX, Clr, Set, ClrBit, SetBit,
    Sz, Sza, Snz, SzBit, SnzBit, Siz, Siza, Sdz, Sdza,
    Jmp, Call, Ret, RetA, Reti, Tabrdc, Tabrdl, Itabrdc, Itabrdl,
    Halt, ClrWdt, Nop,
    Count,
};

struct Semantics {
    const char* mnemonic;
    const char* shape;   // operand kinds: A accumulator, m data, x immediate, a address, m.b bit
    Op op;
    uint8_t cycles;      // of the one-word form, without a skip or a write to PCL
    const char* operation;
};

// The table entry for a form, or null. A two-word form named with a leading "L" has the
// semantics of the one-word form without it, on a 16-bit data address, one cycle longer.
const Semantics* FindSemantics(std::string_view mnemonic, std::string_view shape, int words);
const Semantics* SemanticsOf(Op op);

} // namespace simcore
