// The source view: the outline of C text (braces in comments and strings left out, an else
// joining two blocks), collapsed blocks in the row mapping, the margin's width, indentation after
// a brace, the comment toggle, and the line moves an edit tells the bookmarks.
#include <gtest/gtest.h>

#include "editor/sourceview.h"
#include "platform/text.h"

using namespace editor;

namespace {

// Drives a source view and its buffer with no window: keys and commands go in through the view,
// some edits go straight to the buffer, and the results are read back from the lines, their fold
// and mark data, or the view's callbacks. Points are {column, line} counted from 0, while GoToLine
// and the bookmark callbacks count lines from 1. The path given to a Source decides the language,
// and with it the outline, the comment marker and the brace handling.
std::u16string U(std::string_view s) { return plat::Utf8ToUtf16(s); }

constexpr int kRow = 16, kCol = 8;

// The buffer is declared before the view, so the view, which holds a pointer to it, is destroyed
// first.
struct Source {
    CCrystalTextBuffer buffer;
    CSourceView view;
    explicit Source(const std::vector<std::string>& lines, const std::string& path = "/p/main.c") {
        buffer.InitNew();
        std::string all;
        // The separator goes only between lines, so n strings make n lines and no empty one
        // follows the last.
        for (size_t i = 0; i < lines.size(); ++i) all += (i ? "\r\n" : "") + lines[i];
        buffer.InternalInsertText(nullptr, 0, 0, U(all), nullptr);
        // The insertion above marked the buffer as modified; the tests start from an unmodified
        // one.
        buffer.SetModified(false);
        // Set before ComputeOutline, which looks at the extension: the same braces give folds for
        // "/p/X.H" and none for "/p/x.asm".
        view.SetDocumentPath(path);
        view.SetTextBuffer(&buffer);
        view.AttachBuffer();
        view.SetFontMetrics(kRow, kCol);
        // Leaves room for 80 columns beside a margin of 43 pixels, and for 20 rows: 683 by 320
        // pixels.
        view.SetClientSize(43 + 80 * kCol, 20 * kRow);
        view.SetFocus(true);
        view.ComputeOutline();
    }
    // One number per line: how many lines below it belong to the block it opens, or 0. "void
    // f(void) {" with its "}" two lines down gives 2.
    std::vector<int> Folds() const {
        std::vector<int> out;
        for (int i = 0; i < buffer.GetLineCount(); ++i) out.push_back(buffer.GetLineInfo(i).foldSize);
        return out;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < buffer.GetLineCount(); ++i) out.push_back(plat::Utf16ToUtf8(buffer.GetLineChars(i)));
        return out;
    }
    // Sets the anchor, the cursor and the selection together, as the commands under test act on a
    // selection that ends at the cursor.
    void Select(CPoint a, CPoint b) {
        view.SetAnchor(a);
        view.SetCursorPosition(b);
        view.ChangeSelection(a, b);
    }
};

TEST(SourceView, OutlineOfCText) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int> folds;
        std::string path = "/p/main.c";
    } cases[] = {
        {"a function", {"void f(void) {", "  x = 1;", "}", "int y;"}, {2, 0, 0, 0}},
        {"if and else join", {"if (a) {", "  b();", "} else {", "  c();", "}"}, {4, 0, 2, 0, 0}},
        {"nested", {"f() {", " if (x) {", "  y;", " }", "}"}, {4, 2, 0, 0, 0}},
        {"braces in comments and strings",
         {"/* {", "  { */ int a;", "// {", "char *s = \"{ \\\" {\";", "char c = '{';", "}"},
         {0, 0, 0, 0, 1, 0}},
        {"an unmatched close", {"}", "{", "}"}, {0, 1, 0}},
        {"an assembly file", {"f: {", "}"}, {0, 0}, "/p/x.asm"},
        {"upper-case extension", {"f() {", "}"}, {1, 0}, "/p/X.H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source s(c.lines, c.path);
        EXPECT_EQ(s.Folds(), c.folds);
    }
    Source n({"f() {", " if (x) {", "  y;", " }", "}"});
    EXPECT_EQ(n.buffer.GetLineInfo(2).nestingDepth, 2);
}

