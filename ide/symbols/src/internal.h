// Helpers shared by the parser's sources.
#pragma once

#include <string>
#include <string_view>

#include "symbols/funinfo.h"

namespace symbols {

// Alphabetic in any script.
bool IsLetter(char16_t c);
project::CQXIdeProject* CurrentProjectFromHook();

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
inline std::u16string U16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

} // namespace symbols
