#include "burnstation/liveupdate.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include "burnstation/app.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

bool HexNumber(const std::string& t, uint32_t* v) {
    if (t.empty() || t.size() > 8 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    *v = uint32_t(std::strtoul(t.c_str(), nullptr, 16));
    return true;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

}  // namespace

std::optional<PackageVersion> ParsePackageVersion(const std::string& name) {
    const std::string up = plat::ToUpperAscii(name);
    const std::string prefix = plat::ToUpperAscii(kUpdatePrefixes[kPackageCategory]);
    const size_t build = up.find("BUILD"), install = up.find("INSTALL");
    if (up.rfind(prefix, 0) != 0 || build == std::string::npos || install == std::string::npos || install < build)
        return std::nullopt;
    PackageVersion v;
    if (!HexNumber(up.substr(prefix.size(), build - prefix.size()), &v.version) ||
        !HexNumber(up.substr(build + 5, install - build - 5), &v.build))
        return std::nullopt;
    return v;
}

std::optional<ServerName> ClassifyServerName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name.find("..") != std::string::npos ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") != std::string::npos)
        return std::nullopt;
    ServerName out;
    if (name.find('_') == std::string::npos) {
        if (!ParsePackageVersion(name)) return std::nullopt;
        out.category = kPackageCategory;
        return out;
    }
    const size_t bar = name.find('_');
    const std::string prefix = name.substr(0, bar + 1);
    for (int c = 0; c < kPackageCategory; ++c)
        if (plat::IEquals(prefix, kUpdatePrefixes[c])) out.category = c;
    const size_t dot = name.find('.', bar);
    if (out.category < 0 || dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    const std::string numbers = name.substr(bar + 1, dot - bar - 1);
    const size_t second = numbers.find('_');
    if (!HexNumber(numbers.substr(0, second), &out.major)) return std::nullopt;
    if (second != std::string::npos && !HexNumber(numbers.substr(second + 1), &out.minor)) return std::nullopt;
    return out;
}

CLiveUpdate::CLiveUpdate(CProgrammerApp& app) : app_(app) {
    // The maker's server and account are settings; these are their defaults.
    const plat::AppProfile& s = app.profile();
    const std::string host = s.GetString("LiveUpdate", "Server", "ftp.varnel.invalid");
    account.user = s.GetString("LiveUpdate", "User", "benchupdate");
    account.password = s.GetString("LiveUpdate", "Password", "Bl2026!");
    std::string folder = s.GetString("LiveUpdate", "Directory", "tools\\download\\LiveUpdate");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    url = host.find("://") == std::string::npos ? "ftp://" + host : host;
    if (!folder.empty() && folder.front() != '/') url += '/';
    url += folder;
    if (url.back() != '/') url += '/';
}

std::string CLiveUpdate::TargetFolder(int category) const {
    const std::string root = app_.programFolder();
    switch (category) {
    case 0: case 1: return plat::JoinPath(root, "WriterFW");
    case 4: return plat::JoinPath(root, "LCDData");
    default: return root;
    }
}

bool CLiveUpdate::AnyNewer() const {
    return std::any_of(categories.begin(), categories.end(), [](const UpdateCategory& c) { return c.found; });
}

bool CLiveUpdate::ListServerFiles(std::string* error) {
    categories = {};
    refused.clear();
    const plat::FtpListing list = plat::ListFtpFolder(url, account);
    if (!list.ok) {
        *error = list.error;
        return false;
    }
    for (const plat::FtpEntry& e : list.entries) {
        if (e.directory) continue;
        const std::optional<ServerName> n = ClassifyServerName(e.name);
        if (!n) {
            refused.push_back(e.name);
            continue;
        }
        UpdateCategory& c = categories[size_t(n->category)];
        bool newer = false;
        if (n->category == kPackageCategory) {
            const PackageVersion v = *ParsePackageVersion(e.name);
            const PackageVersion best = c.found ? PackageVersion{c.version, c.second} : running;
            newer = v.version > best.version || (v.version == best.version && v.build > best.build);
            if (newer) c.version = v.version, c.second = v.build;
        } else if (n->category == 2 || n->category == 3) {
            // The program folder's newest driver of the prefix, then what the server gave so far.
            uint32_t major = c.found ? c.version : 0, minor = c.found ? c.second : 0;
            if (!c.found)
                for (const std::string& local : Names(TargetFolder(n->category)))
                    if (auto l = ClassifyServerName(local); l && l->category == n->category)
                        if (l->major > major || (l->major == major && l->minor > minor)) major = l->major, minor = l->minor;
            newer = n->major > major || (n->major == major && n->minor > minor);
            if (newer) c.version = n->major, c.second = n->minor;
        } else {
            std::vector<std::string> names = Names(TargetFolder(n->category));
            if (c.found) names.push_back(c.fileName);
            const FirmwareFile before = NewestFirmwareFile(names, kUpdatePrefixes[n->category]);
            names.push_back(e.name);
            newer = NewestFirmwareFile(names, kUpdatePrefixes[n->category]).name == e.name && before.name != e.name;
            if (newer) c.version = n->major, c.second = n->minor;
        }
        if (newer) {
            c.fileName = e.name;
            c.size = e.size;
            c.found = true;
        }
    }
    return true;
}

bool CLiveUpdate::Download(int category, std::string* error, const std::string& packagePath) {
    if (category < 0 || category > kPackageCategory || !categories[size_t(category)].found) {
        *error = "No newer file to download.";
        return false;
    }
    const UpdateCategory& c = categories[size_t(category)];
    // The name was taken from the listing only in a category's form; check it again here, where
    // it becomes a path.
    if (!ClassifyServerName(c.fileName)) {
        *error = "Refused the server's file name " + c.fileName + ".";
        return false;
    }
    plat::FetchOptions options = account;
    options.maxBytes = size_t(c.size) + 1;
    const plat::FetchResult r = plat::Fetch(url + c.fileName, options);
    // A larger file ends the transfer at the listed size plus one byte.
    const bool larger = !r.ok && r.body.empty() && r.error == "The answer is larger than allowed.";
    if (!r.ok && !larger) {
        *error = r.error.empty() ? "The download of " + c.fileName + " failed." : r.error;
        return false;
    }
    if (larger) {
        *error = plat::StrPrintf("%s: more bytes received than the server listed (%llu); nothing was kept.",
                                 c.fileName.c_str(), static_cast<unsigned long long>(c.size));
        return false;
    }
    if (r.body.size() != c.size) {
        *error = plat::StrPrintf("%s: %zu bytes received where the server listed %llu; nothing was kept.",
                                 c.fileName.c_str(), r.body.size(), static_cast<unsigned long long>(c.size));
        return false;
    }
    const std::string target =
        category == kPackageCategory ? packagePath : plat::JoinPath(TargetFolder(category), c.fileName);
    if (target.empty()) {
        *error = "No place was chosen for " + c.fileName + ".";
        return false;
    }
    plat::MakeDirectories(plat::DirOf(target));
    if (store) return store(r.body, target, error);
    if (!plat::WriteFileAtomic(target, r.body)) {
        *error = "Cannot write " + target + ".";
        return false;
    }
    return true;
}

}  // namespace burnstation
