/*
 * Divides its area into at most two rows and two columns of CTextViewWidget panes that share the
 * splitter's own scroll bars. Split boxes and dividers report their drags through StartTracking,
 * MoveTracking and StopTracking; a hatched bar follows the mouse, and the panes change only at the
 * release. When panes come or go the order is fixed: panes_ and the counts first, then Relink for
 * the sibling lists, Layout for the geometry and MirrorBars for the bars. Scrolling runs both ways
 * between bars and panes, and mirroring_ together with blocked signals keeps one from setting off
 * the other.
 */
#include "editorui/splitterwnd.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

#include "editorui/textviewwidget.h"

namespace editorui {

namespace {

// The thickness of a divider, and the length of a split box along its scroll bar.
constexpr int kGap = 6;

// A split box or a divider: it shows the splitter's cursor and hands its drag to the splitter.
class SplitHandle : public QWidget {
public:
    SplitHandle(CSplitterWnd* owner, CSplitterWnd::Handle kind) : QWidget(owner), owner_(owner), kind_(kind) {
        const bool rows = kind == CSplitterWnd::Handle::RowBox || kind == CSplitterWnd::Handle::RowDivider;
        setCursor(rows ? Qt::SplitVCursor : Qt::SplitHCursor);
        // Indexed by the handle kind, so the names must stand in the order of Handle's values. The
        // array of rectangles in Layout relies on the same order.
        static const char* const kNames[] = {"RowSplitBox", "ColumnSplitBox", "RowDivider", "ColumnDivider"};
        setObjectName(kNames[int(kind)]);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        if (kind_ == CSplitterWnd::Handle::RowBox || kind_ == CSplitterWnd::Handle::ColumnBox) {
            QStyleOptionButton o;
            o.initFrom(this);
            o.rect = r;
            o.state |= QStyle::State_Raised;
            p.fillRect(r, palette().button());
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p, this);
            return;
        }
        p.fillRect(r, palette().window());
        p.setPen(palette().color(QPalette::Light));
        if (kind_ == CSplitterWnd::Handle::RowDivider) {
            p.drawLine(r.left(), r.top(), r.right(), r.top());
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        } else {
            p.drawLine(r.left(), r.top(), r.left(), r.bottom());
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Qt keeps sending the moves of a drag to the handle that was pressed, even far outside
        // it. Positions are therefore passed in the splitter's coordinates, the ones TrackerRect
        // works in.
        if (e->button() == Qt::LeftButton) owner_->StartTracking(kind_, mapToParent(e->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) owner_->MoveTracking(mapToParent(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) owner_->StopTracking(mapToParent(e->position().toPoint()));
    }

private:
    CSplitterWnd* owner_;
    CSplitterWnd::Handle kind_;
};

// The hatched bar that shows where a drag would put the divider.
class Tracker : public QWidget {
public:
    explicit Tracker(QWidget* parent) : QWidget(parent) {
        setObjectName("SplitTracker");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

} // namespace

// Starts with a single pane at row 0, column 0. The limits are clamped to 1 or 2 because the
// arrays of panes and bars are filled and walked for two. The bars, handles and corner must exist
// before Layout and MirrorBars run, and makePane_ has to deliver a pane, since it is used at once.
CSplitterWnd::CSplitterWnd(PaneMaker makePane, int maxRows, int maxColumns, QSize minPane, QWidget* parent)
    : QWidget(parent), makePane_(std::move(makePane)), maxRows_(std::clamp(maxRows, 1, 2)),
      maxColumns_(std::clamp(maxColumns, 1, 2)), min_(minPane) {
    setObjectName("Splitter");
    for (int i = 0; i < 2; ++i) {
        vbars_[size_t(i)] = new QScrollBar(Qt::Vertical, this);
        hbars_[size_t(i)] = new QScrollBar(Qt::Horizontal, this);
        vbars_[size_t(i)]->setObjectName(QString("VerticalBar%1").arg(i));
        hbars_[size_t(i)]->setObjectName(QString("HorizontalBar%1").arg(i));
        // A bar the user moves moves every pane of its row (column).
        connect(vbars_[size_t(i)], &QScrollBar::valueChanged, this, [this, i](int value) {
            // A bar whose row does not exist has no panes to move: the second row's cells are null
            // while rows_ is 1.
            if (mirroring_ || i >= rows_) return;
            for (int c = 0; c < columns_; ++c) panes_[size_t(i)][size_t(c)]->verticalScrollBar()->setValue(value);
            MirrorBars();
        });
        connect(hbars_[size_t(i)], &QScrollBar::valueChanged, this, [this, i](int value) {
            if (mirroring_ || i >= columns_) return;
            for (int r = 0; r < rows_; ++r) panes_[size_t(r)][size_t(i)]->horizontalScrollBar()->setValue(value);
            MirrorBars();
        });
    }
    for (Handle h : {Handle::RowBox, Handle::ColumnBox, Handle::RowDivider, Handle::ColumnDivider})
        handles_[size_t(h)] = new SplitHandle(this, h);
    corner_ = new QWidget(this);
    corner_->setAutoFillBackground(true);
    tracker_ = new Tracker(this);
    tracker_->hide();
    Adopt(makePane_(), 0, 0);
    active_ = panes_[0][0];
    Relink();
    Layout();
    MirrorBars();
}

CSplitterWnd::~CSplitterWnd() {
    // The panes go with the splitter's children, after its bars: they must not call back.
    for (auto& row : panes_)
        for (CTextViewWidget* pane : row)
            if (pane) Release(pane);
}

// Cuts both ways back from a pane to the splitter, the callback and the event filter. It must run
// before a pane is deleted, or its teardown could reach bars and cells that are already going.
void CSplitterWnd::Release(CTextViewWidget* pane) {
    pane->onScrollBarsChanged = nullptr;
    pane->removeEventFilter(this);
}

// Checks against the rows and columns in use, so an unsplit splitter gives null for row 1.
CTextViewWidget* CSplitterWnd::GetPane(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return panes_[size_t(row)][size_t(column)];
}

CTextViewWidget* CSplitterWnd::GetActivePane() const { return active_ ? active_ : panes_[0][0]; }

// Makes the pane a child, so Qt deletes it with the splitter, and enters it in its cell. The cell
// should be empty, because a pane already there is not released.
void CSplitterWnd::Adopt(CTextViewWidget* pane, int row, int column) {
    pane->setParent(this);
    // The splitter's bars stand in for the pane's own.
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->onScrollBarsChanged = [this] { MirrorBars(); };
    pane->installEventFilter(this);
    panes_[size_t(row)][size_t(column)] = pane;
    // setParent hides a widget, so the pane has to be shown again.
    pane->show();
}

bool CSplitterWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn) return QWidget::eventFilter(watched, event);
    // Tab is a key of the text in a pane, so a focus that comes by Tab was moved by the toolkit
    // (the window went behind another): it goes back to the pane the user worked in.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        // The new reason matters: the FocusIn this causes takes the path below and does not bounce
        // back here.
        if (active_ && active_ != watched) active_->setFocus(Qt::OtherFocusReason);
        return QWidget::eventFilter(watched, event);
    }
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (panes_[size_t(r)][size_t(c)] == watched) active_ = panes_[size_t(r)][size_t(c)];
    return QWidget::eventFilter(watched, event);
}

// The views hold plain pointers to each other, so the lists are rebuilt from nothing whenever a
// pane is added or deleted; a stale entry would point at a dead view. Panes in one row are
// vertical siblings, since they share a vertical bar. In a 2 by 2 layout pane (0,1) gets (0,0) as
// its vertical sibling and (1,1) as its horizontal one.
void CSplitterWnd::Relink() {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            CTextViewWidget* pane = panes_[size_t(r)][size_t(c)];
            pane->setProperty("paneId", IdFromRowCol(r, c));
            editor::CCrystalEditView& v = pane->View();
            v.verticalSiblings.clear();
            v.horizontalSiblings.clear();
            for (int k = 0; k < columns_; ++k)
                if (k != c) v.verticalSiblings.push_back(&panes_[size_t(r)][size_t(k)]->View());
            for (int k = 0; k < rows_; ++k)
                if (k != r) v.horizontalSiblings.push_back(&panes_[size_t(k)][size_t(c)]->View());
        }
}

int CSplitterWnd::BarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }
int CSplitterWnd::PanesHeight() const { return std::max(0, height() - BarExtent()); }
int CSplitterWnd::PanesWidth() const { return std::max(0, width() - BarExtent()); }

