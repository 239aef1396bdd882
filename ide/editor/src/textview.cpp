// The text view's state and rules without a window.
#include "editor/textview.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "editor/colors.h"
#include "editor/textsearch.h"

namespace editor {

// ---------------------------------------------------------------- columns

int CountColumns(std::u16string_view chars) {
    // Tabs get no special treatment here and count as one; ColumnOf is the function that expands
    // them.
    int n = 0;
    for (char16_t c : chars) n += c > 127 ? 2 : 1;
    return n;
}

namespace {

// Wide is the highest code unit that takes one column. With 127, U+00E9 takes two columns, with
// 255 it takes one, so results of the two instantiations must not be mixed on one line.
template <int Wide>
int ColumnOf(std::u16string_view line, int offset, int tab) {
    int col = 0;
    // An offset past the line's end is cut to it, so the result is never more than the whole
    // line's width.
    int end = std::min<int>(offset, static_cast<int>(line.size()));
    for (int i = 0; i < end; ++i) {
        char16_t c = line[static_cast<size_t>(i)];
        // A tab runs to the next multiple of tab: at column 5 with width 4 it adds 4 - 1 = 3 and
        // ends at 8. A width of 0 would divide by zero, which SetTabWidth prevents by refusing
        // widths below 1.
        if (c == u'\t')
            col += tab - col % tab;
        else
            col += c > Wide ? 2 : 1;
    }
    return col;
}

} // namespace

// Used for the ideal column, the caret's visibility and horizontal scrolling; PixelColumn serves
// the conversion to client coordinates and tab expansion.
int LayoutColumn(std::u16string_view line, int offset, int tab) { return ColumnOf<127>(line, offset, tab); }
int PixelColumn(std::u16string_view line, int offset, int tab) { return ColumnOf<255>(line, offset, tab); }
int LineColumns(std::u16string_view line, int tab) { return ColumnOf<127>(line, static_cast<int>(line.size()), tab); }

// Finds the offset nearest to a column. Inside a tab the nearer side wins: for a leading tab of
// width 4, column 1 gives offset 0 (4 - 2 is not below 1) and column 3 gives offset 1 (2 is below
// 3). A column past the end gives the line's length.
int OffsetFromColumnIn(std::u16string_view line, int column, int tab) {
    if (column <= 0) return 0;
    int col = 0;
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        if (line[static_cast<size_t>(i)] == u'\t')
            col += tab - col % tab;
        else
            ++col;
        if (col >= column) return (col - tab / 2) < column ? i + 1 : i;
    }
    return static_cast<int>(line.size());
}

// Gives the character whose cells cover the column, without rounding to the nearer side. With tab
// width 4 the line "a", tab, "b" gives offset 1 for columns 1 to 3 and offset 2 for column 4. Past
// the end it gives the line's length.
int CharAtPixelColumn(std::u16string_view line, int column, int tab) {
    int col = 0;
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        char16_t c = line[static_cast<size_t>(i)];
        if (c == u'\t')
            col += tab - col % tab;
        else
            col += c > 255 ? 2 : 1;
        if (col > column) return i;
    }
    return static_cast<int>(line.size());
}

// first must not lie beyond the line's end, since end - first becomes an unsigned size below. A
// count that runs past the end is cut.
std::u16string ExpandTabsIn(std::u16string_view line, int first, int count, int tab) {
    std::u16string out;
    if (count <= 0) return out;
    // A tab's width depends on the column where it stands, so counting starts at the column of
    // first and not at 0. With width 4, a tab at offset 2 after "ab" becomes two spaces.
    int col = PixelColumn(line, first, tab);
    int end = std::min<int>(first + count, static_cast<int>(line.size()));
    out.reserve(static_cast<size_t>(end - first));
    for (int i = first; i < end; ++i) {
        char16_t c = line[static_cast<size_t>(i)];
        if (c == u'\t') {
            int n = tab - col % tab;
            out.append(static_cast<size_t>(n), u' ');
            col += n;
        } else {
            out += c;
            col += c > 255 ? 2 : 1;
        }
    }
    return out;
}

bool IsBlank(char16_t c) { return std::iswspace(static_cast<wint_t>(c)); }

// ---------------------------------------------------------------- clipboard

namespace {
CMemoryClipboard g_memoryClipboard;
// Holds the clipboard in use without owning it. It is never null, so ViewClipboard can return a
// reference.
CClipboard* g_clipboard = &g_memoryClipboard;
// Text order: by line first, then by offset within the line. Equal points are not before each
// other.
bool Before(CPoint a, CPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }
} // namespace

CClipboard& ViewClipboard() { return *g_clipboard; }
// Null brings back the in-memory clipboard. Another clipboard must stay alive until it is replaced
// here, because only its address is kept.
void SetViewClipboard(CClipboard* clipboard) { g_clipboard = clipboard ? clipboard : &g_memoryClipboard; }

// ---------------------------------------------------------------- life

CCrystalTextView::CCrystalTextView() { ClearViewState(); }

CCrystalTextView::~CCrystalTextView() {
    // The buffer must not go on notifying a view that no longer exists.
    if (buffer_) buffer_->DetachView(this);
}

// Runs at construction, on every attach and detach, and when the buffer reports a reset. A tab
// width set earlier is therefore back to 4 after each of these and has to be set again.
void CCrystalTextView::ClearViewState() {
    topLine_ = firstVisibleColumn_ = 0;
    // In longestLine_ and in the entries of lineWidths_, -1 means not measured yet; the getters
    // measure on demand.
    longestLine_ = idealColumn_ = -1;
    tabWidth_ = 4;
    anchor_ = {};
    parseStates_.clear();
    parseValidTo_ = 0;
    lineWidths_.clear();
    cursor_ = selStart_ = selEnd_ = orderedStart_ = orderedEnd_ = {};
    mouseSelecting_ = false;
    horzScrollLocked_ = false;
    // Comes after the cursor is back at the origin, because RefreshCaret reads the text of the
    // cursor's line, and an old line number may not exist in a new buffer.
    RefreshCaret();
    lastSearchValid_ = false;
    showInactiveSelection_ = false;
}

// Takes over the buffer waiting in pending_, which may be null. The old buffer lets go of the view
// first, and the state is cleared only once buffer_ is the new one, so that the caret is worked
// out on the new text.
void CCrystalTextView::AttachBuffer() {
    if (buffer_) buffer_->DetachView(this);
    buffer_ = pending_;
    if (buffer_) buffer_->AttachView(this);
    ClearViewState();
    UpdateScrollBars();
}

// pending_ is left alone, so a later AttachBuffer connects to whatever it still names.
void CCrystalTextView::DetachBuffer() {
    if (buffer_) buffer_->DetachView(this);
    buffer_ = nullptr;
    ClearViewState();
}

// Negative sizes become 0, which keeps the row and column counts from going negative.
void CCrystalTextView::SetClientSize(int width, int height) {
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
    // All lines fit: the first is on top.
    if (GetVisibleLineCount() >= GetLineCount() && topLine_ > 0) {
        topLine_ = 0;
        if (window_) window_->InvalidateAll();
    }
    UpdateScrollBars();
    RefreshCaret();
}

void CCrystalTextView::SetFontMetrics(int rowHeight, int columnWidth) {
    // At least one pixel each, since both values are used as divisors.
    rowHeight_ = std::max(1, rowHeight);
    columnWidth_ = std::max(1, columnWidth);
    UpdateScrollBars();
    RefreshCaret();
    if (window_) window_->InvalidateAll();
}

