/*
 * Shows a tree with columns as a scrollable widget, with in-place cell editing. The nodes, row
 * numbers, hit tests and scroll limits live in model_; the widget turns input events into model
 * calls, then updates the scroll bars and repaints. Scroll positions flow from the scroll bars
 * into the model's firstRow and hpos, which painting and hit tests read. A change to the tree has
 * to be followed by renumbering before the scroll ranges are worked out, which Relayout does in
 * that order. One line edit, a child of the viewport, serves whichever cell is being edited, and
 * editedNode_ and editedColumn_ say which that is.
 */
#include "controls/treelist.h"

#include "controls/windowscroller.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace controls {

CTreeList::CTreeList(QWidget* parent, bool scrollBars) : QAbstractScrollArea(parent) {
    if (!scrollBars) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and the resize cursor over
    // header edges would not show.
    viewport()->setMouseTracking(true);
    edit_ = new QLineEdit(viewport());
    edit_->setGeometry(0, 0, 10, 10);
    edit_->hide();
    // The filter lets the list see Return, Escape and loss of focus before the edit box handles
    // them.
    edit_->installEventFilter(this);
    // The model asks this hook both in Expand and when SelectItem opens closed ancestors, so
    // OnItemExpanding gets a say in either case.
    model_.onItemExpanding = [this](TreeNode* n, bool e) { return OnItemExpanding(n, e); };
    MeasureFont();
}

CTreeList::~CTreeList() = default;

void CTreeList::MeasureFont() {
    QFontMetrics fm(font());
    model_.metrics.fontHeight = fm.height();
    // UpdateScrollBars divides by this width, so it must not be zero.
    model_.metrics.avgCharWidth = std::max(fm.averageCharWidth(), 1);
}

// With autoUpdate off, a caller can make many changes without a scroll bar update and repaint
// after each one. The model still renumbers its rows when nodes come or go.
void CTreeList::AfterChange() {
    if (!autoUpdate) return;
    Relayout();
}

void CTreeList::Relayout() {
    // The vertical range depends on the count of visible rows, so numbering comes before the
    // scroll bars.
    model_.RenumberRows();
    UpdateScrollBars();
    viewport()->update();
}

void CTreeList::SetColumns(const std::vector<std::pair<QString, int>>& columns) {
    std::vector<std::pair<std::string, int>> cols;
    for (auto& [t, w] : columns) cols.emplace_back(t.toStdString(), w);
    model_.SetColumns(cols);
    AfterChange();
}

void CTreeList::SetListFont(const QFont& f) {
    setFont(f);
    edit_->setFont(f);
    MeasureFont();
    Relayout();
}

void CTreeList::SetImageList(const std::vector<QPixmap>& images, int width, int height) {
    images_ = images;
    model_.metrics.hasImageList = !images_.empty();
    model_.metrics.imageWidth = width;
    model_.metrics.imageHeight = height;
    viewport()->update();
}

TreeNode* CTreeList::InsertItem(const QString& text, TreeNode* parent) {
    TreeNode* n = model_.InsertItem(text.toStdString(), parent);
    AfterChange();
    return n;
}

// A null node or a column out of range makes the model throw std::invalid_argument, so AfterChange
// is not reached.
bool CTreeList::SetItemText(TreeNode* node, int column, const QString& text) {
    model_.SetItemText(node, column, text.toStdString());
    AfterChange();
    return true;
}

void CTreeList::DeleteItem(TreeNode* node) {
    if (node == editedNode_) CancelEdit();
    model_.DeleteItem(node);
    AfterChange();
}

void CTreeList::DeleteChildren(TreeNode* node) {
    // The edited node may lie anywhere below the one being emptied, so an edit on an existing node
    // is dropped before nodes are freed. An edit in the new item row has no node and stays open.
    if (editedNode_) CancelEdit();
    if (model_.DeleteChildren(node)) AfterChange();
}

