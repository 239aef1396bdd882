// CTreeList: the multi-column tree list with in-place editing and a trailing "*" row for new
// top-level items. Derived lists override the virtual operations; the owner hears about clicks,
// refused edits and edits being committed through the signals.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <vector>

#include "controls/treelistmodel.h"

class QLineEdit;
class QPainter;

namespace controls {

class CTreeList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // scrollBars: the control style that shows scroll bars; without it none ever show.
    explicit CTreeList(QWidget* parent = nullptr, bool scrollBars = true);
    ~CTreeList() override;

    TreeListModel& Model() { return model_; }
    bool autoUpdate = true;
    bool gridLines = true;

    void SetColumns(const std::vector<std::pair<QString, int>>& columns);
    void SetListFont(const QFont& font);
    // The images that cell 0's image index picks, each drawn width x height; an empty list
    // leaves no room for images.
    void SetImageList(const std::vector<QPixmap>& images, int width, int height);
    TreeNode* InsertItem(const QString& text, TreeNode* parent = nullptr);
    bool SetItemText(TreeNode* node, int column, const QString& text);
    void DeleteItem(TreeNode* node);
    void DeleteChildren(TreeNode* node);
    void Expand(TreeNode* node, bool expand);
    void SelectCell(TreeNode* node, int column);
    void SelectItem(TreeNode* node);
    QLineEdit* EditCell(TreeNode* node, int column, bool repositionOnly = false);
    void Relayout();
    void UpdateScrollBars();
    int GetPageRows() const;

    QLineEdit* InPlaceEdit() const { return edit_; }
    TreeNode* EditedNode() const { return editedNode_; }
    int EditedColumn() const { return editedColumn_; }

    // Commits the in-place edit; returns the node made from the new-item row, else null.
    virtual TreeNode* EndEdit();
    // The tip at a point of the viewport: the cell's whole text where its column cuts it, else "".
    std::string CellTip(QPoint at) const;

signals:
    void cellClicked(controls::TreeNode* node, int column, int code);
    void editRefused(controls::TreeNode* node, int column);
    // An edit is being committed (node null for the new-item row); clear *accept to refuse it.
    void endEditRequested(controls::TreeNode* node, int column, QString* text, bool* accept);

protected:
    virtual bool OnItemExpanding(TreeNode* node, bool expand);
    virtual bool OnEndEdit(TreeNode* node, int column, QString& text);
    virtual bool CanEditCell(TreeNode* node, int column);
    virtual bool OnCellClicked(TreeNode* node, int column);
    virtual void DrawGrid(QPainter& p);
    virtual void DrawHeader(QPainter& p);
    virtual void DrawItem(QPainter& p, TreeNode* node, int x, int& y);
    virtual void DrawDisabled(QPainter& p, const QRect& rect);

    void paintEvent(QPaintEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TreeListModel model_;
    std::vector<QPixmap> images_;
    QLineEdit* edit_ = nullptr;
    TreeNode* editedNode_ = nullptr;
    int editedColumn_ = -1;
    bool dragging_ = false;
    int dragColumn_ = -1;
    void MeasureFont();
    void AfterChange();
    void CancelEdit();
    void PlaceEdit();
    void HandlePress(const QPoint& pos);
};

}  // namespace controls
