// The IC selection with its recent list, the identification code's rules, the writer display's
// flags and the user-data preview, without their windows.
#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/icdialogs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// Declaration order matters here: config_ and app_ are both built from dir_, so dir_ must stay
// first. Members are destroyed in reverse, so the folder also outlives the application and its
// settings file.
class WriterIcDialogsTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    CProgrammerApp app_{bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")};
    // The number beside a name decides whether it is offered: 0 is listed by default, 3 when the
    // dialog's last constructor argument is true, and 4 in neither case.
    const std::vector<CIcSelectDlg::Ic> table_{{"QX48C10", 0}, {"QX48R30", 3}, {"QX66X50", 0}, {"QXHIDDEN", 4}};
};

TEST_F(WriterIcDialogsTest, TheIcSelectionKeepsItsRecentListInFront) {
    std::string recent;
    CIcSelectDlg empty(app_, table_, &recent);
    empty.Start();
    EXPECT_EQ(empty.mode, CIcSelectDlg::kAll) << "no recent ICs: From All IC";
    EXPECT_FALSE(empty.recentEnabled);
    EXPECT_EQ(empty.all, (std::vector<std::string>{"QX48C10", "QX66X50"})) << "hidden ICs are not offered";
    CIcSelectDlg all(app_, table_, &recent, true);
    all.Start();
    EXPECT_EQ(all.all, (std::vector<std::string>{"QX48C10", "QX48R30", "QX66X50"}));

    // Start drops "voice" from this list but keeps QXGONE, which the table lacks too; that name is
    // refused later, when OK is pressed on it.
    recent = "QX66X50,voice,QX48C10,QXGONE";
    CIcSelectDlg d(app_, table_, &recent);
    d.Start();
    EXPECT_EQ(d.mode, CIcSelectDlg::kRecent);
    EXPECT_EQ(d.recent, (std::vector<std::string>{"QX66X50", "QX48C10", "QXGONE"}));
    // Index 1 is QX48C10. Ok writes the new order back through the pointer given to the
    // constructor, so the caller's string changes as well as d.chosen.
    d.recentSelection = 1;
    ASSERT_EQ(d.Ok(), CIcSelectDlg::kChosen);
    EXPECT_EQ(d.chosen, "QX48C10");
    EXPECT_EQ(recent, "QX48C10,QX66X50,QXGONE") << "moved to the front, not doubled";
    plat::MessageRecorder box;
    // Ok has reordered d.recent too, but QXGONE is still at index 2. A refused choice keeps the
    // dialog open and leaves the entry in place until Clear removes it.
    d.recentSelection = 2;
    EXPECT_EQ(d.Ok(), CIcSelectDlg::kStay);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Does not support this IC"});
    d.Clear();
    EXPECT_EQ(d.recent, (std::vector<std::string>{"QX48C10", "QX66X50"}));
    d.Clear();
    d.Clear();
    EXPECT_EQ(d.mode, CIcSelectDlg::kAll) << "the last entry cleared acts as Clear All";
    EXPECT_FALSE(d.recentEnabled);
    // With nothing selected in the full list, Ok gives kCancelled, not the kStay of an unsupported
    // IC.
    d.allSelection = -1;
    EXPECT_EQ(d.Ok(), CIcSelectDlg::kCancelled);
}