// An empty rectangle means the handle is not wanted now, and Layout hides it. The next three
// functions follow the same rule.
QRect CSplitterWnd::RowSplitBox() const {
    if (rows_ >= maxRows_) return {};
    return QRect(PanesWidth(), 0, BarExtent(), kGap);
}

QRect CSplitterWnd::ColumnSplitBox() const {
    if (columns_ >= maxColumns_) return {};
    return QRect(0, PanesHeight(), kGap, BarExtent());
}

QRect CSplitterWnd::RowDivider() const {
    if (rows_ < 2) return {};
    return QRect(0, firstRow_, width(), kGap);
}

QRect CSplitterWnd::ColumnDivider() const {
    if (columns_ < 2) return {};
    return QRect(firstColumn_, 0, kGap, height());
}

void CSplitterWnd::Layout() {
    const int bar = BarExtent(), ph = PanesHeight(), pw = PanesWidth();
    // The first row (column) keeps the size the user gave it as the window changes, as far as the
    // other has room; a window made small for a while gets its panes back as they were.
    firstRow_ = std::max(0, std::min(idealRow_, ph - kGap - min_.height()));
    firstColumn_ = std::max(0, std::min(idealColumn_, pw - kGap - min_.width()));
    auto rowTop = [&](int r) { return r == 0 ? 0 : firstRow_ + kGap; };
    auto rowHeight = [&](int r) { return rows_ == 1 ? ph : r == 0 ? firstRow_ : std::max(0, ph - firstRow_ - kGap); };
    auto colLeft = [&](int c) { return c == 0 ? 0 : firstColumn_ + kGap; };
    auto colWidth = [&](int c) { return columns_ == 1 ? pw : c == 0 ? firstColumn_ : std::max(0, pw - firstColumn_ - kGap); };
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            panes_[size_t(r)][size_t(c)]->setGeometry(colLeft(c), rowTop(r), colWidth(c), rowHeight(r));
    for (int r = 0; r < 2; ++r) {
        QScrollBar* v = vbars_[size_t(r)];
        v->setVisible(r < rows_);
        if (r >= rows_) continue;
        // With room for another row the split box takes the top of the first row's bar.
        const int box = rows_ < maxRows_ ? kGap : 0;
        // The box is non-zero only while one of two possible rows is in use, so a second bar is
        // never shortened.
        v->setGeometry(pw, rowTop(r) + box, bar, std::max(0, rowHeight(r) - box));
    }
    for (int c = 0; c < 2; ++c) {
        QScrollBar* h = hbars_[size_t(c)];
        h->setVisible(c < columns_);
        if (c >= columns_) continue;
        const int box = columns_ < maxColumns_ ? kGap : 0;
        h->setGeometry(colLeft(c) + box, ph, std::max(0, colWidth(c) - box), bar);
    }
    const QRect rects[] = {RowSplitBox(), ColumnSplitBox(), RowDivider(), ColumnDivider()};
    for (size_t i = 0; i < handles_.size(); ++i) {
        handles_[i]->setVisible(!rects[i].isEmpty());
        if (!rects[i].isEmpty()) {
            handles_[i]->setGeometry(rects[i]);
            // Panes adopted later stack above older children, so the handles are lifted again.
            handles_[i]->raise();
        }
    }
    corner_->setGeometry(pw, ph, bar, bar);
}

