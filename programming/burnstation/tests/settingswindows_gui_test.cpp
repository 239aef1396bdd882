// The programmer's settings windows and the RFID window on the screen: what each shows of its
// model, its keys and clicks, and what reaches the model only on OK.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>
#include <map>

#include <QApplication>
#include <QTimer>

#include "burnstation/app.h"
#include "burnstation/mainwindow.h"
#include "burnstation/rfidwindow.h"
#include "burnstation/settingswindows.h"
#include "controls/hexedit.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "guihelpers.h"
#include "progfolder.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

using bstest::Ctl;

// A helper that uses ASSERT_TRUE has to return void, and a failed ASSERT leaves the helper only:
// the failure is recorded and the calling test goes on. The wait matters because isVisible() of a
// child is false until its window is shown, and the mouse clicks below need laid-out widgets.
void Show(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// GoogleTest builds a new fixture for each test, so none sees the settings another one stored.
// dir_ must stay declared before app_: the application is constructed from its path and has to be
// destroyed before the folder goes.
class SettingsWindowsTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
};

// The model is filled before the window is built, so the first block checks what the window takes
// over from it. From there on the test only clicks and types, and reads the outcome from the
// widgets or, after closing, from the model.
TEST_F(SettingsWindowsTest, InternalFunctionsShowTheRulesAndGuards) {
    CInternalFunctionsDlg d(app_);
    d.optionCount = 16;
    d.values[CInternalFunctionsDlg::kTrimIc] = 1;
    d.values[CInternalFunctionsDlg::kIcDetect] = 2;
    d.accessCode = "QX.500";
    InternalFunctionsWindow w(d, app_);
    Show(w);
    EXPECT_EQ(w.windowTitle(), "Internal Functions");
    EXPECT_FALSE(Ctl<QRadioButton>(w, 1436)->isEnabled()) << "16 option words";
    EXPECT_FALSE(Ctl<QRadioButton>(w, 1264)->isEnabled());
    EXPECT_FALSE(Ctl<QRadioButton>(w, 1272)->isEnabled()) << "parallel only";
    // Checked and enabled are separate states: the identification choice keeps its default of 1
    // and stays checked, although 16 option words leave nothing to choose there.
    EXPECT_TRUE(Ctl<QRadioButton>(w, 1440)->isChecked());
    EXPECT_FALSE(Ctl<QPushButton>(w, CInternalFunctionsDlg::kCtlImport)->isEnabled());
    // The manual trim without written protection is refused and "Yes" is checked again.
    {
        plat::MessageRecorder box;
        // The trim starts at 1 ("Yes", control 1423) and the write protection is not switched on,
        // so this click meets the guard. The radio button checks itself on the click, which is why
        // the window has to check 1423 again after the message.
        Ctl<QRadioButton>(w, 1422)->click();
        EXPECT_EQ(box.count(), 1u);
        EXPECT_TRUE(Ctl<QRadioButton>(w, 1423)->isChecked());
    }
    // Z500 stays off with a wrong code, on with the right one; the first character is masked.
    auto* z500 = Ctl<QCheckBox>(w, CInternalFunctionsDlg::kCtlZ500);
    auto* code = Ctl<QLineEdit>(w, CInternalFunctionsDlg::kCtlAccessCode);
    QTest::keyClicks(code, "Q");
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);
    QTest::keyClicks(code, "X.501");
    // The typed code is now "QX.501", wrong in its last character only. click() toggles the box by
    // itself, so finding it unchecked shows that the window took the tick back.
    z500->click();
    EXPECT_FALSE(z500->isChecked());
    // keyClicks inserts at the cursor. Without clearing, the right code would be appended to the
    // wrong one and be refused as well.
    code->clear();
    QTest::keyClicks(code, "QX.500");
    z500->click();
    EXPECT_TRUE(z500->isChecked());
    // An action closes the window as OK does, the choices kept.
    Ctl<QRadioButton>(w, 1199)->click();
    Ctl<QPushButton>(w, CInternalFunctionsDlg::kCtlModifyVoltage)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // These values are read from the model after the window has closed: the action, the connect
    // choice of button 1199 and the Z500 switch arrive together.
    EXPECT_EQ(d.action, CInternalFunctionsDlg::kModifyVoltage);
    EXPECT_EQ(d.values[CInternalFunctionsDlg::kConnect], 1);
    EXPECT_TRUE(d.z500);
}

