// The balloon tip's mark-up and its placement against the screen edges.
#include <gtest/gtest.h>

#include "startwiz/tipmarkup.h"

using namespace startwiz;

namespace {

const TipColorTable kColors = DefaultTipColors(0x111111, 0xEEEEEE, 0x808080);

std::string Texts(const std::vector<TipItem>& items) {
    std::string out;
    for (const TipItem& i : items) {
        switch (i.kind) {
        case TipItemKind::Text: out += "[" + i.text + "]"; break;
        case TipItemKind::Break: out += "|"; break;
        case TipItemKind::Tab: out += ">"; break;
        case TipItemKind::Rule: out += "-"; break;
        case TipItemKind::Align: out += "@" + std::to_string(i.align); break;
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
    for (const Case& c : cases) EXPECT_EQ(Texts(ParseTipMarkup(c.text, kColors)), c.items) << c.text;
}

TEST(TipMarkup, StylesAndColours) {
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
    EXPECT_TRUE(items[6].style.opaque);
    EXPECT_EQ(items[6].style.background, 0x00FF00u);
    EXPECT_FALSE(items[7].style.opaque);
    auto rule = ParseTipMarkup("<hr=40>", kColors);
    ASSERT_EQ(rule.size(), 1u);
    EXPECT_FALSE(rule[0].percent);
    EXPECT_EQ(rule[0].length, 40);
    EXPECT_EQ(ParseTipMarkup("<br=010>", kColors).size(), 8u) << "a leading 0 reads octal";
}

TEST(TipPlacement, FlipsAtTheScreenEdges) {
    // Direction 1 (above, to the right) fits.
    TipPlacement p = PlaceTip(400, 300, 200, 80, 1, 16, 1024, 768);
    EXPECT_EQ(p.direction, 1);
    EXPECT_EQ(p.x, 384);
    EXPECT_EQ(p.y, 220);
    // Near the right edge the tip extends to the left of the spot.
    p = PlaceTip(1000, 300, 200, 80, 1, 16, 1024, 768);
    EXPECT_EQ(p.direction, 0);
    EXPECT_EQ(p.x, 1016 - 200);
    // Near the top it goes below.
    p = PlaceTip(400, 30, 200, 80, 1, 16, 1024, 768);
    EXPECT_EQ(p.direction, 3);
    EXPECT_EQ(p.y, 30);
    // A spot nearer the left edge than the pointer offset starts at 0.
    EXPECT_EQ(PlaceTip(5, 300, 200, 80, 1, 16, 1024, 768).x, 0);
}

} // namespace
