// The small shared windows: the child frame with its splitter, the wheel of the text views and the
// wait window of long operations.
#include "shellapp/smallwindows.h"
#include "shellapp/waitdlg.h"

#include <gtest/gtest.h>

#include "editorui/textviewwidget.h"

namespace {

using namespace shellapp;
using editorui::ScrolledFirstLine;
using editorui::WheelAccumulator;

TEST(TextViewWheel, PartialNotchesAccumulate) {
    WheelAccumulator w;
    EXPECT_FALSE(w.Lines(120, 0).has_value());  // no lines per notch: the default handling
    struct Step {
        int delta;
        int lines;
        int remainder;
    } steps[] = {{30, 0, 30}, {30, 1, 20}, {50, 1, 30}, {-50, 0, -20}, {-100, -3, 0}, {40, 1, 0}, {240, 6, 0}};
    // Three lines per notch: 40 units a line.
    for (const Step& s : steps) {
        EXPECT_EQ(*w.Lines(s.delta, 3), s.lines) << s.delta;
        EXPECT_EQ(w.remainder(), s.remainder) << s.delta;
    }
}

TEST(TextViewWheel, FirstLineStaysInTheDocument) {
    EXPECT_EQ(ScrolledFirstLine(5, 3, 100, 20), 2);
    EXPECT_EQ(ScrolledFirstLine(2, 5, 100, 20), 0);
    EXPECT_EQ(ScrolledFirstLine(90, -20, 100, 20), 99);
    EXPECT_EQ(ScrolledFirstLine(0, -3, 10, 20), 0);  // a short document does not scroll down
    EXPECT_EQ(ScrolledFirstLine(7, 0, 100, 20), 7);
}

TEST(WaitWindow, ShowsTheTextOfItsStringBesideTheIcon) {
    shellapp::CWaitDlg wait(38119, nullptr);
    EXPECT_FALSE(wait.isModal());
    EXPECT_EQ(wait.Text(), "Loading Project...");
    EXPECT_EQ(shellapp::CWaitDlg(38108, nullptr).Text(), "Downloading firmware...");
    EXPECT_EQ(shellapp::CWaitDlg(1, nullptr).Text(), "");
}

TEST(ChildFrame, ViewSitsInItsSplitter) {
    editorui::CTextViewWidget* view = nullptr;
    CChildFrame frame([&view] { return view = new editorui::CTextViewWidget; });
    EXPECT_EQ(frame.widget(), frame.Splitter());
    EXPECT_TRUE(frame.Splitter()->isAncestorOf(view));
    EXPECT_EQ(frame.Splitter()->GetPane(0, 0), view);
    // Two rows and two columns at most.
    frame.Splitter()->resize(400, 300);
    EXPECT_TRUE(frame.Splitter()->SplitRow(100));
    EXPECT_TRUE(frame.Splitter()->SplitColumn(150));
    EXPECT_FALSE(frame.Splitter()->SplitRow(50));
    EXPECT_EQ(frame.Splitter()->RowCount(), 2);
    EXPECT_EQ(frame.Splitter()->ColumnCount(), 2);
}

} // namespace
