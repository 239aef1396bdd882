#include <algorithm>
#include <cstring>

#include "simulator/peripheral_device.h"

namespace sim {

namespace {

// A 64-character field as read from a file: always NUL-terminated in memory.
void ReadName(DeviceFile& file, char (&field)[64]) {
    file.Read(field, sizeof field);
    field[sizeof field - 1] = '\0';
}

} // namespace

void SavePinBlock(DeviceFile& file, PeripheralPin& pin) {
    file.Write(pin.name, sizeof pin.name);
    file.Write(&pin.value, 1);
    file.Write(&pin.usableBits, 1);
    file.Write(&pin.nextValue, 1);
    file.Write(&pin.reserved1, 1);
    file.Write(pin.reserved2, sizeof pin.reserved2);
    uint8_t deviceMarker = pin.peerDevice ? 1 : 0;
    uint8_t pinMarker = pin.peerPin ? 1 : 0;
    file.Write(&deviceMarker, 1);
    file.Write(&pinMarker, 1);
    file.Write(&pin.bit, 1);
    file.Write(pin.peerPinName, sizeof pin.peerPinName);
    if (deviceMarker) {
        // A link still holding its marker has no device to ask; the name it was read with stands.
        if (!IsLinkMarker(pin.peerDevice)) {
            char name[64] = {};
            if (const char* now = pin.peerDevice->GetName())
                std::memcpy(name, now, std::min(std::strlen(now), sizeof name - 1));
            std::memcpy(pin.peerDeviceName, name, sizeof name);
        }
        file.Write(pin.peerDeviceName, sizeof pin.peerDeviceName);
    }
}

void LoadPinBlock(DeviceFile& file, PeripheralPin& pin) {
    ReadName(file, pin.name);
    std::memcpy(pin.label, pin.name, sizeof pin.label);
    file.Read(&pin.value, 1);
    file.Read(&pin.usableBits, 1);
    file.Read(&pin.nextValue, 1);
    file.Read(&pin.reserved1, 1);
    file.Read(pin.reserved2, sizeof pin.reserved2);
    uint8_t deviceMarker = 0;
    uint8_t pinMarker = 0;
    file.Read(&deviceMarker, 1);
    file.Read(&pinMarker, 1);
    pin.peerDevice = DeviceLinkMarker(deviceMarker);
    pin.peerPin = PinLinkMarker(pinMarker);
    file.Read(&pin.bit, 1);
    // A bit beyond the port's eight would shift a linked value by more than its width.
    pin.bit &= 7;
    ReadName(file, pin.peerPinName);
    if (deviceMarker) ReadName(file, pin.peerDeviceName);
}

} // namespace sim