void CTreeList::Expand(TreeNode* node, bool expand) {
    // The model returns false when the state is already as asked, the hook refuses or there are no
    // children; the layout is then left alone.
    if (model_.Expand(node, expand)) AfterChange();
}

void CTreeList::SelectCell(TreeNode* node, int column) {
    model_.SelectCell(node, column);
    viewport()->update();
}

// Selects a node and scrolls it into view. autoUpdate is off meanwhile, so changes made by an
// expanding hook don't trigger a layout halfway through.
void CTreeList::SelectItem(TreeNode* node) {
    bool saved = autoUpdate;
    autoUpdate = false;
    int target = model_.SelectItem(node, GetPageRows());
    // The range must grow first: opening ancestors can add rows, and setValue would cut the target
    // to the old maximum.
    UpdateScrollBars();
    verticalScrollBar()->setValue(target);
    // Read back rather than copied from target, because the scroll bar may have limited it.
    model_.firstRow = verticalScrollBar()->value();
    autoUpdate = saved;
    viewport()->update();
}

int CTreeList::GetPageRows() const { return model_.PageRows(viewport()->height()); }

void CTreeList::UpdateScrollBars() {
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return;
    int page = GetPageRows();
    int vmax = model_.VerticalMax(viewport()->height());
    verticalScrollBar()->setRange(0, vmax);
    verticalScrollBar()->setPageStep(std::max(page, 1));
    int cw = model_.metrics.avgCharWidth;
    int hmax = model_.HorizontalMax(viewport()->width());
    horizontalScrollBar()->setRange(0, hmax);
    // Horizontal scrolling counts in average character widths, not pixels, so the page is
    // converted too.
    horizontalScrollBar()->setPageStep(std::max(viewport()->width() / cw, 1));
    // Shrinking a range can pull the current value down with it, so the model takes both positions
    // again.
    model_.firstRow = verticalScrollBar()->value();
    model_.hpos = horizontalScrollBar()->value();
}

// The deltas are ignored: the new positions are read from the bars, the whole viewport is
// repainted and an open edit box moves along with its cell.
void CTreeList::scrollContentsBy(int, int) {
    model_.firstRow = verticalScrollBar()->value();
    model_.hpos = horizontalScrollBar()->value();
    viewport()->update();
    if (edit_->isVisible()) PlaceEdit();
}

bool CTreeList::OnItemExpanding(TreeNode*, bool) { return true; }

// The slot may rewrite the text or clear accept to refuse it. Both pointers refer to variables
// that live only for the duration of this call, so the connection has to be direct, not queued.
bool CTreeList::OnEndEdit(TreeNode* node, int column, QString& text) {
    bool accept = true;
    emit endEditRequested(node, column, &text, &accept);
    return accept;
}

// The node plays no part here; the column's editable flag decides, and a column out of range is
// refused.
bool CTreeList::CanEditCell(TreeNode*, int column) {
    return column >= 0 && column < model_.ColumnCount() && model_.Columns()[static_cast<size_t>(column)].editable;
}

bool CTreeList::OnCellClicked(TreeNode*, int) { return true; }

// Puts the edit box over the edited cell. A null node stands for the new item row, which comes
// right after the last visible row.
void CTreeList::PlaceEdit() {
    const TreeMetrics& m = model_.metrics;
    int column = editedColumn_;
    if (column < 0 || column >= model_.ColumnCount()) return;
    int row = editedNode_ ? editedNode_->row : model_.VisibleRows();
    // With a header of 20, rows of 18 and firstRow 3, row 5 lands at 20 + 2 * 18 = 56.
    int y = m.HeaderHeight() + (row - model_.firstRow) * m.RowHeight();
    int left = model_.ColumnLeft(column);
    int right = left + model_.Columns()[static_cast<size_t>(column)].width;
    int x = left;
    if (column == 0) {
        int depth = editedNode_ ? editedNode_->depth : 0;
        // The first column's text starts after the indent, the expand box and the image. A
        // top-level node has depth 0 and so is moved in by one row height, plus the image width if
        // there are images.
        x = left + (depth + 1) * m.RowHeight() + (m.hasImageList ? m.imageWidth : 0);
    }
    // A deep indent can pass the column's right edge, hence the minimum width of 1.
    edit_->setGeometry(x, y, std::max(right - x, 1), m.RowHeight());
}

