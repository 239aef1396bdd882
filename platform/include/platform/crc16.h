// The suite's one CRC-16: polynomial 0x1021, most significant bit first, neither reflected nor
// inverted. From 0 it is the XMODEM value, from 0xFFFF the CCITT-FALSE one. Program files' verify
// codes, the option digest and the writers' checks all use it, so they agree by construction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Runs the CRC on from `start` over the bytes (a table built on first use).
uint16_t Crc16(const uint8_t* data, size_t length, uint16_t start);
// Runs it on from `crc` over the low `bits` bits of `value` (at most 64), most significant first:
// for fields that are not whole bytes; over whole bytes it equals Crc16.
uint16_t Crc16Bits(uint16_t crc, uint64_t value, uint32_t bits);

}  // namespace plat
