// The small text routines every reader of a chip configuration value shares: comments and blanks
// out, commas to blanks, numbers, dotted pairs and braced groups. They keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace progimage {

// Cuts the text at its first ";", removes the first "/*" up to and including the next "*/" (an
// unclosed "/*" stays), then removes every blank (tabs stay).
void StripComment(std::string& text);
// Every "," becomes a blank.
void CommasToSpaces(std::string& text);
// Hexadecimal when the upper-cased text holds "0X" or "H", else decimal; reading stops at the first
// character that is not a digit ("1AH" 0x1A, "1A" 1, "" 0).
uint32_t ParseNumber(std::string_view text);
uint32_t ParseNumberW(std::u16string_view text);
// "a.b" split at its first point, both parts as numbers (a missing second part is 0), appended.
void ParseDottedPair(std::string_view text, std::vector<std::pair<uint32_t, uint32_t>>& pairs);
// Without "{" the whole text is the head and the body is empty. Otherwise the head is the text
// before the first "{", the body runs to the matching "}" and the tail is what follows it; without
// a matching "}" the body is the rest of the text and the tail is left as it was.
std::string SplitBraced(std::string_view text, std::string& head, std::string& tail);
// A wide text in the narrow code page: characters outside it become "?".
void ToOemText(std::u16string_view wide, std::string& narrow);

// The blank-separated items of a text (runs of blanks separate one item).
std::vector<std::string> SplitItems(std::string_view text);
// The same, with brace groups: a token holding "{" opens a group that runs to the first token
// holding "}", joined into one item with a blank before each token; a group never closed is
// dropped with every token behind its opening.
std::vector<std::string> SplitBracedItems(std::string_view text);

}  // namespace progimage
