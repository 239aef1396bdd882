// The editable list's edit cycle and moves, the button bar's geometry and the small controls'
// rules: auto-scroll steps and the bitmap button's faces.
#include <gtest/gtest.h>

#include "controls/listboxexmodel.h"
#include "controls/smallcontrols.h"

namespace {

using namespace controls;

// Reduces the items to their texts, so that order and content are compared in one step.
std::vector<std::string> Texts(const ListBoxExModel& m) {
    std::vector<std::string> out;
    for (auto& i : m.items) out.push_back(i.text);
    return out;
}

TEST(ListBoxExModel, NewItemAbandonedEmptyDisappears) {
    ListBoxExModel m;
    // An index equal to the count means a new item: it is appended empty and opened for editing.
    ASSERT_TRUE(m.BeginEdit(m.Count()));
    EXPECT_EQ(m.Count(), 1);
    EXPECT_FALSE(m.BeginEdit(0));  // one edit at a time
    // The second argument says to discard the text. For a new item nothing is left to go back to,
    // so the item goes too.
    m.EndEdit("", true);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.Editing());
}

TEST(ListBoxExModel, EndEditStoresDiscardsOrDeletes) {
    ListBoxExModel m;
    m.items = {{"a", 7}, {"b", 8}};
    m.BeginEdit(1);
    m.EndEdit("x", true);
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"a", "b"}));
    m.BeginEdit(1);
    m.EndEdit("x", false);
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"a", "x"}));
    // Storing a text leaves the item's data alone, so what a caller attached to it survives a
    // rename.
    EXPECT_EQ(m.items[1].data, 8);
    m.current = 0;
    // -1 stands for the current item, here 0.
    m.BeginEdit(-1);
    EXPECT_EQ(m.edited, 0);
    m.EndEdit("", true);  // an emptied text deletes even when refused
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"x"}));
    m.editingAllowed = false;
    EXPECT_FALSE(m.BeginEdit(0));
}

TEST(ListBoxExModel, MovesStopAtTheEnds) {
    ListBoxExModel m;
    m.items = {{"a", 1}, {"b", 2}, {"c", 3}};
    // A move past either end or an index of -1 is refused and leaves the list unchanged.
    EXPECT_FALSE(m.MoveItemUp(0));
    EXPECT_FALSE(m.MoveItemDown(2));
    EXPECT_FALSE(m.DeleteItem(-1));
    EXPECT_TRUE(m.MoveItemDown(0));
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"b", "a", "c"}));
    // Text and data travel together: "a" takes its 1 along to row 1, and the selection follows.
    EXPECT_EQ(m.items[1].data, 1);
    EXPECT_EQ(m.selected, 1);
    EXPECT_TRUE(m.MoveItemUp(2));
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(BuddyButtons, RightAlignedAndCentred) {
    // The four buttons take up 88 pixels at the right edge, so in a width of 200 button 0 begins
    // at x = 112 and button 3 ends at 199. In a height of 30 they cover y = 5 to 24, leaving 5
    // pixels above and below.
    EXPECT_EQ(BuddyButtons::At(200 - 88, 5, 200, 30), 0);
    EXPECT_EQ(BuddyButtons::At(199, 24, 200, 30), 3);
    EXPECT_EQ(BuddyButtons::At(199, 25, 200, 30), BuddyButtons::kNone);
    EXPECT_EQ(BuddyButtons::At(100, 10, 200, 30), BuddyButtons::kNone);
    EXPECT_STREQ(BuddyButtons::TooltipText(2), "Move Up");
}

// Directions are bits: 1 vertical, 2 horizontal, 3 both. An offset of up to 16 on an axis gives no
// step; beyond that the step grows with distance, 17 giving 1, 31 giving 2 and 45 giving 3. Each
// axis is worked out by itself, so (40, -20) scrolls 2 right and 1 up. An offset along an axis
// that cannot scroll gives no step but sets moved.
TEST(WindowScroller, DeadZoneStepsAndCursors) {
    struct Case {
        int dirs, dx, dy, sx, sy;
        ScrollCursor cursor;
        bool moved;
    } cases[] = {
        {3, 16, -16, 0, 0, ScrollCursor::Neutral, false},
        {3, 0, 17, 0, 1, ScrollCursor::Down, false},
        {3, 0, 31, 0, 2, ScrollCursor::Down, false},
        {3, -17, 0, -1, 0, ScrollCursor::Left, false},
        {3, 40, -20, 2, -1, ScrollCursor::UpRight, false},
        {1, 30, 0, 0, 0, ScrollCursor::Neutral, true},  // vertical only: sideways ends on release
        {1, 0, -17, 0, -1, ScrollCursor::Up, false},
        {2, 0, 30, 0, 0, ScrollCursor::Neutral, true},
        {2, -45, 0, -3, 0, ScrollCursor::Left, false},
    };
    for (const Case& c : cases) {
        ScrollStep s = ScrollerDirection(c.dirs, c.dx, c.dy);
        EXPECT_EQ(s.dx, c.sx) << c.dirs << " " << c.dx << "," << c.dy;
        EXPECT_EQ(s.dy, c.sy) << c.dirs << " " << c.dx << "," << c.dy;
        EXPECT_EQ(s.cursor, c.cursor) << c.dirs << " " << c.dx << "," << c.dy;
        EXPECT_EQ(s.moved, c.moved) << c.dirs << " " << c.dx << "," << c.dy;
    }
    // 3 - 5 stops at 0 and 9 + 5 stops at the maximum of 10.
    EXPECT_EQ(ScrollerClamp(3, -5, 10), 0);
    EXPECT_EQ(ScrollerClamp(9, 5, 10), 10);
}

// The array tells which face images exist; the flags after it are pressed, disabled and hovered.
// Disabled wins over hovered, and so does pressed. A missing face is replaced by the normal one
// with an effect that still shows the state: an offset for pressed, embossing for disabled.
TEST(BitButton, FaceFallsBackToNormal) {
    const bool onlyNormal[4] = {true, false, false, false};
    const bool all[4] = {true, true, true, true};
    FaceChoice c = ChooseFace(onlyNormal, true, false, false);
    EXPECT_EQ(c.face, kFaceNormal);
    EXPECT_TRUE(c.offset);
    c = ChooseFace(onlyNormal, false, true, false);
    EXPECT_TRUE(c.embossed);
    EXPECT_EQ(ChooseFace(all, true, false, true).face, kFacePressed);
    EXPECT_FALSE(ChooseFace(all, true, false, true).offset);
    EXPECT_EQ(ChooseFace(all, false, false, true).face, kFaceHover);
    EXPECT_EQ(ChooseFace(all, false, true, true).face, kFaceDisabled);
    // Without a normal face nothing is chosen, even though the other three exist.
    const bool none[4] = {false, true, true, true};
    EXPECT_EQ(ChooseFace(none, false, false, false).face, kFaceNone);
    // For a size of 100 the three alignments give 20, 80 and 50.
    EXPECT_EQ(CaptionOffset(100, 0), 20);
    EXPECT_EQ(CaptionOffset(100, 1), 80);
    EXPECT_EQ(CaptionOffset(100, 2), 50);
}

}  // namespace
