// togglebank's switch row: levels through two-phase ticks, the lever windows the mouse flips,
// the settings dialog and the record.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "periph/memoryfile.h"
#include "periph/switchbank.h"
#include "periph/switchbankdialog.h"
#include "platform/module.h"

namespace {

using periph::CSwitchBankDevice;
using sim::PeripheralPin;

// One full step, phase 0 and then phase 1. The tests read outputs only after both.
void Tick(CSwitchBankDevice& b) {
    b.Simulate(nullptr, 0, 0);
    b.Simulate(nullptr, 0, 1);
}
// Outputs start at pin 16 whatever the switch count is, because all 32 pins exist at all times and
// the count changes only which are usable.
PeripheralPin& Out(CSwitchBankDevice& b, int i) { return b.GetPins()[16 + i]; }

TEST(SwitchBank, ANewRowIsFourOpenSwitchesDrivingOne) {
    // Has to outlive the devices made from it, so it is declared first and destroyed last.
    plat::Module lib;
    ASSERT_TRUE(lib.Load("togglebank.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    ASSERT_NE(make, nullptr);
    std::unique_ptr<sim::CPeripheralDevice> d(make(0, 0));
    std::unique_ptr<sim::CPeripheralDevice> e(make(0, 0));
    EXPECT_STREQ(d->GetName(), "togglebank_0");
    EXPECT_STREQ(e->GetName(), "togglebank_1");
    EXPECT_STREQ(d->GetTypeName(), "togglebank");
    EXPECT_EQ(d->GetWidth(), 100);
    EXPECT_EQ(d->GetHeight(), 59);
    ASSERT_EQ(d->GetPinCount(), 32);
    EXPECT_STREQ(d->GetPins()[0].name, "IN0");
    EXPECT_STREQ(d->GetPins()[15].name, "IN15");
    EXPECT_STREQ(d->GetPins()[16].name, "OUT0");
    EXPECT_STREQ(d->GetPins()[31].label, "OUT15");
    // Pins past the count stay in the list with no usable bits; a new row uses inputs 0 to 3 and
    // outputs 0 to 3.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(d->GetPins()[i].usableBits, i < 4 ? 1 : 0) << i;
        EXPECT_EQ(d->GetPins()[16 + i].usableBits, i < 4 ? 1 : 0) << i;
    }
    auto& bank = static_cast<CSwitchBankDevice&>(*d);
    // With every input at 0, a 1 on an output can only be the open level.
    for (int i = 0; i < 4; ++i) d->GetPins()[i].value = 0;
    Tick(bank);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Out(bank, i).value, 1) << i;
    EXPECT_EQ(Out(bank, 4).value, 0) << "a switch beyond the count is left alone";
}

TEST(SwitchBank, AClosedSwitchPassesItsInputAndAnOpenOneItsLevel) {
    CSwitchBankDevice bank("togglebank_0", 0, 0);
    PeripheralPin source{};
    // The opposite of the open level 1, so a 0 on OUT2 proves that the closed switch passes its
    // input.
    source.value = 0;
    PeripheralPin& in2 = bank.GetPins()[2];
    in2.peerDevice = &bank;
    in2.peerPin = &source;
    // Switches are 25 pixels apart, so x is 60, inside the lever window of switch 2, which runs
    // from 56 to 68.
    bank.OnMouseDown(nullptr, 2 * 25 + 10, 20);  // close switch 2
    EXPECT_TRUE(bank.closed(2));
    Tick(bank);
    EXPECT_EQ(Out(bank, 2).value, 0);
    source.value = 1;
    Tick(bank);
    EXPECT_EQ(Out(bank, 2).value, 1);
    // Back to 0, so that the 1 expected below comes from the open level and not from the input.
    source.value = 0;
    bank.OnMouseDown(nullptr, 2 * 25 + 10, 20);  // open again
    Tick(bank);
    EXPECT_EQ(Out(bank, 2).value, 1);
    // Open level 0, OUT1 driving bit 4 of a port at 0xFF.
    bank.Configure(0, 4);
    PeripheralPin port{};
    // Switch 1 was never pressed and is open, so it drives 0: clearing bit 4 (0x10) of 0xFF leaves
    // 0xEF and the other bits untouched.
    port.value = 0xFF;
    Out(bank, 1).peerDevice = &bank;
    Out(bank, 1).peerPin = &port;
    Out(bank, 1).bit = 4;
    Tick(bank);
    EXPECT_EQ(port.value, 0xEF);
}

TEST(SwitchBank, OnlyAPressInALeverWindowFlipsASwitch) {
    CSwitchBankDevice bank("togglebank_0", 0, 0);
    struct Case {
        int x, y;
        int flipped;  // -1: none
    };
    // The window of switch i spans x from 25i+6 to 25i+18 and y from 10 to 33, ends included. So
    // 31 is the first column of switch 1 and 30 misses it, while 93 is the last column of switch
    // 3.
    const Case cases[] = {{31, 20, 1}, {30, 20, -1}, {31, 40, -1}, {6, 10, 0}, {18, 33, 0}, {19, 20, -1},
                          {6, 9, -1},  {6, 34, -1}, {93, 20, 3}, {0, 0, -1}};
    for (const Case& c : cases) {
        // The bank is shared by all cases and its states add up (switch 0 is closed by one case
        // and opened again by another), so each press is compared with the states just before it.
        // A flipped of -1 matches no switch, so none may change.
        bool before[4];
        for (int i = 0; i < 4; ++i) before[i] = bank.closed(i);
        bank.OnMouseDown(nullptr, c.x, c.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bank.closed(i), i == c.flipped ? !before[i] : before[i]) << c.x << "," << c.y << " switch " << i;
    }
}

TEST(SwitchBank, SixteenSwitchesAndACountThatComesBackWithItsStates) {
    CSwitchBankDevice bank("togglebank_0", 0, 0);
    // The arguments are the open level and the count; the width follows as 25 pixels for each
    // switch, here 400.
    bank.Configure(1, 16);
    EXPECT_EQ(bank.GetWidth(), 400);
    bank.OnMouseDown(nullptr, 15 * 25 + 7, 15);
    // Its value is 0 while the open level is 1, so the 0 read on OUT15 shows that the switch is
    // closed.
    PeripheralPin source{};
    PeripheralPin& in15 = bank.GetPins()[15];
    in15.peerDevice = &bank;
    in15.peerPin = &source;
    Tick(bank);
    EXPECT_EQ(Out(bank, 15).value, 0);
    bank.Configure(1, 8);
    // Closes switches 3 to 7, which the count of 3 then takes out of use. Lowering the count hides
    // their states without resetting them, so they are closed again once it is back at 8, and so
    // is switch 15, closed before all of this.
    for (int i = 3; i < 8; ++i) bank.OnMouseDown(nullptr, i * 25 + 10, 20);
    bank.Configure(1, 3);
    EXPECT_EQ(bank.GetPins()[5].usableBits, 0);
    bank.Configure(1, 8);
    for (int i = 3; i < 8; ++i) EXPECT_TRUE(bank.closed(i)) << i;
    EXPECT_TRUE(bank.closed(15));
}

TEST(SwitchBank, TheDialogSetsNameLevelAndCount) {
    CSwitchBankDevice bank("togglebank_0", 0, 0);
    periph::SwitchBankDialog dlg(bank, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "togglebank Config.");
    EXPECT_TRUE(dlg.openHigh()->isChecked());
    EXPECT_EQ(dlg.number()->count(), 16);
    // The count is listed with two digits.
    EXPECT_EQ(dlg.number()->currentText(), "04");
    EXPECT_EQ(dlg.name()->text(), "togglebank_0");
    dlg.openLow()->setChecked(true);
    // Entry 0 is one switch, so index 6 selects seven, and the width becomes 7 * 25 = 175.
    dlg.number()->setCurrentIndex(6);
    dlg.name()->setText("Keys");
    dlg.Ok();
    EXPECT_EQ(bank.openLevel(), 0);
    EXPECT_EQ(bank.switchCount(), 7);
    EXPECT_EQ(bank.GetWidth(), 175);
    EXPECT_STREQ(bank.GetName(), "Keys");
    EXPECT_EQ(bank.GetPins()[6].usableBits, 1);
    EXPECT_EQ(bank.GetPins()[7].usableBits, 0);
}

// Ink on the supply bar (top) for '1', on the ground mark (bottom) for '0', never on both.
void ExpectPulledTo(const QLabel* picture, int level) {
    // A fatal failure leaves only this helper, not the test that called it, but it does so before
    // the null pointer would be used.
    ASSERT_NE(picture, nullptr);
    QImage img = picture->pixmap().toImage();
    // Checked first, because the pixels probed below are at fixed places in a 48 by 28 picture.
    ASSERT_EQ(img.size(), QSize(48, 28));
    // Comparing two conditions covers both directions: the bar must be black for level 1 and must
    // not be for level 0.
    EXPECT_EQ(img.pixelColor(36, 1) == Qt::black, level == 1) << "supply bar, level " << level;
    EXPECT_EQ(img.pixelColor(36, 26) == Qt::black, level == 0) << "ground mark, level " << level;
}

TEST(SwitchBank, EachOpenLevelChoiceShowsItsSwitchPicture) {
    CSwitchBankDevice bank("togglebank_0", 0, 0);
    periph::SwitchBankDialog dlg(bank, nullptr);
    ExpectPulledTo(dlg.openLowPicture(), 0);
    ExpectPulledTo(dlg.openHighPicture(), 1);
}

TEST(SwitchBank, TheRecordKeepsLevelCountStatesAndPins) {
    CSwitchBankDevice bank("Row", 12, 34);
    bank.Configure(0, 6);
    // x is 108, within the window of switch 4 (106 to 118), so that switch alone is closed in the
    // record.
    bank.OnMouseDown(nullptr, 4 * 25 + 8, 12);
    Out(bank, 4).peerDevice = &bank;
    Out(bank, 4).peerPin = &bank.GetPins()[0];
    // The name is set next to the pointers, because it is what the loaded pin is checked for
    // below.
    std::strcpy(Out(bank, 4).peerPinName, "IN0");
    periph::MemoryFile file;
    bank.Save(file);
    // All 32 pins are written although only six switches are in use, so the size does not depend
    // on the count.
    EXPECT_EQ(file.bytes().size(), 24u + 64 + 128 + 32 * 151 + 64);
    // Starts with another name, place and count, so the values checked below have to come from the
    // record.
    CSwitchBankDevice back("x", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.GetX(), 12);
    EXPECT_EQ(back.openLevel(), 0);
    EXPECT_EQ(back.switchCount(), 6);
    EXPECT_EQ(back.GetWidth(), 150);
    EXPECT_TRUE(back.closed(4));
    EXPECT_FALSE(back.closed(3));
    EXPECT_STREQ(back.GetName(), "Row");
    // The usable pins follow the loaded count: with six switches, input 5 is in use and input 6 is
    // not.
    EXPECT_EQ(back.GetPins()[5].usableBits, 1);
    EXPECT_EQ(back.GetPins()[6].usableBits, 0);
    EXPECT_STREQ(Out(back, 4).peerPinName, "IN0");
    // A count outside 1 to 16 is taken as the nearest.
    std::string bytes = file.bytes();
    // Byte 20 is the low byte of the count, 6 until now; 40 is taken as 16.
    bytes[20] = 40;
    periph::MemoryFile odd(bytes);
    back.Load(odd);
    EXPECT_EQ(back.switchCount(), 16);
}

} // namespace
