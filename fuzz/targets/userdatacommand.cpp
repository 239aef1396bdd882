// The user data of the programmer's command line ("/u" text): read into the fields, filled into
// the settings, built into the writer's section and read back.
#include <array>
#include <string>

#include "burnstation/userdata.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::array<burnstation::UserDataField, burnstation::kUserDataFields> fields;
    std::string reason;
    if (!burnstation::ParseUserDataCommand(std::string(fuzz::Bytes(data, size)), 1, 3, &fields, &reason)) return 0;
    burnstation::UserDataSettings settings;
    burnstation::FillUserDataSettings(fields, &settings);
    for (bool multi : {false, true}) {
        const std::vector<uint8_t> section = burnstation::BuildUserDataSection(settings, multi);
        burnstation::UserDataSettings back;
        burnstation::ReadUserDataSection(section.data(), section.size(), &back);
    }
    return 0;
}