// New geometry can change the panes' scroll ranges, so the bars are copied after Layout, not
// before.
void CSplitterWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
    MirrorBars();
}

// Copies from the panes to the shared bars. Panes call this through onScrollBarsChanged, and the
// flag turns a nested call into a no-op.
void CSplitterWnd::MirrorBars() {
    if (mirroring_) return;
    mirroring_ = true;
    auto copy = [](QScrollBar* from, QScrollBar* to) {
        // With signals on, setting the shared bar would run its valueChanged handler and scroll
        // the panes in turn.
        const QSignalBlocker block(to);
        // The range goes before the value, because setValue clamps to the current range: with an
        // old maximum of 200, a value of 500 would stop at 200.
        to->setRange(from->minimum(), from->maximum());
        to->setPageStep(from->pageStep());
        to->setSingleStep(from->singleStep());
        to->setValue(from->value());
        to->setEnabled(from->isEnabled());
    };
    // Panes of one row show the same lines and panes of one column the same columns: the first
    // pane of each speaks for the others.
    for (int r = 0; r < rows_; ++r)
        if (panes_[size_t(r)][0]) copy(panes_[size_t(r)][0]->verticalScrollBar(), vbars_[size_t(r)]);
    // The null tests count during a split: columns_ or rows_ is already 2 while the new cells are
    // still being filled, and a pane's callback may arrive in between.
    for (int c = 0; c < columns_; ++c)
        if (panes_[0][size_t(c)]) copy(panes_[0][size_t(c)]->horizontalScrollBar(), hbars_[size_t(c)]);
    mirroring_ = false;
}

