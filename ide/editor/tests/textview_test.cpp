// The text view without a window: display columns, pixel mapping, cursor moves, mouse selection,
// the clipboard and the status panes.
#include <gtest/gtest.h>

#include "editorfixture.h"

using namespace editor;
using edtest::A;
using edtest::Editor;
using edtest::U;

namespace {

// Both functions give the display column at which the character at `offset` begins, and they
// differ over the width of code 200. A tab can hide that gap or widen it: in the last row but one
// the layout counts 2 + 2 = 4 and the tab goes on to 8, while pixels count 2 + 1 = 3 and the tab
// stops at 4.
TEST(TextViewColumns, LayoutAndPixelRules) {
    struct Case {
        std::u16string line;
        int offset;
        int tab;
        int layout, pixel;
    } cases[] = {
        {u"a\tb", 1, 4, 1, 1},
        {u"a\tb", 2, 4, 4, 4},
        {u"a\tb", 3, 4, 5, 5},
        {u"\t\t", 2, 4, 8, 8},
        {u"abcd\t", 5, 4, 8, 8},   // a tab on a stop advances a whole stop
        {u"ab\tc", 3, 8, 8, 8},
        {u"\u00C8x", 1, 4, 2, 1},  // code 200: two columns in the layout, one in pixels
        {u"\u00C8\tx", 2, 4, 4, 4},
        {u"\u012Cx", 1, 4, 2, 2},  // code 300: two in both
        {u"\u012C\u00C8\t", 3, 4, 8, 4},
        {u"abc", 10, 4, 3, 3},     // an offset past the end stops at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(A(c.line) + " @" + std::to_string(c.offset));
        EXPECT_EQ(LayoutColumn(c.line, c.offset, c.tab), c.layout);
        EXPECT_EQ(PixelColumn(c.line, c.offset, c.tab), c.pixel);
    }
    // The width of a line is its layout column at the end: the tab carries `a` on to 4 and `b`
    // makes it 5.
    EXPECT_EQ(LineColumns(u"a\tb", 4), 5);
    EXPECT_EQ(LineColumns(u"\u00C8", 4), 2);
    EXPECT_EQ(CountColumns(u"a\u00C8\u012C"), 5);
}

// This is not an exact inverse of LayoutColumn. In the last row offset 2 lies at layout column 4,
// yet column 2 already maps to offset 2, because the wide characters count as one here.
TEST(TextViewColumns, OffsetFromColumnRoundsOnTabs) {
    struct Case {
        std::u16string line;
        int column, tab, offset;
    } cases[] = {
        {u"abc", 0, 4, 0},
        {u"abc", 2, 4, 2},
        {u"abc", 9, 4, 3},     // beyond the line: its length
        {u"a\tb", 2, 4, 1},    // the tab reaches 4: 4 - 2 = 2 is not below 2, before the tab
        {u"a\tb", 3, 4, 2},    // 4 - 2 < 3: after the tab
        {u"a\tb", 4, 4, 2},
        {u"a\tb", 5, 4, 3},
        {u"\u00C8\u00C8x", 2, 4, 2},  // every character but a tab counts one column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(A(c.line) + " col " + std::to_string(c.column));
        EXPECT_EQ(OffsetFromColumnIn(c.line, c.column, c.tab), c.offset);
    }
}

// The numbers after the line are the start offset, the count of characters and the tab width. A
// run that starts in mid-line still needs the columns before it, or its first tab would come out
// too long.
TEST(TextViewColumns, ExpandTabsCountsFromTheLineStart) {
    EXPECT_EQ(ExpandTabsIn(u"a\tb", 0, 3, 4), u"a   b");
    EXPECT_EQ(ExpandTabsIn(u"a\tb", 1, 2, 4), u"   b");  // the run starts at column 1
    // The wide character fills two columns, so the tab adds only two blanks to reach 4, where
    // after `a` it adds three.
    EXPECT_EQ(ExpandTabsIn(u"\u012C\tb", 0, 3, 4), u"\u012C  b");
    EXPECT_EQ(ExpandTabsIn(u"abc", 1, 0, 4), u"");
}

TEST(TextView, PixelMappingOfATab) {
    Editor e({"a\tb"});
    int x = 0, y = 0;
    e.view.TextToClient({2, 0}, &x, &y);
    // Text begins 23 pixels from the left edge, and `b` stands at the tab stop, column 4.
    EXPECT_EQ(x, 23 + 4 * edtest::kCol);
    // The tab covers cells 1 to 3: a click in the right half of cell 3 lands after the tab,
    // anywhere further left on it before the tab.
    struct Click {
        int pixelInto;  // pixels from the margin
        int expected;
    } clicks[] = {
        {3 * edtest::kCol + edtest::kCol / 2 + 1, 2},
        {3 * edtest::kCol + 1, 1},
        {1 * edtest::kCol + 1, 1},
        {0, 0},
    };
    // The second click, just inside cell 3, lands before the tab, although OffsetFromColumnIn maps
    // column 3 to after it. Mouse hits and column lookups round differently, so one cannot stand
    // in for the other.
    for (const Click& c : clicks) {
        MouseState m;
        m.x = 23 + c.pixelInto;
        m.y = 1;
        e.view.OnLButtonDown(m);
        e.view.OnLButtonUp(m);
        EXPECT_EQ(e.view.GetCursorPos().x, c.expected) << c.pixelInto;
    }
}

// The view is built directly instead of through the fixture, so these calls must answer without a
// buffer to ask.
TEST(TextView, WithoutABufferShowsOneEmptyLine) {
    CCrystalTextView v;
    EXPECT_EQ(v.GetLineCount(), 1);
    EXPECT_EQ(v.GetLineLength(0), 0);
    EXPECT_EQ(v.GetLineFlags(0), 0u);
    std::string crlf;
    EXPECT_FALSE(v.CrlfPaneText(&crlf));
    EXPECT_EQ(crlf, "");
}

// The cursor counts from 0 and the pane from 1. After the tab the pane says column 2, although the
// display column there is 4.
TEST(TextView, PositionPaneCountsCharacters) {
    Editor e({"\tx"});
    EXPECT_EQ(e.view.PositionPaneText(), "Ln 1, Col 1");
    e.Place({1, 0});
    EXPECT_EQ(e.view.PositionPaneText(), "Ln 1, Col 2");  // the tab is one character
    std::string crlf;
    EXPECT_TRUE(e.view.CrlfPaneText(&crlf));
    EXPECT_EQ(crlf, "DOS");
}

TEST(TextView, CursorMovesAtTheEdges) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        CPoint from;
        // The argument says whether the move extends the selection; the loop passes false, so no
        // case may leave one behind.
        void (CCrystalTextView::*move)(bool);
        CPoint to;
    } cases[] = {
        {"left at the start", {"ab"}, {0, 0}, &CCrystalTextView::MoveCharLeft, {0, 0}},
        {"right at the end", {"ab"}, {2, 0}, &CCrystalTextView::MoveCharRight, {2, 0}},
        {"left over a line end", {"ab", "c"}, {0, 1}, &CCrystalTextView::MoveCharLeft, {2, 0}},
        {"right over a line end", {"ab", "c"}, {2, 0}, &CCrystalTextView::MoveCharRight, {0, 1}},
        {"word left over blanks", {"foo  bar"}, {8, 0}, &CCrystalTextView::MoveWordLeft, {5, 0}},
        {"word left to an operator", {"a+=b"}, {3, 0}, &CCrystalTextView::MoveWordLeft, {1, 0}},
        {"word left at the start", {"x"}, {0, 0}, &CCrystalTextView::MoveWordLeft, {0, 0}},
        {"word right at the very end", {"ab"}, {2, 0}, &CCrystalTextView::MoveWordRight, {2, 0}},
        {"word right over an empty line", {"ab", "", "cd"}, {2, 0}, &CCrystalTextView::MoveWordRight, {0, 2}},
        {"word right over a word and blanks", {"foo  bar"}, {0, 0}, &CCrystalTextView::MoveWordRight, {5, 0}},
        {"home to the first non-blank", {"    x"}, {5, 0}, &CCrystalTextView::MoveLineHome, {4, 0}},
        {"home again to 0", {"    x"}, {4, 0}, &CCrystalTextView::MoveLineHome, {0, 0}},
        {"home on blanks", {"    "}, {2, 0}, &CCrystalTextView::MoveLineHome, {0, 0}},
        {"end", {"abc"}, {0, 0}, &CCrystalTextView::MoveLineEnd, {3, 0}},
        {"text end", {"a", "bc"}, {0, 0}, &CCrystalTextView::MoveTextEnd, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case keeps the cursor and selection of one move from leaking into
        // the next.
        Editor e(c.lines);
        e.Place(c.from);
        (e.view.*c.move)(false);
        EXPECT_EQ(e.view.GetCursorPos(), c.to);
        EXPECT_FALSE(e.view.HasSelection());
    }
}