void CCrystalTextView::SetFocus(bool focus) {
    if (focus == hasFocus_) return;
    hasFocus_ = focus;
    // Selected lines are drawn again on a change of focus. The ends are sorted here because
    // selEnd_ lies before selStart_ after a backward selection.
    if (HasSelection() && window_) window_->InvalidateLines(std::min(selStart_.y, selEnd_.y), std::max(selStart_.y, selEnd_.y));
    // Losing the focus in the middle of a mouse selection ends it: capture and timer are released
    // as OnLButtonUp would do, and what has been selected so far stays.
    if (!focus && mouseSelecting_) {
        if (window_) {
            window_->CaptureMouse(false);
            window_->SelectionTimer(false);
        }
        mouseSelecting_ = false;
    }
    RefreshCaret();
}

void CCrystalTextView::SetTabWidth(int width) {
    if (width < 1 || width == tabWidth_) return;
    tabWidth_ = width;
    // Every cached width may contain tabs, so all of them and the longest line are measured again
    // on demand.
    lineWidths_.clear();
    longestLine_ = -1;
    UpdateScrollBars();
    if (window_) window_->InvalidateAll();
    RefreshCaret();
}

// ---------------------------------------------------------------- lines

int CCrystalTextView::GetLineCount() const { return buffer_ ? std::max(1, buffer_->GetLineCount()) : 1; }

// Any line number is accepted and one outside the buffer has length 0, unlike in GetLineChars.
int CCrystalTextView::GetLineLength(int line) const {
    if (!buffer_ || line < 0 || line >= buffer_->GetLineCount()) return 0;
    return buffer_->GetLineLength(line);
}

// Only a missing or empty buffer is caught here; otherwise the line number goes to the buffer
// unchecked, so callers keep it in range. The result is a view into text and not a copy, and
// should not be held across an edit.
std::u16string_view CCrystalTextView::GetLineChars(int line) const {
    if (!buffer_ || buffer_->GetLineCount() == 0) return {};
    return buffer_->GetLineChars(line);
}

uint32_t CCrystalTextView::GetLineFlags(int line) const {
    if (!buffer_ || line < 0 || line >= buffer_->GetLineCount()) return 0;
    return buffer_->GetLineFlags(line);
}

int CCrystalTextView::GetLineColumns(int line) {
    int count = GetLineCount();
    if (line < 0 || line >= count) return 0;
    // A cache of another size belongs to another state of the text and is dropped whole.
    // UpdateView adjusts the size after edits, so that this normally happens only on first use.
    if (static_cast<int>(lineWidths_.size()) != count) lineWidths_.assign(static_cast<size_t>(count), -1);
    int& w = lineWidths_[static_cast<size_t>(line)];
    if (w < 0) w = LineColumns(GetLineChars(line), tabWidth_);
    return w;
}

// The first call after a reset of longestLine_ visits every line, though lines with a cached width
// cost no new measuring. Scrolling code calls this only when it needs the limit.
int CCrystalTextView::GetLongestLineColumns() {
    if (longestLine_ < 0) {
        int longest = 0;
        for (int i = 0, n = GetLineCount(); i < n; ++i) longest = std::max(longest, GetLineColumns(i));
        longestLine_ = longest;
    }
    return longestLine_;
}

int CCrystalTextView::ColumnFromOffset(int line, int offset) const {
    return LayoutColumn(GetLineChars(line), offset, tabWidth_);
}

int CCrystalTextView::OffsetFromColumn(int line, int column) const {
    return OffsetFromColumnIn(GetLineChars(line), column, tabWidth_);
}

std::u16string CCrystalTextView::ExpandTabs(int line, int first, int count) const {
    return ExpandTabsIn(GetLineChars(line), first, count, tabWidth_);
}

// a and b are columns on the screen, counted from the first visible one; adding
// firstVisibleColumn_ turns them into columns of the line. Each line gets its own offsets, because
// tabs and wide characters differ from line to line.
void CCrystalTextView::ColumnRangeOnLine(int line, int a, int b, int* first, int* last) const {
    std::u16string_view chars = GetLineChars(line);
    *first = CharAtPixelColumn(chars, a + firstVisibleColumn_, tabWidth_);
    *last = CharAtPixelColumn(chars, b + firstVisibleColumn_, tabWidth_);
    // A rectangle drawn from right to left comes in with a greater than b.
    if (*first > *last) std::swap(*first, *last);
}

// The points must be in order, as NormalizeSelection leaves them. In column mode their x values
// are screen columns, otherwise they are character offsets.
std::u16string CCrystalTextView::GetText(CPoint start, CPoint end) const {
    if (!buffer_) return {};
    if (columnMode_) {
        std::u16string out;
        for (int l = start.y; l <= end.y; ++l) {
            int a = 0, b = 0;
            ColumnRangeOnLine(l, start.x, end.x, &a, &b);
            // Rows of a column selection are joined with CR LF whatever line end the buffer uses.
            // A row too short to reach the rectangle adds an empty piece but still its line break.
            if (l > start.y) out += u"\r\n";
            out += buffer_->GetText(l, a, l, b);
        }
        return out;
    }
    return buffer_->GetText(start.y, start.x, end.y, end.x);
}

int CCrystalTextView::GetLineParseState(int line) {
    if (line < 0) return 0;
    int count = GetLineCount();
    // A line past the end gives the state at the end of the text.
    if (line >= count) line = count - 1;
    if (static_cast<int>(parseStates_.size()) != count) {
        parseStates_.assign(static_cast<size_t>(count), -1);
        parseValidTo_ = 0;
    }
    while (parseValidTo_ <= line) {
        int before = parseValidTo_ == 0 ? 0 : parseStates_[static_cast<size_t>(parseValidTo_ - 1)];
        parseStates_[static_cast<size_t>(parseValidTo_)] = ParseLineColors(before, parseValidTo_, nullptr);
        ++parseValidTo_;
    }
    return parseStates_[static_cast<size_t>(line)];
}

uint32_t CCrystalTextView::GetColorForCategory(int index) const {
    // With editorColors set the table behind GetCategoryColor decides; otherwise the fixed values
    // below do. They hold blue in the high byte and red in the low one, so 0x0080FF is RGB(255,
    // 128, 0) and the default is pure red.
    if (editorColors) return GetCategoryColor(index);
    const SystemColors& sys = SysColors();
    switch (index) {
    case 0:
    case 1: return sys.window;
    case 2: return sys.windowText;
    case 3: return sys.scrollBar;
    case 4:
    case 9: return 0x000000;
    case 5: return 0xFFFFFF;
    case 6:
    case 11:
    case 31: return 0xFF0000;  // RGB(0, 0, 255)
    case 7: return 0x808080;
    case 8: return 0x000080;
    case 29: return 0x0080FF;
    case 30: return 0x2020FF;
    default: return 0x0000FF;
    }
}

CCrystalTextView::MarkColors CCrystalTextView::GetLineMarkColors(int line) const {
    // Order is priority: the first mark present on the line decides. The number is the
    // background's category and the next one the text's, so a line that is both current and a
    // breakpoint takes 17 and 18, not 19 and 20.
    static const std::pair<uint32_t, int> kOrder[] = {{LineMarkCurrent, 17}, {LineMarkBreakpoint, 19},
                                                      {LineMarkSpare, 21},   {LineMarkError, 23},
                                                      {LineMarkStack, 25},   {LineMarkTrace, 27}};
    MarkColors c;
    uint32_t marks = GetLineFlags(line);
    for (auto [mark, index] : kOrder)
        if (marks & mark) {
            c.background = GetColorForCategory(index);
            c.text = GetColorForCategory(index + 1);
            c.fillWholeRow = true;
            break;
        }
    return c;
}

