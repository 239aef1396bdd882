// The suite's tool folders: where its programs, modules and the data shipped beside them are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The absolute folders of the ';'-separated QXBIN list that exist, or, when it names none, the
// running program's own folder (from /proc/self/exe), so that a copy of the tool folder works
// wherever it lies.
std::vector<std::string> ToolFolders();
// The first of them.
std::string ToolFolder();
// `name` (a file, or a program as FindProgramNoCase finds it) in the first tool folder that holds
// it, without regard to case; nullopt when none does.
std::optional<std::string> FindInToolFolders(std::string_view name);

} // namespace plat
