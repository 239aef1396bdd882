// The balloon tip's mark-up and its placement against the screen edges.
#include <gtest/gtest.h>

#include "startwiz/tipmarkup.h"

using namespace startwiz;

namespace {

// The first colour is the default text colour, to which a closing colour tag returns in
// StylesAndColours.
const TipColorTable kColors = DefaultTipColors(0x111111, 0xEEEEEE, 0x808080);

// Writes the items as one short string so that a case can state kind, order and text together.
// Each text run has its own brackets, which makes visible where a tag has split the text:
// "a<b>b</b>c" reads [a][b][c].
std::string Texts(const std::vector<TipItem>& items) {
    std::string out;
    for (const TipItem& i : items) {
        switch (i.kind) {
        case TipItemKind::Text: out += "[" + i.text + "]"; break;
        case TipItemKind::Break: out += "|"; break;
        case TipItemKind::Tab: out += ">"; break;
        case TipItemKind::Rule: out += "-"; break;
        // The number of the alignment is written too, so <al_c> shows as @1.
        case TipItemKind::Align: out += "@" + std::to_string(i.align); break;
        case TipItemKind::Image: out += "#"; break;
        }
    }
    return out;
}

TEST(TipMarkup, RunsBreaksAndTags) {
    struct Case {
        const char* text;
        const char* items;
    } cases[] = {
        {"The project name is empty!", "[The project name is empty!]"},
        {"a\r\nb\tc", "[a]|[b]>[c]"},
        {"1 << 2", "[1 < 2]"},
        {"x<br=3>y<t=2>z", "[x]|||[y]>>[z]"},
        {"<unknown attr=1>a<al_c>b<hr=50%>", "[a]@1[b]-"},
        {"a<b>b</b>c", "[a][b][c]"},
        {"Error: <no end", "[Error: <no end]"},
    };
    // A CR LF pair is one break, a count such as <br=3> gives that many items, and a doubled <
    // stands for a single one. An unknown tag disappears, but a < that is never closed stays as
    // text.
    for (const Case& c : cases) EXPECT_EQ(Texts(ParseTipMarkup(c.text, kColors)), c.items) << c.text;
    // A stray number in a text shown as it comes asks for no more than a tip can show.
    EXPECT_EQ(ParseTipMarkup("<br=2000000000>", kColors).size(), 256u);
    // A negative count gives no items at all and does not wrap round to a huge one.
    EXPECT_EQ(ParseTipMarkup("<t=-5>", kColors).size(), 0u);
    // Lengths have two limits: 2048 for pixels, and 100 when a percent sign follows.
    EXPECT_EQ(ParseTipMarkup("<hr=99999999>", kColors)[0].length, 2048);
    EXPECT_EQ(ParseTipMarkup("<hr=500%>", kColors)[0].length, 100);
    // Image sizes are held to the range from 0 to 2048 at both ends.
    EXPECT_EQ(ParseTipMarkup("<img=a cx=99999999 cy=-3>", kColors)[0].cx, 2048);
    EXPECT_EQ(ParseTipMarkup("<img=a cx=99999999 cy=-3>", kColors)[0].cy, 0);
}

TEST(TipMarkup, StylesAndColours) {
    // The eight runs are a, bold, red, back, same, blue, on and off. A tag ends the run even when
    // it changes nothing, as the ignored index between "back" and "same" shows.
    auto items = ParseTipMarkup("a<b>bold</b><ct=0x0000FF>red</ct>back<cti=26>same<cti=8>blue<cb=0x00FF00>on</cb>off",
                                kColors);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_FALSE(items[0].style.bold);
    EXPECT_TRUE(items[1].style.bold);
    EXPECT_EQ(items[2].style.color, 0x0000FFu) << "0x00BBGGRR: red";
    EXPECT_FALSE(items[2].style.bold);
    EXPECT_EQ(items[3].style.color, 0x111111u) << "the closing tag returns to the default text colour";
    EXPECT_EQ(items[4].style.color, 0x111111u) << "index 26 is ignored";
    EXPECT_EQ(items[5].style.color, 0xFF0000u);
    // A run is opaque only between <cb> and </cb>, and its background value is checked only there.
    EXPECT_TRUE(items[6].style.opaque);
    EXPECT_EQ(items[6].style.background, 0x00FF00u);
    EXPECT_FALSE(items[7].style.opaque);
    auto rule = ParseTipMarkup("<hr=40>", kColors);
    ASSERT_EQ(rule.size(), 1u);
    // Without a percent sign the length is in pixels, which is why the two forms need a flag to
    // tell them apart.
    EXPECT_FALSE(rule[0].percent);
    EXPECT_EQ(rule[0].length, 40);
    EXPECT_EQ(ParseTipMarkup("<br=010>", kColors).size(), 8u) << "a leading 0 reads octal";
}

TEST(TipPlacement, FlipsAtTheScreenEdges) {
    // Direction 1 (above, to the right) fits.
    TipPlacement p = PlaceTip(400, 300, 200, 80, 1, 16, 1024, 768);
    EXPECT_EQ(p.direction, 1);
    // The pointer sits 16 pixels from the tip's left, so x = 400 - 16 = 384. The tip ends at the
    // spot, so y = 300 - 80 = 220.
    EXPECT_EQ(p.x, 384);
    EXPECT_EQ(p.y, 220);
    // Near the right edge the tip extends to the left of the spot.
    p = PlaceTip(1000, 300, 200, 80, 1, 16, 1024, 768);
    EXPECT_EQ(p.direction, 0);
    // Extending to the right would end at 1000 - 16 + 200 = 1184, beyond 1024. Flipped, the tip's
    // right edge lies 16 past the spot, at 1016.
    EXPECT_EQ(p.x, 1016 - 200);
    // Near the top it goes below.
    p = PlaceTip(400, 30, 200, 80, 1, 16, 1024, 768);
    // Above the spot the top would be at 30 - 80 = -50, so the direction changes from 1 to 3 and
    // the tip starts at the spot itself.
    EXPECT_EQ(p.direction, 3);
    EXPECT_EQ(p.y, 30);
    // A spot nearer the left edge than the pointer offset starts at 0.
    EXPECT_EQ(PlaceTip(5, 300, 200, 80, 1, 16, 1024, 768).x, 0);
}

} // namespace

