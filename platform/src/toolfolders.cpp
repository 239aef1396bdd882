/*
 * Lists the folders to search for tools: the absolute, existing ones named in QXBIN, or the
 * program's own folder when none qualifies. The environment is read again on each call.
 */
#include "platform/toolfolders.h"

#include <cstdlib>

#include "platform/fs.h"
#include "platform/paths.h"

namespace plat {

std::vector<std::string> ToolFolders() {
    std::vector<std::string> dirs;
    if (const char* bin = std::getenv("QXBIN"))
        for (std::string& d : SplitPathList(bin)) {
            d = ToSlashes(d);
            if (IsAbsolutePath(d) && DirectoryExists(d)) dirs.push_back(std::move(d));
        }
    if (dirs.empty()) dirs.push_back(SelfExeDir());
    return dirs;
}

// front() needs no check because the fallback keeps the list from being empty.
std::string ToolFolder() { return ToolFolders().front(); }

std::optional<std::string> FindInToolFolders(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string file = ToSlashes(name);
    for (const std::string& dir : ToolFolders())
        if (auto hit = FindProgramNoCase(dir, file)) return hit;
    return std::nullopt;
}

} // namespace plat
