// The editing view's commands.
#include "editor/editview.h"

#include <algorithm>

#include "editor/settingsstore.h"
#include "editor/textsearch.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/projecthost.h"

namespace editor {

// Both modes go back to their defaults here, so a caller that wants auto indent off has to set it
// again after the state is cleared.
void CCrystalEditView::ClearViewState() {
    autoIndent_ = true;
    overwrite_ = false;
    CCrystalTextView::ClearViewState();
}

// Anchor and cursor become the same point, so any selection is dropped; callers that still need
// its ends must fetch them first. The ideal column is a screen column, not a character offset:
// behind one leading tab of width 4 the offset is 1 and the column 4.
void CCrystalEditView::MoveCursorTo(CPoint pos) {
    anchor_ = cursor_ = pos;
    ChangeSelection(pos, pos);
    idealColumn_ = ColumnFromOffset(pos.y, pos.x);
    RefreshCaret();
    ScrollIntoView(pos);
}

// In column mode the block is cut line by line, with ColumnRangeOnLine turning the two edges into
// offsets for each line; a line with nothing between the edges is left alone. Otherwise the range
// is one stretch that may cross line ends. No undo group is opened here, so a caller that wants
// several deletions undone together has to open one.
void CCrystalEditView::DeleteRange(CPoint start, CPoint end, int action) {
    if (!columnMode_) {
        buffer_->DeleteTextWithUndo(this, start.y, start.x, end.y, end.x, action);
        return;
    }
    for (int l = end.y; l >= start.y; --l) {
        int a = 0, b = 0;
        ColumnRangeOnLine(l, start.x, end.x, &a, &b);
        if (a < b) buffer_->DeleteTextWithUndo(this, l, a, l, b, action);
    }
}

bool CCrystalEditView::DeleteCurrentSelection() {
    CPoint s, e;
    GetSelection(s, e);
    if (s == e || !QueryEditable()) return false;
    // The ends are already held in s and e, so collapsing the selection loses nothing, and the
    // cursor is off the text before that text goes away.
    if (!columnMode_) MoveCursorTo(s);
    DeleteRange(s, e, CE_ACTION_DELSEL);
    if (columnMode_) {
        // The cursor stays on its line at the block's left edge.
        int a = 0, b = 0;
        ColumnRangeOnLine(s.y, s.x, e.x, &a, &b);
        // The mode may be switched off only now: DeleteRange needed it to cut a block instead of a
        // running stretch.
        columnMode_ = false;
        MoveCursorTo({a, s.y});
    }
    return true;
}

void CCrystalEditView::OnChar(char16_t c, bool mouseButtonDown) {
    if (mouseButtonDown || !buffer_) return;
    if (c == u'\r') {
        // In overwrite mode Enter only steps to the start of the next line and changes no text. On
        // the last line there is nowhere to step to, so a line end is inserted as usual.
        if (overwrite_ && cursor_.y < GetLineCount() - 1) {
            MoveCursorTo({0, cursor_.y + 1});
            return;
        }
        // The group is opened before the editable check and flushed after it, so the two calls
        // stay paired even when nothing is inserted.
        buffer_->BeginUndoGroup(false);
        if (QueryEditable()) {
            DeleteCurrentSelection();
            CPoint end;
            buffer_->InsertTextWithUndo(this, cursor_.y, cursor_.x, u"\r\n", &end, CE_ACTION_TYPING);
            MoveCursorTo(end);
        }
        buffer_->FlushUndoGroup(this);
        return;
    }
    // Other control characters are not typed as text. A tab is one of them and gets its effect
    // through OnEditTab.
    if (c < 32 || !QueryEditable()) return;
    // A run of typed characters is one undo group; a blank, or typing somewhere else, starts a
    // new one.
    buffer_->BeginUndoGroup(c != u' ' && !HasSelection() && !buffer_->NeedNewUndoGroup(cursor_));
    if (HasSelection()) {
        DeleteCurrentSelection();
    } else if (overwrite_ && cursor_.x < GetLineLength(cursor_.y)) {
        // Just the character under the cursor is replaced. At the end of a line this step is
        // skipped, so typing lengthens the line and does not swallow the line end.
        buffer_->DeleteTextWithUndo(this, cursor_.y, cursor_.x, cursor_.y, cursor_.x + 1, CE_ACTION_TYPING);
    }
    CPoint end;
    std::u16string text(1, c);
    buffer_->InsertTextWithUndo(this, cursor_.y, cursor_.x, text, &end, CE_ACTION_TYPING);
    MoveCursorTo(end);
    buffer_->FlushUndoGroup(this);
}

// Copies the leading blanks of the line above after a typed Enter. The action and text must be
// exactly those OnChar passes for Enter, so pasted line ends are not indented.
void CCrystalEditView::OnEditOperation(int action, const std::u16string& text) {
    if (!autoIndent_ || action != CE_ACTION_TYPING || text != u"\r\n" || overwrite_ || !buffer_) return;
    // The cursor must already stand on the new line, since the pattern is taken from the line
    // before it. If that line is a tab, two blanks and then text, n is 3 and those three
    // characters are inserted.
    if (cursor_.y == 0) return;
    std::u16string_view above = GetLineChars(cursor_.y - 1);
    size_t n = 0;
    while (n < above.size() && IsBlank(above[n])) ++n;
    if (n == 0) return;
    CPoint end;
    buffer_->InsertTextWithUndo(nullptr, cursor_.y, cursor_.x, above.substr(0, n), &end, CE_ACTION_AUTOINDENT);
    MoveCursorTo(end);
}

void CCrystalEditView::WidenToBlock(int* first, int* last) {
    CPoint s, e;
    GetSelection(s, e);
    *first = s.y;
    *last = e.x == 0 ? e.y - 1 : e.y;
    s.x = 0;
    if (e.x != 0) e = e.y + 1 < GetLineCount() ? CPoint{0, e.y + 1} : CPoint{GetLineLength(e.y), e.y};
    anchor_ = s;
    cursor_ = e;
    ChangeSelection(s, e);
    RefreshCaret();
}

// Does one of three things: indents all lines of a selection that spans lines, moves the cursor in
// overwrite mode, or puts a tab or blanks in place of the selection.
void CCrystalEditView::OnEditTab() {
    if (!QueryEditable()) return;
    CPoint s, e;
    GetSelection(s, e);
    if (s.y != e.y) {
        buffer_->BeginUndoGroup(false);
        int first = 0, last = 0;
        WidenToBlock(&first, &last);
        // The horizontal position is held while the lines change one after another, and the scroll
        // bars are brought up to date once at the end.
        SetHorzScrollLocked(true);
        for (int l = first; l <= last; ++l) buffer_->InsertTextWithUndo(this, l, 0, u"\t", nullptr, CE_ACTION_INDENT);
        SetHorzScrollLocked(false);
        UpdateScrollBars();
        buffer_->FlushUndoGroup(this);
        return;
    }
    int column = ColumnFromOffset(cursor_.y, cursor_.x);
    // With a width of 4, column 6 gives 2 and column 8 gives 4. The result is never 0, so the key
    // always has an effect. The tab width must not be 0.
    int toStop = tabWidth_ - column % tabWidth_;
    if (overwrite_ && cursor_.x < GetLineLength(cursor_.y)) {
        std::u16string_view chars = GetLineChars(cursor_.y);
        int x = cursor_.x, len = GetLineLength(cursor_.y);
        // One character counts as one column here, except a tab, which reaches the stop by itself
        // and so ends the walk. The end of the line ends it too.
        for (int n = 0; n < toStop && x < len; ++n) {
            if (chars[static_cast<size_t>(x++)] == u'\t') break;
        }
        MoveCursorTo({x, cursor_.y});
        return;
    }
    buffer_->BeginUndoGroup(false);
    DeleteCurrentSelection();
    // Deleting the selection may have moved the cursor, so the column measured earlier no longer
    // holds and the number of blanks is worked out afresh.
    column = ColumnFromOffset(cursor_.y, cursor_.x);
    std::u16string text = keepTabs_ ? std::u16string(u"\t")
                                    : std::u16string(static_cast<size_t>(tabWidth_ - column % tabWidth_), u' ');
    CPoint end;
    buffer_->InsertTextWithUndo(this, cursor_.y, cursor_.x, text, &end, CE_ACTION_TYPING);
    MoveCursorTo(end);
    buffer_->FlushUndoGroup(this);
}

// For a selection that spans lines, one level of indent is taken off each line. Otherwise no text
// changes, and the cursor goes back to the previous tab stop.
void CCrystalEditView::OnEditUntab() {
    if (!QueryEditable()) return;
    CPoint s, e;
    GetSelection(s, e);
    if (s.y != e.y) {
        int first = 0, last = 0;
        WidenToBlock(&first, &last);
        buffer_->BeginUndoGroup(false);
        SetHorzScrollLocked(true);
        for (int l = first; l <= last; ++l) {
            std::u16string_view chars = GetLineChars(l);
            int len = static_cast<int>(chars.size()), n = 0, blanks = 0;
            // Takes blanks up to one tab width, or fewer blanks and the tab that follows them.
            // With a width of 4, six blanks lose four, two blanks and a tab lose all three
            // characters, and a line that starts with text loses none.
            while (n < len) {
                if (chars[static_cast<size_t>(n)] == u' ') {
                    ++n;
                    if (++blanks >= tabWidth_) break;
                } else {
                    if (chars[static_cast<size_t>(n)] == u'\t') ++n;
                    break;
                }
            }
            if (n > 0) buffer_->DeleteTextWithUndo(this, l, 0, l, n, CE_ACTION_INDENT);
        }
        SetHorzScrollLocked(false);
        UpdateScrollBars();
        buffer_->FlushUndoGroup(this);
        return;
    }
    if (cursor_.x == 0) return;
    std::u16string_view chars = GetLineChars(cursor_.y);
    auto advance = [&](int col, char16_t c) { return c == u'\t' ? col + tabWidth_ - col % tabWidth_ : col + 1; };
    int column = 0;
    for (int i = 0; i < cursor_.x; ++i) column = advance(column, chars[static_cast<size_t>(i)]);
    // Subtracting 1 makes a cursor that is already on a stop go to the one before: with a width of
    // 4, column 8 gives 4, and column 6 gives 4 as well. The column is at least 1 here because
    // offset 0 has returned above.
    int target = (column - 1) / tabWidth_ * tabWidth_;
    int x = 0, col = 0;
    while (x < cursor_.x && col < target) col = advance(col, chars[static_cast<size_t>(x++)]);
    // The walk lands on the target exactly: a tab ends on a stop, any other character adds one
    // column, and the target is itself a stop.
    MoveCursorTo({x, cursor_.y});
}

// Without a selection it removes the character after the cursor, or at the end of a line joins the
// next line to it. At the end of the text it does nothing.
void CCrystalEditView::OnEditDelete() {
    if (!QueryEditable()) return;
    CPoint s, e;
    GetSelection(s, e);
    if (s == e) {
        if (cursor_.x < GetLineLength(cursor_.y)) {
            s = cursor_;
            e = {cursor_.x + 1, cursor_.y};
        } else if (cursor_.y < GetLineCount() - 1) {
            s = cursor_;
            e = {0, cursor_.y + 1};
        } else {
            return;
        }
        bool column = columnMode_;
        // DeleteRange must treat this as a running stretch. In column mode, a range from the end
        // of one line to offset 0 of the next would be cut as a block and the lines would not be
        // joined.
        columnMode_ = false;
        DeleteRange(s, e, CE_ACTION_DELETE);
        columnMode_ = column;
        MoveCursorTo(s);
        return;
    }
    DeleteRange(s, e, CE_ACTION_DELETE);
    if (columnMode_) {
        int a = 0, b = 0;
        ColumnRangeOnLine(s.y, s.x, e.x, &a, &b);
        columnMode_ = false;
        s.x = a;
    }
    MoveCursorTo(s);
}

void CCrystalEditView::OnEditDeleteBack() {
    if (!QueryEditable()) return;
    if (HasSelection()) {
        OnEditDelete();
        return;
    }
    // e keeps the old cursor position, because MoveCursorTo below changes cursor_ before the
    // deletion uses it.
    CPoint s, e = cursor_;
    if (cursor_.x > 0) {
        s = {cursor_.x - 1, cursor_.y};
    } else if (cursor_.y > 0 && !noBackspaceAtLineStart_) {
        s = {GetLineLength(cursor_.y - 1), cursor_.y - 1};
    } else {
        return;
    }
    MoveCursorTo(s);
    buffer_->DeleteTextWithUndo(this, s.y, s.x, e.y, e.x, CE_ACTION_BACKSPACE);
}

void CCrystalEditView::Cut() {
    if (!QueryEditable() || !HasSelection()) return;
    CPoint s, e;
    GetSelection(s, e);
    // The text is copied while the selection and the column mode are still in place. What follows
    // mirrors DeleteCurrentSelection, but the deletion is recorded as a cut.
    CopyToClipboard(GetText(s, e));
    if (!columnMode_) MoveCursorTo(s);
    DeleteRange(s, e, CE_ACTION_CUT);
    if (columnMode_) {
        int a = 0, b = 0;
        ColumnRangeOnLine(s.y, s.x, e.x, &a, &b);
        columnMode_ = false;
        MoveCursorTo({a, s.y});
    }
}

void CCrystalEditView::Paste() {
    if (!QueryEditable()) return;
    // Removing the selection and inserting the text share one group, so a single Undo brings the
    // replaced text back.
    buffer_->BeginUndoGroup(false);
    DeleteCurrentSelection();
    std::u16string text;
    bool carriageReturnOnly = false;
    if (ReadClipboard(&text) && !text.empty()) {
        // Told of the pasted text's own line ends only: the buffer's flag also marks a line feed
        // alone, and every line end read since the file was opened.
        const std::u16string_view inserted(text.data(), std::min(text.size(), text.find(u'\0')));
        // A carriage return counts when no line feed comes next, also as the very last character.
        // "a\r\nb" does not set the flag, "a\rb" does.
        for (size_t i = 0; i < inserted.size() && !carriageReturnOnly; ++i)
            carriageReturnOnly = inserted[i] == u'\r' && (i + 1 == inserted.size() || inserted[i + 1] != u'\n');
        CPoint end;
        buffer_->InsertTextWithUndo(this, cursor_.y, cursor_.x, text, &end, CE_ACTION_PASTE);
        MoveCursorTo(end);
    }
    buffer_->FlushUndoGroup(this);
    buffer_->ClearOddLineEnd();
    // The box comes up only after the undo group is closed and the buffer's flag is cleared, so
    // the paste is complete while the user reads it.
    if (carriageReturnOnly)
        project::IdeMessageBox("Lines ending with only a carriage return have been detected. These will be modified "
                               "to include a line feed.",
                               plat::MB_OK);
}

// Inserts at the cursor if nothing is selected, and leaves the cursor behind the new text. It
// opens no undo group, which lets OnReplaceAll put a whole run into one.
void CCrystalEditView::ReplaceSelection(const std::u16string& text) {
    if (!QueryEditable()) return;
    DeleteCurrentSelection();
    CPoint end;
    buffer_->InsertTextWithUndo(this, cursor_.y, cursor_.x, text, &end, CE_ACTION_REPLACE);
    MoveCursorTo(end);
}

void CCrystalEditView::OnEditUndo() {
    if (!QueryEditable() || !buffer_->CanUndo()) return;
    CPoint at;
    if (buffer_->Undo(&at)) MoveCursorTo(at);
}

void CCrystalEditView::OnEditRedo() {
    if (!QueryEditable() || !buffer_->CanRedo()) return;
    CPoint at;
    if (buffer_->Redo(&at)) MoveCursorTo(at);
}

// Fills the dialog's values. The text to find comes from the settings, is overridden by the last
// search, and that in turn by a selection within one line.
bool CCrystalEditView::BeginReplace(ReplaceValues& d) {
    if (!QueryEditable()) return false;
    CSettingsStore& p = EditorProfile();
    d.matchCase = p.GetInt("EDIT\\Replace", "MatchCase", 0) != 0;
    d.wholeWord = p.GetInt("EDIT\\Replace", "WholeWord", 0) != 0;
    d.findText = plat::Utf8ToUtf16(p.GetString("EDIT\\Replace", "FindWhat0", ""));
    // The text last searched in this view is the one to replace, as in every editor.
    if (LastSearchValid() && !LastSearchText().empty()) d.findText = LastSearchText();
    d.replaceText = plat::Utf8ToUtf16(p.GetString("EDIT\\Replace", "ReplaceWith", ""));
    if (!HasSelection()) {
        d.current = cursor_;
        d.scope = 1;
        d.scopeSelectionEnabled = false;
    } else {
        // Searching moves the selection, so the ends are kept aside until EndReplace puts them
        // back. While selectionSaved_ is set, UpdateView adjusts them to each edit.
        GetSelection(savedSelStart_, savedSelEnd_);
        selectionSaved_ = true;
        d.scopeSelectionEnabled = true;
        d.scope = 0;
        d.blockBegin = savedSelStart_;
        d.blockEnd = savedSelEnd_;
        d.current = savedSelStart_;
        // A selection over several lines is only the area to search and does not become the text
        // to find.
        if (savedSelStart_.y == savedSelEnd_.y) d.findText = GetText(savedSelStart_, savedSelEnd_);
    }
    SetShowInactiveSelection(true);
    return true;
}

void CCrystalEditView::EndReplace(const ReplaceValues& d) {
    SetShowInactiveSelection(false);
    if (selectionSaved_) {
        ChangeSelection(savedSelStart_, savedSelEnd_);
        selectionSaved_ = false;
    }
    CSettingsStore& p = EditorProfile();
    p.WriteInt("EDIT\\Replace", "MatchCase", d.matchCase ? 1 : 0);
    p.WriteInt("EDIT\\Replace", "WholeWord", d.wholeWord ? 1 : 0);
    p.WriteString("EDIT\\Replace", "FindWhat0", plat::Utf16ToUtf8(d.findText));
    p.WriteString("EDIT\\Replace", "ReplaceWith", plat::Utf16ToUtf8(d.replaceText));
    // And what Replace searched is the last search: F3 and the next Replace go on with it.
    if (!d.findText.empty()) SetLastSearch(d.findText, (d.matchCase ? kFindMatchCase : 0) | (d.wholeWord ? kFindWholeWord : 0));
    if (window_) window_->InvalidateAll();
}

bool CCrystalEditView::DropText(int x, int y, const std::u16string& text) {
    if (!CanDrop()) return false;
    CPoint drop = ClientToText(x, y);
    // Text dragged from this view onto its own selection is not moved; the drop only places the
    // cursor. The false result says that nothing was inserted.
    if (dragSourceActive_ && IsPosSelected(drop)) {
        MoveCursorTo(drop);
        return false;
    }
    CPoint end;
    if (!buffer_->InsertTextWithUndo(this, drop.y, drop.x, text, &end, CE_ACTION_DRAGDROP)) return false;
    // The dropped text stays selected. MoveCursorTo would collapse the selection, so its steps are
    // repeated here with two different ends.
    anchor_ = drop;
    cursor_ = end;
    ChangeSelection(drop, end);
    idealColumn_ = ColumnFromOffset(end.y, end.x);
    RefreshCaret();
    ScrollIntoView(end);
    return true;
}

// Removes the dragged text from its old place, only for effect 2. The range comes from the dragged
// ends and not from the selection, because DropText may by now have selected the inserted copy.
void CCrystalEditView::OnDragSourceDone(int effect) {
    if (!dragSourceActive_ || effect != 2 || !QueryEditable()) return;
    buffer_->DeleteTextWithUndo(this, draggedStart_.y, draggedStart_.x, draggedEnd_.y, draggedEnd_.x, CE_ACTION_DRAGDROP);
}

std::string CCrystalEditView::UndoMenuText() const {
    if (buffer_ && buffer_->CanUndo()) return "&Undo " + buffer_->GetUndoDescription() + "\tCtrl+Z";
    return "&Undo\tCtrl+Z";
}

std::string CCrystalEditView::RedoMenuText() const {
    if (buffer_ && buffer_->CanRedo()) return "&Redo " + buffer_->GetRedoDescription() + "\tCtrl+Y";
    return "&Redo\tCtrl+Y";
}

// True means that the id belongs to this view, not that anything changed: a command refused by its
// own checks still returns true. Ids not listed go to the base class.
bool CCrystalEditView::OnCommand(uint32_t id) {
    using namespace cmd;
    switch (id) {
    case kEditPaste: Paste(); return true;
    case kEditCut: Cut(); return true;
    case kEditDelete: OnEditDelete(); return true;
    case kEditDeleteBack: OnEditDeleteBack(); return true;
    case kEditTab: OnEditTab(); return true;
    case kEditUntab: OnEditUntab(); return true;
    case kEditSwitchOvrmode: overwrite_ = !overwrite_; return true;
    case kEditUndo: OnEditUndo(); return true;
    case kEditRedo: OnEditRedo(); return true;
    case kEditReplace:
        if (QueryEditable() && window_) window_->ShowReplaceDialog();
        return true;
    default: return CCrystalTextView::OnCommand(id);
    }
}

bool CCrystalEditView::IsCommandEnabled(uint32_t id, bool* checked) const {
    using namespace cmd;
    // Cleared first because only the overwrite command sets it in this class.
    if (checked) *checked = false;
    switch (id) {
    case kEditPaste: return QueryEditable() && ClipboardHasText();
    case kEditCut: return QueryEditable() && HasSelection();
    case kEditDelete:
    case kEditDeleteBack:
    case kEditTab:
    case kEditUntab:
    case kEditReplace: return QueryEditable();
    case kEditSwitchOvrmode:
        if (checked) *checked = overwrite_;
        return true;
    case kIndicatorOvr: return overwrite_;
    case kEditUndo: return QueryEditable() && buffer_->CanUndo();
    case kEditRedo: return QueryEditable() && buffer_->CanRedo();
    default: return CCrystalTextView::IsCommandEnabled(id, checked);
    }
}

void CCrystalEditView::UpdateView(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line) {
    CCrystalTextView::UpdateView(source, context, hints, line);
    // Without this, EndReplace would select the wrong text after replacements have changed the
    // length of lines.
    if (selectionSaved_ && context) {
        context->RecalcPoint(savedSelStart_);
        context->RecalcPoint(savedSelEnd_);
    }
}

} // namespace editor
