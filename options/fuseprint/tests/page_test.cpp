// The sheet as it is drawn on a page: the letterhead band across the top inch, then the title and
// the report below it, the "note" lines in red.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "printpage.h"
#include "testing/qtapp.h"

namespace {

// The share of the row's pixels that are not white.
double InkOf(const QImage& img, int y) {
    int ink = 0;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) != QColor(Qt::white)) ++ink;
    return double(ink) / img.width();
}

bool HasColour(const QImage& img, int top, int bottom, QColor c) {
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

TEST(FuseprintPage, LetterheadAcrossTheTopInchThenTheSheet) {
    const int dpi = 100;
    QImage page(850, 1100, QImage::Format_RGB32);
    page.setDotsPerMeterX(dpi * 10000 / 254);
    page.setDotsPerMeterY(dpi * 10000 / 254);
    page.fill(Qt::white);
    ASSERT_TRUE(fuseprint::PrintOptionPage(page, {"MCU Name : QX48C10", "Note: read this"}, "2026/12/31"));
    ASSERT_EQ(page.logicalDpiY(), dpi);
    // The band's rules run the whole printable width within the first inch.
    double widest = 0;
    for (int y = 0; y < dpi; ++y) widest = std::max(widest, InkOf(page, y));
    EXPECT_GT(widest, 0.95);
    // The sheet itself follows below the band: the note line in red.
    EXPECT_FALSE(HasColour(page, 0, dpi, QColor(255, 0, 0)));
    EXPECT_TRUE(HasColour(page, dpi, page.height(), QColor(255, 0, 0)));
}

} // namespace
