// The MTP file library's trim values: part 0 read as the RC, LIRC, MIRC, temperature and LDO
// values, part 1 as the RC high and the MIRC and LIRC companions.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    std::string value(fuzz::Part(input, 0)), companion(fuzz::Part(input, 1));
    progimage::BodyRecord record;
    progimage::CBody8Handler handler(record);
    handler.ParseRcTrim(value, companion);
    handler.ParseLircTrim(value, companion);
    handler.ParseMircTrim(value, companion);
    handler.ParseTemperatureTrim(value);
    handler.ParseLdoTrim(value);
    progimage::CBody8Handler::ReleaseBodyRecord(record);
    return 0;
}