// The position in the table is both the priority and the image's index. Marks 0x2 and 0x10000
// together give 0, and 0x2 alone gives 3. -1 means there is nothing to draw.
int CCrystalTextView::MarginIconIndex(uint32_t marks) {
    static const uint32_t kOrder[] = {0x10000, 0x40000, 0x20000, 0x2,     0x4,      0x8,      0x10,     0x20,    0x40,
                                      0x80,    0x100,   0x200,   0x1,     0x80000,  0x800000, 0x200000, 0x100000};
    for (int i = 0; i < 17; ++i)
        if (marks & kOrder[i]) return i == 16 ? -1 : i;  // the spare mark has no image
    return -1;
}

// ---------------------------------------------------------------- selection

void CCrystalTextView::GetSelection(CPoint& start, CPoint& end) const {
    // selStart_ is where a selection began and selEnd_ where it went, so the end can come first in
    // the text. Callers get them in text order while the fields stay as they are.
    if (Before(selEnd_, selStart_)) {
        start = selEnd_;
        end = selStart_;
    } else {
        start = selStart_;
        end = selEnd_;
    }
}

// orderedStart_ and orderedEnd_ are a copy that goes stale when selStart_ or selEnd_ is assigned
// directly, so code that does that calls this afterwards.
void CCrystalTextView::NormalizeSelection() { GetSelection(orderedStart_, orderedEnd_); }

bool CCrystalTextView::GetSelectedText(std::u16string& text) {
    NormalizeSelection();
    // With nothing selected the caller's string is left untouched.
    if (orderedStart_ == orderedEnd_) return false;
    text = GetText(orderedStart_, orderedEnd_);
    return true;
}

void CCrystalTextView::ChangeSelection(CPoint start, CPoint end) {
    if (window_) {
        // Has to run before the fields are overwritten, as the old range is needed for repainting.
        // A moved start repaints the old and the new range. A moved end alone changes only the
        // lines between its old and new place, which keeps dragging cheap.
        if (!(start == selStart_)) {
            window_->InvalidateLines(start.y, end.y);
            window_->InvalidateLines(selStart_.y, selEnd_.y);
        } else if (!(end == selEnd_)) {
            window_->InvalidateLines(end.y, selEnd_.y);
        }
    }
    // Stored as given and not sorted; only the ordered pair is in text order.
    selStart_ = start;
    selEnd_ = end;
    NormalizeSelection();
}

bool CCrystalTextView::IsPosSelected(CPoint p) const {
    CPoint s, e;
    GetSelection(s, e);
    if (p.y < s.y || p.y > e.y) return false;
    // In column mode the same x range holds for each row; otherwise this is the selection within
    // one line.
    if (columnMode_ || s.y == e.y) return p.x >= s.x && p.x < e.x;
    if (p.y > s.y && p.y < e.y) return true;
    if (p.y == s.y) return p.x >= s.x;
    return p.x < e.x;
}

// Moves only the cursor: selection, anchor and scroll position stay. The line must exist, since
// its text is read for the column.
void CCrystalTextView::SetCursorPosition(CPoint pos) {
    cursor_ = pos;
    idealColumn_ = ColumnFromOffset(pos.y, pos.x);
    RefreshCaret();
}

void CCrystalTextView::RefreshCaret() {
    // A caret scrolled out to the left is hidden, as it would otherwise fall into the margin. The
    // window is told each time, because the caret may have moved even when its visibility is the
    // same.
    bool show = hasFocus_ && ColumnFromOffset(cursor_.y, cursor_.x) >= firstVisibleColumn_;
    caretShown_ = show;
    if (window_) window_->CaretChanged();
}

// ---------------------------------------------------------------- pixels

int CCrystalTextView::GetVisibleLineCount() const { return rowHeight_ > 0 ? clientHeight_ / rowHeight_ : 0; }

int CCrystalTextView::GetVisibleColumnCount() const {
    return columnWidth_ > 0 ? std::max(0, clientWidth_ - GetSelectionMarginWidth()) / columnWidth_ : 0;
}

// Always returns an existing line and an offset within it, also for points outside the client
// area, which dragging with a captured mouse produces.
CPoint CCrystalTextView::ClientToText(int x, int y) const {
    int rh = std::max(1, rowHeight_), cw = std::max(1, columnWidth_);
    // Integer division rounds toward zero, which would put a whole row's height above the top edge
    // on row 0. Subtracting half a row changes this: with 16-pixel rows, y = -4 is still row 0 and
    // y = -8 is row -1.
    int row = y < 0 ? (y - rh / 2) / rh : y / rh;
    int line = std::clamp(row + topLine_, 0, GetLineCount() - 1);
    int column = std::max(0, (x - GetSelectionMarginWidth()) / cw + firstVisibleColumn_);
    return {CharAtPixelColumn(GetLineChars(line), column, tabWidth_), line};
}

// The result is not limited to the client area: text scrolled out to the left or above gives
// negative coordinates, which MoveLineDown and the column selection rely on. The line must exist.
void CCrystalTextView::TextToClient(CPoint pos, int* x, int* y) const {
    int col = PixelColumn(GetLineChars(pos.y), pos.x, tabWidth_);
    *x = GetSelectionMarginWidth() + std::max(1, columnWidth_) * (col - firstVisibleColumn_);
    *y = std::max(1, rowHeight_) * (pos.y - topLine_);
}

// Half a column is added so that a click goes to the nearer gap between characters. With 8-pixel
// columns, a click 5 pixels into the first cell gives (5 + 4) / 8 = 1, the place after that
// character; ClientToText alone gives the character itself.
CPoint CCrystalTextView::TextPoint(const MouseState& m) const {
    return ClientToText(m.x + std::max(1, columnWidth_) / 2, m.y);
}

// ---------------------------------------------------------------- scrolling

void CCrystalTextView::UpdateScrollBars() {
    if (window_) window_->ScrollBarsChanged();
}

// Does not check the range and does not inform the sibling panes; callers clamp the line and call
// SyncSiblingPanes themselves. The latter keeps two panes from scrolling each other in circles.
void CCrystalTextView::ScrollToTopLine(int line) {
    if (line == topLine_) return;
    topLine_ = line;
    if (window_) window_->InvalidateAll();
    UpdateScrollBars();
}

void CCrystalTextView::ScrollToColumn(int column) {
    if (column == firstVisibleColumn_) return;
    firstVisibleColumn_ = column;
    if (window_) window_->InvalidateAll();
    UpdateScrollBars();
}

void CCrystalTextView::ScrollIntoView(CPoint pos) {
    int rows = GetVisibleLineCount();
    int top = topLine_;
    if (pos.y >= top + rows)
        top = pos.y - rows + 1;
    else if (pos.y < top)
        top = pos.y;
    top = std::clamp(top, 0, GetLineCount() - 1);
    if (top != topLine_) {
        ScrollToTopLine(top);
        // Comes after the scroll, because the siblings read this view's new topLine_.
        SyncSiblingPanes(true);
    }
    ScrollIntoViewHorz(pos);
}

