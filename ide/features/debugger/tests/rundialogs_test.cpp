// What the run-control dialogs show and take, without a window: the step-speed periods, the cycle
// count's count and time texts on each kind of target, the frequency text's rule and the lines of
// the connection-port list.
#include <gtest/gtest.h>

#include "debuggerfeature/rundialogs.h"

namespace {

using namespace shellapp;

// Passes literal inputs straight to the functions behind the run-control dialogs and compares the
// returned numbers and texts. The tests share no state, so they can run in any order. A
// cycle-count check needs two inputs, the reading itself and whether an overflow was already seen,
// because the second can change the result for the same reading.
TEST(StepSpeed, EntryPeriods) {
    const uint32_t expected[] = {100, 500, 1000, 2000, 3000, 4000, 5000};
    for (int entry = 0; entry < 7; ++entry) EXPECT_EQ(StepSpeedPeriodMs(entry), expected[entry]) << entry;
    // An entry just outside either end of the list gives 500 ms, the same period as entry 1.
    EXPECT_EQ(StepSpeedPeriodMs(-1), 500u);
    EXPECT_EQ(StepSpeedPeriodMs(7), 500u);
}

TEST(CycleCount, CountAndTimeTexts) {
    // Fields a row leaves out take the defaults of CycleCountReading, and the expected texts rely
    // on them. 1000 cycles of 4 clocks at 4000 kHz last 1 ms, and 2 clocks halve that to 0.500.
    // 0x12345 cut to 16 bits is 0x2345, or 9029 in decimal. Kind 4 subtracts the base, 0x10020 -
    // 0x20 = 0x10000, while kind 5 ignores it.
    struct Case {
        const char* what;
        CycleCountReading r;
        bool overflowSeen;
        const char *count, *time;
    } cases[] = {
        {"classic ICE, hex: the low 16 bits", {.connected = true, .kind = 0, .value = 0x12345, .hex = true}, false,
         "2345", "@.@@@"},
        {"classic ICE, dec", {.connected = true, .kind = 0, .value = 0x12345}, false, "9029", "@.@@@"},
        {"4000 kHz, 4 clocks, 1000 in ms",
         {.connected = true, .value = 1000, .unit = CycleUnit::Milliseconds, .kHz = 4000}, false, "1000", "1.000"},
        {"the same in s", {.connected = true, .value = 1000, .unit = CycleUnit::Seconds, .kHz = 4000}, false, "1000",
         "0.001"},
        {"the same in us", {.connected = true, .value = 1000, .unit = CycleUnit::Microseconds, .kHz = 4000}, false,
         "1000", "1000.000"},
        {"two clocks per cycle",
         {.connected = true, .value = 1000, .kHz = 4000, .clocksPerCycle = 2}, false, "1000", "0.500"},
        {"USB ICE: less the base, eight digits",
         {.connected = true, .kind = 4, .value = 0x10020, .base = 0x20, .hex = true}, false, "00010000", "@.@@@"},
        {"on-chip debug: the whole value", {.connected = true, .kind = 5, .value = 0x123456, .base = 0x20, .hex = true},
         false, "00123456", "@.@@@"},
        {"not connected, classic", {.connected = false, .kind = 0, .value = 5}, false, "@@@@", "@.@@@"},
        {"not connected, USB ICE", {.connected = false, .kind = 4}, false, "@@@@@@@@", "@.@@@"},
        {"not connected, on-chip debug", {.connected = false, .kind = 5}, false, "@@@@@@@@", "@.@@@"},
        {"the target reports overflow", {.connected = true, .status = 1, .value = 7}, false, "overflow", "@.@@@"},
    };
    for (const Case& c : cases) {
        CycleCountTexts t = FormatCycleCount(c.r, c.overflowSeen);
        EXPECT_EQ(t.count, c.count) << c.what;
        EXPECT_EQ(t.time, c.time) << c.what;
        // Bit 0 of the status counts as overflow only while connected.
        EXPECT_EQ(t.overflow, c.r.connected && (c.r.status & 1)) << c.what;
    }
    // After an overflow the last texts stay until Reset.
    EXPECT_TRUE(FormatCycleCount({.connected = true, .value = 3}, true).keep);
    // The reading is the same as above, so the caller's flag alone makes the difference.
    EXPECT_FALSE(FormatCycleCount({.connected = true, .value = 3}, false).keep);
}

TEST(CycleCount, FrequencyText) {
    EXPECT_EQ(ParseFrequencyText("4000"), 4000.0);
    EXPECT_EQ(ParseFrequencyText("3579.545"), 3579.545);
    // Two full stops pass the character check and read as far as the number goes.
    EXPECT_EQ(ParseFrequencyText("4.000.0"), 4.0);
    // Characters other than digits and full stops reject the whole text, even in forms a C number
    // parser would take, such as "4e3" or a leading space. An empty text gives no value rather
    // than zero.
    for (const char* bad : {"", "4 MHz", "-4", "4e3", "0x10", " 4"}) EXPECT_EQ(ParseFrequencyText(bad), std::nullopt) << bad;
}

// The number before the colon is the kind passed in.
TEST(ConnectionPort, LinesByKind) {
    EXPECT_EQ(ConnectionLine(0), "0:LPT1");
    EXPECT_EQ(ConnectionLine(1), "1:LPT2");
    EXPECT_EQ(ConnectionLine(2), "2:USB");
    EXPECT_EQ(ConnectionLine(4), "4:Tracewell");
    EXPECT_EQ(ConnectionLine(5), "5:Tapbridge");
}

} // namespace
