// Text in memory is UTF-8 std::string; UTF-16 (on disk or on a wire) is std::u16string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// UTF-8 <-> UTF-16. Invalid input never throws: bad UTF-8 bytes become U+FFFD, unpaired
// surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Reads a NUL-terminated UTF-16 string (as passed by the "W" exports).
std::string Utf16zToUtf8(const char16_t* s);

// True when s is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

// Legacy code pages of stored files by their Windows numbers: 950 (Big5), 936 (GBK), 1252
// (Western) and the other Windows, DOS, ISO 8859, East Asian and Cyrillic sets iconv knows.
// Returns nullopt when the code page is unknown or the bytes do not convert.
std::optional<std::string> CodePageToUtf8(std::string_view bytes, int codePage);
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, int codePage);

// ASCII-only case handling: the suite's own names, section and key names.
char AsciiLower(char c);
char AsciiUpper(char c);
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
bool IStartsWith(std::string_view s, std::string_view prefix);
bool IEndsWith(std::string_view s, std::string_view suffix);

// Blanks are space, tab, CR and LF.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

// The lines of a text without their line ends (LF, or CR LF); a last line without a line end
// counts, and a text that ends in a line end has no empty line after it.
std::vector<std::string_view> SplitTextLines(std::string_view text);

} // namespace plat
