// The edit view without a window: typing and its undo groups, auto-indent, overwrite mode, Tab and
// Shift+Tab, Backspace and Delete, cut and paste, drag and drop, read-only buffers.
#include <gtest/gtest.h>

#include "editorfixture.h"
#include "platform/msgbox.h"

using namespace editor;
using edtest::Editor;
using edtest::U;
using Lines = std::vector<std::string>;

namespace {

// A blank closes the group before it and opens the next, so "ab cd" is held as "ab" and " cd": the
// first Undo leaves "ab", not "ab ". Redo brings back one group and puts the cursor behind it.
TEST(EditView, TypedRunsFormUndoGroupsSplitAtBlanks) {
    Editor e({""});
    e.Type("ab cd");
    EXPECT_EQ(e.Lines(), Lines{"ab cd"});
    EXPECT_EQ(e.view.UndoMenuText(), "&Undo Typing\tCtrl+Z");
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), Lines{"ab"});
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), Lines{""});
    EXPECT_FALSE(e.buffer.CanUndo());
    EXPECT_EQ(e.view.UndoMenuText(), "&Undo\tCtrl+Z");
    e.view.OnEditRedo();
    EXPECT_EQ(e.Lines(), Lines{"ab"});
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{2, 0}));
}

// Moving the cursor from the end of the line to its start closes the group of "ab", so one Undo
// takes back just "xy"; merged runs would lose "ab" as well.
TEST(EditView, TypingElsewhereStartsANewUndoGroup) {
    Editor e({"0123456789"});
    e.Place({10, 0});
    e.Type("ab");
    e.Place({0, 0});
    e.Type("xy");
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), Lines{"0123456789ab"});
}

TEST(EditView, EnterCopiesTheIndentationAsAnUndoGroupOfItsOwn) {
    Editor e({"\t  code"});
    e.Place({7, 0});
    // The new line repeats the leading tab and two blanks of the broken one. The cursor's x counts
    // characters, not screen columns, so it becomes 3.
    e.Type("\n");
    EXPECT_EQ(e.Lines(), (Lines{"\t  code", "\t  "}));
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{3, 1}));
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), (Lines{"\t  code", ""}));
    // Undoing the break must also put the cursor back at the line's end, since the next Enter is
    // typed without placing it again.
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), Lines{"\t  code"});
    e.view.SetAutoIndent(false);
    e.Type("\n");
    EXPECT_EQ(e.Lines(), (Lines{"\t  code", ""}));
}

TEST(EditView, OverwriteMode) {
    Editor e({"abc", "def"});
    e.view.OnCommand(cmd::kEditSwitchOvrmode);
    bool checked = false;
    EXPECT_TRUE(e.view.IsCommandEnabled(cmd::kEditSwitchOvrmode, &checked));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(e.view.IsCommandEnabled(cmd::kIndicatorOvr));
    e.Place({1, 0});
    e.Type("XY");
    EXPECT_EQ(e.Lines(), (Lines{"aXY", "def"}));
    e.Type("Z");  // at the line end it inserts
    EXPECT_EQ(e.Lines(), (Lines{"aXYZ", "def"}));
    e.Type("\n");  // Enter on a middle line only moves to the next line
    EXPECT_EQ(e.Lines(), (Lines{"aXYZ", "def"}));
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{0, 1}));
    e.Type("\n");  // on the last line it breaks the line
    EXPECT_EQ(e.Lines(), (Lines{"aXYZ", "", "def"}));
}

