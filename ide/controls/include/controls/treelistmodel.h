// The tree list's data and its geometry-free logic: nodes with one cell per column, row numbering,
// hit testing, keyboard navigation and the commit of an in-place edit. CTreeList draws it.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace controls {

struct TreeListColumn {
    std::string title;
    int width = 100;
    bool editable = true;
};

struct TreeNode;

struct TreeCell {
    int image = -1;
    int image2 = -1;  // copied with the cell, not interpreted
    std::string text;
    std::string text2;  // copied with the cell, not drawn
    TreeNode* owner = nullptr;
    bool selected = false;
    std::any data;  // the owner's per-item record, freed with the cell
    int64_t textColor = -1;  // -1: the control's default
    int64_t backColor = -1;
};

struct TreeNode {
    std::vector<TreeCell> cells;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    bool expanded = false;
    int depth = 0;
    int row = 0;
    int cellCount = 0;
    bool rowSelected = false;

    bool HasVisibleChildren() const { return !children.empty() && expanded; }
    int IndexInParent() const;
    void SetColumnCount(int count);
    // Numbers this node and its subtree; returns the next free row.
    int AssignRowIndices(int depth, int row, bool visible);
};

// What lies under a point of the control.
enum HitCode {
    kHitNone = 0,
    kHitCell = 1,
    kHitExpandBox = 3,
    kHitImage = 4,
    kHitHeader = 6,
    kHitNewItemRow = 7,
};

struct TreeHit {
    TreeNode* node = nullptr;
    int column = -1;
    int code = kHitNone;
};

// Pixel metrics of the control, taken from its font.
struct TreeMetrics {
    int fontHeight = 13;
    int rowGap = 2;
    int avgCharWidth = 7;
    int textMargin = 5;
    int boxSize = 11;
    bool hasImageList = false;
    int imageWidth = 0;
    int imageHeight = 0;
    bool reserveExpandColumn = true;

    int RowHeight() const { return fontHeight + rowGap; }
    int HeaderHeight() const { return fontHeight + 2 + rowGap; }
};

enum class NavKey { Left, Up, Right, Down };

class TreeListModel {
public:
    TreeListModel();

    // Asked before a node opens or closes; false leaves it as it is.
    std::function<bool(TreeNode*, bool)> onItemExpanding;

    TreeMetrics metrics;
    bool newItemRow = true;
    int defaultImage = -1;
    int firstRow = 0;   // vertical position, rows
    int hpos = 0;       // horizontal position, average character widths

    TreeNode& Root() { return root_; }
    const std::vector<TreeListColumn>& Columns() const { return columns_; }
    std::vector<TreeListColumn>& Columns() { return columns_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    int VisibleRows() const { return visibleRows_; }

    void SetColumns(const std::vector<std::pair<std::string, int>>& columns);
    TreeNode* InsertItem(const std::string& text, TreeNode* parent);
    TreeNode* AttachChild(TreeNode* parent, std::unique_ptr<TreeNode> node);
    void SetItemText(TreeNode* node, int column, const std::string& text);
    void DeleteItem(TreeNode* node);
    // True when the node had shown children (the rows changed).
    bool DeleteChildren(TreeNode* node);
    bool Expand(TreeNode* node, bool expand);
    void RenumberRows();

    void ClearSelection(TreeNode* node = nullptr);
    void SelectCell(TreeNode* node, int column);
    // Opens the node's ancestors, selects it and returns the vertical position that shows it.
    int SelectItem(TreeNode* node, int pageRows);
    int CollectSelected(std::vector<TreeNode*>& out, TreeNode* node = nullptr) const;
    TreeNode* FirstSelected() const;

    TreeNode* NodeAtRow(int row) const;
    int ColumnLeft(int column) const;   // scrolled, client coordinates
    int TotalColumnWidth() const;
    TreeHit HitTest(int x, int y) const;
    // The node an arrow key moves to from the first selected node, or null; Right opens it.
    TreeNode* Navigate(NavKey key);
    int MeasureColumnWidth(const TreeNode* node, int column) const;
    // Sets a column's width from a drag, not below 20 pixels.
    void DragColumn(int column, int x);

    // Stores an accepted edit; the new-item row (node null) makes a top-level item of a non-empty
    // text, which is returned.
    TreeNode* CommitEdit(TreeNode* node, int column, const std::string& text);

    // Scroll maxima for a client area (rows, character widths); 0 = no bar.
    int VerticalMax(int clientHeight) const;
    int HorizontalMax(int clientWidth) const;
    int PageRows(int clientHeight) const;

private:
    TreeNode root_;
    std::vector<TreeListColumn> columns_;
    int visibleRows_ = 0;
    int ColumnAt(int x) const;
};

}  // namespace controls
