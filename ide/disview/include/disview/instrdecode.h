// The IDE's own decoder of single program words, for the program pane: built-in tables of the
// three cores (12-bit, 13-bit and 14- to 16-bit program words) and the extended core's long
// two-word instructions. It needs no chip file; the listing of the disassembly pane comes from
// the chip format file instead (dasm.h).
#pragma once

#include <cstdint>
#include <string>

namespace disview {

// The two words at an address as one value, the first word in the low half. True when the value
// is a long instruction; then its mnemonic and operand text.
bool DecodeLongInstruction(uint32_t value, std::string& mnemonic, std::string& operand);

// One word by the chip's program word width (12, 13, anything else: the 14- to 16-bit core).
// A word that no row takes reads "DW" with the word.
void DecodeInstructionWord(int wordWidth, uint16_t word, std::string& mnemonic, std::string& operand);

// The instruction at an address as the program pane shows it: the long form of the two words when
// they are one (the result is then 2), else the first word alone (1).
int DecodeInstructionAt(int wordWidth, uint16_t first, uint16_t second, std::string& mnemonic,
                        std::string& operand);

} // namespace disview