// Opens the edit box on a cell, or with repositionOnly just moves it there without changing its
// text, its visibility or the record of the edited cell.
QLineEdit* CTreeList::EditCell(TreeNode* node, int column, bool repositionOnly) {
    if (!repositionOnly && edit_->isVisible()) {
        // An edit still open is committed before its record is overwritten.
        EndEdit();
        if (!node) {
            // Committing may have added a row where the new item row was, so the click is
            // hit-tested again at the cursor. HandlePress may come back to EditCell, but by then
            // the box is hidden and this branch is skipped.
            HandlePress(viewport()->mapFromGlobal(QCursor::pos()));
            return edit_;
        }
    }
    // PlaceEdit reads the target from the members, so they are set for the call and put back
    // afterwards if only the position was wanted.
    TreeNode* keepNode = editedNode_;
    int keepColumn = editedColumn_;
    editedNode_ = node;
    editedColumn_ = column;
    PlaceEdit();
    if (repositionOnly) {
        editedNode_ = keepNode;
        editedColumn_ = keepColumn;
        return edit_;
    }
    QString text;
    if (node && column >= 0 && column < static_cast<int>(node->cells.size()))
        text = QString::fromStdString(node->cells[static_cast<size_t>(column)].text);
    edit_->setFont(font());
    edit_->setText(text);
    edit_->selectAll();
    edit_->show();
    edit_->raise();
    edit_->setFocus();
    return edit_;
}

// Commits the open edit. The result is the node made from the new item row, or null when an
// existing cell was edited, the text was refused or no edit was open.
TreeNode* CTreeList::EndEdit() {
    if (!edit_->isVisible()) return nullptr;
    TreeNode* node = editedNode_;
    int column = editedColumn_;
    QString text = edit_->text();
    TreeNode* created = nullptr;
    editedNode_ = nullptr;
    editedColumn_ = -1;
    // Hidden first, so that the focus change it causes commits nothing twice.
    edit_->hide();
    // OnEndEdit takes text by reference, so what gets stored is the text as the handler left it.
    if (OnEndEdit(node, column, text)) created = model_.CommitEdit(node, column, text.toStdString());
    if (autoUpdate) Relayout();
    setFocus();
    return created;
}

void CTreeList::CancelEdit() {
    editedNode_ = nullptr;
    editedColumn_ = -1;
    edit_->hide();
}

// Gives the cell's text if it is too wide for its column, and an empty string otherwise. In a
// column 100 wide with a margin of 4 the room is 92, so text 93 pixels wide gets a tip.
std::string CTreeList::CellTip(QPoint at) const {
    TreeHit hit = model_.HitTest(at.x(), at.y());
    if (hit.code != kHitCell || !hit.node || hit.column < 0 || hit.column >= model_.ColumnCount() ||
        hit.column >= static_cast<int>(hit.node->cells.size()))
        return {};
    const std::string& text = hit.node->cells[static_cast<size_t>(hit.column)].text;
    const int room = model_.Columns()[static_cast<size_t>(hit.column)].width - 2 * model_.metrics.textMargin;
    return fontMetrics().horizontalAdvance(QString::fromStdString(text)) > room ? text : std::string();
}

