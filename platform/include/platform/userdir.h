// The per-user application-data folder ($XDG_CONFIG_HOME/Benchline). The runtime and private
// temporary folders are in tempfile.h.
#pragma once

#include <string>

namespace plat {

// $XDG_CONFIG_HOME/Benchline, or ~/.config/Benchline; created on first use. "" when it cannot be made.
std::string AppDataDir();

} // namespace plat
