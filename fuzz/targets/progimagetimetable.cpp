// The MTP file library's item values: the time table, EEPROM data and programming bytes, the
// power-on and ROM check lists, each read from the same text.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    progimage::BodyRecord record;
    progimage::CBody8Handler handler(record);
    std::string value(fuzz::Bytes(data, size));
    handler.ParseTimeTable(value);
    handler.ParseEEData(value);
    handler.ParseProgramming(value);
    handler.ParsePowerOn(value);
    record.head.chipKind = size ? data[0] : 0;
    handler.ParseRomCheck(value);
    return 0;
}
