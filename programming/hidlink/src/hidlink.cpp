#include "programming/hidlink.h"

#include <deque>
#include <memory>
#include <mutex>

#include "links.h"

namespace hidlink {

struct HidDevice {
    std::unique_ptr<plat::HidLink> link;
    // The ids it was found by (none for an adopted link).
    uint16_t vendorId = 0, productId = 0;
    bool found = false;
    std::function<bool()> present;  // an adopted link's own question
};

namespace {

std::mutex gSearchLock;
// The devices of the last search not yet handed out; they are closed by the next search.
std::deque<std::unique_ptr<HidDevice>> gFound;

bool Usable(HidHandle h) { return h && h->link; }

} // namespace

bool QX_FindHidFirstDevice(uint16_t vendorId, uint16_t productId, HidHandle* handle) {
    if (!handle) return false;
    std::lock_guard<std::mutex> g(gSearchLock);
    gFound.clear();
    for (auto& link : plat::OpenHidAll(vendorId, productId)) {
        auto d = std::make_unique<HidDevice>();
        d->link = std::move(link);
        d->vendorId = vendorId;
        d->productId = productId;
        d->found = true;
        gFound.push_back(std::move(d));
    }
    *handle = nullptr;
    if (gFound.empty()) return false;
    *handle = gFound.front().release();
    gFound.pop_front();
    return true;
}

bool QX_FindHidNextDevice(HidHandle* handle) {
    if (!handle) return false;
    std::lock_guard<std::mutex> g(gSearchLock);
    *handle = nullptr;
    if (gFound.empty()) return false;
    *handle = gFound.front().release();
    gFound.pop_front();
    return true;
}

bool QX_DevicePresent(HidHandle handle) {
    if (!Usable(handle)) return false;
    if (!handle->found) return !handle->present || handle->present();
    return !plat::OpenHidAll(handle->vendorId, handle->productId).empty();
}

bool QX_SetUSBCmd(HidHandle handle, size_t length, const uint8_t* command) {
    return Usable(handle) && command && length == 8 && handle->link->Command(command, length);
}

bool QX_GetUSBAck(HidHandle handle, size_t length, uint8_t* ack) {
    return Usable(handle) && ack && length == 8 && handle->link->Reply(ack, length);
}

// One data report each: a report shorter than 64 bytes reaches the device as one report.
bool QX_WriteUSB(HidHandle handle, const uint8_t* data, size_t length) {
    return Usable(handle) && data && length >= 1 && length <= 64 && handle->link->WriteData(data, length);
}

bool QX_ReadUSB(HidHandle handle, uint8_t* data, size_t length) {
    return Usable(handle) && data && length >= 1 && length <= 64 && handle->link->ReadData(data, length);
}

// The links carry the 8 bytes after the report number.
bool QX_SetFeature(HidHandle handle, const uint8_t* report, size_t length) {
    return Usable(handle) && report && length == 9 && report[0] == 0 && handle->link->SetFeature(report + 1, 8);
}

bool QX_GetFeature(HidHandle handle, uint8_t* report, size_t length) {
    if (!Usable(handle) || !report || length != 9) return false;
    report[0] = 0;
    return handle->link->GetFeature(report + 1, 8);
}

HidHandle AdoptLink(std::unique_ptr<plat::HidLink> link, std::function<bool()> present) {
    if (!link) return nullptr;
    auto d = std::make_unique<HidDevice>();
    d->link = std::move(link);
    d->present = std::move(present);
    return d.release();
}

bool CloseHandle(HidHandle handle) {
    if (!handle) return false;
    delete handle;
    return true;
}

} // namespace hidlink
