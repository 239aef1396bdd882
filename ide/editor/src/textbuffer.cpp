// The buffer's lines, editing primitives, line marks and view notices.
#include <algorithm>
#include <random>

#include "editor/textbuffer.h"
#include "text/encodeconvert.h"

namespace editor {

using namespace text;

namespace {

// One setting for the whole process. A buffer reads it when constructed and in InitNew, so a later
// change does not reach buffers already set up.
int g_fileEncoding = kEncUtf8;

std::array<uint8_t, 16> NewIdentity() {
    // One generator per thread needs no lock and is seeded once. Two 64-bit numbers fill the 16
    // bytes, lowest byte first.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::array<uint8_t, 16> id{};
    for (size_t i = 0; i < id.size(); i += 8) {
        uint64_t v = rng();
        for (size_t k = 0; k < 8; ++k) id[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return id;
}

} // namespace

int FileEncodingSetting() { return g_fileEncoding; }
void SetFileEncodingSetting(int kind) { g_fileEncoding = kind; }

// --- undo record text ---

void SUndoRecord::SetText(std::u16string_view text) {
    block_.clear();
    inlineLength_ = 0;
    // A single character, the usual case while typing, is kept inline and needs no string storage.
    // inlineLength_ tells Text() which of the two holds the text.
    if (text.size() == 1) {
        inline_ = text[0];
        inlineLength_ = 1;
    } else if (!text.empty()) {
        block_.assign(text);
    }
}

std::u16string SUndoRecord::Text() const { return inlineLength_ == 1 ? std::u16string(1, inline_) : block_; }

// --- edit contexts ---

void CInsertContext::RecalcPoint(CPoint& p) const {
    if (p.y < start_.y) return;
    if (p.y > start_.y) {
        p.y += end_.y - start_.y;
        return;
    }
    // A point exactly at the insertion start stays in front of the new text.
    if (p.x <= start_.x) return;
    p.y += end_.y - start_.y;
    p.x = end_.x + (p.x - start_.x);
}

void CDeleteContext::RecalcPoint(CPoint& p) const {
    if (p.y < start_.y) return;
    if (p.y > end_.y) {
        p.y -= end_.y - start_.y;
        return;
    }
    if (p.y == end_.y && p.x >= end_.x) {
        p.x = start_.x + (p.x - end_.x);
        p.y = start_.y;
        return;
    }
    if (p.y == start_.y && p.x <= start_.x) return;
    // What remains lay inside the deleted text and collapses to its start.
    p = start_;
}

// --- buffer ---

// A text that no file gave its line ends takes the platform's.
CCrystalTextBuffer::CCrystalTextBuffer()
    : crlfMode_(CRLF_STYLE_UNIX), encodingKind_(FileEncodingSetting()), codePage_(text::CodecCodePage(FileEncodingSetting())) {}

CCrystalTextBuffer::~CCrystalTextBuffer() = default;

int CCrystalTextBuffer::GetLineLength(int line) const {
    if (line < 0 || line >= GetLineCount()) return 0;
    return lines_[static_cast<size_t>(line)].length();
}

const std::u16string& CCrystalTextBuffer::GetLineChars(int line) const {
    // The static string gives the returned reference something to refer to when there are no
    // lines.
    static const std::u16string kEmpty;
    if (lines_.empty()) return kEmpty;
    // A line out of range, a negative one too, yields the last line, whereas GetLineLength returns
    // 0 for it.
    if (line < 0 || line >= GetLineCount()) line = GetLineCount() - 1;
    return lines_[static_cast<size_t>(line)].text;
}

void CCrystalTextBuffer::SizeLine(SLineInfo& line, size_t length) {
    // Rounds up to a multiple of 16 that is larger than the length: 15 gives 16, and 16 gives 32.
    // Short typing then rarely needs new storage.
    line.capacity = static_cast<int>((length / 16 + 1) * 16);
    line.text.reserve(static_cast<size_t>(line.capacity) + 1);
}

void CCrystalTextBuffer::InsertLine(std::u16string_view text, int position) {
    SLineInfo info;
    info.identity = NewIdentity();
    SizeLine(info, text.size());
    info.text.assign(text);
    // A position outside the lines appends. Either way the vector may move its elements, so
    // references to lines taken earlier are no longer valid.
    if (position < 0 || position >= GetLineCount())
        lines_.push_back(std::move(info));
    else
        lines_.insert(lines_.begin() + position, std::move(info));
}

void CCrystalTextBuffer::AppendLine(int line, std::u16string_view text) {
    if (text.empty()) return;
    SLineInfo& l = lines_.at(static_cast<size_t>(line));
    size_t total = l.text.size() + text.size();
    if (total > static_cast<size_t>(l.capacity)) SizeLine(l, total);
    l.text.append(text);
}

void CCrystalTextBuffer::ReplaceLineText(int line, std::u16string_view text) {
    SLineInfo& l = lines_.at(static_cast<size_t>(line));
    if (text.size() > static_cast<size_t>(l.capacity)) SizeLine(l, text.size());
    l.text.assign(text);
}

// Returns views into the given text, which must outlive them. N breaks give N + 1 pieces, so there
// is at least one, possibly empty. "a\r\nb\nc" gives three and sets oddLineEnd_ because of the
// lone line feed.
std::vector<std::u16string_view> CCrystalTextBuffer::SplitByLineBreaks(std::u16string_view text, bool stopAtZero) {
    if (stopAtZero) text = text.substr(0, std::min(text.size(), text.find(u'\0')));
    std::vector<std::u16string_view> pieces;
    size_t begin = 0, i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        pieces.push_back(text.substr(begin, i - begin));
        // Reading past the end gives a zero character, which matches neither kind of break.
        auto at = [&](size_t k) { return k < text.size() ? text[k] : u'\0'; };
        size_t unit = 1;
        bool odd = true;
        if (c == u'\r') {
            if (at(i + 1) == u'\n') {
                unit = at(i + 2) == u'\n' ? 3 : 2;  // CR LF LF, or the normal CR LF
                odd = unit == 3;
            } else if (at(i + 1) == u'\r') {
                unit = at(i + 2) == u'\n' ? 3 : 2;  // CR CR LF, CR CR
            }
        }
        if (odd) oddLineEnd_ = true;
        // The two flags are just raised here, so they gather over several calls.
        if (c == u'\r' && at(i + 1) != u'\n') carriageReturnOnly_ = true;
        i += unit;
        begin = i;
    }
    pieces.push_back(text.substr(begin));
    return pieces;
}

// Whether a line break typed after this text takes the breakpoint mark down with it: the line
// is empty, or the first comment opener on it is "//", or a "/*" whose first "*/" ends the line.
bool CCrystalTextBuffer::MoveBreakpointOnBreak(const std::u16string& s) const {
    if (s.empty()) return true;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != u'/') continue;
        if (s[i + 1] == u'/') return true;
        if (s[i + 1] == u'*') {
            size_t close = s.find(u"*/", i + 2);
            return close != std::u16string::npos && close + 2 == s.size();
        }
    }
    return false;
}

