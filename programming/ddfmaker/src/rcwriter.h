// Reading and writing one image's RC data area entries as numbers, for the trim readers and the
// RC calibration.
#pragma once

#include <string>

#include "ddfmaker/image.h"

namespace ddfmaker {

struct RcWriter {
    DeviceImageBuilder& b;
    int image;
    void set(const std::string& name, uint64_t v) const {
        uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        b.setRcBytes(name, bytes, 4, image);
    }
    uint32_t get(const char* name) const {
        uint8_t bytes[4] = {};
        b.getRcBytes(name, bytes, 4, image);
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    }
};

}  // namespace ddfmaker
