// The programmer's console and window-command texts: the first byte picks the command, the rest is
// its text, read by every reader of the console commands against a chip with lock sections and by
// the window commands' word reader.
#include <array>
#include <string>
#include <vector>

#include "burnstation/cmdline.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string text(fuzz::Bytes(data + 1, size - 1));
    static const programming::IcInfoRecord chip = [] {
        programming::IcInfoRecord ic;
        ic.name = "QX48C10";
        ic.kind = 2;
        ic.codeSize = 0x2000;
        ic.optionSize = 8;
        ic.dataSize = 0x40;
        ic.voiceSize = 0x20000;
        ic.codeLockWord = 3;
        ic.codeLockMask = 0x81;
        ic.lockSections = {{1, 0, 0, 3}, {1, 1, 4, 7}, {40, 9, 8, 0x1F}};
        return ic;
    }();
    programming::IcInfoRecord voiceChip = chip;
    voiceChip.kind = 1 + (pick & 3);
    voiceChip.alternateData = (pick & 4) != 0;
    using namespace burnstation;
    ReadWindowCommandText(1 + pick % 5, text);
    for (const char* name : {"/F", "/M", "/C", "/L", "/B", "/K", "/P", "/T", "/I", ""}) TakeSwitchValue(text, name);
    std::string message, rest = text;
    int number = 0;
    ParseWriterNumber(&rest, pick % 4, &number, &message);
    const programming::IcInfoRecord* const chips[] = {&chip, &voiceChip};
    for (const programming::IcInfoRecord* ic : chips) {
        for (int op = 0; op < 5; ++op) {
            std::string t = rest;
            OperationRange r;
            if (!ParseOperationRange(ic, op, &t, &r, (pick >> 4) * 16u, &message)) continue;
            SelectWholeAreas(*ic, op, &r);
            std::array<uint8_t, 64> map{};
            BuildPartialLockMap(*ic, r, &map, &message);
        }
        RomWrite w;
        ParseRomWrite(ic, text, &w, &message);
    }
    const std::vector<uint8_t> option(data, data + size);
    ChecksumReportLine(pick % 40, option);
    return 0;
}
