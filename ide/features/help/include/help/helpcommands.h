// The command ids of the Help menu and of the Tools command the help feature owns.
#pragma once

#include <cstdint>

namespace shellapp::cmd {

inline constexpr uint32_t kAppAbout = 57664;
inline constexpr uint32_t kCheckLiveUpdate = 38226;
inline constexpr uint32_t kLiveUpdateSettings = 38358;
// Registers the project file type with the desktop for this user; only on the user's request.
inline constexpr uint32_t kRegisterFileType = 38400;

} // namespace shellapp::cmd
