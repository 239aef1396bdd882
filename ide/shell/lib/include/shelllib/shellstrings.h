// The texts of the shell library's messages, by string id.
#pragma once

#include "platform/strings.h"

namespace shell {

enum : uint32_t {
    IDS_UNABLE_TO_LOAD = 37853,
    IDS_FW_FILE_OPEN_ERROR = 38109,
    IDS_FW_NO_MEMORY = 38110,
    IDS_FW_ICE_NOT_READY = 38111,
    IDS_FW_INIT_TIMEOUT_1 = 38112,
    IDS_FW_INIT_TIMEOUT_2 = 38113,
    IDS_FW_DOWNLOAD_FAILED = 38114,
    IDS_FW_FORMAT_ERROR = 38115,
};

inline constexpr plat::StringRow kShellRows[] = {
    {IDS_UNABLE_TO_LOAD, "Unable to load '%1!s!'"},
    {IDS_FW_FILE_OPEN_ERROR, "Firmware file open error or does not exist!"},
    {IDS_FW_NO_MEMORY, "Not enough memory!"},
    {IDS_FW_ICE_NOT_READY, "ICE not ready or ID incorrect!\nPlease RESET the ICE and try again!"},
    {IDS_FW_INIT_TIMEOUT_1, "Init time out - Phase 1!"},
    {IDS_FW_INIT_TIMEOUT_2, "Init time out - Phase 2!"},
    {IDS_FW_DOWNLOAD_FAILED, "Unable to download firmware!"},
    {IDS_FW_FORMAT_ERROR, "Firmware file format error!"},
};
inline constexpr plat::StringTable kShellStrings(kShellRows);

} // namespace shell