void CCrystalTextView::ScrollIntoViewHorz(CPoint pos) {
    int cols = GetVisibleColumnCount();
    int c = ColumnFromOffset(pos.y, pos.x);
    int column = firstVisibleColumn_;
    // A caret directly behind the last visible column still counts as visible. With 80 columns
    // from column 0, column 80 does not scroll and column 81 makes the first visible column 1.
    if (c > column + cols)
        column = c - cols;
    else if (c < column)
        column = c;
    // The longest line is measured only when the view has to scroll sideways.
    if (column != firstVisibleColumn_) column = std::clamp(column, 0, std::max(0, GetLongestLineColumns() - 1));
    if (column != firstVisibleColumn_) {
        ScrollToColumn(column);
        RefreshCaret();
        SyncSiblingPanes(false);
    }
}

void CCrystalTextView::OnVScrollTo(int line) {
    ScrollToTopLine(std::clamp(line, 0, GetLineCount() - 1));
}

void CCrystalTextView::OnHScrollTo(int column) {
    // The last column of the longest line can become the first visible one but no further, and a
    // text of empty lines stays at column 0.
    column = std::clamp(column, 0, std::max(0, GetLongestLineColumns() - 1));
    if (column != firstVisibleColumn_) ScrollToColumn(column);
    RefreshCaret();
}

void CCrystalTextView::SyncSiblingPanes(bool vertical) {
    // Null entries in the lists are allowed and skipped.
    for (CCrystalTextView* v : vertical ? verticalSiblings : horizontalSiblings)
        if (v) v->OnSiblingScrolled(this, vertical);
}

void CCrystalTextView::OnSiblingScrolled(CCrystalTextView* sibling, bool vertical) {
    // A view may be in its own sibling list. The scrolling below does not call SyncSiblingPanes,
    // so one pane's scroll is passed on once and ends there.
    if (sibling == this) return;
    if (vertical) {
        if (sibling->topLine_ != topLine_) ScrollToTopLine(sibling->topLine_);
    } else if (sibling->firstVisibleColumn_ != firstVisibleColumn_) {
        ScrollToColumn(sibling->firstVisibleColumn_);
    }
    RefreshCaret();
}

// ---------------------------------------------------------------- cursor moves

void CCrystalTextView::FinishMove(bool extend) {
    idealColumn_ = ColumnFromOffset(cursor_.y, cursor_.x);
    ScrollIntoView(cursor_);
    RefreshCaret();
    if (!extend) anchor_ = cursor_;
    ChangeSelection(anchor_, cursor_);
}

void CCrystalTextView::MoveCharLeft(bool extend) {
    CPoint s, e;
    GetSelection(s, e);
    // Without extend, a selection is only collapsed: the cursor goes to its start and takes no
    // further step. MoveCharRight does the same with the end.
    if (!(s == e) && !extend) {
        cursor_ = s;
    } else if (cursor_.x > 0) {
        --cursor_.x;
    } else if (cursor_.y > 0) {
        --cursor_.y;
        // Stepping left from a line's start goes to the end of the line before, so the line break
        // counts as one step.
        cursor_.x = GetLineLength(cursor_.y);
    }
    FinishMove(extend);
}

void CCrystalTextView::MoveCharRight(bool extend) {
    CPoint s, e;
    GetSelection(s, e);
    if (!(s == e) && !extend) {
        cursor_ = e;
    } else if (cursor_.x < GetLineLength(cursor_.y)) {
        ++cursor_.x;
    } else if (cursor_.y < GetLineCount() - 1) {
        ++cursor_.y;
        cursor_.x = 0;
    }
    FinishMove(extend);
}

void CCrystalTextView::MoveWordLeft(bool extend) {
    // As with a single character step, the first key press only collapses the selection.
    if (HasSelection() && !extend) {
        MoveCharLeft(false);
        return;
    }
    if (cursor_ == CPoint{0, 0}) return;
    // From a line's start the search goes on at the end of the line before and still passes a word
    // there, so a single move can cross the line break and a word.
    if (cursor_.x == 0) {
        --cursor_.y;
        cursor_.x = GetLineLength(cursor_.y);
    }
    std::u16string_view s = GetLineChars(cursor_.y);
    int x = cursor_.x;
    while (x > 0 && IsBlank(s[static_cast<size_t>(x - 1)])) --x;
    if (x > 0 && IsWordChar(s[static_cast<size_t>(x - 1)])) {
        while (x > 0 && IsWordChar(s[static_cast<size_t>(x - 1)])) --x;
    } else {
        while (x > 0 && !IsWordChar(s[static_cast<size_t>(x - 1)]) && !IsBlank(s[static_cast<size_t>(x - 1)])) --x;
    }
    cursor_.x = x;
    FinishMove(extend);
}

void CCrystalTextView::MoveWordRight(bool extend) {
    if (HasSelection() && !extend) {
        MoveCharRight(false);
        return;
    }
    // At the end of a line the move continues on the next one and passes its first word too: from
    // the end of one line into "bar baz" it lands at offset 4. At the end of the text nothing
    // happens.
    if (cursor_.x == GetLineLength(cursor_.y)) {
        if (cursor_.y == GetLineCount() - 1) return;
        ++cursor_.y;
        cursor_.x = 0;
    }
    int len = GetLineLength(cursor_.y);
    // An empty line has no word to pass, so the move ends with a single step right, to the start
    // of the next line if there is one.
    if (len == 0) {
        MoveCharRight(extend);
        return;
    }
    std::u16string_view s = GetLineChars(cursor_.y);
    int x = cursor_.x;
    // One run of word characters or punctuation is passed, then the blanks behind it, so the
    // cursor lands where the next word begins: in "foo  bar" offset 0 goes to 5.
    if (x < len && IsWordChar(s[static_cast<size_t>(x)])) {
        while (x < len && IsWordChar(s[static_cast<size_t>(x)])) ++x;
    } else {
        while (x < len && !IsWordChar(s[static_cast<size_t>(x)]) && !IsBlank(s[static_cast<size_t>(x)])) ++x;
    }
    while (x < len && IsBlank(s[static_cast<size_t>(x)])) ++x;
    cursor_.x = x;
    FinishMove(extend);
}

void CCrystalTextView::MoveLineUp(bool extend) {
    CPoint s, e;
    GetSelection(s, e);
    if (!(s == e) && !extend) cursor_ = s;
    if (cursor_.y > 0) {
        // The display column is carried over and not the offset, so the cursor stays visually in
        // place when the lines hold different tabs. It is taken from the present position at each
        // move, and a shorter line limits it.
        int column = ColumnFromOffset(cursor_.y, cursor_.x);
        idealColumn_ = column;
        int x = 0, y = 0;
        TextToClient({0, cursor_.y}, &x, &y);
        y -= std::max(1, rowHeight_) / 2;
        int line = ClientToText(x, y).y;
        cursor_.y = line;
        cursor_.x = std::min(OffsetFromColumn(line, column), GetLineLength(line));
    }
    FinishMove(extend);
}

void CCrystalTextView::MoveLineDown(bool extend) {
    CPoint s, e;
    GetSelection(s, e);
    if (!(s == e) && !extend) cursor_ = e;
    if (cursor_.y < GetLineCount() - 1) {
        int column = ColumnFromOffset(cursor_.y, cursor_.x);
        idealColumn_ = column;
        int x = 0, y = 0;
        TextToClient({0, cursor_.y}, &x, &y);
        // One and a half rows below the top of the cursor's row is the middle of the next row.
        // With 16-pixel rows and the cursor on row 3, 48 + 24 = 72 and 72 / 16 = 4.
        y += static_cast<int>(std::max(1, rowHeight_) * 1.5);
        int line = ClientToText(x, y).y;
        cursor_.y = line;
        cursor_.x = std::min(OffsetFromColumn(line, column), GetLineLength(line));
    }
    FinishMove(extend);
}

