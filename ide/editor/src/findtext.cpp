// Text search, the find history and the find and replace steps.
#include "editor/findtext.h"

#include <algorithm>
#include <cwctype>

#include "editor/editview.h"
#include "editor/settingsstore.h"
#include "editor/textview.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/projecthost.h"

namespace editor {

std::u16string UpperCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c < 0xD800 || c > 0xDFFF) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

int FindLastOccurrence(std::u16string_view piece, std::u16string_view text, size_t from) {
    if (text.size() > piece.size()) return -1;
    size_t at = piece.rfind(text, from);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

namespace {

bool WholeWordAt(std::u16string_view piece, size_t at, size_t length) {
    if (at > 0 && IsWordChar(piece[at - 1])) return false;
    if (at + length < piece.size() && IsWordChar(piece[at + length])) return false;
    return true;
}

} // namespace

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
        if (at == 0) break;
        at = FindLastOccurrence(piece, text, static_cast<size_t>(at - 1));
    }
    return -1;
}

namespace {

bool Later(CPoint a, CPoint b) { return a.y > b.y || (a.y == b.y && a.x > b.x); }

struct Search {
    const CCrystalTextView& view;
    std::u16string text;
    bool matchCase;
    bool wholeWord;

    std::u16string_view Piece(std::u16string_view line, std::u16string* scratch) const {
        if (matchCase) return line;
        *scratch = UpperCase(line);
        return *scratch;
    }

    bool Forward(CPoint start, CPoint blockEnd, CPoint* found) const {
        std::u16string scratch;
        int last = std::min(blockEnd.y, view.GetLineCount() - 1);
        for (int l = start.y; l <= last; ++l) {
            std::u16string_view line = view.GetLineChars(l);
            size_t from = l == start.y ? static_cast<size_t>(std::max(0, start.x)) : 0;
            if (text.empty()) {
                // An empty text matches where the search starts.
                if (l == blockEnd.y && static_cast<int>(from) >= blockEnd.x && !(blockEnd == start)) return false;
                *found = {static_cast<int>(std::min(from, line.size())), l};
                return true;
            }
            if (from >= line.size()) continue;
            std::u16string_view piece = Piece(line.substr(from), &scratch);
            int at = FindTextOccurrences(piece, text, wholeWord, false);
            if (at < 0) continue;
            int c = static_cast<int>(from) + at;
            if (l == blockEnd.y && c >= blockEnd.x) return false;
            *found = {c, l};
            return true;
        }
        return false;
    }

    // firstWhole: the start line is searched whole (the wrap pass from the end of the text).
    bool Backward(CPoint start, bool firstWhole, CPoint* found) const {
        std::u16string scratch;
        for (int l = std::min(start.y, view.GetLineCount() - 1); l >= 0; --l) {
            std::u16string_view line = view.GetLineChars(l);
            if (l == start.y && !firstWhole) {
                if (start.x <= 1) continue;
                line = line.substr(0, std::min<size_t>(line.size(), static_cast<size_t>(start.x - 1)));
            }
            if (text.empty()) {
                *found = {static_cast<int>(line.size()), l};
                return true;
            }
            std::u16string_view piece = Piece(line, &scratch);
            int at = FindTextOccurrences(piece, text, wholeWord, true);
            if (at >= 0) {
                *found = {at, l};
                return true;
            }
        }
        return false;
    }
};

} // namespace

bool FindTextInRange(const CCrystalTextView& view, const std::u16string& text, CPoint start, CPoint blockBegin,
                     CPoint blockEnd, uint32_t flags, bool wrap, CPoint* found) {
    if (blockBegin == blockEnd) return false;
    if (Later(blockBegin, start)) start = blockBegin;
    Search s{view, (flags & kFindMatchCase) ? text : UpperCase(text), (flags & kFindMatchCase) != 0,
             (flags & kFindWholeWord) != 0};
    if (!(flags & kFindDirectionUp)) {
        if (s.Forward(start, blockEnd, found)) return true;
        return wrap && s.Forward(blockBegin, blockEnd, found);
    }
    if (s.Backward(start, false, found)) return true;
    if (!wrap) return false;
    int last = view.GetLineCount() - 1;
    return s.Backward({view.GetLineLength(last), last}, true, found);
}

bool FindTextFrom(const CCrystalTextView& view, const std::u16string& text, CPoint start, uint32_t flags, bool wrap,
                  CPoint* found) {
    int last = view.GetLineCount() - 1;
    return FindTextInRange(view, text, start, {0, 0}, {view.GetLineLength(last), last}, flags, wrap, found);
}

void ReportNotFound(const std::u16string& text) {
    project::IdeMessageBox("Cannot find string \"" + plat::Utf16ToUtf8(text) + "\"", plat::MB_OK | plat::MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- history

namespace {
constexpr const char* kHistorySection = "Edit\\Find2";
std::string HistoryKey(int i) { return "FindWhat" + std::to_string(i); }
} // namespace

int CFindHistory::Load(const std::u16string& initial) {
    entries_.clear();
    int match = -1;
    for (int i = 0; i < kMax; ++i) {
        std::u16string v = plat::Utf8ToUtf16(EditorSettingsFile().GetString(kHistorySection, HistoryKey(i), ""));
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
        std::swap(*it, entries_.front());
    } else {
        if (static_cast<int>(entries_.size()) > kMax - 1) entries_.pop_back();
        entries_.insert(entries_.begin(), text);
    }
    Save();
}

void CFindHistory::Save() const {
    int i = 0;
    for (; i < static_cast<int>(entries_.size()) && i < kMax; ++i)
        EditorSettingsFile().WriteString(kHistorySection, HistoryKey(i), plat::Utf16ToUtf8(entries_[static_cast<size_t>(i)]));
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
        current = view_.GetCursorPos();
        return true;
    }
    ReportNotFound(text);
    current = {0, 0};
    return false;
}

// ---------------------------------------------------------------- replace dialog

bool CEditReplaceLogic::FindAndSelectNext(bool tellMiss) {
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

void CEditReplaceLogic::OnFindNext() {
    if (!found)
        foundPos = current;
    else
        foundPos.x += 1;
    found = FindAndSelectNext();
}

void CEditReplaceLogic::ReplaceStep(bool tellMiss) {
    view_.ReplaceSelection(replaceText);
    int delta = static_cast<int>(replaceText.size()) - static_cast<int>(findText.size());
    if (scopeSelectionEnabled) {
        if (blockBegin.y == foundPos.y && blockBegin.x > foundPos.x) blockBegin.x += delta;
        if (blockEnd.y == foundPos.y && blockEnd.x > foundPos.x) blockEnd.x += delta;
    }
    foundPos.x += static_cast<int>(replaceText.size());
    found = FindAndSelectNext(tellMiss);
}

void CEditReplaceLogic::OnReplace() {
    if (!found) {
        OnFindNext();
        return;
    }
    ReplaceStep();
}

int CEditReplaceLogic::OnReplaceAll() {
    // An empty text would match after every replacement for ever.
    if (findText.empty()) return 0;
    if (!found) {
        foundPos = scopeSelectionEnabled ? current : CPoint{0, 0};
        found = FindAndSelectNext();
        if (!found) return 0;
    }
    int replaced = 0;
    for (; found; ++replaced) ReplaceStep(false);
    project::IdeMessageBox(replaced == 1 ? std::string("1 occurrence replaced.")
                                         : std::to_string(replaced) + " occurrences replaced.",
                           plat::MB_OK | plat::MB_ICONINFORMATION);
    return replaced;
}

} // namespace editor
