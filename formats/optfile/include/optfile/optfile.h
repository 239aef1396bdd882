// The option file (.opt): a chip's option bytes as the option editor writes them, in the suite's
// record frame. A header record (type 48h, a counted "QCONFIG"), COMENT records (88h) of the chip,
// the versions and the sizes, the option bytes (50h, after a six-byte head), the clock and
// miscellaneous settings (60h, 62h), and MODEND (8Ah). The readers take the records as the editor
// wrote them: their sums are not checked, and a record cut short or of length 0 ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace optfile {

inline constexpr uint8_t kRecHeader = 0x48;
inline constexpr uint8_t kRecOptionBytes = 0x50;
inline constexpr uint8_t kRecClock = 0x60;
inline constexpr uint8_t kRecMisc = 0x62;
inline constexpr uint8_t kRecComent = 0x88;
inline constexpr uint8_t kRecEnd = 0x8A;
// The option bytes of a 50h record follow this many bytes of its payload.
inline constexpr size_t kOptionBytesHead = 6;

struct Record {
    uint8_t type = 0;
    std::string_view payload;  // without the checksum byte
};

// The records of the file's bytes, which it does not copy.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // The next record; false at the end of the records.
    bool Next(Record* r);
    // Reads the first record: true when it is the header.
    bool ReadHeader();

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

} // namespace optfile