// Positions are character indexes, while tab stops are counted in screen columns. Inserting from
// column 4, already a stop, takes a full step of four blanks to 8; with tabs kept, one character
// does it and the index grows by 1. Overwrite mode leaves the text alone and only moves the
// cursor.
TEST(EditView, TabOnTheCursor) {
    struct Case {
        std::string line;
        int x;
        bool keepTabs, overwrite;
        std::string after;
        int cursor;
    } cases[] = {
        {"abcdefgh", 5, false, false, "abcde   fgh", 8},  // column 5, tab 4: 3 blanks
        {"abcdefgh", 4, false, false, "abcd    efgh", 8},
        {"abcdefgh", 5, true, false, "abcde\tfgh", 6},
        {"abcdefgh", 1, false, true, "abcdefgh", 4},      // overwrite: only to the next stop
        {"a\tbcdefg", 0, false, true, "a\tbcdefg", 2},    // ... stopping right after a tab
        {"ab", 1, false, true, "ab", 2},                  // ... not past the line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " @" + std::to_string(c.x));
        Editor e({c.line});
        e.view.SetKeepTabs(c.keepTabs);
        e.view.SetOverwriteMode(c.overwrite);
        e.Place({c.x, 0});
        e.view.OnCommand(cmd::kEditTab);
        EXPECT_EQ(e.Lines(), Lines{c.after});
        EXPECT_EQ(e.view.GetCursorPos().x, c.cursor);
    }
}

TEST(EditView, TabAndShiftTabOnABlock) {
    Editor e({"zero", "one", "two", "three", "four"});
    e.view.SetKeepTabs(false);  // a block is indented with tabs whatever the setting
    e.Select({3, 1}, {0, 3});
    e.view.OnCommand(cmd::kEditTab);
    EXPECT_EQ(e.Lines(), (Lines{"zero", "\tone", "\ttwo", "three", "four"}));
    CPoint s, t;
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{0, 1}));
    EXPECT_EQ(t, (CPoint{0, 3}));
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{0, 3}));
    e.view.OnEditUndo();  // one group
    EXPECT_EQ(e.Lines(), (Lines{"zero", "one", "two", "three", "four"}));

    // An end inside a line takes that line; the last line's end closes the block.
    e.Select({1, 3}, {2, 4});
    e.view.OnCommand(cmd::kEditTab);
    EXPECT_EQ(e.Lines(), (Lines{"zero", "one", "two", "\tthree", "\tfour"}));
    // No line follows "four", so the end cannot go to column 0 of a next line as it did above; it
    // goes to the end of the text, 5 with the new tab.
    e.view.GetSelection(s, t);
    EXPECT_EQ(s, (CPoint{0, 3}));
    EXPECT_EQ(t, (CPoint{5, 4}));
}

// One indent is a tab, four blanks, or fewer blanks with the tab that completes them. Six blanks
// thus leave two, "  \t" goes whole, and of "    \t" only the blanks go. Lines without indentation
// stay as they are, and "end" is outside because the selection stops at its column 0.
TEST(EditView, ShiftTabOnABlockRemovesOneIndent) {
    Editor e({"      six", "  \ttab", "\t\ttwo", "", "x", "    \tfour", "end"});
    e.Select({0, 0}, {0, 6});
    e.view.OnCommand(cmd::kEditUntab);
    EXPECT_EQ(e.Lines(), (Lines{"  six", "tab", "\ttwo", "", "x", "\tfour", "end"}));
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines()[0], "      six");
}

// The stop is found in screen columns and given back as a character index. In "\tabcd" index 3 is
// column 6, so the stop is column 4, index 1. In "ab\tcd" index 3 is itself column 4, so the
// cursor goes on to 0.
TEST(EditView, ShiftTabOnTheCursorMovesToThePreviousStop) {
    struct Case {
        std::string line;
        int from, to;
    } cases[] = {
        {"abcdefghij", 6, 4},
        {"abcdefghij", 4, 0},  // on a stop: the stop before
        {"abcdefghij", 0, 0},
        {"\tabcd", 3, 1},      // the tab reaches the stop at 4
        {"ab\tcd", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " @" + std::to_string(c.from));
        Editor e({c.line});
        e.Place({c.from, 0});
        e.view.OnCommand(cmd::kEditUntab);
        EXPECT_EQ(e.Lines(), Lines{c.line});
        EXPECT_EQ(e.view.GetCursorPos().x, c.to);
    }
}