TEST(TipMarkup, ImageTagsCarryTheirSourceSizeAndMask) {
    auto items = ParseTipMarkup("a<img=Chip cx=20 cy=12>b<ilst=2><icon=0x7F03><bmp=104 mask=0x00FF00 cx=8><img>", kColors);
    // These point into the items vector, so it has to stay alive and unchanged while they are
    // used.
    std::vector<const TipItem*> images;
    for (const TipItem& i : items)
        if (i.kind == TipItemKind::Image) images.push_back(&i);
    ASSERT_EQ(images.size(), 4u);  // <img> without a name shows nothing
    EXPECT_EQ(images[0]->image, TipImageKind::Named);
    EXPECT_EQ(images[0]->name, "Chip");
    EXPECT_EQ(images[0]->cx, 20);
    EXPECT_EQ(images[0]->cy, 12);
    EXPECT_EQ(images[1]->image, TipImageKind::List);
    EXPECT_EQ(images[1]->id, 2);
    EXPECT_EQ(images[2]->image, TipImageKind::Icon);
    EXPECT_EQ(images[2]->id, 0x7F03);
    // Without a mask attribute the mask is magenta; the bitmap below names its own green.
    EXPECT_EQ(images[2]->mask, 0xFF00FFu);
    EXPECT_EQ(images[3]->image, TipImageKind::Bitmap);
    EXPECT_EQ(images[3]->id, 104);
    EXPECT_EQ(images[3]->mask, 0x00FF00u);
    EXPECT_EQ(images[3]->cx, 8);
    // A size that the tag does not give stays 0, even when the other one is given.
    EXPECT_EQ(images[3]->cy, 0);
}

