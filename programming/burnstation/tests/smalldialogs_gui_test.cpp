// The programmer's small windows, offscreen: the lock warning takes "lock" in any case, IC Select
// clears its recent list, the identification code counts down before OK, the writer display
// returns its choices, the user-data preview closes at once without a setting, and the hover
// tip shows only the last text of a control and hides off it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/hovertip.h"
#include "burnstation/smalldialogs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// Controls are found by object name, so id 1451 becomes "ctl1451". findChild gives null when the
// name or the widget type does not match, and the callers dereference the result unchecked; a
// renumbered control therefore crashes the test rather than failing an expectation.
template <class W>
W* Find(QWidget* w, int id) {
    return w->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

class WriterSmallDialogsTest : public ::testing::Test {
protected:
    // The declaration order is needed: the folder supplies the path for the environment override,
    // and both must be ready before the application is constructed.
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
};

TEST_F(WriterSmallDialogsTest, TheLockWarningTakesLockInAnyCase) {
    plat::MessageRecorder box;
    LockConfirmWindow w(app_, "Detected that PROM is empty, confirm lock operation?");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(Find<QLabel>(&w, 1451)->text(), "Detected that PROM is empty, confirm lock operation?");
    // A near miss: the window must stay open and say so once, which the recorder shows.
    QTest::keyClicks(w.edit(), "Lok");
    QTest::mouseClick(Find<QPushButton>(&w, 1), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Invalid input"});
    // Typing adds to what is in the box, so without clearing it would read "Loklock".
    w.edit()->clear();
    QTest::keyClicks(w.edit(), "lock");
    QTest::mouseClick(Find<QPushButton>(&w, 1), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(WriterSmallDialogsTest, IcSelectClearsItsRecentListAndFallsBackToAll) {
    // A recent list of one name is enough: clearing that name empties it, which forces the switch
    // to the full list.
    std::string recent = "QX66X50";
    CIcSelectDlg model(app_, {{"QX48C10", 0}, {"QX66X50", 0}}, &recent);
    IcSelectWindow w(app_, model);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(Find<QRadioButton>(&w, 1261)->isChecked());
    EXPECT_FALSE(Find<QComboBox>(&w, 1259)->isEnabled());
    QTest::mouseClick(Find<QPushButton>(&w, 1263), Qt::LeftButton);
    EXPECT_TRUE(Find<QRadioButton>(&w, 1262)->isChecked()) << "the last one cleared: From All IC";
    EXPECT_FALSE(Find<QRadioButton>(&w, 1261)->isEnabled());
    // Index 1 is QX66X50, the second chip handed to the model. OK must both choose it and put it
    // back in the recent string, which the model reaches through the pointer it was given.
    Find<QComboBox>(&w, 1259)->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(&w, 1), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(recent, "QX66X50");
    EXPECT_EQ(model.chosen, "QX66X50");
}

TEST_F(WriterSmallDialogsTest, TheIdentificationCodeCountsDownBeforeOk) {
    CIdCodeDlg model(app_);
    // Both are set before the window is built on the model. A countdown of 1 keeps the wait short,
    // and the 3000 ms limit below leaves room for a slow timer.
    model.enabled = true;
    model.countdown = 1;
    IdCodeWindow w(app_, model);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* ok = Find<QPushButton>(&w, 1);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(ok->text(), "1s");
    EXPECT_FALSE(Find<QCheckBox>(&w, 1009)->isVisible()) << "no password functions asked for";
    BL_ASSERT_WAIT(ok->isEnabled(), 3000);
    EXPECT_EQ(ok->text(), "OK");
    // The blank is dropped without using up a place, so A, b and ~ fill the three and c no longer
    // fits.
    QTest::keyClicks(Find<QLineEdit>(&w, 1443), "A b~c");
    EXPECT_EQ(Find<QLineEdit>(&w, 1443)->text(), "Ab~") << "printable characters, three at most";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(model.code, "Ab~");
}

TEST_F(WriterSmallDialogsTest, TheWriterDisplayAndTheUserDataPreview) {
    // Flag 0x02 shows up as button 1473. Choosing 1477 adds 0x08, giving 0x0A. The name box starts
    // with "QX", so the typed text is appended to it.
    WriterDisplayChoices choices = WriterDisplayChoices::FromFlags(0x02, "QX");
    WriterDisplayWindow w(app_, choices);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(Find<QRadioButton>(&w, 1473)->isChecked());
    QTest::mouseClick(Find<QRadioButton>(&w, 1477), Qt::LeftButton);
    QTest::keyClicks(Find<QLineEdit>(&w, 1482), "48C10 board");
    QTest::mouseClick(Find<QPushButton>(&w, 1), Qt::LeftButton);
    EXPECT_EQ(choices.Flags(), 0x0A);
    EXPECT_EQ(choices.productName, "QX48C10 board");
    // With no settings, exec must return by itself; a window that waited for the user would block
    // the test here.
    UserDataPreviewWindow none(nullptr);
    EXPECT_EQ(none.exec(), QDialog::Rejected);
    UserDataSettings s;
    s.descriptors[0][0] = kUdPlusOne;
    s.descriptors[0][5] = 8;
    UserDataPreviewWindow preview(&s);
    EXPECT_TRUE(preview.text()->toPlainText().startsWith("1st IC:\nOn Program ROM\n0000H:01H\n"));
}

TEST_F(WriterSmallDialogsTest, TheHoverTipShowsTheLastTextOfAControlAndHidesOffIt) {
    QWidget owner;
    auto* a = new QLineEdit(&owner);
    auto* b = new QLineEdit(&owner);
    b->move(0, 40);
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    CHoverTip tip;
    EXPECT_TRUE(tip.Create(&owner));
    EXPECT_TRUE(tip.Create(&owner)) << "a second Create changes nothing";
    // Registering a control again replaces its text rather than adding a second entry, so a single
    // RemoveTool later leaves nothing for it.
    tip.AddTool(a, "first");
    tip.AddTool(a, "second");
    // The event is handed to the tip directly, so the test does not depend on where the real
    // pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    tip.RelayEvent(a, &move);
    EXPECT_EQ(tip.shownText(), "second");
    // Visibility is checked only if the platform really made the window active, which is not
    // certain offscreen; the chosen text is checked either way.
    if (owner.isActiveWindow()) {
        BL_ASSERT_WAIT(tip.isVisible(), 2000);
    }
    tip.RelayEvent(b, &move);
    EXPECT_FALSE(tip.isVisible()) << "off a registered control the tip goes";
    tip.RemoveTool(a);
    EXPECT_FALSE(tip.HasTool(a));
    // The shape: the text grown by 12 and 10 on each side, the tail below its right end.
    const BalloonShape shape = ShapeOfBalloon(QSize(50, 14), QSize(16, 16));
    EXPECT_EQ(shape.body, QRect(0, 0, 50 + 24 + 21, 34));
    EXPECT_EQ(shape.window, QSize(95, 59));
    EXPECT_EQ(shape.tail[1], QPoint(83, 49));
}

}  // namespace
