// dotpanel's LED matrix: which LEDs light for the column and row levels, what a tick paints, its
// size and pins in use, its dialog and its record.
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "periph/dotpanel.h"
#include "periph/memoryfile.h"
#include "platform/module.h"

namespace {

using periph::CDotpanelDevice;
using sim::PeripheralPin;

// X_0 to X_7 read bits of one port, Y_0 to Y_7 of another.
struct Bench {
    CDotpanelDevice panel{"LED_0", 0, 0};
    PeripheralPin xs{}, ys{};
    Bench() {
        for (int i = 0; i < 8; ++i) {
            // Columns start at pin 0 and rows at pin 128, so i = 3 links pins 3 and 131, each to
            // bit 3 of its own port. The ports belong to no device; the panel itself fills
            // peerDevice.
            for (auto [pin, port] : {std::pair{i, &xs}, std::pair{128 + i, &ys}}) {
                PeripheralPin& p = panel.GetPins()[pin];
                p.peerDevice = &panel;
                p.peerPin = port;
                p.bit = static_cast<uint8_t>(i);
            }
        }
    }
    // The port levels have to be in place before phase 0, and both phases run at the same time
    // value. Without a context the LEDs are still worked out, so lit() can be asked afterwards.
    void Tick(uint8_t x, uint8_t y, sim::DeviceContext* dc = nullptr) {
        xs.value = x;
        ys.value = y;
        panel.Simulate(dc, 0, 0);
        panel.Simulate(dc, 0, 1);
    }
    // Covers the 8 by 8 LEDs of a new panel; a larger panel's further LEDs would not be counted.
    int LitCount() {
        int n = 0;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) n += panel.lit(c, r);
        return n;
    }
};

TEST(Dotpanel, AnLedLightsWhileItsColumnIsOneAndItsRowZero) {
    Bench b;
    // 0x01 raises column 0 alone and 0xFE pulls row 0 alone low, so a single LED has both
    // conditions met.
    b.Tick(0x01, 0xFE);
    EXPECT_TRUE(b.panel.lit(0, 0));
    EXPECT_EQ(b.LitCount(), 1);
    b.Tick(0x01, 0xFF);
    EXPECT_EQ(b.LitCount(), 0);
    b.Tick(0x81, 0x5A);  // columns 0 and 7, rows 0, 2, 5, 7
    // Two high columns crossing four low rows give 2 * 4 = 8.
    EXPECT_EQ(b.LitCount(), 8);
    EXPECT_TRUE(b.panel.lit(7, 5));
    EXPECT_FALSE(b.panel.lit(7, 1));
}

// Counts the LEDs a draw paints.
class CountingContext : public sim::DeviceContext {
public:
    // An LED cell is 13 pixels wide (8 * 13 = 104, the panel's width), so the width tells LED
    // fills from other fills. The comparison adds 1 or 0.
    void FillRect(int, int, int w, int, uint32_t) override { leds += w == 13; }
    void FrameRect(int, int, int, int, uint32_t) override {}
    void Line(int, int, int, int, uint32_t) override {}
    void Ellipse(int, int, int, int, uint32_t fill, uint32_t) override { colours.push_back(fill); }
    void Polygon(const int*, int, uint32_t, uint32_t) override {}
    // Each text overwrites the one before, so this ends up holding the last one drawn.
    void TextOut(int x, int y, const char* text) override { name = std::to_string(x) + "," + std::to_string(y) + " " + text; }
    void SetTextColor(uint32_t) override {}
    void SetBackgroundTransparent(bool) override {}
    int leds = 0;
    std::vector<uint32_t> colours;
    std::string name;
};

TEST(Dotpanel, ATickPaintsOnlyTheLedsThatChangedAndTheViewPaintsThemAll) {
    Bench b;
    CountingContext first;
    // Columns 0 and 1 are high and rows 0 and 1 low: four LEDs change from dark to lit, and the
    // other 60 need no paint.
    b.Tick(0x03, 0xFC, &first);
    EXPECT_EQ(first.leds, 4);
    CountingContext again;
    b.Tick(0x03, 0xFC, &again);
    EXPECT_EQ(again.leds, 0);
    CountingContext view;
    // Draw() cannot rely on what is already on the screen, so it paints dark LEDs as well: 8 * 8 =
    // 64. The name goes at y = 104, right under the last row.
    b.panel.Draw(&view);
    EXPECT_EQ(view.leds, 64);
    EXPECT_EQ(view.name, "0,104 LED_0");
    // Another colour at the next paint; one out of range is red.
    b.panel.Configure(1, 8, 8);
    CountingContext green;
    // No tick runs between Configure() and Draw(), so the four green LEDs also show that a change
    // of colour keeps the picture.
    b.panel.Draw(&green);
    EXPECT_EQ(std::count(green.colours.begin(), green.colours.end(), 0x0000FF00u), 4);
    b.panel.Configure(7, 8, 8);
    CountingContext red;
    b.panel.Draw(&red);
    EXPECT_EQ(b.panel.colour(), 0);
    EXPECT_EQ(std::count(red.colours.begin(), red.colours.end(), 0x000000FFu), 4);
}

