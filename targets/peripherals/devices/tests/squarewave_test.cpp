// pulsesource's generator: its levels tick by tick for several half periods, its drive of a
// linked bit in phase 0, its dialog's range and its record.
#include <QLineEdit>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "periph/memoryfile.h"
#include "periph/squarewave.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

using periph::CSquareWaveDevice;

// Steps the generator and returns one character per tick, '1' for high and '0' for low. The
// generator keeps its state, so a second call goes on where the first one stopped.
std::string Levels(CSquareWaveDevice& w, int ticks) {
    std::string out;
    for (int i = 0; i < ticks; ++i) {
        // The time stays the same on every call, so the level can only follow from the number of
        // ticks. Both phases run before the pin is read, as in a full engine step.
        w.Simulate(nullptr, 12345, 0);
        w.Simulate(nullptr, 12345, 1);
        out += static_cast<char>('0' + w.GetPins()[0].value);
    }
    return out;
}

TEST(SquareWave, LevelsTickByTick) {
    struct Case {
        int half;
        const char* levels;
    };
    // The first high level is one tick short, and every later level lasts the full half period.
    // With 3 that gives 11 000 111 000 11; with 1 the short level has no ticks at all, so the
    // output starts low.
    const Case cases[] = {{1, "01010101"}, {2, "10011001"}, {3, "1100011100011"}, {5, "1111000001111100000"}};
    for (const Case& c : cases) {
        // A new generator for each case, because the count and level of the previous one would
        // shift the pattern.
        CSquareWaveDevice w("RWG_0", 0, 0);
        ASSERT_EQ(w.Configure(std::to_string(c.half), "RWG_0"), std::nullopt);
        EXPECT_EQ(Levels(w, static_cast<int>(std::strlen(c.levels))), c.levels) << c.half;
    }
}

TEST(SquareWave, ANewGeneratorAndItsPlugIn) {
    // Declared before the devices so that it is destroyed after them: their code, destructors
    // included, lies in this library.
    plat::Module lib;
    ASSERT_TRUE(lib.Load("pulsesource.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    ASSERT_NE(make, nullptr);
    // Two devices from one factory show that the number in the default name steps on with each one
    // made.
    std::unique_ptr<sim::CPeripheralDevice> d(make(5, 6));
    std::unique_ptr<sim::CPeripheralDevice> e(make(5, 6));
    EXPECT_STREQ(d->GetName(), "RWG_0");
    EXPECT_STREQ(e->GetName(), "RWG_1");
    EXPECT_STREQ(d->GetTypeName(), "pulsesource");
    EXPECT_EQ(d->GetWidth(), 57);
    EXPECT_EQ(d->GetHeight(), 32);
    ASSERT_EQ(d->GetPinCount(), 1);
    EXPECT_STREQ(d->GetPins()[0].name, "pin");
    EXPECT_EQ(d->GetPins()[0].value, 0);
    EXPECT_EQ(d->GetPins()[0].usableBits, 1);
}

TEST(SquareWave, ItDrivesItsLinkedBitInPhaseZeroAndNothingInPhaseOne) {
    CSquareWaveDevice w("RWG_0", 0, 0);
    ASSERT_EQ(w.Configure("2", "RWG_0"), std::nullopt);
    sim::PeripheralPin port{};
    // Bits 0 and 7 are set to show that the drive leaves the neighbours alone: bit 5 is 0x20, so
    // 0x81 becomes 0xA1 when the level is high.
    port.value = 0x81;
    sim::PeripheralPin& pin = w.GetPins()[0];
    pin.peerDevice = &w;
    pin.peerPin = &port;
    pin.bit = 5;
    w.Simulate(nullptr, 0, 0);
    EXPECT_EQ(port.value, 0xA1);
    // Cleared by hand while the level is still high, so a write in another phase would show as
    // 0xA1 again.
    port.value = 0x81;
    w.Simulate(nullptr, 0, 1);
    w.Simulate(nullptr, 0, 7);
    EXPECT_EQ(port.value, 0x81) << "phase 1 changes nothing";
    w.Simulate(nullptr, 0, 0);  // the second tick switches low
    EXPECT_EQ(port.value, 0x81);
    EXPECT_EQ(pin.nextValue, 0) << "nextValue is not used";
}

TEST(SquareWave, TheDialogTakesOneToThreeThousand) {
    CSquareWaveDevice w("RWG_0", 0, 0);
    periph::SquareWaveDialog dlg(w, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "pulsesource Config.");
    EXPECT_EQ(dlg.halfPeriod()->text(), "1");
    EXPECT_EQ(dlg.name()->text(), "RWG_0");
    // Covers the values just outside both ends, empty text, a word, a negative number, digits with
    // a letter behind them and a number too large for 32 bits. After each one the half period is
    // still the 1 it started with.
    for (const char* bad : {"0", "3001", "", "x", "-5", "12a", "99999999999"}) {
        dlg.halfPeriod()->setText(bad);
        plat::MessageRecorder rec;
        dlg.Ok();
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Please enter an integer between 1 and 3000."}) << bad;
        EXPECT_EQ(w.halfPeriod(), 1);
    }
    dlg.halfPeriod()->setText("3000");
    dlg.name()->setText("Clock");
    dlg.Ok();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(w.halfPeriod(), 3000);
    EXPECT_STREQ(w.GetName(), "Clock");
}

TEST(SquareWave, TheRecordKeepsThePhaseAndHalfPeriodAndStartsTheCountAgain) {
    CSquareWaveDevice w("Clock", 7, 8);
    ASSERT_EQ(w.Configure("3", "Clock"), std::nullopt);
    Levels(w, 4);  // now low, one tick into the level
    periph::MemoryFile file;
    w.Save(file);
    // The last term is the record of the single pin; togglebank's record has 32 of the same 151
    // bytes.
    EXPECT_EQ(file.bytes().size(), 20u + 128 + 4 + 151);
    CSquareWaveDevice back("x", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.phase(), 2);
    EXPECT_EQ(back.halfPeriod(), 3);
    EXPECT_STREQ(back.GetName(), "Clock");
    // Loaded low with half period 3, it gives two low ticks and then goes high. Had the count been
    // carried over, only one low tick would be left and the result would be "0111".
    EXPECT_EQ(Levels(back, 4), "0011") << "the stored level for one tick less than the half period";
    // The half period starts at byte 148, low byte first, so 0x00 0x40 reads as 16384, which Load
    // brings down to the maximum of 3000.
    std::string bytes = file.bytes();
    bytes[20 + 128] = 0;
    bytes[20 + 128 + 1] = 0x40;  // 16384
    periph::MemoryFile odd(bytes);
    back.Load(odd);
    EXPECT_EQ(back.halfPeriod(), 3000);
}

} // namespace
