// The device image builder's timing table line: 27 numbers and level pairs (6.5) into the
// timing and voltage fields.
#include "ddfmaker/image.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ddfmaker::DeviceImageBuilder b;
    b.readTimingTable(fuzz::Bytes(data, size), 0);
    char name[100];
    int32_t value = 0;
    for (int index = -1; b.nextParameter(name, sizeof name, &value, &index, 1);) {
    }
    b.imageChecksum(0);
    return 0;
}
