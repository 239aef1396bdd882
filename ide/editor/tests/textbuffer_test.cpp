// The text buffer: line breaks, insertion and deletion with their marks and view notices, and the
// undo history with its groups, its bound and the modified flag.
#include <gtest/gtest.h>

#include "editor/textbuffer.h"
#include "platform/text.h"

using namespace editor;

namespace {

// Exercises the buffer on its own, with a recording view standing by where notices or hooks
// matter. The Internal calls change text, marks and the modified flag and add nothing to the
// history; the WithUndo calls do the same work and add a record. Records made between
// BeginUndoGroup and FlushUndoGroup are undone together, and a record made outside such a pair is
// a group of its own. Lines and columns count from 0.
std::u16string U(std::string_view s) { return plat::Utf8ToUtf16(s); }

std::vector<std::string> Lines(const CCrystalTextBuffer& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.GetLineCount(); ++i) out.push_back(plat::Utf16ToUtf8(b.GetLineChars(i)));
    return out;
}

// The defaulted comparison lets a test compare whole lists, so a notice too many or out of order
// fails as well.
struct Notice {
    uint32_t hints;
    int line;
    bool operator==(const Notice&) const = default;
};

// Logs what the buffer tells its view. It does not own the buffer, and the pointer is used only
// when indent is set, so a test that sets indent must set both.
class RecordingView : public CTextBufferView {
public:
    void UpdateView(CTextBufferView*, const CUpdateContext*, uint32_t hints, int line) override {
        notices.push_back({hints, line});
    }
    void OnEditOperation(int action, const std::u16string& text) override {
        hooked.push_back(action);
        // Edits the buffer from within the hook. The inserted text is two blanks and not a line
        // break, so the hook call for this edit inserts nothing more and the recursion ends.
        if (indent && text == u"\r\n") buffer->InsertTextWithUndo(this, 1, 0, u"  ", nullptr, CE_ACTION_AUTOINDENT);
    }
    std::vector<Notice> notices;
    std::vector<int> hooked;
    bool indent = false;
    CCrystalTextBuffer* buffer = nullptr;
};

// A buffer holding the given lines, unmodified, with an empty history.
void Fill(CCrystalTextBuffer& b, const std::vector<std::string>& lines) {
    b.InitNew();
    std::string all;
    for (size_t i = 0; i < lines.size(); ++i) all += (i ? "\r\n" : "") + lines[i];
    // Goes around the undo history, which is why the tests can count records from zero after a
    // Fill.
    b.InternalInsertText(nullptr, 0, 0, U(all), nullptr);
    b.SetModified(false);
}

TEST(TextBuffer, LineBreakRule) {
    // A CR takes a CR or an LF after it into the same line end, so CR CR is one break, while LF LF
    // is two and leaves an empty line between. Every end other than a plain CR LF sets the odd
    // flag. The last text needs its explicit length 3, or the string would already stop at the
    // zero.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        bool odd;
    } cases[] = {
        {"a\r\nb", {"a", "b"}, false},
        {"a\r\n\r\nb", {"a", "", "b"}, false},
        {"a\rb", {"a", "b"}, true},
        {"a\nb", {"a", "b"}, true},
        {"a\r\n\nb", {"a", "b"}, true},  // CR LF LF is one line end
        {"a\r\r\nb", {"a", "b"}, true},
        {"a\r\rb", {"a", "b"}, true},
        {"a\n\nb", {"a", "", "b"}, true},
        {"a\r", {"a", ""}, true},
        {"a\r\n", {"a", ""}, false},
        {std::string("a\0b", 3), {"a"}, false},  // the text ends at a zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        CCrystalTextBuffer b;
        b.InitNew();
        ASSERT_TRUE(b.InternalInsertText(nullptr, 0, 0, U(c.text), nullptr));
        EXPECT_EQ(Lines(b), c.lines);
        EXPECT_EQ(b.OddLineEndSeen(), c.odd);
    }
}

