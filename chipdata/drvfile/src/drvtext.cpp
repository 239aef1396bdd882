#include "chipdata/drvtext.h"

#include <dirent.h>

#include <algorithm>
#include <vector>

#include "records/cfgcodec.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace chipdata {

std::vector<LockRange> ParsePartialLockValue(std::string value) {
    size_t closes = 0;
    for (size_t at = value.find("},"); at != std::string::npos; at = value.find("},", at + 2)) ++closes;
    std::vector<LockRange> out;
    for (size_t i = 0, n = closes ? closes + 1 : 0; i < n; ++i) {
        std::string first = CutFirstToken(value, '.');
        if (first.empty()) break;
        LockRange r;
        r.first = ParseIniNumber(first);
        r.second = ParseIniNumber(CutFirstToken(value, '{'));
        bool hasStart = value.find('-') != std::string::npos;
        if (hasStart) r.start = ParseIniNumber(CutFirstToken(value, '-'));
        r.end = ParseIniNumber(CutFirstToken(value, "},"));
        if (!hasStart) r.start = r.end;
        out.push_back(r);
    }
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> ParseIgnoreValue(std::string value) {
    size_t commas = 0;
    for (char ch : value) commas += ch == ',';
    std::vector<std::pair<uint32_t, uint32_t>> pairs((commas + 1) / 2);
    for (auto& [address, mask] : pairs) {
        address = ParseIniNumber(CutFirstToken(value, ','));
        mask = ParseIniNumber(CutFirstToken(value, ','));
    }
    return pairs;
}

const char* DriverPrefix(int kind) { return kind == kDriverOtherChip ? "DriverOtherChip" : "DriverMCU"; }

bool ParseDriverName(std::string_view fileName, int kind, DriverName* out, std::string_view extension) {
    const size_t dotted = extension.size() + 1;
    if (extension.empty() || fileName.size() < dotted || fileName[fileName.size() - dotted] != '.' ||
        !plat::IEquals(fileName.substr(fileName.size() - extension.size()), extension))
        return false;
    std::string rest(fileName);
    if (!plat::IEquals(CutFirstToken(rest, '_'), DriverPrefix(kind))) return false;
    DriverName n;
    n.major = ParseIniNumber(CutFirstToken(rest, '_'));
    n.minor = ParseIniNumber(CutFirstToken(rest, '_'));
    n.tag = rest.substr(0, rest.find('.'));
    *out = std::move(n);
    return true;
}

std::string FindDriverFile(const std::string& folder, int kind, DriverName* name, std::string_view extension) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    if (::closedir(dir) != 0) return {};
    // Listed in name order, so that a tie goes the same way on every file system.
    std::sort(names.begin(), names.end());
    DriverName best;
    std::string chosen;
    for (const std::string& file : names) {
        DriverName n;
        if (!ParseDriverName(file, kind, &n, extension)) continue;
        if (n.major > best.major || (n.major == best.major && n.minor > best.minor)) {
            best = n;
            chosen = file;
        }
    }
    if (chosen.empty()) return {};
    if (name) *name = best;
    return plat::JoinPath(folder, chosen);
}

bool DriverWorkCopy::Decode(const std::string& driverPath, std::string_view prefix) {
    if (!file_.Create(prefix, ".ini")) return false;
    if (DecodeCfgFile(driverPath.c_str(), file_.path().c_str()) != CFG_OK) {
        file_.Remove();
        return false;
    }
    return true;
}

void MaskBitRun(uint32_t mask, uint32_t* width, uint32_t* position) {
    mask &= 0xFF;
    *position = 0;
    *width = 0;
    if (!mask) return;
    while (!(mask & (1u << *position))) ++*position;
    while (*position + *width < 8 && (mask & (1u << (*position + *width)))) ++*width;
}

} // namespace chipdata
