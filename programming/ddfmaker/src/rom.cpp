/*
 * Holds small text and number parsers, and the part of the image builder that converts lists of
 * address ranges into program records and back. makeRangedFormat turns ranges into 11-byte records
 * by looking up the matching area's sizes, addresses and shift in image 0; parseRangedFormat
 * undoes that. Both rewrite the caller's buffer in place, build the result aside first and zero
 * what is left of the buffer.
 */
#include <algorithm>
#include <cstring>

#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/numparse.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace ddfmaker {

// Also drops whatever stands before the opening brace: 12{a{b}c},d returns a{b}c and leaves ,d
// behind. Without an opening brace the text stays as it is and the result is empty.
std::string takeBraced(std::string& text) {
    size_t open = text.find('{');
    if (open == std::string::npos) return {};
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) {
            std::string inner = text.substr(open + 1, i - open - 1);
            text.erase(0, i + 1);
            return inner;
        }
    }
    // No matching brace: everything after the opening one is the group.
    std::string inner = text.substr(open + 1);
    text.clear();
    return inner;
}

uint32_t roundUp(uint32_t length, uint32_t unit) {
    if (unit == 0 || length % unit == 0) return length;
    return (length / unit + 1) * unit;
}

// Without a 0x prefix the result is -1 and the destination is untouched. 0x123 is read in pairs
// from the right and gives 23 01, or 01 23 with reverse; a character that is no hex digit counts
// as 0.
int parseHexBytes(std::string_view text, std::vector<uint8_t>* destination, bool reverse) {
    std::string t = plat::ToUpperAscii(text);
    size_t at = t.find("0X");
    if (at == std::string::npos) return -1;
    t.erase(at, 2);
    t = plat::Trim(t);
    std::vector<uint8_t> bytes;  // least significant first
    for (size_t end = t.size(); end > 0;) {
        size_t start = end >= 2 ? end - 2 : 0;
        uint32_t v = 0;
        for (size_t i = start; i < end; ++i) {
            int d = plat::HexDigitValue(t[i]);
            v = v * 16 + uint32_t(d < 0 ? 0 : d);
        }
        bytes.push_back(static_cast<uint8_t>(v));
        end = start;
    }
    if (reverse) std::reverse(bytes.begin(), bytes.end());
    *destination = std::move(bytes);
    return int(destination->size());
}

std::string_view dropComment(std::string_view line) { return line.substr(0, line.find(';')); }

// 5{3} gives value 5 and sub 3; without a brace sub keeps its default.
SubValue parseSubValue(std::string_view text) {
    SubValue v;
    size_t open = text.find('{');
    v.value = parseNumber(text.substr(0, open));
    if (open != std::string_view::npos) {
        std::string_view inner = text.substr(open + 1);
        v.sub = parseNumber(inner.substr(0, inner.find('}')));
    }
    return v;
}

uint8_t romTypeOf(uint8_t dataType) {
    switch (dataType) {
    case 1: return 1;
    case 65: case 73: return 4;
    case 128: return 2;
    default: return 3;
    }
}

std::string makeTempIniName(std::string_view name) {
    if (name.empty()) return plat::CreateTempFile("~TEMPINI", ".ini");
    return plat::PrivateTempPath(std::string(name) + ".ini");
}

namespace {

std::string areaName(const char* field, int area) { return plat::StrPrintf("%s%d", field, area); }

void put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
uint32_t get24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

bool wordSized(uint8_t romType) { return romType == 1 || romType == 2; }

}  // namespace

// Returns the first match among areas 1 to 4, or 0. An area whose DataType is still 0 counts as
// type 3, by the default of romTypeOf.
int DeviceImageBuilder::romIndexOfType(uint8_t romType) const {
    for (int area = 1; area <= 4; ++area)
        if (romTypeOf(uint8_t(fieldValue(areaName("DataType", area), 0))) == romType) return area;
    return 0;
}

int DeviceImageBuilder::romTypeOfIndex(uint8_t area) const {
    if (area < 1 || area > 4) return 0;
    return romTypeOf(uint8_t(fieldValue(areaName("DataType", area), 0)));
}

