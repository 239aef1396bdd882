// The view's handling of the mouse, the keys and the scroll bars, on a layout of plain boxes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "periph/view.h"

namespace {

// A box that records the mouse calls Running mode hands it.
class Box : public sim::CPeripheralDevice {
public:
    // All boxes of a test write to the one log passed in, which they borrow and don't own, so its
    // entries show the order of calls across devices.
    Box(const char* name, int x, int y, int w, int h, std::vector<std::string>* log) : log_(log) {
        SetName(name);
        m_x = x, m_y = y, m_nWidth = w, m_nHeight = h;
    }
    int Draw(sim::DeviceContext*) override { return 0; }
    void Properties() override {}
    int Simulate(sim::DeviceContext*, int, int) override { return 0; }
    void Save(sim::DeviceFile&) override {}
    void Load(sim::DeviceFile&) override {}
    int OnMouseDown(sim::DeviceContext*, int x, int y) override {
        log_->push_back(std::string(m_szName) + " down " + std::to_string(x) + "," + std::to_string(y));
        return 0;
    }
    int OnMouseUp(sim::DeviceContext*, int code) override {
        log_->push_back(std::string(m_szName) + " up " + std::to_string(code));
        return 0;
    }
    std::vector<std::string>* log_;
};

// The view keeps working on the document it is built with, so doc_ must stay declared before
// view_. log_ is destroyed before the hub's boxes, so a Box destructor must not write to it.
class ViewTest : public ::testing::Test {
protected:
    // The new layout already holds the chip device at index 0, so the first box a test adds is
    // devices()[1].
    ViewTest() : doc_({"", ""}), view_(doc_) { doc_.hub().NewLayout(periph::EngineEntries{}); }
    // The hub takes ownership; the returned pointer is only for looking at the box while the hub
    // keeps it.
    Box* Add(const char* name, int x, int y, int w = 40, int h = 30) {
        auto* b = new Box(name, x, y, w, h, &log_);
        doc_.hub().Add(std::unique_ptr<sim::CPeripheralDevice>(b));
        return b;
    }
    std::pair<int, int> At(Box* b) { return {b->GetX(), b->GetY()}; }

