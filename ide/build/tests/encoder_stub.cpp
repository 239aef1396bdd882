// A stand-in for a chip's encoder module: every program word is XORed with 0x5A5A; a count of 0
// fails, as an encoder does for an image it cannot take.
#include <cstdint>

#include "platform/export.h"

BL_EXPORT int Encode_ProgramCode(uint16_t* words, int32_t count) {
    if (count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) words[i] ^= 0x5A5A;
    return 1;
}

// Its inverse, for the words read back from the chip or out of an encoded task file.
BL_EXPORT int Decode_ProgramCode(uint16_t* words, int32_t count) {
    if (count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) words[i] ^= 0x5A5A;
    return 1;
}
