// The balloon tip's text mark-up and its placement on the screen, without a window: the tip window
// lays out and draws the items, and puts itself where PlaceTip says.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace startwiz {

// Colours in the 0x00BBGGRR layout. The table's entries 16 to 20, 24 and 25 are filled from the
// system's colours by the window; the rest are fixed.
using TipColorTable = std::array<uint32_t, 26>;
TipColorTable DefaultTipColors(uint32_t tipText, uint32_t tipBackground, uint32_t buttonShadow);
inline constexpr int kTipTextColor = 17, kTipBackground1 = 18, kTipShadowColor = 24, kTipFrameColor = 25;

struct TipStyle {
    bool bold = false, italic = false, underline = false, strike = false;
    uint32_t color = 0;       // text colour
    bool opaque = false;      // the text background is painted
    uint32_t background = 0;  // text background colour
};

enum class TipItemKind { Text, Break, Tab, Rule, Align, Image };

// Where an image of the mark-up comes from: the named images, the image list, an icon or a
// bitmap of the resources the window was given.
enum class TipImageKind { Named, List, Icon, Bitmap };

struct TipItem {
    TipItemKind kind = TipItemKind::Text;
    std::string text;
    TipStyle style;
    int length = 100;       // Rule: pixels, or percent of the text width when `percent`
    bool percent = true;
    int align = 0;          // Align: 0 left, 1 centred, 2 right
    TipImageKind image = TipImageKind::Named;  // Image: its source
    std::string name;       // Image: the named image
    long id = 0;            // Image: list index or resource id
    int cx = 0, cy = 0;     // Image: size, 0 its own
    uint32_t mask = 0xFF00FF;  // Image: the transparent colour of a bitmap
};

// The items of a tip text: runs of characters with their style, line breaks (a line feed or
// <br=n>), tabs, rules and alignment changes. "<<" is a "<"; unknown tags are skipped.
std::vector<TipItem> ParseTipMarkup(std::string_view text, const TipColorTable& colors);

// The look of one tip: a record's own values where its mask says so, else the window's defaults.
inline constexpr unsigned kTipMaskStyle = 1, kTipMaskBackground = 2, kTipMaskColors = 4, kTipMaskDirection = 8,
                          kTipMaskBehaviour = 0x10;
inline constexpr unsigned kTipStylePointer = 1, kTipStyleShadow = 2, kTipStyleRounded = 4, kTipStyleTextCentre = 8,
                          kTipStyleTextBottom = 0x10, kTipStyleIconCentre = 0x20, kTipStyleIconBottom = 0x40,
                          kTipStyleWhenInactive = 0x100, kTipStyleDisabledChildren = 0x200;
inline constexpr unsigned kTipRepeatShow = 1, kTipKeepOnTip = 4, kTipNoHideOverTip = 8, kTipNoAutoHide = 0x10;
struct TipLook {
    unsigned mask = 0;
    unsigned style = kTipStylePointer | kTipStyleShadow | kTipStyleRounded;
    int backgroundKind = 0, backgroundValue = 2;
    uint32_t colors[3] = {0, 0, 0};
    int direction = 1;
    unsigned behaviour = 0;
};
TipLook EffectiveLook(const TipLook& record, const TipLook& defaults);

// The background of a tip body of the given size: rectangles of solid colour. Kinds 1 to 6 are
// grades of 64 bands (horizontal, vertical, mirrored at the middle, or through the second colour);
// any other kind is one rectangle of the first colour.
struct TipFill {
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t color = 0;
};
std::vector<TipFill> TipBackground(int kind, int width, int height, uint32_t c1, uint32_t c2, uint32_t c3);

// Where a tip of the given size goes for a spot on a screen of the given size, and the direction
// it ends up with (0 above extending left, 1 above extending right, 2 below left, 3 below right).
struct TipPlacement {
    int x = 0, y = 0;
    int direction = 1;
};
TipPlacement PlaceTip(int spotX, int spotY, int width, int height, int direction, int pointerOffset, int screenWidth,
                      int screenHeight);

} // namespace startwiz
