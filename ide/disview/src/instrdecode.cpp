#include "disview/instrdecode.h"

#include <array>
#include <cstdio>
#include <span>

namespace disview {
namespace {

// Operand kinds of the tables.
enum Kind : uint8_t {
    kNone = 0,
    kMem = 1,       // [m]
    kAccMem = 2,    // A,[m]
    kMemAcc = 3,    // [m],A
    kAccImm = 4,    // A,x
    kMemBit = 5,    // [m].b
    kAddr = 6,      // a
    kWdt = 7,
    kWdt2 = 8,
    kLMem = 9,
    kLAccMem = 10,
    kLMemAcc = 11,
    kLMemBit = 12,
};

struct Row {
    const char* mnemonic;
    Kind kind;
    uint16_t pattern;
};

struct Masks {
    uint32_t memory, immediate, address, bit;
};

// The 12-bit core; the 13-bit core uses the same rows with wider memory and address fields.
constexpr Row kRows12[] = {
    {"ADD", kAccMem, 0x00C0},  {"ADDM", kAccMem, 0x00E0},  {"ADD", kAccImm, 0x02C0},
    {"ADC", kAccMem, 0x04C0},  {"ADCM", kAccMem, 0x04E0},  {"SUB", kAccMem, 0x0080},
    {"SUBM", kAccMem, 0x00A0}, {"SUB", kAccImm, 0x0280},  {"SBC", kAccMem, 0x0480},
    {"SBCM", kAccMem, 0x04A0}, {"DAA", kMem, 0x07A0},     {"AND", kAccMem, 0x0180},
    {"ANDM", kAccMem, 0x01A0}, {"AND", kAccImm, 0x0380},  {"OR", kAccMem, 0x0140},
    {"ORM", kAccMem, 0x0160},  {"OR", kAccImm, 0x0340},   {"XOR", kAccMem, 0x0100},
    {"XORM", kAccMem, 0x0120}, {"XOR", kAccImm, 0x0300},  {"CPL", kMem, 0x0060},
    {"CPLA", kMem, 0x0040},    {"INC", kMem, 0x0520},     {"INCA", kMem, 0x0500},
    {"DEC", kMem, 0x0560},     {"DECA", kMem, 0x0540},    {"RR", kMem, 0x0660},
    {"RRA", kMem, 0x0640},     {"RL", kMem, 0x0620},      {"RLA", kMem, 0x0600},
    {"RRC", kMem, 0x06E0},     {"RRCA", kMem, 0x06C0},    {"RLC", kMem, 0x06A0},
    {"RLCA", kMem, 0x0680},    {"MOV", kAccMem, 0x01C0},  {"MOV", kMemAcc, 0x0020},
    {"MOV", kAccImm, 0x03C0},  {"CLR", kMemBit, 0x0D00},  {"SET", kMemBit, 0x0C00},
    {"JMP", kAddr, 0x0A00},    {"CALL", kAddr, 0x0800},   {"SWAP", kMem, 0x0460},
    {"SWAPA", kMem, 0x0440},   {"SET", kMem, 0x07E0},     {"CLR", kMem, 0x07C0},
    {"SZ", kMem, 0x0420},      {"SZA", kMem, 0x0400},     {"SZ", kMemBit, 0x0F00},
    {"SNZ", kMemBit, 0x0E00},  {"SIZ", kMem, 0x05A0},     {"SIZA", kMem, 0x0580},
    {"SDZ", kMem, 0x05E0},     {"SDZA", kMem, 0x05C0},    {"RET", kNone, 0x0003},
    {"RET", kAccImm, 0x0240},  {"RETI", kNone, 0x0004},   {"TABRDC", kMem, 0x0740},
    {"TABRDL", kMem, 0x0760},  {"HALT", kNone, 0x0002},   {"CLR", kWdt, 0x0001},
    {"CLR", kWdt2, 0x0005},    {"NOP", kNone, 0x0000},
};
static_assert(std::size(kRows12) == 62);

constexpr Row kRows16[] = {
    {"ADD", kAccMem, 0x0300},   {"ADDM", kAccMem, 0x0380},  {"ADD", kAccImm, 0x0B00},
    {"ADC", kAccMem, 0x1300},   {"ADCM", kAccMem, 0x1380},  {"SUB", kAccMem, 0x0200},
    {"SUBM", kAccMem, 0x0280},  {"SUB", kAccImm, 0x0A00},   {"SBC", kAccMem, 0x1200},
    {"SBCM", kAccMem, 0x1280},  {"DAA", kMem, 0x1E80},      {"AND", kAccMem, 0x0600},
    {"ANDM", kAccMem, 0x0680},  {"AND", kAccImm, 0x0E00},   {"OR", kAccMem, 0x0500},
    {"ORM", kAccMem, 0x0580},   {"OR", kAccImm, 0x0D00},    {"XOR", kAccMem, 0x0400},
    {"XORM", kAccMem, 0x0480},  {"XOR", kAccImm, 0x0C00},   {"CPL", kMem, 0x0180},
    {"CPLA", kMem, 0x0100},     {"INC", kMem, 0x1480},      {"INCA", kMem, 0x1400},
    {"DEC", kMem, 0x1580},      {"DECA", kMem, 0x1500},     {"RR", kMem, 0x1980},
    {"RRA", kMem, 0x1900},      {"RL", kMem, 0x1880},       {"RLA", kMem, 0x1800},
    {"RRC", kMem, 0x1B80},      {"RRCA", kMem, 0x1B00},     {"RLC", kMem, 0x1A80},
    {"RLCA", kMem, 0x1A00},     {"MOV", kAccMem, 0x0700},   {"MOV", kMemAcc, 0x0080},
    {"MOV", kAccImm, 0x0F00},   {"CLR", kMemBit, 0x3400},   {"SET", kMemBit, 0x3000},
    {"JMP", kAddr, 0x2800},     {"CALL", kAddr, 0x2000},    {"SWAP", kMem, 0x1180},
    {"SWAPA", kMem, 0x1100},    {"SET", kMem, 0x1F80},      {"CLR", kMem, 0x1F00},
    {"SZ", kMem, 0x1080},       {"SZA", kMem, 0x1000},      {"SZ", kMemBit, 0x3C00},
    {"SNZ", kMemBit, 0x3800},   {"SIZ", kMem, 0x1680},      {"SIZA", kMem, 0x1600},
    {"SDZ", kMem, 0x1780},      {"SDZA", kMem, 0x1700},     {"RET", kNone, 0x0003},
    {"RET", kAccImm, 0x0900},   {"RETI", kNone, 0x0004},    {"TABRDC", kMem, 0x1D00},
    {"TABRDL", kMem, 0x1D80},   {"HALT", kNone, 0x0002},    {"CLR", kWdt, 0x0001},
    {"CLR", kWdt2, 0x0005},     {"NOP", kNone, 0x0000},     {"ITABRDL", kMem, 0x1C80},
    {"ITABRDC", kMem, 0x1C00},  {"SNZ", kMem, 0x1E00},      {"SBC", kAccImm, 0x0800},
};
static_assert(std::size(kRows16) == 66);

struct LongRow {
    const char* mnemonic;
    Kind kind;
    uint32_t pattern;
};

constexpr LongRow kLongRows[] = {
    {"LADD", kLAccMem, 0x8300},   {"LADDM", kLAccMem, 0x8380},  {"LADC", kLAccMem, 0x9300},
    {"LADCM", kLAccMem, 0x9380},  {"LSUB", kLAccMem, 0x8200},   {"LSUBM", kLAccMem, 0x8280},
    {"LSBC", kLAccMem, 0x9200},   {"LSBCM", kLAccMem, 0x9280},  {"LAND", kLAccMem, 0x8600},
    {"LANDM", kLAccMem, 0x8680},  {"LOR", kLAccMem, 0x8500},    {"LORM", kLAccMem, 0x8580},
    {"LXOR", kLAccMem, 0x8400},   {"LXORM", kLAccMem, 0x8480},  {"LCPL", kLMem, 0x8180},
    {"LCPLA", kLMem, 0x8100},     {"LINC", kLMem, 0x9480},      {"LINCA", kLMem, 0x9400},
    {"LDEC", kLMem, 0x9580},      {"LDECA", kLMem, 0x9500},     {"LRR", kLMem, 0x9980},
    {"LRRA", kLMem, 0x9900},      {"LRRC", kLMem, 0x9B80},      {"LRRCA", kLMem, 0x9B00},
    {"LRL", kLMem, 0x9880},       {"LRLA", kLMem, 0x9800},      {"LRLC", kLMem, 0x9A80},
    {"LRLCA", kLMem, 0x9A00},     {"LMOV", kLAccMem, 0x8700},   {"LCLR", kLMemBit, 0xB400},
    {"LSET", kLMemBit, 0xB000},   {"LSZ", kLMem, 0x9080},       {"LSZA", kLMem, 0x9000},
    {"LSZ", kLMemBit, 0xBC00},    {"LSNZ", kLMemBit, 0xB800},   {"LSIZ", kLMem, 0x9680},
    {"LSIZA", kLMem, 0x9600},     {"LSDZ", kLMem, 0x9780},      {"LSDZA", kLMem, 0x9700},
    {"LCLR", kLMem, 0x9F00},      {"LSET", kLMem, 0x9F80},      {"LSWAP", kLMem, 0x9180},
    {"LSWAPA", kLMem, 0x9100},    {"LTABRDC", kLMem, 0x9D00},   {"LTABRDL", kLMem, 0x9D80},
    {"LITABRDC", kLMem, 0x9C00},  {"LITABRDL", kLMem, 0x9C80},  {"LMOV", kLMemAcc, 0x8080},
    {"LDAA", kLMem, 0x9E80},      {"LSNZ", kLMem, 0x9E00},
};
static_assert(std::size(kLongRows) == 50);

constexpr uint32_t kLongOperandMask = 0x00FF407F;
constexpr uint32_t kLongBitMask = 0x00000380;
constexpr uint32_t kBranchMask = 0x0000C7FF;

// The masked bits of a value packed towards bit 0, lowest mask bit first.
uint32_t Pack(uint32_t value, uint32_t mask) {
    uint32_t out = 0;
    int n = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (value & (1u << bit)) out |= 1u << n;
        ++n;
    }
    return out;
}

// Lower-case hexadecimal with a leading "0" when the first digit is a letter, then "H".
std::string Hex(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(value & 0xFFFF));
    std::string s = buf;
    if (s[0] >= 'a') s.insert(0, "0");
    return s + "H";
}