bool CTreeList::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const std::string tip = CellTip(help->pos());
        if (tip.empty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
        // Reported as handled even with no tip to show, so the base class does nothing further
        // with the event.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

bool CTreeList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                EndEdit();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                CancelEdit();
                setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && edit_->isVisible()) {
            // The event isn't swallowed, so the line edit still does its own focus handling.
            EndEdit();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Acts on a left press, and also on the press that EditCell replays after a commit.
void CTreeList::HandlePress(const QPoint& pos) {
    TreeHit hit = model_.HitTest(pos.x(), pos.y());
    // Empty space clears the selection. A press on a row but right of the last column still has a
    // node, so it goes to the last branch and selects the row without a cell.
    if (!hit.node && hit.code == kHitNone) {
        model_.ClearSelection();
        viewport()->update();
    } else if (hit.code == kHitHeader) {
        dragging_ = true;
        dragColumn_ = hit.column;
    } else if (hit.code == kHitExpandBox) {
        Expand(hit.node, !hit.node->HasVisibleChildren());
        // Expand leaves the layout alone while autoUpdate is off, but a click must show its effect
        // at once.
        if (!autoUpdate) {
            UpdateScrollBars();
            viewport()->update();
        }
    } else if (hit.code == kHitNewItemRow) {
        if (hit.column >= 0 && CanEditCell(nullptr, hit.column)) EditCell(nullptr, hit.column, false);
    } else if (hit.node) {
        SelectCell(hit.node, hit.column);
        // Emitted after the selection has changed, so slots see the new one.
        emit cellClicked(hit.node, hit.column, hit.code);
        OnCellClicked(hit.node, hit.column);
    }
}

void CTreeList::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        CWindowScroller::Start(this, viewport()->mapTo(this, e->position().toPoint()));
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // Taking the focus from an open edit box commits it through eventFilter, so the hit test below
    // already works on the updated rows.
    setFocus();
    HandlePress(e->position().toPoint());
}

void CTreeList::mouseMoveEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    if (dragging_) {
        // The width follows the pointer during the drag, not just on release.
        model_.DragColumn(dragColumn_, pos.x());
        UpdateScrollBars();
        viewport()->update();
        return;
    }
    TreeHit hit = model_.HitTest(pos.x(), pos.y());
    viewport()->setCursor(!hit.node && hit.column >= 0 && hit.code == kHitHeader ? Qt::SizeHorCursor
                                                                                 : Qt::ArrowCursor);
}

void CTreeList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
}

void CTreeList::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    QPoint pos = e->position().toPoint();
    TreeHit hit = model_.HitTest(pos.x(), pos.y());
    if (hit.code == kHitCell) {
        // A cell that can't be edited is reported through editRefused, so the owner can respond.
        if (CanEditCell(hit.node, hit.column)) EditCell(hit.node, hit.column, false);
        else emit editRefused(hit.node, hit.column);
    } else if (hit.code == kHitImage) {
        Expand(hit.node, !hit.node->HasVisibleChildren());
    } else if (hit.code == kHitHeader) {
        auto& col = model_.Columns()[static_cast<size_t>(hit.column)];
        // Fits the column to its widest entry, with a text margin on both sides. An entry measured
        // at 84 with margins of 4 gives 92. The title isn't measured.
        col.width = model_.MeasureColumnWidth(&model_.Root(), hit.column) + 2 * model_.metrics.textMargin;
        UpdateScrollBars();
        viewport()->update();
    }
}

void CTreeList::keyPressEvent(QKeyEvent* e) {
    NavKey key;
    switch (e->key()) {
    case Qt::Key_Left: key = NavKey::Left; break;
    case Qt::Key_Up: key = NavKey::Up; break;
    case Qt::Key_Right: key = NavKey::Right; break;
    case Qt::Key_Down: key = NavKey::Down; break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    // Arrow keys need a selected node to start from, and do nothing while an edit is open.
    if (edit_->isVisible() || !model_.FirstSelected()) return;
    if (TreeNode* to = model_.Navigate(key)) SelectItem(to);
}

void CTreeList::wheelEvent(QWheelEvent* e) {
    // One row per notch, and only with the scroll bar style.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return;
    // A positive delta means the wheel was turned away from the user, which goes towards the first
    // row: a delta of 120 takes row 5 to row 4.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - e->angleDelta().y() / 120);
}

void CTreeList::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The height and width of the viewport set both scroll limits.
    UpdateScrollBars();
}

