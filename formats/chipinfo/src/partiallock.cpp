#include "chipinfo/partiallock.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace chipinfo {

namespace {

// RAM blocks read per record at most: a count from the file never runs the loop for long.
constexpr int32_t kMaxRamBlocks = 256;

std::string CutAtSemicolon(std::string s) {
    size_t at = s.find(';');
    if (at != std::string::npos) s.resize(at);
    return s;
}

} // namespace

CPartialLockMcuInfo::CPartialLockMcuInfo(const std::string& folder) {
    std::string dir = folder.empty() ? plat::SelfExeDir() : folder;
    std::optional<std::string> path = plat::FindNoCase(dir, "PartialLockMcuInfo.ini");
    if (!path || !plat::FileExists(*path)) return;
    plat::IniFile ini;
    ini.Load(*path);

    // The section names as a list buffer of 2048 characters: names beyond it are not seen.
    char names[2048];
    size_t n = ini.GetString(nullptr, nullptr, nullptr, names, sizeof names);
    for (size_t p = 0; p < n && names[p];) {
        std::string section(names + p);
        p += section.size() + 1;
        CPartialLockMemInfo r;
        r.m_sSection = section;
        size_t u = section.rfind('_');
        r.m_sLibName = u == std::string::npos ? section : section.substr(u + 1);
        r.m_sMcuName = u == std::string::npos ? std::string() : section.substr(0, u);
        r.m_sRom = CutAtSemicolon(ini.GetString(section, "ROM", "", 260));
        int32_t count = std::min(ini.GetInt(section, "RAMBlockCount", 0), kMaxRamBlocks);
        for (int32_t i = 0; i < count; ++i)
            r.m_arrRam.push_back(CutAtSemicolon(ini.GetString(section, plat::StrPrintf("RAM%d", i), "", 260)));
        m_mapMcuLib[plat::ToLowerAscii(r.m_sMcuName)].push_back(std::move(r));
    }
}

const std::vector<CPartialLockMcuInfo::CPartialLockMemInfo>* CPartialLockMcuInfo::Find(std::string_view chip) const {
    auto it = m_mapMcuLib.find(plat::ToLowerAscii(chip));
    return it == m_mapMcuLib.end() ? nullptr : &it->second;
}

} // namespace chipinfo
