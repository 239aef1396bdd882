// The logic of the small controls: the auto-scroller's direction and step and the bitmap button's
// face choice.
#pragma once

namespace controls {

// Auto-scroll: which way the pointer asks to scroll, and how fast.
enum ScrollDirs { kScrollVertical = 1, kScrollHorizontal = 2 };

enum class ScrollCursor { Neutral, Up, Down, Left, Right, UpLeft, UpRight, DownLeft, DownRight };

struct ScrollStep {
    int dx = 0;  // scroll units per tick
    int dy = 0;
    ScrollCursor cursor = ScrollCursor::Neutral;
    bool moved = false;  // left the dead zone on an axis that does not scroll
};

constexpr int kScrollDeadZone = 16;
constexpr int kScrollSpeedDivisor = 15;

// d = pointer - origin in pixels, dirs = the allowed directions.
ScrollStep ScrollerDirection(int dirs, int dx, int dy);
// A position after a step, clamped to 0..limit.
int ScrollerClamp(int pos, int step, int limit);

// Bitmap button faces.
enum ButtonFace { kFaceNormal = 0, kFacePressed = 1, kFaceHover = 2, kFaceDisabled = 3, kFaceNone = -1 };

struct FaceChoice {
    int face = kFaceNone;
    bool offset = false;  // drawn moved by the pressed offset
    bool embossed = false;  // drawn through the disabled rendering
};

// has[i]: whether face i exists.
FaceChoice ChooseFace(const bool has[4], bool pressed, bool disabled, bool hover);

// Caption x offset within the free width by the alignment (0 one fifth, 1 four fifths, 2 centred).
int CaptionOffset(int freeWidth, int alignment);

}  // namespace controls
