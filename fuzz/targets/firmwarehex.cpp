// The adapter's firmware file: Intel-HEX text as iceport's firmware update reads it into the image.
#include <vector>

#include "fwupdate.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(iceport::kFirmwareSize, 0);
    size_t highest = 0;
    iceport::ReadFirmwareHex(fuzz::Bytes(data, size), image.data(), &highest);
    return 0;
}