TEST(SourceView, CollapsedBlocksTakeOneRow) {
    Source s({"void f(void) {", "  x = 1;", "}", "int y;", "int z;"});
    ASSERT_TRUE(s.view.ToggleFold(0));
    EXPECT_FALSE(s.buffer.GetLineInfo(1).visible);
    EXPECT_FALSE(s.buffer.GetLineInfo(2).visible);
    EXPECT_EQ(s.view.CountVisibleLines(), 3);
    EXPECT_EQ(s.view.LineAtRow(1), 3) << "the next line takes row 1";
    EXPECT_EQ(s.view.LineAtRow(3), -1);
    EXPECT_EQ(s.view.ClientToText(50, kRow + 3).y, 3) << "a click on row 1";
    int x = 0, y = 0;
    s.view.TextToClient({0, 4}, &x, &y);
    EXPECT_EQ(y, 2 * kRow);
    EXPECT_FALSE(s.view.ToggleFold(3)) << "no block";
    // Moving down from the head steps over the hidden lines; finding text inside opens the block.
    s.view.SetCursorPosition({0, 0});
    s.view.MoveLineDown(false);
    EXPECT_EQ(s.view.GetCursorPos().y, 3);
    s.view.SelectFoundText({2, 1}, 1);
    EXPECT_TRUE(s.buffer.GetLineInfo(1).visible);
    EXPECT_EQ(s.view.CountVisibleLines(), 5);
    // Fold all and unfold all; Go To a hidden line opens its block.
    s.view.FoldAll(true);
    EXPECT_EQ(s.view.CountVisibleLines(), 3);
    EXPECT_TRUE(s.view.GoToLine(2));
    EXPECT_EQ(s.view.GetCursorPos(), (CPoint{0, 1}));
    EXPECT_TRUE(s.buffer.GetLineInfo(1).visible);
    // Five lines make 1 to 5 the valid numbers; both neighbours of that range are refused.
    EXPECT_FALSE(s.view.GoToLine(0));
    EXPECT_FALSE(s.view.GoToLine(6));
}

// The widths fit 20 pixels plus the digits of the line count times the digit width, with 43 as the
// least: 1000 lines give 20 + 4 * 8 = 52 and 100 lines give 20 + 3 * 12 = 56, while 9 lines would
// give 28 and get 43. With the numbers hidden, 23 remains.
TEST(SourceView, MarginWidthFollowsTheDigits) {
    struct Case {
        int lines, digit, width;
        bool numbers;
    } cases[] = {{9, 8, 43, true}, {1000, 8, 52, true}, {100, 12, 56, true}, {1000, 8, 23, false}};
    for (const Case& c : cases) {
        Source s(std::vector<std::string>(static_cast<size_t>(c.lines), "x"));
        s.view.SetLineNumbersShown(c.numbers);
        s.view.UpdateMarginWidth(c.digit);
        EXPECT_EQ(s.view.GetSelectionMarginWidth(), c.width) << c.lines << " lines";
    }
    Source f({"f() {", "}"});
    f.view.UpdateMarginWidth(8);
    EXPECT_TRUE(f.view.IsFoldBoxHit(30, 0));
    EXPECT_FALSE(f.view.IsFoldBoxHit(20, 0)) << "left of the fold column";
    // The closing line opens no block, so it has no box at the same x.
    EXPECT_FALSE(f.view.IsFoldBoxHit(30, 1));
}