// y is the height wanted for the first row. The split is refused, with nothing changed, when the
// rows are used up or either part would fall below the minimum: with 300 pixels, a gap of 6 and a
// minimum of 40, y may run from 40 to 254.
bool CSplitterWnd::SplitRow(int y) {
    const int ph = PanesHeight();
    if (rows_ >= maxRows_ || y < min_.height() || ph - y - kGap < min_.height()) return false;
    idealRow_ = y;
    rows_ = 2;
    for (int c = 0; c < columns_; ++c) Adopt(makePane_(), 1, c);
    // Relink and Layout use the cells without a null test, so they wait until the whole new row is
    // filled.
    Relink();
    Layout();
    // A new pane starts where the panes it shares its bars with stand.
    for (int c = 0; c < columns_; ++c) {
        CTextViewWidget* pane = panes_[1][size_t(c)];
        // The column comes from the pane above, which shares the horizontal bar. A right-hand pane
        // takes its top line from the new left one, which shares the vertical bar.
        // ScrollBarsChanged then brings the pane's own bars up to date before MirrorBars reads
        // them.
        pane->View().ScrollToColumn(panes_[0][size_t(c)]->View().FirstVisibleColumn());
        if (c != 0) pane->View().ScrollToTopLine(panes_[1][0]->View().TopLine());
        pane->ScrollBarsChanged();
    }
    MirrorBars();
    return true;
}

// Works like SplitRow with the axes swapped: a new pane takes its top line from the left pane of
// its row, and the lower one takes its column from the upper.
bool CSplitterWnd::SplitColumn(int x) {
    const int pw = PanesWidth();
    if (columns_ >= maxColumns_ || x < min_.width() || pw - x - kGap < min_.width()) return false;
    idealColumn_ = x;
    columns_ = 2;
    for (int r = 0; r < rows_; ++r) Adopt(makePane_(), r, 1);
    Relink();
    Layout();
    for (int r = 0; r < rows_; ++r) {
        CTextViewWidget* pane = panes_[size_t(r)][1];
        pane->View().ScrollToTopLine(panes_[size_t(r)][0]->View().TopLine());
        if (r != 0) pane->View().ScrollToColumn(panes_[0][1]->View().FirstVisibleColumn());
        pane->ScrollBarsChanged();
    }
    MirrorBars();
    return true;
}

// A divider dropped too near an edge deletes the row on that side. With 300 pixels, a gap of 6 and
// a minimum of 40, y 30 deletes the first row, and y 260 deletes the second, which would keep just
// 34.
void CSplitterWnd::TrackRowSize(int y) {
    if (rows_ < 2) return;
    if (y < min_.height())
        DeleteRow(0);
    else if (PanesHeight() - y - kGap < min_.height())
        DeleteRow(1);
    else {
        idealRow_ = y;
        Layout();
        MirrorBars();
    }
}

void CSplitterWnd::TrackColumnSize(int x) {
    if (columns_ < 2) return;
    if (x < min_.width())
        DeleteColumn(0);
    else if (PanesWidth() - x - kGap < min_.width())
        DeleteColumn(1);
    else {
        idealColumn_ = x;
        Layout();
        MirrorBars();
    }
}

