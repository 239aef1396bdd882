#include "store/colorset.h"

namespace store {

std::vector<uint8_t> COLORSET::Store() const {
    std::vector<uint8_t> out;
    auto put = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put(static_cast<uint16_t>(pairs.size()));
    for (auto [a, b] : pairs) {
        put(a);
        put(b);
    }
    return out;
}

std::optional<COLORSET> COLORSET::Load(std::span<const uint8_t> bytes, size_t* used, std::string* error) {
    auto get = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    if (bytes.size() < 2) {
        if (error) *error = "The colour set ends before its count.";
        return std::nullopt;
    }
    uint16_t count = get(0);
    if (count == 0) {
        if (error) *error = "The colour set has an invalid index: it holds no pairs.";
        return std::nullopt;
    }
    size_t need = 2 + 4 * static_cast<size_t>(count);
    if (bytes.size() < need) {
        if (error) *error = "The colour set ends after " + std::to_string((bytes.size() - 2) / 4) + " of its " +
                            std::to_string(count) + " pairs.";
        return std::nullopt;
    }
    COLORSET set;
    set.pairs.reserve(count);
    for (size_t i = 0; i < count; ++i) set.pairs.emplace_back(get(2 + 4 * i), get(4 + 4 * i));
    if (used) *used = need;
    return set;
}

COLORSET COLORSET::ProjectDefault() { return {{{1, 0}, {10, 1}, {9, 0}, {5, 0}, {15, 0}, {0, 8}}}; }

void COLORSET::Write(plat::ArchiveWriter& ar) const {
    ar.U16(static_cast<uint16_t>(pairs.size()));
    for (auto [a, b] : pairs) {
        ar.U16(a);
        ar.U16(b);
    }
}

COLORSET COLORSET::Read(ArchiveIn& ar) {
    uint16_t count = ar.U16();
    if (count == 0) throw ArchiveError(kArchiveBadIndex);
    COLORSET set;
    set.pairs.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t first = ar.U16();
        uint16_t second = ar.U16();
        set.pairs.emplace_back(first, second);
    }
    return set;
}

} // namespace store
