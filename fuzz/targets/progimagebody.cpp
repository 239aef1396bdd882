// The MTP file library's body line into the head of a body record, then its release.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    progimage::BodyRecord record;
    progimage::CBody8Handler handler(record);
    handler.ParseBodyLine(std::string(fuzz::Bytes(data, size)));
    progimage::CBody8Handler::ReleaseBodyRecord(record);
    return 0;
}
