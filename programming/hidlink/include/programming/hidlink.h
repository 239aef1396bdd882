// The HID link of the writers and the adapter: opens every device of one vendor and product id in
// the order the system lists them and moves their reports (8-byte commands and acknowledges,
// data reports of 1 to 64 bytes, 9-byte feature reports whose byte 0 is the report number).
// Results are true on success. A handle belongs to its caller, who closes it with CloseHandle.
// The library has no lock of its own for a handle: its callers keep one transaction (command,
// data, polls) on a device from meeting another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {
class HidLink;
}

namespace hidlink {

struct HidDevice;
using HidHandle = HidDevice*;

// Opens every device with those ids and stores the first through *handle (null when none opened).
bool QX_FindHidFirstDevice(uint16_t vendorId, uint16_t productId, HidHandle* handle);
// The next device of the last search; false (and a null handle) when there are no more.
bool QX_FindHidNextDevice(HidHandle* handle);
bool QX_SetUSBCmd(HidHandle handle, size_t length, const uint8_t* command);
bool QX_GetUSBAck(HidHandle handle, size_t length, uint8_t* ack);
bool QX_WriteUSB(HidHandle handle, const uint8_t* data, size_t length);
bool QX_ReadUSB(HidHandle handle, uint8_t* data, size_t length);
bool QX_SetFeature(HidHandle handle, const uint8_t* report, size_t length);
bool QX_GetFeature(HidHandle handle, uint8_t* report, size_t length);
// Whether a device with the ids of the handle's search still answers an open: false once the
// device is gone (a failed exchange is then a disconnect, not a time-out) or for a null handle.
// An adopted link asks its `present` question, and without one counts as there.
bool QX_DevicePresent(HidHandle handle);
// A handle on a link the caller made (one that reaches the device some other way); null for none.
// `present` tells whether the device behind the link is still there.
HidHandle AdoptLink(std::unique_ptr<plat::HidLink> link, std::function<bool()> present = {});
// Closes the device; false for a null handle.
bool CloseHandle(HidHandle handle);

} // namespace hidlink