// The builder's parameters of the timing and voltage windows.
std::vector<std::string>& Written() {
    // One log shared by the timing and the voltage windows, because the callbacks of Entries()
    // capture nothing and can only reach static data. It outlives a single dialog, so it must be
    // cleared before each one whose writes are compared.
    static std::vector<std::string> w;
    return w;
}

// The first callback enumerates the parameters, the second records each write as "text/kind". The
// enumeration advances the caller's index before reading, so the caller starts at -1 to get entry
// 0; with eight entries, index 7 gives 7 + 1 >= 8 and the answer 0 ends it. Voltages hold whole
// volts in the high byte and tenths in the low one: 0x0C00 is 12.0V.
ParamEntries Entries() {
    static const std::pair<const char*, int> params[] = {{"WriteWait", 10}, {"WriteWaitCount", 2}, {"EraseWait", 20},
                                                         {"VoiceWriteWait", 5}, {"ProgramVDD", 0x0500},
                                                         {"ProgramVPP", 0}, {"VerifyVDD", 0x0500}, {"VerifyVPP", 0x0C00}};
    return {[](char* name, int size, int* value, int* index, int) {
                if (*index + 1 >= int(std::size(params))) return 0;
                ++*index;
                // At most size - 1 characters are copied and shorter names are padded with zeros.
                // A name that fills the buffer gets no terminator from here, so the caller's
                // buffer must already end in zero.
                std::strncpy(name, params[*index].first, size_t(size) - 1);
                *value = params[*index].second;
                return 1;
            },
            [](const char* text, int kind) {
                Written().push_back(std::string(text) + "/" + std::to_string(kind));
                return 1;
            }};
}

// Each window is tried twice: first with a value out of range, where the message appears and the
// window stays, then with a corrected one. The log is compared after the second OK, so a write
// made by the refused OK would show up as an extra entry.
TEST_F(SettingsWindowsTest, TimingAndVoltageWindowsWriteOnlyOnAPassingOk) {
    programming::IcInfoRecord ic;
    ic.kind = 2;
    Written().clear();
    CIcTimingDlg timing(app_, &ic, Entries());
    ASSERT_TRUE(timing.OnInitDialog());
    IcTimingWindow tw(timing, app_);
    Show(tw);
    EXPECT_EQ(Ctl<QLabel>(tw, 1295)->text(), "Flash");
    EXPECT_EQ(Ctl<QLineEdit>(tw, 1291)->text(), "10");
    EXPECT_FALSE(Ctl<QLineEdit>(tw, 1293)->isEnabled()) << "no voice area";
    Ctl<QLineEdit>(tw, 1291)->setText(QString());
    QTest::keyClicks(Ctl<QLineEdit>(tw, 1291), "3");
    {
        plat::MessageRecorder box;
        QTest::mouseClick(Ctl<QPushButton>(tw, 1), Qt::LeftButton);
        EXPECT_EQ(box.texts(), std::vector<std::string>{"\"pulse time\" is at least 200us"});
        EXPECT_TRUE(tw.isVisible()) << "the window stays";
    }
    // The "3" is still in the field, so this makes it 30, which passes the minimum that 3 failed.
    QTest::keyClicks(Ctl<QLineEdit>(tw, 1291), "0");
    QTest::mouseClick(Ctl<QPushButton>(tw, 1), Qt::LeftButton);
    EXPECT_EQ(tw.result(), QDialog::Accepted);
    // Only the changed parameter is written. The write count and the erase time were offered by
    // Entries() too but kept their values, so they do not appear.
    EXPECT_EQ(Written(), std::vector<std::string>{"WriteWait=30/1"});

    // The log still holds the timing window's entry and would otherwise be the first line of the
    // voltage comparison.
    Written().clear();
    CIcVoltageDlg voltage(app_, &ic, Entries());
    ASSERT_TRUE(voltage.OnInitDialog());
    IcVoltageWindow vw(voltage, app_);
    Show(vw);
    EXPECT_EQ(vw.windowTitle(), "Modify Voltage (Valid for InkpressPro)");
    EXPECT_FALSE(Ctl<QLineEdit>(vw, 1323)->isEnabled()) << "no programming VPP";
    auto* whole = Ctl<QLineEdit>(vw, 1319);
    whole->setFocus();
    whole->selectAll();
    QTest::keyClick(whole, Qt::Key_Backspace);
    QTest::keyClicks(whole, "712");
    EXPECT_EQ(whole->text(), "71") << "two characters at most";
    {
        plat::MessageRecorder box;
        QTest::mouseClick(Ctl<QPushButton>(vw, 1), Qt::LeftButton);
        // The third digit was not accepted, so the field reads 71 volts, far above the limit of
        // 7V.
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Input Error..\nProgramVDD range is 2.1V ~ 7V\n"});
    }
    EXPECT_TRUE(Written().empty());
    // Removing the last digit leaves 7, with the tenths still 0 from 0x0500. 7.0V is the upper
    // bound itself and is accepted.
    QTest::keyClick(whole, Qt::Key_Backspace);
    QTest::keyClicks(Ctl<QLineEdit>(vw, 1329), "3");
    QTest::mouseClick(Ctl<QPushButton>(vw, 1), Qt::LeftButton);
    EXPECT_EQ(vw.result(), QDialog::Accepted);
    // Unlike the timing window, this one writes voltages that were not touched: 1280 is 0x0500
    // (5.0V) and 3072 is 0x0C00 (12.0V). The new programming voltage 7.0V is 0x0700 = 1792, and
    // the 3 typed as trim voltage is 0x0300 = 768, padded to four digits. ProgramVPP is 0, its
    // field is off and nothing is written for it.
    EXPECT_EQ(Written(), (std::vector<std::string>{"ProgramVDD=1792/1", "VerifyVDD=1280/1", "VerifyVPP=3072/1",
                                                   "TrimRCVDD=0768/0"}));
}

