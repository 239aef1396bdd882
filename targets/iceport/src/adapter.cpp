#include "adapter.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "links.h"
#include "ocd.h"
#include "platform/sync.h"

namespace iceport {

namespace {

// Truncation toward zero that stays defined for any input.
int64_t Trunc(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 1e15) return int64_t(1e15);
    if (v <= -1e15) return -int64_t(1e15);
    return int64_t(v);
}

void PutLe16(uint8_t* p, int64_t v) {
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8 & 0xFF);
}

bool ProcessAlive(uint32_t pid) { return pid != 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

std::array<uint8_t, 8> AreaCommand(uint8_t code, uint16_t offset, uint16_t length) {
    return {code, uint8_t(offset), uint8_t(offset >> 8), uint8_t(length), uint8_t(length >> 8), 0, 0, 0};
}

} // namespace

bool DataRangeAllowed(uint16_t offset, uint16_t length) { return size_t(offset) + length <= kDataAreaLimit; }

bool AppendOpener(hw::IceportShared& s, uint32_t handle, uint32_t processId) {
    if (s.openerCount < 0 || s.openerCount >= hw::kMaxOpeners) return false;
    s.openers[s.openerCount++] = {handle, processId};
    return true;
}

bool RemoveOpener(hw::IceportShared& s, uint32_t handle, uint32_t processId) {
    int n = s.openerCount < 0 ? 0 : s.openerCount > hw::kMaxOpeners ? hw::kMaxOpeners : s.openerCount;
    for (int i = 0; i < n; ++i) {
        // Handle values are per process, so another process may hold the same value.
        if (s.openers[i].handle != handle || s.openers[i].processId != processId) continue;
        for (int j = i; j + 1 < n; ++j) s.openers[j] = s.openers[j + 1];
        s.openers[n - 1] = {};
        s.openerCount = n - 1;
        return true;
    }
    return false;
}

void DropEndedOpeners(hw::IceportShared& s) {
    int n = s.openerCount < 0 ? 0 : s.openerCount > hw::kMaxOpeners ? hw::kMaxOpeners : s.openerCount;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (ProcessAlive(s.openers[i].processId)) s.openers[kept++] = s.openers[i];
    for (int i = kept; i < n; ++i) s.openers[i] = {};
    s.openerCount = kept;
}

std::array<uint8_t, 8> SupplyCommand(double v, bool icp, int32_t kind) {
    if (v == 0) return {0x04, 0x00, 0x00, 0x02, 0, 0, 0, 0};
    std::array<uint8_t, 8> c{0x04, 0x02, 0, 0, 0, 0, 0, 0};
    bool isolated = kind == 3 || kind == 4;
    if (isolated) {
        PutLe16(&c[2], Trunc((v - 1.25) * 4096 * 0.198));
    } else {
        double k = v >= 4 ? 0.68 : v >= 3 ? 0.64 : v >= 1.7 ? 0.60 : v >= 1 ? 0.56 : 6.0;
        c[2] = uint8_t(Trunc(256 - (v + k - 1.25) * 50.722610722610725) & 0xFF);
        c[3] = 100;
    }
    double level = isolated   ? v * 513.6
                   : kind == 0 ? v * 0.4137931034482759 * 409.6
                               : v * 0.4137931034482759 * 1241.2121212121212;
    PutLe16(&c[4], Trunc(level));
    c[6] = icp ? 0xAA : 0;
    return c;
}

bool SendSupply(plat::HidLink& link, double volts, bool icp, int32_t kind) {
    auto c = SupplyCommand(volts, icp, kind);
    return link.Command(c.data(), c.size());
}

bool ReadDataArea(plat::HidLink& link, uint16_t offset, uint16_t length, uint8_t* out) {
    auto c = AreaCommand(0xBC, offset, length);
    return link.Command(c.data(), c.size()) && link.ReadData(out, length);
}

bool WriteDataArea(plat::HidLink& link, uint16_t offset, uint16_t length, const uint8_t* data) {
    auto c = AreaCommand(0x3D, offset, length);
    return link.Command(c.data(), c.size()) && link.WriteData(data, length);
}

// --- this process's share of the connection ---

