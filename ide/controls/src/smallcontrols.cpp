/*
 * Holds the decisions behind several small controls as plain functions that keep no state: which
 * way and how fast to scroll, which button face to show and where a caption starts. They take
 * numbers and flags and return a result, leaving the drawing and scrolling to the caller.
 */
#include "controls/smallcontrols.h"

#include <algorithm>
#include <cstdlib>

namespace controls {

namespace {

int Step(int d) {
    int s = d / kScrollSpeedDivisor;
    // Division truncates to zero for short distances, so the step is raised to one unit in the
    // same direction.
    if (s == 0) s = d < 0 ? -1 : 1;
    return s;
}

}  // namespace

ScrollStep ScrollerDirection(int dirs, int dx, int dy) {
    ScrollStep r;
    bool outX = std::abs(dx) > kScrollDeadZone;
    bool outY = std::abs(dy) > kScrollDeadZone;
    bool v = dirs & kScrollVertical, h = dirs & kScrollHorizontal;
    if (v && !h) {
        // With one scroll axis, leaving the dead zone along the other axis sets moved but gives no
        // step.
        if (outX) r.moved = true;
        if (outY) {
            r.cursor = dy <= 0 ? ScrollCursor::Up : ScrollCursor::Down;
            r.dy = Step(dy);
        }
    } else if (h && !v) {
        if (outY) r.moved = true;
        if (outX) {
            r.cursor = dx <= 0 ? ScrollCursor::Left : ScrollCursor::Right;
            r.dx = Step(dx);
        }
    } else if (h && v) {
        if (outX && !outY) {
            r.cursor = dx <= 0 ? ScrollCursor::Left : ScrollCursor::Right;
            r.dx = Step(dx);
        } else if (outY && !outX) {
            r.cursor = dy <= 0 ? ScrollCursor::Up : ScrollCursor::Down;
            r.dy = Step(dy);
        } else if (outX && outY) {
            bool up = dy <= 0, left = dx <= 0;
            r.cursor = up ? (left ? ScrollCursor::UpLeft : ScrollCursor::UpRight)
                          : (left ? ScrollCursor::DownLeft : ScrollCursor::DownRight);
            r.dx = Step(dx);
            r.dy = Step(dy);
        }
    }
    return r;
}

// A negative limit counts as 0, since std::clamp needs its lower bound not above the upper one.
// Position 5 with step -8 gives 0.
int ScrollerClamp(int pos, int step, int limit) { return std::clamp(pos + step, 0, std::max(limit, 0)); }

// Disabled outranks pressed, and pressed outranks hover. A missing disabled or pressed picture
// falls back to the normal face with embossed or offset set; without a normal face the default
// choice is returned.
FaceChoice ChooseFace(const bool has[4], bool pressed, bool disabled, bool hover) {
    FaceChoice c;
    if (!has[kFaceNormal]) return c;
    c.face = kFaceNormal;
    if (disabled) {
        if (has[kFaceDisabled]) c.face = kFaceDisabled;
        else c.embossed = true;
    } else if (pressed) {
        if (has[kFacePressed]) c.face = kFacePressed;
        else c.offset = true;
    } else if (hover && has[kFaceHover]) {
        c.face = kFaceHover;
    }
    return c;
}

// A free width of 100 gives 20 for alignment 0, 80 for 1 and 50 for the rest.
int CaptionOffset(int freeWidth, int alignment) {
    switch (alignment) {
    case 0: return freeWidth / 5;
    case 1: return freeWidth * 4 / 5;
    default: return freeWidth / 2;
    }
}

}  // namespace controls
