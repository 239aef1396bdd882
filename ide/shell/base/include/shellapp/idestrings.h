// The IDE program's string table, and the lookup that prefers the chosen UI language module.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/strings.h"

namespace shellapp {

// String ids with a name of their own.
inline constexpr uint32_t IDS_APP_TITLE = 0xE000;  // "Benchline"
inline constexpr uint32_t IDS_UNABLE_TO_WRITE = 0xE001;
inline constexpr uint32_t IDS_OPEN_TITLE = 0xF000;
inline constexpr uint32_t IDS_OLE_FAILED = 100;
inline constexpr uint32_t IDS_OUTPUT_FORMAT = 212;
inline constexpr uint32_t IDS_UNRECOGNIZED = 213;
inline constexpr uint32_t IDS_MISS_PROJECT = 214;
inline constexpr uint32_t IDS_MISS_BUILD = 215;
inline constexpr uint32_t IDS_PROGRAM_FORMAT = 216;
inline constexpr uint32_t IDS_ACTIVE_FORMAT = 237;
inline constexpr uint32_t IDS_ACTIVE_MISSING = 238;
inline constexpr uint32_t IDS_PINFORGE_FORMAT = 239;
inline constexpr uint32_t IDS_CANNOT_FIND = 38032;
inline constexpr uint32_t IDS_UNABLE_TO_OPEN = 38040;
inline constexpr uint32_t IDS_SET_ENV_FAILED = 38049;
inline constexpr uint32_t IDS_FILE_NOT_FOUND = 38050;
inline constexpr uint32_t IDS_CREATE_ENV_FAILED = 38051;
inline constexpr uint32_t IDS_UNABLE_TO_LOAD = 37853;
inline constexpr uint32_t IDS_RECENT_PROJECT = 38126;
inline constexpr uint32_t IDS_RECENT_BACKUP = 38161;
inline constexpr uint32_t IDS_RESTORE_FAILED = 38167;
inline constexpr uint32_t IDS_CRASH_QUESTION = 94;
inline constexpr uint32_t IDS_CRASH_WAIT = 95;
inline constexpr uint32_t IDS_CRASH_DONE = 96;
inline constexpr uint32_t IDS_BUILD_DATE = 8648;
inline constexpr uint32_t IDS_IDE_VERSION = 8631;
inline constexpr uint32_t IDS_LATEST_VERSION = 7;
inline constexpr uint32_t IDS_CONNECT_SERVER_FAILED = 8;
inline constexpr uint32_t IDS_NEW_VERSION_FOUND = 32;
inline constexpr uint32_t IDS_SAVE_UPDATE_PACK = 62;
inline constexpr uint32_t IDS_LINK_HERE = 73;
inline constexpr uint32_t IDS_MCU_UPDATE = 114;
inline constexpr uint32_t IDS_PRODUCT_NAME = 128;
inline constexpr uint32_t IDS_SET_UPDATE_SETTINGS = 191;
inline constexpr uint32_t IDS_SERVER_VERSION_FAILED = 226;
inline constexpr uint32_t IDS_STORE_PROJECT_FAILED = 227;
inline constexpr uint32_t IDS_DOWNLOAD_MISSING = 228;
inline constexpr uint32_t IDS_SAVE_LOCAL_FAILED = 229;
inline constexpr uint32_t IDS_UNABLE_TO_OPEN_PDF = 38055;
inline constexpr uint32_t IDS_DOCUMENT_OPEN_ERROR = 38041;
inline constexpr uint32_t IDS_TOOLS_GUIDES = 11;
inline constexpr uint32_t IDS_DEVICE_DOCUMENTS = 12;
inline constexpr uint32_t IDS_WATCH = 8642;
inline constexpr uint32_t IDS_FULL_SCREEN = 8641;
inline constexpr uint32_t IDS_EMULATION_RUNNING = 38150;
inline constexpr uint32_t IDS_SAVE_PROJECT_FAILED = 38053;
inline constexpr uint32_t IDS_EXEC_MODE_FAILED = 38054;
inline constexpr uint32_t IDS_BUILD_NOT_SAVED = 202;
inline constexpr uint32_t IDS_BUILD_PROJECT_NOT_SAVED = 203;
inline constexpr uint32_t IDS_HIDE_DEBUG = 38177;
inline constexpr uint32_t IDS_SHOW_DEBUG = 38176;
inline constexpr uint32_t IDS_SAVE_V6 = 8638;
inline constexpr uint32_t IDS_SAVE_V6_PLAIN = 8639;
inline constexpr uint32_t IDS_OPEN_FILTER = 8635;
inline constexpr uint32_t IDS_PROJECT_FILTER = 8636;
inline constexpr uint32_t IDS_OPEN_PROJECT_TITLE = 37861;
inline constexpr uint32_t IDS_SOURCES_FILTER = 37857;
inline constexpr uint32_t IDS_PROJECT_EDIT_TITLE = 37856;
inline constexpr uint32_t IDS_INSTALL_PINFORGE = 217;
inline constexpr uint32_t IDS_NOT_COMPATIBLE_PINFORGE = 225;
inline constexpr uint32_t IDS_RECREATE_CCF = 223;
inline constexpr uint32_t IDS_PINFORGE_NO_GUID = 221;
inline constexpr uint32_t IDS_UNABLE_TO_EXECUTE = 38033;
inline constexpr uint32_t IDS_UNABLE_TO_CREATE = 38034;
inline constexpr uint32_t IDS_SAVE_EEDATA = 160;
inline constexpr uint32_t IDS_SIMULATION = 59161;
inline constexpr uint32_t IDS_SIM = 59158;
inline constexpr uint32_t IDS_SAVE_CHANGES = 0xF103;
inline constexpr uint32_t IDS_FILE_TYPE_REGISTERED = 38401;
inline constexpr uint32_t IDS_BACKSLASH_PROJECT = 38402;
inline constexpr uint32_t IDS_IMPORT_FAILED = 5;
inline constexpr uint32_t IDS_CLASSVIEW_DISABLED = 233;

const plat::StringTable& IdeStrings();

// The text of an id in the UI language: from the chosen language module when it has it, else
// from the program's own table; "" for an unknown id.
std::string IdeString(uint32_t id);
std::string IdeFormat(uint32_t id, std::initializer_list<plat::MsgArg> args);

// The second field of a document-style string ("\nAuto\nAuto Doc\n..." gives "Auto").
std::string SecondField(const std::string& text);

} // namespace shellapp
