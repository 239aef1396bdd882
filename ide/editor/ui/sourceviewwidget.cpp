/*
 * Draws the margin and the overlays of a source view around what CTextViewWidget paints, and turns
 * mouse input in the margin into folds, execution point drags and callbacks. PaintRow works in
 * coordinates local to one row, while PaintOverRows draws the lines that span rows in viewport
 * coordinates. A drag lives in movingExecutionPoint_ and executionPointLine_: the press sets them,
 * moves carry the text cursor along, and the release reports the new line through
 * onExecutionPointDropped without moving the mark itself. Input not handled here goes on to the
 * base class.
 */
#include "editorui/sourceviewwidget.h"

#include <algorithm>
#include <array>

#include <QMouseEvent>
#include <QPainter>

#include "editor/colors.h"
#include "platform/strings.h"

namespace editorui {

using namespace editor;

namespace {

QColor FromColorRef(uint32_t c) { return QColor::fromRgb(ColorRefToRgb(c & 0xFFFFFF)); }

// The part of the margin where the execution point's arrow is picked up.
constexpr int kExecutionArrowWidth = 16;

} // namespace

CSourceViewWidget::CSourceViewWidget(QWidget* parent) : CSourceViewWidget(std::make_unique<CSourceView>(), parent) {}

// Takes over the view and hands it to the base class. Without mouse tracking Qt sends moves only
// while a button is down, so the cursor would not change on a plain hover.
CSourceViewWidget::CSourceViewWidget(std::unique_ptr<CSourceView> view, QWidget* parent)
    : CTextViewWidget(std::move(view), parent) {
    // The cursor shows where the execution point can be picked up.
    viewport()->setMouseTracking(true);
}

bool CSourceViewWidget::IsExecutionPointHit(int x, int y) const {
    const CSourceView& v = Source();
    if (!v.Buffer() || x < 0 || x >= kExecutionArrowWidth || y < 0) return false;
    // Rows count from the top row down: with 10 rows, TopRow 4 and a row height of 16, y from 96
    // on lies below the text. The test keeps that empty space from counting as a hit on whatever
    // line ClientToText gives there.
    if (y >= (v.RowCount() - v.TopRow()) * v.GetRowHeight()) return false;
    int line = v.ClientToText(x, y).y;
    return line >= 0 && line < v.GetLineCount() && (v.Buffer()->GetLineFlags(line) & LineMarkCurrent);
}

// A running drag is tested first, so the closed hand stays even when the pointer has left the
// arrow.
void CSourceViewWidget::UpdateMouseCursor(const QPoint& at, Qt::MouseButtons buttons) {
    Qt::CursorShape shape;
    if (movingExecutionPoint_)
        shape = Qt::ClosedHandCursor;
    else if (IsExecutionPointHit(at.x(), at.y()))
        shape = Qt::OpenHandCursor;
    else
        return CTextViewWidget::UpdateMouseCursor(at, buttons);
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void CSourceViewWidget::SetSourceBuffer(CCrystalTextBuffer* buffer, const std::string& path) {
    Source().SetDocumentPath(path);
    SetBuffer(buffer);
    Source().ComputeOutline();
    ScrollBarsChanged();
}

// The base class paints first and the parts here go over it, so their order decides what stays
// visible. A negative line has no text behind it and stops after the base painting. Engine
// underlines come before the margin test, so they show even when the margin is too narrow for the
// rest.
void CSourceViewWidget::PaintRow(QPainter& p, int row, int line) {
    CSourceView& v = Source();
    // The margin follows the line count's digits before anything is drawn with it.
    if (v.UpdateMarginWidth(QFontMetrics(ViewFont()).horizontalAdvance(QLatin1Char('X')))) ScrollBarsChanged();
    CTextViewWidget::PaintRow(p, row, line);
    if (line < 0 || !v.Buffer()) return;
    if (engineUnderlines) DrawEngineUnderlines(p, line);
    const SLineInfo& info = v.Buffer()->GetLineInfo(line);
    int rh = v.GetRowHeight(), margin = v.GetSelectionMarginWidth();
    if (margin <= 21) return;
    p.fillRect(margin - 3, 0, 3, rh, FromColorRef(v.GetColorForCategory(1)));
    // A line with any mark shows no number.
    if (v.LineNumbersShown() && info.marks == 0) {
        p.save();
        p.setFont(ViewFont());
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, margin - 20, rh), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::number(line + 1));
        p.restore();
    }
    if (info.foldSize != 0) {
        // A minus for an expanded block, a plus for a collapsed one.
        QRect box(margin - 17, 3, 10, 10);
        p.save();
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(box);
        // With a margin of 40 the box starts at x 23 and its right() is 32, so the minus runs from
        // 25 to 30 and the upright of the plus stands at 28.
        int cx = box.left() + 5, cy = box.top() + 5;
        p.drawLine(box.left() + 2, cy, box.right() - 2, cy);
        if (info.collapsed) p.drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
        p.restore();
    }
    // Covers the same 3 pixel strip filled above, so it must come later; any other state keeps the
    // category colour.
    if (info.changeState == 1 || info.changeState == 2)
        p.fillRect(margin - 3, 0, 3, rh, info.changeState == 1 ? QColor(255, 255, 0) : QColor(0, 255, 0));
    if (info.collapsed && info.foldSize > 0)
        p.fillRect(margin, rh - 1, p.device()->width() - margin, 1, FromColorRef(v.GetColorForCategory(7)));
}

