// The built-in instruction word decoder: a fixed description of the core instruction set that
// turns a 16-bit program word back into assembly text, independent of the chip format file.
#pragma once

#include <cstdint>
#include <string>

namespace binder {

struct DecodedInstruction {
    std::string mnemonic;  // "DW" for a word that no entry matches
    std::string operand;
};

DecodedInstruction DecodeInstructionWord(uint16_t word);

// The decoder's hexadecimal text: lowercase digits without leading zeros, a "0" in front when the
// first digit is a letter.
std::string DecoderHex(uint32_t value);

} // namespace binder
