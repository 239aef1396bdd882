// The device image builder's partial lock line (fill{a-b},...), compiled into the lock map, on
// both images.
#include "ddfmaker/image.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view line = fuzz::Bytes(data, size);
    ddfmaker::DeviceImageBuilder b;
    b.addSecondImage();
    b.compileLockMap(line, 0);
    b.compileLockMap(line, 1);
    b.imageChecksum(0);
    b.fieldOffset("CommandSize", 1);
    std::vector<uint8_t> block;
    b.ignoreMapBlock(&block);
    b.dumpImages();
    return 0;
}
