// What the manager's view does with the mouse, the keys and its scroll bars, apart from the
// widget that shows it: hit tests, selection, dragging, the rubber band, the current device and
// the scrolling that moves the devices instead of the view's origin.
#pragma once

#include "periph/document.h"

namespace periph {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class ViewLogic {
public:
    static constexpr int kMaxScrollX = 50;
    static constexpr int kMaxScrollY = 100;
    static constexpr int kScrollStep = 5;  // pixels per step of a scroll bar
    static constexpr int kPageSteps = 20;

    explicit ViewLogic(Document& doc) : doc_(doc) {}

    // A device's area contains the point strictly: its border is outside.
    static bool Hits(sim::CPeripheralDevice& d, int px, int py);

    // Config mode.
    void LeftDown(int px, int py);
    void MouseMove(int px, int py, bool leftHeld);
    void LeftUp();
    // The left button's work, then the last device under the point becomes the current one
    // (none when there is none), for the Function pop-up menu.
    void RightDown(int px, int py);
    // An arrow key moves the current device by a pixel; the layout does not count as changed.
    void Arrow(int dx, int dy);

    // Running mode: the devices under the point are told of the button, relative to their corner.
    void RunningDown(int px, int py);
    void RunningUp(int px, int py);

    enum class Scroll { LineBack, LineForward, PageBack, PageForward, Thumb, Other };
    void ScrollBar(bool vertical, Scroll what, int thumb = 0);
    int scrollX() const { return scrollX_; }
    int scrollY() const { return scrollY_; }
    // A new or opened layout: Config mode, no current device, both scroll bars at 0.
    void Reset();

    bool banding() const { return band_; }
    Rect bandRect() const;
    const Rect& selectionFrame() const { return frame_; }

private:
    void DeselectAll();
    void MoveDevices(int dx, int dy);

    Document& doc_;
    bool drag_ = false;
    bool selectionChanged_ = false;
    bool band_ = false;
    int bandX_ = 0, bandY_ = 0, bandToX_ = 0, bandToY_ = 0;
    int grabX_ = 0, grabY_ = 0;
    int lastX_ = 0, lastY_ = 0;
    Rect frame_;
    int scrollX_ = 0, scrollY_ = 0;
    int lastScrollX_ = 0, lastScrollY_ = 0;
};

} // namespace periph
