// Searching and replacing: whole words at piece bounds, case, direction and wrap, blocks, the
// find history and its store, Replace All, and both over a long text.
#include <gtest/gtest.h>

#include <chrono>

#include "editor/findtext.h"
#include "editor/settingsstore.h"
#include "editorfixture.h"
#include "platform/msgbox.h"

using namespace editor;
using edtest::Editor;
using edtest::U;
using Lines = std::vector<std::string>;

namespace {

TEST(FindText, OccurrencesInAPiece) {
    struct Case {
        std::u16string piece, text;
        bool wholeWord, backwards;
        int at;
    } cases[] = {
        {u"print int", u"int", true, false, 6},   // the one inside print is not a word
        {u"print int", u"int", false, false, 2},
        {u"foo foobar", u"foo", true, true, 0},   // backwards past the one inside foobar
        {u"foo foobar", u"foo", false, true, 4},
        {u"nt x", u"nt", true, false, 0},         // the piece's start is a boundary
        {u"a_int int_ int", u"int", true, false, 11},
        {u"x1int", u"int", true, false, -1},
        {u"abc", u"abcd", false, true, -1},
        {u"", u"a", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(edtest::A(c.piece) + " / " + edtest::A(c.text));
        EXPECT_EQ(FindTextOccurrences(c.piece, c.text, c.wholeWord, c.backwards), c.at);
    }
}

TEST(FindText, DirectionCaseWrapAndBlocks) {
    Editor e({"int alpha;", "print int", "ABC abc", "last int"});
    const CCrystalTextView& v = e.view;
    struct Case {
        const char* name;
        std::u16string text;
        CPoint start;
        uint32_t flags;
        bool wrap;
        bool found;
        CPoint at;
    } cases[] = {
        {"whole word forward", u"int", {0, 1}, kFindWholeWord, false, true, {6, 1}},
        {"backward from a line end finds nothing on it", u"int", {9, 1}, kFindWholeWord | kFindDirectionUp, false,
         true, {0, 0}},
        {"backward from the match's end steps past it", u"int", {8, 3}, kFindWholeWord | kFindDirectionUp, false,
         true, {6, 1}},
        {"rest of a word from its middle", u"nt", {1, 0}, kFindWholeWord, false, true, {1, 0}},
        {"case ignored", u"abc", {0, 2}, 0, false, true, {0, 2}},
        {"case kept", u"abc", {0, 2}, kFindMatchCase, false, true, {4, 2}},
        {"case kept upper", u"ABC", {1, 2}, kFindMatchCase, false, false, {}},
        {"forward wraps to the first", u"int", {7, 3}, kFindWholeWord, true, true, {0, 0}},
        {"forward without wrap", u"int", {7, 3}, kFindWholeWord, false, false, {}},
        {"backward wraps to the last line", u"int", {0, 0}, kFindWholeWord | kFindDirectionUp, true, true, {5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPoint at{-1, -1};
        EXPECT_EQ(FindTextFrom(v, c.text, c.start, c.flags, c.wrap, &at), c.found);
        if (c.found) {
            EXPECT_EQ(at, c.at);
        }
    }
    // In a block only matches that start before its end count.
    CPoint at;
    EXPECT_FALSE(FindTextInRange(v, u"int", {0, 1}, {0, 1}, {6, 1}, kFindWholeWord, false, &at));
    EXPECT_TRUE(FindTextInRange(v, u"int", {0, 1}, {0, 1}, {7, 1}, kFindWholeWord, false, &at));
    EXPECT_EQ(at, (CPoint{6, 1}));
    EXPECT_FALSE(FindTextInRange(v, u"int", {0, 0}, {2, 0}, {2, 0}, 0, true, &at));  // an empty block
}

TEST(FindText, FindNextAndPreviousWrap) {
    plat::MessageRecorder messages;
    Editor e({"x = 1;", "y = x;", "x++"});
    e.view.SetLastSearch(u"x", kFindWholeWord);
    e.Place({0, 0});
    std::vector<CPoint> seen;
    for (int i = 0; i < 4; ++i) {
        e.view.OnCommand(cmd::kEditRepeat);
        CPoint s, t;
        e.view.GetSelection(s, t);
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<CPoint>{{0, 0}, {4, 1}, {0, 2}, {0, 0}}));
    e.Place({0, 0});
    e.view.OnCommand(cmd::kEditFindPrevious);  // wraps to the last occurrence, on the last line
    CPoint s, t;
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{0, 2}));
    EXPECT_EQ(e.view.LastSearchFlags(), kFindWholeWord);
    EXPECT_EQ(messages.count(), 0u);
    e.view.SetLastSearch(u"nowhere", 0);
    e.view.OnCommand(cmd::kEditRepeat);
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.texts()[0], "Cannot find string \"nowhere\"");
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{0, 2}));  // the selection stays
}