    periph::Document doc_;
    periph::ViewLogic view_;
    std::vector<std::string> log_;
};

TEST_F(ViewTest, AHitIsStrictOnEveryBorder) {
    Box* b = Add("B", 10, 20, 40, 30);
    // The box spans x 10 to 50 and y 20 to 50, so (11,21) and (49,49) are the outermost points
    // that still hit.
    const std::pair<int, int> in[] = {{11, 21}, {49, 49}, {30, 35}};
    const std::pair<int, int> out[] = {{10, 30}, {50, 30}, {30, 20}, {30, 50}, {9, 19}};
    for (auto [x, y] : in) EXPECT_TRUE(periph::ViewLogic::Hits(*b, x, y)) << x << "," << y;
    for (auto [x, y] : out) EXPECT_FALSE(periph::ViewLogic::Hits(*b, x, y)) << x << "," << y;
}

TEST_F(ViewTest, ClickingOneThenAnotherAndDraggingMovesOnlyTheSecond) {
    Box* a = Add("A", 10, 10);
    Box* b = Add("B", 100, 10);
    view_.LeftDown(20, 20);
    view_.LeftUp();
    view_.LeftDown(110, 20);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(doc_.placement().current, b);
    EXPECT_EQ(view_.selectionFrame().left, 99);
    // Two moves show that each adds only its own step: (+5,+7), then (+5,+3), makes (+10,+10).
    // Adding the whole distance from the press each time would put B at x 115.
    view_.MouseMove(115, 27, true);
    view_.MouseMove(120, 30, true);
    view_.LeftUp();
    EXPECT_EQ(At(a), std::make_pair(10, 10));
    EXPECT_EQ(At(b), std::make_pair(110, 20));
    EXPECT_EQ(view_.selectionFrame().left, 109);
    EXPECT_TRUE(doc_.modified());
}

TEST_F(ViewTest, OverlappingDevicesGiveTheLastOneAndAMissStartsABand) {
    Box* a = Add("A", 10, 10);
    Box* b = Add("B", 20, 20);
    Box* c = Add("C", 200, 200);
    // The point lies in both A (10 to 50 by 10 to 40) and B (20 to 60 by 20 to 50).
    view_.LeftDown(30, 30);
    EXPECT_EQ(doc_.placement().current, b);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    view_.LeftUp();
    // A band from (5,5) to (55,45) holds A wholly and B only in part.
    view_.LeftDown(5, 5);
    EXPECT_FALSE(b->IsSelected()) << "a miss deselects every device";
    view_.MouseMove(55, 45, true);
    EXPECT_TRUE(view_.banding());
    view_.LeftUp();
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    EXPECT_EQ(doc_.placement().current, a);
    // A band around all three; the frame is their union grown by a pixel.
    view_.LeftDown(1, 1);
    view_.MouseMove(300, 300, true);
    view_.LeftUp();
    EXPECT_TRUE(a->IsSelected() && b->IsSelected() && c->IsSelected());
    // A gives the left edge, 10 - 1, and C the bottom, 200 + 30 + 1.
    EXPECT_EQ(view_.selectionFrame().left, 9);
    EXPECT_EQ(view_.selectionFrame().bottom, 231);
    // Selecting, by click or by band, is no change to the layout.
    EXPECT_FALSE(doc_.modified());
}

TEST_F(ViewTest, TheRightButtonMakesTheLastDeviceUnderItCurrentOrNone) {
    Add("A", 10, 10);
    Box* b = Add("B", 20, 20);
    view_.RightDown(30, 30);
    EXPECT_EQ(doc_.placement().current, b);
    view_.MouseMove(60, 60, true);
    EXPECT_EQ(At(b), std::make_pair(20, 20)) << "no drag after the pop-up";
    view_.RightDown(500, 500);
    EXPECT_EQ(doc_.placement().current, nullptr);
}

TEST_F(ViewTest, ArrowsMoveOnlyTheCurrentDeviceAndChangeNothingToSave) {
    Box* a = Add("A", 10, 10);
    Box* b = Add("B", 100, 10);
    view_.LeftDown(1, 1);
    view_.MouseMove(200, 200, true);
    view_.LeftUp();  // both selected, B current
    view_.Arrow(-1, 0);
    view_.Arrow(0, 1);
    EXPECT_EQ(At(b), std::make_pair(99, 11));
    EXPECT_EQ(At(a), std::make_pair(10, 10));
    // Unlike a drag with the mouse, which marks the document modified.
    EXPECT_FALSE(doc_.modified());
}

TEST_F(ViewTest, ScrollingMovesTheDevicesFivePixelsAStep) {
    using S = periph::ViewLogic::Scroll;
    Box* a = Add("A", 300, 300);
    for (int i = 0; i < 15; ++i) view_.ScrollBar(false, S::LineForward);
    EXPECT_EQ(view_.scrollX(), 15);
    EXPECT_EQ(a->GetX(), 300 - 75);
    // A page is 20 steps, so 100 pixels.
    view_.ScrollBar(false, S::PageForward);
    EXPECT_EQ(view_.scrollX(), 35);
    EXPECT_EQ(a->GetX(), 225 - 100);
    // 35 + 20 is cut to the end at 50, and the devices move by the 15 steps really taken, not by
    // 20.
    view_.ScrollBar(false, S::PageForward);
    EXPECT_EQ(view_.scrollX(), 50);
    EXPECT_EQ(a->GetX(), 125 - 75);
    view_.ScrollBar(false, S::LineForward);
    EXPECT_EQ(view_.scrollX(), 50) << "not past the end";
    EXPECT_EQ(a->GetX(), 50);
    // The thumb gives a position, not a distance: from 50 to 7 is 43 steps back, 215 pixels.
    view_.ScrollBar(false, S::Thumb, 7);
    EXPECT_EQ(a->GetX(), 50 + 215);
    // 7 - 20 stops at 0, so the devices return by 7 steps, 35 pixels.
    view_.ScrollBar(false, S::PageBack);
    EXPECT_EQ(view_.scrollX(), 0);
    EXPECT_EQ(a->GetX(), 265 + 35);
    view_.ScrollBar(false, S::LineBack);
    EXPECT_EQ(a->GetX(), 300);
    view_.ScrollBar(true, S::PageForward);
    EXPECT_EQ(view_.scrollY(), 20);
    EXPECT_EQ(a->GetY(), 200);
    EXPECT_EQ(doc_.hub().cpu()->GetX(), 0) << "the chip device stays";
    // Saving adds the scroll steps back.
    view_.ScrollBar(false, S::Other);
    EXPECT_EQ(view_.scrollX(), 0);
}

TEST_F(ViewTest, RunningModeTellsTheDevicesUnderThePointerRelativeToTheirCorner) {
    Add("A", 10, 10);
    Add("B", 20, 20);
    // The point is in both boxes and both are told, in the order added, where LeftDown picks just
    // the last. Less its corner (10,10) A gets 15,25.
    view_.RunningDown(25, 35);
    // At y 15 the pointer is above B's top edge at 20, so only A hears of the release.
    view_.RunningUp(45, 15);
    EXPECT_EQ(log_, (std::vector<std::string>{"A down 15,25", "B down 5,15", "A up 1000"}));
    EXPECT_FALSE(doc_.hub().devices()[1]->IsSelected());
}

} // namespace
