// What the simulator core knows of one chip, read from its chip format file (memory, special
// registers, instruction forms with their operand fields) and its configuration file (stack depth,
// LCD memory, clocks per instruction cycle). Nothing chip-specific is built in: a chip of the same
// core runs from its files alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simcore {

// One group of an operand's bits: value bits from `source` (mask wide) sit in code word `word`
// from bit `dest`.
struct OperandField {
    uint8_t word = 0;
    uint8_t source = 0;
    uint8_t dest = 0;
    uint16_t mask = 0;
};

// Operand classes of the format file: what an operand value means.
enum class OperandClass : uint8_t {
    Address = 1,    // program address
    Immediate = 3,  // immediate (also a whole code word)
    Bit = 5,        // data address * 8 + bit
    Data = 7,       // data address
};

struct OperandSpec {
    OperandClass cls = OperandClass::Immediate;
    std::vector<OperandField> fields;
};

// One instruction form of the %mnemonic section.
struct InstructionForm {
    std::string mnemonic;  // upper case, as in the file
    std::string shape;     // the operand text by kind: "A,m", "A,x", "m,A", "m", "m.b", "a", "WDT", ""
    uint8_t words = 1;
    uint16_t templ[2] = {0, 0};
    uint16_t fixed[2] = {0, 0};
    std::vector<OperandSpec> operands;  // in the order they stand in the text
};

struct DataRange {
    uint16_t start = 0;  // bank * 256 + offset
    uint16_t end = 0;
    bool lcd = false;    // the LCD memory (a "Special" range)
};

struct SpecialRegister {
    std::string name;
    uint16_t address = 0;
    uint8_t bits = 0xFF;  // implemented bits
};

// An EV chip of the chip's emulator: socket 0 is the core, sockets 1-4 the I/O boards 0-3.
struct EvChip {
    uint8_t socket = 0, id = 0, version = 0;
};

struct ChipModel {
    std::string name;
    uint32_t romWords = 0;
    uint32_t romBanks = 1;
    bool extended = false;  // two-word instructions and 16-bit memory pointers
    uint16_t firstGeneral = 0;  // first general data address of bank 0; offsets below are registers
    uint32_t dataBanks = 1;
    std::vector<DataRange> ram;
    std::vector<SpecialRegister> registers;
    std::vector<InstructionForm> forms;
    uint32_t stackDepth = 1;
    uint32_t highestVector = 0;
    uint32_t clocksPerCycle = 4;
    std::vector<EvChip> evChips;

    const SpecialRegister* Register(std::string_view name) const;
    // Address of a register, or -1 when the chip has none of that name.
    int32_t Address(std::string_view name) const;
};

// Reads the chip from the texts of its format file and (plain) configuration file. On failure
// returns nullopt and puts the reason in *error.
std::optional<ChipModel> ParseChip(std::string_view name, std::string_view fmtText, std::string_view cfgPlainText,
                                   std::string* error);

// Finds and reads the chip's files along QXCFG and then in `fallbackDir` (the "chips" folder
// beside the engine). On failure nullopt with the reason in *error.
std::optional<ChipModel> LoadChip(std::string_view name, const std::string& fallbackDir, std::string* error);

} // namespace simcore
