#include "tooltipds.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace startwiz {

namespace {

uint32_t Ref(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}
QColor FromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QFont FontOf(QFont base, const TipStyle& s) {
    if (s.bold) base.setWeight(static_cast<QFont::Weight>(std::min(900, base.weight() * 2)));
    base.setItalic(s.italic);
    base.setUnderline(s.underline);
    base.setStrikeOut(s.strike);
    return base;
}

} // namespace

CToolTipDS::CToolTipDS(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
    setObjectName("CTooltipDS");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = QApplication::palette();
    colors_ = DefaultTipColors(Ref(pal.color(QPalette::ToolTipText)), Ref(pal.color(QPalette::ToolTipBase)),
                               Ref(pal.color(QPalette::Dark)));
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { HideTip(); });
    hide();
}

void CToolTipDS::SetTipDelay(int kind, int ms) {
    if (kind == 2) autoHide_ = ms;
}

void CToolTipDS::SetDirection(int direction) {
    if (direction >= 0 && direction <= 3) direction_ = direction;
}

void CToolTipDS::SetTipColor(int index, uint32_t color) {
    if (index >= 0 && index < static_cast<int>(colors_.size())) colors_[static_cast<size_t>(index)] = color;
}

void CToolTipDS::HideTip() {
    hideTimer_.stop();
    hide();
}

QSize CToolTipDS::Measure() const {
    QFont base = font();
    int width = 0, lineWidth = 0, height = 0, lineHeight = QFontMetrics(base).height();
    int tab = 4 * QFontMetrics(base).averageCharWidth();
    for (const TipItem& item : items_) {
        switch (item.kind) {
        case TipItemKind::Text: lineWidth += QFontMetrics(FontOf(base, item.style)).horizontalAdvance(QString::fromStdString(item.text)); break;
        case TipItemKind::Tab: lineWidth = (lineWidth / tab + 1) * tab; break;
        case TipItemKind::Break:
            width = std::max(width, lineWidth);
            lineWidth = 0;
            height += lineHeight;
            break;
        case TipItemKind::Rule:
            if (!item.percent) lineWidth += item.length;
            break;
        case TipItemKind::Align: break;
        }
    }
    width = std::max(width, lineWidth);
    height += lineHeight;
    return {width, height};
}

void CToolTipDS::ShowHelpTip(QPoint clientPoint, const std::string& text) {
    HideTip();
    text_ = text;
    setProperty("tipText", QString::fromStdString(text));
    items_ = ParseTipMarkup(text, colors_);
    if (text.empty()) return;
    QSize content = Measure();
    int w = content.width() + 2 * margin_;
    int h = content.height() + pointerHeight_ + 2 * margin_;
    spot_ = owner_ ? owner_->mapToGlobal(clientPoint) : clientPoint;
    QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    TipPlacement p = PlaceTip(spot_.x() - area.x(), spot_.y() - area.y(), w, h, direction_, pointerOffset_,
                              area.width(), area.height());
    direction_ = p.direction;
    setGeometry(area.x() + p.x, area.y() + p.y, w + 2, h + 2);
    show();
    raise();
    update();
    if (autoHide_ != 0) hideTimer_.start(autoHide_);
}

QPainterPath CToolTipDS::BodyPath(const QRect& r) const {
    QRect body = r;
    bool below = direction_ >= 2;
    if (below)
        body.setTop(r.top() + pointerHeight_);
    else
        body.setBottom(r.bottom() - pointerHeight_);
    QPainterPath path;
    path.addRoundedRect(body, corner_ / 2.0, corner_ / 2.0);
    bool right = direction_ == 1 || direction_ == 3;
    int baseX = right ? body.left() + pointerOffset_ : body.right() - pointerOffset_ - pointerWidth_;
    int edgeY = below ? body.top() : body.bottom();
    QPoint tip = mapFromGlobal(spot_);
    QPolygonF triangle;
    triangle << QPointF(baseX, edgeY) << QPointF(baseX + pointerWidth_, edgeY) << QPointF(tip);
    QPainterPath pointer;
    pointer.addPolygon(triangle);
    return path.united(pointer);
}

void CToolTipDS::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect r = rect().adjusted(0, 0, -2, -2);
    QPainterPath path = BodyPath(r);
    painter.fillPath(path, FromRef(colors_[kTipBackground1]));
    painter.setPen(QPen(FromRef(colors_[kTipFrameColor]), 1));
    painter.drawPath(path);

    QFont base = font();
    QFontMetrics fm(base);
    int left = r.left() + margin_;
    int top = r.top() + margin_ + (direction_ >= 2 ? pointerHeight_ : 0);
    int x = left, y = top + fm.ascent();
    int tab = 4 * fm.averageCharWidth();
    int textWidth = Measure().width();
    for (const TipItem& item : items_) {
        switch (item.kind) {
        case TipItemKind::Text: {
            QFont f = FontOf(base, item.style);
            QString s = QString::fromStdString(item.text);
            int advance = QFontMetrics(f).horizontalAdvance(s);
            if (item.style.opaque)
                painter.fillRect(x, y - fm.ascent(), advance, fm.height(), FromRef(item.style.background));
            painter.setFont(f);
            painter.setPen(FromRef(item.style.color));
            painter.drawText(x, y, s);
            x += advance;
            break;
        }
        case TipItemKind::Tab: x = left + ((x - left) / tab + 1) * tab; break;
        case TipItemKind::Break:
            x = left;
            y += fm.height();
            break;
        case TipItemKind::Rule: {
            int length = item.percent ? textWidth * item.length / 100 : item.length;
            painter.setPen(FromRef(item.style.color));
            painter.drawLine(x, y - fm.ascent() + fm.height() / 2, x + length, y - fm.ascent() + fm.height() / 2);
            x += length;
            break;
        }
        case TipItemKind::Align: break;
        }
    }
}

} // namespace startwiz
