#include "shellapp/crashreport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/crash.h"
#include "platform/fs.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"

namespace shellapp {
namespace {

// The words around the report's path in the closing notice, made before any crash: the handler
// may only copy bytes out.
char g_before[512];
char g_after[512];

void WriteAll(const char* text) {
    for (size_t left = std::strlen(text); left > 0;) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// A crashed process can run no dialog safely: the notice of where the report lies goes to the
// error output, where the one who started the program sees it.
void TellWhereTheReportLies(const char* path) {
    WriteAll(g_before);
    WriteAll(path);
    WriteAll(g_after);
}

void Copy(char (&to)[512], const std::string& from) {
    const size_t n = std::min(from.size(), sizeof to - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

} // namespace

void UpdateCrashReportNotice() {
    // The path stands where a marker no text holds was put in.
    const std::string text = IdeFormat(IDS_CRASH_DONE, {"\x01", Brand().m_strCompany}) + "\n";
    const size_t at = text.find('\x01');
    Copy(g_before, at == std::string::npos ? text : text.substr(0, at));
    Copy(g_after, at == std::string::npos ? std::string() : text.substr(at + 1));
}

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
    UpdateCrashReportNotice();
    options.afterReport = TellWhereTheReportLies;
    return plat::InstallCrashHandler(appDataFolder + "/DPFiles", programFile, options);
}

} // namespace shellapp