// Without extending, a move with a selection only collapses it: left gives 1 and not 3, right
// gives 4 and not 5. The selection is made anew each time because the move before has used it up.
TEST(TextView, LeftWithASelectionGoesToItsStart) {
    Editor e({"abcdef"});
    e.Select({1, 0}, {4, 0});
    e.view.MoveCharLeft(false);
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{1, 0}));
    e.Select({1, 0}, {4, 0});
    e.view.MoveCharRight(false);
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{4, 0}));
    e.Select({1, 0}, {4, 0});
    e.view.MoveCharRight(true);  // extending moves on
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{5, 0}));
    CPoint s, t;
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{1, 0}));
}

// The view remembers no wished-for column: once the short line has cut 10 down to 3, the 3 is what
// later moves start from, upwards too.
TEST(TextView, DownKeepsNoColumnFromBeforeAShortLine) {
    Editor e({"0123456789abcdef", "abc", "0123456789abcdef"});
    e.Place({10, 0});
    e.view.MoveLineDown(false);
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{3, 1}));
    e.view.MoveLineDown(false);
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{3, 2}));
    e.view.MoveLineUp(false);
    e.view.MoveLineUp(false);
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{3, 0}));
}

TEST(TextView, DownMapsTheLayoutColumnThroughTabs) {
    Editor e({"abcdefgh", "\tx"});
    e.Place({5, 0});  // column 5: past the tab's stop at 4
    e.view.MoveLineDown(false);
    // The tab fills columns 0 to 3 and `x` column 4, so column 5 is the end of the line, offset 2.
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{2, 1}));
}

