// The ISP chip description file: the shared reader as each transport reads it; then the wizard's
// records, and every query for each chip it holds.
#include "ispdesc/ispdesc.h"
#include "startwiz/ispinfo.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs the call and yields true, so the static's initialisation silences
    // output once, on the first input.
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    // Each mode parses the same bytes into a fresh record, so nothing read under one mode carries
    // into the next.
    for (int mode : {ispdesc::kModeUart, ispdesc::kModeSpi, ispdesc::kModeIic}) {
        ispdesc::IspModeRecord record = ispdesc::NewModeRecord(mode);
        ispdesc::ParseIspDescription(fuzz::Bytes(data, size), record);
    }
    // The queries below take only a chip name, so the parsed description has to be placed in this
    // shared set before they run.
    startwiz::IspDescriptionSet& set = startwiz::IspDescriptions();
    set.uart = startwiz::ParseIspDescription(fuzz::Bytes(data, size));
    if (!set.uart) return 0;
    startwiz::SelectIspInterface(startwiz::kIspUart);
    std::vector<std::string> chips;
    // Names are copied out first, so no query runs while the map is being iterated.
    for (const auto& [name, info] : set.uart->chips) chips.push_back(name);
    for (const std::string& chip : chips) {
        int a = 0, b = 0;
        std::string text;
        std::vector<startwiz::COptionalFile> files;
        startwiz::GetBootloaderSize(chip, a);
        startwiz::GetErasePageSize(chip, a);
        startwiz::GetBootloaderVersion(chip, text);
        startwiz::GetCrom2PromAddresses(chip, a, b);
        startwiz::GetIspMacro(chip, "UARTInterRupAddr", text);
        startwiz::GetOptionSourceFiles(chip, files);
    }
    startwiz::GetIspSignature();
    // The shared set outlives this call, so it is released before the next input.
    startwiz::FreeIspDescriptions();
    return 0;
}