TEST_F(WriterIcDialogsTest, TheIdentificationCodeFitsItsKind) {
    struct Case {
        int box;
        const char* code;
        const char* told;  // "" when OK closes
    };
    // Box 0 takes 1 to 3 characters, while the password of box 1 needs exactly 3, so "ab" fails
    // there. Box -1 stands for no box ticked, where an empty code passes.
    const Case cases[] = {
        {0, "", "Recognition code function must contain 1 to 3 characters"},
        {0, "A", ""},
        {1, "ab", "Password function must contain 3 characters"},
        {2, "abc", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        // A new recorder per case keeps one case's message out of the next comparison.
        plat::MessageRecorder box;
        CIdCodeDlg d(app_);
        d.passwordAllowed = true;
        d.Start();
        if (c.box >= 0) d.ClickBox(c.box, true);
        else d.ClickBox(0, false);
        d.code = c.code;
        EXPECT_EQ(d.Ok(), *c.told == 0) << c.box << " " << c.code;
        EXPECT_EQ(box.texts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
    CIdCodeDlg d(app_);
    d.passwordAllowed = true;
    d.Start();
    d.ClickBox(1, true);
    EXPECT_EQ(d.kind, CIdCodeDlg::kPasswordEnable);
    EXPECT_TRUE(d.showPasswordShown);
    d.ClickBox(1, false);
    EXPECT_EQ(d.kind, CIdCodeDlg::kNone);
    EXPECT_FALSE(d.codeEnabled);
    // Without the password functions only the identification code is offered.
    CIdCodeDlg plain(app_);
    // These are set before Start, which derives the ticked box and the OK button's state from
    // them. A countdown of 2 shows "2s", then "1s"; the second Tick returns false and enables OK.
    plain.enabled = true;
    plain.code = "XY";
    plain.countdown = 2;
    plain.Start();
    EXPECT_FALSE(plain.passwordBoxesShown);
    EXPECT_TRUE(plain.checked[0]);
    EXPECT_EQ(plain.code, "XY");
    EXPECT_FALSE(plain.okEnabled);
    EXPECT_EQ(plain.okText, "2s");
    EXPECT_TRUE(plain.Tick());
    EXPECT_EQ(plain.okText, "1s");
    EXPECT_FALSE(plain.Tick());
    EXPECT_TRUE(plain.okEnabled);
    EXPECT_EQ(plain.okText, "OK");
    // The second argument is the length already typed: a third character fits, a fourth does not.
    // A space is refused even in an empty field, and backspace (8) passes in a full one.
    EXPECT_TRUE(CIdCodeDlg::Accepts(U'~', 2));
    EXPECT_FALSE(CIdCodeDlg::Accepts(U'~', 3));
    EXPECT_FALSE(CIdCodeDlg::Accepts(U' ', 0));
    EXPECT_TRUE(CIdCodeDlg::Accepts(8, 3));
}

TEST(WriterDisplay, FlagsAndChoices) {
    // 0x1B has bits 0, 1, 3 and 4 set. The name is cut to 15 characters, which here keeps the
    // trailing space.
    const WriterDisplayChoices c = WriterDisplayChoices::FromFlags(0x1B, "A product name too long");
    EXPECT_TRUE(c.logo);
    EXPECT_FALSE(c.smartLine);
    EXPECT_TRUE(c.checksum);
    EXPECT_TRUE(c.verifyCode);
    EXPECT_EQ(c.productName, "A product name ");
    EXPECT_EQ(c.Flags(), 0x1A) << "bit 0 cleared";
}

TEST(SmartUserDataPreview, BlocksPerIcUntilTheLastPreloadedValue) {
    UserDataSettings s;
    // Field 1: preloaded, 3 bytes in words at 0x10, two values; field 2: N+1 from 9, one BCD byte.
    auto& a = s.descriptors[0];
    a[0] = kUdPreload;
    a[2] = 0x10;
    a[5] = 24;
    a[7] = kPackBinaryWord;
    a[8] = 2;
    // The low byte comes first: 56 34 12 gives the word 3456H, then 0012H with its high byte
    // filled with zero. The second IC takes the next three bytes.
    s.values[0] = {0x56, 0x34, 0x12, 0xCC, 0xBB, 0xAA};
    auto& b = s.descriptors[1];
    b[0] = kUdPlusOne;
    b[2] = 0x20;
    b[5] = 8;
    b[7] = kPackBcdByte;
    // The first IC already gets the start value plus one: 9 + 1 is 10, shown in BCD as 10H.
    b[8] = 9;
    EXPECT_EQ(UserDataPreviewText(s),
              "1st IC:\r\nOn Program ROM\r\n0010H:3456H\r\n0011H:0012H\r\n0020H:10H\r\n\r\n"
              "2nd IC:\r\nOn Program ROM\r\n0010H:BBCCH\r\n0011H:00AAH\r\n0020H:11H\r\n\r\n");
    // Without a preloaded field the list stops after IC 1000.
    s.descriptors[0] = {};
    // The emptied first slot does not end the scan: the field in slot 1 is still shown, and the
    // bytes left in values[0] no longer appear.
    const std::string text = UserDataPreviewText(s);
    EXPECT_NE(text.find("4th IC:\r\n"), std::string::npos);
    EXPECT_NE(text.find("1000th IC:\r\nOn Program ROM\r\n0020H:09H\r\n\r\n......\r\n"), std::string::npos)
        << "9 + 1000 is 1009, whose BCD byte is 09";
}

}  // namespace
