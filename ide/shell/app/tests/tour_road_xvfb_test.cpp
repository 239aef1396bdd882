// The README's tour by hand on Xvfb, with real keys and clicks, in its order: the LCD example
// built and run past its LCD writes and stopped, two digits typed into the byte of the RAM pane
// that was clicked, then the LCD simulator started on the stopped program and the program run on;
// and a Replace All in its source taken back by one Undo.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"

#include "shelltest/road.h"

namespace {

// Dark pixels (the lit bars) in an area of the screen.
int DarkPixels(const QImage& shot, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 40) ++dark;
    return dark;
}

bool Red(const QColor& c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }
bool Blue(const QColor& c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; }

// The RAM pane's grid as the screen shows it: its data rows (bands of blue digits that a red
// address label starts), the left of the labels, and each row's cells (runs of digits).
struct Grid {
    int labelLeft = -1;
    std::vector<std::pair<int, int>> rows;  // top, bottom
    std::vector<std::pair<int, int>> cells;  // left, right, in the first row
    int Pitch() const { return cells.size() > 1 ? cells[1].first - cells[0].first : 0; }
};

Grid FindGrid(const QImage& shot, const QRect& area) {
    Grid g;
    bool in = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int red = -1, blue = -1;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (red < 0 && Red(c)) red = x;
            if (red >= 0 && blue < 0 && Blue(c)) blue = x;
        }
        // A label row has its label and then, close by, the data's digits; a row of the digits'
        // lower part may go on past the label's bottom.
        const bool ink = blue >= 0 && blue - red < 40;
        bool digits = false;
        for (int x = area.left(); x <= area.right() && !digits && !g.rows.empty() && in; ++x)
            digits = Blue(shot.pixelColor(x, y));
        if (ink && !in) {
            g.rows.push_back({y, y});
            if (g.labelLeft < 0 || red < g.labelLeft) g.labelLeft = red;
        }
        if (ink || (in && digits)) g.rows.back().second = y;
        in = ink || (in && digits);
    }
    if (g.rows.empty()) return g;
    // The cells of the first row: digit runs closer than a character's width belong together; the
    // character column lies beyond a gap wider than the one between cells.
    const auto band = g.rows[0];
    int last = -100, cellGap = 0;
    for (int x = g.labelLeft; x <= area.right(); ++x) {
        bool ink = false;
        for (int y = band.first; y <= band.second && !ink; ++y) ink = Blue(shot.pixelColor(x, y));
        if (!ink) continue;
        if (!g.cells.empty() && x - last > 3) {
            if (cellGap == 0) cellGap = x - last;
            if (x - last > cellGap + 3) break;
        }
        if (g.cells.empty() || x - last > 3) g.cells.push_back({x, x});
        g.cells.back().second = x;
        last = x;
    }
    return g;
}

class TourRoad : public road::RoadTest {
protected:
    QPoint InTree() const { return {main_.rect.left() + 120, main_.rect.top() + 200}; }
    QPoint InOutput() const { return At(main_.rect.width() / 2, 440); }
    // The lower right of the main window, where the RAM pane is docked.
    QRect RamArea() const {
        return QRect(main_.rect.right() - 380, main_.rect.top() + 300, 380, main_.rect.height() - 450);
    }
    // A byte of the RAM pane as the user reads it: its address typed into the pane's address box,
    // which selects the byte, and copied.
    std::string RamByte(const Grid& g, const std::string& address) {
        const QPoint box(g.labelLeft + 107, (g.rows[0].first + g.rows[0].second) / 2 - 62);
        Click(box.x(), box.y());
        Key("ctrl+a");
        Type(address);
        Key("Return");
        return QString::fromStdString(CopyKeys(false)).trimmed().toStdString();
    }
    std::string StatusPc() {
        const std::string s = StatusBar();
        const size_t at = s.find("PC=");
        return at == std::string::npos ? std::string() : s.substr(at + 3, 4);
    }
};

