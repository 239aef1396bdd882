/*
 * Paints one centred line of text in a given face, point size and colour pair. The setters store
 * what they get and ask for a repaint, and paintEvent builds the font and converts the colours
 * anew each time. Colours are kept as packed integers with red in the lowest byte, which is not
 * the order of QRgb.
 */
#include "controls/ownerdrawtext.h"

#include <QPainter>

#include <cstdlib>

namespace controls {

namespace {

// 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
}

} // namespace

// A positive point size gives a negative height: 9 points at 96 pixels per inch is 864, (864 + 36)
// / 72 = 12, so -12.
int SampleFontHeight(int points, int pixelsPerInch) {
    // Multiply, then divide rounding half away from zero.
    long long product = static_cast<long long>(points) * pixelsPerInch;
    long long q = (std::llabs(product) + 36) / 72;
    return static_cast<int>(product < 0 ? q : -q);
}

COwnerDrawText::COwnerDrawText(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), textColour_(ToColorRef(palette().color(QPalette::WindowText))),
      backColour_(ToColorRef(palette().color(QPalette::Base))) {}

void COwnerDrawText::SetSample(const QString& face, int points, uint32_t textColour, uint32_t backColour) {
    face_ = face;
    points_ = points;
    textColour_ = textColour;
    backColour_ = backColour;
    update();
}

void COwnerDrawText::setText(const QString& text) {
    text_ = text;
    update();
}

QFont COwnerDrawText::SampleFont() const {
    QFont f(face_);
    f.setStyleHint(QFont::TypeWriter);
    // The sign is turned back here, and the floor of 1 is there because Qt rejects pixel sizes of
    // zero or less.
    f.setPixelSize(std::max(1, -SampleFontHeight(points_, logicalDpiY())));
    return f;
}

void COwnerDrawText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FromColorRef(backColour_));
    if (text_.isEmpty()) return;
    p.setFont(SampleFont());
    p.setPen(FromColorRef(textColour_));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace controls
