// Text search within a piece of text.
#include "editor/textsearch.h"

#include <cwctype>

#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/projecthost.h"

namespace editor {

// Letters and digits follow the C library's current locale through iswalnum. Word moves, word
// selection and whole-word search all use this one test.
bool IsWordChar(char16_t c) { return c == u'_' || std::iswalnum(static_cast<wint_t>(c)); }

// Each code unit maps to one code unit, so offsets in the result are offsets in the input.
// Surrogate halves stay as they are, because neither is a character by itself.
std::u16string UpperCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c < 0xD800 || c > 0xDFFF) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

// from is the last offset where a match may begin, not where it must end: "abab" searched for "ab"
// from 1 gives 0, from 2 gives 2.
int FindLastOccurrence(std::u16string_view piece, std::u16string_view text, size_t from) {
    if (text.size() > piece.size()) return -1;
    size_t at = piece.rfind(text, from);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

namespace {

// The ends of piece count as word borders, so "cat" matches in "cat-1" but not in "cats".
bool WholeWordAt(std::u16string_view piece, size_t at, size_t length) {
    if (at > 0 && IsWordChar(piece[at - 1])) return false;
    if (at + length < piece.size() && IsWordChar(piece[at + length])) return false;
    return true;
}

} // namespace

// Returns the match's offset in piece, or -1. A match refused by wholeWord moves the search on by
// one unit, not by the match's length, so overlapping candidates are tried too.
int FindTextOccurrences(std::u16string_view piece, std::u16string_view text, bool wholeWord, bool backwards) {
    if (!backwards) {
        size_t at = piece.find(text);
        while (at != std::u16string_view::npos) {
            if (!wholeWord || WholeWordAt(piece, at, text.size())) return static_cast<int>(at);
            at = piece.find(text, at + 1);
        }
        return -1;
    }
    int at = FindLastOccurrence(piece, text);
    while (at >= 0) {
        if (!wholeWord || WholeWordAt(piece, static_cast<size_t>(at), text.size())) return at;
        // At offset 0 nothing lies further left, and at - 1 would turn into a huge size_t that
        // restarts the search from the end.
        if (at == 0) break;
        at = FindLastOccurrence(piece, text, static_cast<size_t>(at - 1));
    }
    return -1;
}

void ReportNotFound(const std::u16string& text) {
    project::IdeMessageBox("Cannot find string \"" + plat::Utf16ToUtf8(text) + "\"", plat::MB_OK | plat::MB_ICONINFORMATION);
}

} // namespace editor
