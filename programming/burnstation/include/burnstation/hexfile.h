// The programmer's Intel-HEX text: the export writer (over the records library's line writer) and
// the reader of HEX files into a buffer, used for the export's counterpart and the writer firmware.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace burnstation {

// Writes the bytes as Intel HEX from byte address `start`: an extended linear address record
// opening each 64 KiB segment, data records of up to 255 bytes that never cross a segment. 1, or
// 0 when the file could not be written.
int WriteHexData(FILE* file, uint32_t start, const uint8_t* bytes, uint32_t count);
// The end record ":00000001FF". 1, or 0 when the file could not be written.
int WriteHexEnd(FILE* file);

// One Intel-HEX line.
struct HexLine {
    // The longest line the reader takes, line end included; a longer one is no record.
    static constexpr size_t kMaxLine = 768;

    uint32_t count = 0;
    uint32_t address = 0; // 16 bits
    uint32_t type = 0;
    std::vector<uint8_t> data;

    // Parses one line (its line end may be left on). The first character is not checked. False,
    // with the values of the line before kept, when the line is cut short, holds a character that
    // is no hexadecimal digit where digits belong, or its checksum does not match.
    bool Parse(std::string_view line);
    // Reads the next line of a text file and parses it; false at the end of the file, for a line
    // longer than kMaxLine and as Parse.
    bool Read(FILE* file);
    // Copies the data to buffer + offset; false (nothing copied) when the line has no data or it
    // would not fit inside bufferSize bytes.
    bool CopyTo(uint64_t offset, uint8_t* buffer, size_t bufferSize) const;
};

// Loads an Intel-HEX file into the buffer. A data record at extended address e + line address a
// lands at e + a - base when limit >= e + a and it fits inside the buffer (else nothing of it is
// copied); a record below base is skipped. *maxEnd gets the highest e + a + count - base over the
// records at or above base, which may pass bufferSize when the file holds more than the buffer.
// Reading stops at the first line that is not a record (bad checksum, cut short, not hexadecimal,
// too long). True when an end record came after the last record of an unknown type; false when
// the file cannot be opened or no end record came (what was copied stays in the buffer).
bool ReadHexFile(const std::string& path, uint8_t* buffer, size_t bufferSize, uint32_t* maxEnd, uint32_t base,
                 uint32_t limit);
// The same over text held in memory.
bool ReadHexText(std::string_view text, uint8_t* buffer, size_t bufferSize, uint32_t* maxEnd, uint32_t base,
                 uint32_t limit);

} // namespace burnstation
