// The MTP file library's option ignore value into both lists. The first byte is the chip kind,
// the second the option word count.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    progimage::BodyRecord record;
    record.head.chipKind = data[0];
    record.head.optionWords = data[1];
    progimage::CBody8Handler handler(record);
    std::string value(fuzz::Bytes(data + 2, size - 2));
    handler.ParseIgnore(value, 0);
    handler.ParseIgnore(value, 1);
    return 0;
}