// Painting.

void CTreeList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    p.setFont(font());
    const TreeMetrics& m = model_.metrics;
    // One row more than fits, to cover a row cut off at the bottom.
    int lastRow = model_.firstRow + viewport()->height() / m.RowHeight() + 1;
    for (auto& top : model_.Root().children) {
        if (top->row > lastRow) break;
        // Top-level nodes above the view have a y above the header or even below zero. They are
        // still visited, since their children may be on screen.
        int y = m.HeaderHeight() + (top->row - model_.firstRow) * m.RowHeight();
        DrawItem(p, top.get(), -(model_.hpos * m.avgCharWidth), y);
        if (y > viewport()->height()) break;
    }
    // Painted after the rows, so the header covers connector lines that start at a parent scrolled
    // out of view.
    DrawHeader(p);
    DrawGrid(p);
    if (!isEnabled()) DrawDisabled(p, viewport()->rect());
}

// Draws a node and its visible children, indenting x by one row height per level. y enters as the
// node's top and is moved on past the rows visited, so siblings follow one another without working
// out their positions.
void CTreeList::DrawItem(QPainter& p, TreeNode* node, int x, int& y) {
    const TreeMetrics& m = model_.metrics;
    const QPalette& pal = palette();
    int rh = m.RowHeight();
    // Past this check cells[0] exists, because the model gives nodes as many cells as there are
    // columns.
    if (model_.ColumnCount() == 0) return;
    auto drawCell = [&](const TreeCell& cell, int left, int right) {
        QColor fg, bg;
        // The selected cell wins over its selected row, and both win over the cell's own colours.
        if (cell.selected) {
            fg = pal.color(QPalette::HighlightedText);
            bg = pal.color(QPalette::Highlight);
        } else if (node->rowSelected) {
            fg = pal.color(QPalette::Text);
            bg = pal.color(QPalette::Disabled, QPalette::Text);
        } else {
            // A negative colour means the cell has none of its own and takes the palette's.
            fg = cell.textColor < 0 ? pal.color(QPalette::Text) : QColor::fromRgb(static_cast<QRgb>(cell.textColor));
            bg = cell.backColor < 0 ? pal.color(QPalette::Base) : QColor::fromRgb(static_cast<QRgb>(cell.backColor));
        }
        QRect r(left, y, right - left, rh);
        p.fillRect(r, bg);
        p.setPen(fg);
        p.drawText(QRect(left + m.textMargin, y + m.rowGap / 2, right - left - m.textMargin, rh),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(cell.text));
    };
    // Rows scrolled above the header are not painted, but y still advances and their children are
    // still drawn.
    if (y >= m.HeaderHeight()) {
        if (!node->children.empty()) {
            int off = rh / 2 - m.boxSize / 2;
            // drawRect's one-pixel outline adds a pixel to the width and height, so boxSize - 1
            // gives a box of boxSize. Rows of 20 and a box of 9 give an offset of 10 - 4 = 6.
            QRect box(x + off, y + off, m.boxSize - 1, m.boxSize - 1);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(box);
            int cy = box.center().y(), cx = box.center().x();
            p.drawLine(box.left() + 2, cy, box.right() - 2, cy);
            // The upright stroke turns the minus of an open node into the plus of a closed one.
            if (!node->expanded) p.drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
            p.setBrush(Qt::NoBrush);
        }
        int cx = m.reserveExpandColumn ? x + rh : x;
        if (m.hasImageList) {
            const int image = node->cells[0].image;
            if (image >= 0 && image < static_cast<int>(images_.size()))
                p.drawPixmap(QRect(cx, y + (rh - m.imageHeight) / 2, m.imageWidth, m.imageHeight),
                             images_[static_cast<size_t>(image)]);
            // The space is taken even by a node without a valid image, which keeps the texts
            // aligned.
            cx += m.imageWidth;
        }
        int right0 = model_.ColumnLeft(1);
        drawCell(node->cells[0], cx, right0);
        for (int c = 1; c < model_.ColumnCount() && c < static_cast<int>(node->cells.size()); ++c)
            drawCell(node->cells[static_cast<size_t>(c)], model_.ColumnLeft(c), model_.ColumnLeft(c + 1));
    }
    int top = y;
    y += rh;
    if (!node->HasVisibleChildren()) return;
    int lastMid = top;
    std::vector<std::pair<int, bool>> mids;
    for (auto& ch : node->children) {
        // Children below the viewport are skipped, and the connector ends at the last one drawn.
        if (y > viewport()->height()) break;
        int cy = y + rh / 2;
        mids.emplace_back(cy, !ch->children.empty());
        lastMid = cy;
        DrawItem(p, ch.get(), x + rh, y);
    }
    // The connectors come after the children because they reach into the children's area, where
    // cell backgrounds could paint over them.
    p.setPen(QPen(pal.color(QPalette::Disabled, QPalette::Text), 1));
    int lx = x + rh / 2;
    p.drawLine(lx, top + rh / 2 + m.boxSize / 2 + 1, lx, lastMid);
    // A branch stops at the left edge of a child's box, or runs on to where the right edge would
    // be if there is none. With rows of 20 and a box of 9 that is 16 or 24 pixels.
    for (auto& [cy, hasKids] : mids)
        p.drawLine(lx, cy, lx + (hasKids ? rh - m.boxSize / 2 : rh + m.boxSize / 2), cy);
}