// The buffer comes in as a count byte and six bytes for each inclusive range, and goes out as
// records; a result of 0 leaves it unchanged. For types 1 and 2 ranges count words, while lengths
// and flash addresses are in bytes: 0x10 to 0x1F becomes length 32 at flash + 0x20 and chip +
// 0x10.
int DeviceImageBuilder::makeRangedFormat(uint8_t romType, int enable, uint8_t* buffer, uint16_t size) const {
    if (enable == 0 || size == 0) return 0;
    int area = romIndexOfType(romType);
    if (area == 0) return 0;
    bool words = wordSized(romType);
    uint32_t areaSize = fieldValue(areaName("DataSize", area), 0);
    if (words) areaSize /= 2;
    uint32_t flash = fieldValue(areaName("DataAddrInFlash", area), 0);
    uint32_t chip = fieldValue(areaName("DataAddrInChip", area), 0);
    uint8_t shift = uint8_t(fieldValue(areaName("AddrShift", area), 0));
    uint8_t dataType = uint8_t(fieldValue(areaName("DataType", area), 0));

    size_t n = buffer[0];
    struct Range {
        uint32_t start, end;
    };
    std::vector<Range> ranges;
    if (n == 0) {
        // An empty list stands for the whole area.
        ranges.push_back({0, areaSize - 1});
    } else {
        // Every range of the list lies inside the buffer whenever its records fit.
        if (11 * n > size) return 0;
        for (size_t i = 0; i < n; ++i) ranges.push_back({get24(buffer + 1 + 6 * i), get24(buffer + 4 + 6 * i)});
    }
    if (11 * ranges.size() > size) return 0;
    std::vector<uint8_t> out(size, 0);
    for (size_t i = 0; i < ranges.size(); ++i) {
        uint8_t* r = out.data() + 11 * i;
        uint32_t length = ranges[i].end - ranges[i].start + 1;
        r[0] = dataType;
        put24(r + 1, words ? length * 2 : length);
        put24(r + 4, flash + (words ? ranges[i].start * 2 : ranges[i].start));
        put24(r + 7, chip + ranges[i].start);
        r[10] = shift;
    }
    std::memcpy(buffer, out.data(), size);
    return int(11 * ranges.size());
}

// Stops at the first record of another data type and returns the number of record bytes read, not
// the length of the list written.
int DeviceImageBuilder::parseRangedFormat(uint8_t count, uint8_t* romType, uint8_t* buffer, uint16_t size) const {
    if (count == 0 || size < 11) return 0;
    uint8_t dataType = buffer[0];
    *romType = romTypeOf(dataType);
    bool words = wordSized(*romType);
    uint32_t base = 0;
    for (int area = 1; area <= 4; ++area) {
        if (uint8_t(fieldValue(areaName("DataType", area), 0)) == dataType) {
            base = fieldValue(areaName("DataAddrInChip", area), 0);
            break;
        }
    }
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    // Records are read only as far as the buffer holds them.
    for (size_t i = 0; i < count && 11 * (i + 1) <= size; ++i) {
        const uint8_t* r = buffer + 11 * i;
        if (r[0] != dataType) break;
        uint32_t length = get24(r + 1);
        if (words) length /= 2;
        // Takes the chip base off again: for a word type, length 32 at base + 0x10 gives back 0x10
        // to 0x1F.
        uint32_t start = get24(r + 7) - base;
        ranges.emplace_back(start, start + length - 1);
    }
    if (1 + 6 * ranges.size() > size) return 0;
    std::vector<uint8_t> out(size, 0);
    out[0] = uint8_t(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        put24(out.data() + 1 + 6 * i, ranges[i].first);
        put24(out.data() + 4 + 6 * i, ranges[i].second);
    }
    std::memcpy(buffer, out.data(), size);
    return int(11 * ranges.size());
}

int DeviceImageBuilder::encodeOptionTable(std::string_view list, int image) {
    std::string rest(list);
    std::vector<uint8_t> bytes;
    while (!plat::Trim(rest).empty()) {
        // A 65th item ends the call before a field is written, so the old table survives.
        if (bytes.size() == 64) return kOptionTableOverflow;
        bytes.push_back(static_cast<uint8_t>(parseNumber(takeToken(rest, ","))));
    }
    uint8_t n = static_cast<uint8_t>(bytes.size());
    setFieldBytes("EncodeOptionSize", &n, 1, image);
    // The table is a variable field, so its length, and with it the image's, follows the number of
    // items.
    setFieldBytes("EncodeOptionTable", bytes.data(), int(bytes.size()), image);
    return kSuccess;
}

}  // namespace ddfmaker
