// Searching text: the search flags, the characters of a word, an occurrence in a piece of text (whole word, backwards), the
// upper-casing of searches without match case, and the message when nothing was found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

inline constexpr uint32_t kFindMatchCase = 0x01;
inline constexpr uint32_t kFindWholeWord = 0x02;
inline constexpr uint32_t kFindDirectionUp = 0x10;

// A character of a word: a letter, a digit or '_'.
bool IsWordChar(char16_t c);

// The index of the occurrence of text in piece (the first, or the last going backwards) that is
// a whole word when asked for; -1 for none. The piece's bounds count as word boundaries.
int FindTextOccurrences(std::u16string_view piece, std::u16string_view text, bool wholeWord, bool backwards);
// The last occurrence of text at or before the given start (npos: from the end), -1 for none.
int FindLastOccurrence(std::u16string_view piece, std::u16string_view text, size_t from = std::u16string_view::npos);
// The upper-casing of searches without match case.
std::u16string UpperCase(std::u16string_view text);

// "Cannot find string "%s"" in an information box.
void ReportNotFound(const std::u16string& text);

} // namespace editor
