/*
 * Reads the vendor and product numbers out of a device name, judges whether the pair is of
 * interest, and tells whether the adapter is taken by looking for known windows first and a held
 * named lock second.
 */
#include "shellapp/devicemonitor.h"

#include <cctype>

#include "platform/sync.h"
#include "platform/window.h"

namespace shellapp {

namespace {

constexpr uint16_t kUsbIceProductId = 0x8002;

// The hexadecimal number after `tag`; nullopt when the tag is not in the name.
bool HexAfter(std::string_view name, std::string_view tag, uint16_t* value) {
    // The tag must match in case, the digits may be in either. A tag with no digits after it still
    // counts as found, with value 0, which IsDeviceOfInterest then turns down.
    const size_t at = name.find(tag);
    if (at == std::string_view::npos) return false;
    uint32_t v = 0;
    for (size_t i = at + tag.size(); i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        v = ((v << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFF;
    }
    *value = static_cast<uint16_t>(v);
    return true;
}

} // namespace

bool ParseDeviceIds(std::string_view deviceName, uint16_t* vendorId, uint16_t* productId) {
    uint16_t vid = 0, pid = 0;
    if (!HexAfter(deviceName, "VID_", &vid) || !HexAfter(deviceName, "PID_", &pid)) return false;
    *vendorId = vid;
    *productId = pid;
    return true;
}

bool IsDeviceOfInterest(uint16_t vendorId, uint16_t productId, bool adapterOfTable) {
    return vendorId != 0 && productId != 0 && (productId == kUsbIceProductId || adapterOfTable);
}

// Lock(0) tries without waiting. Acquiring the lock shows that it was free, so it is given back at
// once; any other result counts as held.
bool NamedLockHeld(const char* name) {
    plat::NamedMutex lock;
    if (!lock.Open(name)) return false;
    if (lock.Lock(0) != plat::NamedMutex::Wait::Acquired) return true;
    lock.Unlock();
    return false;
}

bool WriterHoldsAdapter() {
    for (const char* title : {"QX-Pocketpress", "QX-Reflashpress"})
        if (plat::FindChannelWindow("#32770", title)) return true;
    return NamedLockHeld("Tollgate");
}

} // namespace shellapp
