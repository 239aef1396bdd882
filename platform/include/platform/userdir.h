// The per-user folders: application data ($XDG_CONFIG_HOME/Benchline), the runtime folder and a
// private temporary folder (both mode 0700).
#pragma once

#include <string>

namespace plat {

// $XDG_CONFIG_HOME/Benchline, or ~/.config/Benchline; created on first use. "" when it cannot be made.
std::string AppDataDir();

} // namespace plat
