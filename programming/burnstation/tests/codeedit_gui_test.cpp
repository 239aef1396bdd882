// "Code Edit": the areas' tabs and views, and the edits that reach the image only on OK.
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/codeeditwindow.h"
#include "controls/hexedit.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

class CodeEditTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
    CBurnData image_;
};

TEST_F(CodeEditTest, TheTabsAndWhatEachShows) {
    image_.SetArea(Area::Program, 0x800, 0);
    {
        CCodeEditDlg d(app_, image_, nullptr);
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
    CCodeEditDlg d(app_, image_, &ic);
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
    // Option word 1, bit 3 set: pages 1-2 (words 256-767, bytes 512-1535) are locked.
    image_.area(Area::Option)[2] = 0x08;
    CCodeEditDlg locked(app_, image_, &ic);
    locked.OnInitDialog();
    EXPECT_EQ(locked.ViewOf(0).highlights, (std::vector<std::pair<uint32_t, uint32_t>>{{512, 1535}}));
}

TEST_F(CodeEditTest, EditsReachTheImageOnlyOnOk) {
    image_.SetArea(Area::Program, 64, 0);
    for (bool ok : {false, true}) {
        CCodeEditDlg d(app_, image_, nullptr);
        CodeEditWindow w(d);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.windowTitle(), "Code Edit");
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), "12AB");
        w.findChild<QPushButton*>(ok ? "ctl1" : "ctl2")->click();
        if (w.result() == QDialog::Accepted) d.Apply(image_);
        const uint16_t first = uint16_t(image_.area(Area::Program)[0] | image_.area(Area::Program)[1] << 8);
        EXPECT_EQ(first, ok ? 0x12AB : 0) << ok;
    }
}

}  // namespace