bool CCrystalTextBuffer::InternalInsertText(CTextBufferView* source, int line, int pos, std::u16string_view text,
                                            CPoint* endOut) {
    if (lines_.empty()) return false;
    // Positions too far down or right are pulled back to the end, negative ones are refused.
    if (line >= GetLineCount()) line = GetLineCount() - 1;
    if (pos > GetLineLength(line)) pos = GetLineLength(line);
    if (line < 0 || pos < 0) return false;
    if (readOnly_) return false;
    // A zero character ends the text; whatever follows it is dropped.
    text = text.substr(0, std::min(text.size(), text.find(u'\0')));
    if (text.empty()) {
        if (endOut) *endOut = {pos, line};
        return true;
    }
    SLineInfo& first = lines_[static_cast<size_t>(line)];
    // The rest of the line is copied out, because it goes behind the last inserted piece, which
    // may be on another line.
    std::u16string tail = first.text.substr(static_cast<size_t>(pos));
    first.text.resize(static_cast<size_t>(pos));
    if (!tail.empty()) first.changeState = 1;

    std::vector<std::u16string_view> pieces = SplitByLineBreaks(text, true);
    // If nothing lies right of the cursor and the first piece is empty, as with Enter at a line's
    // end, this line does not count as changed.
    if (!pieces.front().empty()) {
        AppendLine(line, pieces.front());
        lines_[static_cast<size_t>(line)].changeState = 1;
    }
    int current = line;
    for (size_t k = 1; k < pieces.size(); ++k) {
        InsertLine(pieces[k], ++current);
        lines_[static_cast<size_t>(current)].changeState = 1;
    }
    // Taken before the tail is appended, so it marks the end of the inserted text and not of the
    // line.
    CPoint end{GetLineLength(current), current};
    AppendLine(current, tail);
    lines_[static_cast<size_t>(current)].changeState = 1;

    if (pieces.size() == 2) {
        // Fetched again by index, since InsertLine may have moved the lines and left the earlier
        // reference dangling. start.text is now just the part before the break, so Enter at column
        // 0 takes the mark down with the code.
        SLineInfo& start = lines_[static_cast<size_t>(line)];
        if ((start.marks & LineMarkBreakpoint) && MoveBreakpointOnBreak(start.text)) {
            start.marks &= ~LineMarkBreakpoint;
            lines_[static_cast<size_t>(line + 1)].marks |= LineMarkBreakpoint;
            lines_[static_cast<size_t>(line + 1)].breakpointOrigin = start.breakpointOrigin;
        }
    }
    // Views are told after the lines are complete, as they read the new text from within the call.
    CInsertContext context({pos, line}, end);
    if (pieces.size() > 1)
        UpdateViews(source, &context, UpdateHorzRange | UpdateVertRange, line);
    else
        UpdateViews(source, &context, UpdateSingleLine | UpdateHorzRange, line);
    if (!modified_) SetModified(true);
    if (endOut) *endOut = end;
    return true;
}