void CCrystalTextView::MovePageUp(bool extend) {
    int rows = GetVisibleLineCount();
    int top = std::max(0, topLine_ - rows + 1);
    if (top != topLine_) {
        ScrollToTopLine(top);
        SyncSiblingPanes(true);
    }
    cursor_.y = std::max(0, cursor_.y - std::max(0, rows - 1));
    // Here the character offset is kept, not the display column as in MoveLineUp, and cut to the
    // new line's length.
    cursor_.x = std::min(cursor_.x, GetLineLength(cursor_.y));
    FinishMove(extend);
}

void CCrystalTextView::MovePageDown(bool extend) {
    int rows = GetVisibleLineCount();
    int last = GetLineCount() - 1;
    // Limited by the last line, which may end up alone at the top of the view.
    int top = std::min(last, topLine_ + rows - 1);
    top = std::max(0, top);
    if (top != topLine_) {
        ScrollToTopLine(top);
        SyncSiblingPanes(true);
    }
    cursor_.y = std::min(last, cursor_.y + std::max(0, rows - 1));
    cursor_.x = std::min(cursor_.x, GetLineLength(cursor_.y));
    FinishMove(extend);
}

void CCrystalTextView::MoveLineHome(bool extend) {
    std::u16string_view s = GetLineChars(cursor_.y);
    int first = 0, len = GetLineLength(cursor_.y);
    while (first < len && IsBlank(s[static_cast<size_t>(first)])) ++first;
    // Toggles between the first non-blank character and offset 0. In a line indented by 4, the
    // cursor goes to 4 from anywhere else and from 4 to 0. A line of blanks only always gives 0.
    cursor_.x = (first == len || cursor_.x == first) ? 0 : first;
    FinishMove(extend);
}

void CCrystalTextView::MoveLineEnd(bool extend) {
    cursor_.x = GetLineLength(cursor_.y);
    FinishMove(extend);
}

void CCrystalTextView::MoveTextHome(bool extend) {
    cursor_ = {0, 0};
    FinishMove(extend);
}

void CCrystalTextView::MoveTextEnd(bool extend) {
    cursor_.y = GetLineCount() - 1;
    cursor_.x = GetLineLength(cursor_.y);
    FinishMove(extend);
}

// Scrolls the view and leaves the cursor where it is in the text, even when that takes it out of
// sight.
void CCrystalTextView::ScrollLineUp() {
    if (TopRow() > 0) {
        ScrollToRow(TopRow() - 1);
        SyncSiblingPanes(true);
    }
}

void CCrystalTextView::ScrollLineDown() {
    if (TopRow() < RowCount() - 1) {
        ScrollToRow(TopRow() + 1);
        SyncSiblingPanes(true);
    }
}

void CCrystalTextView::ScrollColumnLeft() {
    if (firstVisibleColumn_ > 0) {
        ScrollToColumn(firstVisibleColumn_ - 1);
        RefreshCaret();
    }
}

void CCrystalTextView::ScrollColumnRight() {
    if (firstVisibleColumn_ < GetLongestLineColumns() - 1) {
        ScrollToColumn(firstVisibleColumn_ + 1);
        RefreshCaret();
    }
}

CPoint CCrystalTextView::WordStartFrom(CPoint p) const {
    std::u16string_view s = GetLineChars(p.y);
    // A position past the line's end is accepted and starts at the end.
    p.x = std::min<int>(p.x, static_cast<int>(s.size()));
    while (p.x > 0 && IsWordChar(s[static_cast<size_t>(p.x - 1)])) --p.x;
    return p;
}

CPoint CCrystalTextView::WordEndFrom(CPoint p) const {
    std::u16string_view s = GetLineChars(p.y);
    int len = static_cast<int>(s.size());
    p.x = std::min(p.x, len);
    while (p.x < len && IsWordChar(s[static_cast<size_t>(p.x)])) ++p.x;
    return p;
}

void CCrystalTextView::SelectAll() {
    int last = GetLineCount() - 1;
    cursor_ = {GetLineLength(last), last};
    // The cursor goes to the end of the text, but the view does not scroll there.
    ChangeSelection({0, 0}, cursor_);
    RefreshCaret();
}

// ---------------------------------------------------------------- mouse

namespace {
// A selection of whole lines ends at the start of the following line, which takes in the line
// break. The last line has none after it, so its own end is used.
CPoint LineStartAfter(const CCrystalTextView& v, int line) {
    if (line + 1 < v.GetLineCount()) return {0, line + 1};
    return {v.GetLineLength(line), line};
}
} // namespace

void CCrystalTextView::OnLButtonDown(const MouseState& m) {
    int margin = GetSelectionMarginWidth();
    CPoint pt = TextPoint(m);
    // A press starts one of three selections: whole lines from the margin, a rectangle with Alt,
    // or characters (words with Ctrl) in the text. The flags set here tell OnMouseMove and
    // OnLButtonUp which one is running.
    if (m.x < margin) {
        if (m.ctrl) {
            SelectAll();
            // Returns before the capture: selecting everything starts no drag.
            return;
        }
        cursor_ = {0, pt.y};
        if (!m.shift) anchor_ = cursor_;
        ChangeSelection({0, cursor_.y}, LineStartAfter(*this, anchor_.y));
        lineSelection_ = true;
        wordSelection_ = false;
        columnMode_ = false;
    } else if (m.alt) {
        columnMode_ = true;
        // The rectangle starts at the character under the pointer, without TextPoint's rounding to
        // the nearer gap. Until the button is released only the drag position changes, and the
        // selection stays empty.
        columnAnchor_ = ClientToText(m.x, m.y);
        columnDragX_ = m.x;
        columnDragY_ = m.y;
        cursor_ = columnAnchor_;
        anchor_ = cursor_;
        selStart_ = selEnd_ = cursor_;
        NormalizeSelection();
        wordSelection_ = m.ctrl;
        lineSelection_ = false;
        if (window_) window_->InvalidateAll();
    } else {
        columnMode_ = false;
        // A press on selected text can become a drag or a plain click, so nothing changes yet.
        // OnMouseMove starts the drag and OnLButtonUp places the cursor, whichever comes first.
        if (IsPosSelected(ClientToText(m.x, m.y)) && !dragDropDisabled_) {
            clickInsideSelection_ = true;
            return;
        }
        cursor_ = pt;
        if (!m.shift) anchor_ = cursor_;
        if (m.ctrl) {
            // The earlier of the two points is widened to its word's start and the later one to
            // its word's end, so both words are taken in whichever way the selection runs.
            // OnMouseMove and OnLButtonUp use the same rule.
            CPoint s = WordStartFrom(Before(cursor_, anchor_) ? cursor_ : anchor_);
            CPoint e = WordEndFrom(Before(cursor_, anchor_) ? anchor_ : cursor_);
            cursor_ = e;
            ChangeSelection(s, e);
        } else {
            ChangeSelection(anchor_, cursor_);
        }
        wordSelection_ = m.ctrl;
        lineSelection_ = false;
    }
    RefreshCaret();
    ScrollIntoView(cursor_);
    if (window_) {
        window_->InvalidateAll();
        // With the capture, moves and the release arrive from outside the window too. The timer
        // scrolls while the pointer rests out there and sends no moves.
        window_->CaptureMouse(true);
        window_->SelectionTimer(true);
    }
    mouseSelecting_ = true;
}