TEST(TextView, PageDownOnTheLastPage) {
    std::vector<std::string> lines(30, "x");
    Editor e(lines, 10);
    for (int i = 0; i < 5; ++i) e.view.MovePageDown(false);
    EXPECT_LE(e.view.TopLine(), 29);
    EXPECT_EQ(e.view.GetCursorPos().y, 29);
    e.view.MovePageUp(false);
    // A page moves the cursor nine lines, from 29 to 20, one fewer than the 10 given to the
    // fixture.
    EXPECT_EQ(e.view.GetCursorPos().y, 20);
}

TEST(TextView, AllLinesFitPutsTheFirstOnTop) {
    std::vector<std::string> lines(30, "x");
    Editor e(lines, 10);
    e.view.MoveTextEnd(false);
    EXPECT_GT(e.view.TopLine(), 0);
    // Growing the window to 40 rows leaves room for all 30 lines; without a new top line the view
    // would stay scrolled with blank rows below.
    e.view.SetClientSize(e.view.ClientWidth(), 40 * edtest::kRow);
    EXPECT_EQ(e.view.TopLine(), 0);
}

TEST(TextView, MouseSelections) {
    Editor e({"alpha beta gamma", "second line", "third"});
    // Plain click and Shift+click extend from the anchor.
    e.view.OnLButtonDown(e.At({2, 0}));
    e.view.OnLButtonUp(e.At({2, 0}));
    // The Shift click sets only the moving end, while the anchor stays where the plain click put
    // it.
    e.view.OnLButtonDown(e.At({4, 1}, true));
    e.view.OnLButtonUp(e.At({4, 1}, true));
    CPoint s, t;
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{2, 0}));
    EXPECT_EQ(t, (CPoint{4, 1}));
    // Ctrl+click selects the whole word.
    e.view.OnLButtonDown(e.At({0, 2}));
    // This plain click drops the old selection first, so that the word found next can come only
    // from the Ctrl click.
    e.view.OnLButtonUp(e.At({0, 2}));
    e.view.OnLButtonDown(e.At({7, 0}, false, true));
    e.view.OnLButtonUp(e.At({7, 0}, false, true));
    std::u16string text;
    ASSERT_TRUE(e.view.GetSelectedText(text));
    EXPECT_EQ(text, u"beta");
    // A double click selects the word under it.
    e.view.OnLButtonDblClk(e.At({13, 0}));
    e.view.OnLButtonUp(e.At({13, 0}));
    ASSERT_TRUE(e.view.GetSelectedText(text));
    EXPECT_EQ(text, u"gamma");
    // A click in the margin selects the line, a drag there extends by whole lines.
    MouseState m = e.At({0, 1});
    // An x of 5 is left of the text, which begins at 23, so the click counts as one in the margin.
    m.x = 5;
    e.view.OnLButtonDown(m);
    // The line is selected on the press already. The button stays down until the drag below has
    // been checked, since the release would end it.
    ASSERT_TRUE(e.view.GetSelectedText(text));
    EXPECT_EQ(text, u"second line\r\n");
    MouseState m2 = e.At({0, 2});
    m2.x = 5;
    e.view.OnMouseMove(m2);
    e.view.OnLButtonUp(m2);
    ASSERT_TRUE(e.view.GetSelectedText(text));
    // The last line has no line end of its own, so the copied text has none after `third`.
    EXPECT_EQ(text, u"second line\r\nthird");
    // Ctrl+click in the margin selects all.
    m.ctrl = true;
    // `m` still has its x of 5, so adding Ctrl is enough to make this a margin click.
    e.view.OnLButtonDown(m);
    ASSERT_TRUE(e.view.GetSelectedText(text));
    EXPECT_EQ(text, u"alpha beta gamma\r\nsecond line\r\nthird");
}

