// The buffer's undo history: records grouped into user actions, bounded at 1024 records, with the
// modified flag kept in step with the position of the last save.
#include <algorithm>

#include "editor/textbuffer.h"

namespace editor {

// Each edit changes the text first and is then recorded with its start, end and text, which is
// what Undo and Redo need to replay it either way. Records before undoPosition_ are applied, and
// those from it on can be redone. An edit made while no group is open opens and flushes its own;
// several edits become one step between BeginUndoGroup and FlushUndoGroup.
bool CCrystalTextBuffer::InsertTextWithUndo(CTextBufferView* source, int line, int pos, std::u16string_view text,
                                            CPoint* endOut, int action) {
    CPoint end;
    if (line >= GetLineCount()) line = GetLineCount() - 1;
    if (pos > GetLineLength(line)) pos = GetLineLength(line);
    if (!InternalInsertText(source, line, pos, text, &end)) return false;
    if (endOut) *endOut = end;
    if (end == CPoint{pos, line}) return true;  // nothing was inserted
    bool own = !groupOpen_;
    if (own) {
        groupOpen_ = true;
        groupStartPending_ = true;
    }
    // Without a NUL, find gives npos and min keeps the whole text; otherwise the record ends
    // before the first NUL.
    AddUndoRecord(true, {pos, line}, end, text.substr(0, std::min(text.size(), text.find(u'\0'))), action);
    if (own) FlushUndoGroup(source);
    return true;
}

bool CCrystalTextBuffer::DeleteTextWithUndo(CTextBufferView* source, int startLine, int startChar, int endLine,
                                            int endChar, int action) {
    if (startLine < 0 || endLine >= GetLineCount()) return false;
    // The text and the clamped ends are read before the deletion, since the old characters and
    // line lengths are gone afterwards.
    std::u16string text = GetText(startLine, startChar, endLine, endChar);
    const int s = std::clamp(startChar, 0, GetLineLength(startLine));
    const int e = std::clamp(endChar, 0, GetLineLength(endLine));
    if (!InternalDeleteText(source, startLine, startChar, endLine, endChar)) return false;
    bool own = !groupOpen_;
    if (own) {
        groupOpen_ = true;
        groupStartPending_ = true;
    }
    AddUndoRecord(false, {s, startLine}, {e, endLine}, text, action);
    if (own) FlushUndoGroup(source);
    return true;
}

// Cuts off the undone records first: with five records and position 3, records 3 and 4 go and can
// no longer be redone. The limit is then tested on what remains.
void CCrystalTextBuffer::AddUndoRecord(bool insert, CPoint start, CPoint end, std::u16string_view text, int action) {
    undo_.resize(static_cast<size_t>(undoPosition_));
    if (static_cast<int>(undo_.size()) >= undoLimit_) {
        // The oldest group goes as a whole, so that the history still begins with a group start.
        size_t n = 1;
        while (n < undo_.size() && !(undo_[n].flags & SUndoRecord::kGroupStart)) ++n;
        // With a first group of three records n is 3, so a saved position of 10 becomes 7 and one
        // of 2 becomes -1.
        undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(n));
        // The saved state moves with the records; one that was dropped can no longer be reached.
        savedPosition_ = savedPosition_ >= static_cast<int>(n) ? savedPosition_ - static_cast<int>(n) : -1;
    }
    SUndoRecord r;
    r.flags = insert ? SUndoRecord::kInsert : 0;
    if (groupStartPending_) {
        r.flags |= SUndoRecord::kGroupStart;
        groupStartPending_ = false;
    }
    r.start = start;
    r.end = end;
    r.action = action;
    r.SetText(text);
    undo_.push_back(std::move(r));
    undoPosition_ = static_cast<int>(undo_.size());
}

// With merge, the next record gets no start flag and is undone together with the group before it.
// An empty history has nothing to join, so the flag is still requested.
void CCrystalTextBuffer::BeginUndoGroup(bool merge) {
    groupOpen_ = true;
    groupStartPending_ = !(merge && undoPosition_ > 0);
}

