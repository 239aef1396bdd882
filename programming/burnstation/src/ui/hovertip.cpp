#include "burnstation/hovertip.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace burnstation {

BalloonShape ShapeOfBalloon(QSize text, QSize icon) {
    int width = text.width() + 24, height = text.height() + 20;
    if (!icon.isEmpty()) {
        width += icon.width() + 5;
        height = std::max(height, icon.height());
    }
    BalloonShape s;
    s.body = QRect(0, 0, width, height);
    s.tail = {QPoint(width - 12, height - 10), QPoint(width - 12, height + 15), QPoint(width - 37, height - 10)};
    s.window = QSize(width, height + 25);
    return s;
}

CHoverTip::CHoverTip() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("CHoverTip");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QApplication::font());
    show_ = new QTimer(this);
    show_->setSingleShot(true);
    show_->setInterval(kDelayMs);
    connect(show_, &QTimer::timeout, this, [this] { Show(); });
    watch_ = new QTimer(this);
    watch_->setInterval(500);
    connect(watch_, &QTimer::timeout, this, [this] {
        if (QCursor::pos() != cursor_) {
            watch_->stop();
            hide();
        }
    });
}

CHoverTip::~CHoverTip() {
    show_->stop();
    watch_->stop();
    if (qApp) qApp->removeEventFilter(this);
}

bool CHoverTip::Create(QWidget* owner) {
    if (owner_) return true;
    owner_ = owner;
    qApp->installEventFilter(this);
    return true;
}

void CHoverTip::AddTool(QWidget* control, const QString& text, const QIcon& icon) { tools_[control] = {text, icon}; }

void CHoverTip::RemoveTool(QWidget* control) { tools_.erase(control); }

void CHoverTip::SetIcon(const QIcon& icon) {
    icon_ = icon;
    if (isVisible()) update();
}

bool CHoverTip::eventFilter(QObject* watched, QEvent* event) {
    if (auto* w = qobject_cast<QWidget*>(watched); w && owner_ && (w == owner_ || owner_->isAncestorOf(w)))
        RelayEvent(watched, event);
    return false;
}

void CHoverTip::RelayEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter: {
        const QPoint at = QCursor::pos();
        auto it = tools_.find(qobject_cast<QWidget*>(watched));
        if (it == tools_.end()) {
            show_->stop();
            hide();
            return;
        }
        if (at == cursor_ && (show_->isActive() || isVisible())) return;
        cursor_ = at;
        text_ = it->second.text;
        if (!it->second.icon.isNull()) icon_ = it->second.icon;
        show_->start();
        return;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Leave:
        show_->stop();
        hide();
        return;
    default: return;
    }
}

void CHoverTip::Show() {
    // Only over the active window.
    if (!owner_ || !owner_->isActiveWindow() || text_.isEmpty()) return;
    const QSize textSize = fontMetrics().size(0, text_);
    const QSize iconSize = icon_.isNull() ? QSize() : QSize(16, 16);
    const BalloonShape s = ShapeOfBalloon(textSize, iconSize);
    resize(s.window);
    QPainterPath path;
    path.addRoundedRect(s.body, 6, 5);
    QPolygon tail;
    for (const QPoint& p : s.tail) tail << p;
    path.addPolygon(QPolygonF(tail));
    setMask(QRegion(path.simplified().toFillPolygon().toPolygon()));
    move(cursor_.x() - s.window.width() + 12, cursor_.y() - s.window.height() + 10);
    show();
    raise();
    watch_->start();
    update();
}

void CHoverTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(173, 216, 230), 3));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    int x = 12;
    if (!icon_.isNull()) {
        icon_.paint(&p, QRect(12, 10, 16, 16));
        x += 16 + 5;
    }
    p.setPen(Qt::black);
    p.drawText(QRect(x, 10, width(), height()), Qt::AlignLeft | Qt::AlignTop, text_);
}

void CFocusReportEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (lostFocus) lostFocus(text());
}

}  // namespace burnstation
