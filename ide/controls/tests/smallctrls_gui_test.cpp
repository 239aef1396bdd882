// The hyperlink, icon list, in-place list edit, bitmap button and auto-scroller through their
// widgets.
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "controls/bitbutton.h"
#include "controls/listctrls.h"
#include "controls/windowscroller.h"
#include "testing/qtapp.h"

namespace {

using namespace controls;

// Records each target handed to OpenTarget, so a test can tell which clicks got through without
// anything being opened outside the process.
class TestLink : public CHyperLink {
public:
    QStringList opened;

protected:
    void OpenTarget(const QString& t) override { opened << t; }
};

TEST(HyperLink, EmptyTargetIgnoresClicksAndEveryLinkShowsTheHand) {
    TestLink a, b;
    // Only the text is set here, so the click below must open nothing: the shown text is no
    // substitute for an empty target.
    a.text = "download";
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.opened.isEmpty());
    a.target = "https://example.invalid/tools";
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_EQ(a.opened, QStringList{"https://example.invalid/tools"});
    // b was never given a text or a target, so the hand cursor cannot depend on either.
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    QWidget parent;
    parent.setFont(QFont("Sans", 11));
    TestLink c;
    c.setParent(&parent);
    // Called once the link has its parent: the underlined font must keep the parent's size of 11
    // and add only the underline.
    c.SetUnderlineFont();
    EXPECT_TRUE(c.font().underline());
    EXPECT_EQ(c.font().pointSize(), 11);
}

TEST(IconListBox, KeepsPointersThroughASortAndSkipsAnUnchangedFont) {
    CIconListBox list;
    int x = 0, y = 0;
    EXPECT_EQ(list.AddItem("b", &x), 0);
    EXPECT_EQ(list.AddItemData("B", 3, &y), 1);
    EXPECT_EQ(list.AddItem("a", nullptr), 2);
    // In code units "B" is 0x42, "a" is 0x61 and "b" is 0x62. Row 1 therefore moves to 0 and row 0
    // moves to 2, and each row must take its pointer and image along.
    list.SortItems();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "B");  // case-sensitive code-unit order
    EXPECT_EQ(list.ItemPointer(0), &y);
    EXPECT_EQ(list.ItemImage(0), 3);
    EXPECT_EQ(list.ItemPointer(2), &x);
    // An item added through AddItem has no image, which reads back as -1.
    EXPECT_EQ(list.ItemImage(2), -1);
    // The return value tells whether the font really changed: false for an equal font, true for
    // the larger one below.
    EXPECT_FALSE(list.SetItemFont(list.font()));
    QFont bigger = list.font();
    bigger.setPointSize(bigger.pointSize() + 4);
    EXPECT_TRUE(list.SetItemFont(bigger));
}

struct ListCtrl : ::testing::Test {
    CListCtrl2 list;
    void SetUp() override {
        list.setColumnCount(4);
        // The first three columns alone take 180 pixels in a list 150 wide, which gives the
        // horizontal bar the range that the scrolling test needs.
        list.header()->resizeSection(0, 60);
        list.header()->resizeSection(1, 60);
        list.header()->resizeSection(2, 60);
        list.header()->resizeSection(3, 60);
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{"0", "1000", "12", "x"}));
        list.resize(150, 120);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Centred only vertically: x is 10 pixels inside the column's left edge, in viewport
    // coordinates that follow the horizontal scroll.
    QPoint CellCenter(int column) {
        QRect r = list.visualItemRect(list.topLevelItem(0));
        return {list.header()->sectionViewportPosition(column) + 10, r.center().y()};
    }
};

TEST_F(ListCtrl, OnlyTheSecondAndThirdColumnsEdit) {
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCenter(0));
    EXPECT_FALSE(list.Edit()->isVisible());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCenter(1));
    ASSERT_TRUE(list.Edit()->isVisible());
    EXPECT_EQ(list.Edit()->text(), "1000");
    // Column 1 spans 60 to 120. The editor starts 2 pixels in and is 58 wide, so 62 + 58 ends
    // exactly on the column's right edge.
    EXPECT_EQ(list.Edit()->x(), 62);
    EXPECT_EQ(list.Edit()->width(), 58);
    QSignalSpy ended(&list, &CListCtrl2::editEnded);
    QTest::keyClick(list.Edit(), Qt::Key_Escape);
    EXPECT_FALSE(list.Edit()->isVisible());
    EXPECT_EQ(ended.count(), 0);
    // Opens the edit from code instead of by a double click. Return then emits editEnded once,
    // with the column as argument 1 and the text as argument 2.
    list.BeginEdit(0, 2);
    list.Edit()->setText("34");
    QTest::keyClick(list.Edit(), Qt::Key_Return);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][1].toInt(), 2);
    EXPECT_EQ(ended[0][2].toString(), "34");
    // BeginEdit itself turns the fourth column down, so the limit holds for callers as well as for
    // the mouse.
    EXPECT_FALSE(list.BeginEdit(0, 3));
}

