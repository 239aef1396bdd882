// The balloon tip window: placement against the screen, what it draws (backgrounds, alignment,
// colours, icons and images), its delays, the hover tools and the notify.
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "testing/qtapp.h"
#include "tooltipds.h"
#include "wizsheet.h"

namespace {

using namespace startwiz;

// The screen's origin need not be 0,0, so the tests add left() and top() to their positions.
QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

// Pixels of the shown tip that have about the colour (0x00BBGGRR).
QRect AreaOf(CToolTipDS& tip, uint32_t ref) {
    // Draws the tip into an image, so windows lying over it on the screen do not matter.
    QImage image = tip.grab().toImage();
    // The lowest byte is red, so 0x0000FF gives red and 0xFF0000 blue.
    QColor want(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
    // Grows to the bounding rectangle of all matching pixels, and stays empty when there are none.
    // Gaps between the pixels do not show in it.
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Each channel may differ by up to 39, which lets softened glyph edges and
            // neighbouring gradient steps count as the same colour.
            QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                std::abs(c.blue() - want.blue()) < 40)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// The fill is necessary, as a new pixmap of a given size has undefined content.
QPixmap Filled(int w, int h, Qt::GlobalColor c) {
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// A shown 300 by 200 window near the screen's top left, with a tip created on it. Points such as
// (100, 150) in the tests are relative to this window.
struct Owner {
    QWidget window;
    CToolTipDS* tip;
    Owner() {
        window.setGeometry(Screen().left() + 50, Screen().top() + 50, 300, 200);
        window.show();
        tip = new CToolTipDS(&window);
        tip->Create(true);
    }
};

TEST(BalloonTip, NearTheRightEdgeItFlipsToExtendLeftAndStaysOnScreen) {
    Owner o;
    QPoint spot(Screen().right() - 10, Screen().top() + 150);
    // ShowHelpTip takes a point in the owner's coordinates, so the screen position has to be
    // converted first.
    o.tip->ShowHelpTip(o.window.mapFromGlobal(spot), "The project name is empty!");
    ASSERT_TRUE(o.tip->TipShown());
    // A help tip belongs to no tool and reports -2, while -1 means that no tip is shown.
    EXPECT_EQ(o.tip->ShownTool(), -2);
    EXPECT_EQ(o.tip->direction(), 0);
    // Only the shadow's offset and the frame's pixel may pass the edge.
    EXPECT_LE(o.tip->geometry().right(), Screen().right() + o.tip->GeometryValue(4) + 2);
    EXPECT_LT(o.tip->geometry().left(), spot.x());
    EXPECT_LT(o.tip->geometry().top(), spot.y());  // above the spot
    // Near the top it goes below the spot.
    o.tip->ShowHelpTip(o.window.mapFromGlobal(QPoint(Screen().left() + 100, Screen().top() + 5)), "x");
    EXPECT_EQ(o.tip->direction(), 3);
    EXPECT_GE(o.tip->geometry().top(), Screen().top());
}

TEST(BalloonTip, AHelpTipHidesAfterItsDelayEvenUnderTheCursor) {
    Owner o;
    // Delay 2 is the time after which a shown tip hides, here 150 ms. Delay 3 is the wait before a
    // hover tip appears.
    o.tip->SetTipDelay(2, 150);
    o.tip->ShowHelpTip(QPoint(100, 150), "Hidden soon");
    ASSERT_TRUE(o.tip->TipShown());
    // The cursor is put on the tip itself to prove that hovering over it does not hold it open.
    QCursor::setPos(o.tip->geometry().center());
    // qWait keeps the event loop running, which the hide timer needs; a plain sleep would block
    // it.
    QTest::qWait(400);
    EXPECT_FALSE(o.tip->TipShown());
    EXPECT_EQ(o.tip->ShownTool(), -1);
    // Behaviour 0x10: no auto-hide at all.
    o.tip->SetBehaviour(kTipNoAutoHide);
    o.tip->ShowHelpTip(QPoint(100, 150), "Stays");
    QTest::qWait(400);
    EXPECT_TRUE(o.tip->TipShown());
}

TEST(BalloonTip, SettersKeepToTheirRanges) {
    Owner o;
    uint32_t before = o.tip->TipColor(25);
    // Index 25 is the last colour. Setting 26 must be ignored and must not spill into its
    // neighbour.
    o.tip->SetTipColor(26, 0x123456);
    EXPECT_EQ(o.tip->TipColor(25), before);
    o.tip->SetTipColor(17, 0x123456);
    EXPECT_EQ(o.tip->TipColor(17), 0x123456u);
    // Directions end at 3, so 4 leaves the default 1 in place.
    o.tip->SetDirection(4);
    EXPECT_EQ(o.tip->Defaults().direction, 1);
    o.tip->SetDirection(2);
    EXPECT_EQ(o.tip->Defaults().direction, 2);
    // The geometry values end at index 10, and a write to 11 must leave that last one as it was.
    o.tip->SetGeometryValue(11, 99);
    EXPECT_EQ(o.tip->GeometryValue(10), 1);
    o.tip->SetBalloonGeometry(false);
    EXPECT_EQ(o.tip->GeometryValue(2), 3);
    EXPECT_EQ(o.tip->GeometryValue(7), 0);
    // The first argument adds style bits and the second removes them; the bits in neither keep
    // their state.
    o.tip->SetStyles(0x20, kTipStyleShadow);
    EXPECT_EQ(o.tip->Defaults().style, kTipStylePointer | kTipStyleRounded | 0x20u);
    EXPECT_EQ(o.tip->TipDelay(3), 500);
    EXPECT_EQ(o.tip->TipDelay(2), 5000);
}

TEST(BalloonTip, DrawsGradedBackgroundsColoursAndAlignedLines) {
    Owner o;
    const uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
    o.tip->SetStyles(0, kTipStyleShadow);
    // Kind 1 grades from the first colour to the third, left to right, so the white in the middle
    // argument plays no part.
    o.tip->SetBackground(1, 0, red, 0xFFFFFF, blue);
    o.tip->ShowHelpTip(QPoint(100, 150), "x");
    // Both areas are taken from the same shown tip, so their centres can be compared directly.
    QRect reddish = AreaOf(*o.tip, red), bluish = AreaOf(*o.tip, blue);
    ASSERT_FALSE(reddish.isEmpty());
    ASSERT_FALSE(bluish.isEmpty());
    EXPECT_LT(reddish.center().x(), bluish.center().x());

    // A right-aligned line under a wide one ends at the text area's right; a centred one is in the middle.
    o.tip->SetBackground(0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    o.tip->ShowHelpTip(QPoint(100, 150), "a much wider first line of text\n<al_r><ct=0x00FF00>WW</ct>");
    QRect g = AreaOf(*o.tip, green);
    ASSERT_FALSE(g.isEmpty());
    EXPECT_GT(g.left(), o.tip->width() * 2 / 3);
    o.tip->ShowHelpTip(QPoint(100, 150), "a much wider first line of text\n<al_c><ct=0x00FF00>WW</ct>");
    g = AreaOf(*o.tip, green);
    ASSERT_FALSE(g.isEmpty());
    // The tolerance leaves room for glyph shapes and for margins that are not the same on both
    // sides.
    EXPECT_LT(std::abs(g.center().x() - o.tip->width() / 2), 12);
    o.tip->ShowHelpTip(QPoint(100, 150), "a much wider first line of text\n<ct=0x00FF00>WW</ct>");
    EXPECT_LT(AreaOf(*o.tip, green).left(), o.tip->width() / 3);
}

TEST(BalloonTip, IconAndImagesWidenTheTipAndAreDrawn) {
    Owner o;
    o.tip->SetStyles(0, kTipStyleShadow);
    o.tip->SetBackground(0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    o.tip->ShowHelpTip(QPoint(100, 150), "text");
    // The width with text alone is the base for the next check, since it depends on the font of
    // the machine.
    int plain = o.tip->width();
    o.tip->ShowHelpTip(QPoint(100, 150), "text", Filled(32, 32, Qt::green));
    // An icon adds its own width and one gap, and that gap has the same size as the margin to its
    // left.
    EXPECT_EQ(o.tip->width(), plain + 32 + o.tip->GeometryValue(2));
    QRect icon = AreaOf(*o.tip, 0x00FF00);
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.left(), o.tip->GeometryValue(2));
    // An icon alone shows; nothing shows without icon and text.
    o.tip->ShowHelpTip(QPoint(100, 150), "", Filled(16, 16, Qt::green));
    EXPECT_TRUE(o.tip->TipShown());
    // The tip from the line before is still open, so a call with nothing to show must also hide
    // it.
    o.tip->ShowHelpTip(QPoint(100, 150), "");
    EXPECT_FALSE(o.tip->TipShown());

    o.tip->AddNamedImage("Dot", Filled(10, 10, Qt::blue));
    // The name is found without regard to case, and cx and cy scale the 10 by 10 picture to 20 by
    // 14.
    o.tip->ShowHelpTip(QPoint(100, 150), "a<img=dot cx=20 cy=14>b");
    EXPECT_EQ(AreaOf(*o.tip, 0xFF0000).size(), QSize(20, 14));
    // A bitmap's mask colour is transparent.
    QPixmap bmp(12, 12);
    bmp.fill(Qt::magenta);
    {
        // The painter has its own block so that it has finished with the pixmap before the tip
        // receives it.
        QPainter p(&bmp);
        p.fillRect(0, 0, 6, 12, Qt::blue);
    }
    o.tip->AddResourceImage(104, bmp);
    o.tip->ShowHelpTip(QPoint(100, 150), "<bmp=104>");
    // Only the blue left half, 6 of 12 pixels wide, remains. The tag names no mask, so magenta is
    // the transparent colour.
    EXPECT_EQ(AreaOf(*o.tip, 0xFF0000).size(), QSize(6, 12));
    EXPECT_TRUE(AreaOf(*o.tip, 0xFF00FF).isEmpty());
    o.tip->SetImageList({Filled(8, 8, Qt::blue)});
    // The list has one image, so index 5 is out of range and must draw nothing.
    o.tip->ShowHelpTip(QPoint(100, 150), "<ilst=0><ilst=5>");
    EXPECT_EQ(AreaOf(*o.tip, 0xFF0000).size(), QSize(8, 8));
}

// Moves the real cursor and also sends the move event, with matching positions. sendEvent returns
// only after the event was handled, so a tip that hides on a move can be checked at once.
void MoveTo(QWidget& w, QPoint local) {
    QPoint global = w.mapToGlobal(local);
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

TEST(BalloonTip, AHoverToolShowsAfterTheInitialDelayAndAPressHidesIt) {
    Owner o;
    o.window.activateWindow();
    o.tip->SetTipDelay(3, 100);
    TipInfo tool;
    tool.window = &o.window;
    tool.rect = QRect(10, 10, 50, 50);
    tool.text = "Over the box";
    int index = o.tip->AddTool(tool);
    std::vector<std::string> told;
    // The callback may change the record before the tip is shown. The new text is used for this
    // showing, but the emptied rectangle must not reach the stored tool.
    o.tip->SetNotify([&](TipInfo& record, QPoint) {
        told.push_back(record.text);
        record.text += " (told)";
        record.rect = QRect();  // not taken
    });
    // Starts outside the tool's box and waits longer than the initial delay, to show that the
    // window alone brings up no tip.
    MoveTo(o.window, QPoint(200, 150));
    QTest::qWait(250);
    EXPECT_FALSE(o.tip->TipShown());
    MoveTo(o.window, QPoint(30, 30));
    // Straight after entering the box the 100 ms have not passed, so nothing may be visible yet.
    EXPECT_FALSE(o.tip->TipShown());
    QTest::qWait(250);
    ASSERT_TRUE(o.tip->TipShown());
    EXPECT_EQ(o.tip->ShownTool(), index);
    EXPECT_EQ(o.tip->TipText(), "Over the box (told)");
    // The callback was told once, and with the tool's own text, before its addition.
    EXPECT_EQ(told, std::vector<std::string>{"Over the box"});
    EXPECT_EQ(o.tip->Tool(index).rect, QRect(10, 10, 50, 50));
    QTest::mouseClick(&o.window, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(o.tip->TipShown());
    // Leaving the tool hides the tip.
    MoveTo(o.window, QPoint(31, 31));
    // The press did not switch the tool off: a further move inside the box brings the tip back
    // after the delay.
    QTest::qWait(250);
    ASSERT_TRUE(o.tip->TipShown());
    MoveTo(o.window, QPoint(200, 150));
    // Checked without a wait, as leaving the box hides the tip at once and not by a timer.
    EXPECT_FALSE(o.tip->TipShown());
    o.tip->RemoveAllTools();
    EXPECT_EQ(o.tip->ToolCount(), 0);
}

} // namespace

namespace {

TEST(BalloonTip, TheSheetsCheckMessagesPointIntoTheSheet) {
    startwiz::CWizTools sheet;
    sheet.resize(380, 320);
    sheet.move(Screen().left() + 100, Screen().top() + 100);
    sheet.show();
    // The chip page's fixed point lies beyond this sheet's client area: the tip points at Next.
    sheet.ShowHelpTip(420, 393, "The project name is empty!");
    ASSERT_TRUE(sheet.Tip().TipShown());
    // Taken in screen coordinates, like the tip's own geometry, so that the two can be compared.
    QRect next(sheet.NextButton()->mapToGlobal(QPoint(0, 0)), sheet.NextButton()->size());
    QRect tip = sheet.Tip().geometry();
    // Direction 1: the pointer's tip lies the pointer offset right of the tip's left, at its bottom.
    EXPECT_EQ(tip.left() + sheet.Tip().GeometryValue(8), next.center().x());
    // A few pixels are allowed for the frame between the pointer's end and the button's top.
    EXPECT_NEAR(tip.bottom(), next.top(), 3);
    // A point inside a big enough sheet is kept.
    sheet.resize(600, 500);
    sheet.ShowHelpTip(420, 393, "x");
    EXPECT_EQ(sheet.Tip().geometry().left() + sheet.Tip().GeometryValue(8), sheet.mapToGlobal(QPoint(420, 0)).x());
}

} // namespace
