/*
 * Paints a push button from up to four pictures and an optional caption, and tracks whether the
 * pointer lights it up. The setters store pictures, fonts and colours, and a repaint then reads
 * them together with the button's down, enabled and hover state. The picture is drawn first and
 * the caption over it, so text stays readable on the face. The enter, move, leave and focus
 * handlers share one hover flag and repaint only when it changes.
 */
#include "controls/bitbutton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>

#include "paint.h"

namespace controls {

namespace {

// Two arrows chasing each other round a circle.
QPixmap RefreshFace(const QColor& color) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    QRectF r(2.5, 2.5, 11, 11);
    // Qt counts arc angles in sixteenths of a degree, so the arcs run from 30 to 180 and from 210
    // to 360 degrees, leaving two 30 degree gaps near the arrow heads.
    p.drawArc(r, 30 * 16, 150 * 16);
    p.drawArc(r, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    FillTriangle(p, {1, 5}, {7, 5}, {2, 10});
    FillTriangle(p, {15, 11}, {9, 11}, {14, 6});
    return pm;
}

}  // namespace

CBitButtonNL::CBitButtonNL(QWidget* parent) : QAbstractButton(parent) {
    captionFont_ = font();
    normalColor = pressedColor = hoverColor = palette().color(QPalette::ButtonText);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
    // light the button after the left button is let go.
    setMouseTracking(true);
}

// A null normal picture just clears all four faces and the other arguments are ignored. The result
// is true in either case.
bool CBitButtonNL::SetBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover,
                              const QPixmap& disabled) {
    FreeBitmaps();
    if (!normal.isNull()) {
        faces_[kFaceNormal] = normal;
        faces_[kFacePressed] = pressed;
        faces_[kFaceHover] = hover;
        faces_[kFaceDisabled] = disabled;
    }
    update();
    return true;
}

void CBitButtonNL::LoadDefaultBitmaps() {
    SetBitmaps(RefreshFace(QColor(0, 160, 0)), RefreshFace(QColor(0, 0, 200)), RefreshFace(QColor(230, 200, 0)));
}

void CBitButtonNL::FreeBitmaps() {
    for (auto& f : faces_) f = QPixmap();
}

QSize CBitButtonNL::sizeHint() const {
    return faces_[kFaceNormal].isNull() ? QSize(16, 16) : faces_[kFaceNormal].size();
}

// Shared tail of the setters. Passing false for repaint lets a chain of calls change several
// properties and ask for one update at the end.
CBitButtonNL& CBitButtonNL::Changed(bool repaint) {
    if (repaint) update();
    return *this;
}

CBitButtonNL& CBitButtonNL::SetShowText(bool on, bool repaint) {
    showText_ = on;
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetFontBold(bool bold, bool repaint) {
    captionFont_.setWeight(bold ? QFont::Bold : QFont::Normal);
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetFontName(const QString& face, bool repaint) {
    captionFont_.setFamily(face);
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetFontUnderline(bool on, bool repaint) {
    captionFont_.setUnderline(on);
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetFontItalic(bool on, bool repaint) {
    captionFont_.setItalic(on);
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetFontSize(int points, bool repaint) {
    // Qt accepts only point sizes above zero, so other values leave the font as it was.
    if (points > 0) captionFont_.setPointSize(points);
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetLogFont(const QFont& f, bool repaint) {
    captionFont_ = f;
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetTextShadow(bool on, int dx, int dy, bool repaint) {
    shadow_ = on;
    shadowOffset_ = {dx, dy};
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetShadowColor(const QColor& color, bool repaint) {
    shadowColor_ = color;
    return Changed(repaint);
}
CBitButtonNL& CBitButtonNL::SetDisabledEmboss(bool on, bool repaint) {
    emboss_ = on;
    return Changed(repaint);
}

// Tells ChooseFace which pictures exist, so a missing pressed, hover or disabled picture is
// settled there and not while painting.
FaceChoice CBitButtonNL::CurrentFace() const {
    bool has[4];
    for (int i = 0; i < 4; ++i) has[i] = !faces_[i].isNull();
    return ChooseFace(has, isDown(), !isEnabled(), hover_);
}

void CBitButtonNL::paintEvent(QPaintEvent*) {
    QPainter p(this);
    bool pressed = isDown(), disabled = !isEnabled();
    if (!faces_[kFaceNormal].isNull()) DrawBitmap(p, rect(), pressed, disabled);
    if (showText_ && !text().isEmpty()) DrawButtonText(p, text(), rect(), pressed, disabled);
}

void CBitButtonNL::DrawBitmap(QPainter& p, const QRect& item, bool, bool) {
    FaceChoice c = CurrentFace();
    if (c.face == kFaceNone) return;
    // The picture keeps its own size and sits at the top left corner; it is neither centred nor
    // scaled.
    QPoint at = item.topLeft() + (c.offset ? pressedOffset_ : QPoint());
    QPixmap face = faces_[c.face];
    if (c.embossed) {
        QStyleOption opt;
        opt.initFrom(this);
        face = style()->generatedIconPixmap(QIcon::Disabled, face, &opt);
    }
    p.drawPixmap(at, face);
}

void CBitButtonNL::DrawButtonText(QPainter& p, const QString& caption, const QRect& item, bool pressed, bool disabled) {
    QRect r = item;
    if (pressed) r.translate(pressedOffset_);
    p.save();
    p.setFont(captionFont_);
    int flags = Qt::TextWordWrap | Qt::AlignCenter;
    // The caption is wrapped to the button's width first, and the measured block is then placed as
    // a whole. With a height of 40 and a block of 16, freeH is 24 and the text starts 11 pixels
    // below the top.
    QRect size = p.fontMetrics().boundingRect(r, flags, caption);
    int freeW = r.width() - size.width(), freeH = r.height() - size.height();
    QRect at(r.left() + CaptionOffset(freeW, alignment), r.top() + freeH / 2 - 1, size.width(), size.height());
    // The light copy lies one pixel down and right under the dark one, which gives the engraved
    // look. A disabled button without emboss falls through to the pressed or normal colours.
    if (disabled && emboss_) {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(at.translated(1, 1), flags, caption);
        p.setPen(palette().color(QPalette::Dark));
    } else if (pressed) {
        p.setPen(pressedColor);
    } else {
        if (shadow_) {
            p.setPen(shadowColor_);
            p.drawText(at.translated(shadowOffset_), flags, caption);
        }
        p.setPen(hover_ ? hoverColor : normalColor);
    }
    p.drawText(at, flags, caption);
    p.restore();
}

void CBitButtonNL::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    // Dragging in with the button held does not light the button.
    if (!hover_ && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        hover_ = true;
        update();
    }
}

// A button entered with the left button held lights up at the first move once it is let go.
void CBitButtonNL::mouseMoveEvent(QMouseEvent* e) {
    QAbstractButton::mouseMoveEvent(e);
    // Moves keep coming while a button is held even when the pointer is outside, hence the test
    // against rect().
    if (!hover_ && !(e->buttons() & Qt::LeftButton) && rect().contains(e->position().toPoint())) {
        hover_ = true;
        update();
    }
}

void CBitButtonNL::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    if (hover_) {
        hover_ = false;
        update();
    }
}

// Losing the focus puts the light out even with the pointer still inside; the next move without
// the left button lights it again.
void CBitButtonNL::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    if (hover_) {
        hover_ = false;
        update();
    }
}

}  // namespace controls