TEST(TextView, ClickInsideASelectionWithoutMovingEmptiesIt) {
    Editor e({"alpha beta"});
    e.Select({0, 0}, {5, 0});
    e.view.OnLButtonDown(e.At({2, 0}));
    EXPECT_TRUE(e.view.HasSelection());  // nothing yet: a move would start a drag
    e.view.OnLButtonUp(e.At({2, 0}));
    EXPECT_FALSE(e.view.HasSelection());
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{2, 0}));
    // Cursor and anchor differ here although nothing is selected, so comparing the two does not
    // tell whether there is a selection.
    EXPECT_EQ(e.view.GetAnchor(), (CPoint{0, 0}));  // the anchor stays
}

TEST(TextView, AltDragSelectsAColumnAndCopiesOnePiecePerLine) {
    Editor e({"abcdef", "ab", "a\tbcdef"});
    MouseState down = e.At({1, 0}, false, false, true);
    // Both x values are set to exact cell edges, 1 and 4, so that no rounding decides which
    // columns the block covers.
    down.x = 23 + 1 * edtest::kCol;
    MouseState up = down;
    up.x = 23 + 4 * edtest::kCol;
    up.y = 2 * edtest::kRow + 2;
    e.view.OnLButtonDown(down);
    e.view.OnMouseMove(up);
    int x1, y1, x2, y2;
    // The rectangle is asked for before the release, while the drag is still going on; column mode
    // itself outlasts the release.
    EXPECT_TRUE(e.view.ColumnDragRect(&x1, &y1, &x2, &y2));
    e.view.OnLButtonUp(up);
    EXPECT_TRUE(e.view.ColumnMode());
    e.view.CopySelection();
    auto clip = ViewClipboard().GetText();
    ASSERT_TRUE(clip);
    // Columns 1 to 4: "bcd", "b" (the line is short), and the tab (cells 1 to 3) on the third.
    EXPECT_EQ(*clip, u"bcd\r\nb\r\n\t");
}

TEST(TextView, SiblingPanesShareTheirScrolling) {
    std::vector<std::string> lines(100, "some text");
    Editor a(lines, 10), b(lines, 10);
    // Both views now show the buffer of `a`. As `b` is declared second it is destroyed first,
    // before the buffer it points to.
    b.view.SetTextBuffer(&a.buffer);
    b.view.AttachBuffer();
    // The link goes one way: `a` knows `b`, so scrolling `a` is what moves `b`.
    a.view.verticalSiblings = {&b.view};
    a.view.MoveTextEnd(false);
    EXPECT_EQ(b.view.TopLine(), a.view.TopLine());
    EXPECT_GT(b.view.TopLine(), 0);
}

