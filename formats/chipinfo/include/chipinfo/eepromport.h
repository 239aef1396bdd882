// The chip's data EEPROM as the emulator and the IDE's data editor reach it.
#pragma once

#include <cstdint>

namespace chipinfo {

class CChipInfo;

// The EEDP words name the address, data and control registers and the address-high register
// (0: none); a serial EEPROM (no EEDP line) has its lines on the port register that the first
// word names (EEDS). EEDPEV names the emulator board, the offset of its emulation-enable byte and
// the bit in it.
struct EepromPort {
    bool serial = true;
    uint16_t address = 0, data = 0, control = 0, addressHigh = 0;
    uint16_t port = 0;
    uint16_t board = 0, optionOffset = 0, bitNumber = 0;
    uint32_t start = 0;    // the first EEPROM address (second EEDATA value)
    uint16_t mtpType = 0;  // the serial EEPROM's type: 7 a 93C56, 6 a 93C46 (third EEDATA value)
};

EepromPort GetEepromPort(const CChipInfo& chip);

} // namespace chipinfo
