// Screens of window tests on a real X server: what a grab shows, and a wait for the windows to be
// drawn before a screenshot is kept or looked at.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstddef>
#include <set>
#include <utility>

#include "testing/qtwait.h"

namespace bltest {

// How many colours an image shows, sampled every `step` pixels both ways.
inline size_t Colours(const QImage& img, int step) {
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += step)
        for (int x = 0; x < img.width(); x += step) colours.insert(img.pixel(x, y));
    return colours.size();
}

// Waits until the screen shows more than `minColours` colours (not a flat background) and is the
// same in two grabs in a row (nothing left to paint); *shot gets the last grab. Not fatal, so that
// a handler that must still close its dialog can go on.
inline ::testing::AssertionResult DrawnScreen(QScreen* screen, QPixmap* shot, size_t minColours = 8,
                                              int ms = 20000) {
    QImage last;
    auto drawn = [&] {
        QImage now = screen->grabWindow(0).toImage();
        const bool still = now == last && Colours(now, 8) > minColours;
        last = std::move(now);
        return still;
    };
    auto result = WaitedFor("the screen drawn and still", drawn, ms);
    *shot = QPixmap::fromImage(last);
    return result;
}

} // namespace bltest
