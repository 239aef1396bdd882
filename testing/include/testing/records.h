// Object, library and program-file records built byte by byte for fixtures: type byte, 16-bit
// length counting payload and checksum, payload, checksum byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bltest {

class Rec {
public:
    explicit Rec(uint8_t type) : type_(type) {}
    Rec& B(uint8_t v);
    Rec& W(uint16_t v);             // little-endian
    Rec& D(uint32_t v);             // little-endian
    Rec& Idx(uint16_t v);           // one byte below 0x80, else two (high with bit 7)
    Rec& Name(std::string_view s);  // length byte and characters
    Rec& Raw(std::string_view bytes);
    // The record's bytes; `checksumDelta` is added to the checksum byte (a corrupt record).
    std::string Bytes(int checksumDelta = 0) const;
    uint8_t type() const { return type_; }

private:
    uint8_t type_;
    std::string payload_;
};

// The records one after another, as a file holds them.
std::string Records(const std::vector<Rec>& records);

} // namespace bltest
