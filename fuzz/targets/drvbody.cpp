// The chip body line: its fields by name under every number rule; the time-table items and both
// readings of [Trim_RC] over the second part.
#include "drvbody/bodyline.h"
#include "drvbody/trimrc.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    drvbody::BodyLine line(fuzz::Part(input, 0));
    for (auto rule : {drvbody::NumberRule::Driver, drvbody::NumberRule::LeadingHex, drvbody::NumberRule::MarkedHex}) {
        for (int f = 1; f <= drvbody::kBodyFields; ++f) line.Number(static_cast<drvbody::BodyField>(f), rule);
        line.EepromBlank(rule);
    }
    std::string_view table = fuzz::Part(input, 1);
    drvbody::TimeTableFlag(table);
    drvbody::TimeTableVersion(table);
    drvbody::Item(table, 27);
    drvbody::ParseTrimRc(table, drvbody::NumberRule::Driver);
    drvbody::ParseTrimRc(table, drvbody::NumberRule::LeadingHex);
    drvbody::ReadTrimRcOption(table);
    return 0;
}
