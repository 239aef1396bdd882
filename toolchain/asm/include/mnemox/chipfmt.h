// The chip format file (<chip>.fmt): memory layout, registers, operand descriptors and instruction
// forms of one chip, loaded once before the first pass.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mnemox/names.h"

namespace mnemox {

struct RamRange {
    uint16_t start = 0;
    uint16_t end = 0;  // bank in the high byte
    uint8_t attr = 0;  // bit 7: "special"
};

struct MachineDesc {
    uint16_t codeUnit = 0;   // 1 program words, 0 bytes
    uint32_t romStart = 0;
    uint32_t romEnd = 0;
    uint32_t romBanks = 0;   // 8192-word banks: romEnd / 8192 rounded up
    uint16_t wordMask = 0;   // the code word mask (third rom value)
    uint16_t rom4 = 0;       // fourth rom value
    std::vector<RamRange> ram;
    uint32_t ramBanks = 0;
    uint8_t version = 0;
    std::string date;
};

struct BitField {
    uint32_t index = 0;  // code word 0..3
    uint32_t source = 0;
    uint32_t dest = 0;
    uint32_t mask = 0;
    // Made at load: the bits taken from the value (mask << source) and the shift that moves them
    // to dest (one of the two is 0).
    uint32_t sourceMask = 0;
    uint8_t left = 0;
    uint8_t right = 0;
};

struct OperandDesc {
    uint32_t cls = 0;
    uint32_t min = 0;
    uint32_t max = 0;
    std::vector<BitField> fields;
    uint32_t checkMask = ~uint32_t{0};  // the bits of a value checked against min and max (made at load)
};

inline constexpr size_t kOperandSlots = 36;
inline constexpr size_t kMaxPatternItems = 20;
inline constexpr size_t kMaxOperandGroups = 20;

// Pattern item kinds besides the punctuation token codes.
inline constexpr uint8_t kItemWord = 1;
inline constexpr uint8_t kItemNumber = 2;
inline constexpr uint8_t kItemOperand = 42;

struct PatternItem {
    uint8_t kind = 0;
    uint8_t term = 0;            // an operand's end: the token kind of the item after it (made at load)
    uint8_t cls = 0;             // an operand's class, 0 for one the encoder has none for (made at load)
    uint32_t value = 0;          // number, operand id
    NameEntry* entry = nullptr;  // fixed word
};

struct Form {
    Form* next = nullptr;
    NameEntry* mnemonic = nullptr;  // the mnemonic whose list holds the form
    uint8_t words = 0;  // 1..4
    std::array<uint16_t, 4> templ{};
    std::array<uint16_t, 4> fixedMask{};
    std::vector<PatternItem> items;
};

struct ChipFormat {
    MachineDesc machine;
    std::array<std::optional<OperandDesc>, kOperandSlots> operands;
    std::deque<Form> forms;          // storage; each mnemonic heads its own list
    NameEntry* callMnemonic = nullptr;
    bool loaded = false;
};

enum class ChipLoadResult {
    Ok,
    Bad,          // a grammar fault (A4007)
    ScanFailure,  // a character the scanner cannot take (A4008); cannot happen with our scanner
};

// Reads the file's text with the suite's chip format reader into the tables, entering registers
// and mnemonics into the name store. On Bad the tables may be partly filled (the run ends).
ChipLoadResult LoadChipFormat(std::string_view text, NameStore& names, ChipFormat& out);

} // namespace mnemox
