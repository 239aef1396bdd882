// Instruction word decoder.
#include "decoder.h"

#include <cstdio>

namespace binder {
namespace {

// The operand layout of an instruction. In the quoted patterns %s stands for the hex digits from
// DecoderHex and %d for a decimal bit number; kNone has no case of its own in the decoder's switch
// and leaves the operand empty.
enum Form : uint32_t {
    kNone = 0,    // ""
    kMem = 1,     // "[%sH]"
    kAMem = 2,    // "A,[%sH]"
    kMemA = 3,    // "[%sH],A"
    kAImm = 4,    // "A,%sH"
    kMemBit = 5,  // "[%sH].%d"
    kAddr = 6,    // "%sH"
    kWdt = 7,     // "WDT"
    kWdt2 = 8,    // "WDT2"
};

// One instruction pattern. The opcode is the word with its operand bits zero, so it must have no
// bit in common with either mask, or the entry could never match. mask1 covers the address or
// immediate value; mask2 covers the bit number and is zero except for kMemBit.
struct Entry {
    const char* mnemonic;
    uint32_t form;
    uint16_t opcode;
    uint16_t mask1;
    uint16_t mask2;
};

// Searched in this order; the first entry whose opcode equals the word with both masks cleared wins.
constexpr Entry kTable[] = {
    {"ADD", kAMem, 0x0300, 0x407F, 0},     {"ADDM", kAMem, 0x0380, 0x407F, 0},    {"ADD", kAImm, 0x0B00, 0x00FF, 0},
    {"ADC", kAMem, 0x1300, 0x407F, 0},     {"ADCM", kAMem, 0x1380, 0x407F, 0},    {"SUB", kAMem, 0x0200, 0x407F, 0},
    {"SUBM", kAMem, 0x0280, 0x407F, 0},    {"SUB", kAImm, 0x0A00, 0x00FF, 0},     {"SBC", kAMem, 0x1200, 0x407F, 0},
    {"SBCM", kAMem, 0x1280, 0x407F, 0},    {"DAA", kMem, 0x1E80, 0x407F, 0},      {"AND", kAMem, 0x0600, 0x407F, 0},
    {"ANDM", kAMem, 0x0680, 0x407F, 0},    {"AND", kAImm, 0x0E00, 0x00FF, 0},     {"OR", kAMem, 0x0500, 0x407F, 0},
    {"ORM", kAMem, 0x0580, 0x407F, 0},     {"OR", kAImm, 0x0D00, 0x00FF, 0},      {"XOR", kAMem, 0x0400, 0x407F, 0},
    {"XORM", kAMem, 0x0480, 0x407F, 0},    {"XOR", kAImm, 0x0C00, 0x00FF, 0},     {"CPL", kMem, 0x0180, 0x407F, 0},
    {"CPLA", kMem, 0x0100, 0x407F, 0},     {"INC", kMem, 0x1480, 0x407F, 0},      {"INCA", kMem, 0x1400, 0x407F, 0},
    {"DEC", kMem, 0x1580, 0x407F, 0},      {"DECA", kMem, 0x1500, 0x407F, 0},     {"RR", kMem, 0x1980, 0x407F, 0},
    {"RRA", kMem, 0x1900, 0x407F, 0},      {"RL", kMem, 0x1880, 0x407F, 0},       {"RLA", kMem, 0x1800, 0x407F, 0},
    {"RRC", kMem, 0x1B80, 0x407F, 0},      {"RRCA", kMem, 0x1B00, 0x407F, 0},     {"RLC", kMem, 0x1A80, 0x407F, 0},
    {"RLCA", kMem, 0x1A00, 0x407F, 0},     {"MOV", kAMem, 0x0700, 0x407F, 0},     {"MOV", kMemA, 0x0080, 0x407F, 0},
    {"MOV", kAImm, 0x0F00, 0x00FF, 0},     {"CLR", kMemBit, 0x3400, 0x407F, 0x0380},
    {"SET", kMemBit, 0x3000, 0x407F, 0x0380}, {"JMP", kAddr, 0x2800, 0xC7FF, 0}, {"CALL", kAddr, 0x2000, 0xC7FF, 0},
    {"SWAP", kMem, 0x1180, 0x407F, 0},     {"SWAPA", kMem, 0x1100, 0x407F, 0},    {"SET", kMem, 0x1F80, 0x407F, 0},
    {"CLR", kMem, 0x1F00, 0x407F, 0},      {"SZ", kMem, 0x1080, 0x407F, 0},       {"SZA", kMem, 0x1000, 0x407F, 0},
    {"SZ", kMemBit, 0x3C00, 0x407F, 0x0380}, {"SNZ", kMemBit, 0x3800, 0x407F, 0x0380},
    {"SIZ", kMem, 0x1680, 0x407F, 0},      {"SIZA", kMem, 0x1600, 0x407F, 0},     {"SDZ", kMem, 0x1780, 0x407F, 0},
    {"SDZA", kMem, 0x1700, 0x407F, 0},     {"RET", kNone, 0x0003, 0, 0},          {"RET", kAImm, 0x0900, 0x00FF, 0},
    {"RETI", kNone, 0x0004, 0, 0},         {"TABRDC", kMem, 0x1D00, 0x407F, 0},   {"TABRDL", kMem, 0x1D80, 0x407F, 0},
    {"HALT", kNone, 0x0002, 0, 0},         {"CLR", kWdt, 0x0001, 0, 0},           {"CLR", kWdt2, 0x0005, 0, 0},
    {"NOP", kNone, 0x0000, 0, 0},          {"ITABRDL", kMem, 0x1C80, 0x407F, 0},  {"ITABRDC", kMem, 0x1C00, 0x407F, 0},
    {"SNZ", kMem, 0x1E00, 0x407F, 0},      {"SBC", kAImm, 0x0800, 0x00FF, 0},
};
// Adding or removing a table entry means changing this count too.
static_assert(sizeof kTable / sizeof kTable[0] == 66);

// The word's bits where the mask has a 1, gathered from bit 0 upwards.
uint32_t Extract(uint16_t word, uint16_t mask) {
    // k moves on only at mask bits, so a split field closes up. With mask 0x407F, bit 14 lands at
    // result bit 7: word 0x4712 gives 0x12 + 0x80 = 0x92. With 0xC7FF, bits 14 and 15 become
    // address bits 11 and 12.
    uint32_t out = 0;
    int k = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (word & (1u << bit)) out |= 1u << k;
        ++k;
    }
    return out;
}

} // namespace