TEST(TipLook, ARecordOverridesOnlyWhatItsMaskNames) {
    TipLook defaults;
    defaults.colors[0] = 1;
    defaults.colors[1] = 2;
    defaults.colors[2] = 3;
    TipLook record;
    // Only these two bits are set, so the record's style 0 and background kind 5 must be passed
    // over although they differ from the defaults.
    record.mask = kTipMaskDirection | kTipMaskBehaviour;
    record.style = 0;
    record.backgroundKind = 5;
    record.direction = 3;
    record.behaviour = kTipNoAutoHide;
    TipLook look = EffectiveLook(record, defaults);
    EXPECT_EQ(look.style, 7u);
    EXPECT_EQ(look.backgroundKind, 0);
    EXPECT_EQ(look.backgroundValue, 2);
    EXPECT_EQ(look.colors[2], 3u);
    EXPECT_EQ(look.direction, 3);
    EXPECT_EQ(look.behaviour, kTipNoAutoHide);
    // The opposite set of bits: the record still holds direction 3 and its behaviour, but both now
    // come from the defaults again.
    record.mask = kTipMaskStyle | kTipMaskBackground | kTipMaskColors;
    record.colors[0] = 9;
    look = EffectiveLook(record, defaults);
    EXPECT_EQ(look.style, 0u);
    EXPECT_EQ(look.backgroundKind, 5);
    EXPECT_EQ(look.colors[0], 9u);
    EXPECT_EQ(look.direction, 1);
    EXPECT_EQ(look.behaviour, 0u);
}

// Kinds 1 and 2 run from the first colour to the third. Across 128 pixels each of the 64 bands is
// 2 wide, so position 64 is band 32 with 255 * 32 / 64 = 127 = 0x7F, and the last band has 255 *
// 63 / 64 = 251 = 0xFB. The end colour itself is therefore never quite reached.
TEST(TipBackground, GradesOf64BandsByKind) {
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    struct Case {
        int kind;
        uint32_t first, middle, last;  // the colours at the start, just past the middle and at the end
        bool horizontal;
    } cases[] = {
        {1, red, 0x7F007F, 0xFB0003, true}, {2, red, 0x7F007F, 0xFB0003, false},
        {3, red, blue, 0x0300FB, true},     {4, red, blue, 0x0300FB, false},
        {5, red, green, 0xFB0300, true},    {6, red, green, 0xFB0300, false},
    };
    // Kinds 3 to 6 reach another colour exactly in the middle, then return to the first (3 and 4)
    // or go on to the third (5 and 6). Odd kinds run across, even ones down.
    for (const Case& c : cases) {
        auto fills = TipBackground(c.kind, 128, 128, red, green, blue);
        // Finds the colour at a position along the grading by looking for the first fill that
        // covers it.
        auto at = [&](int pos) {
            for (const TipFill& f : fills) {
                int from = c.horizontal ? f.x : f.y, extent = c.horizontal ? f.width : f.height;
                if (pos >= from && pos < from + extent) return f.color;
            }
            // Marks a gap between the bands. No case expects this value, so an uncovered position
            // fails the comparison.
            return 0xDEADu;
        };
        EXPECT_EQ(at(0), c.first) << c.kind;
        EXPECT_EQ(at(64), c.middle) << c.kind;
        EXPECT_EQ(at(127), c.last) << c.kind;
        // Each band must cover the body's full extent in the other direction.
        for (const TipFill& f : fills) EXPECT_EQ(c.horizontal ? f.height : f.width, 128) << c.kind;
    }
    // A body narrower than 64 pixels skips its empty bands; any other kind is solid.
    EXPECT_EQ(TipBackground(1, 10, 5, red, green, blue).size(), 10u);
    auto solid = TipBackground(0, 30, 20, red, green, blue);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0].color, red);
    EXPECT_EQ(solid[0].width, 30);
}
