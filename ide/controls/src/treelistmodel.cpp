/*
 * Keeps the tree, its columns and its selection, and answers the geometry questions of a view
 * without drawing anything. Nodes hang below a hidden root that owns them through unique_ptr,
 * while callers hold raw pointers that last until the node is deleted. RenumberRows gives the
 * nodes their depth and row after a change in structure or expansion, and hit tests, scrolling and
 * row lookups rely on those numbers. firstRow and hpos hold the scroll position, the latter in
 * average character widths.
 */
#include "controls/treelistmodel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace controls {

int TreeNode::IndexInParent() const {
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return 0;
}

// Applies to the whole subtree. Shrinking drops the cells beyond the count along with their text.
void TreeNode::SetColumnCount(int count) {
    cells.resize(static_cast<size_t>(std::max(count, 0)));
    for (auto& c : cells) c.owner = this;
    cellCount = count;
    for (auto& ch : children) ch->SetColumnCount(count);
}

// Numbers the subtree in display order and returns the next free row. A node at row 0 with two
// visible children gives them 1 and 2, and its next sibling gets 3.
int TreeNode::AssignRowIndices(int d, int r, bool visible) {
    // Closing a node also closes everything beneath it, so reopening it shows one level.
    if (!visible) expanded = false;
    depth = d;
    row = r;
    int next = visible ? r + 1 : r;
    for (auto& ch : children) {
        // Hidden descendants take the row of the closed node above them and use up no rows.
        if (expanded)
            next = ch->AssignRowIndices(d + 1, next, true);
        else
            ch->AssignRowIndices(d + 1, r, false);
    }
    return next;
}

TreeListModel::TreeListModel() {
    root_.expanded = true;
    // Depth and row -1 make top-level nodes start at 0.
    root_.depth = -1;
    root_.row = -1;
}

void TreeListModel::SetColumns(const std::vector<std::pair<std::string, int>>& columns) {
    int n = static_cast<int>(columns.size());
    root_.SetColumnCount(n);
    // Columns that remain keep their other settings, such as editable; title and width are
    // replaced.
    columns_.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        columns_[i].title = columns[i].first;
        columns_[i].width = columns[i].second;
    }
    RenumberRows();
}

TreeNode* TreeListModel::InsertItem(const std::string& text, TreeNode* parent) {
    auto node = std::make_unique<TreeNode>();
    // At least one cell, so the text has a place before any columns are set.
    node->SetColumnCount(std::max(ColumnCount(), 1));
    node->cells[0].text = text;
    return AttachChild(parent, std::move(node));
}

TreeNode* TreeListModel::AttachChild(TreeNode* parent, std::unique_ptr<TreeNode> node) {
    if (!parent) parent = &root_;
    // A control without columns still keeps the first cell's text.
    if (ColumnCount() > 0) node->SetColumnCount(ColumnCount());
    node->parent = parent;
    // An image index already set by the caller is kept; -1 means none was chosen.
    if (!node->cells.empty() && node->cells[0].image == -1) node->cells[0].image = defaultImage;
    // The address outlives the move: growth of the child list moves the owning pointers, not the
    // nodes.
    TreeNode* raw = node.get();
    parent->children.push_back(std::move(node));
    RenumberRows();
    return raw;
}

void TreeListModel::SetItemText(TreeNode* node, int column, const std::string& text) {
    if (!node || column < 0 || column >= static_cast<int>(node->cells.size()))
        throw std::invalid_argument("cell index out of range");
    node->cells[static_cast<size_t>(column)].text = text;
}

void TreeListModel::DeleteItem(TreeNode* node) {
    if (!node || node == &root_ || !node->parent) return;
    // Taken first, because the erase frees the node.
    TreeNode* parent = node->parent;
    auto& list = parent->children;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [node](const std::unique_ptr<TreeNode>& p) { return p.get() == node; }),
               list.end());
    if (list.empty() && parent != &root_) parent->expanded = false;
    RenumberRows();
}

bool TreeListModel::DeleteChildren(TreeNode* node) {
    if (!node) node = &root_;
    // Noted before the clear, since it tells the caller whether rows on display went away.
    bool shown = node->HasVisibleChildren();
    node->children.clear();
    RenumberRows();
    return shown;
}

bool TreeListModel::Expand(TreeNode* node, bool expand) {
    if (!node || node->expanded == expand) return false;
    // Asked before the check for children, so a handler can add them just as the node is opened.
    if (onItemExpanding && !onItemExpanding(node, expand)) return false;
    if (node->children.empty()) return false;
    node->expanded = expand;
    RenumberRows();
    return true;
}

void TreeListModel::RenumberRows() {
    root_.expanded = true;
    // The root takes row -1, so the next free row it returns is the number of visible rows.
    visibleRows_ = root_.AssignRowIndices(-1, -1, true);
}

