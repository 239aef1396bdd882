// A HID device's report descriptor, as the links read it for the report lengths: any bytes give
// lengths of at least the id byte, or a clean refusal of an item cut short.
#include <cstdlib>

#include "links.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint16_t in = 0, out = 0;
    if (!plat::HidReportLengths(data, size, &in, &out)) return 0;
    if (in == 0 || out == 0) std::abort();
    return 0;
}
