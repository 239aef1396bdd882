// The editable list and its button bar driven through the widgets.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include "controls/listboxex.h"
#include "testing/qtapp.h"

namespace {

using namespace controls;


// Turns the list's overridable decisions into plain fields: a test sets editable or accept before
// it acts and reads browsed afterwards, where -1 means that browsing was not asked for.
class TestList : public CListBoxEx {
public:
    int browsed = -1;
    bool editable = true;
    bool accept = true;
    // Browsing asks in a modal window of its own, which takes the focus, and types this folder.
    QString chosen;

protected:
    bool CanEditItem(int) override { return editable; }
    bool OnEndEditItem(int, bool) override { return accept; }
    void OnBrowseButton(int index) override {
        browsed = index;
        // With no folder to choose, browsing ends here and the open edit is left alone.
        if (chosen.isEmpty()) return;
        QDialog ask(this);
        auto* field = new QLineEdit(&ask);
        // Queued before exec, so it runs inside the dialog's own event loop. Run earlier, it would
        // act on a window not yet shown. The second timer closes the dialog 50 ms later, which
        // lets the focus change happen first.
        QTimer::singleShot(0, field, [&] {
            ask.activateWindow();
            field->setFocus();
            QTimer::singleShot(50, &ask, &QDialog::accept);
        });
        ask.exec();
        // The dialog took the focus away from the edit. If that had closed the edit, writing the
        // text would hide the fault, so the test is left to fail on its own checks.
        if (!InPlaceEdit()->isVisible()) return;
        InPlaceEdit()->setText(chosen);
        // The focus returns to the edit so that the following keys act on it.
        InPlaceEdit()->setFocus();
    }
};

// Page, button bar and list as they stand in a dialog. The page owns both widgets: bar gets it as
// parent at once, list in SetUp, so neither is deleted by hand.
struct ListWidget : ::testing::Test {
    QWidget page;
    TestList* list = new TestList;
    CListBoxExBuddy* bar = new CListBoxExBuddy(&page);
    void SetUp() override {
        // Comes before the page is shown, because a child added to a visible window stays hidden
        // until it is shown itself.
        list->setParent(&page);
        bar->setGeometry(0, 0, 200, 24);
        list->setGeometry(0, 24, 200, 150);
        // Links the two: the bar acts on this list when a button is clicked.
        bar->list = list;
        page.resize(200, 180);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
    }
    // Asks the bar for the button's rectangle, so the tests do not depend on its geometry.
    void ClickBar(int button) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(button).center());
    }
};

TEST_F(ListWidget, NewThenEscapeLeavesTheListEmpty) {
    QSignalSpy clicks(bar, &CListBoxExBuddy::buttonClicked);
    ClickBar(CListBoxExBuddy::kNew);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    // New adds its item at once and opens the edit on it, so the count is 1 before a name is
    // typed.
    EXPECT_EQ(list->count(), 1);
    ASSERT_TRUE(list->InPlaceEdit()->isVisible());
    EXPECT_TRUE(list->InPlaceButton()->isVisible());
    QTest::keyClick(list->InPlaceEdit(), Qt::Key_Escape);
    EXPECT_FALSE(list->InPlaceEdit()->isVisible());
    // Escape on a new item takes the empty item away as well, not just the edit.
    EXPECT_EQ(list->count(), 0);

    ClickBar(CListBoxExBuddy::kNew);
    QTest::keyClicks(list->InPlaceEdit(), "src");
    QTest::keyClick(list->InPlaceEdit(), Qt::Key_Return);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "src");
}

// Return asks OnEndEditItem first. A refusal drops the typed "uno" and keeps "one"; an accepted
// empty text removes the item, so "two" moves up to row 0.
TEST_F(ListWidget, EmptiedTextDeletesAndRefusalKeepsTheOldText) {
    list->AddString("one");
    list->AddString("two");
    list->BeginEdit(0);
    list->InPlaceEdit()->setText("uno");
    list->accept = false;
    QTest::keyClick(list->InPlaceEdit(), Qt::Key_Return);
    EXPECT_EQ(list->item(0)->text(), "one");
    list->accept = true;
    list->BeginEdit(0);
    list->InPlaceEdit()->clear();
    QTest::keyClick(list->InPlaceEdit(), Qt::Key_Return);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "two");
}

TEST_F(ListWidget, BrowseKeepsTheEditAndRefusedItemsOpenNone) {
    list->AddString("a");
    list->BeginEdit(0);
    QTest::mouseClick(list->InPlaceButton(), Qt::LeftButton);
    // Lets pending focus events run, since a late focus loss could still close the edit.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->browsed, 0);
    EXPECT_TRUE(list->InPlaceEdit()->isVisible());
    QTest::keyClick(list->InPlaceEdit(), Qt::Key_Escape);

    // A browse that asks in a window of its own keeps the edit open for what it chose.
    list->chosen = "/chosen/folder";
    list->BeginEdit(0);
    QTest::mouseClick(list->InPlaceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->InPlaceEdit()->isVisible());
    // The text set during browsing is in the edit but not yet in the item; Return stores it.
    EXPECT_EQ(list->InPlaceEdit()->text(), "/chosen/folder");
    QTest::keyClick(list->InPlaceEdit(), Qt::Key_Return);
    EXPECT_EQ(list->item(0)->text(), "/chosen/folder");

    list->editable = false;
    QRect r = list->visualItemRect(list->item(0));
    // A double click normally starts an edit; here CanEditItem refuses and the field stays hidden.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(list->InPlaceEdit()->isVisible());
}

TEST_F(ListWidget, BarMovesAndDeletesTheSelection) {
    list->AddString("a");
    list->AddString("b");
    list->AddString("c");
    ClickBar(CListBoxExBuddy::kDelete);  // no selection: nothing
    EXPECT_EQ(list->count(), 3);
    list->setCurrentRow(0);
    ClickBar(CListBoxExBuddy::kMoveUp);
    // Moving the first item up changes nothing.
    EXPECT_EQ(list->item(0)->text(), "a");
    ClickBar(CListBoxExBuddy::kMoveDown);
    EXPECT_EQ(list->item(1)->text(), "a");
    // The selection goes with the moved item, so the next command acts on "a" again.
    EXPECT_EQ(list->currentRow(), 1);
    // Alt with an arrow key moves the item as the bar's button does.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(list->item(0)->text(), "a");
    ClickBar(CListBoxExBuddy::kDelete);
    EXPECT_EQ(list->count(), 2);
    // "a" was back at row 0 and still selected, so Delete takes it and "b" is now first.
    EXPECT_EQ(list->item(0)->text(), "b");

    // Released over another button: no click.
    QSignalSpy clicks(bar, &CListBoxExBuddy::buttonClicked);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->ButtonRect(0).center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->ButtonRect(1).center());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(list->count(), 2);
}

}  // namespace
