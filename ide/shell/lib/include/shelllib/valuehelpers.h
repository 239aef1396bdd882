// Small helpers of the debugger's break texts and watch list: 16-bit numbers in binary digits,
// character-class tests over a text, the data pointer stored in the target's data memory, and
// the bit position where a bit field starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace shell {

// The value of the binary digits the text begins with; at most 16 significant digits are taken
// (leading zeros do not count), and the first other character ends the text.
int BinaryTextToValue(std::string_view text);
// The digits from the highest set bit down ("0" for 0), in one buffer shared by every call: use
// or copy the text before the next call.
const char* ValueToBinaryText(uint16_t value);

// True when the predicate holds for every character up to the end (or a zero character) of the
// text; true for an empty text.
bool AllCharsMatch(std::string_view text, int (*predicate)(int));
int IsDecimalDigit(int c);
int IsHexDigit(int c);
int IsIdentifierChar(int c);  // a letter, a digit or '_'

// What reading a data pointer asks of the debug target.
class TargetDataMemory {
public:
    virtual ~TargetDataMemory() = default;
    // 1 when the address lies in a RAM bank of the chip or names a register.
    virtual int IsValidRamAddress(uint16_t address) = 0;
    // The size of a data pointer of the current chip and compiler, 1 or 2.
    virtual int GetPointerSize() = 0;
    // Copies `count` bytes of data memory from the address.
    virtual int ReadRamBlock(uint16_t address, uint8_t* buffer, int count) = 0;
};

// The pointer stored at the address in *slot (low byte first); 0, without touching the target,
// when the address is no RAM.
uint16_t ReadTargetPointer(const uint16_t* slot, TargetDataMemory& target);

// The position of the lowest set bit; -1 for 0.
int LowestSetBit64(uint64_t x);

} // namespace shell
