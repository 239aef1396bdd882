// The stored form of a font (the 92 bytes of a wide LOGFONT, little-endian): the menu font under
// "EDIT\FONT" "FontMenu" of the profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shellapp {

struct LogFont {
    int32_t height = 0;  // negative: the character height in pixels; positive: the cell height
    int32_t width = 0, escapement = 0, orientation = 0;
    int32_t weight = 0;  // 400 normal, 700 bold
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 1;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::string face;  // UTF-8; at most 31 characters are stored
};

inline constexpr size_t kLogFontSize = 92;

// Nullopt unless exactly 92 bytes.
std::optional<LogFont> ParseLogFont(std::string_view bytes);
std::string LogFontBytes(const LogFont& font);

} // namespace shellapp
