/*
 * Adds folding, a line number margin, line marks, comment toggling and brace indentation to the
 * base edit view. ComputeOutline scans the text for braces and stores a fold size per line;
 * RecalcLineTops turns sizes and collapsed flags into a screen row and a visible flag, which the
 * row, hit test and scroll methods read. Whoever changes a collapsed flag must therefore run
 * RecalcLineTops before using rows. Edits go through the buffer, which calls back into UpdateView,
 * and that renews the outline before the base class handles the change.
 */
#include "editor/sourceview.h"

#include <algorithm>
#include <cmath>

#include "editor/findtext.h"
#include "platform/text.h"

namespace editor {

namespace {

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

size_t FirstNonBlank(std::u16string_view s) {
    size_t n = 0;
    while (n < s.size() && (s[n] == u' ' || s[n] == u'\t')) ++n;
    return n;
}

bool StartsWith(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }

} // namespace

CSourceView::CSourceView() = default;

std::string CSourceView::GetFileExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t sep = path.find_last_of("\\/");
    // A dot in a folder name does not count: in "a.b/c" the dot is at 1 and the separator at 3, so
    // the result is empty.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return path.substr(dot + 1);
}

bool CSourceView::IsC() const {
    std::string ext = GetFileExtension(path_);
    return plat::IEquals(ext, "c") || plat::IEquals(ext, "h");
}

bool CSourceView::IsAsm() const { return plat::IEquals(GetFileExtension(path_), "asm"); }

// ---------------------------------------------------------------- outline

void CSourceView::ComputeOutline() {
    if (!buffer_) return;
    const int count = buffer_->GetLineCount();
    // Other files than C have no blocks. A collapsed flag may stay set, but with a fold size of 0
    // RecalcLineTops ignores it.
    if (!IsC()) {
        for (int i = 0; i < count; ++i) {
            SLineInfo& l = buffer_->LineInfo(i);
            l.foldSize = 0;
            l.nestingDepth = 0;
        }
        RecalcLineTops();
        return;
    }
    int depth = 0;
    std::vector<int> heads;
    // These two outlive the line loop, so a block comment that spans lines hides the braces on all
    // of them.
    bool inString = false, inComment = false;
    for (int i = 0; i < count; ++i) {
        SLineInfo& info = buffer_->LineInfo(i);
        info.foldSize = 0;
        // The depth is taken before the braces of this line are read: a line with "{" carries the
        // outer depth, the line with the matching "}" still the inner one. TypeClosingBrace
        // depends on this.
        info.nestingDepth = depth;
        const std::u16string& s = info.text;
        for (size_t k = 0; k < s.size(); ++k) {
            char16_t c = s[k];
            bool more = k + 1 < s.size();
            char16_t n = more ? s[k + 1] : 0;
            if (c == u'"') {
                if (!inComment) inString = !inString;
            } else if (c == u'*' && n == u'/' && inComment && !inString) {
                inComment = false;
            } else if (c == u'/' && more && !inString && !inComment) {
                if (n == u'/') break;
                if (n == u'*') {
                    inComment = true;
                    ++k;
                }
            } else if (c == u'\\' && n == u'"' && !inComment) {
                ++k;
            } else if (c == u'{' && !inString && !inComment) {
                ++depth;
                heads.push_back(i);
            } else if (c == u'}' && !inString && !inComment && !heads.empty()) {
                int g = heads.back();
                heads.pop_back();
                buffer_->LineInfo(g).foldSize = i - g;
                --depth;
            }
        }
    }
    // A line that closes one block and opens the next (an else between two blocks) joins them.
    std::vector<int> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) sizes[static_cast<size_t>(i)] = buffer_->GetLineInfo(i).foldSize;
    for (int k = 0; k < count; ++k) {
        int f = sizes[static_cast<size_t>(k)];
        if (f > 0 && k + f < count && sizes[static_cast<size_t>(k + f)] > 0)
            buffer_->LineInfo(k).foldSize = f + sizes[static_cast<size_t>(k + f)];
    }
    RecalcLineTops();
}

