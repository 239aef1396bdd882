#include "fwimage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "records/cfgcodec.h"
#include "platform/fs.h"

namespace probeflash {

namespace {

// The longest line a record may take; longer lines are cut there.
constexpr size_t kLineChars = 767;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of two hexadecimal characters at `at`; -1 when they are missing or not hexadecimal.
int ByteAt(std::string_view line, size_t at) {
    if (at + 2 > line.size()) return -1;
    const int hi = HexDigit(line[at]), lo = HexDigit(line[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

struct Record {
    uint8_t type = 0;
    uint16_t address = 0;
    uint8_t count = 0;
    uint8_t data[255] = {};
};

// One line as a record; false when it is short, not hexadecimal or its checksum is wrong. The
// line's first character (the colon) is not looked at.
bool ParseRecord(std::string_view line, Record& r) {
    const int n = ByteAt(line, 1), a1 = ByteAt(line, 3), a0 = ByteAt(line, 5), type = ByteAt(line, 7);
    if (n < 0 || a1 < 0 || a0 < 0 || type < 0) return false;
    unsigned sum = unsigned(n + a1 + a0 + type);
    for (int i = 0; i < n; ++i) {
        const int b = ByteAt(line, 9 + size_t(i) * 2);
        if (b < 0) return false;
        r.data[i] = uint8_t(b);
        sum += unsigned(b);
    }
    const int check = ByteAt(line, 9 + size_t(n) * 2);
    if (check < 0 || uint8_t(check) != uint8_t(0x100 - (sum & 0xFF))) return false;
    r.count = uint8_t(n);
    r.address = uint16_t(a1 << 8 | a0);
    r.type = uint8_t(type);
    return true;
}

} // namespace

bool IsBinaryImagePath(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".bin";
}

bool ReadHexImage(std::string_view text, uint8_t* buffer, size_t size, size_t* length, uint32_t first,
                  uint32_t last) {
    size_t reach = 0;
    uint32_t base = 0;
    bool ended = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(at, std::min(eol - at, kLineChars));
        at = eol + 1;
        Record r;
        if (!ParseRecord(line, r)) break;
        switch (r.type) {
        case 0: {
            const uint64_t absolute = uint64_t(base) + r.address;
            if (absolute < first || absolute > last) break;
            const uint64_t offset = absolute - first;
            if (offset + r.count > size) break;  // a record that does not fit whole is left out
            if (r.count) std::memcpy(buffer + offset, r.data, r.count);
            reach = std::max(reach, size_t(offset + r.count));
            break;
        }
        case 1: ended = true; break;
        case 2:
        case 4: {
            // The base word is the first two data bytes; a shorter record reads zeros there.
            const uint32_t word = uint32_t(r.data[0]) << 8 | r.data[1];
            base = r.type == 2 ? word << 4 : word << 16;
            break;
        }
        default: ended = false; break;
        }
    }
    if (length) *length = reach;
    return ended;
}

bool LoadFirmwareBytes(std::string_view path, std::string_view bytes, uint8_t* buffer, size_t size, size_t* length,
                       uint32_t first, uint32_t last) {
    if (IsBinaryImagePath(path)) {
        if (length) *length = bytes.size();
        if (const size_t n = std::min(size, bytes.size())) std::memcpy(buffer, bytes.data(), n);
        return true;
    }
    return ReadHexImage(bytes, buffer, size, length, first, last);
}

bool LoadFirmwareImage(const std::string& path, uint8_t* buffer, size_t size, size_t* length, uint32_t first,
                       uint32_t last) {
    const std::optional<std::string> file = plat::ReadFileBytes(path);
    return file && LoadFirmwareBytes(path, *file, buffer, size, length, first, last);
}

bool LoadFirmwareImageOrEncoded(const std::string& path, uint8_t* buffer, size_t size, size_t* length,
                                uint32_t first, uint32_t last) {
    const std::optional<std::string> file = plat::ReadFileBytes(path);
    if (!file) return false;
    if (LoadFirmwareBytes(path, *file, buffer, size, length, first, last)) return true;
    // Decoded in memory: no temporary file that another run could meet or leave behind.
    std::string plain;
    if (chipdata::DecodeCfgBytes(*file, &plain) != chipdata::CFG_OK) return false;
    return LoadFirmwareBytes(path, plain, buffer, size, length, first, last);
}

} // namespace probeflash
