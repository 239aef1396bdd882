// digitlamp's digit: what it shows while its common pin is active and keeps while it is not, for
// both polarities, what a tick paints, its dialog and its record.
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "periph/digitlamp.h"
#include "periph/memoryfile.h"
#include "platform/module.h"

namespace {

using periph::CDigitlampDevice;
using sim::PeripheralPin;

// The digit's nine pins linked to bits of two port bytes: a to the point on bits 0 to 7 of one,
// Com0 on bit 3 of the other.
struct Bench {
    CDigitlampDevice digit{"Seg_0", 0, 0};
    PeripheralPin segments{}, common{};
    Bench() {
        for (int i = 0; i < 9; ++i) {
            PeripheralPin& p = digit.GetPins()[i];
            p.peerDevice = &digit;
            p.peerPin = i < 8 ? &segments : &common;
            p.bit = static_cast<uint8_t>(i < 8 ? i : 3);
        }
    }
    // The shown segments a to g and the point as "abcdefgp" letters, after one tick.
    std::string Tick(uint8_t seg, int com, sim::DeviceContext* dc = nullptr) {
        segments.value = seg;
        common.value = static_cast<uint8_t>(com ? 0x08 : 0);
        digit.Simulate(dc, 0, 0);
        digit.Simulate(dc, 0, 1);
        return Shown();
    }
    std::string Shown() {
        std::string s;
        for (int k = 0; k < 8; ++k) s += digit.shown(k) ? "abcdefgp"[k] : '-';
        return s;
    }
};

TEST(Digitlamp, ACommonAnodeShowsTheSegmentsAtZeroWhileComIsOne) {
    Bench b;
    EXPECT_EQ(b.Shown(), "--------");
    EXPECT_EQ(b.Tick(0xC0, 1), "abcdef--") << "a to f at 0, g and the point at 1: a zero";
    EXPECT_EQ(b.Tick(0xFF, 0), "abcdef--") << "Com0 inactive: the picture stays";
    EXPECT_EQ(b.Tick(0x00, 0), "abcdef--");
    EXPECT_EQ(b.Tick(0xF9, 1), "-bc-----") << "a one";
    EXPECT_EQ(b.Tick(0x7F, 1), "-------p");
}

TEST(Digitlamp, ACommonCathodeShowsTheSegmentsAtOneWhileComIsZero) {
    Bench b;
    b.digit.SetPolarity(0);
    EXPECT_EQ(b.Tick(0x06, 0), "-bc-----");
    EXPECT_EQ(b.Tick(0xFF, 1), "-bc-----");
    // Switching the polarity changes the picture at the next tick with Com0 at the new level.
    b.digit.SetPolarity(1);
    EXPECT_EQ(b.Tick(0x06, 0), "-bc-----");
    EXPECT_EQ(b.Tick(0x06, 1), "a--defgp");
}

TEST(Digitlamp, AnUnlinkedSegmentPinStaysAtZeroAndLightsWithACommonAnode) {
    plat::Module lib;
    ASSERT_TRUE(lib.Load("digitlamp.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    ASSERT_NE(make, nullptr);
    std::unique_ptr<sim::CPeripheralDevice> d(make(1, 2));
    EXPECT_STREQ(d->GetName(), "Seg_0");
    EXPECT_STREQ(d->GetTypeName(), "7-Segment");
    EXPECT_EQ(d->GetWidth(), 44);
    EXPECT_EQ(d->GetHeight(), 56);
    ASSERT_EQ(d->GetPinCount(), 9);
    EXPECT_STREQ(d->GetPins()[7].name, "ptr");
    EXPECT_STREQ(d->GetPins()[8].name, "Com0");
    auto& digit = static_cast<CDigitlampDevice&>(*d);
    EXPECT_EQ(digit.polarity(), 1);
    PeripheralPin com{};
    com.value = 1;
    d->GetPins()[8].peerDevice = d.get();
    d->GetPins()[8].peerPin = &com;
    d->Simulate(nullptr, 0, 0);
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(digit.shown(k)) << k;
}

// Counts what a draw paints.
class CountingContext : public sim::DeviceContext {
public:
    void FillRect(int, int, int, int, uint32_t color) override { fills.push_back(color); }
    void FrameRect(int, int, int, int, uint32_t) override {}
    void Line(int, int, int, int, uint32_t) override {}
    void Ellipse(int, int, int, int, uint32_t, uint32_t) override {}
    void Polygon(const int*, int, uint32_t, uint32_t) override {}
    void TextOut(int x, int y, const char* text) override { texts.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text); }
    void SetTextColor(uint32_t) override {}
    void SetBackgroundTransparent(bool) override {}
    std::vector<uint32_t> fills;
    std::vector<std::string> texts;
};

TEST(Digitlamp, ATickPaintsOnlyTheSegmentsThatChanged) {
    Bench b;
    CountingContext dc;
    b.Tick(0xC0, 1, &dc);
    EXPECT_EQ(dc.fills.size(), 6u) << "a to f";
    dc.fills.clear();
    b.Tick(0xC0, 1, &dc);
    EXPECT_TRUE(dc.fills.empty()) << "nothing changed, nothing painted";
    b.Tick(0x80, 1, &dc);
    EXPECT_EQ(dc.fills, std::vector<uint32_t>{0x0000FFFFu}) << "g lights, yellow";
    // Painting the view shows the frame, all eight segments as shown, and the name below.
    CountingContext view;
    b.digit.SetX(100);
    b.digit.Draw(&view);
    EXPECT_EQ(view.fills.size(), 9u);
    EXPECT_EQ(view.texts.back(), "100,56 Seg_0");
}

TEST(Digitlamp, TheDialogTakesNameAndPolarityOnExit) {
    CDigitlampDevice digit("Seg_0", 0, 0);
    periph::DigitlampDialog dlg(digit, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "7-Seg Config Dialog");
    EXPECT_TRUE(dlg.anode()->isChecked());
    dlg.cathode()->setChecked(true);
    dlg.name()->setText("Units");
    dlg.Exit();
    EXPECT_EQ(digit.polarity(), 0);
    EXPECT_STREQ(digit.GetName(), "Units");
    periph::DigitlampDialog esc(digit, nullptr);
    esc.anode()->setChecked(true);
    esc.reject();
    EXPECT_EQ(digit.polarity(), 0) << "Esc leaves it";
}

TEST(Digitlamp, TheRecordKeepsPolarityNameAndPinsButNotThePicture) {
    Bench b;
    b.digit.SetPolarity(0);
    b.digit.SetY(77);
    std::strcpy(b.digit.GetPins()[8].peerPinName, "PC");
    std::strcpy(b.digit.GetPins()[8].peerDeviceName, "CPU");
    periph::MemoryFile file;
    b.digit.Save(file);
    EXPECT_EQ(file.bytes().size(), 24u + 128 + 4 + 9 * 151 + 9 * 64);
    CDigitlampDevice back("x", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.GetY(), 77);
    EXPECT_EQ(back.polarity(), 0);
    EXPECT_STREQ(back.GetName(), "Seg_0");
    EXPECT_STREQ(back.GetPins()[8].peerPinName, "PC");
    EXPECT_TRUE(sim::IsLinkMarker(back.GetPins()[8].peerPin));
}

} // namespace
