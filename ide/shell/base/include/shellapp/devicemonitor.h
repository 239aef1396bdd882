// The device monitor's pieces that need no window: the ids in a device interface name, the
// devices it takes notice of, and whether a writer program holds the adapter just now.
#pragma once

#include <cstdint>
#include <string_view>

namespace shellapp {

// The hexadecimal digits after "VID_" and after "PID_" of a device interface name, each ended by
// the first other character; false when either is missing.
bool ParseDeviceIds(std::string_view deviceName, uint16_t* vendorId, uint16_t* productId);

// The devices the monitor acts on: ids that are not 0, the USB ICE's product id or an adapter
// of the adapter table.
bool IsDeviceOfInterest(uint16_t vendorId, uint16_t productId, bool adapterOfTable);

// Another program holds the named lock.
bool NamedLockHeld(const char* name);

// A writer program uses the adapter: it holds the lock "Tollgate", or its window
// ("QX-Pocketpress", "QX-Reflashpress") is open. The monitor then leaves the target alone.
bool WriterHoldsAdapter();

} // namespace shellapp