uint32_t OperandMask(Kind kind, const Masks& m) {
    switch (kind) {
    case kMem: case kAccMem: case kMemAcc: case kMemBit: return m.memory;
    case kAccImm: return m.immediate;
    case kAddr: return m.address;
    default: return 0;
    }
}

std::string OperandText(Kind kind, uint32_t field, uint32_t bit) {
    switch (kind) {
    case kMem: case kLMem: return "[" + Hex(field) + "]";
    case kAccMem: case kLAccMem: return "A,[" + Hex(field) + "]";
    case kMemAcc: case kLMemAcc: return "[" + Hex(field) + "],A";
    case kAccImm: return "A," + Hex(field);
    case kMemBit: case kLMemBit: return "[" + Hex(field) + "]." + std::to_string(bit);
    case kAddr: return Hex(field);
    case kWdt: return "WDT";
    case kWdt2: return "WDT2";
    default: return {};
    }
}

void DecodeWith(std::span<const Row> rows, const Masks& m, uint16_t word, std::string& mnemonic,
                std::string& operand) {
    for (const Row& r : rows) {
        uint32_t field = OperandMask(r.kind, m);
        uint32_t bit = r.kind == kMemBit ? m.bit : 0;
        if ((word & ~(field | bit) & 0xFFFF) != r.pattern) continue;
        mnemonic = r.mnemonic;
        operand = OperandText(r.kind, Pack(word, field), Pack(word, bit));
        return;
    }
    mnemonic = "DW";
    operand = Hex(word);
}

} // namespace