TEST_F(TourRoad, TheLcdExampleRunStoppedTypedIntoAndShownOnThePanel) {
    const std::string project = CopyExample("QX48R30/lcd", "lcd");
    // Simulation, as step 2 of the tour leaves it; panelsim's window beside the IDE's RAM pane.
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    dir_.Write("home/.config/Benchline/panelsim.ini",
               "[Window]\nflags=0\nshowCmd=1\nNormalLeft=20\nNormalTop=20\nNormalRight=620\nNormalBottom=420\n"
               "[Panel]\nleft=20\ntop=460\n");
    Step("start");
    ASSERT_TRUE(StartBench());
    Step("open the project");
    ASSERT_TRUE(OpenProjectFromMenu(project + "/digits.pjtx"));

    Step("build");
    Key("shift+F8");
    std::string output;
    WaitUntil(
        [&] {
            output = CopyFrom(InOutput(), true, true);
            return output.find("'digits' - Total ") != std::string::npos;
        },
        "the build's summary in the output pane", 60000);
    EXPECT_NE(output.find("'digits' - Total 0 error(s), 0 warning(s)"), std::string::npos) << output;
    ASSERT_TRUE(WaitStatus("PC=0000H"));

    Step("open the source from the tree");
    const auto opened = [&] { return !ActiveWindow().empty(); };
    for (int attempt = 1;; ++attempt) {
        ASSERT_TRUE(OpenTreeRow(InTree(), 3));
        if (WaitUntil(opened, "the source's window", attempt < 3 ? 15000 : kWaitMs, attempt < 3)) break;
        ASSERT_LT(attempt, 3);
    }

    Step("step, breakpoint, run past the lcd writes and stop");
    Click(At(380, 200).x(), At(380, 200).y());
    ASSERT_TRUE(WaitFocus(main_));
    Key("F8");
    ASSERT_TRUE(WaitStatus("PC=0001H"));
    Key("F9");
    // A key that a busy window missed is pressed again, as a user would.
    const auto stoppedPastWrites = [&] { return !StatusPc().empty() && StatusPc() >= "001D"; };
    for (int attempt = 1; attempt <= 3 && !stoppedPastWrites(); ++attempt) {
        Key("F5");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Key("alt+F5");
        WaitUntil(stoppedPastWrites, "the stop", attempt < 3 ? 10000 : kWaitMs, attempt < 3);
    }
    ASSERT_TRUE(stoppedPastWrites()) << StatusBar();

    Step("a click on the first digit of 62H and two digits typed");
    // The window made larger, so that the RAM pane shows rows enough.
    Resize(main_, 1270, 790);
    WaitScreenChange(QImage(), QRect(0, 0, 1280, 800), "the larger window to be drawn");
    main_ = WaitWindow("Benchline");
    Grid grid;
    WaitUntil(
        [&] {
            grid = FindGrid(Screen(), RamArea());
            return grid.rows.size() >= 4 && grid.cells.size() >= 4;
        },
        "the RAM grid drawn at the larger size");
    ASSERT_GE(grid.rows.size(), 4u) << "the RAM grid's rows";
    ASSERT_GE(grid.cells.size(), 4u) << "the cells of the RAM grid's first row (40H)";
    const int perRow = static_cast<int>(grid.cells.size());
    const int offset = 0x62 - 0x40;
    ASSERT_LT(size_t(offset / perRow), grid.rows.size());
    const auto row = grid.rows[size_t(offset / perRow)];
    // The first digit's middle: a quarter into the cell's two digits.
    const int first = grid.cells[0].first + (offset % perRow) * grid.Pitch() +
                      (grid.cells[0].second - grid.cells[0].first) / 4;
    Click(first, (row.first + row.second) / 2);
    Type("5A");
    Shot("typed");
    EXPECT_EQ(RamByte(grid, "62H"), "5A");
    EXPECT_EQ(RamByte(grid, "63H"), "00");
    EXPECT_EQ(RamByte(grid, "61H"), "00");

    Step("the 2-byte view");
    // The grid's menu: Decimal Display, Hexadecimal Display, then 1-byte, 2-byte and 4-byte Integer.
    Click(grid.cells[0].first, (grid.rows[0].first + grid.rows[0].second) / 2, 1, 3);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, "the grid's menu"));
    for (int i = 0; i < 4; ++i) Key("Down");
    Key("Return");
    // Cells of four digits: fewer of them in a row.
    ASSERT_TRUE(WaitUntil([&] { return FindGrid(Screen(), RamArea()).cells.size() < grid.cells.size(); },
                          "the grid in 2-byte cells"));
    Shot("two-byte");
    // The word at 62H holds the two bytes typed there, the low one first.
    EXPECT_EQ(RamByte(grid, "62H"), "005A");
    Shot("two-byte-62H");

    Step("tools lcd simulator");
    Focus(main_);
    road::Window panel = StartLcdSimulation("digits.lcd - panelsim");
    ASSERT_TRUE(panel);
    // The program stopped with "2026" in the LCD memory: the panel shows it as simulation starts.
    EXPECT_TRUE(WaitUntil([&] { return DarkPixels(Screen(), panel.rect) > 100; },
                          "the panel to show the LCD memory as it is when simulation starts"));

    Step("go");
    Focus(main_);
    Key("F5");
    ASSERT_TRUE(WaitStatus("SIM"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_GT(DarkPixels(Screen(), panel.rect), 100) << "the digits lit while the program runs";
}

// Replace All over every occurrence of a name, then one Ctrl+Z: the text is the file's again, and
// the name is replaced nowhere.
TEST_F(TourRoad, OneUndoTakesAReplaceAllBack) {
    const std::string project = CopyExample("QX48R30/lcd", "lcd");
    const std::string original = plat::ReadFileBytes(project + "/digits.asm").value_or("");
    ASSERT_NE(original.find("[MP1]"), std::string::npos);
    Step("start");
    ASSERT_TRUE(StartBench());
    Step("open the project");
    ASSERT_TRUE(OpenProjectFromMenu(project + "/digits.pjtx"));
    Step("open the source from the tree");
    const auto opened = [&] { return !ActiveWindow().empty(); };
    for (int attempt = 1;; ++attempt) {
        ASSERT_TRUE(OpenTreeRow(InTree(), 3));
        if (WaitUntil(opened, "the source's window", attempt < 3 ? 15000 : kWaitMs, attempt < 3)) break;
        ASSERT_LT(attempt, 3);
    }
    const QPoint inSource = At(380, 200);
    const auto text = [&] {
        std::string t = CopyFrom(inSource, true);
        std::string plain;
        for (char c : t)
            if (c != '\r') plain += c;
        while (!plain.empty() && plain.back() == '\n') plain.pop_back();
        return plain;
    };
    std::string file;
    for (char c : original)
        if (c != '\r') file += c;
    while (!file.empty() && file.back() == '\n') file.pop_back();

    Step("replace all");
    Click(inSource.x(), inSource.y());
    Key("ctrl+Home");
    Key("ctrl+h");
    road::Window replace = WaitWindow("Replace", main_.id);
    ASSERT_TRUE(replace);
    Key("alt+n");
    Key("ctrl+a");
    Type("MP1");
    Key("alt+p");
    Key("ctrl+a");
    Type("MPX");
    Key("alt+o");
    Key("alt+a");
    // The search that finds no more ends Replace All with its box.
    road::Window box = WaitBox("Benchline", main_.id);
    ASSERT_TRUE(box);
    EXPECT_NE(BoxText(box).find("Cannot find string"), std::string::npos);
    ASSERT_TRUE(Answer(box, "Return"));
    ASSERT_TRUE(Answer(replace, "Escape"));
    const std::string replaced = text();
    EXPECT_EQ(replaced.find("MP1"), std::string::npos) << replaced;
    EXPECT_NE(replaced.find("[MPX]"), std::string::npos) << replaced;

    Step("one undo");
    Click(inSource.x(), inSource.y());
    Key("ctrl+z");
    EXPECT_EQ(text(), file);
}

} // namespace
