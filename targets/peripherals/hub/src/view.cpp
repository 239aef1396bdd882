/*
 * Turns mouse, key and scroll input into selecting and moving the hub's devices. LeftDown decides
 * whether a press grabs a device or anchors a selection band, and MouseMove and LeftUp then act on
 * that choice through drag_ and band_, so a press has to come first. The selected flag is kept on
 * each device, while the current device lives in the document's placement. Loops that hit-test or
 * move devices start at index 1, past the chip device at index 0.
 */
#include "periph/view.h"

#include <algorithm>

namespace periph {

namespace {

// One pixel outside the device on each side: a 104 by 104 device at (10, 10) gives {9, 9, 115,
// 115}.
Rect Around(sim::CPeripheralDevice& d) {
    return {d.GetX() - 1, d.GetY() - 1, d.GetX() + d.GetWidth() + 1, d.GetY() + d.GetHeight() + 1};
}

} // namespace

// The edges do not count as hits: a device at x 10 that is 104 wide is hit from 11 to 113.
bool ViewLogic::Hits(sim::CPeripheralDevice& d, int px, int py) {
    return d.GetX() < px && px < d.GetX() + d.GetWidth() && d.GetY() < py && py < d.GetY() + d.GetHeight();
}

void ViewLogic::DeselectAll() {
    for (const auto& d : doc_.hub().devices()) d->SetSelected(0);
}

// The loop does not stop at the first hit, so where devices overlap the last one in the list ends
// up current and selected.
void ViewLogic::LeftDown(int px, int py) {
    drag_ = false;
    selectionChanged_ = false;
    const auto& devices = doc_.hub().devices();
    for (size_t i = 1; i < devices.size(); ++i) {
        sim::CPeripheralDevice& d = *devices[i];
        if (!Hits(d, px, py)) continue;
        doc_.placement().current = &d;
        grabX_ = px - d.GetX();
        grabY_ = py - d.GetY();
        lastX_ = px;
        lastY_ = py;
        drag_ = true;
        // A press on a device that is already selected leaves the selection alone, so a whole
        // group can be dragged by one member.
        if (!d.IsSelected()) {
            DeselectAll();
            d.SetSelected(1);
            selectionChanged_ = true;
        }
    }
    if (selectionChanged_) frame_ = Around(*doc_.placement().current);
    if (!drag_) {
        // The band starts with no size and stays off until MouseMove sees the button held, so a
        // plain click on empty space only deselects.
        band_ = false;
        bandX_ = bandToX_ = px;
        bandY_ = bandToY_ = py;
        DeselectAll();
    }
}

void ViewLogic::MouseMove(int px, int py, bool leftHeld) {
    if (drag_) {
        // Steps are taken from the previous position, not from the press: moves from 50 to 53 to
        // 58 shift the selection by 3 and then 5.
        int dx = px - lastX_;
        int dy = py - lastY_;
        const auto& devices = doc_.hub().devices();
        for (size_t i = 1; i < devices.size(); ++i) {
            sim::CPeripheralDevice& d = *devices[i];
            if (!d.IsSelected()) continue;
            d.SetX(d.GetX() + dx);
            d.SetY(d.GetY() + dy);
        }
        lastX_ = px;
        lastY_ = py;
        frame_ = {frame_.left + dx, frame_.top + dy, frame_.right + dx, frame_.bottom + dy};
        doc_.SetModified(true);
    } else if (leftHeld) {
        bandToX_ = px;
        bandToY_ = py;
        band_ = true;
    }
}

void ViewLogic::LeftUp() {
    if (drag_) {
        drag_ = false;
        selectionChanged_ = false;
        return;
    }
    if (!band_) return;
    Rect b = bandRect();
    const auto& devices = doc_.hub().devices();
    for (size_t i = 1; i < devices.size(); ++i) devices[i]->SetSelected(0);
    bool any = false;
    for (size_t i = 1; i < devices.size(); ++i) {
        sim::CPeripheralDevice& d = *devices[i];
        // Only a device lying strictly inside the band is selected; touching its border is not
        // enough.
        if (b.left < d.GetX() && d.GetX() + d.GetWidth() < b.right && b.top < d.GetY() &&
            d.GetY() + d.GetHeight() < b.bottom) {
            d.SetSelected(1);
            doc_.placement().current = &d;
            Rect r = Around(d);
            // The first match replaces the frame, so the previous selection's frame does not leak
            // into the union.
            frame_ = any ? Rect{std::min(frame_.left, r.left), std::min(frame_.top, r.top),
                                std::max(frame_.right, r.right), std::max(frame_.bottom, r.bottom)}
                         : r;
            any = true;
        }
    }
    band_ = false;
}

// Selects as a left press does, then cancels the drag and sets current again, to null when nothing
// was hit.
void ViewLogic::RightDown(int px, int py) {
    LeftDown(px, py);
    drag_ = false;
    band_ = false;
    sim::CPeripheralDevice* last = nullptr;
    const auto& devices = doc_.hub().devices();
    for (size_t i = 1; i < devices.size(); ++i)
        if (Hits(*devices[i], px, py)) last = devices[i].get();
    doc_.placement().current = last;
}

void ViewLogic::Arrow(int dx, int dy) {
    sim::CPeripheralDevice* d = doc_.placement().current;
    if (!d || d == doc_.hub().cpu()) return;
    d->SetX(d->GetX() + dx);
    d->SetY(d->GetY() + dy);
}

void ViewLogic::RunningDown(int px, int py) {
    const auto& devices = doc_.hub().devices();
    for (size_t i = 1; i < devices.size(); ++i) {
        sim::CPeripheralDevice& d = *devices[i];
        if (Hits(d, px, py)) d.OnMouseDown(nullptr, px - d.GetX(), py - d.GetY());
    }
}

void ViewLogic::RunningUp(int px, int py) {
    const auto& devices = doc_.hub().devices();
    for (size_t i = 1; i < devices.size(); ++i) {
        sim::CPeripheralDevice& d = *devices[i];
        if (Hits(d, px, py)) d.OnMouseUp(nullptr, 1000);
    }
}

// Scrolling shifts the devices themselves, so hit tests need no scroll offset.
void ViewLogic::MoveDevices(int dx, int dy) {
    const auto& devices = doc_.hub().devices();
    for (size_t i = 1; i < devices.size(); ++i) {
        devices[i]->SetX(devices[i]->GetX() + dx);
        devices[i]->SetY(devices[i]->GetY() + dy);
    }
}

void ViewLogic::ScrollBar(bool vertical, Scroll what, int thumb) {
    int& pos = vertical ? scrollY_ : scrollX_;
    int& last = vertical ? lastScrollY_ : lastScrollX_;
    int max = vertical ? kMaxScrollY : kMaxScrollX;
    int next = pos;
    switch (what) {
    case Scroll::LineBack: next = pos - 1 < 0 ? pos : pos - 1; break;
    case Scroll::LineForward: next = pos + 1 > max ? pos : pos + 1; break;
    case Scroll::PageBack: next = std::max(0, pos - kPageSteps); break;
    case Scroll::PageForward: next = std::min(max, pos + kPageSteps); break;
    case Scroll::Thumb: next = std::clamp(thumb, 0, max); break;
    case Scroll::Other: last = pos; return;
    }
    // Devices move against the scroll direction: from 5 to 6 gives -1 * kScrollStep. At either end
    // next equals pos and nothing moves.
    int moved = (what == Scroll::Thumb ? last - next : pos - next) * kScrollStep;
    if (vertical)
        MoveDevices(0, moved);
    else
        MoveDevices(moved, 0);
    pos = next;
    last = next;
}

void ViewLogic::Reset() {
    drag_ = selectionChanged_ = band_ = false;
    scrollX_ = scrollY_ = lastScrollX_ = lastScrollY_ = 0;
    frame_ = {};
    doc_.placement() = {};
}

// Orders the corners for a band drawn in any direction: (80, 60) to (20, 90) gives {20, 60, 80,
// 90}.
Rect ViewLogic::bandRect() const {
    return {std::min(bandX_, bandToX_), std::min(bandY_, bandToY_), std::max(bandX_, bandToX_),
            std::max(bandY_, bandToY_)};
}

} // namespace periph
