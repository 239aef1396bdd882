// The data EEPROM an emulator puts beside the emulated chip: the program and the debugger reach it
// through the chip's address, data and control registers, as on the real chip.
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
    uint16_t address = 0, data = 0, control = 0, addressHigh = 0;  // addressHigh 0: none
    // Where the classic ICE's board keeps the emulation-enable bit: board, byte offset, bit.
    uint16_t board = 0, optionOffset = 0, bitNumber = 0;
};

// The internal data EEPROM of the chip `name` (found along QXCFG, then in `chipDir`); nullopt when
// the chip has none or its EEPROM is a serial one.
std::optional<EepromLayout> ChipEeprom(std::string_view name, const std::string& chipDir);

// Control register: bit 0 read strobe, 1 read enable, 2 write strobe, 3 write enable. A strobe
// with its enable set is carried out at once and reads 0 after; without its enable, or while the
// board does not emulate the EEPROM, it stays set.
class DataEeprom {
public:
    explicit DataEeprom(const EepromLayout& layout) : layout_(layout), cells_(layout.size, 0xFF) {}
    // Wires the EEPROM to the core; `enabled` (none: always) says whether it answers now.
    void Attach(simcore::Core& core, std::function<bool()> enabled = {});
    std::vector<uint8_t>& cells() { return cells_; }
    const EepromLayout& layout() const { return layout_; }

private:
    void Written(simcore::Core& core, uint8_t value);

    EepromLayout layout_;
    std::vector<uint8_t> cells_;
    std::function<bool()> enabled_;
};

} // namespace virt
