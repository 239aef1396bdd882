// The MTP file library's partial-lock value into its list of locked page ranges.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    progimage::BodyRecord record;
    progimage::CBody8Handler(record).ParsePartialLock(std::string(fuzz::Bytes(data, size)));
    return 0;
}