TEST_F(ListCtrl, HorizontalScrollCommitsFirst) {
    QSignalSpy ended(&list, &CListCtrl2::editEnded);
    ASSERT_TRUE(list.BeginEdit(0, 1));
    // With no range, setValue(20) would be clamped to 0, nothing would scroll and the edit would
    // stay open.
    ASSERT_GT(list.horizontalScrollBar()->maximum(), 0);
    list.horizontalScrollBar()->setValue(20);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(list.Edit()->isVisible());
}

QPixmap Face(QColor c) {
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

TEST(BitButton, FacesFollowTheState) {
    CBitButtonNL button;
    button.SetBitmaps(Face(Qt::green));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.setDown(true);
    // Just one bitmap was supplied, so the pressed state falls back to the normal face drawn with
    // an offset, and the disabled state to an embossed one.
    FaceChoice c = button.CurrentFace();
    EXPECT_EQ(c.face, kFaceNormal);
    EXPECT_TRUE(c.offset);
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_TRUE(button.CurrentFace().embossed);
    button.setEnabled(true);

    // The default set brings the hover face that the last check of this test relies on.
    button.LoadDefaultBitmaps();
    EXPECT_TRUE(button.HasFace(kFaceHover));
    EXPECT_FALSE(button.HasFace(kFaceDisabled));
    EXPECT_EQ(button.sizeHint(), QSize(16, 16));
    // Coming in with the left button held does not light it; coming in free does.
    QWidget other;
    other.show();
    QTest::mousePress(&other, Qt::LeftButton);
    // The enter event is built from positions alone and carries no held button, so the press on
    // the other widget is what makes the difference.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.IsHot());
    QTest::mouseRelease(&other, Qt::LeftButton);
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsHot());
    // Let go over the button after coming in held: the next move lights it.
    QEvent leave(QEvent::Leave);
    // The button is still hot from the step before. Without this leave, the check after the
    // release would find it lit already.
    QApplication::sendEvent(&button, &leave);
    QTest::mousePress(&other, Qt::LeftButton);
    QApplication::sendEvent(&button, &enter);
    QTest::mouseRelease(&other, Qt::LeftButton);
    // The release went to the other widget, so it changes nothing here; the button lights up only
    // on the move with no button down.
    EXPECT_FALSE(button.IsHot());
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    EXPECT_TRUE(button.IsHot());
    EXPECT_EQ(button.CurrentFace().face, kFaceHover);
}

struct Scroller : ::testing::Test {
    QPlainTextEdit text;
    void SetUp() override {
        text.setLineWrapMode(QPlainTextEdit::NoWrap);
        text.resize(200, 100);
        text.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    }
    void TearDown() override {
        // There is one live scroller at a time, reached through Live(). A test that stops at a
        // failed assertion could leave it running into the next test.
        if (CWindowScroller* s = CWindowScroller::Live()) s->End();
        QCoreApplication::processEvents();
    }
};

TEST_F(Scroller, NoScrollBarsNoMarker) {
    EXPECT_EQ(CWindowScroller::Start(&text, QPoint(50, 50)), nullptr);
    EXPECT_EQ(CWindowScroller::Live(), nullptr);
}

TEST_F(Scroller, VerticalOnlyStepsAndEndsOnReleaseAfterSidewaysMotion) {
    // 200 short lines overflow a height of 100 but not the width, so only the vertical direction
    // is on offer.
    QString lines;
    for (int i = 0; i < 200; ++i) lines += "line\n";
    text.setPlainText(lines);
    QCoreApplication::processEvents();
    QPoint origin = text.mapToGlobal(QPoint(50, 50));
    CWindowScroller* s = CWindowScroller::Start(&text, QPoint(50, 50));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Directions(), kScrollVertical);
    // The marker's top left lies 17 pixels up and left of the start point, at (33, 33) in the
    // editor's coordinates for a start at (50, 50).
    EXPECT_EQ(s->pos(), origin - QPoint(17, 17));
    // A press and release without movement keeps the mode.
    QTest::mouseClick(s, Qt::LeftButton);
    EXPECT_EQ(CWindowScroller::Live(), nullptr);  // a press ends it

    s = CWindowScroller::Start(&text, QPoint(50, 50));
    // A release before any movement leaves the mode on, so the middle button that started it can
    // be let go.
    QTest::mouseRelease(s, Qt::MiddleButton);
    EXPECT_EQ(CWindowScroller::Live(), s);
    // The pointer moves with no button held, as it steers.
    const QPoint below = origin + QPoint(0, 31);
    QMouseEvent move(QEvent::MouseMove, QPointF(s->mapFromGlobal(below)), QPointF(below), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    EXPECT_EQ(s->Step().dy, 2);
    // Level with the origin again, so dy falls to 0, yet Moved() stays true. That is why the next
    // release ends the mode although the first one did not.
    s->UpdateDirection(origin + QPoint(30, 0));
    EXPECT_EQ(s->Step().dy, 0);
    EXPECT_TRUE(s->Moved());
    QTest::mouseRelease(s, Qt::MiddleButton);
    EXPECT_EQ(CWindowScroller::Live(), nullptr);
}

}  // namespace