TEST_F(SettingsWindowsTest, LockedChecksumReadShowsTheValues) {
    programming::ProgrammerStateBlock block;
    // The dialog needs its run callback before the window can exist, so the callback captures this
    // pointer by reference and it is filled in once the window is built. No read may start before
    // that.
    QWidget* shown = nullptr;
    // Atomic because the timer's function sets them in the window's thread while the run polls
    // beside it. `disabled` is stored before `pumped`, so a run that sees `pumped` can rely on
    // both.
    std::atomic<bool> pumped{false}, disabled{false};
    CLockedChecksumDlg d(app_, block, [&](const burnseq::Call&) {
        return RunBesideWindow(shown, [&] {
            // The window's thread goes on meanwhile (as the sequencer's texts need), its input off.
            QTimer::singleShot(0, shown, [&] {
                disabled = !shown->isEnabled();
                pumped = true;
            });
            // Waits at most 200 x 10 ms, two seconds. If the window's event loop stood still
            // during the run, the test would fail on `pumped` below instead of hanging.
            for (int i = 0; i < 200 && !pumped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Layout C with the identification bytes of a firmware code 1, 0, 9.
            uint8_t* p = block.programData.data;
            // Layout C puts one byte at every second address, low byte first: CDH at 18H and ABH
            // at 1AH read as ABCDH, 01H and 00H at 1CH and 1EH as 0001H.
            p[0x18] = 0xCD, p[0x1A] = 0xAB, p[0x1C] = 0x01, p[0x1E] = 0x00;
            p[0x12] = 1, p[0x14] = 0, p[0x16] = 9;
            return 0;
        });
    });
    d.layout = LockedLayout::C;
    d.writerType = 5;
    LockedChecksumWindow w(d, app_);
    shown = &w;
    Show(w);
    auto* firmware = Ctl<QLabel>(w, 1485);
    EXPECT_FALSE(firmware->isVisible());
    QTest::mouseClick(Ctl<QPushButton>(w, 1431), Qt::LeftButton);
    EXPECT_EQ(Ctl<QLineEdit>(w, 1444)->text(), "ABCDH");
    EXPECT_EQ(Ctl<QLineEdit>(w, 1445)->text(), "0001H");
    // The identification bytes 1, 0, 9 are numbers, not letters, so the identification field stays
    // empty and the firmware label, hidden until now, shows them as "FW: 109".
    EXPECT_EQ(Ctl<QLineEdit>(w, 1443)->text(), "");
    EXPECT_TRUE(firmware->isVisible());
    EXPECT_EQ(firmware->text(), "FW: 109");
    EXPECT_TRUE(pumped && disabled);
    // The input that was off during the run must be back on, for the window and for its Read
    // button, or a second read would be impossible.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(w, 1431)->isEnabled());
    QTest::mouseClick(Ctl<QPushButton>(w, 2), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// Layout D keeps its words at 70H-79H, past the 64 bytes of a chip without a checksum-block
// length: the writer is asked for a block that holds them, and fills what it is given.
TEST_F(SettingsWindowsTest, LockedChecksumOfLayoutDComesFromWordsPastTheFirst64Bytes) {
    programming::ProgrammerStateBlock block;
    int32_t asked = 0;
    CLockedChecksumDlg d(app_, block, [&](const burnseq::Call&) {
        asked = block.programData.size;
        uint8_t* p = block.programData.data;
        const uint8_t words[] = {0x34, 0x12, 0x78, 0x56, 'A', 'B', 'C'};
        // The seven bytes from 72H end at 78H, so a block of at least 79H bytes is needed. With a
        // smaller one nothing is copied, and the test fails on the size and the texts below rather
        // than writing past the block.
        if (asked >= 0x79) std::copy(std::begin(words), std::end(words), p + 0x72);
        return 0;
    });
    d.layout = LockedLayout::D;
    d.writerType = 5;
    d.cell16 = true;
    LockedChecksumWindow w(d, app_);
    Show(w);
    QTest::mouseClick(Ctl<QPushButton>(w, 1431), Qt::LeftButton);
    EXPECT_GE(asked, 0x7A);
    // Layout D packs its bytes without gaps, low byte first: 34H, 12H give 1234H, 78H, 56H give
    // 5678H, and the letters that follow are the identification. As these are letters, they go to
    // the identification field, and label 1466 stays empty.
    EXPECT_EQ(Ctl<QLineEdit>(w, 1444)->text(), "1234H");
    EXPECT_EQ(Ctl<QLineEdit>(w, 1445)->text(), "5678H");
    EXPECT_EQ(Ctl<QLineEdit>(w, 1443)->text(), "ABC");
    EXPECT_EQ(Ctl<QLabel>(w, 1466)->text(), "");
}

// The dialog works on `choice` and `selected` of the caller, so both are declared before it.
// OnInitDialog runs before the window is built, since the window shows the lists and the
// preselected entry it prepares; its 0 means that the dialog is to be opened.
TEST_F(SettingsWindowsTest, ConnectMethodListsAndChooses) {
    ConnectChoice choice;
    uint32_t selected = 0;
    std::vector<std::string> sent;
    CConnectMethodDlg d(app_, choice, 1, false);
    d.writerType = 3;
    d.packages = {"8SOP-A", "ICP(Pinmate12A)", "ICP(Pinmate12C)", "16DIP-A"};
    d.selectedPosition = &selected;
    // The text is made of groups of kind, count and that many voltages. This is kind 1 with one
    // voltage, which trim mode 1 offers, so the trim box is shown.
    d.trimText = "1,1,3.0V";
    d.convertibleToDip = [](const std::string& n) { return n == "8SOP-A"; };
    d.modifyInfo = [&](const std::string& t) { sent.push_back(t); };
    ASSERT_EQ(d.OnInitDialog(), 0);
    ConnectMethod settings;
    ConnectMethodWindow w(d, settings, app_);
    Show(w);
    auto* list = Ctl<QListWidget>(w, CConnectMethodDlg::kCtlList);
    // Three of the four packages: the socket list leaves out ICP(Pinmate12C), which appears only
    // under ICP.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentItem()->text(), "ICP(Pinmate12A)");
    auto* dip = Ctl<QCheckBox>(w, CConnectMethodDlg::kCtlDip);
    EXPECT_FALSE(dip->isVisible());
    EXPECT_TRUE(Ctl<QComboBox>(w, CConnectMethodDlg::kCtlTrim)->isVisible());
    // Row 0 is 8SOP-A, the one name convertibleToDip accepts, so the DIP box appears with the
    // selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(dip->isVisible());
    // The connectors alone under ICP.
    auto* kind = Ctl<QComboBox>(w, CConnectMethodDlg::kCtlKind);
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    EXPECT_EQ(kind->currentText(), "ICP");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentItem()->text(), "ICP(Pinmate12C)");
    Ctl<QCheckBox>(w, CConnectMethodDlg::kCtlPrompt)->setChecked(false);
    QTest::mouseClick(Ctl<QPushButton>(w, 1), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(choice.entry, "ICP(Pinmate12C)");
    EXPECT_EQ(choice.kind, 1);
    // The position counts in d.packages, not in the list on screen: ICP(Pinmate12C) is row 1 of
    // the ICP list but index 2 of the packages.
    EXPECT_EQ(selected, 2u);
    EXPECT_EQ(settings.prompt, 0);
    // The trim box was never touched, so its only voltage counts as chosen: 3.0V is 0x0300 = 768.
    EXPECT_EQ(sent, std::vector<std::string>{"TrimRCVDD=0768"});
}

TEST_F(SettingsWindowsTest, ConnectMethodExplainsWhatIsMissing) {
    // The two cases differ in where the notice is put: with writer 3 it is the text of the kind
    // box, with writer 1 the first row of the list. In both OK is off and Cancel is the way out.
    for (int writer : {1, 3}) {
        ConnectChoice choice;
        CConnectMethodDlg d(app_, choice, 1, false);
        d.writerType = writer;  // the Pro writer without packages, or a writer without the function
        d.OnInitDialog();
        ConnectMethod settings;
        ConnectMethodWindow w(d, settings, app_);
        Show(w);
        auto* kind = Ctl<QComboBox>(w, CConnectMethodDlg::kCtlKind);
        auto* list = Ctl<QListWidget>(w, CConnectMethodDlg::kCtlList);
        EXPECT_FALSE(kind->isEnabled());
        EXPECT_FALSE(Ctl<QPushButton>(w, 1)->isEnabled());
        if (writer == 3) EXPECT_EQ(kind->currentText(), "No support this IC on InkpressPro yet !");
        else EXPECT_EQ(list->item(0)->text(), "This writer has no this function !");
        QTest::mouseClick(Ctl<QPushButton>(w, 2), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
}

// The chip definition is built in memory, so no RFID folder is needed. The shown option's value
// lives in an editor named "value" and reaches the model when the option is left or checked, so
// the order of clicks, messages and checks below matters.
TEST_F(SettingsWindowsTest, RfidWindowEditsTheShownOption) {
    programming::ProgrammerStateBlock block;
    CWriterMainDlg main(app_, &block);
    MainPanelHost host(main);
    CRfidDlg d(app_, host);
    RfidChipDef chip;
    chip.name = "QX6740";
    RfidOptionDef agent;
    agent.key = "AgentID";
    agent.label = "Agent number";
    agent.kind = 1;
    agent.width = 8;
    agent.editable = 1;
    // The copy keeps the label and the editable flag of the first option. Kind 0 turns it from a
    // typed value into a list of choices.
    RfidOptionDef modal = agent;
    modal.key = "Modal";
    modal.kind = 0;
    modal.width = 2;
    // Each choice pairs the stored value with its text, and the value is not the row: row 1,
    // "Fast", stores 2.
    modal.choices = {{1, "Slow"}, {2, "Fast"}};
    chip.options = {{"AgentID", agent}, {"Modal", modal}};
    d.chips = {{"QX6740", chip}};
    d.current = "QX6740";
    d.ShowOption(0);
    RfidWindow w(d, app_);
    Show(w);
    EXPECT_EQ(Ctl<QComboBox>(w, CRfidDlg::kCtlIc)->currentText(), "QX6740");
    auto* options = Ctl<QListWidget>(w, CRfidDlg::kCtlOptions);
    ASSERT_EQ(options->count(), 2);
    EXPECT_EQ(Ctl<QLabel>(w, CRfidDlg::kCtlBits)->text(), "Bits: 8");
    EXPECT_EQ(Ctl<QLabel>(w, CRfidDlg::kCtlStatus)->text(), "Agent number");
    auto* value = w.findChild<QLineEdit*>(QStringLiteral("value"));
    ASSERT_NE(value, nullptr);
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, "1F");
    // A message of the writer while the user types keeps what is typed and where.
    app_.SendText(app_.mainWindow, kStatusTranslated, "Writer ready");
    EXPECT_EQ(Ctl<QLabel>(w, CRfidDlg::kCtlStatus)->text(), "Writer ready");
    EXPECT_EQ(value->text(), "1F");
    // Typed without setting the focus or cursor again. Had the message rebuilt or reselected the
    // text, the result would be "F" and not "1FF".
    QTest::keyClicks(value, "F");
    ASSERT_EQ(value->text(), "1FF");
    // A value too wide for its field keeps the option shown.
    {
        plat::MessageRecorder box;
        QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(1)).center());
        // Eight bits hold at most FFH, and 1FFH needs nine. The click had asked for row 1, so the
        // window must also set the list back to row 0.
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Please enter a number between 0 ~ FFh"});
        EXPECT_EQ(options->currentRow(), 0);
    }
    // The editor is looked up again after each attempt to change the option, because the window
    // replaces it: a line edit for a typed value, a list for a choice. An older pointer may refer
    // to a deleted widget.
    value = w.findChild<QLineEdit*>(QStringLiteral("value"));
    value->selectAll();
    QTest::keyClicks(value, "42");
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(1)).center());
    // The digits are taken as hexadecimal, and leaving the option is what stores them.
    EXPECT_EQ(d.chips["QX6740"].options["AgentID"].value, 0x42u);
    auto* choices = w.findChild<QListWidget*>(QStringLiteral("value"));
    ASSERT_NE(choices, nullptr) << "a list for a choice";
    EXPECT_EQ(choices->count(), 2);
    // A choice picked, then a message of the writer: the choice stays and is the value.
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualItemRect(choices->item(1)).center());
    app_.SendText(app_.mainWindow, kStatusTranslated, "Writer ready");
    EXPECT_EQ(choices->currentRow(), 1);
    // Leaving the option would store the value too, as with 42H above; here the check is called
    // directly, so the option stays shown for the steps that follow.
    ASSERT_TRUE(d.CheckShownValue());
    EXPECT_EQ(d.chips["QX6740"].options["Modal"].value, 2u);
    // Count Up leaves "Auto" off, and the choice picked before.
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualItemRect(choices->item(0)).center());
    QTest::mouseClick(Ctl<QRadioButton>(w, CRfidDlg::kCtlCountUp), Qt::LeftButton);
    EXPECT_FALSE(Ctl<QPushButton>(w, CRfidDlg::kCtlAuto)->isEnabled());
    EXPECT_EQ(d.countMode, 2);
    EXPECT_EQ(choices->currentRow(), 0);
    // Exit with a changed setting asks first; No leaves.
    plat::MessageRecorder box({plat::IDNO});
    // The question comes up inside this click, so the recorder with its prepared answer has to
    // exist before it. "No" still leaves the window and the programmer, and the choice on screen,
    // row 0 with the value 1, is stored all the same.
    QTest::mouseClick(Ctl<QPushButton>(w, 2), Qt::LeftButton);
    EXPECT_EQ(box.count(), 1u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(d.handMode, CRfidDlg::kModeNothing);
    EXPECT_TRUE(d.exitProgrammer);
    EXPECT_EQ(d.chips["QX6740"].options["Modal"].value, 1u) << "the choice picked last";
}