TEST(TextBuffer, InsertSplitsTheLineAndNotifies) {
    CCrystalTextBuffer b;
    RecordingView v;
    b.AttachView(&v);
    Fill(b, {"xy"});
    // Drops the notices caused by filling the buffer, so that only the edit under test is
    // compared.
    v.notices.clear();
    CPoint end;
    ASSERT_TRUE(b.InternalInsertText(&v, 0, 1, u"a\r\nb", &end));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"xa", "by"}));
    // The end point lies behind the inserted "b" and before the old "y", where a cursor would go
    // on.
    EXPECT_EQ(end, (CPoint{1, 1}));
    EXPECT_EQ(v.notices, (std::vector<Notice>{{UpdateHorzRange | UpdateVertRange, 0}}));
    EXPECT_TRUE(b.IsModified());
    EXPECT_EQ(b.GetLineInfo(1).changeState, 1);
    // Within one line: a single-line notice; positions past the end are clamped.
    v.notices.clear();
    ASSERT_TRUE(b.InternalInsertText(&v, 9, 99, u"!", &end));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"xa", "by!"}));
    EXPECT_EQ(v.notices, (std::vector<Notice>{{UpdateSingleLine | UpdateHorzRange, 1}}));
    // Empty insertions and empty deletions change nothing.
    CCrystalTextBuffer fresh;
    fresh.InitNew();
    EXPECT_TRUE(fresh.InternalInsertText(nullptr, 0, 0, u"", nullptr));
    // An empty insertion reports success, an empty deletion reports failure.
    EXPECT_FALSE(fresh.InternalDeleteText(nullptr, 0, 0, 0, 0));
    EXPECT_EQ(fresh.GetLineCount(), 1);
    EXPECT_FALSE(fresh.IsModified());
}

TEST(TextBuffer, EnterMovesTheBreakpointMarkOnlyPastEmptyOrCommentedText) {
    struct Case {
        std::string line;
        int at;
        bool moves;
    } cases[] = {
        {"abc", 0, true},              // nothing left before the break
        {"x = 1; // note", 14, true},
        {"x = 1; /* note */", 17, true},
        {"x = 1;", 6, false},
        {"    ", 4, false},           // only blanks
        {"x; /* a */ y", 12, false},  // text after the comment
        {"x; /* open", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CCrystalTextBuffer b;
        Fill(b, {c.line});
        b.ChangeLineFlag(0, LineMarkBreakpoint, true, false);
        ASSERT_TRUE(b.InternalInsertText(nullptr, 0, c.at, u"\r\n", nullptr));
        EXPECT_EQ(b.FindLineWithMark(LineMarkBreakpoint), c.moves ? 1 : 0);
    }
}

TEST(TextBuffer, DeleteJoinsLinesAndKeepsTheEndLinesBreakpoint) {
    CCrystalTextBuffer b;
    RecordingView v;
    b.AttachView(&v);
    Fill(b, {"l0", "l1", "l2", "line three", "l4", "line five", "l6"});
    b.ChangeLineFlag(5, LineMarkBreakpoint, true, false);
    v.notices.clear();
    ASSERT_TRUE(b.InternalDeleteText(&v, 3, 4, 5, 4));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"l0", "l1", "l2", "line five", "l6"}));
    EXPECT_EQ(b.FindLineWithMark(LineMarkBreakpoint), 3);
    EXPECT_EQ(b.GetLineInfo(3).changeState, 1);
    EXPECT_EQ(v.notices, (std::vector<Notice>{{UpdateHorzRange | UpdateVertRange, 3}}));
    // A start beyond the line's end deletes from the line's end.
    ASSERT_TRUE(b.InternalDeleteText(nullptr, 1, 50, 2, 1));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"l0", "l12", "line five", "l6"}));
    EXPECT_FALSE(b.InternalDeleteText(nullptr, 2, 3, 1, 0)) << "reversed range";
    // An end past the text is clamped to its last character, and the lines are joined with CR LF.
    EXPECT_EQ(plat::Utf16ToUtf8(b.GetText(1, 1, 9, 99)), "12\r\nline five\r\nl6");
    EXPECT_EQ(b.GetText(2, 3, 2, 3), u"");
}

