// An adapter firmware image file, as the firmware update reads it: the first byte picks binary or
// Intel HEX and the window, the rest is the file's bytes, plain or encoded. No record may land
// outside the buffer, and the reported reach of an Intel-HEX image stays inside it.
#include <cstdlib>
#include <vector>

#include "records/cfgcodec.h"
#include "fwimage.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const bool binary = mode & 1;
    // A small window at 0x1200, or one reached only through an extended base.
    const uint32_t first = mode & 2 ? 0x10010 : 0x1200;
    const size_t window = 16 + (mode >> 2) * 8;
    std::vector<uint8_t> buffer(window, 0xA5);
    size_t length = 0;
    const char* path = binary ? "fw.bin" : "fw.hex";
    bool ok = probeflash::LoadFirmwareBytes(path, bytes, buffer.data(), buffer.size(), &length, first,
                                            first + uint32_t(window) - 1);
    if (!binary && length > buffer.size()) std::abort();
    if (binary && (!ok || length != bytes.size())) std::abort();
    if (!ok) {
        std::string plain;
        if (chipdata::DecodeCfgBytes(bytes, &plain) == chipdata::CFG_OK)
            ok = probeflash::LoadFirmwareBytes(path, plain, buffer.data(), buffer.size(), &length, first,
                                               first + uint32_t(window) - 1);
        if (!binary && length > buffer.size()) std::abort();
    }
    return 0;
}
