// keygrid's key matrix: the idle level, a held key connecting its row to its column from the
// tick its debounce time is reached, one key at a time, its dialog and its record.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "periph/keygrid.h"
#include "periph/memoryfile.h"
#include "platform/module.h"

namespace {

using periph::CKeygridDevice;
using sim::PeripheralPin;

// Rows IN0 to IN3 read bits 0 to 3 of a port the program drives; OUT0 to OUT3 drive bits 4 to 7
// of another.
struct Bench {
    CKeygridDevice grid{"MKey_0", 0, 0};
    PeripheralPin scan{}, sense{};
    Bench() {
        for (int i = 0; i < 4; ++i) {
            PeripheralPin& in = grid.GetPins()[i];
            in.peerDevice = &grid;
            in.peerPin = &scan;
            in.bit = static_cast<uint8_t>(i);
            // Outputs start at pin 16, since the table keeps 16 places for rows, used or not. They
            // drive the upper nibble, which Tick() shifts down, so OUT0 is bit 0 of its result.
            PeripheralPin& out = grid.GetPins()[16 + i];
            out.peerDevice = &grid;
            out.peerPin = &sense;
            out.bit = static_cast<uint8_t>(4 + i);
        }
    }
    // The sense nibble after a tick at time t with the scan lines given.
    int Tick(uint8_t lines, int t = 1000) {
        // The scan levels must stand before phase 0, as a program's port write would. By default
        // the time stays at 1000, so tests without a debounce time need not care about it.
        scan.value = lines;
        grid.Simulate(nullptr, t, 0);
        grid.Simulate(nullptr, t, 1);
        return sense.value >> 4;
    }
};

TEST(Keygrid, AHeldKeyPassesItsRowToItsColumnAndOnlyThatOne) {
    Bench b;
    EXPECT_EQ(b.Tick(0x0F), 0xF) << "no key: every output at the idle level 1";
    // Keys are 30 pixels square: x = 65 falls in column 2 and y = 35 in row 1.
    b.grid.OnMouseDown(nullptr, 2 * 30 + 5, 1 * 30 + 5);  // column 2, row 1
    EXPECT_TRUE(b.grid.held());
    // 0x0D is 1101, row 1 low. The held key passes that 0 to OUT2 while the other outputs stay at
    // 1: 1011, or 0xB.
    EXPECT_EQ(b.Tick(0x0D), 0xB) << "row 1 driven to 0: OUT2 low, the others idle";
    EXPECT_EQ(b.Tick(0x0F), 0xF) << "row 1 high again";
    // A second press moves nothing while the key is held.
    b.grid.OnMouseDown(nullptr, 5, 5);
    EXPECT_EQ(b.Tick(0x0E), 0xF) << "row 0 low, but the held key is still row 1, column 2";
    EXPECT_EQ(b.Tick(0x0D), 0xB);
    b.grid.OnMouseUp(nullptr, 1000);
    EXPECT_EQ(b.Tick(0x0D), 0xF) << "released: idle at the next tick";
}

TEST(Keygrid, TheIdleLevelZeroAndTheDebounceTimeFromThePress) {
    Bench b;
    b.grid.Configure(0, 5000, 4, 4);
    // Also sets the time the debounce counts from: OnMouseDown() is given no time, so the device
    // has to go by its last tick.
    EXPECT_EQ(b.Tick(0x0F, 1000), 0x0);
    b.grid.OnMouseDown(nullptr, 5, 5);  // row 0, column 0, pressed after the tick at 1000
    EXPECT_EQ(b.Tick(0x0F, 2000), 0x0) << "not before 1000 + 5000";
    EXPECT_EQ(b.Tick(0x0F, 5999), 0x0);
    // All rows are driven high against an idle level of 0, so the connected key now shows as a 1
    // on OUT0 alone. The limit itself counts as reached.
    EXPECT_EQ(b.Tick(0x0F, 6000), 0x1);
}

TEST(Keygrid, ANewMatrixFromItsPlugIn) {
    plat::Module lib;
    ASSERT_TRUE(lib.Load("keygrid.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    ASSERT_NE(make, nullptr);
    std::unique_ptr<sim::CPeripheralDevice> d(make(0, 0));
    EXPECT_STREQ(d->GetName(), "MKey_0");
    EXPECT_STREQ(d->GetTypeName(), "keygrid");
    EXPECT_EQ(d->GetWidth(), 120);
    EXPECT_EQ(d->GetHeight(), 120);
    // 16 row and 16 column pins, present at any size; usableBits tells which of them the 4 by 4
    // grid uses.
    ASSERT_EQ(d->GetPinCount(), 32);
    EXPECT_STREQ(d->GetPins()[3].name, "IN3");
    EXPECT_STREQ(d->GetPins()[16].name, "OUT0");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(d->GetPins()[i].usableBits, i < 4 ? 1 : 0);
        EXPECT_EQ(d->GetPins()[16 + i].usableBits, i < 4 ? 1 : 0);
    }
    // A plain pin takes the place of another device's port: the grid writes its output through
    // peerPin, and so the level is read there and not on the grid's own pin.
    PeripheralPin port{};
    d->GetPins()[16].peerDevice = d.get();
    d->GetPins()[16].peerPin = &port;
    d->Simulate(nullptr, 0, 0);
    d->Simulate(nullptr, 0, 1);
    EXPECT_EQ(port.value, 1) << "OUT0 at the idle level after the first tick";
}

TEST(Keygrid, TheDialogSetsSizeLevelDebounceAndName) {
    CKeygridDevice grid("MKey_0", 0, 0);
    periph::KeygridDialog dlg(grid, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "keygrid Config.");
    EXPECT_EQ(dlg.rows()->currentText(), "04");
    // The lists run from 2 to 16, so an index is the size less 2: "04" is index 2.
    EXPECT_EQ(dlg.columns()->count(), 15);
    EXPECT_EQ(dlg.debounce()->text(), "0");
    dlg.rows()->setCurrentIndex(1);      // 3 rows
    dlg.columns()->setCurrentIndex(14);  // 16 columns
    dlg.idleLow()->setChecked(true);
    dlg.debounce()->setText("250");
    dlg.name()->setText("Keys");
    dlg.Ok();
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(grid.columns(), 16);
    // The size on screen follows the new matrix: 16 * 30 wide and 3 * 30 high.
    EXPECT_EQ(grid.GetWidth(), 480);
    EXPECT_EQ(grid.GetHeight(), 90);
    EXPECT_EQ(grid.idleLevel(), 0);
    EXPECT_EQ(grid.debounce(), 250);
    EXPECT_STREQ(grid.GetName(), "Keys");
    EXPECT_EQ(grid.GetPins()[2].usableBits, 1);
    EXPECT_EQ(grid.GetPins()[3].usableBits, 0);
    // Pin 31 is the output of column 15, the last of 16.
    EXPECT_EQ(grid.GetPins()[31].usableBits, 1);
    periph::KeygridDialog again(grid, nullptr);
    EXPECT_EQ(again.debounce()->text(), "250");
    // Ok() writes every field back, so a value that was not shown correctly would be lost by
    // merely opening and confirming the dialog.
    again.Ok();
    EXPECT_EQ(grid.debounce(), 250) << "an unchanged value stays as it is";
}

TEST(Keygrid, EachIdleLevelChoiceShowsItsKeyPicture) {
    CKeygridDevice grid("MKey_0", 0, 0);
    periph::KeygridDialog dlg(grid, nullptr);
    // Ordered by level, so the index in the loop is the idle level the picture stands for.
    const QLabel* pictures[2] = {dlg.idleLowPicture(), dlg.idleHighPicture()};
    for (int level = 0; level < 2; ++level) {
        ASSERT_NE(pictures[level], nullptr);
        QImage img = pictures[level]->pixmap().toImage();
        ASSERT_FALSE(img.isNull());
        // Pulled up to the supply bar for '1', down to the ground mark for '0'.
        EXPECT_EQ(img.pixelColor(36, 1) == Qt::black, level == 1) << level;
        // Each comparison works both ways: the mark has to be there for its own level and absent
        // for the other.
        EXPECT_EQ(img.pixelColor(36, 26) == Qt::black, level == 0) << level;
    }
    EXPECT_NE(dlg.idleLowPicture()->pixmap().toImage(), dlg.idleHighPicture()->pixmap().toImage());
}

TEST(Keygrid, TheRecordKeepsSizeLevelDebounceAndPins) {
    CKeygridDevice grid("Pad", 3, 4);
    grid.Configure(0, 77, 5, 6);
    // Pin 20 is OUT4, in use because the grid has six columns.
    std::strcpy(grid.GetPins()[20].peerPinName, "PB");
    std::strcpy(grid.GetPins()[20].peerDeviceName, "CPU");
    grid.GetPins()[20].peerPin = sim::PinLinkMarker(1);
    grid.GetPins()[20].peerDevice = sim::DeviceLinkMarker(1);
    periph::MemoryFile file;
    grid.Save(file);
    // 5048 bytes, the same for any matrix size, as all 32 pins are stored.
    EXPECT_EQ(file.bytes().size(), 24u + 128 + 32 * 151 + 64);
    CKeygridDevice back("x", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.idleLevel(), 0);
    EXPECT_EQ(back.rows(), 5);
    EXPECT_EQ(back.columns(), 6);
    EXPECT_EQ(back.debounce(), 77);
    // Six columns and five rows of 30 pixels. Unequal numbers make a mix-up of rows and columns
    // visible.
    EXPECT_EQ(back.GetWidth(), 180);
    EXPECT_EQ(back.GetHeight(), 150);
    EXPECT_STREQ(back.GetName(), "Pad");
    EXPECT_STREQ(back.GetPins()[20].peerPinName, "PB");
}

} // namespace
