// The value syntax every reader of a programming-format description uses: items, numbers, brace
// groups, values with a sub-value and hexadecimal byte strings. Items and numbers follow the rules
// of every driver-file reader (chipdata/drvtext.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chipdata/drvtext.h"

namespace ddfmaker {

// The trimmed head before the first separator; the text keeps the trimmed rest (empty without one).
inline std::string takeToken(std::string& text, std::string_view separator) {
    return chipdata::CutFirstToken(text, separator);
}
// Hexadecimal when the upper-cased text holds "0X" or "H", else decimal; "1FH" is 0x1F, "" is 0.
inline uint32_t parseNumber(std::string_view text) { return chipdata::ParseIniNumber(text); }

// The text between the first "{" and its matching "}" (nested braces counted); the text keeps
// what follows the closing brace. Without "{" the result is empty and the text stays.
std::string takeBraced(std::string& text);

// The length, or the next multiple of unit above it (a unit of 0 leaves the length).
uint32_t roundUp(uint32_t length, uint32_t unit);

// "0x..." read in pairs of digits from the right: the bytes least significant first, or most
// significant first with reverse set. The byte count, or -1 when the text holds no "0X".
int parseHexBytes(std::string_view text, std::vector<uint8_t>* destination, bool reverse);

// A Programming, Poweron or Timetable line without its comment: everything from the first ";" on.
std::string_view dropComment(std::string_view line);

// "n" or "n{m}": the number and the sub-value, 255 without braces.
struct SubValue {
    uint32_t value = 0;
    uint32_t sub = 255;
};
SubValue parseSubValue(std::string_view text);

}  // namespace ddfmaker
