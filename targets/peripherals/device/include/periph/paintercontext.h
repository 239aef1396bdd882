// A painter as the devices' drawing calls see it: the manager's view and the devices' own dialogs
// draw through it.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>

#include "simulator/peripheral_device.h"

namespace periph {

// Red is in the lowest byte and blue in the third; the top byte is ignored. 0xFF8000 gives red 0,
// green 128, blue 255.
inline QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class PainterContext : public sim::DeviceContext {
public:
    explicit PainterContext(QPainter& p) : p_(p) {}
    void FillRect(int x, int y, int w, int h, uint32_t color) override { p_.fillRect(x, y, w, h, FromColorRef(color)); }
    void FrameRect(int x, int y, int w, int h, uint32_t color) override {
        p_.save();
        p_.setPen(FromColorRef(color));
        p_.setBrush(Qt::NoBrush);
        // Qt's outline reaches one pixel beyond the given size with a thin pen, hence the minus
        // one: a frame of 10 by 5 covers columns 0 to 9 and rows 0 to 4.
        p_.drawRect(x, y, w - 1, h - 1);
        p_.restore();
    }
    void Line(int x0, int y0, int x1, int y1, uint32_t color) override {
        p_.save();
        p_.setPen(FromColorRef(color));
        p_.drawLine(x0, y0, x1, y1);
        p_.restore();
    }
    void Ellipse(int x, int y, int w, int h, uint32_t fill, uint32_t outline) override {
        p_.save();
        p_.setPen(FromColorRef(outline));
        p_.setBrush(FromColorRef(fill));
        p_.drawEllipse(x, y, w, h);
        p_.restore();
    }
    void Polygon(const int* points, int count, uint32_t fill, uint32_t outline) override {
        QPolygon poly;
        // The array holds x and y in turn, so it must have 2 * count numbers.
        for (int i = 0; i < count; ++i) poly << QPoint(points[2 * i], points[2 * i + 1]);
        p_.save();
        p_.setPen(FromColorRef(outline));
        p_.setBrush(FromColorRef(fill));
        p_.drawPolygon(poly);
        p_.restore();
    }
    void TextOut(int x, int y, const char* text) override {
        // A null text is treated as an empty one.
        QString s = QString::fromUtf8(text ? text : "");
        QFontMetrics fm = p_.fontMetrics();
        QRect r(x, y, fm.horizontalAdvance(s) + 2, fm.height());
        // In opaque mode the background is painted first, or it would cover the letters. The box
        // is the text's width plus two pixels.
        if (!transparent_) p_.fillRect(r, Qt::white);
        p_.save();
        p_.setPen(text_);
        p_.drawText(r, Qt::AlignLeft | Qt::AlignTop, s);
        p_.restore();
    }
    void SetTextColor(uint32_t color) override { text_ = FromColorRef(color); }
    void SetBackgroundTransparent(bool transparent) override { transparent_ = transparent; }

private:
    // Held by reference, so the painter must outlive this context.
    QPainter& p_;
    QColor text_ = Qt::black;
    bool transparent_ = false;
};

} // namespace periph