// A program folder whose driver lists an RFID chip beside the bundled ones, with its RFID folder;
// with `second` a second RFID chip, QX672B, which comes first in the window's list.
std::string RfidProgramFolder(const bltest::TempDir& dir, bool second = false) {
    // Both chips share this rest of the driver line, so they differ only in name and in their CFG
    // files.
    const std::string rfid = ",8,0x0674,0x0001,0,0x400,0x8000,8,0,16{0xFF},0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A";
    const std::string folder = bstest::FolderWithChip(dir, "QX6740" + rfid + (second ? "\nQX672B" + rfid : ""));
    // EXPECT, because the ASSERT macros return without a value and this function has to return the
    // folder.
    EXPECT_FALSE(folder.empty());
    // CustomerID has 0 in its first field here, and the window shows it as fixed text with the
    // number from IDCodeFile.idc. For QX672B the field is 1 and its section in that file is empty.
    dir.Write("prog/RFID/QX6740.CFG",
              chipdata::EncodeCfgBytes("[BODY]\nName=QX6740\n[OPTION]\nAgentID=1,TYPE_IN,32,Agent number\n"
                                       "CustomerID=0,TYPE_IN,32,Customer number\n[CODECHK]\nCHKSUM=16\n"));
    if (second)
        dir.Write("prog/RFID/QX672B.CFG",
                  chipdata::EncodeCfgBytes("[BODY]\nName=QX672B\n[OPTION]\nAgentID=1,TYPE_IN,8,Agent byte\n"
                                           "CustomerID=1,TYPE_IN,16,Customer word\n[CODECHK]\nCHKSUM=8\n"));
    dir.Write("prog/RFID/IDCodeFile.idc",
              chipdata::EncodeCfgBytes(std::string("[QX6740]\nCustomerID=9ABCDEF0\n") + (second ? "[QX672B]\n" : "")));
    return folder;
}

