// The tree list driven through its widget: the new-item row, in-place edits, arrow keys and the
// owner's veto.
#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "controls/treelist.h"
#include "controls/windowscroller.h"
#include "testing/qtapp.h"

namespace {

using namespace controls;


// The columns fill 180 of the 300 pixels, so x 40 lies in column 0 and x 150 in column 1.
struct TreeWidget : ::testing::Test {
    CTreeList list;
    void SetUp() override {
        list.resize(300, 200);
        list.SetColumns({{"Name", 100}, {"Value", 80}});
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Gives a point at mid-height of a row in viewport coordinates. With a header of 17 and rows
    // of 15, row 2 gives 17 + 30 + 7 = 54. Scrolling is not counted, so it is right only while the
    // first row is at the top.
    QPoint Cell(int row, int x) const {
        const TreeMetrics& m = const_cast<CTreeList&>(list).Model().metrics;
        return {x, m.HeaderHeight() + row * m.RowHeight() + m.RowHeight() / 2};
    }
};

TEST_F(TreeWidget, NewItemRowCreatesOneItemOnEnterAndNothingOnEscape) {
    // In an empty tree the new-item row is row 0, so this click opens an editor for an item that
    // does not exist yet.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 150));
    // The list uses one line edit for its edits, so this pointer stays good through the later
    // openings.
    QLineEdit* edit = list.InPlaceEdit();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->x(), 100);  // over the clicked column
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(list.Model().Root().children.empty());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 150));
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, "12");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    ASSERT_EQ(list.Model().Root().children.size(), 1u);
    // The text goes into the clicked column, not the first one.
    EXPECT_EQ(list.Model().Root().children[0]->cells[1].text, "12");
    // The new-item row is not counted. It has moved down to row 1, where the next click goes.
    EXPECT_EQ(list.Model().VisibleRows(), 1);

    // An empty text typed into the new-item row creates nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Cell(1, 20));
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(list.Model().Root().children.size(), 1u);
}

TEST_F(TreeWidget, RefusedEditKeepsTheTextAndNonEditableCellsNotify) {
    TreeNode* n = list.InsertItem("old");
    // The owner answers through the accept pointer. The connection is direct, so the answer is set
    // by the time the emit returns to the list.
    QObject::connect(&list, &CTreeList::endEditRequested,
                     [](TreeNode*, int, QString* text, bool* accept) { *accept = *text != "bad"; });
    // The count of 1 at the end covers the whole test, so the veto of "bad" must not emit this
    // signal; only the double click on the non-editable cell does.
    QSignalSpy refused(&list, &CTreeList::editRefused);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 40));
    QLineEdit* edit = list.InPlaceEdit();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), "old");
    edit->setText("bad");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(n->cells[0].text, "old");
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 40));
    edit->setText("good");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(n->cells[0].text, "good");

    // The flag is changed straight in the model and is honoured at the next double click.
    list.Model().Columns()[1].editable = false;
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 150));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(refused.count(), 1);
}

TEST_F(TreeWidget, ArrowKeysMoveTheSelectionAndClickNotifies) {
    TreeNode* a = list.InsertItem("a");
    TreeNode* a1 = list.InsertItem("a1", a);
    TreeNode* a2 = list.InsertItem("a2", a);
    TreeNode* b = list.InsertItem("b");
    QSignalSpy clicked(&list, &CTreeList::cellClicked);
    // a is still collapsed, so row 0 is a and row 1 is b.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 40));
    ASSERT_EQ(clicked.count(), 1);
    // Argument 2 of cellClicked is the hit code.
    EXPECT_EQ(clicked[0][2].toInt(), kHitCell);
    EXPECT_TRUE(a->rowSelected);
    // One Right key does two things on a closed node: it opens it and selects its first child.
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_TRUE(a->expanded);
    EXPECT_TRUE(a1->rowSelected);
    QTest::keyClick(&list, Qt::Key_Up);  // first child: stays
    EXPECT_TRUE(a1->rowSelected);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_TRUE(a2->rowSelected);
    QTest::keyClick(&list, Qt::Key_Down);  // last child: stays, never crosses to b
    EXPECT_TRUE(a2->rowSelected);
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_TRUE(a->rowSelected);
    // a is still open with a1 and a2 shown beneath it, yet Down goes to its next sibling b and
    // skips them.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_TRUE(b->rowSelected);
    EXPECT_FALSE(a->rowSelected);

    // The expand box closes the node again.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Cell(0, 5));
    // Closing a takes its two children off the screen, so b goes from row 3 back to row 1.
    EXPECT_FALSE(a->expanded);
    EXPECT_EQ(b->row, 1);
}

TEST_F(TreeWidget, DividerDragAndDoubleClickSizeTheColumn) {
    list.InsertItem("abcdef");
    int hh = list.Model().metrics.HeaderHeight();
    // x 100 is the border between the two columns. Dragging it to 10 asks for a width of 10, which
    // is raised to the minimum of 20.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(100, hh / 2));
    QTest::mouseMove(list.viewport(), QPoint(10, hh / 2));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, hh / 2));
    EXPECT_EQ(list.Model().Columns()[0].width, 20);
    // The border now lies at 20, so the double click has to go there to size column 0.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, hh / 2));
    const TreeMetrics& m = list.Model().metrics;
    // Six characters, one row height for the indent of a top-level item, and 10 pixels extra. With
    // characters of 7 and rows of 15 that is 42 + 15 + 10 = 67.
    EXPECT_EQ(list.Model().Columns()[0].width, 6 * m.avgCharWidth + m.RowHeight() + 10);
}

