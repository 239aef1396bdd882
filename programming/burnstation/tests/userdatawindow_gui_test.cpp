// The user-data windows, offscreen: the keypad's keys and its refusals, the step picker's range
// and its Escape, and the preloaded-values check that keeps its numbers in range and cuts the list.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/userdatawindow.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// Each test gets its own program folder, settings file and application object, so a window under
// test shares no state with the test before it.
class UserDataWindowsTest : public ::testing::Test {
protected:
    // Declaration order matters, since members are built top to bottom: the folder must exist
    // before its path goes into XDG_CONFIG_HOME, and both come before app_, which is destroyed
    // first.
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
};

TEST_F(UserDataWindowsTest, TheKeypadBuildsTheExpressionAndRefusesWhatDoesNotConvert) {
    plat::MessageRecorder box;
    ExpressionKeypadWindow w(app_, "", nullptr);
    // Finds a key by its object name, "key" plus its label, so renaming a button breaks the
    // lookup.
    auto key = [&](const char* k) { QTest::mouseClick(w.findChild<QPushButton*>(QString("key") + k), Qt::LeftButton); };
    for (const char* k : {"N", "<<"}) key(k);
    EXPECT_EQ(w.edit()->text(), "N<<");
    key("BS");
    EXPECT_EQ(w.edit()->text(), "N") << "BS takes the shift whole";
    key("+");
    QTest::mouseClick(w.findChild<QPushButton*>("ctl1"), Qt::LeftButton);
    ASSERT_EQ(box.texts(), std::vector<std::string>{"Incorrect expression format !"});
    // 0 is QDialog::Rejected and also the result of a dialog not yet finished, so this shows that
    // OK did not accept.
    EXPECT_EQ(w.result(), 0) << "the keypad stays open";
    // The refused "N+" is still in the edit, so these keys complete it to "N+(2)*3".
    for (const char* k : {"(", "2", ")", "*", "3"}) key(k);
    EXPECT_EQ(w.expression(), "N+(2)*3");
    QTest::mouseClick(w.findChild<QPushButton*>("ctl1"), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    key("CE");
    EXPECT_EQ(w.expression(), "");
}

TEST_F(UserDataWindowsTest, TheStepPickerTakesZeroTo255AndEscapeDoesNotCloseIt) {
    plat::MessageRecorder box;
    ExpressionSelectWindow w(app_, "N-12", QPoint(200, 300), nullptr);
    w.show();
    auto* minus = w.findChild<QLineEdit*>("ctl1461");
    ASSERT_NE(minus, nullptr);
    EXPECT_EQ(minus->text(), "12");
    EXPECT_EQ(w.findChild<QLineEdit*>("ctl1460")->text(), "");
    // A plain QDialog rejects and hides on Escape, so the window has to handle the key itself.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // 256 is the first value past the range and 255, tried below, the last one inside it.
    minus->setText("256");
    QTest::mouseClick(w.findChild<QPushButton*>("minus"), Qt::LeftButton);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Please fill in the integer between 0 and 255"});
    EXPECT_TRUE(w.isVisible());
    minus->setText("255");
    QTest::mouseClick(w.findChild<QPushButton*>("minus"), Qt::LeftButton);
    EXPECT_EQ(w.expression(), "N-255");
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(UserDataWindowsTest, TheValueCheckKeepsItsNumbersInRangeAndCutsTheList) {
    std::vector<uint32_t> values;
    // The low digits repeat the one-based position, 1201h to 120Ah, so the cut list shows which
    // entries were kept.
    for (uint32_t i = 1; i <= 10; ++i) values.push_back(0x1200 + i);
    PreloadCheckWindow w(app_, values, 2, true, nullptr);
    w.show();
    auto* list = w.findChild<QListWidget*>("ctl1220");
    ASSERT_EQ(list->count(), 10);
    EXPECT_EQ(list->item(0)->text(), "    1  :  1201h");
    // Selecting first makes the typed 12 replace the old number; typing also exercises the text
    // input, which setValue would bypass.
    w.end()->selectAll();
    QTest::keyClicks(w.end(), "12");
    EXPECT_EQ(w.end()->value(), 10) << "no end beyond the count";
    w.start()->setValue(4);
    w.end()->setValue(2);
    EXPECT_EQ(w.end()->value(), 4) << "the end is not below the start";
    w.end()->setValue(6);
    QTest::mouseClick(w.findChild<QPushButton*>("ctl1"), Qt::LeftButton);
    // Start and end are one-based and both included: 4 to 6 keeps three of the ten values.
    EXPECT_EQ(w.values(), (std::vector<uint32_t>{0x1204, 0x1205, 0x1206}));
}

}  // namespace
