// The tree list's logic: row numbering through collapse and delete, hit codes, arrow navigation,
// the new-item row's commit and the scroll ranges.
#include <gtest/gtest.h>

#include "controls/treelistmodel.h"

namespace {

using namespace controls;

// The tree is a with children a1 and a2, a21 under a2, and b beside a. It starts collapsed, so
// only a and b have rows of their own until a test opens something.
struct Tree : ::testing::Test {
    TreeListModel m;
    TreeNode *a, *a1, *a2, *a21, *b;
    void SetUp() override {
        m.SetColumns({{"Name", 100}, {"Value", 80}});
        a = m.InsertItem("a", nullptr);
        a1 = m.InsertItem("a1", a);
        a2 = m.InsertItem("a2", a);
        a21 = m.InsertItem("a21", a2);
        b = m.InsertItem("b", nullptr);
    }
};

TEST_F(Tree, CollapsingHidesTheSubtreeAndReexpandingShowsChildrenCollapsed) {
    ASSERT_TRUE(m.Expand(a, true));
    ASSERT_TRUE(m.Expand(a2, true));
    // The rows are a 0, a1 1, a2 2, a21 3 and b 4.
    EXPECT_EQ(m.VisibleRows(), 5);
    EXPECT_EQ(a21->row, 3);
    EXPECT_EQ(a21->depth, 2);
    EXPECT_EQ(m.NodeAtRow(3), a21);
    EXPECT_EQ(m.NodeAtRow(4), b);
    EXPECT_EQ(m.NodeAtRow(5), nullptr);
    m.Expand(a, false);
    EXPECT_EQ(m.VisibleRows(), 2);
    // A hidden node takes the row of the collapsed ancestor that hides it, so its row number alone
    // does not tell that it is visible.
    EXPECT_EQ(a21->row, a->row);
    m.Expand(a, true);
    // Closing a has also cleared the flag of a2 below it. Reopening a thus shows a, a1, a2 and b,
    // but not a21.
    EXPECT_FALSE(a2->expanded);
    EXPECT_EQ(m.VisibleRows(), 4);
    // Every node keeps one cell per column.
    EXPECT_EQ(a21->cells.size(), 2u);
}

TEST_F(Tree, ExpandAsksFirstAndNeedsChildren) {
    int asked = 0;
    // Refuses the first request, as 1 > 1 is false, and allows the second.
    m.onItemExpanding = [&](TreeNode*, bool) { return ++asked > 1; };
    EXPECT_FALSE(m.Expand(a, true));
    EXPECT_FALSE(a->expanded);
    EXPECT_TRUE(m.Expand(a, true));
    EXPECT_FALSE(m.Expand(b, true));  // a leaf cannot open
    EXPECT_FALSE(b->expanded);
}

TEST_F(Tree, DeletingTheLastChildCollapsesButDeleteChildrenKeepsTheFlag) {
    m.Expand(a, true);
    m.Expand(a2, true);
    m.DeleteItem(a21);
    // Losing its last child closes a2, whereas DeleteChildren leaves a marked as open with nothing
    // under it.
    EXPECT_FALSE(a2->expanded);
    EXPECT_TRUE(m.DeleteChildren(a));
    EXPECT_TRUE(a->expanded);
    EXPECT_EQ(m.VisibleRows(), 2);
}

TEST_F(Tree, ArrowsStayAmongSiblings) {
    m.Expand(a, true);
    m.SelectCell(a1, 0);
    // Up on a first child gives null and not the parent; only Left leads there.
    EXPECT_EQ(m.Navigate(NavKey::Up), nullptr);
    EXPECT_EQ(m.Navigate(NavKey::Down), a2);
    EXPECT_EQ(m.Navigate(NavKey::Left), a);
    m.SelectCell(a2, 0);
    EXPECT_EQ(m.Navigate(NavKey::Down), nullptr);
    EXPECT_EQ(m.Navigate(NavKey::Right), a21);
    EXPECT_TRUE(a2->expanded);
    m.SelectCell(a, 0);
    // A top-level node gets null as its parent; the root that holds it is never handed out.
    EXPECT_EQ(m.Navigate(NavKey::Left), nullptr);
    m.SelectCell(b, 0);
    EXPECT_EQ(m.Navigate(NavKey::Right), nullptr);
}

TEST_F(Tree, SelectItemOpensAncestorsAndScrollsToIt) {
    // The 2 is the page size in rows. a21 lands on row 3, so the first row to show is 3 - 2 + 1 =
    // 2, which puts it at the bottom of the page.
    int target = m.SelectItem(a21, 2);
    EXPECT_TRUE(a->expanded);
    EXPECT_TRUE(a2->expanded);
    EXPECT_EQ(a21->row, 3);
    EXPECT_EQ(target, 2);  // row - page + 1
    EXPECT_TRUE(a21->rowSelected);
    EXPECT_TRUE(a21->cells[0].selected);
    std::vector<TreeNode*> sel;
    EXPECT_EQ(m.CollectSelected(sel), 1);
}

TEST_F(Tree, HitCodes) {
    const TreeMetrics& k = m.metrics;  // row 15, header 17
    m.Expand(a, true);
    // Three pixels into row 0, that is 17 + 0 + 3 = 20.
    int rowY = [&](int r) { return k.HeaderHeight() + r * k.RowHeight() + 3; }(0);
    struct Case {
        int x, y;
        TreeNode* node;
        int column, code;
    } cases[] = {
        {5, rowY, a, 0, kHitExpandBox},
        {40, rowY, a, 0, kHitCell},
        {150, rowY, a, 1, kHitCell},
        {300, rowY, a, -1, kHitNone},
        {20 + 5, k.HeaderHeight() + k.RowHeight() + 3, a1, 0, kHitCell},  // a leaf has no box
        {150, k.HeaderHeight() + 4 * k.RowHeight() + 3, nullptr, 1, kHitNewItemRow},
        {150, k.HeaderHeight() + 6 * k.RowHeight() + 3, nullptr, -1, kHitNone},
        {99, 5, nullptr, 0, kHitHeader},
        {50, 5, nullptr, 0, kHitNone},
    };
    // With a open its rows end at b on row 3, so the new-item row is row 4 and row 6 is empty
    // space. Right of the 180 pixels of columns the node is still reported, but with column -1 and
    // no hit. In the header, x 99 is close enough to the border at 100 to count, while 50 is not.
    for (const Case& c : cases) {
        TreeHit h = m.HitTest(c.x, c.y);
        EXPECT_EQ(h.node, c.node) << c.x << "," << c.y;
        EXPECT_EQ(h.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(h.code, c.code) << c.x << "," << c.y;
    }
}

TEST(TreeListModel, NewItemRowOfAnEmptyTreeIsRowZero) {
    TreeListModel m;
    m.SetColumns({{"Name", 100}, {"Value", 80}});
    TreeHit h = m.HitTest(10, m.metrics.HeaderHeight() + 2);
    EXPECT_EQ(h.code, kHitNewItemRow);
    EXPECT_EQ(h.column, 0);
    EXPECT_EQ(m.CommitEdit(nullptr, 0, ""), nullptr);
    EXPECT_EQ(m.Root().children.size(), 0u);
    // A null node stands for the new-item row. The item is created only because the text is not
    // empty.
    TreeNode* n = m.CommitEdit(nullptr, 1, "x");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->cells[1].text, "x");
    EXPECT_EQ(n->depth, 0);
    EXPECT_EQ(m.VisibleRows(), 1);
}

TEST(TreeListModel, ColumnWidthsAndScrollRanges) {
    TreeListModel m;
    m.SetColumns({{"Name", 100}, {"Value", 95}});
    m.metrics.avgCharWidth = 7;
    // The widths add up to 195, which is less than 200, and still the range is 1; at 300 it is 0.
    EXPECT_EQ(m.HorizontalMax(200), 1);  // 5 pixels too narrow still scrolls
    EXPECT_EQ(m.HorizontalMax(300), 0);
    // 50 is a position, not a width: column 1 starts at 100, so the result would be negative and
    // is raised to 20.
    m.DragColumn(1, 50);
    EXPECT_EQ(m.Columns()[1].width, 20);
    TreeNode* p = m.InsertItem("abc", nullptr);
    m.InsertItem("abcdefgh", p);  // collapsed, still measured
    m.SetItemText(p, 1, "1234");
    int rh = m.metrics.RowHeight();
    // The longest entry is the child: 8 characters of 7, plus one row height for each of its two
    // levels. With rows of 15 that is 56 + 30 = 86, against 21 + 15 = 36 for its parent.
    EXPECT_EQ(m.MeasureColumnWidth(&m.Root(), 0), 8 * 7 + rh + rh);
    // Columns after the first have no indent, so "1234" measures 28.
    EXPECT_EQ(m.MeasureColumnWidth(&m.Root(), 1), 4 * 7);
    EXPECT_THROW(m.SetItemText(p, 2, "x"), std::invalid_argument);
    // One item and the new-item row on a page of one row.
    EXPECT_EQ(m.VerticalMax(m.metrics.HeaderHeight() + rh), 1);
}

}  // namespace
