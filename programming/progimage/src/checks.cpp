#include "progimage/checks.h"

#include <strings.h>

namespace progimage {

bool IsOptionFamily2X(uint8_t k) { return k >= 15 && k <= 18; }
bool IsOptionFamily31(uint8_t k) { return k == 19 || k == 20 || k == 28 || k == 30 || k == 31 || k == 32; }
bool IsOptionFamily8(uint8_t k) { return k == 21; }
bool IsOptionFamily26(uint8_t k) { return k >= 22 && k <= 26; }
bool IsOptionFamily8A(uint8_t k) { return k == 29; }
bool IsOptionFamily31A(uint8_t k) { return k == 27; }
bool HasExtendedOptionSpace(uint8_t k) { return IsOptionFamily31(k) || k == 29; }

bool IsSpecialDataAddress(uint32_t address) { return address == 0x40000000; }
bool IsVoiceMarker(uint32_t address) { return address == 0xF0000000; }
bool IsRfProduct(uint32_t productId) { return (productId & 0xFFFF) == 236; }

uint32_t OptionWordCount(const BodyHead& head) {
    if (head.chipKind > 14) return head.optionWords & 0xFFFF;
    return head.optionWords == 0 || head.optionWords >= 33 ? head.optionWords : 32;
}

uint32_t ProgramPageSize(uint8_t k) {
    if (k == 11 || k == 19) return 32;
    if (k == 12 || k == 20) return 64;
    if (k == 13 || IsOptionFamily2X(k)) return 128;
    return 256;
}

uint32_t MinProgramPageSize(uint8_t k) { return ProgramPageSize(k) > 64 ? ProgramPageSize(k) : 64; }

uint32_t RoundUpTo(uint32_t value, uint32_t unit) { return unit ? (value + unit - 1) / unit * unit : value; }

namespace {

void Put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

}  // namespace

void BuildAreaDescriptors(const BodyHead& h, uint8_t attribute, AreaDescriptors& out, uint32_t firstOffset) {
    out.fill(0);
    struct Area {
        uint8_t type;
        uint32_t size, start;
    };
    const Area areas[4] = {
        {1, 2 * h.romWords, h.romAddress},
        {uint8_t(IsSpecialDataAddress(h.eepromAddress) ? 10 : h.eeDataKey == 1 ? 0x43 : 0x42), h.eepromSize,
         h.eepromAddress},
        {uint8_t(IsVoiceMarker(h.extraAddress) ? 0x4B : 0x41), h.extraSize, h.extraAddress},
        {0x80, 2 * OptionWordCount(h), h.optionAddress},
    };
    uint32_t running = firstOffset;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t* d = &out[i * 11];
        d[0] = areas[i].type;
        Put24(d + 1, areas[i].size);
        running = RoundUpTo(running, 256);
        // The fourth area always lies at 1 MB and leaves the running offset where it is.
        if (i == 2) {
            Put24(d + 4, 0x100000);
        } else {
            Put24(d + 4, running);
            running += areas[i].size;
        }
        Put24(d + 7, areas[i].start);
        d[10] = i == 1 ? 0 : attribute;
    }
}

uint16_t ByteSum16(bool plain, const uint8_t* data, size_t length) {
    uint16_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = uint16_t(sum + data[i]);
    return plain ? sum : uint16_t(0x10000 - sum);
}

int BodyKindCode(uint8_t mcuType, bool voice, uint32_t productId) {
    int code = 0;
    if (mcuType == 0 || mcuType == 12 || mcuType == 14) code = voice ? 4 : 1;
    else if (mcuType == 1 || mcuType == 2) code = voice ? 4 : 2;
    if ((productId & 0xFFFF) == 237) code = 4;
    if ((productId & 0xFFFF) == 236) code = 128;
    return code;
}

namespace {

struct FileKind {
    const char* chipName;
    uint32_t value;
    uint32_t flag;
    const char* version;
};
// Only the first row names a chip; the module names of the rows are not used here.
const FileKind kFileKinds[] = {
    {"ZK51930", 0x8000, 0x1, "1.0.2"}, {"", 0, 0x2, "1.0.2"},  {"", 0, 0x4, "1.0.2"},
    {"", 0, 0x8, "1.0.2"},             {"", 0, 0x40, "1.0.2"}, {"", 0, 0x10, "1.0.2"},
    {"", 0, 0x20, "1.0.2"},            {"", 0, 0x80, "1.0.2"}, {"", 0, 0x100, "1.0.2"},
};

}  // namespace

int BodyKindException(std::string_view bodyName, int code) {
    const FileKind& first = kFileKinds[0];
    if (first.value == 0x8000 && bodyName.size() == std::char_traits<char>::length(first.chipName) &&
        strncasecmp(std::string(bodyName).c_str(), first.chipName, bodyName.size()) == 0)
        return 256;
    return code;
}

std::string PathExtension(std::string_view path) {
    size_t point = path.rfind('.');
    return point == std::string_view::npos ? std::string() : std::string(path.substr(point + 1));
}

bool GetFileKindVersion(uint32_t flag, std::string& version) {
    for (const FileKind& row : kFileKinds) {
        if (row.flag == flag) {
            version = row.version;
            return true;
        }
    }
    return false;
}

}  // namespace progimage