void CTreeList::DrawHeader(QPainter& p) {
    const TreeMetrics& m = model_.metrics;
    const QPalette& pal = palette();
    int hh = m.HeaderHeight();
    p.setPen(pal.color(QPalette::Text));
    auto face = [&](const QRect& r) {
        p.fillRect(r, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    int right = 0;
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        int left = model_.ColumnLeft(c);
        const auto& col = model_.Columns()[static_cast<size_t>(c)];
        // One pixel wider than the column, so neighbouring faces overlap at the border.
        face(QRect(left, 0, col.width + 1, hh));
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(QRect(left + m.textMargin, m.rowGap / 2 + 1, col.width - m.textMargin, hh),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(col.title));
        right = left + col.width;
    }
    if (right < viewport()->width()) face(QRect(right, -1, viewport()->width() - right + 1, hh + 1));
}

void CTreeList::DrawGrid(QPainter& p) {
    const TreeMetrics& m = model_.metrics;
    int rh = m.RowHeight(), hh = m.HeaderHeight();
    // The smaller of the rows left from firstRow and the rows that fit, plus a partial one. With
    // 30 rows, firstRow 25 and room for 11, 5 are drawn.
    int drawn = std::min(model_.VisibleRows() - model_.firstRow, (viewport()->height() - hh) / rh + 1);
    drawn = std::max(drawn, 0);
    if (model_.newItemRow) {
        p.setPen(palette().color(QPalette::Text));
        // The star marks the new item row, even when grid lines are off.
        p.drawText(QRect(rh / 3, hh + drawn * rh, rh, rh), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("*"));
    }
    if (!gridLines) return;
    p.setPen(QPen(palette().color(QPalette::Disabled, QPalette::Text), 1));
    // The new item row gets a line of its own.
    int lines = drawn + (model_.newItemRow ? 1 : 0);
    int right = model_.ColumnLeft(model_.ColumnCount());
    for (int r = 1; r <= lines; ++r) p.drawLine(0, hh + r * rh - 1, right, hh + r * rh - 1);
    for (int c = 1; c <= model_.ColumnCount(); ++c) {
        int x = model_.ColumnLeft(c);
        p.drawLine(x, 0, x, hh + lines * rh);
    }
}

void CTreeList::DrawDisabled(QPainter& p, const QRect& rect) {
    // White at about 70 percent opacity, painted last so that it fades everything beneath it.
    p.fillRect(rect, QColor(255, 255, 255, 178));
}

}  // namespace controls
