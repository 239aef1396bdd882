// evpatch: the option patch hook. For option addresses from 128 upward it swaps the two low flag
// bits (01 <-> 10) of byte 98 of the caller's option record.
#include <cstdint>

#include "platform/export.h"

namespace {
constexpr int kFlagByte = 98;
constexpr int kFirstPatchedAddress = 128;
} // namespace

BL_EXPORT int Evpatch(int32_t, int32_t, uint8_t* record, int32_t address) {
    if (address < kFirstPatchedAddress || !record) return 0;
    uint8_t flags = record[kFlagByte];
    uint8_t low = flags & 3;
    if (low == 1 || low == 2) record[kFlagByte] = static_cast<uint8_t>((flags & ~3) | (low ^ 3));
    return 1;
}