void CSourceViewWidget::PaintOverRows(QPainter& out) {
    CSourceView& v = Source();
    if (!v.Buffer()) return;
    const int count = v.GetLineCount(), rh = v.GetRowHeight(), height = viewport()->height();
    const int margin = v.GetSelectionMarginWidth();
    // A breakpoint that reaches down or up to another line (its origin) is joined to that line in
    // the margin; an origin whose line is gone is forgotten.
    out.save();
    out.setPen(QPen(FromColorRef(v.GetColorForCategory(19)), 1));
    for (int i = 0; i < count; ++i) {
        SLineInfo& marked = v.Buffer()->LineInfo(i);
        if (marked.breakpointOrigin == std::array<uint8_t, 16>{}) continue;
        int origin = -1;
        for (int k = 0; k < count && origin < 0; ++k)
            if (v.Buffer()->GetLineInfo(k).identity == marked.breakpointOrigin) origin = k;
        if (origin < 0) {
            // This writes to the buffer during a paint, so the next paint no longer searches for
            // the lost line.
            marked.breakpointOrigin = {};
            continue;
        }
        int x = 0, top = 0, originTop = 0;
        v.TextToClient(CPoint{0, i}, &x, &top);
        v.TextToClient(CPoint{0, origin}, &x, &originTop);
        // The join starts at the bottom of the marked row, whichever side the origin is on. With a
        // row height of 16, a marked row at 160 and an origin at 320, it runs from 176 to 328 and
        // then turns right for 10 pixels.
        const int middle = originTop + rh / 2;
        out.drawLine(kExecutionArrowWidth, top + rh, kExecutionArrowWidth, middle);
        out.drawLine(kExecutionArrowWidth, middle, kExecutionArrowWidth + 10, middle);
    }
    out.restore();
    out.save();
    // The clip keeps guides out of the margin when the text is scrolled sideways.
    out.setClipRect(margin, 0, std::max(0, viewport()->width() - margin), height);
    out.setPen(QPen(FromColorRef(v.GetColorForCategory(7)), 1, Qt::DotLine));
    for (int j = 0; j < count; ++j) {
        const SLineInfo& head = v.Buffer()->GetLineInfo(j);
        if (!head.visible || head.foldSize <= 0 || head.collapsed) continue;
        const int e = std::min(count - 1, j + head.foldSize);
        int x = 0, top = 0, ex = 0, endTop = 0;
        v.TextToClient(CPoint{static_cast<int>(v.GetIndentText(j).size()), j}, &x, &top);
        v.TextToClient(CPoint{0, e}, &ex, &endTop);
        if (top > height || endTop < 0) continue;
        out.drawLine(x, top, x, endTop + rh);
    }
    out.restore();
}

QString CSourceViewWidget::PrintedLineText(int line) const {
    QString text = CTextViewWidget::PrintedLineText(line);
    if (!Source().LineNumbersShown()) return text;
    // Line index 41 prints as 00042, a colon, a tab and the text; numbers above 99999 just grow
    // wider.
    return QString::fromStdString(plat::StrPrintf("%05d:\t%s", line + 1, text.toStdString().c_str()));
}

