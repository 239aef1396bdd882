// The find history kept in the settings file, the find dialog's options, and the steps of the
// find and replace dialogs without their windows; the search itself is the view's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editview.h"
#include "editor/textsearch.h"
#include "editor/textview.h"

namespace editor {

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
class CEditReplaceLogic : public ReplaceValues {
public:
    explicit CEditReplaceLogic(CCrystalEditView& view) : view_(view) {}
    // Not found is told unless asked to keep quiet.
    bool FindAndSelectNext(bool tellMiss = true);
    void OnFindNext();
    void OnReplace();
    // Replaces every match; the last search, which finds nothing more, ends it with "Cannot find
    // string". Gives the count.
    int OnReplaceAll();

    bool found = false;
    CPoint foundPos;

private:
    void ReplaceStep(bool tellMiss = true);
    CCrystalEditView& view_;
};

} // namespace editor
