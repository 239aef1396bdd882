#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace ddfmaker {
namespace {

constexpr size_t kTrimBlockLimit = 1024;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put24(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v);
    out.push_back(uint8_t(v >> 16));
}

}  // namespace

int DeviceImageBuilder::needTrim(uint8_t kind, const uint16_t* words, int lengthBytes, int* flag) const {
    *flag = 0;
    for (const TrimDescriptor& d : trims) {
        if (d.kind != kind) continue;
        if (int(d.wordIndex) * 2 >= lengthBytes) return 0;
        *flag = (words[d.wordIndex] & d.mask) == d.expected ? 1 : 0;
        return 1;
    }
    return 1;
}

int DeviceImageBuilder::buildTrimData(const uint16_t* words, int lengthBytes, std::vector<uint8_t>* block) const {
    block->clear();
    uint32_t base = getNumericParam(6, 0);
    std::vector<uint8_t> out;
    for (const TrimDescriptor& d : trims) {
        if (int(d.wordIndex) * 2 >= lengthBytes) return 0;
        if ((words[d.wordIndex] & d.mask) != d.expected) continue;
        std::vector<uint8_t> r = {d.kind, 0};
        std::string addresses = d.addresses;
        std::vector<uint32_t> numbers;
        while (!addresses.empty()) numbers.push_back(parseNumber(takeToken(addresses, ",")));
        if (numbers.size() < 4 || numbers.size() > 5) return 0;
        for (size_t i = 0; i < 4; ++i) put24(r, numbers[i] + base);
        std::string pairs = d.pairs;
        while (!pairs.empty()) {
            uint32_t address = parseNumber(takeToken(pairs, "."));
            uint32_t value = parseNumber(takeToken(pairs, ","));
            put24(r, address + base);
            put16(r, value);
        }
        std::string tail = d.tail;
        r.push_back(uint8_t(parseNumber(takeToken(tail, ","))));
        std::string version = takeToken(tail, ",");
        uint32_t major = parseNumber(takeToken(version, ".")) & 0xFF;
        uint32_t minor = parseNumber(version) & 0xFF;
        put16(r, major << 8 | minor);
        if (numbers.size() == 5) put24(r, numbers[4] + base);
        size_t length = r.size() + 2;
        // The writer takes at most 1024 bytes of trim data.
        if (out.size() + length > kTrimBlockLimit) return 0;
        r[1] = uint8_t(length);
        uint32_t sum = 0;
        for (uint8_t b : r) sum += b;
        put16(r, sum);
        out.insert(out.end(), r.begin(), r.end());
    }
    *block = std::move(out);
    return 1;
}

int readHircModeMask(const std::string& folder, std::string_view key, uint32_t* value) {
    *value = 2;
    std::string path = plat::JoinPath(folder, "icpengine.ini");
    if (!plat::FileExists(path)) return 0;
    plat::IniFile ini;
    if (!ini.Load(path)) return 0;
    std::optional<std::string> text = ini.Find("HIRCModeMask", key);
    if (!text) return 0;
    *value = parseNumber(ini.GetString("HIRCModeMask", key));
    return 1;
}

}  // namespace ddfmaker