TEST(TextBuffer, ReadOnlyRefusesEveryEdit) {
    CCrystalTextBuffer b;
    Fill(b, {"abc", "def"});
    // Has to come after Fill, whose insertion would be refused otherwise. Both the plain edits and
    // those with undo are then checked, and neither may leave a record or set the modified flag.
    b.SetReadOnly(true);
    EXPECT_FALSE(b.InternalInsertText(nullptr, 0, 0, u"x", nullptr));
    EXPECT_FALSE(b.InternalDeleteText(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(b.InsertTextWithUndo(nullptr, 0, 0, u"x", nullptr, CE_ACTION_TYPING));
    EXPECT_FALSE(b.DeleteTextWithUndo(nullptr, 0, 0, 0, 1, CE_ACTION_DELETE));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abc", "def"}));
    EXPECT_TRUE(b.UndoRecords().empty());
    EXPECT_FALSE(b.IsModified());
}

TEST(TextBuffer, LineMarks) {
    CCrystalTextBuffer b;
    RecordingView v;
    b.AttachView(&v);
    Fill(b, {"0", "1", "2", "3", "4", "5", "6", "7"});
    v.notices.clear();
    b.ChangeLineFlag(2, LineMarkError | LineMarkBookmark, true, false);  // two bits
    b.ChangeLineFlag(8, LineMarkError, true, false);                     // past the end
    EXPECT_TRUE(v.notices.empty());
    b.ChangeLineFlag(2, LineMarkError, true, true);
    v.notices.clear();
    b.ChangeLineFlag(7, LineMarkError, true, true);
    EXPECT_EQ(b.FindLineWithMark(LineMarkError), 7);
    EXPECT_EQ(b.GetLineFlags(2), 0u);
    const uint32_t flags = UpdateSingleLine | UpdateFlagsOnly;
    EXPECT_EQ(v.notices, (std::vector<Notice>{{flags, 2}, {flags, 7}}));
    // Line -1 asks the buffer to look for the line itself.
    b.ChangeLineFlag(-1, LineMarkError, false, false);  // the first line that carries it
    EXPECT_EQ(b.FindLineWithMark(LineMarkError), -1);
}

TEST(TextBuffer, ContextsMovePositions) {
    CInsertContext ins({2, 1}, {3, 3});  // two lines inserted at (2, 1), ending at (3, 3)
    CDeleteContext del({2, 1}, {3, 3});
    struct Case {
        CPoint in, afterInsert, afterDelete;
    } cases[] = {
        {{5, 0}, {5, 0}, {5, 0}},  // earlier line
        {{2, 1}, {2, 1}, {2, 1}},  // exactly at the start
        {{4, 1}, {5, 3}, {2, 1}},  // after the start on the start line / inside the range
        {{1, 2}, {1, 4}, {2, 1}},
        {{6, 3}, {6, 5}, {5, 1}},  // on the deletion's end line past its end
        {{0, 7}, {0, 9}, {0, 5}},
    };
    for (const Case& c : cases) {
        CPoint a = c.in, d = c.in;
        ins.RecalcPoint(a);
        del.RecalcPoint(d);
        EXPECT_EQ(a, c.afterInsert) << c.in.x << "," << c.in.y;
        EXPECT_EQ(d, c.afterDelete) << c.in.x << "," << c.in.y;
    }
}

TEST(TextBuffer, LineCapacityGrowsInSteps) {
    CCrystalTextBuffer b;
    b.InitNew();
    EXPECT_EQ(b.GetLineInfo(0).capacity, 16);
    // 15 characters still fit the first step of 16; the two added below make 17 and call for 32.
    b.AppendLine(0, std::u16string(15, u'a'));
    EXPECT_EQ(b.GetLineInfo(0).capacity, 16);
    b.AppendLine(0, u"bc");
    EXPECT_EQ(b.GetLineInfo(0).capacity, 32);
    // Shorter text does not give the room back.
    b.ReplaceLineText(0, u"x");
    EXPECT_EQ(b.GetLineInfo(0).capacity, 32);
    // Even a line made by InitNew has an identity that is not all zeros.
    EXPECT_NE(b.GetLineInfo(0).identity, (std::array<uint8_t, 16>{}));
}

// --- undo history ---

TEST(UndoHistory, GroupsUndoAndRedoAsAWhole) {
    CCrystalTextBuffer b;
    Fill(b, {"ab"});
    // Typed characters merge into one group; a blank starts a new one.
    for (char16_t c : std::u16string(u"xyz")) {
        // True carries on the previous group and false opens a new one: "x" opens it, "y" and "z"
        // join it. That makes three records which one Undo takes back.
        b.BeginUndoGroup(c != u'x');
        int at = b.GetLineLength(0);
        b.InsertTextWithUndo(nullptr, 0, at, std::u16string(1, c), nullptr, CE_ACTION_TYPING);
        b.FlushUndoGroup(nullptr);
    }
    b.InsertTextWithUndo(nullptr, 0, 0, u"PASTED\r\nTEXT", nullptr, CE_ACTION_PASTE);
    ASSERT_EQ(b.UndoRecords().size(), 4u);
    // A single typed character is kept inside the record itself, the 12 characters of the paste
    // are not.
    EXPECT_TRUE(b.UndoRecords()[0].TextIsInline());
    EXPECT_FALSE(b.UndoRecords()[3].TextIsInline());
    EXPECT_EQ(b.GetUndoDescription(), "Paste");
    CPoint cursor;
    ASSERT_TRUE(b.Undo(&cursor));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abxyz"}));
    EXPECT_EQ(cursor, (CPoint{0, 0}));
    EXPECT_EQ(b.GetUndoDescription(), "Typing");
    EXPECT_EQ(b.GetRedoDescription(), "Paste");
    ASSERT_TRUE(b.Undo(&cursor));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ab"})) << "the three typed characters are one group";
    EXPECT_FALSE(b.CanUndo());
    ASSERT_TRUE(b.Redo(&cursor));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abxyz"}));
    EXPECT_EQ(cursor, (CPoint{5, 0}));
    ASSERT_TRUE(b.Redo(&cursor));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"PASTED", "TEXTabxyz"}));
    // A deletion undoes back to its text; a new record after an undo drops every redo record.
    ASSERT_TRUE(b.DeleteTextWithUndo(nullptr, 0, 3, 1, 2, CE_ACTION_DELSEL));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"PASXTabxyz"}));
    b.Undo(&cursor);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"PASTED", "TEXTabxyz"}));
    // Undoing a deletion leaves the cursor at the end of the restored text.
    EXPECT_EQ(cursor, (CPoint{2, 1}));
    b.Undo(&cursor);
    b.InsertTextWithUndo(nullptr, 0, 0, u"!", nullptr, CE_ACTION_TYPING);
    // Three typing records remain from before the two undone steps, and the new one makes four.
    EXPECT_EQ(b.UndoRecords().size(), 4u) << "the paste and the deletion are gone";
    EXPECT_FALSE(b.CanRedo());
    std::string text;
    // 10 is the highest action number with a description.
    EXPECT_FALSE(b.GetActionDescription(11, &text));
    EXPECT_TRUE(b.GetActionDescription(10, &text));
    EXPECT_EQ(text, "Auto Indent");
}