// Reports the action and text of the last record alone, even when the group holds several. Without
// a view the group is just closed.
void CCrystalTextBuffer::FlushUndoGroup(CTextBufferView* source) {
    if (source) {
        undoPosition_ = static_cast<int>(undo_.size());
        if (undoPosition_ > 0) {
            groupStartPending_ = true;
            groupOpen_ = false;
            const SUndoRecord& last = undo_.back();
            source->OnEditOperation(last.action, last.Text());
        }
    }
    groupOpen_ = false;
}

// After a character typed at column 4 the record ends at column 5, so typing at 5 may join its
// group, while typing at 9 needs a new one.
bool CCrystalTextBuffer::NeedNewUndoGroup(CPoint position) const {
    if (undoPosition_ <= 0) return true;
    const SUndoRecord& r = undo_[static_cast<size_t>(undoPosition_ - 1)];
    return !(r.action == CE_ACTION_TYPING && r.start.y == r.end.y && r.end == position);
}

namespace {
// With the save at 3, undoing from 4 to 3 clears the flag and going on to 2 sets it. A saved
// position of -1 matches no undo position, so the flag is then never cleared here.
template <class Buffer>
void FollowSavedPosition(Buffer& b, bool modified, int undo, int saved) {
    if (modified && undo == saved) b.SetModified(false);
    else if (!modified && undo != saved) b.SetModified(true);
}
} // namespace

bool CCrystalTextBuffer::Undo(CPoint* cursor) {
    CPoint at;
    while (undoPosition_ > 0) {
        // The newest record goes first, because its coordinates fit the text as the earlier
        // records left it.
        const SUndoRecord& r = undo_[static_cast<size_t>(--undoPosition_)];
        if (r.flags & SUndoRecord::kInsert) {
            InternalDeleteText(nullptr, r.start.y, r.start.x, r.end.y, r.end.x);
            at = r.start;
        } else {
            InternalInsertText(nullptr, r.start.y, r.start.x, r.Text(), nullptr);
            at = r.end;
        }
        if (r.flags & SUndoRecord::kGroupStart) break;
    }
    FollowSavedPosition(*this, IsModified(), undoPosition_, savedPosition_);
    if (cursor) *cursor = at;
    return true;
}

bool CCrystalTextBuffer::Redo(CPoint* cursor) {
    CPoint at;
    const int count = static_cast<int>(undo_.size());
    while (undoPosition_ < count) {
        const SUndoRecord& r = undo_[static_cast<size_t>(undoPosition_)];
        if (r.flags & SUndoRecord::kInsert) {
            InternalInsertText(nullptr, r.start.y, r.start.x, r.Text(), nullptr);
            at = r.end;
        } else {
            InternalDeleteText(nullptr, r.start.y, r.start.x, r.end.y, r.end.x);
            at = r.start;
        }
        // The flag marks the first record of a group, not the last, so the end shows only in the
        // record that follows.
        ++undoPosition_;
        if (undoPosition_ < count && (undo_[static_cast<size_t>(undoPosition_)].flags & SUndoRecord::kGroupStart))
            break;
    }
    FollowSavedPosition(*this, IsModified(), undoPosition_, savedPosition_);
    if (cursor) *cursor = at;
    return true;
}

std::string CCrystalTextBuffer::GetUndoDescription() const {
    for (int i = undoPosition_ - 1; i >= 0; --i) {
        const SUndoRecord& r = undo_[static_cast<size_t>(i)];
        if (!(r.flags & SUndoRecord::kGroupStart)) continue;
        std::string text;
        GetActionDescription(r.action, &text);
        return text;
    }
    return {};
}

std::string CCrystalTextBuffer::GetRedoDescription() const {
    if (undoPosition_ >= static_cast<int>(undo_.size())) return {};
    std::string text;
    // Undo stops on a group start, so this record already begins the group to redo and no search
    // back is needed.
    GetActionDescription(undo_[static_cast<size_t>(undoPosition_)].action, &text);
    return text;
}

bool CCrystalTextBuffer::GetActionDescription(int action, std::string* text) const {
    static const char* const kTexts[] = {"Unknown", "Paste",   "Delete Selection", "Cut",    "Typing",     "Backspace",
                                         "Indent",  "Drag And Drop", "Replace",    "Delete", "Auto Indent"};
    // The action indexes kTexts, so the names must keep the order of the action values. On false
    // the text is left untouched.
    if (action < 0 || action > CE_ACTION_AUTOINDENT) return false;
    *text = kTexts[action];
    return true;
}

} // namespace editor
