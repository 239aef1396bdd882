/*
 * Reads and writes Intel HEX text. For writing, CHexWriter formats the records and the text goes
 * to the file in one piece. For reading, HexLine checks and decodes a single record, and
 * ReadHexText runs it over a whole text, following the extended address records and copying the
 * data that starts inside a given address window. ReadHexFile does the same for a file it first
 * loads into memory.
 */
#include "burnstation/hexfile.h"

#include <algorithm>
#include <limits>

#include "platform/fs.h"
#include "progrecords/records.h"

namespace burnstation {

namespace {

// Returns 1 only when the whole text was written; a null file or a short write gives 0.
int WriteText(FILE* file, const std::string& text) {
    return file && std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 1 : 0;
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte written as two hexadecimal digits at `at`; -1 when the line ends first or a character
// is no digit.
int ByteAt(std::string_view line, size_t at) {
    if (at + 2 > line.size()) return -1;
    const int hi = Digit(line[at]), lo = Digit(line[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

} // namespace

int WriteHexData(FILE* file, uint32_t start, const uint8_t* bytes, uint32_t count) {
    std::string text;
    progrec::CHexWriter::WriteArea(text, start, bytes, count);
    return WriteText(file, text);
}

int WriteHexEnd(FILE* file) {
    std::string text;
    progrec::CHexWriter::WriteEnd(text);
    return WriteText(file, text);
}

// Fields are set only after the digits and the checksum have passed, so a refused line leaves the
// previous record in place.
bool HexLine::Parse(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    int head[4];
    for (size_t i = 0; i < 4; ++i)
        if ((head[i] = ByteAt(line, 1 + 2 * i)) < 0) return false;
    const size_t n = size_t(head[0]);
    std::vector<uint8_t> bytes(n);
    unsigned sum = unsigned(head[0] + head[1] + head[2] + head[3]);
    for (size_t i = 0; i < n; ++i) {
        const int b = ByteAt(line, 9 + 2 * i);
        if (b < 0) return false;
        bytes[i] = uint8_t(b);
        sum += unsigned(b);
    }
    const int check = ByteAt(line, 9 + 2 * n);
    // All bytes and the checksum must add up to 0 in the low byte. For ":0300300002337A1E" the sum
    // is 03+00+30+00+02+33+7A = E2H, and E2H + 1EH = 100H.
    if (check < 0 || uint8_t(sum + unsigned(check)) != 0) return false;
    count = uint32_t(n);
    address = uint32_t(head[1] << 8 | head[2]);
    type = uint32_t(head[3]);
    data = std::move(bytes);
    return true;
}

// False covers a null file, the end of the file, an overlong line and a bad record alike. A last
// line without a newline is still parsed.
bool HexLine::Read(FILE* file) {
    if (!file) return false;
    std::string line;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line += char(c);
        if (c == '\n') break;
        if (line.size() >= kMaxLine) return false;
    }
    return !line.empty() && Parse(line);
}

bool HexLine::CopyTo(uint64_t offset, uint8_t* buffer, size_t bufferSize) const {
    // The offset is compared first, so the subtraction cannot wrap below zero.
    if (data.empty() || !buffer || offset > bufferSize || data.size() > bufferSize - offset) return false;
    std::copy(data.begin(), data.end(), buffer + offset);
    return true;
}

// Base and limit are addresses as the file states them, limit included. maxEnd receives the
// highest end relative to base: 16 bytes at 1200H with base 1200H give 16.
bool ReadHexText(std::string_view text, uint8_t* buffer, size_t bufferSize, uint32_t* maxEnd, uint32_t base,
                 uint32_t limit) {
    uint64_t highest = 0;
    int state = 3; // no end record yet
    uint64_t extended = 0;
    HexLine line;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view raw = text.substr(at, end - at);
        at = end;
        // A line that does not parse ends the reading. After the end record this does no harm,
        // since the state is already 0; before it, the result is false.
        if (raw.size() >= HexLine::kMaxLine || !line.Parse(raw)) break;
        const uint32_t first = line.data.size() >= 2 ? uint32_t(line.data[0] << 8 | line.data[1]) : 0;
        switch (line.type) {
        case 0: {
            // Kept in 64 bits, so that neither the position nor its end can wrap past the buffer.
            const uint64_t where = extended + line.address;
            if (where < base || where > limit) break;
            line.CopyTo(where - base, buffer, bufferSize);
            highest = std::max(highest, where + line.count - base);
            break;
        }
        case 1:
            state = 0;
            break;
        case 2:
            // A segment value of 1000H gives 10000H, as does a value of 0001H in a type 4 record.
            // Whichever of the two came last replaces the earlier one.
            extended = (uint64_t(first) * 16) & 0xFFFFF;
            break;
        case 4:
            extended = uint64_t(first) << 16;
            break;
        default:
            // Start address records land here too. Ahead of the end record they change nothing,
            // because type 1 sets the state to 0 afterwards.
            state = 3;
            break;
        }
    }
    if (maxEnd) *maxEnd = uint32_t(std::min<uint64_t>(highest, std::numeric_limits<uint32_t>::max()));
    return state == 0;
}

bool ReadHexFile(const std::string& path, uint8_t* buffer, size_t bufferSize, uint32_t* maxEnd, uint32_t base,
                 uint32_t limit) {
    // Cleared first, so that an unreadable file reports an end of 0.
    if (maxEnd) *maxEnd = 0;
    const auto text = plat::ReadFileBytes(path);
    if (!text) return false;
    return ReadHexText(*text, buffer, bufferSize, maxEnd, base, limit);
}

} // namespace burnstation
