/*
 * Builds binary records for fixtures: chained calls append fields to a payload, low byte first for
 * words and double words, and the final step wraps it in type, length and checksum.
 */
#include "testing/records.h"

namespace bltest {

Rec& Rec::B(uint8_t v) {
    payload_ += static_cast<char>(v);
    return *this;
}
Rec& Rec::W(uint16_t v) { return B(static_cast<uint8_t>(v & 0xFF)).B(static_cast<uint8_t>(v >> 8)); }
Rec& Rec::D(uint32_t v) { return W(static_cast<uint16_t>(v & 0xFFFF)).W(static_cast<uint16_t>(v >> 16)); }
// Up to 0x7F takes one byte; above that the high byte comes first with its top bit set, so 0x123
// becomes 81 23. Values must stay within 0x7FFF.
Rec& Rec::Idx(uint16_t v) {
    if (v > 0x7F) return B(static_cast<uint8_t>((v >> 8) | 0x80)).B(static_cast<uint8_t>(v & 0xFF));
    return B(static_cast<uint8_t>(v));
}
// The length goes into one byte, so a name may have at most 255 characters.
Rec& Rec::Name(std::string_view s) {
    B(static_cast<uint8_t>(s.size()));
    payload_ += s;
    return *this;
}
Rec& Rec::Raw(std::string_view bytes) {
    payload_ += bytes;
    return *this;
}

// Built here rather than with the suite's record writer, so that a fault there cannot hide in
// the fixtures that test it.
std::string Rec::Bytes(int checksumDelta) const {
    std::string out;
    out += static_cast<char>(type_);
    // The length counts the checksum byte too.
    uint16_t length = static_cast<uint16_t>(payload_.size() + 1);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += payload_;
    uint8_t sum = 0;
    for (char c : out) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // With a delta of 0 all bytes of the record add up to 0 modulo 256; any other delta from -255
    // to 255 gives a wrong checksum on purpose.
    out += static_cast<char>(static_cast<uint8_t>(256 - sum + checksumDelta));
    return out;
}

std::string Records(const std::vector<Rec>& records) {
    std::string out;
    for (const Rec& r : records) out += r.Bytes();
    return out;
}

} // namespace bltest