// A value its column cuts is shown whole in the cell's tip; one that fits has none.
TEST_F(TreeWidget, ACutCellShowsItsWholeTextAsItsTip) {
    TreeNode* n = list.InsertItem("short");
    list.SetItemText(n, 1, "Error: symbol \"ticks\" is not defined in this scope");
    // x 130 falls in column 1, whose 80 pixels cannot hold the message; x 40 falls on "short",
    // which fits its 100.
    EXPECT_EQ(list.CellTip(Cell(0, 130)), "Error: symbol \"ticks\" is not defined in this scope");
    EXPECT_EQ(list.CellTip(Cell(0, 40)), "");
    list.SetItemText(n, 1, "7");
    // The tip follows the cell's current text, so it goes away once a short value replaces the
    // long one.
    EXPECT_EQ(list.CellTip(Cell(0, 130)), "");
}

TEST_F(TreeWidget, WheelScrollsOneRowPerNotch) {
    for (int i = 0; i < 30; ++i) list.InsertItem(QString::number(i));
    // A wheel notch is 120 units, so -240 is two notches downwards and makes row 2 the first one
    // shown.
    QWheelEvent wheel(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    EXPECT_EQ(list.Model().firstRow, 2);
    // Hit testing counts the scrolled rows: the spot just below the header now belongs to item
    // "2".
    EXPECT_EQ(list.Model().HitTest(20, list.Model().metrics.HeaderHeight() + 2).node->cells[0].text, "2");
}

// What the rows show: cell 0's image from the image list, and the tree lines that run from a
// parent's line to a child's expand box or, for a leaf, past where its box would be.
TEST_F(TreeWidget, RowsDrawTheirImageAndTreeLinesReachTheChildren) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    list.SetImageList({red}, 16, 16);
    TreeNode* pic = list.InsertItem("pic");
    pic->cells[0].image = 0;
    TreeNode* a = list.InsertItem("a");
    TreeNode* a1 = list.InsertItem("a1", a);
    list.InsertItem("a11", a1);
    list.InsertItem("a2", a);
    // With both nodes open the rows are pic 0, a 1, a1 2, a11 3 and a2 4, which the probes below
    // count on.
    list.Expand(a, true);
    list.Expand(a1, true);
    const TreeMetrics& m = list.Model().metrics;
    const int rh = m.RowHeight(), box = m.boxSize;
    auto mid = [&](int row) { return m.HeaderHeight() + row * rh + rh / 2; };
    const QImage shot = list.viewport()->grab().toImage();
    const QColor line = list.palette().color(QPalette::Disabled, QPalette::Text);

    // Probes 8 pixels to the right of rh, which must fall inside the 16 pixel wide image of a
    // top-level row.
    EXPECT_EQ(shot.pixelColor(rh + 8, mid(0)), QColor(Qt::red));
    ASSERT_EQ(a1->row, 2);
    // a's vertical line sits at rh / 2; a1's expand box starts at rh + rh / 2 - box / 2.
    const int a1Box = rh + rh / 2 - box / 2;
    EXPECT_EQ(shot.pixelColor(a1Box - 2, mid(2)), line);
    // The leaf a2 (row 4): its line reaches rh + box / 2 beyond a's vertical line.
    EXPECT_EQ(shot.pixelColor(rh / 2 + rh + box / 2 - 2, mid(4)), line);
    // Together with the probe 2 pixels short of the end, this one 2 pixels past it pins down where
    // the leaf's line stops.
    EXPECT_NE(shot.pixelColor(rh / 2 + rh + box / 2 + 2, mid(4)), line);
}

// The middle button starts auto-scrolling over the list; a key ends it.
TEST_F(TreeWidget, MiddleButtonStartsAutoScroll) {
    for (int i = 0; i < 40; ++i) list.InsertItem(QString::number(i));
    QTest::mousePress(list.viewport(), Qt::MiddleButton, {}, Cell(2, 40));
    CWindowScroller* scroller = CWindowScroller::Live();
    ASSERT_NE(scroller, nullptr);
    // Masked, because this test asks only for the vertical direction and leaves open whether
    // others are set.
    EXPECT_EQ(scroller->Directions() & kScrollVertical, kScrollVertical);
    EXPECT_EQ(scroller->geometry().topLeft(), list.viewport()->mapToGlobal(Cell(2, 40)) - QPoint(17, 17));
    // The key goes to the scroller itself, not to the list.
    QTest::keyClick(scroller, Qt::Key_Escape);
    EXPECT_EQ(CWindowScroller::Live(), nullptr);
}

TEST(TreeListStyle, WithoutTheScrollBarStyleNoBarShows) {
    // The second argument leaves the scroll bars out. The content overflows both ways, 400 pixels
    // in a width of 100 and 20 rows in a height of 60, so a list with bars would have reason to
    // show them.
    CTreeList list(nullptr, false);
    list.resize(100, 60);
    list.SetColumns({{"Name", 400}});
    for (int i = 0; i < 20; ++i) list.InsertItem("x");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
}

}  // namespace
