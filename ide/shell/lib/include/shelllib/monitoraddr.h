// CMonitorAddr: the RAM areas the debugger keeps under watch while the target runs, as ordered,
// non-overlapping ranges of banked addresses (bank in bits 8 to 15, offset in bits 0 to 7) with
// the number of bytes they cover. An added range merges with the ranges it reaches; beyond the
// range limit the two closest ranges are joined, the gap between them counted in the total.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace chipinfo {
class CChipInfo;
}

namespace shell {

class CMonitorAddr {
public:
    struct CAddrNode {
        int32_t start = 0;  // banked address
        int32_t length = 0;
        bool operator==(const CAddrNode&) const = default;
    };

    // The one set of the process, which the RAM monitor's variable dialog fills.
    static CMonitorAddr& Process();

    // The chip whose RAM banks an added range must lie in; without one every range is refused.
    void SetChip(const chipinfo::CChipInfo* chip) { m_chip = chip; }
    void SetLimits(int32_t byteLimit, int32_t rangeLimit) {
        m_byteLimit = byteLimit;
        m_rangeLimit = rangeLimit;
    }
    void RemoveAll() {
        m_ranges.clear();
        m_total = 0;
    }

    // A range at a banked address, or at a linear one (above 0x3FFF), which is split into its
    // banked pieces; the first piece refused ends the call with false (earlier pieces stay).
    bool AddRange(int32_t length, int16_t address);
    // False, and nothing changed, unless one RAM area of the chip in the bank holds all of it.
    bool AddBankedRange(int32_t address, int32_t length);
    void MergeClosestPair();
    void InsertAt(int32_t index, const CAddrNode& range);

    const std::vector<CAddrNode>& Ranges() const { return m_ranges; }
    int32_t Total() const { return m_total; }
    int32_t ByteLimit() const { return m_byteLimit; }
    int32_t RangeLimit() const { return m_rangeLimit; }
    bool OverLimit() const { return m_total > m_byteLimit; }

    // The stored form: the element count, then (start, length) as two 32-bit values each.
    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);

private:
    bool BankHolds(int32_t bank, int32_t first, int32_t last) const;

    std::vector<CAddrNode> m_ranges;
    int32_t m_total = 0;
    int32_t m_byteLimit = 0;
    int32_t m_rangeLimit = 0;
    const chipinfo::CChipInfo* m_chip = nullptr;
};

} // namespace shell