TEST(TextView, EditsKeepTheCursorAndSelectionOnTheirText) {
    Editor e({"hello world", "second"});
    EXPECT_EQ(e.view.GetLongestLineColumns(), 11);  // the widths are measured before the edits
    e.Select({6, 0}, {11, 0});
    // The edits go to the buffer with no view as their source, so the view has to move its own
    // cursor and selection along.
    e.buffer.InsertTextWithUndo(nullptr, 0, 0, u">> ", nullptr, CE_ACTION_TYPING);
    std::u16string text;
    ASSERT_TRUE(e.view.GetSelectedText(text));
    EXPECT_EQ(text, u"world");
    e.buffer.InsertTextWithUndo(nullptr, 0, 0, u"a\r\nb\r\n", nullptr, CE_ACTION_TYPING);
    ASSERT_TRUE(e.view.GetSelectedText(text));
    EXPECT_EQ(text, u"world");
    EXPECT_EQ(e.view.GetCursorPos().y, 2);
    // Widths of the lines that moved follow them.
    EXPECT_EQ(e.view.GetLineColumns(3), 6);
    EXPECT_EQ(e.view.GetLongestLineColumns(), 14);
    e.buffer.DeleteTextWithUndo(nullptr, 0, 0, 2, 0, CE_ACTION_DELETE);
    EXPECT_EQ(e.view.GetLineColumns(1), 6);
    EXPECT_EQ(e.view.GetLongestLineColumns(), 14);
}

TEST(TextView, MarkColoursAndMarginIcons) {
    Editor e({"a", "b", "c"});
    e.buffer.ChangeLineFlag(1, LineMarkBreakpoint, true, false);
    e.buffer.ChangeLineFlag(1, LineMarkCurrent, true, false);
    CCrystalTextView::MarkColors c = e.view.GetLineMarkColors(1);
    EXPECT_TRUE(c.fillWholeRow);
    EXPECT_EQ(c.background, e.view.GetColorForCategory(17));  // the current line wins
    EXPECT_FALSE(e.view.GetLineMarkColors(0).fillWholeRow);
    // One icon is drawn for a line with several marks, and the current line comes before the
    // breakpoint. Marks without an icon give -1.
    EXPECT_EQ(CCrystalTextView::MarginIconIndex(LineMarkCurrent | LineMarkBreakpoint), 0);
    EXPECT_EQ(CCrystalTextView::MarginIconIndex(LineMarkBreakpoint), 2);
    EXPECT_EQ(CCrystalTextView::MarginIconIndex(LineMarkBookmark), 13);
    EXPECT_EQ(CCrystalTextView::MarginIconIndex(LineMarkSpare), -1);
    EXPECT_EQ(CCrystalTextView::MarginIconIndex(LineMarkTrace), -1);
}

} // namespace

namespace {

TEST(TextView, LongestLineFollowsEditsOfOneLine) {
    Editor e({"abc", "abcdefgh", "x"});
    EXPECT_EQ(e.view.GetLongestLineColumns(), 8);
    e.buffer.InsertTextWithUndo(nullptr, 2, 1, u"0123456789", nullptr, CE_ACTION_TYPING);
    EXPECT_EQ(e.view.GetLongestLineColumns(), 11);
    // When the longest line shrinks, the maximum must be found again among the others; keeping the
    // larger of old and new would leave it at 11.
    e.buffer.DeleteTextWithUndo(nullptr, 2, 0, 2, 11, CE_ACTION_DELETE);  // the longest shrinks
    EXPECT_EQ(e.view.GetLongestLineColumns(), 8);
    e.buffer.DeleteTextWithUndo(nullptr, 0, 0, 0, 1, CE_ACTION_DELETE);
    EXPECT_EQ(e.view.GetLongestLineColumns(), 8);
    e.buffer.InsertTextWithUndo(nullptr, 1, 0, u"\t", nullptr, CE_ACTION_TYPING);
    EXPECT_EQ(e.view.GetLongestLineColumns(), 12);
    // Stored widths depend on the tab width and must be dropped with it: the same line goes from 4
    // + 8 = 12 to 8 + 8 = 16.
    e.view.SetTabWidth(8);
    EXPECT_EQ(e.view.GetLongestLineColumns(), 16);
}

} // namespace
