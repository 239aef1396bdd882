// A device image with code (1024 words at flash 0, chip 0), option, data (64 bytes at chip
// 0x2100) and voice (512 bytes at chip 0x8000) areas, and the range functions the smart-programming
// settings read their records through; shared by the settings' tests and the operation file's fuzz
// target.
#pragma once

#include <string>

#include "burnstation/lotwise.h"
#include "ddfmaker/image.h"

namespace burnstation::fixtures {

inline ddfmaker::DeviceImageBuilder& FourAreaBuilder() {
    static ddfmaker::DeviceImageBuilder b = [] {
        ddfmaker::DeviceImageBuilder d;
        const struct {
            int area, type, size, flash, chip;
        } areas[] = {{1, 1, 0x800, 0, 0}, {2, 128, 16, 0x800, 0x8000}, {3, 3, 64, 0x900, 0x2100}, {4, 65, 0x200, 0x1000, 0x8000}};
        for (const auto& a : areas) {
            const std::string n = std::to_string(a.area);
            d.setFieldValue("DataType" + n, uint32_t(a.type), 0);
            d.setFieldValue("DataSize" + n, uint32_t(a.size), 0);
            d.setFieldValue("DataAddrInFlash" + n, uint32_t(a.flash), 0);
            d.setFieldValue("DataAddrInChip" + n, uint32_t(a.chip), 0);
        }
        return d;
    }();
    return b;
}

inline RangeFunctions FourAreaRanges() {
    return {[](uint8_t t, int e, uint8_t* b, uint16_t s) { return FourAreaBuilder().makeRangedFormat(t, e, b, s); },
            [](uint8_t c, uint8_t* t, uint8_t* b, uint16_t s) { return FourAreaBuilder().parseRangedFormat(c, t, b, s); },
            [](uint8_t t) { return FourAreaBuilder().romIndexOfType(t); }};
}

}  // namespace burnstation::fixtures