void CCrystalTextView::OnMouseMove(const MouseState& m) {
    if (mouseSelecting_) {
        CPoint pt = TextPoint(m);
        // Only the pointer's position is kept for ColumnDragRect; the rectangle becomes a
        // selection when the button is released.
        if (columnMode_) {
            columnDragX_ = m.x;
            columnDragY_ = m.y;
            if (window_) window_->InvalidateAll();
            return;
        }
        // Dragging from the margin into the text changes a line selection to a character selection
        // for the rest of the drag. Going back to the margin does not restore it.
        if (lineSelection_ && m.x >= GetSelectionMarginWidth()) {
            lineSelection_ = wordSelection_ = false;
        }
        if (lineSelection_) {
            int a = anchor_.y, b = pt.y;
            CPoint s{0, std::min(a, b)};
            CPoint e = LineStartAfter(*this, std::max(a, b));
            cursor_ = {0, pt.y};
            RefreshCaret();
            ChangeSelection(s, e);
            return;
        }
        if (wordSelection_) {
            CPoint s = WordStartFrom(Before(pt, anchor_) ? pt : anchor_);
            CPoint e = WordEndFrom(Before(pt, anchor_) ? anchor_ : pt);
            cursor_ = e;
            RefreshCaret();
            ChangeSelection(s, e);
            return;
        }
        cursor_ = pt;
        RefreshCaret();
        ChangeSelection(anchor_, cursor_);
        return;
    }
    if (clickInsideSelection_) {
        // Cleared before the drag runs, so that neither a further move nor the release handles the
        // same press again.
        clickInsideSelection_ = false;
        if (columnMode_) return;
        NormalizeSelection();
        if (orderedStart_ == orderedEnd_ || !buffer_) return;
        std::u16string text = GetText(orderedStart_, orderedEnd_);
        // The dragged range is kept apart from the selection, because a drop into the same text
        // changes both. While dragSourceActive_ is set, UpdateView moves these two points along
        // with each edit, so they still name the original text after the drop.
        draggedStart_ = orderedStart_;
        draggedEnd_ = orderedEnd_;
        // The group stays open until the flush below, so the insertion by a drop into this buffer
        // and the source's follow-up edits belong to one undo group.
        buffer_->BeginUndoGroup(false);
        dragSourceActive_ = true;
        int effect = window_ ? window_->RunDrag(text, GetDragEffects()) : 0;
        // An effect of 0 means that no drop took place, and the source text is left as it is.
        if (effect) OnDragSourceDone(effect);
        dragSourceActive_ = false;
        buffer_->FlushUndoGroup(this);
    }
}

void CCrystalTextView::OnLButtonUp(const MouseState& m) {
    if (mouseSelecting_) {
        CPoint pt = TextPoint(m);
        if (columnMode_) {
            int ax = 0, ay = 0;
            TextToClient(columnAnchor_, &ax, &ay);
            // The drag may have gone in any direction, so the corners are sorted in pixels before
            // they are converted.
            int x1 = std::min(ax, m.x), x2 = std::max(ax, m.x);
            int y1 = std::min(ay, m.y), y2 = std::max(ay, m.y);
            CPoint tl = ClientToText(x1, y1), br = ClientToText(x2, y2);
            int cw = std::max(1, columnWidth_), margin = GetSelectionMarginWidth();
            // Replaces the character offsets with screen columns rounded to the nearest column
            // edge: with a margin of 20 and 8-pixel columns, x = 37 gives (17 + 4) / 8 = 2. The
            // scroll position is not included; ColumnRangeOnLine adds it for each line.
            tl.x = (x1 - margin + cw / 2) / cw;
            br.x = (x2 - margin + cw / 2) / cw;
            cursor_ = ClientToText(m.x, m.y);
            ScrollIntoView(cursor_);
            RefreshCaret();
            ChangeSelection(tl, br);
        } else if (lineSelection_) {
            // The anchor's line is always part of the selection. With the pointer at or below it
            // the cursor ends after the last line, otherwise at the start of the topmost one.
            if (!Before(pt, anchor_)) {
                CPoint e = LineStartAfter(*this, pt.y);
                cursor_ = e;
                ChangeSelection({0, anchor_.y}, e);
            } else {
                cursor_ = {0, pt.y};
                ChangeSelection({0, pt.y}, LineStartAfter(*this, anchor_.y));
            }
            ScrollIntoView(cursor_);
            RefreshCaret();
        } else if (wordSelection_) {
            CPoint s = WordStartFrom(Before(pt, anchor_) ? pt : anchor_);
            CPoint e = WordEndFrom(Before(pt, anchor_) ? anchor_ : pt);
            cursor_ = e;
            ScrollIntoView(cursor_);
            RefreshCaret();
            ChangeSelection(s, e);
        } else {
            // cursor_ already has its place from the last move or timer tick, so the release point
            // itself is not used here.
            ScrollIntoView(cursor_);
            RefreshCaret();
            ChangeSelection(anchor_, cursor_);
        }
        idealColumn_ = ColumnFromOffset(cursor_.y, cursor_.x);
        if (window_) {
            window_->CaptureMouse(false);
            window_->SelectionTimer(false);
            window_->InvalidateAll();
        }
        mouseSelecting_ = false;
        return;
    }
    // The button came up without a drag, so the press was a plain click: the selection is dropped
    // and the cursor goes to the pointer.
    if (clickInsideSelection_) {
        clickInsideSelection_ = false;
        cursor_ = TextPoint(m);
        ScrollIntoView(cursor_);
        RefreshCaret();
        idealColumn_ = ColumnFromOffset(cursor_.y, cursor_.x);
        ChangeSelection(cursor_, cursor_);
    }
}

// Selects the word and goes on as a word selection with the button held, so dragging from here
// extends by whole words. The anchor is the clicked point and not the word's start, and
// WordStartFrom widens it again on each move.
void CCrystalTextView::OnLButtonDblClk(const MouseState& m) {
    if (mouseSelecting_) return;
    CPoint pt = TextPoint(m);
    anchor_ = pt;
    CPoint s = WordStartFrom(pt), e = WordEndFrom(pt);
    cursor_ = e;
    ChangeSelection(s, e);
    RefreshCaret();
    ScrollIntoView(cursor_);
    if (window_) {
        window_->CaptureMouse(true);
        window_->SelectionTimer(true);
    }
    wordSelection_ = true;
    lineSelection_ = false;
    mouseSelecting_ = true;
}

void CCrystalTextView::OnRButtonDown(const MouseState& m) {
    CPoint pt = TextPoint(m);
    // A right click inside the selection keeps it, so that a command chosen next can still act on
    // it; outside, it moves the cursor there.
    if (!IsPosSelected(pt)) {
        cursor_ = anchor_ = pt;
        ChangeSelection(pt, pt);
        ScrollIntoView(cursor_);
        RefreshCaret();
    }
}