// At the two outer ends of the text there is no line to join, so text and cursor must stay as they
// are. After a join the cursor stands at the seam: Backspace at {0, 2} ends at {2, 1}, behind
// "l1".
TEST(EditView, BackspaceAndDeleteAtTheEdges) {
    struct Case {
        const char* name;
        uint32_t command;
        CPoint at;
        Lines after;
        CPoint cursor;
    } cases[] = {
        {"backspace at the very start", cmd::kEditDeleteBack, {0, 0}, {"l0", "l1", "l2"}, {0, 0}},
        {"backspace joins lines", cmd::kEditDeleteBack, {0, 2}, {"l0", "l1l2"}, {2, 1}},
        {"backspace in a line", cmd::kEditDeleteBack, {1, 1}, {"l0", "1", "l2"}, {0, 1}},
        {"delete at the very end", cmd::kEditDelete, {2, 2}, {"l0", "l1", "l2"}, {2, 2}},
        {"delete joins lines", cmd::kEditDelete, {2, 0}, {"l0l1", "l2"}, {2, 0}},
        {"delete in a line", cmd::kEditDelete, {0, 1}, {"l0", "1", "l2"}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e({"l0", "l1", "l2"});
        e.Place(c.at);
        e.view.OnCommand(c.command);
        EXPECT_EQ(e.Lines(), c.after);
        EXPECT_EQ(e.view.GetCursorPos(), c.cursor);
    }
    Editor e({"abc", "def"});
    e.view.SetNoBackspaceAtLineStart(true);
    e.Place({0, 1});
    e.view.OnCommand(cmd::kEditDeleteBack);
    EXPECT_EQ(e.Lines(), (Lines{"abc", "def"}));
    // The selection spans the line break, so deleting it joins the lines in spite of the setting,
    // which holds back only a Backspace without a selection.
    e.Select({1, 0}, {2, 1});
    e.view.OnCommand(cmd::kEditDeleteBack);  // with a selection: as Delete
    EXPECT_EQ(e.Lines(), Lines{"af"});
}

TEST(EditView, CutCopyPasteAndTheLoneCarriageReturnNotice) {
    Editor e({"alpha beta", "gamma"});
    e.Select({6, 0}, {10, 0});
    e.view.OnCommand(cmd::kEditCut);
    EXPECT_EQ(e.Lines(), (Lines{"alpha ", "gamma"}));
    EXPECT_EQ(*ViewClipboard().GetText(), u"beta");
    EXPECT_FALSE(e.view.IsCommandEnabled(cmd::kEditCut));
    e.Place({0, 1});
    e.view.OnCommand(cmd::kEditPaste);
    EXPECT_EQ(e.Lines(), (Lines{"alpha ", "betagamma"}));
    EXPECT_EQ(e.view.GetCursorPos(), (CPoint{4, 1}));
    e.view.OnEditUndo();
    EXPECT_EQ(e.Lines(), (Lines{"alpha ", "gamma"}));

    // The recorder must exist before the paste whose message it is to catch. Its count runs on
    // over both pastes, so 1 after the second means that one showed nothing.
    plat::MessageRecorder messages;
    ViewClipboard().SetText(u"one\rtwo\rthree");
    e.Place({0, 0});
    e.view.OnCommand(cmd::kEditPaste);
    EXPECT_EQ(e.Lines(), (Lines{"one", "two", "threealpha ", "gamma"}));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.texts()[0],
              "Lines ending with only a carriage return have been detected. These will be modified to include a "
              "line feed.");
    ViewClipboard().SetText(u"x");
    e.view.OnCommand(cmd::kEditPaste);
    EXPECT_EQ(messages.count(), 1u);  // told once: the flag was cleared
}

