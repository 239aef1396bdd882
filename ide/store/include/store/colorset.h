// The editor's colour set, which the binary project file carries: a count and that many pairs of
// 16-bit values, stored little endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace store {

struct COLORSET {
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    std::vector<uint8_t> Store() const;
    // Reads one set from the bytes; nullopt and the reason for a count of 0 or bytes that end
    // early. *used takes the bytes read.
    static std::optional<COLORSET> Load(std::span<const uint8_t> bytes, size_t* used, std::string* error);
    // The set a project file holds.
    static COLORSET ProjectDefault();
    // The archive form of the project file; a count of 0 raises the bad-index failure.
    void Write(plat::ArchiveWriter& ar) const;
    static COLORSET Read(ArchiveIn& ar);
};

} // namespace store