TEST(RfidInTheProgrammer, TheRfidWindowWorksOverTheMainWindow) {
    bltest::TempDir dir;
    // Sends the configuration folder to the temporary directory for the whole test. It is declared
    // after the directory it names and before the application that may use it.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    programming::ProgrammerStateBlock block;
    CProgrammerApp app(RfidProgramFolder(dir), plat::Settings(dir / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    CWriterMainDlg dlg(app, &block);
    // Set before Start() so that the window does not begin by trying to connect to a writer.
    dlg.autoConnect = 0;
    WriterMainWindow window(dlg);
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(app.hasRfid);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    window.Sync();
    // The starting point for the check inside the RFID window: a view that was empty from the
    // beginning would prove nothing when it is empty later.
    ASSERT_GT(window.hexView()->Model().ByteLength(), 0);
    bool seen = false;
    // OnCommand blocks while the modal RFID window is open, so the checks are queued beforehand
    // and run in that window's event loop. The last click closes the window and lets OnCommand
    // return. A failed ASSERT leaves only this function, which is why `seen` is checked outside.
    QTimer::singleShot(0, [&] {
        QWidget* rfid = QApplication::activeModalWidget();
        ASSERT_TRUE(rfid && rfid->objectName() == "CRfidDlg");
        seen = true;
        EXPECT_EQ(Ctl<QComboBox>(*rfid, CRfidDlg::kCtlIc)->currentText(), "QX6740");
        EXPECT_EQ(Ctl<QLabel>(*rfid, CRfidDlg::kCtlFixed)->text(), "CustomerID: 9ABCDEF0H\n");
        // The new setting cleared the image: the main window shows none of the freed areas.
        EXPECT_EQ(window.hexView()->Model().ByteLength(), 0);
        // repaint() draws at once instead of queueing, so a view still pointing at the freed areas
        // would read them here, within the test.
        window.hexView()->repaint();
        QTest::mouseClick(Ctl<QPushButton>(*rfid, 2), Qt::LeftButton);
    });
    window.OnCommand(kCmdRfid);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window.isVisible()) << "Exit of the RFID window leaves the programmer";
}

// The IC chosen in the drop-down is the programming context's IC at once; loading it freed the
// image the main window showed, which then shows none of it.
TEST(RfidInTheProgrammer, TheIcChosenInTheListIsTheContextsIc) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    programming::ProgrammerStateBlock block;
    CProgrammerApp app(RfidProgramFolder(dir, true), plat::Settings(dir / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    CWriterMainDlg dlg(app, &block);
    dlg.autoConnect = 0;
    WriterMainWindow window(dlg);
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An ordinary chip answers 1, as QX48C10 does in the test before. The RFID window then opens
    // on the chip loaded here.
    ASSERT_EQ(dlg.LoadIc("QX672B", false), 2) << "an RFID chip";
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* rfid = QApplication::activeModalWidget();
        ASSERT_TRUE(rfid && rfid->objectName() == "CRfidDlg");
        seen = true;
        auto* combo = Ctl<QComboBox>(*rfid, CRfidDlg::kCtlIc);
        ASSERT_EQ(combo->currentText(), "QX672B");
        // The data image a download leaves, shown behind the RFID window.
        dlg.ReplaceContextDataImage(std::vector<uint8_t>(8, 0x5A));
        // The view follows the new image only after the tabs are rebuilt and the window
        // synchronised. The eight bytes then seen are what must disappear when another IC is
        // chosen.
        dlg.RebuildAreaTabs();
        window.Sync();
        ASSERT_EQ(window.hexView()->Model().ByteLength(), 8);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentText(), "QX6740");
        EXPECT_EQ(Ctl<QLabel>(*rfid, CRfidDlg::kCtlFixed)->text(), "CustomerID: 9ABCDEF0H\n");
        // Asked while the RFID window is still open and nothing has been confirmed: moving down
        // the list alone must already have changed the context.
        const programming::IcInfoRecord* ic = dlg.RefreshContext().icRecord;
        ASSERT_NE(ic, nullptr);
        EXPECT_EQ(ic->name, "QX6740");
        EXPECT_EQ(window.hexView()->Model().ByteLength(), 0) << "the freed data image is not shown";
        window.hexView()->repaint();
        QTest::mouseClick(Ctl<QPushButton>(*rfid, 2), Qt::LeftButton);
    });
    window.OnCommand(kCmdRfid);
    EXPECT_TRUE(seen);
}

}  // namespace