void CSourceView::RecalcLineTops() {
    if (!buffer_) return;
    const int count = buffer_->GetLineCount();
    int row = 0;
    for (int i = 0; i < count; ++row) {
        SLineInfo& h = buffer_->LineInfo(i);
        h.top = row;
        h.visible = true;
        if (h.collapsed && h.foldSize > 0) {
            int end = std::min(count - 1, i + h.foldSize);
            for (int k = i + 1; k <= end; ++k) {
                buffer_->LineInfo(k).top = row;
                buffer_->LineInfo(k).visible = false;
            }
            i = end + 1;
        } else {
            ++i;
        }
    }
}

int CSourceView::CountVisibleLines() const {
    if (!buffer_) return 0;
    const int count = buffer_->GetLineCount();
    int rows = 0;
    for (int i = 0; i < count; ++rows) {
        const SLineInfo& h = buffer_->GetLineInfo(i);
        // Counts from sizes and flags alone, so the result does not depend on an earlier
        // RecalcLineTops.
        i += h.collapsed && h.foldSize > 0 ? h.foldSize + 1 : 1;
    }
    return rows;
}

void CSourceView::ExpandToShowLine(int line) {
    if (!buffer_ || line < 0 || line >= buffer_->GetLineCount()) return;
    if (!buffer_->GetLineInfo(line).visible) {
        for (int k = line - 1; k >= 0; --k) {
            SLineInfo& l = buffer_->LineInfo(k);
            if (l.foldSize >= line - k) l.collapsed = false;
        }
    }
    RecalcLineTops();
    UpdateScrollBars();
}

bool CSourceView::ToggleFold(int line) {
    if (!buffer_ || line < 0 || line >= buffer_->GetLineCount()) return false;
    SLineInfo& l = buffer_->LineInfo(line);
    if (l.foldSize == 0) return false;
    l.collapsed = !l.collapsed;
    // The visible flags tested next are stale until this has run.
    RecalcLineTops();
    // A cursor left inside the collapsed block goes to the head's start.
    if (!buffer_->GetLineInfo(cursor_.y).visible) MoveCursorTo({0, line});
    if (!buffer_->GetLineInfo(topLine_).visible) topLine_ = ShownLine(topLine_);
    UpdateScrollBars();
    if (window_) window_->InvalidateAll();
    return true;
}

void CSourceView::FoldAll(bool collapse) {
    if (!buffer_) return;
    for (int i = 0; i < buffer_->GetLineCount(); ++i) {
        SLineInfo& l = buffer_->LineInfo(i);
        // Nested heads are set as well, so after a collapse, opening an outer block shows its
        // inner blocks still collapsed.
        if (l.foldSize != 0) l.collapsed = collapse;
    }
    RecalcLineTops();
    if (!buffer_->GetLineInfo(cursor_.y).visible) MoveCursorTo({0, ShownLine(cursor_.y)});
    if (!buffer_->GetLineInfo(topLine_).visible) topLine_ = ShownLine(topLine_);
    UpdateScrollBars();
    if (window_) window_->InvalidateAll();
}

std::u16string CSourceView::GetIndentText(int line) const {
    std::u16string_view s = GetLineChars(line);
    return std::u16string(s.substr(0, FirstNonBlank(s)));
}

// The head of the collapsed block a hidden line lies in; the line itself when it is shown.
int CSourceView::ShownLine(int line) const {
    if (!buffer_) return 0;
    // Going upwards must end at the head, because every line of a collapsed block is hidden and
    // the head itself is not.
    line = std::clamp(line, 0, buffer_->GetLineCount() - 1);
    while (line > 0 && !buffer_->GetLineInfo(line).visible) --line;
    return line;
}

// ---------------------------------------------------------------- rows

int CSourceView::Top(int line) const {
    if (!buffer_ || buffer_->GetLineCount() == 0) return 0;
    return buffer_->GetLineInfo(std::clamp(line, 0, buffer_->GetLineCount() - 1)).top;
}

int CSourceView::TopRow() const { return Top(topLine_); }

