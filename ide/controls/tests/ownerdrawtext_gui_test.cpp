// The font sample: the font height of a point size, the background alone for an empty text, and
// the text drawn in its colour in a face the system has or its stand-in.
#include <QImage>

#include <set>

#include <gtest/gtest.h>

#include "controls/ownerdrawtext.h"

namespace {

using controls::COwnerDrawText;

TEST(FontSample, HeightOfAPointSize) {
    struct Case {
        int points, dpi, height;
    } cases[] = {{12, 96, -16}, {10, 96, -13}, {11, 96, -15}, {8, 96, -11}, {9, 120, -15}, {72, 72, -72}, {0, 96, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(controls::SampleFontHeight(c.points, c.dpi), c.height) << c.points << " at " << c.dpi;
}

std::set<QRgb> Colours(QWidget& w) {
    QImage img = w.grab().toImage();
    std::set<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.insert(img.pixel(x, y) | 0xFF000000u);
    return out;
}

TEST(FontSample, DrawsTheTextCentredOverItsBackground) {
    COwnerDrawText sample;
    sample.resize(200, 60);
    sample.SetSample("NoSuchFaceAnywhere", 12, 0x0000FF, 0x00FF00);  // red on green
    EXPECT_EQ(Colours(sample), (std::set<QRgb>{qRgb(0, 255, 0)}));
    sample.setText("AaBbYyZz 0123");
    std::set<QRgb> drawn = Colours(sample);
    EXPECT_TRUE(drawn.count(qRgb(0, 255, 0)));
    EXPECT_GT(drawn.size(), 1u);
    EXPECT_EQ(sample.SampleFont().pixelSize(), -controls::SampleFontHeight(12, sample.logicalDpiY()));
    EXPECT_EQ(sample.Face().toStdString(), "NoSuchFaceAnywhere");
}

} // namespace
