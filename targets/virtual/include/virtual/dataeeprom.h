// The data EEPROM an emulator puts beside the emulated chip: the program and the debugger reach an
// internal EEPROM through the chip's address, data and control registers, a serial one through
// the lines of a port register, as on the real chip.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simcore {
class Core;
}

namespace virt {

struct EepromLayout {
    uint32_t size = 0;
    // A serial Microwire EEPROM in 8-bit organisation (a 93C56 when `c56`, else a 93C46) on the
    // port register `port`: chip select 0x10, clock 0x20 and data in 0x40 written, data out read
    // as bit 7.
    bool serial = false, c56 = false;
    uint16_t port = 0;
    uint16_t address = 0, data = 0, control = 0, addressHigh = 0;  // addressHigh 0: none
    // Where the classic ICE's board keeps the emulation-enable bit: board, byte offset, bit.
    uint16_t board = 0, optionOffset = 0, bitNumber = 0;
};

// The data EEPROM of the chip `name` (found along QXCFG, then in `chipDir`); nullopt when the chip
// has none, or a serial one of an unknown type.
std::optional<EepromLayout> ChipEeprom(std::string_view name, const std::string& chipDir);

// Control register: bit 0 read strobe, 1 read enable, 2 write strobe, 3 write enable. A strobe
// with its enable set is carried out at once and reads 0 after; without its enable, or while the
// board does not emulate the EEPROM, it stays set.
class DataEeprom {
public:
    explicit DataEeprom(const EepromLayout& layout) : layout_(layout), cells_(layout.size, 0xFF) {}
    // Wires the EEPROM to the core; `enabled` (none: always) says whether it answers now.
    void Attach(simcore::Core& core, std::function<bool()> enabled = {});
    // A serial EEPROM driven on a port of its own (not the chip's register): the lines written,
    // and what the port then reads (data out as bit 7).
    uint8_t Lines(uint8_t value);
    std::vector<uint8_t>& cells() { return cells_; }
    const EepromLayout& layout() const { return layout_; }

private:
    void Written(simcore::Core& core, uint8_t value);
    void PortWritten(simcore::Core& core, uint8_t value);
    void Clock(bool in);

    EepromLayout layout_;
    std::vector<uint8_t> cells_;
    std::function<bool()> enabled_;
    // The serial EEPROM's frame: the bits clocked in since chip select rose, the cell being read
    // out and the next bit of it, and whether writes are enabled.
    uint8_t lines_ = 0;
    std::string frame_;
    bool reading_ = false, out_ = true, writable_ = false;
    uint32_t readAddress_ = 0;
    int outBit_ = 0;
};

} // namespace virt
