#include "shelllib/monitoraddr.h"

#include <algorithm>

#include "debugger/linearmap.h"
#include "chipinfo/chipinfo.h"

namespace shell {

CMonitorAddr& CMonitorAddr::Process() {
    static CMonitorAddr set;
    return set;
}

bool CMonitorAddr::BankHolds(int32_t bank, int32_t first, int32_t last) const {
    if (!m_chip) return false;
    auto it = m_chip->m_RamMap.find(static_cast<uint16_t>(bank));
    if (it == m_chip->m_RamMap.end()) return false;
    for (const chipinfo::RamRange& r : it->second)
        if (r.start <= first && last <= r.end) return true;
    return false;
}

bool CMonitorAddr::AddRange(int32_t length, int16_t address) {
    const uint16_t a = static_cast<uint16_t>(address);
    if (address <= 0x3FFF) return AddBankedRange(a, length);
    if (length == 1) return AddBankedRange(debugger::CLinearAddrMap::ToBanked(a), 1);
    debugger::CLinearAddrMap::RangeArray pieces;
    // A range that leaves the linear window names no RAM.
    if (length <= 0 || length > 0xFFFF || !debugger::CLinearAddrMap::SplitRange(a, static_cast<uint16_t>(length), pieces))
        return false;
    for (const auto& p : pieces)
        if (!AddBankedRange(p.start, p.length)) return false;
    return true;
}

bool CMonitorAddr::AddBankedRange(int32_t address, int32_t length) {
    const int32_t A = address & 0xFFFF, N = length;
    if (N <= 0) return false;
    const int32_t bank = A >> 8 & 0xFF, offset = A & 0xFF;
    if (!BankHolds(bank, offset, offset + N - 1)) return false;

    size_t changed = m_ranges.size();
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        CAddrNode& r = m_ranges[i];
        const int32_t S = r.start, E = r.start + r.length;
        if (A >= S && A <= E) {
            if (A + N > E) {
                r.length += A + N - E;
                m_total += A + N - E;
            }
            changed = i;
            break;
        }
        if (A < S && A + N - 1 >= S - 1) {
            const int32_t end = std::max(E, A + N);
            m_total += (end - A) - r.length;
            r.start = A;
            r.length = end - A;
            changed = i;
            break;
        }
        if (A + N - 1 < S) {
            InsertAt(static_cast<int32_t>(i), {A, N});
            m_total += N;
            changed = i;
            break;
        }
    }
    if (changed == m_ranges.size()) {
        m_ranges.push_back({A, N});
        m_total += N;
        changed = m_ranges.size() - 1;
    }
    // The grown range may now reach the ones after it.
    while (changed + 1 < m_ranges.size()) {
        CAddrNode& r = m_ranges[changed];
        const CAddrNode next = m_ranges[changed + 1];
        const int32_t end = r.start + r.length, nextEnd = next.start + next.length;
        if (end < next.start) break;
        m_total -= std::min(end, nextEnd) - next.start;
        r.length = std::max(end, nextEnd) - r.start;
        m_ranges.erase(m_ranges.begin() + static_cast<std::ptrdiff_t>(changed) + 1);
    }
    if (static_cast<int32_t>(m_ranges.size()) > m_rangeLimit) MergeClosestPair();
    return true;
}

void CMonitorAddr::MergeClosestPair() {
    if (m_ranges.size() < 2) return;
    size_t best = 0;
    int32_t bestGap = 0;
    for (size_t i = 0; i + 1 < m_ranges.size(); ++i) {
        const int32_t gap = m_ranges[i + 1].start - (m_ranges[i].start + m_ranges[i].length);
        if (i == 0 || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    m_ranges[best].length += bestGap + m_ranges[best + 1].length;
    m_total += bestGap;
    m_ranges.erase(m_ranges.begin() + static_cast<std::ptrdiff_t>(best) + 1);
}

void CMonitorAddr::InsertAt(int32_t index, const CAddrNode& range) {
    index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_ranges.size()));
    m_ranges.insert(m_ranges.begin() + index, range);
}

void CMonitorAddr::Store(plat::ArchiveWriter& ar) const {
    ar.Count(static_cast<uint32_t>(m_ranges.size()));
    for (const CAddrNode& r : m_ranges) {
        ar.I32(r.start);
        ar.I32(r.length);
    }
}

void CMonitorAddr::Load(store::ArchiveIn& ar) {
    RemoveAll();
    const uint32_t n = ar.Count();
    for (uint32_t i = 0; i < n; ++i) {
        CAddrNode r;
        r.start = ar.I32();
        r.length = ar.I32();
        m_ranges.push_back(r);
        m_total += r.length;
    }
}

} // namespace shell