bool CCrystalTextBuffer::InternalDeleteText(CTextBufferView* source, int startLine, int startChar, int endLine,
                                            int endChar) {
    if (startLine > endLine || (startLine == endLine && startChar >= endChar)) return false;
    if (startLine < 0 || endLine >= GetLineCount()) return false;
    startChar = std::clamp(startChar, 0, GetLineLength(startLine));
    endChar = std::clamp(endChar, 0, GetLineLength(endLine));
    if (readOnly_) return false;
    // Built from the clamped columns, so the views get positions that really existed.
    CDeleteContext context({startChar, startLine}, {endChar, endLine});
    SLineInfo& start = lines_[static_cast<size_t>(startLine)];
    if (startLine == endLine) {
        if (startChar < endChar) start.text.erase(static_cast<size_t>(startChar), static_cast<size_t>(endChar - startChar));
        start.changeState = 1;
        UpdateViews(source, &context, UpdateSingleLine | UpdateHorzRange, startLine);
    } else {
        const SLineInfo& last = lines_[static_cast<size_t>(endLine)];
        // The tail, the mark and its origin are copied now, because the erase below destroys the
        // line they belong to.
        std::u16string tail = last.text.substr(static_cast<size_t>(endChar));
        bool breakpoint = (last.marks & LineMarkBreakpoint) != 0;
        auto origin = last.breakpointOrigin;
        lines_.erase(lines_.begin() + startLine + 1, lines_.begin() + endLine + 1);
        SLineInfo& joined = lines_[static_cast<size_t>(startLine)];
        joined.text.resize(static_cast<size_t>(startChar));
        // The text of the last line lives on in the joined line, so its breakpoint comes along.
        // Marks on the lines between are lost with them.
        if (breakpoint) {
            joined.marks |= LineMarkBreakpoint;
            joined.breakpointOrigin = origin;
        }
        AppendLine(startLine, tail);
        joined.changeState = 1;
        UpdateViews(source, &context, UpdateHorzRange | UpdateVertRange, startLine);
    }
    if (!modified_) SetModified(true);
    return true;
}

