// The per-user application-data folder ($XDG_CONFIG_HOME/Benchline). The runtime and private
// temporary folders are in tempfile.h.
#pragma once

#include <string>

namespace plat {

// $XDG_CONFIG_HOME/Benchline, or ~/.config/Benchline; created on first use. "" when it cannot be made.
std::string AppDataDir();

// The folder that QXCommon ("QXCommon.dll" in the running program's folder) gives through
// GetAppDataPath_IDE(buffer, 1); "" when the module or its entry is missing or it gives nothing.
std::string QxCommonAppDataDir();

} // namespace plat