bool DecodeLongInstruction(uint32_t value, std::string& mnemonic, std::string& operand) {
    if ((value & 0xFF000000u) != 0 || !(value & 0x8000)) return false;
    for (uint32_t branch : {0x2800u, 0x2000u})
        if ((value & ~kBranchMask) == branch) return false;
    for (const LongRow& r : kLongRows) {
        uint32_t bit = r.kind == kLMemBit ? kLongBitMask : 0;
        if ((value & ~(kLongOperandMask | bit)) != r.pattern) continue;
        mnemonic = r.mnemonic;
        operand = OperandText(r.kind, Pack(value, kLongOperandMask), Pack(value, bit));
        return true;
    }
    return false;
}

void DecodeInstructionWord(int wordWidth, uint16_t word, std::string& mnemonic, std::string& operand) {
    static constexpr Masks k12{0x001F, 0x000F, 0x01FF, 0x00E0};
    static constexpr Masks k13{0x101F, 0x000F, 0x11FF, 0x00E0};
    static constexpr Masks k16{0x407F, 0x00FF, 0xC7FF, 0x0380};
    if (wordWidth == 12) DecodeWith(kRows12, k12, word, mnemonic, operand);
    else if (wordWidth == 13) DecodeWith(kRows12, k13, word, mnemonic, operand);
    else DecodeWith(kRows16, k16, word, mnemonic, operand);
}

int DecodeInstructionAt(int wordWidth, uint16_t first, uint16_t second, std::string& mnemonic,
                        std::string& operand) {
    if (DecodeLongInstruction(uint32_t(second) << 16 | first, mnemonic, operand)) return 2;
    DecodeInstructionWord(wordWidth, first, mnemonic, operand);
    return 1;
}

} // namespace disview