int CSourceView::LineAtRow(int row) const {
    if (!buffer_) return -1;
    const int count = buffer_->GetLineCount();
    int line = topLine_;
    // The row counts from the top line of the window, not from the start of the text. A row below
    // the last line gives -1.
    for (int r = 0; r < row && line < count; ++r) {
        const SLineInfo& h = buffer_->GetLineInfo(line);
        line += h.collapsed && h.foldSize > 0 ? h.foldSize + 1 : 1;
    }
    return line < count ? line : -1;
}

void CSourceView::ScrollToRow(int row) {
    if (!buffer_) return;
    const int count = buffer_->GetLineCount();
    int line = count - 1;
    // Hidden lines share the row of their head and come after it, so the first match is the head.
    for (int i = 0; i < count; ++i)
        if (buffer_->GetLineInfo(i).top >= row) {
            line = i;
            break;
        }
    ScrollToTopLine(line);
}

CPoint CSourceView::ClientToText(int x, int y) const {
    if (!buffer_) return {0, 0};
    const int count = buffer_->GetLineCount();
    int rh = RowHeight();
    // Plain division rounds towards zero and would put the pixels just above the window on row 0.
    // With a row height of 16, y = -1 gives (-1 - 15) / 16 = -1, and y = -17 gives -2.
    int row = Top(topLine_) + (y < 0 ? (y - rh + 1) / rh : y / rh);
    // The first line on that row: the head when a block is collapsed there.
    int line = count - 1;
    for (int i = 0; i < count; ++i) {
        int t = buffer_->GetLineInfo(i).top;
        if (t == row) {
            line = i;
            break;
        }
        if (t > row) {
            line = std::max(0, i - 1);
            line = ShownLine(line);
            break;
        }
    }
    if (row < 0) line = 0;
    int cw = std::max(1, columnWidth_);
    // The margin is taken off before dividing into columns. CharAtPixelColumn then maps the screen
    // column to a character, since a tab covers several columns.
    int column = std::max(0, (x - GetSelectionMarginWidth()) / cw + firstVisibleColumn_);
    return {CharAtPixelColumn(GetLineChars(line), column, tabWidth_), line};
}

void CSourceView::TextToClient(CPoint pos, int* x, int* y) const {
    if (!buffer_) {
        *x = *y = 0;
        return;
    }
    // A hidden position lands on the row of its collapsed head, because both have the same top.
    int line = std::clamp(pos.y, 0, buffer_->GetLineCount() - 1);
    int col = PixelColumn(GetLineChars(line), pos.x, tabWidth_);
    *x = GetSelectionMarginWidth() + std::max(1, columnWidth_) * (col - firstVisibleColumn_);
    *y = RowHeight() * (Top(line) - Top(topLine_));
}

void CSourceView::ScrollToTopLine(int line) {
    if (!buffer_) return;
    // The base class is given a shown line, so the window does not start inside a collapsed block.
    CCrystalTextView::ScrollToTopLine(ShownLine(line));
}

void CSourceView::ScrollIntoView(CPoint pos) {
    if (!buffer_) return;
    // The caller may have changed text or folds since the rows were last computed.
    RecalcLineTops();
    int rows = std::max(1, GetVisibleLineCount());
    int row = Top(pos.y), topRow = Top(topLine_);
    int top = topLine_;
    if (row >= topRow + rows) {
        // Puts the target on the last full row: for row 50 and 20 rows the top becomes row 31, and
        // rows 31 to 50 show.
        int want = row - rows + 1;
        for (int i = 0; i < buffer_->GetLineCount(); ++i)
            if (buffer_->GetLineInfo(i).top >= want && buffer_->GetLineInfo(i).visible) {
                top = i;
                break;
            }
    } else if (row < topRow) {
        top = ShownLine(pos.y);
    }
    if (top != topLine_) {
        ScrollToTopLine(top);
        SyncSiblingPanes(true);
    }
    ScrollIntoViewHorz(pos);
}

bool CSourceView::ShowLine(int line, bool placeCursor) {
    if (line < 0 || line >= GetLineCount()) return false;
    // The block has to be open before the base class scrolls, otherwise the line would still have
    // the row of its head.
    ExpandToShowLine(line);
    return CCrystalEditView::ShowLine(line, placeCursor);
}

bool CSourceView::SelectFoundText(CPoint pos, int length) {
    ExpandToShowLine(pos.y);
    return CCrystalEditView::SelectFoundText(pos, length);
}