void CSplitterWnd::DeleteRow(int row) {
    if (rows_ < 2 || row < 0 || row > 1) return;
    bool hadFocus = false;
    int activeColumn = 0;
    for (int c = 0; c < columns_; ++c) {
        // A reference to the cell, so setting it to null empties panes_ before the delete. Code
        // that runs during the delete then finds null, not a dying pane.
        CTextViewWidget*& pane = panes_[size_t(row)][size_t(c)];
        if (pane == active_) {
            active_ = nullptr;
            activeColumn = c;
        }
        // Read before the delete, as the focus is lost with the pane.
        hadFocus = hadFocus || pane->hasFocus();
        CTextViewWidget* gone = pane;
        pane = nullptr;
        Release(gone);
        delete gone;
    }
    // The remaining row must stand at index 0, where the rest of the code looks when rows_ is 1.
    if (row == 0) panes_[0] = panes_[1];
    panes_[1] = {};
    rows_ = 1;
    // If the active pane was deleted, the survivor in the same column takes over; otherwise
    // active_ still points at the right pane, even if its row index changed.
    if (!active_) active_ = panes_[0][size_t(activeColumn)];
    Relink();
    Layout();
    MirrorBars();
    // Focus comes last, so the FocusIn it raises finds the new cells and counts in eventFilter.
    if (hadFocus) active_->setFocus();
}

void CSplitterWnd::DeleteColumn(int column) {
    if (columns_ < 2 || column < 0 || column > 1) return;
    bool hadFocus = false;
    int activeRow = 0;
    for (int r = 0; r < rows_; ++r) {
        CTextViewWidget*& pane = panes_[size_t(r)][size_t(column)];
        if (pane == active_) {
            active_ = nullptr;
            activeRow = r;
        }
        hadFocus = hadFocus || pane->hasFocus();
        CTextViewWidget* gone = pane;
        pane = nullptr;
        Release(gone);
        delete gone;
        // Moves the surviving pane to the left and leaves the null on the right. When the right
        // column goes, the cells already stand that way.
        if (column == 0) std::swap(panes_[size_t(r)][0], panes_[size_t(r)][1]);
    }
    columns_ = 1;
    if (!active_) active_ = panes_[size_t(activeRow)][0];
    Relink();
    Layout();
    MirrorBars();
    if (hadFocus) active_->setFocus();
}

// Centres the bar on the mouse and holds it within the pane area: y 100 gives a top of 97, and in
// 300 pixels the top stays between 0 and 294.
QRect CSplitterWnd::TrackerRect(Handle handle, QPoint at) const {
    if (handle == Handle::RowBox || handle == Handle::RowDivider)
        return QRect(0, std::clamp(at.y() - kGap / 2, 0, std::max(0, PanesHeight() - kGap)), width(), kGap);
    return QRect(std::clamp(at.x() - kGap / 2, 0, std::max(0, PanesWidth() - kGap)), 0, kGap, height());
}

void CSplitterWnd::StartTracking(Handle handle, QPoint at) {
    tracking_ = handle;
    isTracking_ = true;
    tracker_->setGeometry(TrackerRect(handle, at));
    tracker_->show();
    tracker_->raise();
}

void CSplitterWnd::MoveTracking(QPoint at) {
    if (isTracking_) tracker_->setGeometry(TrackerRect(tracking_, at));
}

// A release without a started drag does nothing. The final place comes from TrackerRect again, so
// the split lands where the bar was shown. A box dropped too near an edge is refused by SplitRow
// or SplitColumn and leaves the panes alone, while a divider dropped there deletes panes.
void CSplitterWnd::StopTracking(QPoint at) {
    if (!isTracking_) return;
    isTracking_ = false;
    tracker_->hide();
    const QRect r = TrackerRect(tracking_, at);
    switch (tracking_) {
    case Handle::RowBox: SplitRow(r.top()); break;
    case Handle::ColumnBox: SplitColumn(r.left()); break;
    case Handle::RowDivider: TrackRowSize(r.top()); break;
    case Handle::ColumnDivider: TrackColumnSize(r.left()); break;
    }
}

} // namespace editorui