std::u16string CCrystalTextBuffer::GetText(int startLine, int startChar, int endLine, int endChar) const {
    if (lines_.empty()) return {};
    int lastLine = GetLineCount() - 1;
    startLine = std::clamp(startLine, 0, lastLine);
    endLine = std::clamp(endLine, 0, lastLine);
    startChar = std::clamp(startChar, 0, GetLineLength(startLine));
    endChar = std::clamp(endChar, 0, GetLineLength(endLine));
    // Checked after clamping, so a range that lies wholly past the end gives an empty text.
    if (startLine > endLine || (startLine == endLine && startChar >= endChar)) return {};
    if (startLine == endLine)
        return lines_[static_cast<size_t>(startLine)].text.substr(static_cast<size_t>(startChar),
                                                                  static_cast<size_t>(endChar - startChar));
    std::u16string out = lines_[static_cast<size_t>(startLine)].text.substr(static_cast<size_t>(startChar));
    for (int l = startLine + 1; l < endLine; ++l) {
        // Lines are joined with CR LF whatever crlfMode_ says; SplitByLineBreaks takes that pair
        // as the normal break.
        out += u"\r\n";
        out += lines_[static_cast<size_t>(l)].text;
    }
    out += u"\r\n";
    out += lines_[static_cast<size_t>(endLine)].text.substr(0, static_cast<size_t>(endChar));
    return out;
}

void CCrystalTextBuffer::ChangeLineFlag(int line, uint32_t mark, bool set, bool exclusive) {
    // The bit test admits a single mark: 4 & 3 is 0, whereas 6 & 5 is 4 and returns.
    if (line >= GetLineCount() || mark == 0 || (mark & (mark - 1)) != 0) return;
    if (line == -1) {
        // Line -1 stands for the first line that has the mark now, which lets a caller clear a
        // mark without knowing where it is.
        line = FindLineWithMark(mark);
        exclusive = false;
        if (line < 0) return;
    }
    if (line < 0) return;
    SLineInfo& l = lines_[static_cast<size_t>(line)];
    uint32_t marks = set ? (l.marks | mark) : (l.marks & ~mark);
    // No change means no notice to the views. This also returns before the exclusive step below.
    if (marks == l.marks) return;
    if (exclusive && set) {
        // One earlier holder is cleared, which is enough as long as the mark is always set with
        // exclusive.
        int previous = FindLineWithMark(mark);
        if (previous >= 0) {
            lines_[static_cast<size_t>(previous)].marks &= ~mark;
            UpdateViews(nullptr, nullptr, UpdateSingleLine | UpdateFlagsOnly, previous);
        }
    }
    l.marks = marks;
    UpdateViews(nullptr, nullptr, UpdateSingleLine | UpdateFlagsOnly, line);
}

int CCrystalTextBuffer::FindLineWithMark(uint32_t marks) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].marks & marks) return static_cast<int>(i);
    return -1;
}

bool CCrystalTextBuffer::InitNew(int crlfMode) {
    // A usable buffer has at least one line; InternalInsertText refuses to work without. Old lines
    // and undo records are not cleared here but in FreeAll.
    InsertLine(u"");
    crlfMode_ = crlfMode;
    initialised_ = true;
    readOnly_ = false;
    modified_ = false;
    undoPosition_ = savedPosition_ = 0;
    groupOpen_ = groupStartPending_ = false;
    undoLimit_ = kUndoLimit;
    encodingKind_ = FileEncodingSetting();
    codePage_ = text::CodecCodePage(encodingKind_);
    UpdateViews(nullptr, nullptr, UpdateReset, -1);
    return true;
}

void CCrystalTextBuffer::FreeAll() {
    lines_.clear();
    undo_.clear();
    initialised_ = false;
}

void CCrystalTextBuffer::SetModified(bool modified) { modified_ = modified; }

void CCrystalTextBuffer::AttachView(CTextBufferView* view) {
    // A view listed twice would get every notice twice.
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CCrystalTextBuffer::DetachView(CTextBufferView* view) { views_.remove(view); }

void CCrystalTextBuffer::UpdateViews(CTextBufferView* source, const CUpdateContext* context, uint32_t hints,
                                     int line) {
    // The source view is called as well. The list is walked in place, so a view must not detach
    // itself from inside UpdateView.
    for (CTextBufferView* v : views_) v->UpdateView(source, context, hints, line);
}

} // namespace editor
