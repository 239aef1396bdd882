// The semantics table. [m] is the data byte at m, A the accumulator, C the carry; arithmetic is on
// 8 bits and r is the result before it is stored. Flags not named are unchanged.
//   Addition  r = A + y + c: C carry out of bit 7, AC carry out of bit 3, Z r = 0, OV both inputs
//             of one sign and r of the other.
//   Subtraction r = A + NOT y + c (c = 1 for SUB, C for SBC): C and AC as for an addition
//             (1 = no borrow), Z, OV the inputs of different signs and r of the sign of y.
// When the destination is STATUS the result is stored first, then the flags are set.
// A skip passes over the whole next instruction and costs one more cycle. A write to PCL replaces
// the low byte of the next address and costs one more cycle, but an instruction takes at most one
// such cycle: a table read into PCL costs what a table read costs, and a skip instruction that
// writes PCL and skips one more than the form. That skip passes over the instruction at the
// address the write made. Two-word forms take one cycle more.
#include "simcore/semantics.h"

#include <string>

namespace simcore {
namespace {

constexpr Semantics kTable[] = {
    {"ADD", "A,m", Op::AddM, 1, "A <- A + [m]; C AC Z OV"},
    {"ADDM", "A,m", Op::AddMM, 1, "[m] <- A + [m]; C AC Z OV"},
    {"ADD", "A,x", Op::AddX, 1, "A <- A + x; C AC Z OV"},
    {"ADC", "A,m", Op::AdcM, 1, "A <- A + [m] + C; C AC Z OV"},
    {"ADCM", "A,m", Op::AdcMM, 1, "[m] <- A + [m] + C; C AC Z OV"},
    {"SUB", "A,m", Op::SubM, 1, "A <- A - [m]; C AC Z OV"},
    {"SUBM", "A,m", Op::SubMM, 1, "[m] <- A - [m]; C AC Z OV"},
    {"SUB", "A,x", Op::SubX, 1, "A <- A - x; C AC Z OV"},
    {"SBC", "A,m", Op::SbcM, 1, "A <- A - [m] - (1 - C); C AC Z OV"},
    {"SBCM", "A,m", Op::SbcMM, 1, "[m] <- A - [m] - (1 - C); C AC Z OV"},
    {"SBC", "A,x", Op::SbcX, 1, "A <- A - x - (1 - C); C AC Z OV"},
    {"DAA", "m", Op::Daa, 1,
     "t <- A; t + 06H when A bits 0-3 > 9 or AC; then t + 60H when t > 9FH or C; [m] <- t; C = 60H added"},
    {"AND", "A,m", Op::AndM, 1, "A <- A AND [m]; Z"},
    {"ANDM", "A,m", Op::AndMM, 1, "[m] <- A AND [m]; Z"},
    {"AND", "A,x", Op::AndX, 1, "A <- A AND x; Z"},
    {"OR", "A,m", Op::OrM, 1, "A <- A OR [m]; Z"},
    {"ORM", "A,m", Op::OrMM, 1, "[m] <- A OR [m]; Z"},
    {"OR", "A,x", Op::OrX, 1, "A <- A OR x; Z"},
    {"XOR", "A,m", Op::XorM, 1, "A <- A XOR [m]; Z"},
    {"XORM", "A,m", Op::XorMM, 1, "[m] <- A XOR [m]; Z"},
    {"XOR", "A,x", Op::XorX, 1, "A <- A XOR x; Z"},
    {"CPL", "m", Op::Cpl, 1, "[m] <- NOT [m]; Z"},
    {"CPLA", "m", Op::Cpla, 1, "A <- NOT [m]; Z"},
    {"INC", "m", Op::Inc, 1, "[m] <- [m] + 1; Z"},
    {"INCA", "m", Op::Inca, 1, "A <- [m] + 1; Z"},
    {"DEC", "m", Op::Dec, 1, "[m] <- [m] - 1; Z"},
    {"DECA", "m", Op::Deca, 1, "A <- [m] - 1; Z"},
    {"RR", "m", Op::Rr, 1, "[m] rotated right, bit 0 into bit 7"},
    {"RRA", "m", Op::Rra, 1, "A <- [m] rotated right"},
    {"RL", "m", Op::Rl, 1, "[m] rotated left, bit 7 into bit 0"},
    {"RLA", "m", Op::Rla, 1, "A <- [m] rotated left"},
    {"RRC", "m", Op::Rrc, 1, "[m] rotated right through C: bit 7 <- C, C <- bit 0"},
    {"RRCA", "m", Op::Rrca, 1, "A <- [m] rotated right through C; [m] unchanged; C"},
    {"RLC", "m", Op::Rlc, 1, "[m] rotated left through C: bit 0 <- C, C <- bit 7"},
    {"RLCA", "m", Op::Rlca, 1, "A <- [m] rotated left through C; [m] unchanged; C"},
    {"SWAP", "m", Op::Swap, 1, "[m] with its nibbles exchanged"},
    {"SWAPA", "m", Op::Swapa, 1, "A <- [m] with its nibbles exchanged"},
    {"MOV", "A,m", Op::MovAM, 1, "A <- [m]"},
    {"MOV", "m,A", Op::MovMA, 1, "[m] <- A"},
    {"MOV", "A,x", Op::MovAX, 1, "A <- x"},
    {"CLR", "m", Op::Clr, 1, "[m] <- 00H"},
    {"SET", "m", Op::Set, 1, "[m] <- FFH"},
    {"CLR", "m.b", Op::ClrBit, 1, "bit b of [m] <- 0"},
    {"SET", "m.b", Op::SetBit, 1, "bit b of [m] <- 1"},
    {"SZ", "m", Op::Sz, 1, "skip when [m] = 0"},
    {"SZA", "m", Op::Sza, 1, "A <- [m]; skip when it is 0"},
    {"SNZ", "m", Op::Snz, 1, "skip when [m] != 0"},
    {"SZ", "m.b", Op::SzBit, 1, "skip when bit b of [m] is 0"},
    {"SNZ", "m.b", Op::SnzBit, 1, "skip when bit b of [m] is 1"},
    {"SIZ", "m", Op::Siz, 1, "[m] <- [m] + 1; skip when it is 0"},
    {"SIZA", "m", Op::Siza, 1, "A <- [m] + 1; skip when it is 0"},
    {"SDZ", "m", Op::Sdz, 1, "[m] <- [m] - 1; skip when it is 0"},
    {"SDZA", "m", Op::Sdza, 1, "A <- [m] - 1; skip when it is 0"},
    {"JMP", "a", Op::Jmp, 2, "PC <- bank * 8192 + a (bank: BP bits 5-7 or PBP bits 0-2)"},
    {"CALL", "a", Op::Call, 2, "push PC; PC <- bank * 8192 + a"},
    {"RET", "", Op::Ret, 2, "PC <- pop"},
    {"RET", "A,x", Op::RetA, 2, "A <- x; PC <- pop"},
    {"RETI", "", Op::Reti, 2, "PC <- pop; EMI <- 1"},
    {"TABRDC", "m", Op::Tabrdc, 2, "word at TBHP:TBLP: low byte to [m], high byte to TBLH"},
    {"TABRDL", "m", Op::Tabrdl, 2, "word at last page:TBLP: low byte to [m], high byte to TBLH"},
    {"ITABRDC", "m", Op::Itabrdc, 2, "TBLP + 1, then as TABRDC"},
    {"ITABRDL", "m", Op::Itabrdl, 2, "TBLP + 1, then as TABRDL"},
    {"HALT", "", Op::Halt, 1, "stop until a wake-up; PDF <- 1, TO <- 0"},
    {"CLR", "WDT", Op::ClrWdt, 1, "restart the watchdog; PDF <- 0, TO <- 0"},
    {"CLR", "WDT1", Op::ClrWdt, 1, "restart the watchdog; PDF <- 0, TO <- 0"},
    {"CLR", "WDT2", Op::ClrWdt, 1, "restart the watchdog; PDF <- 0, TO <- 0"},
    {"NOP", "", Op::Nop, 1, "nothing"},
};

} // namespace

const Semantics* FindSemantics(std::string_view mnemonic, std::string_view shape, int words) {
    auto find = [&](std::string_view m) -> const Semantics* {
        for (const Semantics& s : kTable)
            if (m == s.mnemonic && shape == s.shape) return &s;
        return nullptr;
    };
    if (words == 1) return find(mnemonic);
    if (words == 2 && mnemonic.size() > 1 && mnemonic[0] == 'L') return find(mnemonic.substr(1));
    return nullptr;
}

const Semantics* SemanticsOf(Op op) {
    for (const Semantics& s : kTable)
        if (s.op == op) return &s;
    return nullptr;
}

} // namespace simcore
