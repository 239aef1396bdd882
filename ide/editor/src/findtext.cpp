// The find history, the find options and the find and replace steps.
#include "editor/findtext.h"

#include <algorithm>

#include "editor/editview.h"
#include "editor/settingsstore.h"
#include "editor/textbuffer.h"
#include "editor/textview.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace editor {

// ---------------------------------------------------------------- history

namespace {
constexpr const char* kHistorySection = "Edit\\Find2";
std::string HistoryKey(int i) { return "FindWhat" + std::to_string(i); }
} // namespace

// Returns the position of the first entry equal to the given text, or -1. Positions count only the
// entries kept: with the slots empty, "a" and "b", the text "b" gives 1.
int CFindHistory::Load(const std::u16string& initial) {
    entries_.clear();
    int match = -1;
    for (int i = 0; i < kMax; ++i) {
        std::u16string v = plat::Utf8ToUtf16(EditorSettingsFile().GetString(kHistorySection, HistoryKey(i), ""));
        // The cut comes before the comparison, so a text longer than 259 units never matches.
        if (v.size() > 259) v.resize(259);
        if (v.empty()) continue;
        if (match < 0 && v == initial) match = static_cast<int>(entries_.size());
        entries_.push_back(std::move(v));
    }
    return match;
}

void CFindHistory::Add(const std::u16string& text) {
    if (entries_.empty()) {
        entries_.push_back(text);
    } else if (auto it = std::find(entries_.begin(), entries_.end(), text); it != entries_.end()) {
        // A known text changes places with the front entry and the rest do not shift: adding c to
        // a, b, c gives c, b, a.
        std::swap(*it, entries_.front());
    } else {
        // Makes room by dropping the last entry, so the list never grows past kMax through this
        // path.
        if (static_cast<int>(entries_.size()) > kMax - 1) entries_.pop_back();
        entries_.insert(entries_.begin(), text);
    }
    Save();
}

void CFindHistory::Save() const {
    int i = 0;
    for (; i < static_cast<int>(entries_.size()) && i < kMax; ++i)
        EditorSettingsFile().WriteString(kHistorySection, HistoryKey(i), plat::Utf16ToUtf8(entries_[static_cast<size_t>(i)]));
    // Blanks the unused slots, or entries from an earlier, longer list would come back with the
    // next Load.
    for (; i < kMax; ++i) EditorSettingsFile().WriteString(kHistorySection, HistoryKey(i), "");
}

FindOptions LoadFindOptions() {
    FindOptions o;
    o.matchCase = EditorSettingsFile().GetInt("EDIT\\Find", "MatchCase", 0) != 0;
    o.wholeWord = EditorSettingsFile().GetInt("EDIT\\Find", "WholeWord", 0) != 0;
    o.direction = EditorSettingsFile().GetInt("EDIT\\Find", "Direction", 1);
    return o;
}

void SaveFindOptions(const FindOptions& o) {
    EditorSettingsFile().WriteString("EDIT\\Find", "WholeWord", std::to_string(o.wholeWord ? 1 : 0));
    EditorSettingsFile().WriteString("EDIT\\Find", "MatchCase", std::to_string(o.matchCase ? 1 : 0));
    EditorSettingsFile().WriteString("EDIT\\Find", "Direction", std::to_string(o.direction));
}

// ---------------------------------------------------------------- find dialog

CFindTextLogic::CFindTextLogic(CCrystalTextView& view) : current(view.GetCursorPos()), view_(view) {}

bool CFindTextLogic::FindNext(const std::u16string& text, const FindOptions& options) {
    CPoint found;
    if (FindTextFrom(view_, text, current, options.Flags(), true, &found)) {
        if (view_.Window()) view_.Window()->TakeFocus();
        view_.SelectFoundText(found, static_cast<int>(text.size()));
        // The next search goes on from where selecting the match left the cursor. After a miss it
        // starts again at the top of the text.
        current = view_.GetCursorPos();
        return true;
    }
    ReportNotFound(text);
    current = {0, 0};
    return false;
}

// ---------------------------------------------------------------- replace dialog

bool CEditReplaceLogic::FindAndSelectNext(bool tellMiss) {
    // Searches from foundPos, within the block if scope is 0. On a match foundPos becomes its
    // start and the match is selected; on a miss foundPos stays as it was.
    uint32_t flags = (matchCase ? kFindMatchCase : 0) | (wholeWord ? kFindWholeWord : 0);
    CPoint at;
    bool ok = scope == 0 ? FindTextInRange(view_, findText, foundPos, blockBegin, blockEnd, flags, false, &at)
                         : FindTextFrom(view_, findText, foundPos, flags, false, &at);
    if (ok) {
        foundPos = at;
        view_.SelectFoundText(at, static_cast<int>(findText.size()));
        return true;
    }
    if (tellMiss) ReportNotFound(findText);
    return false;
}

// The first search starts at current. Later ones start one character after the last match began,
// so the same match is not found again but an overlapping one is: "aa" in "aaa" is found at 0 and
// at 1.
void CEditReplaceLogic::OnFindNext() {
    if (!found)
        foundPos = current;
    else
        foundPos.x += 1;
    found = FindAndSelectNext();
}

// Needs the match at foundPos to be selected, since ReplaceSelection works on the selection. The
// search for the next match follows at once.
void CEditReplaceLogic::ReplaceStep(bool tellMiss) {
    view_.ReplaceSelection(replaceText);
    int delta = static_cast<int>(replaceText.size()) - static_cast<int>(findText.size());
    if (scopeSelectionEnabled) {
        // Block ends behind the match on the same line move with the text. Replacing "ab" by
        // "abcd" gives a delta of 2, so an end at 10 goes to 12.
        if (blockBegin.y == foundPos.y && blockBegin.x > foundPos.x) blockBegin.x += delta;
        if (blockEnd.y == foundPos.y && blockEnd.x > foundPos.x) blockEnd.x += delta;
    }
    // Goes on behind the inserted text, so replacing "a" by "aa" does not match its own result
    // without end.
    foundPos.x += static_cast<int>(replaceText.size());
    found = FindAndSelectNext(tellMiss);
}

void CEditReplaceLogic::OnReplace() {
    // The first press only finds and shows a match; the next one replaces it.
    if (!found) {
        OnFindNext();
        return;
    }
    ReplaceStep();
}

int CEditReplaceLogic::OnReplaceAll() {
    // An empty text would match after every replacement for ever.
    if (findText.empty()) return 0;
    // If a match is already selected, the run begins with it and leaves the text before it alone.
    if (!found) {
        foundPos = scopeSelectionEnabled ? current : CPoint{0, 0};
        found = FindAndSelectNext();
        if (!found) return 0;
    }
    // The last, unsuccessful search tells the user with the "Cannot find string" box: that box
    // ends every Replace All, as it ends a Find Next that runs out of matches.
    // One group for the whole run, so that one Undo takes every replacement back.
    CCrystalTextBuffer* buffer = view_.Buffer();
    if (buffer) buffer->BeginUndoGroup(false);
    int replaced = 0;
    // Each step replaces first and searches afterwards, so the step whose search fails still
    // counts. Three matches give three steps and a result of 3.
    for (; found; ++replaced) ReplaceStep(true);
    if (buffer) buffer->FlushUndoGroup(&view_);
    return replaced;
}

} // namespace editor