void TreeListModel::ClearSelection(TreeNode* node) {
    if (!node) node = &root_;
    node->rowSelected = false;
    for (auto& c : node->cells) c.selected = false;
    for (auto& ch : node->children) ClearSelection(ch.get());
}

// A column out of range marks the row alone, and a null node leaves nothing selected.
void TreeListModel::SelectCell(TreeNode* node, int column) {
    ClearSelection();
    if (!node) return;
    node->rowSelected = true;
    if (column >= 0 && column < static_cast<int>(node->cells.size()))
        node->cells[static_cast<size_t>(column)].selected = true;
}

// Opens the closed ancestors of a node, selects its first cell and returns the row that should be
// at the top of the view.
int TreeListModel::SelectItem(TreeNode* node, int pageRows) {
    if (node) {
        std::vector<TreeNode*> chain;
        for (TreeNode* a = node->parent; a && a != &root_; a = a->parent) chain.push_back(a);
        // Outermost first: renumbering closes whatever lies in a hidden branch, so an inner node
        // opened early would be shut again.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TreeNode* a = *it;
            if (a->expanded) continue;
            if (onItemExpanding && !onItemExpanding(a, true)) continue;
            if (!a->children.empty()) {
                a->expanded = true;
                RenumberRows();
            }
        }
    }
    RenumberRows();
    int target = firstRow;
    if (node) {
        // Scrolls no further than needed. With firstRow 10 and a page of 5, row 7 gives 7, row 20
        // gives 16 and row 12 leaves 10.
        if (node->row < firstRow)
            target = node->row;
        else if (node->row > firstRow + pageRows - 1)
            target = node->row - pageRows + 1;
    } else {
        target = visibleRows_ - pageRows + 1;
    }
    target = std::max(target, 0);
    ClearSelection();
    if (node) {
        node->rowSelected = true;
        if (!node->cells.empty()) node->cells[0].selected = true;
    }
    return target;
}

// Appends to out without clearing it, parents before children, and returns the number added. The
// root is not reported.
int TreeListModel::CollectSelected(std::vector<TreeNode*>& out, TreeNode* node) const {
    const TreeNode* start = node ? node : &root_;
    int count = 0;
    std::function<void(const TreeNode*)> walk = [&](const TreeNode* n) {
        if (n != &root_ && n->rowSelected) {
            out.push_back(const_cast<TreeNode*>(n));
            ++count;
        }
        for (auto& ch : n->children) walk(ch.get());
    };
    walk(start);
    return count;
}

TreeNode* TreeListModel::FirstSelected() const {
    std::vector<TreeNode*> sel;
    CollectSelected(sel);
    return sel.empty() ? nullptr : sel.front();
}

// Sibling rows ascend, so the row sought lies under the last sibling that starts before it. With
// siblings at 0, 4 and 9, row 6 is looked for below the one at 4.
TreeNode* TreeListModel::NodeAtRow(int row) const {
    if (row < 0) return nullptr;
    const TreeNode* list = &root_;
    for (;;) {
        const TreeNode* prev = nullptr;
        const TreeNode* descend = nullptr;
        bool passed = false;
        for (auto& ch : list->children) {
            if (ch->row == row) return ch.get();
            if (ch->row > row) {
                descend = prev;
                passed = true;
                break;
            }
            prev = ch.get();
        }
        if (!passed) descend = prev;  // past the end: into the last child
        if (!descend || !descend->HasVisibleChildren()) return nullptr;
        list = descend;
    }
}

// A column at or past the count gives the right edge of the last one, which the grid uses.
int TreeListModel::ColumnLeft(int column) const {
    int x = -(hpos * metrics.avgCharWidth);
    for (int i = 0; i < column && i < ColumnCount(); ++i) x += columns_[static_cast<size_t>(i)].width;
    return x;
}

int TreeListModel::TotalColumnWidth() const {
    int w = 0;
    for (auto& c : columns_) w += c.width;
    return w;
}

int TreeListModel::ColumnAt(int x) const {
    int left = -(hpos * metrics.avgCharWidth);
    for (int i = 0; i < ColumnCount(); ++i) {
        int right = left + columns_[static_cast<size_t>(i)].width;
        // The right edge belongs to the column, the left doesn't: with widths 100 and 50
        // unscrolled, x = 100 is column 0 and 101 is column 1.
        if (x > left && x <= right) return i;
        left = right;
    }
    return -1;
}

