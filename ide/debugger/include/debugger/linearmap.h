// CLinearAddrMap: data addresses 0x4000 to 0x7FFF stand for the banked RAM as one linear block
// (128 banks of the bytes 0x80 to 0xFF); the table maps them to banked addresses and splits a
// linear range into the banked pieces the images and the target read and write.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace debugger {

class CLinearAddrMap {
public:
    static constexpr uint16_t kWindowStart = 0x4000;
    static constexpr uint16_t kWindowEnd = 0x7FFF;

    struct CAddrRange {
        uint16_t start = 0;  // banked address
        uint16_t length = 0;
        bool operator==(const CAddrRange&) const = default;
    };
    using RangeArray = std::vector<CAddrRange>;

    // Fills the table once; later calls keep it.
    static void Build();
    static bool IsLinear(uint32_t address) { return address >= kWindowStart && address <= kWindowEnd; }
    // The banked address of a linear one (the table is built on first use).
    static uint16_t ToBanked(uint16_t linear);
    // Appends the banked pieces of [start, start + length - 1] in address order; false (and
    // nothing appended) when the range leaves the window or the length is 0.
    static bool SplitRange(uint16_t start, uint16_t length, RangeArray& out);

    // The array's stored form: the count, then each piece's start and length.
    static void Store(plat::ArchiveWriter& ar, const RangeArray& ranges);
    static void Load(store::ArchiveIn& ar, RangeArray& ranges);
};

} // namespace debugger
