// What the digest's source files share.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "optdigest/digest.h"

namespace optdigest {

// "%s" and "%d" of a message filled in order with the texts.
std::string FillArgs(std::string_view pattern, std::initializer_list<std::string_view> args);
// Message `id` of the string table in the UI language, with the OEM substitution and its inserts
// (message 12 takes positional inserts).
std::string LoadMessage(const Oem& oem, int id, std::initializer_list<std::string_view> args);

inline constexpr const char* kInvalidOid = "Internal error: INVALID_OID";

} // namespace optdigest