TreeHit TreeListModel::HitTest(int x, int y) const {
    TreeHit hit;
    const TreeMetrics& m = metrics;
    int left = -(hpos * m.avgCharWidth);
    int header = m.HeaderHeight();
    if (y > header) {
        int row = firstRow + (y - header) / m.RowHeight();
        TreeNode* node = NodeAtRow(row);
        if (node) {
            hit.node = node;
            hit.column = ColumnAt(x);
            // Right of the last column the node is still reported, with column -1 and the code
            // left at its default.
            if (hit.column < 0) return hit;
            hit.code = kHitCell;
            if (hit.column == 0) {
                // The expand zone is one row height wide, not just the drawn box: at depth 1 with
                // rows of 20 and no scrolling, x from 21 to 39.
                int boxLeft = left + node->depth * m.RowHeight();
                if (!node->children.empty() && x > boxLeft && x < boxLeft + m.RowHeight())
                    hit.code = kHitExpandBox;
                else if (m.hasImageList && x > boxLeft + m.boxSize && x < boxLeft + m.boxSize + m.imageWidth)
                    hit.code = kHitImage;
            }
            return hit;
        }
        if (newItemRow && row == visibleRows_) {
            hit.column = ColumnAt(x);
            hit.code = hit.column < 0 ? kHitNone : kHitNewItemRow;
        }
        return hit;
    }
    hit.column = ColumnAt(x);
    if (hit.column >= 0) {
        int right = ColumnLeft(hit.column) + columns_[static_cast<size_t>(hit.column)].width;
        // Only the column's own side of the edge counts, as ColumnAt gives pixels beyond it to the
        // next column. For an edge at 100 that is 98 to 100.
        if (std::abs(x - right) < 3) hit.code = kHitHeader;
    }
    return hit;
}

// Up and Down stay among siblings, Left goes to the parent and Right to the first child. Null
// means there is nowhere to go.
TreeNode* TreeListModel::Navigate(NavKey key) {
    TreeNode* node = FirstSelected();
    if (!node) return nullptr;
    auto& siblings = node->parent->children;
    int i = node->IndexInParent();
    switch (key) {
    case NavKey::Left:
        return node->parent == &root_ ? nullptr : node->parent;
    case NavKey::Up:
        return i > 0 ? siblings[static_cast<size_t>(i - 1)].get() : nullptr;
    case NavKey::Down:
        return i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(i + 1)].get() : nullptr;
    case NavKey::Right:
        if (node->children.empty()) return nullptr;
        Expand(node, true);
        return node->children.front().get();
    }
    return nullptr;
}

// An estimate from text length and average character width that also covers closed branches. In
// column 0, 10 characters of 7 at depth 2 with rows of 20 and no images need 70 + 40 + 20 = 130.
int TreeListModel::MeasureColumnWidth(const TreeNode* node, int column) const {
    int best = 0;
    for (auto& ch : node->children) {
        const TreeNode& n = *ch;
        int len = column < static_cast<int>(n.cells.size())
                      ? static_cast<int>(n.cells[static_cast<size_t>(column)].text.size()) : 0;
        int w = len * metrics.avgCharWidth;
        if (column == 0)
            w += (metrics.hasImageList ? metrics.imageWidth : 0) + n.depth * metrics.RowHeight() +
                 metrics.RowHeight();
        best = std::max({best, w, MeasureColumnWidth(&n, column)});
    }
    return best;
}

void TreeListModel::DragColumn(int column, int x) {
    if (column < 0 || column >= ColumnCount()) return;
    // With the column's left edge at 100, x = 180 gives 80, while x = 105 gives the minimum of 20,
    // so a column can't be dragged shut.
    columns_[static_cast<size_t>(column)].width = std::max(x - ColumnLeft(column), 20);
}

// Without a node the text starts a new top-level one, unless it is empty or the column is out of
// range.
TreeNode* TreeListModel::CommitEdit(TreeNode* node, int column, const std::string& text) {
    if (node) {
        SetItemText(node, column, text);
        return nullptr;
    }
    if (text.empty() || column < 0 || column >= ColumnCount()) return nullptr;
    auto created = std::make_unique<TreeNode>();
    created->SetColumnCount(ColumnCount());
    created->cells[static_cast<size_t>(column)].text = text;
    return AttachChild(nullptr, std::move(created));
}

int TreeListModel::PageRows(int clientHeight) const {
    // Whole rows only: a height of 210 with a header of 20 and rows of 18 gives 10.
    return (clientHeight - metrics.HeaderHeight()) / metrics.RowHeight();
}

int TreeListModel::VerticalMax(int clientHeight) const {
    int page = PageRows(clientHeight);
    if (page <= 0) return 0;
    return std::max(visibleRows_ + (newItemRow ? 1 : 0) - page, 0);
}

int TreeListModel::HorizontalMax(int clientWidth) const {
    if (metrics.avgCharWidth <= 0) return 0;
    // The extra step makes up for the division rounding down: 200 hidden pixels at 7 each give 28
    // + 1, enough to reach the end.
    return std::max((TotalColumnWidth() - clientWidth) / metrics.avgCharWidth + 1, 0);
}

}  // namespace controls
