// The programmer's raw files as a user opens them: a voice or data file (voice bytes and their
// sum) for a voice area of 4096 bytes, or a voice chip's program image, by the input's first byte.
#include <string>

#include "burnstation/progfile.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const int kKinds[] = {burnstation::kKindVoc, burnstation::kKindDat, burnstation::kKindV58};
    burnstation::CBurnData image;
    const int r = burnstation::ReadRawFile(kKinds[data[0] % 3], fuzz::Bytes(data + 1, size - 1), 0x1000, image);
    if (r == burnstation::kRawOk && image.areaSize(burnstation::Area::Voice) > 0x1000) __builtin_trap();
    return 0;
}