void CSourceViewWidget::DrawEngineUnderlines(QPainter& p, int line) {
    std::vector<Underline> marks = engineUnderlines(line);
    if (marks.empty()) return;
    CSourceView& v = Source();
    const int rh = v.GetRowHeight();
    QPen pens[2] = {QPen(FromColorRef(v.GetColorForCategory(13)), 2), QPen(FromColorRef(v.GetColorForCategory(14)), 2)};
    p.save();
    for (const Underline& m : marks) {
        int x1 = 0, x2 = 0, y = 0;
        // The marks count characters from 1 and include the last one: first 3 and last 5 give
        // positions 2 to 5. The y that comes back is not used, because the painter already stands
        // at the row's top.
        v.TextToClient(CPoint{std::max(0, m.first - 1), line}, &x1, &y);
        v.TextToClient(CPoint{std::max(0, m.last), line}, &x2, &y);
        p.setPen(pens[m.kind == 1 ? 1 : 0]);
        p.drawLine(x1, rh - 1, x2, rh - 1);
    }
    p.restore();
}

// The arrow is tested before the fold box, and a hit on either consumes the press, so the base
// class never sees it.
void CSourceViewWidget::mousePressEvent(QMouseEvent* e) {
    CSourceView& v = Source();
    if (e->button() == Qt::LeftButton) {
        int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
        // A press on the execution point's arrow only picks it up; letting go moves it.
        if (IsExecutionPointHit(x, y)) {
            setFocus(Qt::MouseFocusReason);
            movingExecutionPoint_ = true;
            executionPointLine_ = v.ClientToText(x, y).y;
            UpdateMouseCursor(e->position().toPoint(), e->buttons());
            return;
        }
        int line = v.ClientToText(x, y).y;
        if (y >= 0 && y < v.RowCount() * v.GetRowHeight() - v.TopRow() * v.GetRowHeight() && v.IsFoldBoxHit(x, line)) {
            v.ToggleFold(line);
            // Folding changes the rows on show, so the bars and the viewport follow; the callback
            // fires whether or not the cursor moved.
            ScrollBarsChanged();
            viewport()->update();
            if (onCursorMoved) onCursorMoved();
            return;
        }
    }
    CTextViewWidget::mousePressEvent(e);
}

void CSourceViewWidget::mouseMoveEvent(QMouseEvent* e) {
    if (movingExecutionPoint_) {
        UpdateMouseCursor(e->position().toPoint(), e->buttons());
        // The cursor goes along to the start of the line the execution point would go to.
        CSourceView& v = Source();
        if (!v.Buffer()) return;
        int y = std::clamp(static_cast<int>(e->position().y()), 0, std::max(0, viewport()->height() - 1));
        CPoint at{0, std::clamp(v.ClientToText(0, y).y, 0, std::max(0, v.GetLineCount() - 1))};
        // Anchor, cursor and both selection ends go to the same point, which leaves an empty
        // selection. The test skips the repaint while the pointer stays on one line.
        if (!(at == v.GetCursorPos()) || v.HasSelection()) {
            v.SetAnchor(at);
            v.SetCursorPosition(at);
            v.ChangeSelection(at, at);
            viewport()->update();
            if (onCursorMoved) onCursorMoved();
        }
        return;
    }
    CTextViewWidget::mouseMoveEvent(e);
}

void CSourceViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && movingExecutionPoint_) {
        // Cleared before UpdateMouseCursor runs, or the closed hand would stay after the drag.
        movingExecutionPoint_ = false;
        CSourceView& v = Source();
        int y = std::clamp(static_cast<int>(e->position().y()), 0, std::max(0, viewport()->height() - 1));
        // The line comes from y alone, so the button may be let go anywhere across the text.
        int line = std::clamp(v.ClientToText(0, y).y, 0, std::max(0, v.GetLineCount() - 1));
        UpdateMouseCursor(e->position().toPoint(), e->buttons());
        // Let go where it was picked up (a click, or the press of a double click): it stays put.
        if (line != executionPointLine_ && onExecutionPointDropped) onExecutionPointDropped(line);
        viewport()->update();
        return;
    }
    CTextViewWidget::mouseReleaseEvent(e);
}

// Qt delivers the first click's press and release before this event, so those have already passed
// through the handlers above. Without a margin callback the base class gets the double click.
void CSourceViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    CSourceView& v = Source();
    int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
    if (e->button() == Qt::LeftButton && x < v.GetSelectionMarginWidth() && onMarginDoubleClick) {
        onMarginDoubleClick(v.ClientToText(x, y).y);
        viewport()->update();
        return;
    }
    CTextViewWidget::mouseDoubleClickEvent(e);
}

} // namespace editorui
