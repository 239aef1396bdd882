// A dynamic splitter of text views: one pane at first, split into at most two rows and two columns
// of views of the same document by dragging the split boxes at the ends of its scroll bars. Panes
// side by side share the row's vertical scroll bar and so the top line; panes above each other
// share the column's horizontal scroll bar and so the first visible column. A divider dragged so
// that a pane would be smaller than the minimum size takes that pane's row or column away.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QScrollBar;

namespace editorui {

class CTextViewWidget;

class CSplitterWnd : public QWidget {
public:
    // Makes a new view of the document for a pane (the splitter takes it).
    using PaneMaker = std::function<CTextViewWidget*()>;

    CSplitterWnd(PaneMaker makePane, int maxRows, int maxColumns, QSize minPane, QWidget* parent = nullptr);
    ~CSplitterWnd() override;

    // The identifier of the pane in a row and column.
    static int IdFromRowCol(int row, int column) { return 59648 + 16 * row + column; }
    int RowCount() const { return rows_; }
    int ColumnCount() const { return columns_; }
    // The view in a pane, null outside the panes there are.
    CTextViewWidget* GetPane(int row, int column) const;
    // The pane that last had the focus (the first pane before any did).
    CTextViewWidget* GetActivePane() const;

    // Splits off a second row whose top edge is at y (a second column at x), as a drag of the split
    // box that ends there does; false when there is no room or the panes would be too small.
    bool SplitRow(int y);
    bool SplitColumn(int x);
    // The divider between the rows moved to y (between the columns to x), as a drag ending there
    // does: a pane that would be smaller than the minimum goes with its row or column.
    void TrackRowSize(int y);
    void TrackColumnSize(int x);
    void DeleteRow(int row);
    void DeleteColumn(int column);

    // Where the handles lie, in the splitter's coordinates: the split boxes (empty once the
    // splitter has all its rows or columns) and the dividers (empty while there is one).
    QRect RowSplitBox() const;
    QRect ColumnSplitBox() const;
    QRect RowDivider() const;
    QRect ColumnDivider() const;
    QScrollBar* VerticalBar(int row) const { return vbars_[size_t(row)]; }
    QScrollBar* HorizontalBar(int column) const { return hbars_[size_t(column)]; }

    // Internal: a handle's drag, in the splitter's coordinates.
    enum class Handle { RowBox, ColumnBox, RowDivider, ColumnDivider };
    void StartTracking(Handle handle, QPoint at);
    void MoveTracking(QPoint at);
    void StopTracking(QPoint at);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Adopt(CTextViewWidget* pane, int row, int column);
    // The pane no longer calls back (it is about to go).
    void Release(CTextViewWidget* pane);
    // The siblings each view scrolls with, the pane identifiers and the geometry.
    void Relink();
    void Layout();
    // The shared scroll bars show their panes' positions.
    void MirrorBars();
    int BarExtent() const;
    int PanesHeight() const;
    int PanesWidth() const;
    QRect TrackerRect(Handle handle, QPoint at) const;

    PaneMaker makePane_;
    int maxRows_, maxColumns_;
    QSize min_;
    int rows_ = 1, columns_ = 1;
    // The height of the first row and the width of the first column while there are two: as the
    // user set them, and as the window's size allows.
    int idealRow_ = 0, idealColumn_ = 0;
    int firstRow_ = 0, firstColumn_ = 0;
    std::array<std::array<CTextViewWidget*, 2>, 2> panes_{};
    CTextViewWidget* active_ = nullptr;
    std::array<QScrollBar*, 2> vbars_{}, hbars_{};
    std::array<QWidget*, 4> handles_{};  // by Handle
    QWidget* corner_;
    QWidget* tracker_;
    Handle tracking_ = Handle::RowBox;
    bool isTracking_ = false;
    bool mirroring_ = false;
};

} // namespace editorui