TEST(FindText, FindDialogStepStartsOverAfterNotFound) {
    plat::MessageRecorder messages;
    Editor e({"ab ab"});
    CFindTextLogic find(e.view);
    FindOptions o;
    EXPECT_TRUE(find.FindNext(u"ab", o));
    EXPECT_EQ(find.current, (CPoint{2, 0}));
    EXPECT_FALSE(find.FindNext(u"zz", o));
    EXPECT_EQ(find.current, (CPoint{0, 0}));
    EXPECT_EQ(messages.count(), 1u);
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { SetEditorStores(&profile_, &file_); }
    void TearDown() override { SetEditorStores(nullptr, nullptr); }
    std::vector<std::string> Stored() const {
        std::vector<std::string> out;
        for (int i = 0; i < 16; ++i) out.push_back(file_.GetString("Edit\\Find2", "FindWhat" + std::to_string(i), "?"));
        return out;
    }
    CMemoryStore profile_, file_;
};

TEST_F(HistoryTest, UseSwapsWithTheFirstAndNewTextsDropTheOldest) {
    CFindHistory h;
    EXPECT_EQ(h.Load(u"x"), -1);
    for (const char* t : {"one", "two", "three"}) h.Add(U(t));
    EXPECT_EQ(h.Entries(), (std::vector<std::u16string>{u"three", u"two", u"one"}));
    h.Add(u"one");  // a swap, not a move to the front
    EXPECT_EQ(h.Entries(), (std::vector<std::u16string>{u"one", u"two", u"three"}));
    std::vector<std::string> stored = Stored();
    EXPECT_EQ(stored[0], "one");
    EXPECT_EQ(stored[2], "three");
    EXPECT_EQ(stored[3], "");  // the surplus keys are written empty
    for (int i = 0; i < 14; ++i) h.Add(U("t" + std::to_string(i)));
    EXPECT_EQ(h.Entries().size(), 16u);
    h.Add(u"newest");  // the 17th drops the oldest
    EXPECT_EQ(h.Entries().size(), 16u);
    EXPECT_EQ(h.Entries().front(), u"newest");
    EXPECT_EQ(h.Entries().back(), u"one");

    CFindHistory again;
    EXPECT_EQ(again.Load(u"t3"), 11);
    EXPECT_EQ(again.Entries(), h.Entries());
}

TEST_F(HistoryTest, FindOptionsRoundTrip) {
    FindOptions o = LoadFindOptions();
    EXPECT_EQ(o.direction, 1);
    EXPECT_EQ(o.Flags(), 0u);
    o.matchCase = true;
    o.direction = 0;
    SaveFindOptions(o);
    EXPECT_EQ(file_.GetString("EDIT\\Find", "Direction", ""), "0");
    FindOptions back = LoadFindOptions();
    EXPECT_EQ(back.Flags(), kFindMatchCase | kFindDirectionUp);
}

TEST(ReplaceText, ReplaceAllInASelectionMovesTheBlockEnd) {
    plat::MessageRecorder messages;
    Editor e({"aa aa", "aa aa aa", "aa"});
    e.Select({3, 0}, {5, 1});
    CEditReplaceLogic r(e.view);
    ASSERT_TRUE(e.view.BeginReplace(r));
    EXPECT_EQ(r.scope, 0);
    EXPECT_TRUE(r.scopeSelectionEnabled);
    r.findText = u"aa";
    r.replaceText = u"bbbb";
    EXPECT_EQ(r.OnReplaceAll(), 3);
    e.view.EndReplace(r);
    // The block began at the second "aa" and ended inside line 1's second one: that one starts
    // inside and grows the block, the third on that line stays outside.
    EXPECT_EQ(e.Lines(), (Lines{"aa bbbb", "bbbb bbbb aa", "aa"}));
    // Replace All ends with the search that found no more, even after replacing matches.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Cannot find string \"aa\""});
    CPoint s, t;
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{3, 0}));
    EXPECT_EQ(EditorProfile().GetString("EDIT\\Replace", "ReplaceWith", ""), "bbbb");
}

// One Undo takes a whole Replace All back, exactly, and one Redo does it again; the text as it was
// counts as unmodified.
TEST(ReplaceText, OneUndoTakesAWholeReplaceAllBack) {
    plat::MessageRecorder messages;
    const Lines before{"int segment;", "  segment = 0;", "if (++segment == 32) segment = 0;"};
    Editor e(before);
    CEditReplaceLogic r(e.view);
    ASSERT_TRUE(e.view.BeginReplace(r));
    r.findText = u"segment";
    r.replaceText = u"seg";
    EXPECT_EQ(r.OnReplaceAll(), 4);
    e.view.EndReplace(r);
    const Lines after{"int seg;", "  seg = 0;", "if (++seg == 32) seg = 0;"};
    ASSERT_EQ(e.Lines(), after);
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), before);
    EXPECT_FALSE(e.buffer.IsModified());
    EXPECT_FALSE(e.buffer.CanUndo());
    e.view.OnEditRedo();
    EXPECT_EQ(e.Lines(), after);
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), before);
}

