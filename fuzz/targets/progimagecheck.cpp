// The MTP file library's conditional-check value into its numbers, byte list and pair list.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    progimage::BodyRecord record;
    progimage::CBody8Handler(record).ParseConditionalCheck(std::string(fuzz::Bytes(data, size)));
    return 0;
}
