// The debug and programming adapter's shared connection and data area: the opener table of the
// shared block, the data-area and target-supply commands on the adapter's HID link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hardware/iceport.h"

namespace plat {
class HidLink;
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

} // namespace iceport