namespace {

constexpr uint16_t kGatedProductId = 0x8019;
constexpr uint16_t kAckFirmware = 0x0607;

uint32_t OwnId() { return uint32_t(getpid()); }

// Leaves the connection with the lock held; 1 when this process had a handle.
int32_t CloseHeld() {
    AdapterProcess& a = Adapter();
    hw::IceportShared& s = *a.shared;
    if (a.handle == 0 || a.handle == 0xFFFFFFFFu) return 0;
    RemoveOpener(s, a.handle, OwnId());
    a.link.reset();
    a.handle = 0;
    if (s.openerCount == 0) {
        s.adapterVendorId = 0;
        s.adapterProductId = 0;
        a.externalSupply = 0;
    }
    return 1;
}

// Takes `link` as this process's handle and enters it in the table; false when the table is full.
bool Join(std::unique_ptr<plat::HidLink> link) {
    AdapterProcess& a = Adapter();
    uint32_t handle = a.nextHandle;
    a.nextHandle = a.nextHandle >= 0x7FFFFFF0u ? 0x104 : a.nextHandle + 4;
    if (!AppendOpener(*a.shared, handle, OwnId())) return false;
    a.handle = handle;
    a.link = std::move(link);
    return true;
}

} // namespace

AdapterProcess& Adapter() {
    static AdapterProcess a;
    return a;
}

// Process detach: this process leaves the connection (the mutex and the block outlive this).
AdapterProcess::~AdapterProcess() {
    if (handle == 0 || !shared || !mutex || !LockAdapter(-1)) return;
    CloseHeld();
    UnlockAdapter();
}

void BindAdapter(plat::NamedMutex* mutex, hw::IceportShared* shared) {
    Adapter().mutex = mutex;
    Adapter().shared = shared;
}

bool AdapterBound() { return Adapter().mutex && Adapter().shared; }

bool LockAdapter(int32_t ms) {
    plat::NamedMutex* m = Adapter().mutex;
    return m && Adapter().shared && m->is_open() && m->Lock(ms) == plat::NamedMutex::Wait::Acquired;
}

void UnlockAdapter() {
    if (Adapter().mutex) Adapter().mutex->Unlock();
}

bool RefreshDataCache() {
    AdapterProcess& a = Adapter();
    hw::IceportShared& s = *a.shared;
    s.cacheValid = a.link && ReadDataArea(*a.link, 0, kDataAreaSize, s.adapterCache) ? 1 : 0;
    return s.cacheValid != 0;
}

int32_t OpenAdapter(uint16_t vendorId, uint16_t productId, void** handle, int32_t ms) {
    if (vendorId == 0 && productId == 0) return 0;
    AdapterLock lock(ms);
    if (!lock.held()) return 0;
    hw::IceportShared& s = *Adapter().shared;
    AdapterProcess& a = Adapter();
    // A process that ended without closing leaves its entry behind; it must not hold the adapter.
    DropEndedOpeners(s);
    if (s.openerCount == 0 && a.handle == 0) {
        s.adapterVendorId = 0;
        s.adapterProductId = 0;
    }
    int32_t result = 0;
    if (s.openerCount != 0) {
        if (vendorId == s.adapterVendorId && productId == s.adapterProductId) {
            if (a.handle != 0) {
                result = 1;
            } else {
                // The first opener's device is the one every later process joins: it must still
                // be there, and this process opens its own handle on the same device.
                std::unique_ptr<plat::HidLink> link = plat::OpenHid(vendorId, productId);
                result = link && Join(std::move(link)) ? 1 : 0;
            }
        }
    } else if (a.handle == 0) {
        std::unique_ptr<plat::HidLink> link = plat::OpenHid(vendorId, productId);
        if (link && Join(std::move(link))) {
            s.adapterVendorId = vendorId;
            s.adapterProductId = productId;
            result = 1;
            if (productId == kGatedProductId) {
                uint16_t version = 0;
                s.waitAck = !ReadFirmwareVersion(&version) || version > kAckFirmware ? 1 : 0;
            }
        }
    }
    if (result && handle) *handle = reinterpret_cast<void*>(uintptr_t(a.handle));
    return result;
}

int32_t CloseAdapter(int32_t ms) {
    AdapterLock lock(ms);
    return lock.held() ? CloseHeld() : 0;
}

} // namespace iceport
