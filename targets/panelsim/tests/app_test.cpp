// Start-up: the command line, the window placement in panelsim.ini, the floating window's position
// and the speed slider's arithmetic.
#include <gtest/gtest.h>

#include "app.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

// The first word keeps its leading blank, while extra blanks before the chip are skipped. Just one
// blank separates chip and path, so a second one becomes part of the path.
TEST(CommandLine, WordsModeChipAndThePathWithItsBlanks) {
    struct Case {
        const char* text;
        int mode;
        const char* chip;
        const char* path;
        const char* first;
    } cases[] = {
        {"", 1, "", "", ""},
        {"0", 0, "", "", "0"},
        {" 1 ", 1, "", "", " 1"},
        {" 0 QX48R30 /home/u/my panels/digits.LCD", 0, "QX48R30", "/home/u/my panels/digits.LCD", " 0"},
        {"1 QX48R30", 1, "QX48R30", "", "1"},
        {"-S QX48R30 a.lcd", 0, "QX48R30", "a.lcd", "-S"},
        {"0  QX48R30  two blanks.lcd", 0, "QX48R30", " two blanks.lcd", "0"},
    };
    for (const Case& c : cases) {
        CommandLine line = ParseCommandLine(c.text);
        EXPECT_EQ(line.startMode, c.mode) << c.text;
        EXPECT_EQ(line.chip, c.chip) << c.text;
        EXPECT_EQ(line.path, c.path) << c.text;
        EXPECT_EQ(line.first, c.first) << c.text;
    }
}

TEST(Settings, PlacementRoundTripsAndDefaultsWhenMissing) {
    bltest::TempDir dir;
    const std::string ini = dir / "panelsim.ini";
    EXPECT_EQ(ReadPlacement(ini), Placement{});
    // Flags of -1 mark a missing file, unlike the 0 that an unreadable value gives further down.
    EXPECT_EQ(ReadPlacement(ini).flags, -1);
    Placement p{0, 3, -1, -1, -8, -31, 10, 20, 810, 620};
    ASSERT_TRUE(WritePlacement(ini, p));
    EXPECT_EQ(ReadPlacement(ini), p);
    // The floating window's position beside it, kept apart.
    WritePanelPosition(ini, 5000, 40);
    // Each axis is judged alone: 5000 lies beyond the 1920 width and falls back to 0, while 40 is
    // kept.
    EXPECT_EQ(ReadPanelPosition(ini, 1920, 1080).x, 0);
    EXPECT_EQ(ReadPanelPosition(ini, 1920, 1080).y, 40);
    WritePanelPosition(ini, 300, 2000);
    EXPECT_EQ(ReadPanelPosition(ini, 1920, 1080).x, 300);
    EXPECT_EQ(ReadPanelPosition(ini, 1920, 1080).y, 0);
    // Writing the window position must leave the placement in the same file intact.
    EXPECT_EQ(ReadPlacement(ini), p);
    dir.Write("bad.ini", "[Window]\nflags=x\nshowCmd=\n[Panel]\nleft=-5\n");
    EXPECT_EQ(ReadPlacement(dir / "bad.ini").flags, 0);
    // A negative position also falls back to 0.
    EXPECT_EQ(ReadPanelPosition(dir / "bad.ini", 1920, 1080).x, 0);
}

TEST(Speed, SliderPositionsGivePeriodsAndLabels) {
    // Each slider step adds 55 ms, and the label is the rate: 1000 / 55 is about 18.2 and 1000 /
    // 550 about 1.8.
    EXPECT_EQ(PeriodOfPosition(1), 55);
    EXPECT_EQ(PeriodOfPosition(10), 550);
    EXPECT_EQ(SpeedLabel(1), "approximate to 18.2Hz");
    EXPECT_EQ(SpeedLabel(10), "approximate to 1.8Hz");
    for (int period : {55, 110, 550})
        EXPECT_EQ(PeriodOfPosition(PositionOfPeriod(period)), period);
    // A period of 0 still gives the lowest position, 1.
    EXPECT_EQ(PositionOfPeriod(0), 1);
}

} // namespace
} // namespace panelsim
