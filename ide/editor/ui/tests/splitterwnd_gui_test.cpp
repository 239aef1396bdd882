// The dynamic splitter of the document windows driven offscreen: its split boxes and dividers
// dragged with the mouse, the panes it makes of one buffer, and how they scroll together.
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "editor/textbuffer.h"
#include "editorui/splitterwnd.h"
#include "editorui/textviewwidget.h"
#include "platform/text.h"

using namespace editor;
using namespace editorui;

namespace {

struct Splitter : ::testing::Test {
    CCrystalTextBuffer buffer;
    int made = 0;
    std::unique_ptr<CSplitterWnd> splitter;

    void SetUp() override {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " " + std::string(size_t(i % 7) * 30, 'x') + "\r\n";
        buffer.InitNew();
        buffer.InternalInsertText(nullptr, 0, 0, plat::Utf8ToUtf16(text), nullptr);
        splitter = std::make_unique<CSplitterWnd>(
            [this] {
                ++made;
                auto* v = new CTextViewWidget;
                v->SetBuffer(&buffer);
                return v;
            },
            2, 2, QSize(10, 10));
        splitter->resize(600, 400);
        splitter->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splitter.get()));
    }
    void TearDown() override { splitter.reset(); }

    QWidget* HandleNamed(const char* name) const { return splitter->findChild<QWidget*>(name); }
    // A press on the handle, a move and the release at a point of the splitter, as a user drags it.
    void Drag(const char* handleName, QPoint to) {
        QWidget* h = HandleNamed(handleName);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(h->isVisible()) << handleName;
        const QPoint from = h->rect().center();
        QTest::mousePress(h, Qt::LeftButton, {}, from);
        QTest::mouseMove(h, h->mapFrom(splitter.get(), (h->mapTo(splitter.get(), from) + to) / 2));
        QTest::mouseMove(h, h->mapFrom(splitter.get(), to));
        QTest::mouseRelease(h, Qt::LeftButton, {}, h->mapFrom(splitter.get(), to));
        QApplication::processEvents();
    }
    CTextViewWidget* Pane(int r, int c) const { return splitter->GetPane(r, c); }
};

// The split boxes at the ends of the scroll bars make a second row and a second column of views of
// the one buffer; the boxes go once the splitter has all it may.
TEST_F(Splitter, SplitBoxesMakePanesOfTheSameDocument) {
    EXPECT_EQ(splitter->RowCount(), 1);
    EXPECT_EQ(splitter->ColumnCount(), 1);
    EXPECT_EQ(made, 1);
    // Both bars are there from the start, the split boxes at their ends.
    EXPECT_TRUE(splitter->VerticalBar(0)->isVisible());
    EXPECT_TRUE(splitter->HorizontalBar(0)->isVisible());
    EXPECT_EQ(HandleNamed("RowSplitBox")->geometry().bottom() + 1, splitter->VerticalBar(0)->geometry().top());
    EXPECT_EQ(HandleNamed("ColumnSplitBox")->geometry().right() + 1, splitter->HorizontalBar(0)->geometry().left());

    Drag("RowSplitBox", QPoint(300, 150));
    ASSERT_EQ(splitter->RowCount(), 2);
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(HandleNamed("RowSplitBox")->isVisible());
    EXPECT_TRUE(HandleNamed("RowDivider")->isVisible());
    EXPECT_NEAR(Pane(0, 0)->height(), 147, 2);
    EXPECT_EQ(Pane(1, 0)->geometry().top(), HandleNamed("RowDivider")->geometry().bottom() + 1);
    EXPECT_EQ(Pane(1, 0)->View().Buffer(), &buffer);
    EXPECT_EQ(Pane(1, 0)->property("paneId").toInt(), 59648 + 16);

    Drag("ColumnSplitBox", QPoint(250, 300));
    ASSERT_EQ(splitter->ColumnCount(), 2);
    EXPECT_EQ(made, 4);
    EXPECT_FALSE(HandleNamed("ColumnSplitBox")->isVisible());
    EXPECT_EQ(Pane(1, 1)->property("paneId").toInt(), 59648 + 17);
    // Each row has its vertical bar, each column its horizontal bar, beside the panes.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(splitter->VerticalBar(i)->isVisible());
        EXPECT_TRUE(splitter->HorizontalBar(i)->isVisible());
        EXPECT_EQ(splitter->VerticalBar(i)->geometry().top(), Pane(i, 1)->geometry().top());
        EXPECT_EQ(splitter->HorizontalBar(i)->geometry().left(), Pane(1, i)->geometry().left());
    }
    // A window made small for a while (a tab in the background) gets its panes back as they were.
    const QRect before = Pane(0, 0)->geometry();
    splitter->resize(60, 50);
    QApplication::processEvents();
    splitter->resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(Pane(0, 0)->geometry(), before);
    EXPECT_EQ(splitter->RowCount(), 2);
}

