// Searching the text of a view (whole text or a block, forward or backward, match case, whole
// word, wrap-around), the find history kept in the settings file, and the steps of the find and
// replace dialogs without their windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/textbuffer.h"

namespace editor {

class CCrystalTextView;
class CCrystalEditView;

inline constexpr uint32_t kFindMatchCase = 0x01;
inline constexpr uint32_t kFindWholeWord = 0x02;
inline constexpr uint32_t kFindDirectionUp = 0x10;

// The index of the occurrence of text in piece (the first, or the last going backwards) that is
// a whole word when asked for; -1 for none. The piece's bounds count as word boundaries.
int FindTextOccurrences(std::u16string_view piece, std::u16string_view text, bool wholeWord, bool backwards);
// The last occurrence of text at or before the given start (npos: from the end), -1 for none.
int FindLastOccurrence(std::u16string_view piece, std::u16string_view text, size_t from = std::u16string_view::npos);
bool FindTextInRange(const CCrystalTextView& view, const std::u16string& text, CPoint start, CPoint blockBegin,
                     CPoint blockEnd, uint32_t flags, bool wrap, CPoint* found);
bool FindTextFrom(const CCrystalTextView& view, const std::u16string& text, CPoint start, uint32_t flags, bool wrap,
                  CPoint* found);
// The upper-casing of searches without match case.
std::u16string UpperCase(std::u16string_view text);

// "Cannot find string "%s"" in an information box.
void ReportNotFound(const std::u16string& text);

// The find box's history: at most 16 texts, most recent first, under "FindWhat0" to "FindWhat15"
// of "Edit\Find2" in the settings file.
class CFindHistory {
public:
    static constexpr int kMax = 16;
    // Reads the stored texts; the index of the one equal to initial (exact), -1 for none.
    int Load(const std::u16string& initial);
    // A text used again changes places with the first; a new one goes first, the oldest beyond 16
    // dropping out. Saved at once.
    void Add(const std::u16string& text);
    void Save() const;
    const std::vector<std::u16string>& Entries() const { return entries_; }

private:
    std::vector<std::u16string> entries_;
};

// The options of the find dialog in "EDIT\Find" of the settings file.
struct FindOptions {
    bool matchCase = false;
    bool wholeWord = false;
    int direction = 1;  // 0 up, 1 down
    uint32_t Flags() const {
        return (matchCase ? kFindMatchCase : 0) | (wholeWord ? kFindWholeWord : 0) | (direction == 0 ? kFindDirectionUp : 0);
    }
};
FindOptions LoadFindOptions();
void SaveFindOptions(const FindOptions& options);

// The find dialog's search step: found text is selected in the view and the next search starts
// after it; not found is told and the next search starts at (0, 0).
class CFindTextLogic {
public:
    explicit CFindTextLogic(CCrystalTextView& view);
    bool FindNext(const std::u16string& text, const FindOptions& options);
    CPoint current;

private:
    CCrystalTextView& view_;
};

// The replace dialog's steps.
class CEditReplaceLogic {
public:
    explicit CEditReplaceLogic(CCrystalEditView& view) : view_(view) {}
    // Not found is told unless asked to keep quiet.
    bool FindAndSelectNext(bool tellMiss = true);
    void OnFindNext();
    void OnReplace();
    // Replaces every match and tells how many; "Cannot find string" only when there was none.
    // Gives the count.
    int OnReplaceAll();

    bool found = false;
    CPoint foundPos;
    bool scopeSelectionEnabled = true;
    CPoint current;
    CPoint blockBegin, blockEnd;
    bool matchCase = false;
    bool wholeWord = false;
    std::u16string findText;
    std::u16string replaceText;
    int scope = -1;  // 0 selection, 1 whole file

private:
    void ReplaceStep(bool tellMiss = true);
    CCrystalEditView& view_;
};

} // namespace editor
