/*
 * Small conversions between numbers and binary text, character class tests, and the reading of a
 * one- or two-byte pointer from target memory.
 */
#include "shelllib/valuehelpers.h"

#include <bit>

namespace shell {

int BinaryTextToValue(std::string_view text) {
    int value = 0;
    for (char c : text) {
        // Stopping once bit 15 is set keeps the result within 16 bits: after a leading 1, a
        // seventeenth digit is ignored.
        if (c == '\0' || (value & 0x8000)) break;
        if (c == '0') value = value * 2;
        else if (c == '1') value = value * 2 + 1;
        else break;
    }
    return value;
}

const char* ValueToBinaryText(uint16_t value) {
    // The buffer is shared by all calls, so a result must be used or copied before the next call.
    static char buffer[17];
    int at = 0;
    // Leading zeros are skipped while at is 0: 5 becomes "101".
    for (int bit = 15; bit >= 0; --bit)
        if (at > 0 || (value >> bit & 1)) buffer[at++] = (value >> bit & 1) ? '1' : '0';
    if (at == 0) buffer[at++] = '0';
    buffer[at] = '\0';
    return buffer;
}

// An empty text matches.
bool AllCharsMatch(std::string_view text, int (*predicate)(int)) {
    for (char c : text) {
        if (c == '\0') break;
        if (!predicate(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

int IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }
int IsHexDigit(int c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int IsIdentifierChar(int c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

uint16_t ReadTargetPointer(const uint16_t* slot, TargetDataMemory& target) {
    const uint16_t a = *slot;
    if (!target.IsValidRamAddress(a)) return 0;
    // Pointers are one or two bytes; any other answer reads no more than two.
    const int n = target.GetPointerSize() == 1 ? 1 : 2;
    uint8_t bytes[2] = {0, 0};
    target.ReadRamBlock(a, bytes, n);
    // The low byte comes first: 0x34, 0x12 gives 0x1234.
    return static_cast<uint16_t>(bytes[0] | (n == 2 ? bytes[1] << 8 : 0));
}

int LowestSetBit64(uint64_t x) { return x == 0 ? -1 : std::countr_zero(x); }

} // namespace shell