TEST(UndoHistory, TheOldestGroupIsEvictedWhole) {
    CCrystalTextBuffer b;
    b.InitNew();
    b.BeginUndoGroup();
    for (int i = 0; i < 3; ++i) b.InsertTextWithUndo(nullptr, 0, 0, u"g", nullptr, CE_ACTION_TYPING);
    b.FlushUndoGroup(nullptr);
    // Runs from 3 to 1023 and adds 1021 records, each its own group; with the three above the
    // history is exactly full at 1024.
    for (int i = 3; i < CCrystalTextBuffer::kUndoLimit; ++i)
        b.InsertTextWithUndo(nullptr, 0, 0, u"s", nullptr, CE_ACTION_TYPING);
    ASSERT_EQ(b.UndoRecords().size(), 1024u);
    b.InsertTextWithUndo(nullptr, 0, 0, u"n", nullptr, CE_ACTION_TYPING);
    // One record too many removes all three of the oldest group: 1024 - 3 + 1 = 1022. Removing
    // just one would leave the history starting in the middle of a group.
    EXPECT_EQ(b.UndoRecords().size(), 1022u);
    EXPECT_TRUE(b.UndoRecords().front().flags & SUndoRecord::kGroupStart);
    EXPECT_EQ(b.UndoRecords().front().Text(), u"s");
    EXPECT_EQ(b.UndoPosition(), 1022);
    // Everything left undoes to the text the first group made.
    while (b.CanUndo()) b.Undo(nullptr);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ggg"}));
    // The saved position went with the evicted group, so undoing everything cannot count as
    // unmodified.
    EXPECT_TRUE(b.IsModified()) << "the state of the load is out of reach";
}

TEST(UndoHistory, ModifiedFollowsTheSavedPosition) {
    CCrystalTextBuffer b;
    Fill(b, {"a"});
    b.InsertTextWithUndo(nullptr, 0, 1, u"b", nullptr, CE_ACTION_TYPING);
    EXPECT_TRUE(b.IsModified());
    b.Undo(nullptr);
    // Undo has come back to the position at which Fill left the buffer unmodified; Redo leaves it
    // again.
    EXPECT_FALSE(b.IsModified());
    b.Redo(nullptr);
    EXPECT_TRUE(b.IsModified());
}

TEST(UndoHistory, FlushCallsTheViewsHookWhoseEditsFormAGroupOfTheirOwn) {
    CCrystalTextBuffer b;
    RecordingView v;
    v.buffer = &b;
    v.indent = true;
    Fill(b, {"ab"});
    b.BeginUndoGroup();
    // The view is not attached to the buffer; it gets the hook call because it is passed along
    // here and to the flush.
    b.InsertTextWithUndo(&v, 0, 2, u"\r\n", nullptr, CE_ACTION_TYPING);
    b.FlushUndoGroup(&v);
    EXPECT_EQ(v.hooked, (std::vector<int>{CE_ACTION_TYPING, CE_ACTION_AUTOINDENT}));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ab", "  "}));
    EXPECT_EQ(b.GetUndoDescription(), "Auto Indent");
    // Takes back only the indentation, as the hook's edit is a group apart; the line break needs
    // the second Undo.
    b.Undo(nullptr);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ab", ""}));
    b.Undo(nullptr);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ab"}));
    // A typing record on one line that ends where the next character goes needs no new group.
    b.InsertTextWithUndo(nullptr, 0, 2, u"c", nullptr, CE_ACTION_TYPING);
    // The "c" went in at column 2 and ends at 3, so typing at 3 continues it and typing at 2 does
    // not.
    EXPECT_FALSE(b.NeedNewUndoGroup({3, 0}));
    EXPECT_TRUE(b.NeedNewUndoGroup({2, 0}));
}

} // namespace
