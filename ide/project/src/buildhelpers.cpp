/*
 * Reads version numbers out of files and compares files by version or by write time. One line
 * scanner serves both kinds of version line, told apart by the character the line starts with, and
 * ResolveIncludeV3Path builds on it to choose between two copies of an include file. No state is
 * kept between calls, and failure is reported as false.
 */
#include "project/buildhelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/projecthost.h"

namespace build {

namespace {

// The first line that starts with lead and contains "Version:" decides; if its numbers are
// malformed, the search stops with false. "; Version:1.20" gives 1 and 20, the parts being
// separate integers. The outputs are set only on success.
bool ReadVersionLine(const std::string& path, char lead, uint16_t* major, uint16_t* minor) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    std::string_view text = *bytes;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string line = plat::Trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line[0] != lead) continue;
        size_t v = line.find("Version:");
        if (v == std::string::npos) continue;
        plat::I32Result a = plat::StrToI32(std::string_view(line).substr(v + 8), 10);
        if (a.end == 0) return false;
        size_t dot = line.find('.', v + 8);
        if (dot == std::string::npos) return false;
        plat::I32Result b = plat::StrToI32(std::string_view(line).substr(dot + 1), 10);
        if (b.end == 0) return false;
        *major = static_cast<uint16_t>(a.value);
        *minor = static_cast<uint16_t>(b.value);
        return true;
    }
    return false;
}

} // namespace

bool ResolveIncludeV3Path(project::ProjectHost& host, const std::string& path, std::string* newerPath) {
    std::string candidate = host.InstallFolder() + "/INCLUDE_V3/" + plat::FileNameOf(path);
    uint16_t maj = 0, min = 0, vmaj = 0, vmin = 0;
    if (!ReadIncFileVersion(path, &maj, &min)) return false;
    if (!ReadIncFileVersion(candidate, &vmaj, &vmin)) return false;
    // Major first, then minor as a number, so 2.10 beats 2.9. Equal versions keep the given path.
    if (vmaj > maj || (vmaj == maj && vmin > min)) {
        *newerPath = candidate;
        return true;
    }
    return false;
}

bool ReadIncFileVersion(const std::string& path, uint16_t* major, uint16_t* minor) {
    return ReadVersionLine(path, ';', major, minor);
}

bool ReadFileVersionLine(const std::string& path, uint16_t* major, uint16_t* minor) {
    return ReadVersionLine(path, '/', major, minor);
}

// False does not mean older: it is also the answer for an empty path, an unreadable file or equal
// times.
bool IsFileNewerByWriteTime(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa{}, sb{};
    if (::access(a.c_str(), R_OK) != 0 || ::access(b.c_str(), R_OK) != 0) return false;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Nanoseconds count only when the seconds are equal.
    if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
    return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

bool SimulatorDllExists() { return plat::FindModule("Simulator.dll").has_value(); }

} // namespace build