TEST(Dotpanel, ANewPanelFromItsPlugInAndASizeChange) {
    plat::Module lib;
    ASSERT_TRUE(lib.Load("dotpanel.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    ASSERT_NE(make, nullptr);
    // Declared after lib and so destroyed before it: the device goes while the library object that
    // supplied its code still exists.
    std::unique_ptr<sim::CPeripheralDevice> d(make(0, 0));
    EXPECT_STREQ(d->GetName(), "LED_0");
    EXPECT_STREQ(d->GetTypeName(), "dotpanel");
    EXPECT_EQ(d->GetWidth(), 104);
    EXPECT_EQ(d->GetHeight(), 104);
    // The table has its full 128 column and 128 row pins whatever the size; Configure() changes
    // only which of them have a usable bit.
    ASSERT_EQ(d->GetPinCount(), 256);
    EXPECT_STREQ(d->GetPins()[127].name, "X_127");
    EXPECT_STREQ(d->GetPins()[128].name, "Y_0");
    auto& panel = static_cast<CDotpanelDevice&>(*d);
    // An unlinked column keeps its pin's 0: its LEDs stay dark.
    d->Simulate(nullptr, 0, 0);
    EXPECT_FALSE(panel.lit(0, 0));
    panel.Configure(0, 16, 8);
    // 16 columns of 13 pixels make 208; the height stays at 8 * 13 = 104.
    EXPECT_EQ(d->GetWidth(), 208);
    EXPECT_EQ(d->GetHeight(), 104);
    EXPECT_EQ(d->GetPins()[15].usableBits, 1);
    EXPECT_EQ(d->GetPins()[16].usableBits, 0);
    // Shrinking has to take bits away again: columns 0 to 3 remain, so pin 4 loses the bit it had
    // at width 16.
    panel.Configure(0, 4, 8);
    EXPECT_EQ(d->GetPins()[4].usableBits, 0);
    // The two sizes are checked separately: 500 columns come down to 128, while 0 rows are
    // accepted and give a height of 0.
    panel.Configure(0, 500, 0);
    EXPECT_EQ(panel.columns(), 128) << "limited to the pin table";
    EXPECT_EQ(d->GetHeight(), 0);
}

TEST(Dotpanel, TheDialogSetsColourNameAndSize) {
    CDotpanelDevice panel("LED_0", 0, 0);
    periph::DotpanelDialog dlg(panel, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "dotpanel Config.");
    EXPECT_TRUE(dlg.colour(0)->isChecked());
    EXPECT_EQ(dlg.columns()->text(), "8");
    dlg.colour(2)->setChecked(true);
    dlg.columns()->setText("16");
    dlg.rows()->setText("65539");  // the low 16 bits: 3
    dlg.name()->setText("Matrix");
    // Called directly, so no event loop or shown window is needed.
    dlg.Ok();
    EXPECT_EQ(panel.colour(), 2);
    EXPECT_EQ(panel.columns(), 16);
    EXPECT_EQ(panel.rows(), 3);
    EXPECT_STREQ(panel.GetName(), "Matrix");
}

TEST(Dotpanel, EachColourChoiceShowsALitLedOfThatColour) {
    CDotpanelDevice panel("LED_0", 0, 0);
    periph::DotpanelDialog dlg(panel, nullptr);
    const QColor lit[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0)};
    for (int c = 0; c < 3; ++c) {
        QIcon icon = dlg.colour(c)->icon();
        ASSERT_FALSE(icon.isNull()) << c;
        // The icon is asked for at the LED's own 13 by 13 pixels, so that (6, 7) falls inside the
        // disc and (0, 0) on the corner outside it.
        QImage img = icon.pixmap(13, 13).toImage();
        EXPECT_EQ(img.pixelColor(6, 7), lit[c]) << c;
        EXPECT_EQ(img.pixelColor(0, 0), QColor(192, 192, 192)) << "the ground around the LED, " << c;
    }
}

TEST(Dotpanel, TheRecordKeepsColourSizeAndPins) {
    CDotpanelDevice panel("LED_4", 9, 8);
    panel.Configure(2, 16, 8);
    std::strcpy(panel.GetPins()[5].peerPinName, "PA");
    std::strcpy(panel.GetPins()[5].peerDeviceName, "CPU");
    // Markers stand in for pointers here: the names say what the pin is linked to, and no real CPU
    // device is needed.
    panel.GetPins()[5].peerPin = sim::PinLinkMarker(1);
    panel.GetPins()[5].peerDevice = sim::DeviceLinkMarker(1);
    periph::MemoryFile file;
    panel.Save(file);
    // The sum is 38868 bytes. All 256 pins are stored at 151 bytes each, although a 16 by 8 panel
    // uses only 24 of them.
    EXPECT_EQ(file.bytes().size(), 20u + 128 + 256 * 151 + 64);
    // Name, position and size differ from the saved panel, so a field that Load() missed would
    // show up below.
    CDotpanelDevice back("x", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.colour(), 2);
    EXPECT_EQ(back.columns(), 16);
    EXPECT_EQ(back.GetWidth(), 208);
    EXPECT_EQ(back.GetHeight(), 104);
    EXPECT_STREQ(back.GetName(), "LED_4");
    EXPECT_STREQ(back.GetPins()[5].peerPinName, "PA");
}

} // namespace
