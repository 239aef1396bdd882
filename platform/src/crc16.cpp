/*
 * Computes a 16-bit CRC, highest bit first: bit by bit for a single value, and through a table
 * built from that bitwise form for byte buffers.
 */
#include "platform/crc16.h"

#include <array>

namespace plat {

namespace {

constexpr uint16_t kPoly = 0x1021;

std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) t[i] = Crc16Bits(0, i, 8);
    return t;
}

}  // namespace

uint16_t Crc16Bits(uint16_t crc, uint64_t value, uint32_t bits) {
    // Counts above 64 are taken as 64; 0 returns crc unchanged.
    for (uint32_t i = bits < 64 ? bits : 64; i-- > 0;) {
        const bool in = (value >> i) & 1;
        const bool top = crc & 0x8000;
        crc = uint16_t(crc << 1);
        if (in != top) crc ^= kPoly;
    }
    return crc;
}

uint16_t Crc16(const uint8_t* data, size_t length, uint16_t start) {
    static const std::array<uint16_t, 256> table = MakeTable();
    uint16_t crc = start;
    // Null data returns start; passing an earlier result as start continues it.
    for (size_t i = 0; data && i < length; ++i) crc = uint16_t(table[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

}  // namespace plat