// Scrolls while the pointer is held outside the client area. The speed depends on the distance:
// with 16-pixel rows, 5 pixels above the edge scroll one line a tick and 20 pixels scroll three.
// Sideways it is one column a tick.
void CCrystalTextView::OnSelectionTimer(const MouseState& m) {
    if (!mouseSelecting_) return;
    bool changed = false;
    int rh = std::max(1, rowHeight_);
    int top = topLine_;
    if (m.y < 0)
        top -= m.y < -rh ? 3 : 1;
    else if (m.y >= clientHeight_)
        top += m.y - clientHeight_ >= rh ? 3 : 1;
    top = std::clamp(top, 0, GetLineCount() - 1);
    if (top != topLine_) {
        ScrollToTopLine(top);
        SyncSiblingPanes(true);
        changed = true;
    }
    int column = firstVisibleColumn_;
    if (m.x < 0)
        --column;
    else if (m.x >= clientWidth_)
        ++column;
    // The longest line is measured only when the view has to scroll sideways.
    if (column != firstVisibleColumn_) column = std::clamp(column, 0, std::max(0, GetLongestLineColumns() - 1));
    if (column != firstVisibleColumn_) {
        ScrollToColumn(column);
        RefreshCaret();
        SyncSiblingPanes(false);
        changed = true;
    }
    // The text has moved under a pointer that may be standing still, so the position below it is
    // worked out again and the selection follows.
    if (changed) {
        CPoint pt = TextPoint(m);
        if (!(pt == cursor_)) {
            cursor_ = pt;
            RefreshCaret();
        }
        ChangeSelection(anchor_, cursor_);
    }
}

// Gives the rectangle in client pixels, and writes nothing when it returns false. The anchor
// corner comes from a text position and moves with scrolling, while the other is the pointer's
// last place. The corners are not sorted.
bool CCrystalTextView::ColumnDragRect(int* x1, int* y1, int* x2, int* y2) const {
    if (!(mouseSelecting_ && columnMode_)) return false;
    TextToClient(columnAnchor_, x1, y1);
    *x2 = columnDragX_;
    *y2 = columnDragY_;
    return true;
}

CCrystalTextView::CursorShape CCrystalTextView::CursorShapeAt(int x, int y) const {
    if (x < GetSelectionMarginWidth()) return CursorShape::Margin;
    if (HasSelection() && IsPosSelected(ClientToText(x, y)))
        return dragDropDisabled_ ? CursorShape::Unchanged : CursorShape::Arrow;
    return CursorShape::IBeam;
}

// ---------------------------------------------------------------- clipboard

bool CCrystalTextView::CopyToClipboard(const std::u16string& text) {
    // An empty text is refused, so that copying nothing leaves the clipboard's contents in place.
    if (text.empty()) return false;
    return ViewClipboard().SetText(text);
}

bool CCrystalTextView::ReadClipboard(std::u16string* text) const {
    auto t = ViewClipboard().GetText();
    // On failure the caller's string keeps its value.
    if (!t) return false;
    *text = std::move(*t);
    return true;
}

void CCrystalTextView::CopySelection() {
    if (!HasSelection()) return;
    NormalizeSelection();
    CopyToClipboard(GetText(orderedStart_, orderedEnd_));
}

// ---------------------------------------------------------------- find

void CCrystalTextView::SetLastSearch(const std::u16string& text, uint32_t flags) {
    lastSearchValid_ = true;
    lastSearchText_ = text;
    lastSearchFlags_ = flags;
}

bool CCrystalTextView::SelectFoundText(CPoint pos, int length) {
    // The cursor goes behind the match, so a repeated forward search starts after it. Anchor and
    // cursor are equal here although the match is selected, so a later extending move starts at
    // the match's end.
    cursor_ = anchor_ = {pos.x + length, pos.y};
    idealColumn_ = ColumnFromOffset(cursor_.y, cursor_.x);
    ChangeSelection(pos, cursor_);
    RefreshCaret();
    ScrollIntoView(cursor_);
    return true;
}

void CCrystalTextView::OnEditRepeat() {
    if (!lastSearchValid_) {
        if (window_) window_->TakeFocus();
        return;
    }
    CPoint found;
    // Starts at the cursor and wraps around, so a text that occurs only once is found again at the
    // same place.
    if (FindTextFrom(*this, lastSearchText_, cursor_, lastSearchFlags_, true, &found)) {
        SelectFoundText(found, static_cast<int>(lastSearchText_.size()));
        if (window_) window_->TakeFocus();
    } else {
        ReportNotFound(lastSearchText_);
    }
}

void CCrystalTextView::OnEditFindPrevious() {
    uint32_t saved = lastSearchFlags_;
    // Flips the direction for this one call and restores it after: following an upward search, the
    // previous match lies further down.
    lastSearchFlags_ ^= kFindDirectionUp;
    OnEditRepeat();
    lastSearchFlags_ = saved;
}

// ---------------------------------------------------------------- search

namespace {

bool Later(CPoint a, CPoint b) { return a.y > b.y || (a.y == b.y && a.x > b.x); }

// One search over the view's lines. When matchCase is false, text must already be in upper case,
// because Piece converts only the line. A match never spans lines, as each is searched by itself.
struct Search {
    const CCrystalTextView& view;
    std::u16string text;
    bool matchCase;
    bool wholeWord;

