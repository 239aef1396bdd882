#include "ddfmaker/lookup.h"

#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace ddfmaker {

std::string findNewestDriver(const std::string& folder, int kind) { return chipdata::FindDriverFile(folder, kind); }

std::string findBodyLine(const plat::IniFile& ini, std::string_view section, std::string_view chip) {
    uint32_t count = parseNumber(ini.GetString(section, "count"));
    for (uint32_t n = 1; n <= count && int32_t(count) > 0; ++n) {
        // A body line is read as into the 2000-byte buffer of the description readers.
        std::string line = ini.GetString(section, plat::StrPrintf("body%u", n), {}, 2000);
        std::string rest = line;
        if (plat::IEquals(takeToken(rest, ","), chip)) return line;
    }
    return {};
}

namespace {

// Decodes the newest driver of the kind into the description's work copy; 1, 2 or 3.
int openDriver(const std::string& folder, int kind, Description* d) {
    d->workCopy.reset();
    d->ini = plat::IniFile();
    d->driverPath = findNewestDriver(folder, kind);
    if (d->driverPath.empty()) return kNoDriverFiles;
    auto copy = std::make_unique<chipdata::DriverWorkCopy>();
    if (!copy->Decode(d->driverPath) || !d->ini.Load(copy->path())) return kLoadDriverFailed;
    d->workCopy = std::move(copy);
    return kSuccess;
}

}  // namespace

Description loadDescription(const std::string& folder, std::string_view chip) {
    Description d;
    d.code = openDriver(folder, chipdata::kDriverMcu, &d);
    if (d.code != kSuccess) return d;
    d.versionCode = static_cast<int32_t>(parseNumber(d.ini.GetString("Version", "VersionCode")));
    if (d.versionCode == 0) {
        plat::IniFile config;
        if (std::optional<std::string> path = plat::FindNoCase(folder, "Config.ini"); path && config.Load(*path)) {
            std::string key = config.Find("RToleranceAdjust", chip) ? std::string(chip) : std::string("Default");
            uint32_t both = parseNumber(config.GetString("RToleranceAdjust", key));
            d.toleranceAdjust[0] = static_cast<uint16_t>(both);
            d.toleranceAdjust[1] = static_cast<uint16_t>(both >> 16);
        }
    }
    d.body = findBodyLine(d.ini, "Body", chip);
    if (!d.body.empty()) {
        d.body2 = findBodyLine(d.ini, "Body2", chip);
        return d;
    }
    d.otherChip = true;
    d.code = openDriver(folder, chipdata::kDriverOtherChip, &d);
    if (d.code != kSuccess) return d;
    d.body = findBodyLine(d.ini, "OtherChip", chip);
    if (d.body.empty()) {
        d.workCopy.reset();
        d.code = kChipNotSupported;
        return d;
    }
    d.body2 = findBodyLine(d.ini, "OtherChip2", chip);
    return d;
}

}  // namespace ddfmaker
