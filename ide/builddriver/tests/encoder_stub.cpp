// A stand-in for a chip's encoder module: every program word is XORed with 0x5A5A; a count of 0
// fails, as an encoder does for an image it cannot take.
#include <cstdint>

#include "platform/export.h"

BL_EXPORT int Encode_ProgramCode(uint16_t* words, int32_t count) {
    if (count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) words[i] ^= 0x5A5A;
    return 1;
}

// Its own inverse, as the chip's code reads it back.
BL_EXPORT int Decode_ProgramCode(uint16_t* words, int32_t count) { return Encode_ProgramCode(words, count); }
