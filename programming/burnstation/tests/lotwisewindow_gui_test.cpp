// The host's smart-programming settings window, offscreen: operations moved with the mouse and
// the buttons, the counter field, OK and Cancel.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/lotwisewindow.h"
#include "guihelpers.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// Members are built in declaration order and destroyed in reverse: dir_ must precede the members
// that use its path, and window_ must follow model_, because it is built on *model_ and has to go
// first.
class LotwiseWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        programming::IcInfoRecord ic;
        ic.name = "QX48C10";
        ic.kind = 1;
        ic.codeSize = 0x400;
        model_ = std::make_unique<CLotwiseDlg>(app_, context_, kTemplateHost, ic.name, ic, RangeFunctions{});
        window_ = std::make_unique<LotwiseWindow>(*model_);
        // A failed ASSERT here leaves SetUp at once, and googletest then skips the test body, so
        // the tests can use window_ without checking it.
        ASSERT_TRUE(window_->Start());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    QStringList Chosen() const { return bstest::Texts(window_->chosenList()); }
    static void DoubleClick(QListWidget* list, const QString& text) { bstest::DoubleClick(list, text); }
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
    programming::ProgrammingContext context_;
    std::unique_ptr<CLotwiseDlg> model_;
    std::unique_ptr<LotwiseWindow> window_;
};

TEST_F(LotwiseWindowTest, ADoubleClickMovesAnOperationEitherWay) {
    // The lists are filled again only when they change, so the second click finds its item.
    DoubleClick(window_->availableList(), "Program");
    EXPECT_EQ(Chosen(), (QStringList{"Program", "Verify"}));
    // Verify came in with Program but can leave alone here; in the writer session of
    // lotwiseeditor_gui_test.cpp the same double click leaves both chosen.
    DoubleClick(window_->chosenList(), "Verify");
    EXPECT_EQ(Chosen(), (QStringList{"Program"}));
    EXPECT_TRUE(model_->changed);
}

TEST_F(LotwiseWindowTest, TheCounterFieldTakesDigitsWhileItsOperationIsSelected) {
    auto* available = window_->availableList();
    // front() needs a match: findItems returns an empty list if the operation's name changes. The
    // item must be current before ctl1028 is clicked, as the button is given no item.
    available->setCurrentItem(available->findItems("ProgrammingCounter", Qt::MatchExactly).front());
    window_->findChild<QPushButton*>("ctl1028")->click();
    EXPECT_EQ(model_->programmingCounter, 100u);
    EXPECT_TRUE(window_->counterBox()->isChecked());
    EXPECT_EQ(window_->counterField()->text(), "100");
    // Without this the keys would join the "100" already there, and the six-character limit would
    // cut the number differently.
    window_->counterField()->clear();
    // The x is refused and the 7 would be a seventh digit, so 123456 remains.
    QTest::keyClicks(window_->counterField(), "12x34567");
    EXPECT_EQ(window_->counterField()->text(), "123456") << "digits only, six at most";
    // The typed number is checked in the model only after this click, which also sets result to 1.
    window_->findChild<QPushButton*>("ctl1")->click();
    EXPECT_EQ(model_->programmingCounter, 123456u);
    EXPECT_EQ(model_->result, 1);
}

}  // namespace
