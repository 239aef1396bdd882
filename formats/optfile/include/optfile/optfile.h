// The option file (.opt): a chip's option bytes as the option editor writes them, in the suite's
// record frame. A header record (type 48h, a counted "QCONFIG"), COMENT records (88h) of the chip,
// the versions and the sizes, the option bytes (50h, after a six-byte head), the clock and
// miscellaneous settings (60h, 62h), and MODEND (8Ah). A record cut short or of length 0 ends the
// records; whether a wrong checksum ends them too is the reader's choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "records/record.h"

namespace optfile {

inline constexpr uint8_t kRecHeader = 0x48;
inline constexpr uint8_t kRecOptionBytes = 0x50;
inline constexpr uint8_t kRecClock = 0x60;
inline constexpr uint8_t kRecMisc = 0x62;
inline constexpr uint8_t kRecComent = 0x88;
inline constexpr uint8_t kRecEnd = 0x8A;
// The socket byte of an EV item (60h, payload byte 0): 0 the classic ICE's core, 1 to 4 its I/O
// boards; bit 7 set marks an EV chip of the USB ICE (80H its core), which the classic ICE's readers
// pass over.
inline constexpr uint8_t kUsbIceSocket = 0x80;
inline constexpr bool IsUsbIceSocket(uint8_t socket) { return (socket & kUsbIceSocket) != 0; }
// The option bytes of a 50h record follow this many bytes of its payload.
inline constexpr size_t kOptionBytesHead = 6;

// The classes of the COMENT records (the second payload byte; the first is 0).
inline constexpr uint8_t kComentChip = 1;           // the chip's name, counted
inline constexpr uint8_t kComentVersion = 2;        // the chip configuration's version
inline constexpr uint8_t kComentOptionVersion = 4;  // the option layout's version

// How the records' checksums are taken.
enum class Sums {
    Ignore,  // the records as the editor wrote them
    Check,   // a record whose bytes do not sum to 0 ends the records
};

// Why Next returned false.
enum class Stop {
    None,    // it has not
    End,     // the bytes end where a record would start
    Short,   // a record cut short, of length 0, or fewer than three bytes left
    BadSum,  // a record whose bytes do not sum to 0 (with Sums::Check)
};

struct Record {
    uint8_t type = 0;
    std::string_view payload;  // without the checksum byte
    std::string_view stored;   // type, length, payload and checksum as the file holds them
};

// The records of the file's bytes, which it does not copy.
class Reader {
public:
    // With Sums::Check and EmptyRecord::Take, the three bytes 00 00 00 are an empty record.
    explicit Reader(std::string_view bytes, Sums sums = Sums::Ignore,
                    chipdata::EmptyRecord empty = chipdata::EmptyRecord::Refuse)
        : bytes_(bytes), sums_(sums), empty_(empty) {}
    // The next record; false at the end of the records, and from then on.
    bool Next(Record* r);
    // Reads the first record: true when it is the header.
    bool ReadHeader();
    Stop stop() const { return stop_; }

private:
    bool Finish(Stop why);

    std::string_view bytes_;
    Sums sums_;
    chipdata::EmptyRecord empty_;
    size_t at_ = 0;
    Stop stop_ = Stop::None;
};

// The class of a COMENT record: its second payload byte, when its first is 0 (or, with
// anyLead, whatever the first is); nullopt for a record of another type or too short.
std::optional<uint8_t> ComentClass(const Record& r, bool anyLead = false);

// How a chip name's count that runs past the payload is taken; Ignored reads no count: the name
// runs from after it to the payload's end.
enum class Count { CutAtEnd, Whole, Ignored };

// The chip's name of a kComentChip record (of any first byte with anyLead, as ComentClass): the
// counted text after the class. A count past the payload's end is cut there (CutAtEnd) or refuses
// the record (Whole).
std::optional<std::string_view> ComentChipName(const Record& r, Count count, bool anyLead = false);

// A version as the option editor writes it: the major byte, then the minor one. The program files
// carry the configuration version's record as it came from the option file.
struct Version {
    uint8_t major = 0;
    uint8_t minor = 0;

    // The two bytes as a 16-bit little-endian field (the major byte low), as the program files'
    // heads keep it.
    uint16_t Field() const { return static_cast<uint16_t>(major | minor << 8); }
    // Major in the high byte, minor in the low one, as the chip description keeps its version.
    uint16_t Number() const { return static_cast<uint16_t>(major << 8 | minor); }
};

// How a version record with fewer than its two bytes is taken.
enum class Cut { Refused, Zeros };

// The version of a COMENT record of the class (kComentVersion or kComentOptionVersion): the two
// bytes after the class. Any first byte with anyLead, as ComentClass; a record cut short is
// refused, or with Cut::Zeros its missing bytes read as 0.
std::optional<Version> ComentVersion(const Record& r, uint8_t cls = kComentVersion, bool anyLead = false,
                                     Cut cut = Cut::Refused);

} // namespace optfile