// A drag that ends closer to the edge than the minimum pane size makes no split; a divider dragged
// to an edge takes the pane on that side away, and what is left keeps the focus.
TEST_F(Splitter, TooSmallPanesAreNeverMadeAndADividerAtTheEdgeRemovesOne) {
    Drag("RowSplitBox", QPoint(300, 6));
    EXPECT_EQ(splitter->RowCount(), 1);
    Drag("ColumnSplitBox", QPoint(splitter->width() - splitter->VerticalBar(0)->width() - 8, 200));
    EXPECT_EQ(splitter->ColumnCount(), 1);
    EXPECT_EQ(made, 1);

    Drag("RowSplitBox", QPoint(300, 200));
    ASSERT_EQ(splitter->RowCount(), 2);
    CTextViewWidget* lower = Pane(1, 0);
    lower->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(splitter->GetActivePane(), lower);
    // A focus the toolkit moves by Tab (as when the window goes behind another) is no choice of the
    // user's: the keys stay with the pane the user worked in.
    Pane(0, 0)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(splitter->GetActivePane(), lower);
    EXPECT_TRUE(lower->hasFocus());
    // Dragged to the top: the first row goes, the second moves up into its place.
    Drag("RowDivider", QPoint(300, 3));
    ASSERT_EQ(splitter->RowCount(), 1);
    EXPECT_EQ(Pane(0, 0), lower);
    EXPECT_EQ(lower->geometry().top(), 0);
    EXPECT_EQ(splitter->GetActivePane(), lower);

    Drag("ColumnSplitBox", QPoint(300, 200));
    ASSERT_EQ(splitter->ColumnCount(), 2);
    CTextViewWidget* right = Pane(0, 1);
    // A divider moved within the room changes the sizes; dragged to the right edge it removes the
    // right pane; no pane was ever smaller than 10 x 10.
    Drag("ColumnDivider", QPoint(200, 200));
    EXPECT_EQ(splitter->ColumnCount(), 2);
    EXPECT_NEAR(Pane(0, 0)->width(), 197, 2);
    EXPECT_GE(right->width(), 10);
    QPointer<CTextViewWidget> gone(right);
    Drag("ColumnDivider", QPoint(splitter->width() - 1, 200));
    EXPECT_EQ(splitter->ColumnCount(), 1);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(Pane(0, 0), lower);
    EXPECT_TRUE(HandleNamed("ColumnSplitBox")->isVisible());
}

// Panes side by side show the same top line, panes above each other the same first column: after a
// keyboard move, after the shared bar is moved, and for a pane just made.
TEST_F(Splitter, PanesOfARowShareTheTopLineAndPanesOfAColumnTheFirstColumn) {
    Drag("ColumnSplitBox", QPoint(300, 300));
    Drag("RowSplitBox", QPoint(300, 200));
    ASSERT_EQ(splitter->RowCount(), 2);
    ASSERT_EQ(splitter->ColumnCount(), 2);
    CTextViewWidget* a = Pane(0, 0);
    a->setFocus();
    // Down past the bottom of the pane: it scrolls, its neighbour on the right follows, the pane
    // below does not.
    for (int i = 0; i < 40; ++i) QTest::keyClick(a, Qt::Key_Down);
    ASSERT_GT(a->View().TopLine(), 0);
    EXPECT_EQ(Pane(0, 1)->View().TopLine(), a->View().TopLine());
    EXPECT_EQ(Pane(1, 0)->View().TopLine(), 0);
    EXPECT_EQ(splitter->VerticalBar(0)->value(), a->View().TopLine());
    // End of a long line scrolls sideways: the pane below follows, the one beside it does not.
    QTest::keyClick(a, Qt::Key_Down);
    while (a->View().GetLineLength(a->View().GetCursorPos().y) < 150) QTest::keyClick(a, Qt::Key_Down);
    QTest::keyClick(a, Qt::Key_End);
    ASSERT_GT(a->View().FirstVisibleColumn(), 0);
    EXPECT_EQ(Pane(1, 0)->View().FirstVisibleColumn(), a->View().FirstVisibleColumn());
    EXPECT_EQ(Pane(0, 1)->View().FirstVisibleColumn(), 0);
    EXPECT_EQ(splitter->HorizontalBar(0)->value(), a->View().FirstVisibleColumn());

    // The second row's bar moves both of its panes.
    splitter->VerticalBar(1)->setValue(77);
    EXPECT_EQ(Pane(1, 0)->View().TopLine(), 77);
    EXPECT_EQ(Pane(1, 1)->View().TopLine(), 77);
    EXPECT_GT(a->View().TopLine(), 0);
    EXPECT_NE(a->View().TopLine(), 77);

    // Away and back: the new pane on the right of the lower row starts at that row's top line and
    // at the first column of the pane above it.
    Drag("ColumnDivider", QPoint(splitter->width() - 1, 100));
    ASSERT_EQ(splitter->ColumnCount(), 1);
    splitter->HorizontalBar(0)->setValue(0);
    Pane(0, 0)->View().ScrollToColumn(0);
    Drag("ColumnSplitBox", QPoint(300, 300));
    ASSERT_EQ(splitter->ColumnCount(), 2);
    EXPECT_EQ(Pane(1, 1)->View().TopLine(), Pane(1, 0)->View().TopLine());
    EXPECT_EQ(Pane(0, 1)->View().TopLine(), Pane(0, 0)->View().TopLine());
    EXPECT_EQ(Pane(1, 1)->View().FirstVisibleColumn(), Pane(0, 1)->View().FirstVisibleColumn());
}

} // namespace
