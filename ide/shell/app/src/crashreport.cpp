#include "shellapp/crashreport.h"

#include "platform/crash.h"
#include "platform/fs.h"
#include "shellapp/idestrings.h"

namespace shellapp {

std::string BuildReportPath(const std::string& appDataFolder, int kind, std::time_t when) {
    std::string folder = appDataFolder + "/DPFiles";
    plat::MakeDirectories(folder, 0700);
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &local);
    std::string date = IdeString(IDS_BUILD_DATE);
    for (char& c : date)
        if (c == '/') c = '_';
    return folder + "/" + stamp + "b" + date + (kind == 0 ? ".dmp" : ".inpar");
}

bool InstallCrashReports(const std::string& appDataFolder, const std::string& programFile) {
    plat::CrashOptions options;
    options.buildStamp = IdeString(IDS_BUILD_DATE);
    return plat::InstallCrashHandler(appDataFolder + "/DPFiles", programFile, options);
}

} // namespace shellapp
