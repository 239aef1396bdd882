// Fix-ups and module finishing: the value a fix-up stands for, its bit fields ORed into the code
// words through the reference module's fix-up methods, the final addresses and global numbers of
// line and debug-symbol entries, the bank fix-ups, the placing of data pieces into the program
// image and the EEPROM image.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "state.h"

namespace binder {

// The value V of a fix-up through a method (marks the fix-up applied). Out of the ROM: fatal 1025.
uint32_t FixupValue(LinkState& ls, Fixup& fixup, const FixupMethod& method);
// The bank number for extraction kind 7 (method class 3 only, else fatal 1060).
uint32_t BankValue(LinkState& ls, const FixupMethod& method, const Section& target);
// The bits of one field: ((mask << source) & v) moved from the source to the destination bit.
uint16_t FieldBits(const FixupBitField& field, uint32_t v);
// Writes every bit field of the fix-up's methods into the piece's bytes.
void ApplyFixup(LinkState& ls, const Module& module, DataPiece& piece, Fixup& fixup);
// Per module: pieces' banks, their fix-ups, line and debug-symbol entries, blocks, bank fix-ups.
void FinishModules(LinkState& ls);
// The piece's bytes go to the program image at offset + bytes per word x bank x 8192 + start.
void PlacePiece(LinkState& ls, DataPiece& piece);

// The EEPROM image of `size` bytes and its 16-bit sum (size + 2 bytes); nullopt when there is no
// EEPROM data. Each EEPROM section lies after the ones before it, each piece at its own offset in
// its section (fatal 1069 beyond the size).
std::optional<std::vector<uint8_t>> BuildEepromImage(LinkState& ls, uint32_t size, bool* copied);

} // namespace binder
