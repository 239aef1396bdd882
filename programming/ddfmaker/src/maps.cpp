#include <algorithm>
#include <cstdint>

#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

// The 27 items of a timing table line, in order; a level pair is "high.low".
struct TimingItem {
    const char* field;
    bool levelPair;
};
constexpr TimingItem kTimingItems[27] = {
    {"DummyClkCount", false}, {"VDD1", false}, {"VDD2", false}, {"VPP1", false}, {"VPP2", false},
    {"CSChange", false}, {"RWChange", false}, {"FunMap1", false}, {"ClockWidth", false},
    {"WriteSetup", false}, {"WriteHold", false}, {"ReadValid", false}, {"WriteWait", false},
    {"WriteWaitCount", false}, {"FuncMap", false}, {"RetryCount", false}, {"PowerReadyTime", false},
    {"PowerTolerance", false}, {"DummyTime", false}, {"VoiceWriteWait", false}, {"HandlerStart", false},
    {"EraseWait", false}, {"ProgramVDD", true}, {"ProgramVPP", true}, {"VerifyVDD", true},
    {"VerifyVPP", true}, {"FuncMap2", false},
};

constexpr uint16_t kProgramVdd65 = 0x0605;  // 6.5: the writer's 6.5 V programming supply
constexpr size_t kMapBytes = 128;           // the declared length of the check and ignore maps
constexpr size_t kLockMapMax = 1000;

uint16_t levelPair(std::string item) {
    uint32_t high = parseNumber(takeToken(item, "."));
    uint32_t low = parseNumber(item);
    return static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF));
}

// Option byte k of the option words (the low byte of word k / 2 first); -1 when not given.
int optionByte(OptionWords words, size_t k) {
    if (!words || k / 2 >= words->size()) return -1;
    uint16_t w = (*words)[k / 2];
    return k % 2 ? w >> 8 : w & 0xFF;
}

}  // namespace

int DeviceImageBuilder::readTimingTable(std::string_view line, int image) {
    std::string rest = plat::Trim(line);
    if (rest.empty()) return kTimetableIncorrect;
    uint16_t programVdd = 0;
    for (size_t k = 0; k < std::size(kTimingItems); ++k) {
        const TimingItem& item = kTimingItems[k];
        std::string text = takeToken(rest, ",");
        if (item.levelPair) {
            uint16_t v = levelPair(text);
            if (k == 22) programVdd = v;
            setFieldValue(item.field, v, image);
        } else {
            setFieldValue(item.field, parseNumber(text), image);
        }
    }
    uint32_t funcMap = fieldValue("FuncMap", image);
    funcMap = programVdd == kProgramVdd65 ? (funcMap | 0x08) : (funcMap & ~0x08u);
    setFieldValue("FuncMap", funcMap, image);
    return kSuccess;
}

int DeviceImageBuilder::compileLockMap(std::string_view line, int image) {
    std::string rest = plat::Trim(line);
    if (rest.empty()) return kPartialLockIncorrect;
    std::vector<uint8_t> map;
    while (!rest.empty()) {
        std::string fill = takeToken(rest, "{");
        if (fill.empty()) return kPartialLockIncorrect;
        std::erase(fill, '.');
        std::string range = takeToken(rest, ",");
        std::erase(range, '}');
        range = plat::Trim(range);
        if (range.empty()) return kPartialLockIncorrect;
        int64_t a, b;
        if (range.find('-') != std::string::npos) {
            a = parseNumber(takeToken(range, "-"));
            b = parseNumber(range);
        } else {
            a = b = parseNumber(range);
        }
        int64_t count = b - a + 1;
        if (count <= 0 || map.size() + size_t(count) > kLockMapMax) return kPartialLockIncorrect;
        map.insert(map.end(), size_t(count), static_cast<uint8_t>(parseNumber(fill)));
    }
    uint8_t size = static_cast<uint8_t>(map.size());
    uint8_t type = 1;
    setFieldBytes("LockMapSize", &size, 1, image);
    setFieldBytes("LockMapType", &type, 1, image);
    setFieldBytes("LockMapData", map.data(), int(map.size()), image);
    return kSuccess;
}

