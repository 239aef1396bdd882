// "Code Edit": the areas' tabs and views over the programming context's buffers, and the edits
// that the main window makes the image on OK and undoes on Cancel.
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "burnstation/app.h"
#include "burnstation/codeeditwindow.h"
#include "burnstation/mainwnd.h"
#include "controls/hexedit.h"
#include "drvtable/drvtable.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

class CodeEditTest : public ::testing::Test {
protected:
    // The context as the main window brings it up to date, with a chip's record of the test's own.
    programming::ProgrammingContext& Context(const programming::IcInfoRecord* ic = nullptr) {
        programming::ProgrammingContext& c = main_.RefreshContext();
        c.icRecord = ic;
        return c;
    }
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
    programming::ProgrammerStateBlock block_;
    CWriterMainDlg main_{app_, &block_};
    CBurnData& image_ = main_.image;
};

TEST_F(CodeEditTest, TheTabsAndWhatEachShows) {
    image_.SetArea(Area::Program, 0x800, 0);
    {
        CCodeEditDlg d(app_, Context());
        d.OnInitDialog();
        ASSERT_EQ(d.tabs().size(), 1u);
        EXPECT_EQ(d.tabs()[0].caption, "Code") << "an image with only a program area";
    }
    image_.SetArea(Area::Option, 64, 0);
    image_.SetArea(Area::Data, 64, 0xFF);
    image_.SetArea(Area::Voice, 256, 0xFF);
    programming::IcInfoRecord ic;
    ic.alternateData = true;
    ic.lockSections = {{1, 3, 1, 2}, {1, 4, 3, 3}};
    CCodeEditDlg d(app_, Context(&ic));
    d.optionEditable = true;
    d.emulatedEeprom = true;
    d.codeCellBits = 14;
    d.OnInitDialog();
    std::vector<std::string> captions;
    for (const auto& t : d.tabs()) captions.push_back(t.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Code", "Option", "Emulated EEPROM", "Data"}));
    CCodeEditDlg::View code = d.ViewOf(0);
    EXPECT_EQ(code.cellBytes, 2);
    EXPECT_EQ(code.warning, "Warning: Current IC storage cell is 14bits, the largest data cannot be more than 3FFF!");
    EXPECT_TRUE(code.highlights.empty()) << "lock bits all clear";
    EXPECT_EQ(d.ViewOf(1).length, 32) << "an option word image other than 128 bytes shows words 00H-0FH";
    d.optionBytes = true;
    EXPECT_EQ(d.ViewOf(1).length, 64) << "the full range shows the whole option image";
    EXPECT_EQ(d.ViewOf(2).cellBytes, 2) << "an emulated EEPROM in words";
    // The editor is over the context's buffers: the word copy of the program, the image's own
    // option, data and voice areas.
    EXPECT_EQ(code.data, reinterpret_cast<uint8_t*>(d.context().programImage));
    EXPECT_EQ(d.ViewOf(1).data, image_.area(Area::Option));
    EXPECT_EQ(d.ViewOf(2).data, image_.area(Area::Data));
    EXPECT_EQ(d.ViewOf(3).data, image_.area(Area::Voice));
    // Option word 1, bit 3 set (as the option tab would leave it): pages 1-2 (words 256-767,
    // bytes 512-1535) are locked.
    image_.area(Area::Option)[2] = 0x08;
    EXPECT_EQ(d.ViewOf(0).highlights, (std::vector<std::pair<uint32_t, uint32_t>>{{512, 1535}}));
    Context();
}

// The content is hidden on every tab when the chip's body locks code editing, or else when the
// window hides it.
TEST_F(CodeEditTest, TheChipOrTheWindowHidesTheContent) {
    image_.SetArea(Area::Program, 64, 0);
    image_.SetArea(Area::Data, 16, 0xFF);
    const std::pair<bool, bool> cases[] = {{false, false}, {false, true}, {true, false}};
    for (const auto& [locked, windowHides] : cases) {
        auto body = std::make_unique<drvtable::DriverBody>();
        body->name = "QX48C10";
        body->flagBit7 = locked ? 1 : 0;
        app_.driverTable().SetCurrentBody(std::move(body));
        CCodeEditDlg d(app_, main_.RefreshContext());
        d.hideContent = windowHides;
        d.OnInitDialog();
        ASSERT_EQ(d.tabs().size(), 2u);
        for (size_t tab : {0u, 1u}) EXPECT_EQ(d.ViewOf(tab).hidden, locked || windowHides) << locked << windowHides << tab;
    }
}

// What the main window does with the context's buffers after the dialog: a program word and a
// data byte typed in, Cancel leaves the image as it was, OK makes them the image.
TEST_F(CodeEditTest, EditsBecomeTheImageOnOkAndCancelLeavesIt) {
    image_.SetArea(Area::Program, 64, 0);
    image_.SetArea(Area::Data, 16, 0xFF);
    image_.ToStateBlock(block_);
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        const CWriterSession::KeptImage kept = main_.KeepImage();
        CCodeEditDlg d(app_, main_.RefreshContext());
        CodeEditWindow w(d);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.windowTitle(), "Code Edit");
        ASSERT_EQ(w.tabBar()->count(), 2);
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), "12AB");
        w.tabBar()->setCurrentIndex(1);
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), "5A");
        w.findChild<QPushButton*>(ok ? "ctl1" : "ctl2")->click();
        main_.EndContextEdit(w.result() == QDialog::Accepted, kept);
        const uint8_t* program = image_.area(Area::Program);
        EXPECT_EQ(uint16_t(program[0] | program[1] << 8), ok ? 0x12AB : 0);
        EXPECT_EQ(image_.area(Area::Data)[0], ok ? 0x5A : 0xFF);
        EXPECT_EQ(block_.dataBuffer, image_.area(Area::Data)) << "the writer's view stays on the image";
        EXPECT_EQ(main_.context.programImage[0], ok ? 0x12AB : 0) << "the context agrees with the image";
    }
}

}  // namespace