bool CSourceView::GoToLine(int line) {
    // The line counts from 1 here, unlike in ShowLine, hence the "- 1" below.
    if (!buffer_ || line < 1 || line > buffer_->GetLineCount()) return false;
    ExpandToShowLine(line - 1);
    MoveCursorTo({0, line - 1});
    if (window_) {
        window_->TakeFocus();
        window_->InvalidateAll();
    }
    return true;
}

// ---------------------------------------------------------------- margin

bool CSourceView::UpdateMarginWidth(int digitWidth) {
    int width = 23;
    if (lineNumbers_) {
        // At least one line is assumed, because the logarithm of 0 is not finite.
        int lines = std::max(1, GetLineCount());
        int digits = static_cast<int>(std::floor(std::log10(static_cast<double>(lines)))) + 1;
        // For 1000 lines and digits 8 wide: 4 digits, max(23, 32) + 20 = 52. The extra 20 pixels
        // are the strip that IsFoldBoxHit tests.
        width = std::max(23, digitWidth * digits) + 20;
    }
    // An unchanged width returns early, which spares a repaint of the whole window.
    if (width == marginWidth_) return false;
    marginWidth_ = width;
    if (window_) window_->InvalidateAll();
    RefreshCaret();
    return true;
}

bool CSourceView::IsFoldBoxHit(int x, int line) const {
    if (!buffer_ || line < 0 || line >= buffer_->GetLineCount()) return false;
    int right = GetSelectionMarginWidth();
    // The box takes the rightmost 20 pixels of the margin; with a margin of 52 that is x from 32
    // to 51.
    return x < right && x >= right - 20 && buffer_->GetLineInfo(line).foldSize != 0;
}

// ---------------------------------------------------------------- line marks

void CSourceView::SetExclusiveLineMark(int line, uint32_t mark, bool set) {
    if (!buffer_ || line < 0 || line >= buffer_->GetLineCount()) return;
    uint32_t flags = buffer_->GetLineFlags(line);
    // Both bookmark marks are cleared first, so setting one replaces the other. With set false the
    // line ends up with neither.
    if (flags & LineMarkBookmark) buffer_->ChangeLineFlag(line, LineMarkBookmark, false, false);
    if (flags & LineMarkBookmarkOff) buffer_->ChangeLineFlag(line, LineMarkBookmarkOff, false, false);
    if (set) buffer_->ChangeLineFlag(line, mark, true, false);
}