void DeviceImageBuilder::cleanMap(std::vector<uint8_t>& map, OptionWords words) const {
    if (!words) return;
    uint32_t rom = getNumericParam(24, 0);
    auto topThree = [&](size_t k) { return optionByte(words, k) >= 0 && (optionByte(words, k) & 0xE0) == 0xE0; };
    if (rom < 15 || rom == 19 || rom == 20 || (rom >= 22 && rom <= 26) || (rom >= 28 && rom <= 32)) {
        if (optionByte(words, 63) == 0x1A) map[62] = map[63] = 0;
    } else if (rom == 21 || rom == 27) {
        if (topThree(62)) map[62] = 0;
    } else if (rom >= 15 && rom <= 18) {
        if (topThree(30)) map[30] = 0;
    }
}

int DeviceImageBuilder::compileMap(std::string_view line, MapKind kind, uint16_t optionBytes, int image,
                                   OptionWords words) {
    const bool ignore = kind == MapKind::Ignore;
    const char* sizeField = ignore ? "IgnoreMapSize" : "CheckMapSize";
    const char* dataField = ignore ? "IgnoreMapData" : "CheckMapData";
    const int error = ignore ? kIgnoreIncorrect : kConditionalCheckIncorrect;
    std::string rest = plat::Trim(line);
    std::vector<uint8_t> map(kMapBytes, 0);
    if (rest.empty()) {
        if (!ignore) return kSuccess;
        cleanMap(map, words);
        uint8_t size = 64;
        setFieldBytes(sizeField, &size, 1, image);
        setFieldBytes(dataField, map.data(), 64, image);
        return kSuccess;
    }
    const ImageField* current = field(dataField, image);
    if (!current) return error;
    std::copy_n(current->data.begin(), current->length, map.begin());
    while (!rest.empty()) {
        std::string index = takeToken(rest, ",");
        if (index.empty() || rest.empty()) return error;
        std::string bits = takeToken(rest, ",");
        if (bits.empty()) return error;
        uint32_t i = parseNumber(index);
        // An entry must lie inside the option bytes and inside the map itself.
        if (i >= optionBytes || 2 * size_t(i) >= kMapBytes) return error;
        map[2 * i] |= static_cast<uint8_t>(parseNumber(bits));
    }
    cleanMap(map, words);
    uint8_t size = static_cast<uint8_t>(optionBytes);
    setFieldBytes(sizeField, &size, 1, image);
    setFieldBytes(dataField, map.data(), std::min<int>(optionBytes, kMapBytes), image);
    return kSuccess;
}

int DeviceImageBuilder::compileConditionalCheck(std::string_view line, OptionWords words, uint16_t optionBytes,
                                                int image) {
    auto clearCheck = [&] {
        uint8_t zero = 0;
        setFieldBytes("CheckMapSize", &zero, 1, image);
        setFieldBytes("CheckMapData", nullptr, 0, image);
    };
    std::string rest = plat::Trim(line);
    if (rest.empty()) {
        clearCheck();
        return kSuccess;
    }
    if (!words && optionBytes == 0) return kSuccess;
    while (!rest.empty()) {
        std::string block = takeToken(rest, "+");
        uint32_t i = parseNumber(takeToken(block, ","));
        uint32_t mask = parseNumber(takeToken(block, ","));
        uint32_t key = 0;
        if (words && i != 255) {
            // The key's word must be one of the option bytes and one of the words handed over.
            if (i >= optionBytes || i >= words->size()) return kConditionalCheckIncorrect;
            key = (*words)[i] & mask;
        }
        std::string values = takeToken(block, "}");
        std::erase(values, '{');
        if (!block.empty() && block.front() == ',') block.erase(0, 1);
        bool match = i == 255 || !words;
        while (!match && !plat::Trim(values).empty()) match = parseNumber(takeToken(values, ",")) == key;
        if (plat::Trim(block).empty()) return kConditionalCheckIncorrect;
        int code;
        if (match) {
            code = compileMap(block, MapKind::Check, optionBytes, image, words);
        } else {
            clearCheck();
            code = compileMap(block, MapKind::Ignore, optionBytes, image, words);
        }
        if (code != kSuccess) return code;
    }
    return kSuccess;
}

}  // namespace ddfmaker
