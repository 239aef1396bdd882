/*
 * Runs an auto-scroll mode: a small round marker at a point of a scroll area grabs mouse and
 * keyboard, and the pointer's distance from that point sets the scrolling speed. Start finds which
 * bars can move, ends a marker that is still live and creates a new one. Mouse moves recompute the
 * step, and a 30 ms timer applies it, so scrolling goes on while the pointer rests. Input that
 * stops the mode leads to End, which drops the grabs, posts an event of DoneEventType to the
 * target and closes the marker. g_live holds the running marker until End or the destructor clears
 * it.
 */
#include "controls/windowscroller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

#include "paint.h"

namespace controls {

namespace {

CWindowScroller* g_live = nullptr;

bool CanScroll(const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
    return policy != Qt::ScrollBarAlwaysOff && bar->isEnabled() && bar->maximum() > bar->minimum();
}

Qt::CursorShape CursorFor(ScrollCursor c, int dirs) {
    switch (c) {
    case ScrollCursor::Up:
    case ScrollCursor::Down: return Qt::SizeVerCursor;
    case ScrollCursor::Left:
    case ScrollCursor::Right: return Qt::SizeHorCursor;
    case ScrollCursor::UpLeft:
    case ScrollCursor::DownRight: return Qt::SizeFDiagCursor;
    case ScrollCursor::UpRight:
    case ScrollCursor::DownLeft: return Qt::SizeBDiagCursor;
    case ScrollCursor::Neutral: break;
    }
    // Neutral shows which axes can scroll, so a target with just a vertical range gets the
    // vertical cursor while the pointer rests at the origin.
    return dirs == kScrollVertical ? Qt::SizeVerCursor : dirs == kScrollHorizontal ? Qt::SizeHorCursor
                                                                                : Qt::SizeAllCursor;
}

}  // namespace

QEvent::Type CWindowScroller::DoneEventType() {
    // The static keeps one number for the whole run. Registering again would give a different
    // type, and a receiver comparing against this method would miss the event.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CWindowScroller* CWindowScroller::Live() { return g_live; }

CWindowScroller* CWindowScroller::Start(QAbstractScrollArea* target, const QPoint& point) {
    if (!target) return nullptr;
    int dirs = 0;
    if (CanScroll(target->verticalScrollBar(), target->verticalScrollBarPolicy())) dirs |= kScrollVertical;
    if (CanScroll(target->horizontalScrollBar(), target->horizontalScrollBarPolicy())) dirs |= kScrollHorizontal;
    if (!dirs) return nullptr;
    // Must come before the new marker: End clears g_live and gives up both grabs, which the
    // constructor then takes for itself.
    if (g_live) g_live->End();
    return new CWindowScroller(target, target->mapToGlobal(point), dirs);
}

CWindowScroller::CWindowScroller(QAbstractScrollArea* target, const QPoint& origin, int dirs)
    : QWidget(target, Qt::ToolTip | Qt::FramelessWindowHint), target_(target), origin_(origin), dirs_(dirs) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The pointer steers with no button held: every move must reach the marker.
    setMouseTracking(true);
    setFixedSize(36, 36);
    setMask(QRegion(0, 0, 36, 36, QRegion::Ellipse));
    move(origin - QPoint(17, 17));
    g_live = this;
    show();
    target->setFocus();
    grabMouse();
    grabKeyboard();
    // A zero offset gives a zero step and the resting cursor, so the marker is in a defined state
    // before the first move or tick.
    UpdateDirection(origin);
    connect(&timer_, &QTimer::timeout, this, &CWindowScroller::Tick);
    timer_.start(30);
}

CWindowScroller::~CWindowScroller() {
    if (g_live == this) g_live = nullptr;
}

void CWindowScroller::UpdateDirection(const QPoint& global) {
    QPoint d = global - origin_;
    step_ = ScrollerDirection(dirs_, d.x(), d.y());
    // Sticky: coming back to the origin does not clear it, so the release still ends the mode.
    if (step_.moved) moved_ = true;
    setCursor(CursorFor(step_.cursor, dirs_));
}

void CWindowScroller::Tick() {
    if (!target_ || (step_.dx == 0 && step_.dy == 0)) return;
    // Scrolling pauses while the pointer is outside the main window.
    QWidget* main = target_->window();
    if (!main->frameGeometry().contains(QCursor::pos())) return;
    moved_ = true;
    QScrollBar* v = target_->verticalScrollBar();
    QScrollBar* h = target_->horizontalScrollBar();
    if (step_.dy) v->setValue(ScrollerClamp(v->value(), step_.dy, v->maximum()));
    if (step_.dx) h->setValue(ScrollerClamp(h->value(), step_.dx, h->maximum()));
}

void CWindowScroller::End() {
    // Giving up the grabs or closing may lead back here; the flag keeps the done event to one per
    // marker.
    if (ending_) return;
    ending_ = true;
    timer_.stop();
    releaseMouse();
    releaseKeyboard();
    if (g_live == this) g_live = nullptr;
    // Posted, not sent: the target handles it from the event loop, after End has returned. The
    // queue owns the event.
    if (target_) QCoreApplication::postEvent(target_, new QEvent(DoneEventType()));
    // With WA_DeleteOnClose this also gets the widget deleted, so it comes last.
    close();
}

void CWindowScroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette().color(QPalette::Base));
    p.setPen(Qt::black);
    p.drawEllipse(QRectF(1, 1, 33, 33));
    // Grey arrows for the directions that scroll.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::gray);
    if (dirs_ & kScrollVertical) {
        FillTriangle(p, {18, 5}, {13, 11}, {23, 11});
        FillTriangle(p, {18, 31}, {13, 25}, {23, 25});
    }
    if (dirs_ & kScrollHorizontal) {
        FillTriangle(p, {5, 18}, {11, 13}, {11, 23});
        FillTriangle(p, {31, 18}, {25, 13}, {25, 23});
    }
    p.drawEllipse(QRectF(16, 16, 4, 4));
}

void CWindowScroller::mouseMoveEvent(QMouseEvent* e) { UpdateDirection(e->globalPosition().toPoint()); }

void CWindowScroller::mousePressEvent(QMouseEvent*) { End(); }

// The grab brings the release of a button pressed before Start to the marker. Press, drag 40
// pixels, release: moved_ is set and the mode ends here.
void CWindowScroller::mouseReleaseEvent(QMouseEvent*) {
    // A click without movement leaves the mode on until the next click.
    if (moved_) End();
}

void CWindowScroller::keyPressEvent(QKeyEvent*) { End(); }

void CWindowScroller::wheelEvent(QWheelEvent* e) {
    e->accept();
    End();
}

}  // namespace controls
