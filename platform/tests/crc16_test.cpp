#include "platform/crc16.h"

#include <gtest/gtest.h>

#include <string>

using plat::Crc16;
using plat::Crc16Bits;

namespace {

uint16_t Of(const std::string& s, uint16_t start) {
    return Crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size(), start);
}

}  // namespace

// The published check values of the XMODEM (start 0) and CCITT-FALSE (start 0xFFFF) forms.
TEST(Crc16, KnownValues) {
    struct Case {
        std::string bytes;
        uint16_t start, crc;
    };
    const Case cases[] = {
        {"123456789", 0x0000, 0x31C3},
        {"123456789", 0xFFFF, 0x29B1},
        {"abc", 0x0000, 0x9DD6},
        {"abc", 0xFFFF, 0x514A},
        {"A", 0x0000, 0x58E5},
        {"A", 0xFFFF, 0xB915},
        {std::string(1, '\x01'), 0x0000, 0x1021},
        {std::string(1, '\xFF'), 0x0000, 0x1EF0},
        {std::string(4, '\0'), 0x0000, 0x0000},
        {std::string(2, '\xFF'), 0xFFFF, 0x0000},
        {"", 0x1234, 0x1234},
    };
    for (const Case& c : cases) EXPECT_EQ(Of(c.bytes, c.start), c.crc) << '"' << c.bytes << "\" from " << c.start;
    EXPECT_EQ(Crc16(nullptr, 5, 0x4321), 0x4321);
}

// A run in stages equals one run over the whole; bit by bit over whole bytes equals the byte form.
TEST(Crc16, StagesAndBits) {
    EXPECT_EQ(Of("56789", Of("1234", 0)), 0x31C3);
    const std::string text = "123456789";
    uint16_t bitwise = 0xFFFF;
    for (unsigned char c : text) bitwise = Crc16Bits(bitwise, c, 8);
    EXPECT_EQ(bitwise, 0x29B1);
    // Bits beyond the count are not fed; a 56-bit field is its seven bytes.
    EXPECT_EQ(Crc16Bits(0, 0xFF31, 8), Of("1", 0));
    EXPECT_EQ(Crc16Bits(0, 0x31323334353637ull, 56), Of("1234567", 0));
    EXPECT_EQ(Crc16Bits(0x1234, 0, 0), 0x1234);
    EXPECT_EQ(Crc16Bits(0, 1, 1), 0x1021);
    EXPECT_EQ(Crc16Bits(0, ~0ull, 64), Of(std::string(8, '\xFF'), 0));
}
