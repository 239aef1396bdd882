#include "shelllib/codeconfig.h"

#include <cstdio>

#include "builddriver/buildenv.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace shell {

namespace {

constexpr const char* kMissing = "\x01";

std::vector<std::string> SplitSemicolons(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i <= text.size();) {
        size_t j = text.find(';', i);
        if (j == std::string_view::npos) j = text.size();
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

bool CopyOver(const std::string& from, const std::string& to) {
    build::EnsureFolderExists(plat::DirOf(to));
    auto bytes = plat::ReadFileBytes(from);
    return bytes && plat::WriteFileAtomic(to, *bytes);
}

void AddProjectFile(project::CQXIdeProject& p, const std::string& path) {
    if (plat::IEquals(plat::ExtensionOf(path), ".lib")) {
        for (const project::LibFile& l : p.m_listOfLib)
            if (plat::IEquals(l.path, path)) return;
        p.m_listOfLib.push_back({path, -1, -1});
    } else {
        p.AddSourceFile(path);
    }
}

} // namespace

std::optional<std::string> ReadPinforgeGuid(const std::string& exchangeFile) {
    std::string guid = plat::ini::GetString(exchangeFile, "Config", "GUID", kMissing, 1024);
    if (guid == kMissing || guid.empty()) return std::nullopt;
    return guid;
}

uint32_t ReadPinforgeVersion(const std::string& exchangeFile) {
    std::string text = plat::Trim(plat::ini::GetString(exchangeFile, "Config", "Version", ""));
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    return plat::StrToU32(text, 16).value;
}

std::optional<std::string> ReadPinforgeSourceList(const std::string& exchangeFile) {
    std::string length = plat::Trim(plat::ini::GetString(exchangeFile, "AllSourceFiles", "Length", ""));
    if (length.empty()) return std::nullopt;
    int32_t n = plat::AtoI32(length);
    if (n <= 0) return std::nullopt;
    std::string files = plat::ini::GetString(exchangeFile, "AllSourceFiles", "Files", "", static_cast<size_t>(n) + 1);
    if (files.empty()) return std::nullopt;
    return files.substr(0, static_cast<size_t>(n));
}

void AppendPinforgeToolFlags(std::string_view items, std::string& text) {
    for (const std::string& item : SplitSemicolons(items))
        if (text.find(item) == std::string::npos) text += item + " ";
}

std::optional<std::string> GeneratedRelativeName(const std::string& toolFolder, const std::string& file) {
    std::string folder = plat::ToSlashes(toolFolder), path = plat::ToSlashes(file);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (path.size() <= folder.size() + 1 || !plat::IEquals(path.substr(0, folder.size()), folder) ||
        path[folder.size()] != '/')
        return std::nullopt;
    std::string relative = path.substr(folder.size() + 1);
    for (size_t i = 0; i <= relative.size();) {
        size_t j = relative.find('/', i);
        if (j == std::string::npos) j = relative.size();
        std::string_view part = std::string_view(relative).substr(i, j - i);
        if (part.empty() || part == "..") return std::nullopt;
        i = j + 1;
    }
    return relative;
}

std::string CopyPinforgeFiles(const std::string& projectFolder, const std::string& toolFolder,
                              const std::string& files, CodeConfigUpdate* result) {
    std::string copies;
    for (const std::string& file : SplitSemicolons(files)) {
        auto relative = GeneratedRelativeName(toolFolder, file);
        if (!relative) continue;
        std::string destination = projectFolder + "/" + *relative;
        if (CopyOver(file, destination)) copies += destination + ";";
        else if (result) result->failedCopies.push_back({file, destination});
    }
    if (!copies.empty()) copies.pop_back();
    return copies;
}

CodeConfigUpdate UpdateProjectFromCodeConfig(project::CQXIdeProject& p, const std::string& toolFolder,
                                             const std::string& files, const std::string& exchangeFile) {
    CodeConfigUpdate result;
    std::string delivered;
    for (const std::string& file : SplitSemicolons(files)) {
        auto relative = GeneratedRelativeName(toolFolder, file);
        if (!relative) continue;
        std::string destination = p.m_sProjectDirectory + "/" + *relative;
        delivered += plat::ToLowerAscii(destination) + ";";
        std::string lower = plat::ToLowerAscii(*relative);
        // The user's edits of generated C files stay: only the tool's own file is written again.
        if (lower.find(".c") != std::string::npos && lower.find("pinforge.c") == std::string::npos &&
            p.FindSourceFile(destination, nullptr, false))
            continue;
        if (CopyOver(file, destination)) AddProjectFile(p, destination);
        else result.failedCopies.push_back({file, destination});
    }
    std::string all;
    if (ReadPinforgeVersion(exchangeFile) > 0x10202) {
        auto list = ReadPinforgeSourceList(exchangeFile);
        if (!list) {
            result.missingSourceList = true;
            return result;
        }
        all = plat::ToSlashes(*list);
        std::string from = plat::ToSlashes(toolFolder);
        for (size_t at = 0; !from.empty() && (at = all.find(from, at)) != std::string::npos; at += p.m_sProjectDirectory.size())
            all.replace(at, from.size(), p.m_sProjectDirectory);
        all = plat::ToLowerAscii(all);
    }
    for (auto it = p.m_listOfSources.begin(); it != p.m_listOfSources.end();) {
        std::string lower = plat::ToLowerAscii(it->path);
        bool stale = delivered.find(lower) == std::string::npos && (all.empty() || all.find(lower) != std::string::npos);
        it = stale ? p.m_listOfSources.erase(it) : std::next(it);
    }
    return result;
}

} // namespace shell