// Lower-case hex without the H suffix. A leading 0 goes before a first digit a to f, so the number
// can't be taken for a name: 0x92 gives "92", 0xa0 gives "0a0".
std::string DecoderHex(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    std::string s = buf;
    if (s[0] >= 'a' && s[0] <= 'f') s.insert(s.begin(), '0');
    return s;
}

DecodedInstruction DecodeInstructionWord(uint16_t word) {
    for (const Entry& e : kTable) {
        // Example: 0x3185 with masks 0x407F and 0x0380 cleared is 0x3000, the SET entry with a bit
        // number; the masks yield 5 and 3, so the operand is "[5H].3".
        if ((word & ~(e.mask1 | e.mask2) & 0xFFFF) != e.opcode) continue;
        std::string f1 = DecoderHex(Extract(word, e.mask1));
        DecodedInstruction d{e.mnemonic, {}};
        switch (e.form) {
        case kMem: d.operand = "[" + f1 + "H]"; break;
        case kAMem: d.operand = "A,[" + f1 + "H]"; break;
        case kMemA: d.operand = "[" + f1 + "H],A"; break;
        case kAImm: d.operand = "A," + f1 + "H"; break;
        case kMemBit: d.operand = "[" + f1 + "H]." + std::to_string(Extract(word, e.mask2)); break;
        case kAddr: d.operand = f1 + "H"; break;
        case kWdt: d.operand = "WDT"; break;
        case kWdt2: d.operand = "WDT2"; break;
        default: break;
        }
        return d;
    }
    // No pattern fits, so the whole word is shown as data: 0x0006 becomes DW 6H. Words with bit 15
    // set also end here unless they match JMP or CALL, the only entries whose masks cover that
    // bit.
    return {"DW", DecoderHex(word) + "H"};
}

} // namespace binder
