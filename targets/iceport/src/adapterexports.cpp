// The adapter exports: one adapter connection shared by every process on the machine under the
// mutex "Mutex_For_ShareMemory", the adapter's data area through the shared cache, and the target
// supply switches.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "adapter.h"
#include "frame.h"
#include "links.h"
#include "platform/export.h"
#include "platform/sync.h"

using namespace iceport;

namespace {

// This process's share of the connection. Handle values only name the link inside this process;
// a value is never 0 or all ones.
struct AdapterProcess {
    ~AdapterProcess();
    uint32_t handle = 0;
    std::unique_ptr<plat::HidLink> link;
    uint32_t nextHandle = 0x104;
    uint16_t pollingVendorId = 0;
    uint16_t pollingProductId = 0;
    int32_t externalSupply = 0;
};

AdapterProcess& Adapter() {
    static AdapterProcess a;
    return a;
}

uint32_t OwnId() { return uint32_t(getpid()); }

bool Lock(int32_t ms) {
    plat::NamedMutex& m = ThisProcess().shareMutex;
    return m.is_open() && m.Lock(ms) == plat::NamedMutex::Wait::Acquired;
}
void Unlock() { ThisProcess().shareMutex.Unlock(); }

bool RefreshDataCache() {
    hw::IceportShared& s = Shared();
    AdapterProcess& a = Adapter();
    s.cacheValid = a.link && ReadDataArea(*a.link, 0, kDataAreaSize, s.adapterCache) ? 1 : 0;
    return s.cacheValid != 0;
}

int32_t SendLocked(const uint8_t* bytes, size_t n) {
    if (!Lock(-1)) return 0;
    AdapterProcess& a = Adapter();
    int32_t r = a.link && a.link->Command(bytes, n) ? 1 : 0;
    Unlock();
    return r;
}

// Leaves the connection with the lock held; 1 when this process had a handle.
int32_t CloseHeld() {
    hw::IceportShared& s = Shared();
    AdapterProcess& a = Adapter();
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
    if (!AppendOpener(Shared(), handle, OwnId())) return false;
    a.handle = handle;
    a.link = std::move(link);
    return true;
}

// Process detach: this process leaves the connection (the frame, and so the mutex and the block,
// outlive this).
AdapterProcess::~AdapterProcess() {
    if (handle == 0 || !ThisProcess().shared || !Lock(-1)) return;
    CloseHeld();
    Unlock();
}

void* HandleValue() { return reinterpret_cast<void*>(uintptr_t(Adapter().handle)); }

} // namespace

BL_EXPORT int32_t LockTapbridge(int32_t ms) {
    if (!BlModuleReady()) return 0;
    return Lock(ms) ? 1 : 0;
}

BL_EXPORT int32_t UnLockTapbridge() {
    if (!BlModuleReady() || !ThisProcess().shareMutex.is_open()) return 0;
    Unlock();
    return 1;
}

BL_EXPORT int32_t OpenTapbridge(uint16_t vendorId, uint16_t productId, void** handle, int32_t ms) {
    if (!BlModuleReady() || (vendorId == 0 && productId == 0)) return 0;
    if (!Lock(ms)) return 0;
    hw::IceportShared& s = Shared();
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
        }
    }
    if (result && handle) *handle = HandleValue();
    Unlock();
    return result;
}

BL_EXPORT int32_t CloseTapbridge(int32_t ms) {
    if (!BlModuleReady() || !Lock(ms)) return 0;
    int32_t r = CloseHeld();
    Unlock();
    return r;
}

BL_EXPORT void GetTapbridgeVidPid(uint16_t* vendorId, uint16_t* productId) {
    if (!BlModuleReady()) return;
    if (vendorId) *vendorId = Shared().adapterVendorId;
    if (productId) *productId = Shared().adapterProductId;
}

BL_EXPORT void SetPollingDeviceID(uint16_t vendorId, uint16_t productId) {
    Adapter().pollingVendorId = vendorId;
    Adapter().pollingProductId = productId;
}

BL_EXPORT void SetTapbridgeType(int32_t kind) {
    if (BlModuleReady()) Shared().adapterKind = kind;
}

BL_EXPORT void SetWaitAckCmdFlag(int32_t on) {
    if (BlModuleReady()) Shared().waitAck = on;
}

BL_EXPORT int32_t Tapbridge_ReadData(uint16_t offset, uint16_t length, char* buffer, int32_t ms) {
    if (!BlModuleReady() || !Lock(ms)) return 0;
    hw::IceportShared& s = Shared();
    int32_t r = 0;
    if ((s.cacheValid || RefreshDataCache()) && DataRangeAllowed(offset, length) && (buffer || length == 0)) {
        if (length) std::memcpy(buffer, s.adapterCache + offset, length);
        r = 1;
    }
    Unlock();
    return r;
}

BL_EXPORT int32_t Tapbridge_WriteData(uint16_t offset, uint16_t length, const char* data, int32_t ms) {
    if (!BlModuleReady() || !Lock(ms)) return 0;
    int32_t r = 0;
    if (DataRangeAllowed(offset, length) && (data || length == 0)) {
        if (length == 0) {
            r = 1;
        } else {
            AdapterProcess& a = Adapter();
            if (a.link) {
                bool sent = WriteDataArea(*a.link, offset, length, reinterpret_cast<const uint8_t*>(data));
                // The adapter may have taken part of it: the cache is read afresh either way.
                bool refreshed = RefreshDataCache();
                r = sent && refreshed ? 1 : 0;
            }
        }
    }
    Unlock();
    return r;
}

BL_EXPORT int32_t PowerOff() {
    if (!BlModuleReady()) return 0;
    const uint8_t off[2] = {0x04, 0x01};
    return SendLocked(off, sizeof off);
}

BL_EXPORT int32_t SetTargetPower() {
    if (!BlModuleReady()) return 0;
    auto c = SupplyCommand(0, false, Shared().adapterKind);
    return SendLocked(c.data(), c.size());
}

BL_EXPORT int32_t IsExternalVdd() { return Adapter().externalSupply; }
