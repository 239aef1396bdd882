#include "printpage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "fuseprint/sheet.h"

namespace fuseprint {

namespace {

// The page is laid out in twips (1/1440 inch) from the printable area's top left, x starting
// 500 twips in; `top` is how far the blocks drawn so far have moved the rest down.
class Sheet {
public:
    explicit Sheet(QPainter& p) : p_(p), dpiX_(p.device()->logicalDpiX()), dpiY_(p.device()->logicalDpiY()) {}

    QFont Font(const char* family, int twipsHigh, bool bold, bool underline) const {
        QFont f(family);
        f.setPixelSize(std::max(1, Y(twipsHigh)));
        f.setBold(bold);
        f.setUnderline(underline);
        if (QString(family).startsWith("Courier")) f.setStyleHint(QFont::TypeWriter);
        else f.setStyleHint(QFont::Serif);
        return f;
    }
    // The font's line height in twips.
    int LineHeight(const QFont& f) const {
        QFontMetrics m(f, p_.device());
        return m.height() * 1440 / dpiY_ + m.leading() * 1440 / dpiY_;
    }
    QSize Extent(const QFont& f, const char* text) const {
        QFontMetrics m(f, p_.device());
        return {m.horizontalAdvance(text) * 1440 / dpiX_, m.height() * 1440 / dpiY_};
    }
    // Text with its top-left corner at (x, down) twips.
    void Draw(int x, int down, const QString& text) {
        QFontMetrics m(p_.font(), p_.device());
        p_.drawText(X(500 + x), Y(top + down) + m.ascent(), text);
    }
    void Advance(int twips) { top += twips; }

    QPainter& painter() { return p_; }

private:
    int X(int twips) const { return twips * dpiX_ / 1440; }
    int Y(int twips) const { return twips * dpiY_ / 1440; }

    QPainter& p_;
    int dpiX_, dpiY_;
    int top = 0;
};

// The sheet's letterhead: a band across the whole printable width and one inch high at the top of
// the page, drawn as vectors so that it scales to any printer.
void DrawHeaderPicture(QPainter& p) {
    const QPaintDevice& d = *p.device();
    const qreal w = d.width(), inch = d.logicalDpiY();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(42, 120, 200);
    QFont name("Times New Roman");
    name.setStyleHint(QFont::Serif);
    name.setBold(true);
    name.setPixelSize(std::max(1, static_cast<int>(inch * 0.32)));
    p.setFont(name);
    p.setPen(blue);
    p.drawText(QRectF(0, 0, w, inch * 0.75), Qt::AlignLeft | Qt::AlignVCenter, "VARNEL");
    QFont product = name;
    product.setBold(false);
    product.setItalic(true);
    product.setPixelSize(std::max(1, static_cast<int>(inch * 0.16)));
    p.setFont(product);
    p.drawText(QRectF(0, 0, w, inch * 0.75), Qt::AlignRight | Qt::AlignVCenter, "Benchline option tables");
    p.setPen(QPen(blue, std::max<qreal>(1, inch / 48)));
    p.drawLine(QPointF(0, inch * 0.82), QPointF(w, inch * 0.82));
    p.setPen(QPen(blue, std::max<qreal>(1, inch / 144)));
    p.drawLine(QPointF(0, inch * 0.9), QPointF(w, inch * 0.9));
    p.restore();
}

} // namespace

bool PrintOptionPage(QPaintDevice& device, const std::vector<std::string>& reportLines, const std::string& date) {
    QPainter p;
    if (!p.begin(&device)) return false;
    DrawHeaderPicture(p);
    Sheet s(p);
    p.setPen(Qt::black);

    QFont title = s.Font("Times New Roman", 400, true, true);
    p.setFont(title);
    s.Draw(3000, 1500, kTitle);
    QSize extent = s.Extent(title, kTitle);
    QFont small = s.Font("Courier New", 180, false, false);
    int l9 = s.LineHeight(small);
    p.setFont(small);
    // Two lines beside the title, the lower one ending level with the title's bottom.
    s.Draw(extent.width() + 3500, 1500 + extent.height() - 2 * l9, QString::fromStdString(date));
    s.Draw(extent.width() + 3500, 1500 + extent.height() - l9, kVersionText);
    s.Advance(2 * s.LineHeight(title) + 1500);

    QFont body = s.Font("Courier New", 200, false, false);
    int l = s.LineHeight(body);
    p.setFont(body);
    for (size_t i = 0; i < reportLines.size(); ++i) {
        p.setPen(IsNoteLine(reportLines[i]) ? QColor(255, 0, 0) : QColor(Qt::black));
        s.Draw(0, static_cast<int>(i) * l, QString::fromStdString(reportLines[i]));
    }
    s.Advance(static_cast<int>(reportLines.size()) * l);

    p.setPen(Qt::black);
    for (const PlacedLine& line : kSignature) s.Draw(0, line.line * l, line.text);
    return p.end();
}

} // namespace fuseprint