    // The result points into line or into scratch, so it is valid only until scratch is filled for
    // the next line. UpperCase keeps the length, and offsets found in the copy hold for the line.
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
            // Only the first line starts at an offset; the following ones are searched from their
            // beginning.
            size_t from = l == start.y ? static_cast<size_t>(std::max(0, start.x)) : 0;
            if (text.empty()) {
                // An empty text matches where the search starts.
                if (l == blockEnd.y && static_cast<int>(from) >= blockEnd.x && !(blockEnd == start)) return false;
                *found = {static_cast<int>(std::min(from, line.size())), l};
                return true;
            }
            // Nothing is left to search at the end of a line, and empty lines are passed here as
            // well.
            if (from >= line.size()) continue;
            std::u16string_view piece = Piece(line.substr(from), &scratch);
            int at = FindTextOccurrences(piece, text, wholeWord, false);
            if (at < 0) continue;
            // The offset found is relative to the cut piece, so the cut is added back: a match at
            // 3 in a piece starting at 10 is at 13.
            int c = static_cast<int>(from) + at;
            // The limit applies to where a match begins. Since lines are visited in order, the
            // first match at or past the end of the block ends the search.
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
                // The character before the start is cut off as well, so the match that ends at the
                // cursor is not found again. In "abcabc" with the cursor at 6 the search sees
                // "abcab" and finds offset 0. At offsets 0 and 1 nothing would be left, and the
                // line is skipped.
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

// found is written only when the result is true. An empty block never matches, and a start before
// the block moves to its beginning.
bool FindTextInRange(const CCrystalTextView& view, const std::u16string& text, CPoint start, CPoint blockBegin,
                     CPoint blockEnd, uint32_t flags, bool wrap, CPoint* found) {
    if (blockBegin == blockEnd) return false;
    if (Later(blockBegin, start)) start = blockBegin;
    Search s{view, (flags & kFindMatchCase) ? text : UpperCase(text), (flags & kFindMatchCase) != 0,
             (flags & kFindWholeWord) != 0};
    if (!(flags & kFindDirectionUp)) {
        if (s.Forward(start, blockEnd, found)) return true;
        // The second pass covers the whole block and not just the part before start, so a match at
        // start itself can be found again.
        return wrap && s.Forward(blockBegin, blockEnd, found);
    }
    if (s.Backward(start, false, found)) return true;
    if (!wrap) return false;
    int last = view.GetLineCount() - 1;
    return s.Backward({view.GetLineLength(last), last}, true, found);
}

bool FindTextFrom(const CCrystalTextView& view, const std::u16string& text, CPoint start, uint32_t flags, bool wrap,
                  CPoint* found) {
    // The block is the whole text. A text of one empty line makes both ends equal, which counts as
    // not found.
    int last = view.GetLineCount() - 1;
    return FindTextInRange(view, text, start, {0, 0}, {view.GetLineLength(last), last}, flags, wrap, found);
}

// ---------------------------------------------------------------- commands

bool CCrystalTextView::OnCommand(uint32_t id) {
    using namespace cmd;
    // The ids in this range come in pairs, the plain move first and the extending one after it.
    // The distance from the first id gives both parts: 5 is odd, so it extends, and 5 / 2 = 2 is a
    // word to the left. The ids must therefore stay contiguous and in the order of the cases.
    if (id >= kEditCharLeft && id <= kEditExtTextEnd) {
        bool extend = (id - kEditCharLeft) % 2 == 1;
        switch ((id - kEditCharLeft) / 2) {
        case 0: MoveCharLeft(extend); break;
        case 1: MoveCharRight(extend); break;
        case 2: MoveWordLeft(extend); break;
        case 3: MoveWordRight(extend); break;
        case 4: MoveLineUp(extend); break;
        case 5: MoveLineDown(extend); break;
        // This pair is the exception: its two ids are scrolling up and down, and extend is not
        // used.
        case 6: id == kEditScrollUp ? ScrollLineUp() : ScrollLineDown(); break;
        case 7: MovePageUp(extend); break;
        case 8: MovePageDown(extend); break;
        case 9: MoveLineEnd(extend); break;
        case 10: MoveLineHome(extend); break;
        case 11: MoveTextHome(extend); break;
        case 12: MoveTextEnd(extend); break;
        }
        return true;
    }
    switch (id) {
    case kEditCopy: CopySelection(); return true;
    case kEditSelectAll: SelectAll(); return true;
    case kEditFind:
        if (window_) window_->ShowFindDialog({});
        return true;
    case kEditRepeat: OnEditRepeat(); return true;
    case kEditFindPrevious: OnEditFindPrevious(); return true;
    default: return false;
    }
}

bool CCrystalTextView::IsCommandEnabled(uint32_t id, bool* checked) const {
    using namespace cmd;
    // No command handled here has a check mark, and the pointer may be null.
    if (checked) *checked = false;
    if (id >= kEditCharLeft && id <= kEditExtTextEnd) return true;
    switch (id) {
    case kEditCopy: return HasSelection();
    case kEditSelectAll:
    case kEditFind: return true;
    case kEditRepeat:
    // There is nothing to repeat until SetLastSearch has stored a text.
    case kEditFindPrevious: return lastSearchValid_;
    default: return false;
    }
}

bool CCrystalTextView::CrlfPaneText(std::string* text) const {
    // Cleared first, so the pane is empty when there is no buffer or the line end style is
    // unknown.
    text->clear();
    if (!buffer_) return false;
    switch (buffer_->GetCRLFMode()) {
    case CRLF_STYLE_DOS: *text = "DOS"; return true;
    case CRLF_STYLE_UNIX: *text = "UNIX"; return true;
    case CRLF_STYLE_MAC: *text = "MAC"; return true;
    default: return false;
    }
}

std::string CCrystalTextView::PositionPaneText() const {
    char buf[64];
    // Both numbers count from 1. The column is the character offset and not the display column, so
    // the cursor behind one leading tab shows Col 2.
    std::snprintf(buf, sizeof buf, "Ln %d, Col %d", cursor_.y + 1, cursor_.x + 1);
    return buf;
}

bool CCrystalTextView::ShowLine(int line, bool placeCursor) {
    if (line < 0 || line >= GetLineCount()) return false;
    // The point at offset 0 also brings the view back to the line's beginning sideways. Without
    // placeCursor, cursor and selection stay where they are.
    ScrollIntoView({0, line});
    if (window_) window_->TakeFocus();
    if (placeCursor) {
        cursor_ = anchor_ = {0, line};
        idealColumn_ = 0;
        ChangeSelection(cursor_, cursor_);
        RefreshCaret();
    }
    if (window_) window_->InvalidateAll();
    return true;
}

// ---------------------------------------------------------------- buffer notices

void CCrystalTextView::UpdateView(CTextBufferView*, const CUpdateContext* context, uint32_t hints, int line) {
    if (hints & UpdateReset) {
        ClearViewState();
        UpdateScrollBars();
        if (window_) window_->InvalidateAll();
        return;
    }
    int count = GetLineCount();
    if (line < 0) line = 0;
    bool longestKept = false;
    if (hints & UpdateSingleLine) {
        if (line < static_cast<int>(lineWidths_.size())) {
            // One line changed: the longest line is measured again only when this one was it and
            // became shorter.
            int& width = lineWidths_[static_cast<size_t>(line)];
            int old = width;
            width = LineColumns(GetLineChars(line), tabWidth_);
            // Only a known old width can tell whether this line was the longest. With a longest
            // line of 80, a change from 60 to 70 keeps 80, from 60 to 90 makes it 90, and from 80
            // to 70 makes it unknown, since another line may now be the longest.
            if (longestLine_ >= 0 && old >= 0) {
                if (width >= longestLine_)
                    longestLine_ = width;
                else if (old == longestLine_)
                    longestLine_ = -1;
                longestKept = true;
            }
        }
        // The states of the lines above the change stay valid; the changed line and those below
        // are parsed again when asked for.
        parseValidTo_ = std::min(parseValidTo_, line);
    } else {
        // Lines after the change moved by the difference of the counts: their widths move with
        // them, the changed line is measured again.
        int old = static_cast<int>(lineWidths_.size());
        if (old > 0) {
            int delta = count - old;
            size_t at = static_cast<size_t>(std::min(line + 1, old));
            if (delta > 0)
                lineWidths_.insert(lineWidths_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(delta), -1);
            else if (delta < 0)
                lineWidths_.erase(lineWidths_.begin() + static_cast<std::ptrdiff_t>(at),
                                  lineWidths_.begin() + static_cast<std::ptrdiff_t>(std::min<int>(old, static_cast<int>(at) - delta)));
            lineWidths_.resize(static_cast<size_t>(count), -1);
            if (line < count) lineWidths_[static_cast<size_t>(line)] = -1;
        }
        // The size is adjusted here because GetLineParseState drops all states when it differs
        // from the line count, and that would lose the valid ones above the change.
        if (static_cast<int>(parseStates_.size()) != count) parseStates_.resize(static_cast<size_t>(count), -1);
        parseValidTo_ = std::min(parseValidTo_, line);
    }
    if (window_) window_->InvalidateLines(line, -1);
    // With a context, each stored position is moved along with the edit, so cursor, selection and
    // anchor stay at their text even when the edit was made through another view. Without one they
    // keep their values.
    if (context) {
        context->RecalcPoint(cursor_);
        context->RecalcPoint(selStart_);
        context->RecalcPoint(selEnd_);
        context->RecalcPoint(anchor_);
        if (dragSourceActive_) {
            context->RecalcPoint(draggedStart_);
            context->RecalcPoint(draggedEnd_);
        }
        // The top line is moved like any other point, so an edit above the visible part does not
        // shift what is shown. It is clamped because lines may have been removed.
        CPoint top{0, topLine_};
        context->RecalcPoint(top);
        topLine_ = std::clamp(top.y, 0, count - 1);
        // The ordered pair is a copy of the selection and has to be derived again after its ends
        // have moved.
        NormalizeSelection();
        RefreshCaret();
    }
    // Unless the single-line case above has already settled it, the longest line may have changed
    // and is measured on next use.
    if ((hints & UpdateHorzRange) && !longestKept) longestLine_ = -1;
    if (hints & (UpdateVertRange | UpdateHorzRange)) {
        if (!(hints & UpdateHorzRange) || !horzScrollLocked_) UpdateScrollBars();
    }
}

} // namespace editor
