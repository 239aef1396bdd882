// The device image builder's ranged ROM format: a range list made into ranged records and ranged
// records read back into a range list, in a caller's buffer of the input's size. The first byte
// chooses the ROM type and the record count, the rest is the buffer; the image has one data area
// of each ROM type.
#include <vector>

#include "ddfmaker/image.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ddfmaker::DeviceImageBuilder b;
    const uint8_t types[4] = {1, 2, 65, 128};
    for (int area = 1; area <= 4; ++area) {
        std::string n = std::to_string(area);
        b.setFieldValue("DataType" + n, types[area - 1], 0);
        b.setFieldValue("DataSize" + n, 0x800u * uint32_t(area), 0);
        b.setFieldValue("DataAddrInFlash" + n, 0x10000u * uint32_t(area), 0);
        b.setFieldValue("DataAddrInChip" + n, 0x100u * uint32_t(area), 0);
    }
    uint8_t romType = uint8_t(data[0] & 3) + 1;
    std::vector<uint8_t> buffer(data + 1, data + size);
    uint16_t length = uint16_t(std::min<size_t>(buffer.size(), 0xFFFF));
    std::vector<uint8_t> copy = buffer;
    if (!buffer.empty()) b.makeRangedFormat(romType, 1, buffer.data(), length);
    uint8_t type = 0;
    if (!copy.empty()) b.parseRangedFormat(data[0], &type, copy.data(), length);
    return 0;
}
