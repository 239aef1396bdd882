/*
 * Paints the tool bar's pictures in code and cuts them into icons. ToolbarBitmap draws six
 * pictures side by side into one strip over a key colour, in full colour or greyed for the
 * disabled state. LoadTrueColorImages asks for one strip per icon state, slices it by button
 * width, masks out the key colour and hands the slices to the bar's actions by position. The order
 * of the drawing table therefore has to match the order of the actions on the bar.
 */
#include "toolbarimages.h"

#include <QAction>
#include <QBitmap>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolBar>

#include <vector>

namespace voicebench {

namespace {

constexpr int kButtons = 6;
constexpr int kSize = 48;
// The background key: a picture that painted in this exact colour would get holes there.
const QColor kTransparent(255, 0, 255);

void DrawNew(QPainter& p, const QColor& paper, const QColor& ink) {
    QPainterPath page;
    page.moveTo(12, 6);
    page.lineTo(30, 6);
    page.lineTo(38, 14);
    page.lineTo(38, 42);
    page.lineTo(12, 42);
    page.closeSubpath();
    p.setPen(QPen(ink, 2));
    p.setBrush(paper);
    p.drawPath(page);
    p.drawLine(30, 6, 30, 14);
    p.drawLine(30, 14, 38, 14);
}

// The back and its tab are drawn first in a darker shade, so that the slanted front covers their
// lower part.
void DrawOpen(QPainter& p, const QColor& body, const QColor& ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(body.darker(120));
    p.drawRect(6, 12, 34, 26);
    p.drawRect(6, 9, 14, 4);
    QPolygon front({QPoint(10, 20), QPoint(44, 20), QPoint(38, 38), QPoint(6, 38)});
    p.setBrush(body);
    p.drawPolygon(front);
}

void DrawSave(QPainter& p, const QColor& body, const QColor& ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(body);
    p.drawRect(8, 8, 32, 32);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(14, 8, 20, 11);
    p.setBrush(ink);
    p.drawRect(14, 27, 20, 13);
}

void DrawBuild(QPainter& p, const QColor& body, const QColor& ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(body);
    // Odd rows shift by 6, half of a brick's width of 12. In row 1 the last brick runs from x = 36
    // to 48, right on the button's edge, so the caller's clip trims its outline.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) p.drawRect(6 + k * 12 + (row % 2) * 6, 14 + row * 9, 12, 9);
    p.drawLine(6, 42, 44, 42);
}

void DrawDownload(QPainter& p, const QColor& body, const QColor& ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(12, 32, 24, 10);
    // Four pins below the chip, at x = 15, 21, 27 and 33.
    for (int k = 0; k < 4; ++k) p.drawLine(15 + k * 6, 42, 15 + k * 6, 46);
    p.setBrush(body);
    p.drawPolygon(QPolygon({QPoint(19, 4), QPoint(29, 4), QPoint(29, 16), QPoint(36, 16), QPoint(24, 28),
                            QPoint(12, 16), QPoint(19, 16)}));
}

void DrawQuit(QPainter& p, const QColor& body, const QColor& ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(200, 170, 120));
    p.drawRect(10, 6, 22, 36);
    // The arrow takes the tinted colour with a thick pen, while the door keeps its own fill.
    p.setPen(QPen(body, 5));
    p.drawLine(26, 24, 42, 24);
    p.drawLine(36, 17, 43, 24);
    p.drawLine(36, 31, 43, 24);
}

} // namespace

QImage ToolbarBitmap(int id) {
    if (id != kToolbarNormalImages && id != kToolbarDisabledImages) return {};
    const bool disabled = id == kToolbarDisabledImages;
    // Six buttons of 48 pixels make a strip of 288 x 48.
    QImage strip(kSize * kButtons, kSize, QImage::Format_RGB888);
    strip.fill(kTransparent);
    QPainter p(&strip);
    // Smoothed edges would blend with the background into shades that no longer equal the key
    // colour, leaving a coloured fringe after masking.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = disabled ? QColor(150, 150, 150) : QColor(30, 30, 30);
    const auto tint = [&](QColor c) { return disabled ? QColor(205, 205, 205) : c; };
    using Draw = void (*)(QPainter&, const QColor&, const QColor&);
    // Needs at least kButtons entries, since the loop below indexes it without a check.
    const std::vector<std::pair<Draw, QColor>> buttons = {
        {DrawNew, QColor(255, 255, 255)},  {DrawOpen, QColor(240, 200, 60)},    {DrawSave, QColor(60, 100, 200)},
        {DrawBuild, QColor(200, 80, 50)},  {DrawDownload, QColor(40, 160, 70)}, {DrawQuit, QColor(200, 40, 40)}};
    for (int i = 0; i < kButtons; ++i) {
        // Save and restore undo the shift and the clip, so each offset counts from the strip's
        // left edge: button 2 starts at x = 96.
        p.save();
        p.translate(i * kSize, 0);
        // A picture keeps to its own button: a stroke past the edge would mark the next one.
        p.setClipRect(0, 0, kSize, kSize);
        buttons[size_t(i)].first(p, tint(buttons[size_t(i)].second), ink);
        p.restore();
    }
    return strip;
}

// The icons are collected first and set only after every strip has loaded, so a false result
// leaves the bar as it was.
bool LoadTrueColorImages(QToolBar* bar, int buttonSize, int normalId, int hotId, int disabledId) {
    std::vector<QAction*> buttons;
    // Separators have no picture; counting them would shift all later images by one.
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) buttons.push_back(a);
    std::vector<QIcon> icons(buttons.size());
    const std::pair<int, QIcon::Mode> lists[] = {{normalId, QIcon::Normal}, {hotId, QIcon::Active}, {disabledId, QIcon::Disabled}};
    for (const auto& [id, mode] : lists) {
        // Only the disabled list may be left out; an id of 0 for the others fails at the null
        // check.
        if (mode == QIcon::Disabled && id == 0) continue;
        const QImage strip = ToolbarBitmap(id).convertToFormat(QImage::Format_RGB888);
        if (strip.isNull() || buttonSize <= 0) return false;
        // Relies on the strip's top left pixel being background, so the first picture must stay
        // clear of that corner.
        const QRgb transparent = strip.pixel(0, 0);
        // A 288 pixel strip with 48 pixel buttons gives 6 images. Surplus images are ignored, and
        // surplus buttons end up with an empty icon.
        const int count = strip.width() / buttonSize;
        for (int i = 0; i < count && size_t(i) < buttons.size(); ++i) {
            QPixmap image = QPixmap::fromImage(strip.copy(i * buttonSize, 0, buttonSize, strip.height()));
            image.setMask(QBitmap::fromImage(
                strip.copy(i * buttonSize, 0, buttonSize, strip.height()).createMaskFromColor(transparent, Qt::MaskInColor)));
            icons[size_t(i)].addPixmap(image, mode);
        }
    }
    bar->setIconSize(QSize(buttonSize, buttonSize));
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setIcon(icons[i]);
        // An action can also sit in a menu, where the large tool bar picture is not wanted.
        buttons[i]->setIconVisibleInMenu(false);
    }
    return true;
}

} // namespace voicebench
