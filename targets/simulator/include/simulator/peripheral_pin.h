// PeripheralPin: the pin record that the peripheral manager, its device plug-ins and the simulator
// engine share in memory. The simulator hands out the chip's ports as a contiguous array of it.
// The record never leaves the process, so its two links are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

class CPeripheralDevice;

struct PeripheralPin {
    char name[64];            // identity by which links are resolved (case ignored)
    char label[64];           // text shown when connecting
    uint8_t value;            // 0/1 for a device pin; a chip port's eight lines
    uint8_t usableBits;       // bits of value that may be linked to; 0: not in use
    uint8_t nextValue;        // computed in phase 0, committed in phase 1
    uint8_t reserved1;
    uint8_t reserved2[16];
    CPeripheralDevice* peerDevice;  // device that owns the linked pin, or null
    PeripheralPin* peerPin;   // the linked pin, or null
    uint8_t bit;              // bit of the linked pin's value that this pin reads or drives
    char peerDeviceName[64];
    char peerPinName[64];
};
static_assert(offsetof(PeripheralPin, value) == 128);
static_assert(offsetof(PeripheralPin, reserved2) == 132);

// Between reading a layout and resolving its links by name, the two link fields hold only the
// markers 0 or 1 that the layout file recorded.
inline CPeripheralDevice* DeviceLinkMarker(uint8_t marker) {
    return reinterpret_cast<CPeripheralDevice*>(static_cast<uintptr_t>(marker ? 1 : 0));
}
inline PeripheralPin* PinLinkMarker(uint8_t marker) {
    return reinterpret_cast<PeripheralPin*>(static_cast<uintptr_t>(marker ? 1 : 0));
}
inline bool IsLinkMarker(const void* p) { return reinterpret_cast<uintptr_t>(p) == 1; }

} // namespace sim