TEST(ReplaceText, ReplaceStepsThroughMatches) {
    plat::MessageRecorder messages;
    Editor e({"one two one", "one"});
    CEditReplaceLogic r(e.view);
    ASSERT_TRUE(e.view.BeginReplace(r));
    EXPECT_FALSE(r.scopeSelectionEnabled);
    r.findText = u"one";
    r.replaceText = u"1";
    r.OnReplace();  // the first click only finds
    EXPECT_EQ(e.Lines(), (Lines{"one two one", "one"}));
    r.OnReplace();
    EXPECT_EQ(e.Lines(), (Lines{"1 two one", "one"}));
    r.OnFindNext();  // skips the next match
    r.OnReplace();
    EXPECT_EQ(e.Lines(), (Lines{"1 two one", "1"}));
    e.view.EndReplace(r);
    r.findText.clear();
    r.found = false;
    EXPECT_EQ(r.OnReplaceAll(), 0);  // an empty text replaces nothing and ends
    EXPECT_EQ(e.Lines(), (Lines{"1 two one", "1"}));
}

TEST(ReplaceText, ReplaceDialogTakesASelectionOnOneLine) {
    Editor e({"select me", "x"});
    e.Select({7, 0}, {9, 0});
    CEditReplaceLogic r(e.view);
    ASSERT_TRUE(e.view.BeginReplace(r));
    EXPECT_EQ(r.findText, u"me");
    EXPECT_EQ(r.current, (CPoint{7, 0}));
    EXPECT_TRUE(e.view.ShowInactiveSelection());
    e.view.EndReplace(r);
    EXPECT_FALSE(e.view.ShowInactiveSelection());
    e.buffer.SetReadOnly(true);
    CEditReplaceLogic ro(e.view);
    EXPECT_FALSE(e.view.BeginReplace(ro));
}

// Replace proposes the text last searched in the view (a selection on one line still wins), and what
// it searched becomes the last search.
TEST(ReplaceText, ReplaceTakesTheLastSearch) {
    Editor e({"alpha beta", "beta"});
    EditorProfile().WriteString("EDIT\\Replace", "FindWhat0", "older");
    e.view.SetLastSearch(u"beta", kFindMatchCase);
    CEditReplaceLogic r(e.view);
    ASSERT_TRUE(e.view.BeginReplace(r));
    EXPECT_EQ(r.findText, u"beta");
    r.findText = u"alpha";
    e.view.EndReplace(r);
    EXPECT_EQ(e.view.LastSearchText(), u"alpha");
    e.Select({0, 0}, {2, 0});
    CEditReplaceLogic next(e.view);
    ASSERT_TRUE(e.view.BeginReplace(next));
    EXPECT_EQ(next.findText, u"al");
    e.view.EndReplace(next);
}

TEST(FindText, FindAndReplaceOverAHundredThousandLines) {
    plat::MessageRecorder messages;
    std::vector<std::string> lines;
    lines.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        lines.push_back(i % 1000 == 999 ? "    call target_" + std::to_string(i) + " ; here"
                                        : "    mov a, r" + std::to_string(i % 16) + " ; line " + std::to_string(i));
    Editor e(lines);
    // The last line is found from the top, and from the bottom backwards.
    CPoint at;
    ASSERT_TRUE(FindTextFrom(e.view, u"target_99999", {0, 0}, kFindWholeWord, false, &at));
    EXPECT_EQ(at, (CPoint{9, 99999}));
    ASSERT_TRUE(FindTextFrom(e.view, u"TARGET_999", {0, 99999}, kFindDirectionUp | kFindWholeWord, false, &at));
    EXPECT_EQ(at, (CPoint{9, 999}));
    EXPECT_FALSE(FindTextFrom(e.view, u"target_99", {0, 0}, kFindWholeWord | kFindMatchCase, true, &at));

    CEditReplaceLogic r(e.view);
    ASSERT_TRUE(e.view.BeginReplace(r));
    r.findText = u"call";
    r.replaceText = u"lcall";
    r.wholeWord = true;
    EXPECT_EQ(r.OnReplaceAll(), 100);
    e.view.EndReplace(r);
    int replaced = 0;
    for (int i = 0; i < e.buffer.GetLineCount(); ++i)
        replaced += e.buffer.GetLineChars(i).find(u"lcall target_") != std::u16string::npos;
    EXPECT_EQ(replaced, 100);
    EXPECT_EQ(edtest::A(e.buffer.GetLineChars(99999)), "    lcall target_99999 ; here");
    EXPECT_EQ(e.buffer.GetLineCount(), 100000);
}

TEST(EditorStores, MemoryStoreComparesNamesWithoutCase) {
    CMemoryStore s;
    s.WriteInt("EDIT\\Find", "MatchCase", 1);
    EXPECT_EQ(s.GetInt("edit\\find", "matchcase", 0), 1);
    s.WriteString("A", "B", "text");
    EXPECT_EQ(s.GetInt("A", "B", 7), 7);  // not a number: the default
}

} // namespace
