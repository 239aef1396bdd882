// The tool bars arranged with real input in the real mcubench on Xvfb: the Customize dialog reached
// from a bar's Customize button, the pane menu and View > Customize; a command dragged from the
// dialog onto the Debug bar, a bar of the user's own made with a command on it, a button moved with
// Alt held; the settings file holds the arrangement, and the next start shows the bars as they
// were left.
#include <QImage>

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"

#include "shelltest/road.h"

namespace {

class CustomizeRoad : public road::RoadTest {
protected:
    // Wider than the bars' row at a first start, so that the user's own bar finds room behind them.
    static constexpr int kWidth = 1600;
    CustomizeRoad() { screen_ = "1600x800x24"; }
    // The row of the tool bars and points on it, as mcubench lays them out at a first start.
    static constexpr int kBarY = 38;
    QRect BarRow() const { return {At(0, kBarY - 14), QSize(main_.rect.width(), 28)}; }
    // A point of the Customize dialog, from its top left.
    static QPoint In(const road::Window& dlg, int x, int y) { return dlg.rect.topLeft() + QPoint(x, y); }
    std::string Stored() const {
        const std::string path = SettingsDir() + "/registry.ini";
        return plat::FileExists(path) ? Read(path) : std::string();
    }
    // The right end of what the bar row draws: the last bar's Customize button.
    int RowEnd(const QImage& screen) const {
        const QRgb empty = screen.pixel(At(main_.rect.width() - 3, kBarY).x(), At(0, kBarY).y());
        for (int x = main_.rect.width() - 3; x > 0; --x)
            for (int dy = -8; dy <= 8; ++dy)
                if (screen.pixel(At(x, kBarY + dy)) != empty) return x;
        return 0;
    }
    // mcubench as a user has it: the window over the whole screen, its bars in one row.
    bool StartWide() {
        if (!StartBench()) return false;
        Move(main_, 0, 0);
        Resize(main_, kWidth, 800);
        const bool wide = WaitUntil(
            [&] {
                for (const road::Window& w : Windows())
                    if (w.id == main_.id && w.rect.width() == kWidth) main_ = w;
                return main_.rect.width() == kWidth;
            },
            "the main window over the screen");
        Focus(main_);
        return wide;
    }
    // The bar row once the pointer has left it (no button drawn lit) and it holds still.
    QImage RestingRow() {
        Click(At(600, 300).x(), At(600, 300).y());
        QImage shot = Screen();
        WaitUntil(
            [&] {
                QImage next = Screen();
                const bool still = ChangedRows(shot, next, BarRow()).empty();
                shot = next;
                return still;
            },
            "the bar row at rest", 10000);
        return shot;
    }
    void Cancel(const road::Window& dlg) { Click(In(dlg, 536, 377).x(), In(dlg, 536, 377).y()); }
    road::Window OpenFromViewMenu() {
        Key("alt+v");
        // Customize is the 22nd entry of the View menu.
        for (int i = 0; i < 21; ++i) Key("Down");
        Key("Return");
        return WaitWindow("Customize", main_.id);
    }
};

TEST_F(CustomizeRoad, BarsArrangedByDragsComeBackAtTheNextStart) {
    Step("start");
    ASSERT_TRUE(StartWide());
    const QImage first = Screen();

    Step("the Standard bar's Customize button");
    // The Standard bar's button stands at its end, after the find box.
    Click(At(498, kBarY).x(), At(498, kBarY).y());
    road::Window menu;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const road::Window& p : Popups())
                if (p.rect.top() >= At(0, kBarY).y() && p.rect.height() < 60) menu = p;
            return static_cast<bool>(menu);
        },
        "the Customize button's menu"));
    Click(menu.rect.center().x(), menu.rect.center().y());
    road::Window dlg = WaitWindow("Customize", main_.id);
    ASSERT_TRUE(dlg);
    Cancel(dlg);
    ASSERT_TRUE(WaitGone(dlg));

    Step("the pane menu of the bar row");
    Click(At(kWidth - 100, kBarY).x(), At(kWidth - 100, kBarY).y(), 1, 3);
    road::Window pane;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const road::Window& p : Popups())
                if (p.rect.height() > 200) pane = p;
            return static_cast<bool>(pane);
        },
        "the pane menu"));
    // Its last entry is Customize.
    Click(pane.rect.center().x(), pane.rect.bottom() - 12);
    dlg = WaitWindow("Customize", main_.id);
    ASSERT_TRUE(dlg);
    Cancel(dlg);
    ASSERT_TRUE(WaitGone(dlg));

    Step("View > Customize: a new bar of the user's own");
    dlg = OpenFromViewMenu();
    ASSERT_TRUE(dlg);
    Click(In(dlg, 140, 24).x(), In(dlg, 140, 24).y());   // the Toolbars page
    Click(In(dlg, 525, 57).x(), In(dlg, 525, 57).y());   // New...
    road::Window name = WaitWindow("New Toolbar", main_.id);
    ASSERT_TRUE(name);
    Key("ctrl+a");
    Type("My tools");
    Key("Return");
    ASSERT_TRUE(WaitGone(name));

    Step("Print Preview dragged onto the Debug bar");
    Click(In(dlg, 60, 24).x(), In(dlg, 60, 24).y());     // the Commands page, the File menu's commands
    const QImage before = Screen();
    Drag(In(dlg, 350, 201), At(778, kBarY));              // Print Preview, between Go and its neighbour
    WaitScreenChange(before, BarRow(), "the Debug bar with the new button");

    Step("Build dragged onto the user's bar");
    Click(In(dlg, 40, 129).x(), In(dlg, 40, 129).y());   // the Build menu's commands
    const QImage withPreview = Screen();
    const int end = RowEnd(withPreview);
    ASSERT_GT(end, 900) << "the user's bar at the row's end";
    Drag(In(dlg, 325, 93), At(end - 24, kBarY));
    WaitScreenChange(withPreview, BarRow(), "the user's bar with Build");
    Click(In(dlg, 450, 377).x(), In(dlg, 450, 377).y()); // OK
    ASSERT_TRUE(WaitGone(dlg));
    ASSERT_TRUE(WaitUntil([&] { return Stored().find("Buttons59432=\"32796\"") != std::string::npos; },
                          "the user's bar with Build in the settings"));
    const std::string stored = Stored();
    EXPECT_NE(stored.find("Name59432=\"My tools\""), std::string::npos) << stored;
    const size_t debug = stored.find("Buttons168=\"");
    ASSERT_NE(debug, std::string::npos) << stored;
    EXPECT_NE(stored.substr(debug, stored.find('\n', debug) - debug).find(",57609,"), std::string::npos) << stored;

    Step("New moved onto the Debug bar with Alt held");
    const QImage arranged = Screen();
    Drag(At(28, kBarY), At(770, kBarY), "alt");
    WaitScreenChange(arranged, BarRow(), "New on the Debug bar");
    ASSERT_TRUE(WaitUntil([&] { return Stored().find("Buttons128=") != std::string::npos; },
                          "the Standard bar without New in the settings"));
    const std::string moved = Stored();
    const size_t standard = moved.find("Buttons128=\"");
    EXPECT_NE(moved.substr(standard, 18), "Buttons128=\"57600,") << moved;
    const size_t debugNow = moved.find("Buttons168=\"");
    EXPECT_NE(moved.substr(debugNow, moved.find('\n', debugNow) - debugNow).find("57600"), std::string::npos) << moved;
    const QImage left = RestingRow();

    Step("the next start");
    Key("alt+f");
    Key("x");
    ASSERT_TRUE(WaitBenchEnds());
    ASSERT_TRUE(StartWide());
    WaitScreenChange(first, BarRow(), "the bars as they were left", 30000);
    const QImage again = RestingRow();
    // Past the find box, whose frame shows whether it has the keys.
    const QRect buttons(At(486, kBarY - 14), QSize(main_.rect.width() - 486, 28));
    EXPECT_TRUE(ChangedRows(left, again, buttons).empty()) << "the bar row as it was left";
    EXPECT_FALSE(ChangedRows(first, again, BarRow()).empty());
}

} // namespace