CCrystalTextView::MarkColors CSourceView::GetLineMarkColors(int line) const {
    // The order is the priority: a line with both the current mark and a breakpoint is drawn with
    // 17 and 18. Each number is the background category, and the next one up is the text category.
    static const std::pair<uint32_t, int> kOrder[] = {{LineMarkCurrent, 17}, {LineMarkError, 23},
                                                      {LineMarkStack, 25},   {LineMarkTrace, 27},
                                                      {LineMarkBreakpoint, 19}, {LineMarkSpare, 21}};
    MarkColors c;
    if (!debugColoursShown || !debugColoursShown()) return c;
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

void CSourceView::ClearLineFlagAll(uint32_t marks) {
    if (!buffer_) return;
    for (int i = 0; i < buffer_->GetLineCount(); ++i) {
        // Narrowing to the marks that are really set lets the inner loop end as soon as the last
        // one is cleared.
        uint32_t on = buffer_->GetLineFlags(i) & marks;
        if (!on) continue;
        // The buffer changes one mark at a time.
        for (uint32_t bit = 1; on; bit <<= 1)
            if (on & bit) {
                buffer_->ChangeLineFlag(i, bit, false, false);
                on &= ~bit;
            }
        if (marks & LineMarkBreakpoint) buffer_->LineInfo(i).breakpointOrigin = {};
    }
}

void CSourceView::MoveLineFlag(int oldLine, int newLine, uint32_t marks, bool set, bool exclusive, bool goTo) {
    if (!buffer_ || newLine < 0 || newLine >= buffer_->GetLineCount()) return;
    // The buffer ignores a value with more than one bit, so marks must be a single mark. The old
    // line loses it here just when exclusive is set; oldLine itself serves to look up the
    // identity.
    buffer_->ChangeLineFlag(newLine, marks, set, exclusive);
    if (marks & LineMarkBreakpoint) {
        SLineInfo& l = buffer_->LineInfo(newLine);
        if (set && oldLine >= 0 && oldLine < buffer_->GetLineCount())
            l.breakpointOrigin = buffer_->GetLineInfo(oldLine).identity;
        else
            l.breakpointOrigin = {};
    }
    if (goTo && window_) window_->TakeFocus();
    if ((marks & LineMarkCurrent) || goTo) ShowLine(newLine, goTo);
}

// ---------------------------------------------------------------- editing

void CSourceView::OnEditOperation(int action, const std::u16string& text) {
    // Runs after a typed line break has gone in, so the cursor already stands on the new line and
    // the text to copy from is the line above.
    if (!autoIndent_ || overwrite_ || action != CE_ACTION_TYPING || text != u"\r\n" || !buffer_) return;
    if (cursor_.y == 0) return;
    std::u16string_view above = GetLineChars(cursor_.y - 1);
    // A copy is needed, since the view above points into buffer text that the insertion below may
    // move.
    std::u16string indent(above.substr(0, FirstNonBlank(above)));
    size_t last = above.size();
    while (last > 0 && IsWhite(above[last - 1])) --last;
    bool brace = last > 0 && above[last - 1] == u'{';
    if (indent.empty() && !brace) return;
    // After "\tif (x) {" the new line starts with two tabs. A brace in column 0 has no indentation
    // to copy but still yields one tab.
    if (brace) indent += u'\t';
    CPoint end;
    buffer_->InsertTextWithUndo(nullptr, cursor_.y, cursor_.x, indent, &end, CE_ACTION_AUTOINDENT);
    MoveCursorTo(end);
}

void CSourceView::OnChar(char16_t c, bool mouseButtonDown) {
    if (mouseButtonDown || !buffer_) return;
    if (c == u'\r' && QueryEditable() && !overwrite_) {
        // Enter on a collapsed head opens the block first, so the new line does not disappear into
        // hidden text.
        SLineInfo& l = buffer_->LineInfo(cursor_.y);
        if (l.collapsed && l.foldSize > 0) {
            l.collapsed = false;
            RecalcLineTops();
        }
    }
    // With a selection these characters act as commands. When ToggleComment returns false the
    // character is typed as usual.
    if ((c == u'/' || c == u';' || c == u'*') && HasSelection() && QueryEditable() && ToggleComment(c)) return;
    if (c == u'}' && TypeClosingBrace()) return;
    CCrystalEditView::OnChar(c, mouseButtonDown);
}

// A "}" typed after nothing but blanks lines up with the line that opened its block: the blanks
// become the indentation of the nearest line above that lies one level out.
bool CSourceView::TypeClosingBrace() {
    if (!buffer_ || HasSelection() || !QueryEditable()) return false;
    const int y = cursor_.y;
    std::u16string_view line = GetLineChars(y);
    const size_t x = std::min(static_cast<size_t>(std::max(0, cursor_.x)), line.size());
    // Anything but blanks left of the cursor leaves the brace to normal typing.
    if (FirstNonBlank(line.substr(0, x)) != x) return false;
    ComputeOutline();
    // Files other than C have depth 0 throughout and leave here.
    const int depth = buffer_->GetLineInfo(y).nestingDepth;
    if (depth <= 0) return false;
    int k = y - 1;
    while (k >= 0 && buffer_->GetLineInfo(k).nestingDepth >= depth) --k;
    if (k < 0) return false;
    const std::u16string text = GetIndentText(k) + u"}";
    // The deletions and the insertion form one group, so a single undo takes the brace back.
    buffer_->BeginUndoGroup(false);
    // The overwritten character goes before the blanks do; the other way round its column would
    // have shifted.
    if (overwrite_ && x < line.size())
        buffer_->DeleteTextWithUndo(this, y, static_cast<int>(x), y, static_cast<int>(x) + 1, CE_ACTION_TYPING);
    if (x > 0) buffer_->DeleteTextWithUndo(this, y, 0, y, static_cast<int>(x), CE_ACTION_TYPING);
    CPoint end;
    buffer_->InsertTextWithUndo(this, y, 0, text, &end, CE_ACTION_TYPING);
    MoveCursorTo(end);
    buffer_->FlushUndoGroup(this);
    return true;
}

void CSourceView::Paste() {
    if (!QueryEditable()) return;
    std::u16string text;
    // Text with line breaks would partly vanish into a collapsed block, so the block is opened.
    // Text that begins with a carriage return does not open it.
    if (ReadClipboard(&text) && text.find(u'\n') != std::u16string::npos && !StartsWith(text, u"\r")) {
        SLineInfo& l = buffer_->LineInfo(cursor_.y);
        if (l.collapsed) {
            l.collapsed = false;
            RecalcLineTops();
        }
    }
    CCrystalEditView::Paste();
}

void CSourceView::ReplaceSelectionWith(CPoint s, CPoint e, const std::u16string& text, bool keepSelected) {
    // Expects s not to come after e. Deleting and inserting in one group makes the replacement one
    // undo step.
    buffer_->BeginUndoGroup(false);
    if (!(s == e)) buffer_->DeleteTextWithUndo(this, s.y, s.x, e.y, e.x, CE_ACTION_TYPING);
    CPoint end = s;
    if (!text.empty()) buffer_->InsertTextWithUndo(this, s.y, s.x, text, &end, CE_ACTION_TYPING);
    buffer_->FlushUndoGroup(this);
    if (keepSelected) {
        // The selection is set by hand around the new text, so that the same command can be given
        // again at once to reverse the change.
        anchor_ = s;
        cursor_ = end;
        ChangeSelection(s, end);
        idealColumn_ = ColumnFromOffset(end.y, end.x);
        RefreshCaret();
        ScrollIntoView(end);
    } else {
        MoveCursorTo(end);
    }
}

// Every line of the selection (a selection that ends at column 0 leaves that line out) gets the
// marker at column 0, or, when each already starts with it after its blanks, loses it.
bool CSourceView::ToggleLineComments(std::u16string_view marker, bool blockCommentsCount) {
    CPoint s, e;
    GetSelection(s, e);
    int last = e.x == 0 && e.y > s.y ? e.y - 1 : e.y;
    // One line without the marker, even an empty one, is enough for all lines to get it.
    bool all = true;
    for (int l = s.y; l <= last && all; ++l) {
        std::u16string_view t = GetLineChars(l);
        t.remove_prefix(FirstNonBlank(t));
        if (StartsWith(t, marker)) continue;
        if (blockCommentsCount && StartsWith(t, u"/*")) {
            // A block comment without its end cancels the command.
            if (t.find(u"*/", 2) == std::u16string_view::npos) return true;
            continue;
        }
        all = false;
    }
    std::u16string text;
    for (int l = s.y; l <= last; ++l) {
        std::u16string_view t = GetLineChars(l);
        if (all) {
            size_t b = FirstNonBlank(t);
            std::u16string line(t);
            if (StartsWith(t.substr(b), marker)) {
                line.erase(b, marker.size());
            } else {
                size_t close = line.rfind(u"*/");
                line.erase(close, 2);
                line.erase(b, 2);
            }
            text += line;
        } else {
            text += marker;
            text += t;
        }
        if (l < last) text += u"\r\n";
    }
    // The replaced range always starts at column 0 and ends with the last line, whatever columns
    // were selected.
    ReplaceSelectionWith({0, s.y}, {GetLineLength(last), last}, text, true);
    return true;
}

bool CSourceView::ToggleBlockComment() {
    CPoint s, e;
    GetSelection(s, e);
    std::u16string t = GetText(s, e);
    if (StartsWith(t, u"//"))
        t.erase(0, 2);
    else if (t.size() >= 4 && StartsWith(t, u"/*") && t.substr(t.size() - 2) == u"*/")
        t = t.substr(2, t.size() - 4);
    else
        t = u"/*" + t + u"*/";
    ReplaceSelectionWith(s, e, t, false);
    return true;
}

bool CSourceView::ToggleComment(char16_t c) {
    if (!QueryEditable() || !HasSelection()) return false;
    if (c == 0) c = IsAsm() ? u';' : u'/';
    CPoint s, e;
    GetSelection(s, e);
    // A selection ending at column 0 does not include that line.
    int last = e.x == 0 && e.y > s.y ? e.y - 1 : e.y;
    switch (c) {
    case u'/':
        // Line markers need several lines and a start at column 0; a selection within a line is
        // wrapped in a block comment instead.
        if (last > s.y && s.x == 0) return ToggleLineComments(u"//", true);
        return ToggleBlockComment();
    case u'*': return ToggleBlockComment();
    case u';': return ToggleLineComments(u";", false);
    default: return false;
    }
}

// ---------------------------------------------------------------- commands and notices

bool CSourceView::OnCommand(uint32_t id) {
    switch (id) {
    case cmd::kFoldAll: FoldAll(true); return true;
    case cmd::kUnfoldAll: FoldAll(false); return true;
    case cmd::kCommentSelection:
        if (HasSelection()) {
            ToggleComment(0);
        } else if (QueryEditable()) {
            // Without a selection the marker is typed at the cursor, through the base class so
            // that this class does not take the characters as commands.
            for (char16_t c : IsAsm() ? std::u16string(u";") : std::u16string(u"//")) CCrystalEditView::OnChar(c);
        }
        return true;
    case cmd::kEditRepeat: FindAgain(false); return true;
    case cmd::kEditFindPrevious: FindAgain(true); return true;
    default: return CCrystalEditView::OnCommand(id);
    }
}

// F3 looks for the selected text, else for the last one searched; Shift+F3 for the last one,
// upwards. Both take match case and whole word as the find dialog left them, searching down.
void CSourceView::FindAgain(bool previous) {
    std::u16string text;
    if (!previous) GetSelectedText(text);
    if (text.empty() && LastSearchValid()) text = LastSearchText();
    if (text.empty()) return;
    FindOptions options = LoadFindOptions();
    options.direction = 1;
    // Storing the text makes it the one that later searches fall back on when nothing is selected.
    SetLastSearch(text, options.Flags());
    if (onSearchText) onSearchText(text);
    if (previous)
        OnEditFindPrevious();
    else
        OnEditRepeat();
}

bool CSourceView::IsCommandEnabled(uint32_t id, bool* checked) const {
    switch (id) {
    case cmd::kEditRepeat:
    case cmd::kEditFindPrevious:
        if (checked) *checked = false;
        return true;
    case cmd::kFoldAll:
    case cmd::kUnfoldAll:
        if (checked) *checked = false;
        return true;
    case cmd::kCommentSelection:
        if (checked) *checked = false;
        return QueryEditable();
    default: return CCrystalEditView::IsCommandEnabled(id, checked);
    }
}

void CSourceView::UpdateView(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line) {
    if (auto* ins = dynamic_cast<const CInsertContext*>(context)) {
        CPoint s = ins->Start(), e = ins->End();
        if (e.y > s.y && onLinesInserted) onLinesInserted(s.x == 0 ? s.y : s.y + 1, e.y - s.y);
    } else if (auto* del = dynamic_cast<const CDeleteContext*>(context)) {
        CPoint s = del->Start(), e = del->End();
        // Whole lines taken out end their bookmarks; lines joined keep the first line's.
        if (e.y > s.y && onLinesDeleted) {
            if (s.x == 0 && e.x == 0)
                onLinesDeleted(s.y + 1, e.y);
            else
                onLinesDeleted(s.y + 2, e.y + 1);
        }
    }
    // The outline comes before the base class update, which may then rely on the rows of the new
    // text. Notices about marks alone do not change blocks and skip the scan.
    if (context || (hints & (UpdateReset | UpdateVertRange))) ComputeOutline();
    if (context && onTextChanged) onTextChanged();
    CCrystalEditView::UpdateView(source, context, hints, line);
    // The new outline may have hidden the top line, or the text may now be shorter than topLine_.
    if (buffer_ && topLine_ < buffer_->GetLineCount() && !buffer_->GetLineInfo(topLine_).visible)
        topLine_ = ShownLine(topLine_);
}

} // namespace editor
