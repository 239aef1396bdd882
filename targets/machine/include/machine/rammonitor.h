// The records of the RAM monitor's Control codes of the on-chip debug target: the adapter mirrors
// up to 256 RAM bytes in a few areas while the program runs, and copies its mirror into the IDE's
// buffer on each fetch. Both records stay in the process and are packed, as the target reads them.
#pragma once

#include <cstdint>

namespace hw {

#pragma pack(push, 1)
// Control(kControlRamMonitorArea, RamMonitorAreaRecord*): sets one area; length 0 turns it off.
inline constexpr int32_t kControlRamMonitorArea = 11;
struct RamMonitorAreaRecord {
    uint8_t area = 0;
    uint16_t first = 0;   // RAM address
    uint8_t length = 0;   // bytes
    uint8_t offset = 0;   // of the area's first byte in the mirror
};

// Control(kControlRamMonitorFetch, RamMonitorFetchRecord*): `length` mirror bytes from `offset`
// on are copied to `destination`.
inline constexpr int32_t kControlRamMonitorFetch = 135;
struct RamMonitorFetchRecord {
    uint8_t* destination = nullptr;
    uint8_t mode = 5;
    uint32_t offset = 0;
    uint16_t length = 0;
    uint32_t reserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(RamMonitorAreaRecord) == 5);
static_assert(sizeof(RamMonitorFetchRecord) == sizeof(void*) + 11);

} // namespace hw
