// The device monitor's reading of a device interface name: both ids or neither, and a name built
// from the ids read back gives them again.
#include <cstdio>
#include <cstdlib>

#include "shellapp/devicemonitor.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint16_t vid = 0, pid = 0;
    if (!shellapp::ParseDeviceIds(fuzz::Bytes(data, size), &vid, &pid)) return 0;
    char again[32];
    std::snprintf(again, sizeof again, "VID_%04X&PID_%04X", unsigned(vid), unsigned(pid));
    uint16_t v2 = 0, p2 = 0;
    if (!shellapp::ParseDeviceIds(again, &v2, &p2) || v2 != vid || p2 != pid) std::abort();
    return 0;
}
