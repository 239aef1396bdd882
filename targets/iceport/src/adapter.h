// The debug and programming adapter's shared connection and data area: the opener table of the
// shared block, this process's share of the connection, the data-area and target-supply commands
// on the adapter's HID link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/iceport.h"

namespace plat {
class HidLink;
class NamedMutex;
}

namespace iceport {

inline constexpr size_t kDataAreaSize = 1024;
// A data-area request must end at or before this offset: the area's last byte is never reached.
inline constexpr size_t kDataAreaLimit = 1023;

bool DataRangeAllowed(uint16_t offset, uint16_t length);

// The opener table: false when it is full (kMaxOpeners entries) or damaged.
bool AppendOpener(hw::IceportShared& s, uint32_t handle, uint32_t processId);
// Removes the first entry of that handle and process; false when there is none.
bool RemoveOpener(hw::IceportShared& s, uint32_t handle, uint32_t processId);
// Drops the entries of processes that have ended, which never closed their share.
void DropEndedOpeners(hw::IceportShared& s);

// The eight-byte target supply command for `volts` on an adapter of `kind`, with the
// in-circuit-programming marker when `icp` is set.
std::array<uint8_t, 8> SupplyCommand(double volts, bool icp, int32_t kind);

bool SendSupply(plat::HidLink& link, double volts, bool icp, int32_t kind);
bool ReadDataArea(plat::HidLink& link, uint16_t offset, uint16_t length, uint8_t* out);
bool WriteDataArea(plat::HidLink& link, uint16_t offset, uint16_t length, const uint8_t* data);

// How the on-chip debug target erases the option area and program memory (set by
// EraseInfoForEmulatedIC).
struct EraseGeometry {
    int32_t usePageErase = 0;
    int32_t romBytes = 0;
    int32_t romPageBytes = 0;
    int32_t optionPageBytes = 0;
    int32_t lockWordIndex = 0;
    int32_t lockMask = 0;
};

// The program range erased page by page before a download (set by OCDI_PartialLockICE).
struct PartialLockRange {
    bool on = false;
    uint16_t start = 0, end = 0, step = 0;
};

// This process's share of the connection and the settings of its on-chip debugging. Handle
// values only name the link inside this process; a value is never 0 or all ones.
struct AdapterProcess {
    ~AdapterProcess();
    plat::NamedMutex* mutex = nullptr;  // "Mutex_For_ShareMemory"
    hw::IceportShared* shared = nullptr;
    uint32_t handle = 0;
    std::unique_ptr<plat::HidLink> link;
    uint32_t nextHandle = 0x104;
    uint16_t pollingVendorId = 0;
    uint16_t pollingProductId = 0;
    int32_t externalSupply = 0;
    EraseGeometry erase;
    int32_t eepromPageSize = 0;
    PartialLockRange partialLock;
};

AdapterProcess& Adapter();
// The mutex and the shared block this process's adapter operations use (the frame's, or a test's).
void BindAdapter(plat::NamedMutex* mutex, hw::IceportShared* shared);
bool AdapterBound();

// The cross-process lock: ms < 0 waits without limit. Re-entrant for the holding thread.
bool LockAdapter(int32_t ms);
void UnlockAdapter();
class AdapterLock {
public:
    explicit AdapterLock(int32_t ms = -1) : held_(LockAdapter(ms)) {}
    ~AdapterLock() {
        if (held_) UnlockAdapter();
    }
    AdapterLock(const AdapterLock&) = delete;
    AdapterLock& operator=(const AdapterLock&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// Opens or joins the shared connection (1 success); the handle argument gets this process's
// handle value.
int32_t OpenAdapter(uint16_t vendorId, uint16_t productId, void** handle, int32_t ms);
// Leaves the connection; 1 when this process had a handle.
int32_t CloseAdapter(int32_t ms);
// Reads the whole data area into the shared cache; the lock must be held.
bool RefreshDataCache();

} // namespace iceport