// The new line repeats the leading blanks of the old one and adds a tab if its last character
// other than a blank is "{". So "\tif (x) {" gives two tabs, and the blanks after the brace in the
// second case do not matter. The cursor column counts characters, a tab being one.
TEST(SourceView, EnterIndentsAfterABrace) {
    struct Case {
        std::string line, inserted;
    } cases[] = {{"\tif (x) {", "\t\t"}, {"if (x) {  ", "\t"}, {"  a = 1;", "  "}, {"a = 1;", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Source s({c.line});
        s.view.SetCursorPosition({static_cast<int>(c.line.size()), 0});
        s.view.OnChar(u'\r');
        ASSERT_EQ(s.buffer.GetLineCount(), 2);
        EXPECT_EQ(s.Lines()[1], c.inserted);
        EXPECT_EQ(s.view.GetCursorPos(), (CPoint{static_cast<int>(c.inserted.size()), 1}));
    }
}

// A "}" typed after blanks only goes to the indentation of the line one level out; anywhere else,
// at the outermost level and outside C it is typed as it is.
TEST(SourceView, ClosingBraceLinesUpWithItsBlock) {
    // The blanks before the brace are replaced, not just shortened: "\t\t" becomes "\t}", and an
    // empty line inside the same block gains the tab it lacks.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string last;
        std::string path = "/p/main.c";
    } cases[] = {
        {"a function's body", {"void f(void)", "{", "    int i;", "    "}, "}"},
        {"a nested block", {"f() {", "\tif (x) {", "\t\ty;", "\t\t"}, "\t}"},
        {"at column 0 inside a block", {"f() {", "\tif (x) {", "\t\ty;", ""}, "\t}"},
        {"text before the cursor", {"f() {", "  x;", "  y"}, "  y}"},
        {"the outermost level", {"int a;", "  "}, "  }"},
        {"an assembly source", {"f {", "  "}, "  }", "/p/main.asm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source s(c.lines, c.path);
        const int y = s.buffer.GetLineCount() - 1;
        s.view.SetCursorPosition({s.buffer.GetLineLength(y), y});
        s.view.OnChar(u'}');
        EXPECT_EQ(s.Lines().back(), c.last);
        EXPECT_EQ(s.view.GetCursorPos(), (CPoint{static_cast<int>(c.last.size()), y}));
    }
    // One undo takes the brace back with the blanks it replaced.
    Source s({"{", "    "});
    s.view.SetCursorPosition({4, 1});
    s.view.OnChar(u'}');
    ASSERT_EQ(s.Lines()[1], "}");
    s.view.OnCommand(cmd::kEditUndo);
    EXPECT_EQ(s.Lines()[1], "    ");
}

TEST(SourceView, CommentToggle) {
    // Three lines from column 0 and '/': each line commented; '/' again takes the markers off.
    Source s({"a = 1;", "  b = 2;", "c = 3;", "d;"});
    s.Select({0, 0}, {0, 3});
    s.view.OnChar(u'/');
    EXPECT_EQ(s.Lines(), (std::vector<std::string>{"//a = 1;", "//  b = 2;", "//c = 3;", "d;"}));
    // Nothing is selected again here: the first toggle has to leave its lines selected, or this
    // "/" would not remove the markers.
    s.view.OnChar(u'/');
    EXPECT_EQ(s.Lines(), (std::vector<std::string>{"a = 1;", "  b = 2;", "c = 3;", "d;"}));
    // One line: wrapped in a block comment, and unwrapped again.
    s.Select({0, 3}, {2, 3});
    s.view.OnChar(u'/');
    EXPECT_EQ(s.Lines()[3], "/*d;*/");
    // The 6 characters cover both markers along with the text; "*" works as a toggle key just as
    // "/" does.
    s.Select({0, 3}, {6, 3});
    s.view.OnChar(u'*');
    EXPECT_EQ(s.Lines()[3], "d;");
    // An assembly file takes ';'; the command without a selection types the marker.
    Source a({"nop", "ret"}, "/p/x.asm");
    a.Select({0, 0}, {3, 1});
    ASSERT_TRUE(a.view.OnCommand(cmd::kCommentSelection));
    EXPECT_EQ(a.Lines(), (std::vector<std::string>{";nop", ";ret"}));
    a.view.OnCommand(cmd::kCommentSelection);
    EXPECT_EQ(a.Lines(), (std::vector<std::string>{"nop", "ret"}));
    Source t({"x;"});
    t.view.SetCursorPosition({0, 0});
    t.view.OnCommand(cmd::kCommentSelection);
    EXPECT_EQ(t.Lines()[0], "//x;");
    // A block comment without its end cancels the toggle.
    Source b({"/* a", "b;"});
    b.Select({0, 0}, {2, 1});
    b.view.OnChar(u'/');
    // The key is used up as well: no "/" replaces the selected text.
    EXPECT_EQ(b.Lines(), (std::vector<std::string>{"/* a", "b;"}));
}

TEST(SourceView, EditsTellTheBookmarksWhichLinesMoved) {
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back("line " + std::to_string(i));
    struct Case {
        const char* what;
        std::function<void(Source&)> edit;
        std::vector<std::pair<int, int>> inserted, deleted;
    } cases[] = {
        {"delete lines 5-7 whole", [](Source& s) { s.buffer.DeleteTextWithUndo(nullptr, 4, 0, 7, 0, CE_ACTION_DELSEL); },
         {}, {{5, 7}}},
        {"join lines 2-3", [](Source& s) { s.buffer.DeleteTextWithUndo(nullptr, 1, 3, 2, 2, CE_ACTION_DELSEL); },
         {}, {{3, 3}}},
        {"Enter at column 0 of line 4", [](Source& s) {
             s.view.SetCursorPosition({0, 3});
             s.view.OnChar(u'\r');
         }, {{3, 1}}, {}},
        {"Enter inside line 4", [](Source& s) {
             s.view.SetCursorPosition({2, 3});
             s.view.OnChar(u'\r');
         }, {{4, 1}}, {}},
        {"typing on a line", [](Source& s) {
             s.view.SetCursorPosition({2, 3});
             s.view.OnChar(u'x');
         }, {}, {}},
        {"undo of three inserted lines", [](Source& s) {
             s.buffer.InsertTextWithUndo(nullptr, 7, 2, u"a\r\nb\r\nc\r\n", nullptr, CE_ACTION_PASTE);
             s.buffer.Undo(nullptr);
         }, {{8, 3}}, {{9, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source s(ten);
        std::vector<std::pair<int, int>> inserted, deleted;
        s.view.onLinesInserted = [&](int a, int n) { inserted.push_back({a, n}); };
        s.view.onLinesDeleted = [&](int f, int l) { deleted.push_back({f, l}); };
        c.edit(s);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST(SourceView, LineMarks) {
    Source s({"a", "b", "c"});
    s.buffer.ChangeLineFlag(1, LineMarkBookmarkOff, true, false);
    // The two bookmark marks exclude each other: setting one must take the other off the line.
    s.view.SetExclusiveLineMark(1, LineMarkBookmark, true);
    EXPECT_EQ(s.buffer.GetLineFlags(1) & (LineMarkBookmark | LineMarkBookmarkOff), LineMarkBookmark);
    s.buffer.LineInfo(0).identity[0] = 7;
    s.view.MoveLineFlag(0, 2, LineMarkBreakpoint, true, false, false);
    EXPECT_TRUE(s.buffer.GetLineFlags(2) & LineMarkBreakpoint);
    EXPECT_EQ(s.buffer.GetLineInfo(2).breakpointOrigin[0], 7) << "the origin is the old line's identity";
    s.view.ClearLineFlagAll(LineMarkBreakpoint);
    EXPECT_FALSE(s.buffer.GetLineFlags(2) & LineMarkBreakpoint);
    // Clearing the mark also wipes the stored origin, so no stale identity stays with the line.
    EXPECT_EQ(s.buffer.GetLineInfo(2).breakpointOrigin[0], 0);
    // Several marks at once, each line losing those it has and keeping the others.
    s.buffer.ChangeLineFlag(0, LineMarkCurrent, true, false);
    s.buffer.ChangeLineFlag(0, LineMarkStack, true, false);
    s.buffer.ChangeLineFlag(2, LineMarkStack, true, false);
    s.view.ClearLineFlagAll(LineMarkCurrent | LineMarkStack);
    EXPECT_EQ(s.buffer.GetLineFlags(0), 0u);
    EXPECT_EQ(s.buffer.GetLineFlags(1), LineMarkBookmark);
    EXPECT_EQ(s.buffer.GetLineFlags(2), 0u);
}

} // namespace
