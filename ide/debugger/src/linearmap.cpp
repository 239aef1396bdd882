/*
 * Translates addresses of a linear window into banked RAM addresses, in which a 256-byte bank
 * takes part with its upper 128 bytes. The table behind this is built once, on first use, and both
 * the single-address and the range lookup read it. A range is cut into pieces that each stay
 * inside one bank, and lists of ranges can be written to an archive and read back.
 */
#include "debugger/linearmap.h"

#include <mutex>

namespace debugger {

namespace {

std::vector<uint16_t>& Table() {
    static std::vector<uint16_t> table;
    return table;
}

} // namespace

void CLinearAddrMap::Build() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<uint16_t>& t = Table();
        t.assign(kWindowEnd + 1u, 0);
        for (uint32_t l = kWindowStart; l <= kWindowEnd; ++l) {
            uint32_t off = l - kWindowStart;
            // Window offset 0 maps to 0x80, 127 to 0xFF and 128 to 0x180.
            t[l] = static_cast<uint16_t>((off / 128) * 256 + 0x80 + off % 128);
        }
    });
}

uint16_t CLinearAddrMap::ToBanked(uint16_t linear) {
    Build();
    return IsLinear(linear) ? Table()[linear] : linear;
}

bool CLinearAddrMap::SplitRange(uint16_t start, uint16_t length, RangeArray& out) {
    // A length of 0 would make the last address wrap below the start; it covers nothing.
    if (length == 0) return false;
    uint32_t last = static_cast<uint32_t>(start) + length - 1;
    if (start < kWindowStart || last > kWindowEnd) return false;
    Build();
    uint16_t s = Table()[start], e = Table()[last];
    unsigned sb = s >> 8, eb = e >> 8;
    if (sb == eb) {
        out.push_back({s, length});
        return true;
    }
    // Window offset 120 with length 20 gives 0xF8 for 8 bytes, then 0x180 for 12. Banks lying
    // wholly between get 0x80 bytes.
    out.push_back({s, static_cast<uint16_t>(sb * 256 + 0xFF - s + 1)});
    for (unsigned b = sb + 1; b < eb; ++b) out.push_back({static_cast<uint16_t>(b * 256 + 0x80), 0x80});
    uint16_t head = static_cast<uint16_t>(eb * 256 + 0x80);
    out.push_back({head, static_cast<uint16_t>(e - head + 1)});
    return true;
}

void CLinearAddrMap::Store(plat::ArchiveWriter& ar, const RangeArray& ranges) {
    ar.Count(static_cast<uint32_t>(ranges.size()));
    for (const CAddrRange& r : ranges) {
        ar.U16(r.start);
        ar.U16(r.length);
    }
}

void CLinearAddrMap::Load(store::ArchiveIn& ar, RangeArray& ranges) {
    ranges.clear();
    uint32_t n = ar.Count();
    for (uint32_t i = 0; i < n; ++i) {
        CAddrRange r;
        r.start = ar.U16();
        r.length = ar.U16();
        ranges.push_back(r);
    }
}

} // namespace debugger
