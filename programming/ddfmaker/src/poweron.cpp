#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

constexpr size_t kCommandStreamMax = 62;  // CommandOP holds 63 bytes; the writer takes 62

struct PlainCommand {
    const char* name;
    uint8_t byte;
};
constexpr PlainCommand kPlain[] = {
    {"CLK_LOW", 0x30}, {"CLK_HIGH", 0x31}, {"CSB_LOW", 0x40}, {"CSB_HIGH", 0x41},
    {"RWB_LOW", 0x50}, {"RWB_HIGH", 0x51}, {"REPEAT_END", 0xA0},
};

// A command with one number: its first byte from the number, and how many more bytes follow.
struct NumberCommand {
    const char* name;
    uint8_t base;
    uint32_t mask;  // of the number ORed into the first byte
    int shift;      // of the number before the mask
    int extra;      // 0: none; 1: the low byte; 2: the low byte, then the next
};
constexpr NumberCommand kNumber[] = {
    {"VDD", 0x10, 0x0F, 0, 0},       {"VPP", 0x20, 0x0F, 0, 0},      {"PORT_LOW", 0x70, 3, 0, 0},
    {"PORT_HIGH", 0x78, 3, 0, 0},    {"SET_AD1", 0x80, 1, 0, 0},     {"SET_AD4", 0x90, 0x0F, 0, 0},
    {"WAITc", 0x64, 3, 8, 1},        {"WAITu", 0x68, 3, 8, 1},       {"WAITm", 0x6C, 3, 8, 1},
    {"REPEAT_BEGIN", 0xA8, 0, 0, 1}, {"Dummy_Clock", 0xC0, 0, 0, 2},
};

}  // namespace

int DeviceImageBuilder::compilePowerOn(std::string_view line, int serialMode, int image) {
    std::string rest = plat::Trim(line);
    if (plat::IEquals(rest, "NULL")) return kSuccess;
    if (rest.empty()) return kPoweronIncorrect;
    std::vector<uint8_t> stream;
    while (!rest.empty()) {
        std::string keyword = takeToken(rest, ",");
        std::vector<uint8_t> bytes;
        bool known = false;
        for (const PlainCommand& c : kPlain)
            if (plat::IEquals(keyword, c.name)) {
                bytes.push_back(c.byte);
                known = true;
            }
        if (!known) {
            std::string argument = takeToken(rest, ",");
            if (argument.empty()) return kPoweronIncorrect;
            uint32_t n = parseNumber(argument);
            for (const NumberCommand& c : kNumber)
                if (plat::IEquals(keyword, c.name)) {
                    bytes.push_back(uint8_t(c.base + ((n >> c.shift) & c.mask)));
                    if (c.extra >= 1) bytes.push_back(uint8_t(n));
                    if (c.extra == 2) bytes.push_back(uint8_t(n >> 8));
                    known = true;
                }
            bool parallel = plat::IEquals(keyword, "Parallel_Pattern");
            if (!known && (parallel || plat::IEquals(keyword, "Serial_Pattern"))) {
                std::string data = takeToken(rest, ",");
                std::vector<uint8_t> pattern;
                // Pattern data is a "0x" byte string; anything else is no pattern.
                if (data.empty() || parseHexBytes(data, &pattern, false) < 0) return kPoweronIncorrect;
                if (!parallel && !pattern.empty()) {
                    if (serialMode == 1) pattern[0] &= 0xFE;
                    if (serialMode == 2) pattern[0] |= 0x01;
                }
                bytes.push_back(parallel ? 0xB0 : 0xB1);
                bytes.push_back(uint8_t(n));
                bytes.insert(bytes.end(), pattern.begin(), pattern.end());
                known = true;
            }
        }
        if (!known) return kPoweronIncorrect;
        if (stream.size() + bytes.size() > kCommandStreamMax) return kCommandOpTooLong;
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    uint8_t size = uint8_t(stream.size());
    setFieldBytes("CommandSize", &size, 1, image);
    setFieldBytes("CommandOP", stream.data(), int(stream.size()), image);
    return kSuccess;
}

}  // namespace ddfmaker
