// The adapter's USB bridge with a target's boot code on its I2C or SPI port, attached as the HID
// device of the bridge's ids: it takes the bridge's commands as 8-byte feature reports (port
// mode, I2C and SPI set-up, the stop-write bit, target power, writes and reads of the port) with
// their data in 64-byte reports, and moves the bytes to and from a virtual target in bridge mode
// (SPI full duplex: a write clocks out what the target had ready). Commands it does not know, or
// out of order, are refused and noted.
#pragma once

#include <cstdint>
#include <memory>

#include "virtual/iaptarget.h"

namespace virt {

// The bridge's command codes.
enum BridgeCommand : uint8_t {
    kBridgeMode = 0x50,      // communication mode (0 I2C, 1 SPI), port mode
    kBridgeIic = 0x51,       // enable, mode, data rate, 0, address (2 bytes), delay
    kBridgeSpi = 0x52,       // enable, mode, data rate, order, 0, delay, chip select
    kBridgePower = 0x53,     // power mode, power level
    kBridgeWrite = 0x54,     // length (2 bytes); the bytes follow in data reports
    kBridgeRead = 0x55,      // length (2 bytes); the bytes come in data reports
    kBridgeStopWrite = 0x56, // stop-write bit
};

// Attaches a bridge for those ids whose port holds `target` (made with Options::bridge).
void AttachIapBridge(uint16_t vendorId, uint16_t productId, std::shared_ptr<IapTarget> target);
// QXVIAP=<chip>: a bridge with a target of page size `pageWords`, boot code `bootWords` and
// program memory `words` (0 keeps the default) for those ids; QXVIAP_FAULT as on the serial line.
// False without QXVIAP.
bool AttachIapBridgeFromEnvironment(uint16_t vendorId, uint16_t productId, uint32_t pageWords, uint32_t bootWords,
                                    uint32_t words);

} // namespace virt
