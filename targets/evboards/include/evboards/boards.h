// The classic ICE's I/O EV boards as their tests and the virtual ICE know them: which bits of a
// board's 128-byte register window exist (mask tables), the option images loaded before its port
// tests, and the chip ports wired for the loop-back tests with the window bytes that route them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace evboards {

// c bytes from window offset o must equal a test pattern in the bits that are 1 in m.
struct MaskEntry {
    uint8_t offset, count, mask;
};

// A chip port under test: its data address and the window offset whose next byte routes it
// (bits 7..6: 10 output, 01 input).
struct Port {
    uint8_t address, control;
};

struct PortPair {
    uint8_t out, in;  // indices into the board's ports
};

// One board's data. Images are full-length: bytes not given are 0.
struct Board {
    uint8_t type = 0, version = 0;
    std::vector<MaskEntry> masks;            // the mask test's table (page 0)
    std::vector<MaskEntry> masksPage1;       // a second window page's table, when the board has one
    std::vector<uint8_t> resourceImage;      // Write_rsc_option
    std::vector<uint8_t> ioImage;            // Write_io_option
    std::vector<Port> ports;                 // in test order
    std::vector<uint8_t> routingEntries;     // control offsets cleared when the routing is reset
    std::vector<PortPair> pairs;             // loop-back pairs, output to input
    // The RAM an LCD board brings into the data space.
    struct {
        uint16_t start = 0, length = 0;
    } ram;
};

// The "o:c/m o:c/m ..." notation of a mask table (offsets and counts decimal, masks hexadecimal).
std::vector<MaskEntry> ParseMasks(std::string_view text);
// "p:v p:v ..." (decimal positions, hexadecimal values) over `length` zero bytes.
std::vector<uint8_t> ParseImage(std::string_view text, size_t length);

// The board of a type and version; nullptr for one not described here. Boards that share their
// data (0x03 versions 0 and 1) each answer.
const Board* FindBoard(uint8_t type, uint8_t version);

// The window bits a board implements: the union of its mask tables (all bits for a board not
// described, and none for the identity bytes 0 and 1, which are the board's own).
std::vector<uint8_t> ImplementedBits(uint8_t type, uint8_t version);

// The second mask table of the 0x42 board's I/O option test (the window of slot 2) and its image.
const std::vector<MaskEntry>& SlotTwoMasks();
const std::vector<uint8_t>& SlotTwoImage();
// The window bits of the 0x42 board's second half, which sits in slot 2: the second table's and
// the three bytes its option test checks at the end (124 and 125 whole, 126 without bit 7).
std::vector<uint8_t> SlotTwoBits();

// The serial EEPROM board (type 0x4F): its port, and its option images.
inline constexpr uint16_t kEepromPort = 0x140;

} // namespace evboards
