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

enum class TipItemKind { Text, Break, Tab, Rule, Align };

struct TipItem {
    TipItemKind kind = TipItemKind::Text;
    std::string text;
    TipStyle style;
    int length = 100;       // Rule: pixels, or percent of the text width when `percent`
    bool percent = true;
    int align = 0;          // Align: 0 left, 1 centred, 2 right
};

// The items of a tip text: runs of characters with their style, line breaks (a line feed or
// <br=n>), tabs, rules and alignment changes. "<<" is a "<"; unknown tags are skipped.
std::vector<TipItem> ParseTipMarkup(std::string_view text, const TipColorTable& colors);

// Where a tip of the given size goes for a spot on a screen of the given size, and the direction
// it ends up with (0 above extending left, 1 above extending right, 2 below left, 3 below right).
struct TipPlacement {
    int x = 0, y = 0;
    int direction = 1;
};
TipPlacement PlaceTip(int spotX, int spotY, int width, int height, int direction, int pointerOffset, int screenWidth,
                      int screenHeight);

} // namespace startwiz