// A buffer whose line ends were not all CR LF (a file of line feeds opened) says nothing at a
// paste; only a pasted carriage return without a line feed after it is told of.
TEST(EditView, PasteTellsOnlyOfItsOwnCarriageReturnOnlyLines) {
    struct Case {
        std::u16string clip;
        // In "a\r\r\nb" the first carriage return is followed by another, not by a line feed, and
        // so is told of; the second belongs to a CR LF.
        size_t told;
    } cases[] = {
        {u"x", 0}, {u"a\nb", 0}, {u"a\r\nb", 0}, {u"a\rb", 1}, {u"a\r", 1}, {u"a\r\r\nb", 1},
        {std::u16string(u"a\0\rb", 4), 0},  // the text ends at a zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.clip.begin(), c.clip.end())));
        Editor e({"alpha"});
        // The line feeds inserted here set the flag before the paste. A paste that did not clear
        // it first would show the notice even for "x".
        ASSERT_TRUE(e.buffer.InternalInsertText(nullptr, 1, 0, U("\none\ntwo"), nullptr));
        ASSERT_TRUE(e.buffer.OddLineEndSeen());
        plat::MessageRecorder messages;
        ViewClipboard().SetText(c.clip);
        e.Place({0, 0});
        e.view.OnCommand(cmd::kEditPaste);
        EXPECT_EQ(messages.count(), c.told);
        EXPECT_FALSE(e.buffer.OddLineEndSeen());
    }
}

TEST(EditView, ReadOnlyBufferRefusesEveryChange) {
    Editor e({"abc"});
    e.buffer.SetReadOnly(true);
    e.Place({1, 0});
    e.Type("xyz\n\t");
    // The ids go straight to OnCommand without asking IsCommandEnabled, so the commands themselves
    // have to refuse.
    for (uint32_t id : {cmd::kEditDelete, cmd::kEditDeleteBack, cmd::kEditTab, cmd::kEditPaste, cmd::kEditUndo})
        e.view.OnCommand(id);
    // With text selected, it is the read-only buffer that disables Cut; Copy changes nothing and
    // stays enabled.
    e.Select({0, 0}, {3, 0});
    e.view.OnCommand(cmd::kEditCut);
    EXPECT_EQ(e.Lines(), Lines{"abc"});
    EXPECT_FALSE(e.view.IsCommandEnabled(cmd::kEditCut));
    EXPECT_TRUE(e.view.IsCommandEnabled(cmd::kEditCopy));
}

// A window whose system drag drops the text at a client point of the same view.
class DropWindow : public CViewWindow {
public:
    // Not owned; it must be set before a drag starts, as RunDrag calls it directly.
    CCrystalEditView* view = nullptr;
    int x = 0, y = 0;
    bool copy = false;
    int RunDrag(const std::u16string& text, int effects) override {
        EXPECT_EQ(effects, 3);
        // The drop happens inside this call, so an accepted text is already in the view when the
        // drag's starter gets the result: 0 for refused, 1 for a copy, 2 for a move.
        return view->DropText(x, y, text) ? (copy ? 1 : 2) : 0;
    }
};

TEST(EditView, DragAndDropWithinTheText) {
    struct Case {
        const char* name;
        CPoint target;
        bool copy;
        std::string after;
    } cases[] = {
        {"move", {14, 0}, false, "one three two "},
        {"copy", {14, 0}, true, "one two three two "},
        {"inside itself", {5, 0}, false, "one two three "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e({"one two three "});
        DropWindow w;
        w.view = &e.view;
        w.copy = c.copy;
        MouseState at = e.At(c.target);
        w.x = at.x;
        w.y = at.y;
        e.view.SetWindow(&w);
        // This selects "two ". Dropped at 14, the end of the text, it is moved or repeated there;
        // position 5 lies inside the dragged text, so nothing changes.
        e.Select({4, 0}, {8, 0});
        // A press inside the selection followed by a move starts the drag. RunDrag has returned by
        // the end of OnMouseMove, so no button release is needed before the check.
        e.view.OnLButtonDown(e.At({5, 0}));
        e.view.OnMouseMove(e.At({6, 0}));
        EXPECT_EQ(e.Lines(), Lines{c.after});
        if (std::string(c.name) == "move") {
            // One group of two records.
            const auto& r = e.buffer.UndoRecords();
            ASSERT_EQ(r.size(), 2u);
            EXPECT_EQ(r[0].action, CE_ACTION_DRAGDROP);
            EXPECT_EQ(r[1].action, CE_ACTION_DRAGDROP);
            e.view.OnEditUndo();
            EXPECT_EQ(e.Lines(), Lines{"one two three "});
        }
        // Locals are destroyed in reverse order, w before e, so the view must let go of the window
        // first.
        e.view.SetWindow(nullptr);
    }
}

} // namespace
