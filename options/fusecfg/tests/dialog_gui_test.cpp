// The option dialog and each of its pages under the offscreen platform, over models of the bundled
// chips and of small chip files that have what the bundled ones lack.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "fusecfg/configdialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace {

using namespace fusecfg;

// A small chip in the text form ReadChipText takes. An option line gives the name, the option word
// and the mask: 'LVR' holds its value in bits 1 and 2 of word 0. A selection line gives the value,
// the text and, where there is one, a condition: '3.15V' can be chosen only while 'WDT' is 1.
// 'PA%0' with mask 0Fh spreads over four bits of word 1 and is listed as PA0-3. The tests below
// depend on these numbers, so a change here has to be followed there.
const char* kChip =
    "[version] 1.0, 4\n"
    "[body]\n'QXTEST', 100h, 800h, 900h\nOPTION_CODE = 0, 0, 0, 0, 0, 0, 0, 0\n"
    "'WDT', 0, 1, non_io_item, 2, 'Watchdog timer'\n0, 'Disable'\n1, 'Enable'\n"
    "'LVR', 0, 6, non_io_item, 3, 'Low voltage reset'\n0, 'Off'\n2, '2.1V'\n4, '3.15V', 'WDT' = 1\n"
    "'PA%0', 1, 0Fh, io_item, 2, 'Port A pull-high'\n0, 'PA%0 off'\n1, 'PA%0 on', 'WDT' = 1\n"
    "[misc]\n'SysFreq', TYPEIN_MODE, 4000KHz, 1, 'System frequency'\n1000KHz, 20000KHz\n"
    "'SysVolt', TYPEIN_MODE, 5.000V, 1, 'System voltage'\n2.2V, 5.5V\n"
    "'RESB', NON_TYPEIN_MODE, 0, 2, 'Reset pin'\n'SYSTEM'\n'IO'\n"
    "[program]\nROM = 0, 3FFh, 16\nREG = 'PA', 12h\nREG = 'PAC', 13h\n"
    "[warning] 'Mind the clock', 'guide.pdf', 'Second warning'\n";

// Stands in for the hardware and records the calls in order, so that tests can compare the whole
// sequence. Tests set kind to choose the connection the dialog believes it has.
class FakeTarget : public IceTarget {
public:
    int ConnectionKind() override { return kind; }
    bool ReadIoBoardId(uint8_t* id) override {
        *id = ioBoard;
        return true;
    }
    void PowerOnReset() override { calls.push_back("reset"); }
    void StartEmulation() override { calls.push_back("start"); }
    // Keeps the words of the latest download only, while calls gains an entry for each one.
    void DownloadCode(const std::vector<uint16_t>& w) override {
        calls.push_back("download");
        words = w;
    }
    int kind = 4;
    uint8_t ioBoard = 0;
    std::vector<std::string> calls;
    std::vector<uint16_t> words;
};

// Gives each test a fresh model of kChip, an empty temporary folder and a recorder that collects
// message texts in place of boxes. c_ holds pointers to the other members, and the dialogs are
// locals of the tests, so they are gone before what they point to.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_.ReadChipText(kChip);
        // Parsing the chip text must raise no message; one left over here would spoil the message
        // checks of every test.
        ASSERT_EQ(rec_.texts(), std::vector<std::string>{});
        m_.Settle(false);
        m_.SyncAllSelections();
        c_.model = &m_;
        c_.optionFile = dir_ / "test.opt";
        c_.caption = "Configuration Options for QXTEST -- test.opt";
        c_.docDir = dir_.path();
        c_.resetWaitMs = 0;
        c_.notOpen = &notOpen_;
        c_.open = &open_;
    }
    // Call it once c_ and m_ are set up, since the entry list is built from them. The dialog has
    // to be shown because isVisible() is false for children of a hidden window, and activated for
    // the focus and key tests.
    std::unique_ptr<CConfigDlg> Open() {
        auto d = std::make_unique<CConfigDlg>(c_);
        d->Initialise();
        d->resize(700, 400);
        d->show();
        d->activateWindow();
        return d;
    }
    static QStringList Entries(CConfigDlg& d) { return bltest::Texts(d.entries()); }

    plat::MessageRecorder rec_;
    bltest::TempDir dir_;
    optmodel::Model m_;
    optmodel::SiteList notOpen_, open_;
    DialogContext c_;
};

TEST_F(DialogTest, ListsTheEntriesAndShowsThePageOfEach) {
    auto d = Open();
    // The misc items come first, then the body options, each in the order of the chip text. The
    // four pins of 'PA%0' make a single entry.
    EXPECT_EQ(Entries(*d), (QStringList{"SysFreq", "SysVolt", "RESB", "WDT", "LVR", "PA0-3"}));
    EXPECT_EQ(d->windowTitle(), "Configuration Options for QXTEST -- test.opt");
    struct Case {
        const char* entry;
        QWidget* page;
        const char* description;
    } cases[] = {{"WDT", d->listPage(), "Watchdog timer"},
                 {"PA0-3", d->bitPage(), "Port A pull-high"},
                 // A misc item's description, quoted in the model, is shown as the options' are.
                 {"SysFreq", d->freqPage(), "System frequency"},
                 {"SysVolt", d->voltPage(), "System voltage"},
                 {"RESB", d->listPage(), "Reset pin"}};
    for (const Case& c : cases) {
        d->SelectEntry(c.entry);
        EXPECT_EQ(d->nameLabel()->text(), c.entry);
        EXPECT_EQ(d->descriptionLabel()->text(), c.description);
        // Compares every page with the expected one, so a page left showing from the entry before
        // fails as well. WDT and RESB share the list page although one is an option and the other
        // a misc item.
        for (QWidget* p : std::initializer_list<QWidget*>{d->listPage(), d->bitPage(), d->freqPage(), d->voltPage(),
                                                         d->trimPage()})
            EXPECT_EQ(p->isVisible(), p == c.page) << c.entry << " " << p->objectName().toStdString();
    }
    EXPECT_EQ(d->warningTexts(), (std::vector<std::string>{"Mind the clock", "Second warning"}));
    // Runs parallel to the texts: the second warning has no document and gets an empty string,
    // which keeps the indices in step. The chip text says 'guide.pdf'; the dialog gives
    // "guideE.pdf".
    EXPECT_EQ(d->warningDocuments(), (std::vector<std::string>{"guideE.pdf", ""}));
}

TEST_F(DialogTest, ListPageOffersOnlySelectableSelectionsAndStoresTheChoice) {
    auto d = Open();
    d->SelectEntry("LVR");
    QListWidget* list = d->listPage()->list();
    EXPECT_EQ(bltest::Texts(list), (QStringList{"Off", "2.1V"})) << "3.15V needs the watchdog";
    EXPECT_FALSE(d->listPage()->internal()->isVisible());
    // Turning the watchdog on fulfils the condition of '3.15V', which appears when the LVR entry
    // is selected again.
    d->SelectEntry("WDT");
    list->setCurrentRow(1);
    EXPECT_EQ(m_.FindOption("WDT")->current, 1);
    EXPECT_EQ(m_.GetOptionBits(0, 1), 1);
    d->SelectEntry("LVR");
    EXPECT_EQ(bltest::Texts(list), (QStringList{"Off", "2.1V", "3.15V"}));
    list->setCurrentRow(2);
    // Row 2 is the third selection, whose value is 4. The bits come back in place under mask 6,
    // not shifted down and not as a row number.
    EXPECT_EQ(m_.GetOptionBits(0, 6), 4);
    d->SelectEntry("RESB");
    EXPECT_EQ(bltest::Texts(list), (QStringList{"SYSTEM", "IO"}));
    list->setCurrentRow(1);
    // A misc item keeps the index of its choice in currentSel rather than in the option bits.
    EXPECT_EQ(m_.FindMisc("RESB")->currentSel, 1);
    EXPECT_EQ(rec_.texts(), std::vector<std::string>{});
}

TEST_F(DialogTest, BitPageRadiosRowButtonsAndValueEdit) {
    auto d = Open();
    d->SelectEntry("PA0-3");
    CIOItem* p = d->bitPage();
    EXPECT_EQ(p->rowLabel(0)->text(), "PA0 off");
    EXPECT_EQ(p->rowButton(1)->text(), "All PA0 on");
    // The port has two selections, off and on, so the page's third row stays hidden.
    EXPECT_FALSE(p->rowButton(2)->isVisible());
    // The page has eight columns; mask 0Fh uses the first four, and the others show neither radio
    // nor number.
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(p->radio(j, 0)->isVisible(), j < 4) << j;
        EXPECT_EQ(p->columnLabel(j)->text(), j < 4 ? QString::number(j) : QString()) << j;
    }
    // Unlike the list page, which leaves out a selection that can't be chosen, this page keeps it
    // in view and disables it.
    EXPECT_FALSE(p->radio(0, 1)->isEnabled()) << "'on' needs the watchdog: shown but disabled";
    EXPECT_TRUE(p->radio(0, 0)->isChecked());
    EXPECT_EQ(p->valueEdit()->text(), "0H");

    // The watchdog is changed in the model, behind the page's back. The selections then have to be
    // refreshed and the group loaded again before the 'on' radios are enabled.
    m_.SelectAndStore(*m_.FindOption("WDT"), 1);
    m_.RefreshSelections(-1);
    // LoadGroup wants the index of the group's first option, found here as the distance of PA0
    // from the start of the options vector.
    p->LoadGroup(static_cast<size_t>(m_.FindOption("PA0") - m_.options.data()), "PA0-3");
    ASSERT_TRUE(p->radio(2, 1)->isEnabled());
    QTest::mouseClick(p->radio(2, 1), Qt::LeftButton);
    // Column 2 stands for bit 2, so its 'on' radio gives 04h and the edit shows "4H".
    EXPECT_EQ(m_.GetOptionBits(1, 0x0F), 0x04);
    EXPECT_EQ(p->valueEdit()->text(), "4H");
    QTest::mouseClick(p->rowButton(1), Qt::LeftButton);
    EXPECT_EQ(m_.GetOptionBits(1, 0x0F), 0x0F);
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(p->radio(j, 1)->isChecked()) << j;

    // The base comes from the prefix or suffix: "ABh" is 1010 1011, of which the four visible bits
    // 1011 remain, shown as "BH"; "1010b" is ten, shown as "AH". "AB" has neither mark and ends up
    // as zero.
    struct Case {
        const char* typed;
        uint16_t bits;
        const char* shown;
    } cases[] = {{"AB", 0x00, "0H"}, {"0x5", 0x05, "5H"}, {"ABh", 0x0B, "BH"}, {"1010b", 0x0A, "AH"}};
    for (const Case& c : cases) {
        p->valueEdit()->setText(c.typed);
        p->valueEdit()->setFocus();
        QTest::keyClick(p->valueEdit(), Qt::Key_Return);
        EXPECT_EQ(m_.GetOptionBits(1, 0xFF), c.bits) << c.typed << ": only the visible bits";
        EXPECT_EQ(p->valueEdit()->text(), c.shown) << c.typed;
        // The shift binds tighter than the mask, so this is bit 1, the one of PA1: set for 0Bh,
        // clear for 05h.
        EXPECT_EQ(m_.FindOption("PA1")->current, c.bits >> 1 & 1) << c.typed << ": selections follow";
    }
    EXPECT_TRUE(d->isVisible()) << "Enter in the edit does not close the dialog";
}

TEST_F(DialogTest, BitPageKeepsABitTheSiteClosed) {
    // A mask of 04h closes only bit 2 of the group, and with it column 2; the columns beside it
    // stay.
    chipcfg::Token mask;
    mask.kind = chipcfg::kTokNumber;
    mask.value = 0x04;
    notOpen_.ListSelection("PA0-3", "", &mask);
    auto d = Open();
    d->SelectEntry("PA0-3");
    CIOItem* p = d->bitPage();
    EXPECT_FALSE(p->radio(2, 0)->isVisible());
    EXPECT_TRUE(p->columnLabel(2)->text().isEmpty());
    EXPECT_EQ(p->columnLabel(3)->text(), "3");
    // Sets the hidden bit directly in the model. Typing 0 then clears the visible bits 0, 1 and 3
    // and must leave this one.
    m_.SetOptionBits(1, 0x04, 0x04);
    p->valueEdit()->setText("0");
    QTest::keyClick(p->valueEdit(), Qt::Key_Return);
    EXPECT_EQ(m_.GetOptionBits(1, 0x0F), 0x04) << "the hidden column's bit stays";
}

TEST_F(DialogTest, FrequencyPageOnAUsbIceHost) {
    FakeTarget ice;
    // The target, the host kind and the clock mode are set before the dialog opens, because the
    // page picks its behaviour from them.
    c_.machine = &ice;
    c_.hostKind = 8;
    m_.sysFreqMode = 0;
    m_.clockSource = 0;
    auto d = Open();
    d->SelectEntry("SysFreq");
    CFreq* f = d->freqPage();
    EXPECT_EQ(f->edit()->text(), "4000.000");
    EXPECT_TRUE(f->internal()->isChecked());
    EXPECT_TRUE(f->edit()->isEnabled());
    // The edit works in kHz and the model in Hz, so 4800 is stored as 4800000. A frequency that
    // can't be met exactly is replaced and reported, as 7000 by 8000; one that is accepted keeps
    // the text as typed. 4.5 lies below the range and ends at its lower limit.
    struct Case {
        const char* typed;
        const char* shown;
        int32_t stored;
        const char* message;
    } cases[] = {
        {"7000", "8000.000", 8000000, "The approximate internal frequency is 8000.000"},
        {"4800", "4800", 4800000, nullptr},
        // Out of range: back to a frequency in the range.
        {"4.5", "1000.000", 1000000, "Value out of Range(1000.000 - 20000.000)"},
    };
    for (const Case& c : cases) {
        // The recorder adds up, so each case starts with it empty and is compared with its own
        // message alone.
        rec_.Clear();
        f->edit()->setText(c.typed);
        f->Validate();
        EXPECT_EQ(rec_.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.typed;
        EXPECT_EQ(f->edit()->text(), c.shown) << c.typed;
        EXPECT_EQ(m_.FindMisc("SysFreq")->current, c.stored) << c.typed;
    }
}

TEST_F(DialogTest, FrequencyPageExternalAndInternalClock) {
    m_.sysFreqMode = 0;
    m_.clockSource = 0;
    auto d = Open();
    d->SelectEntry("SysFreq");
    CFreq* f = d->freqPage();
    f->internal()->click();
    EXPECT_FALSE(f->internal()->isChecked());
    EXPECT_EQ(m_.clockSource, 2) << "unchecking makes the clock external at once";
    EXPECT_FALSE(f->edit()->isEnabled());
    // setText works on a disabled edit too, which lets the test put an out-of-range value in front
    // of Validate.
    f->edit()->setText("50000");
    f->Validate();
    EXPECT_EQ(m_.FindMisc("SysFreq")->current, 4000000) << "external: out of range is ignored";
    EXPECT_EQ(rec_.texts(), std::vector<std::string>{});
    // An odd frequency set directly in the model, so that checking the box has to adjust it to
    // what the ICE can produce. The expected value comes from ComputeIceDivider itself and not
    // from a number written here.
    m_.FindMisc("SysFreq")->current = 3579545;
    f->internal()->click();
    EXPECT_NE(m_.clockSource, 2);
    EXPECT_EQ(m_.FindMisc("SysFreq")->current, optmodel::ComputeIceDivider(3579545, nullptr));
    ASSERT_EQ(rec_.texts().size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for the beginning
    // of the text. The frequency after it is left open.
    EXPECT_EQ(rec_.texts()[0].rfind("The approximate internal frequency is ", 0), 0u);

    // An ICE that only supplies the clock: the page shows the box but no edit.
    m_.sysFreqMode = 2;
    m_.clockSource = 2;
    // The page reads the mode when its entry is selected, so the test goes to another entry and
    // back to make the changes above take effect.
    d->SelectEntry("WDT");
    d->SelectEntry("SysFreq");
    EXPECT_FALSE(f->internal()->isEnabled());
    EXPECT_FALSE(f->internal()->isChecked());
    EXPECT_FALSE(f->edit()->isEnabled());
}

TEST_F(DialogTest, VoltagePageRangeExternalAndEvLimits) {
    auto d = Open();
    d->SelectEntry("SysVolt");
    CVolt* v = d->voltPage();
    EXPECT_EQ(v->edit()->text(), "5.000");
    EXPECT_FALSE(v->external()->isVisible()) << "no on-chip debug connection";
    // The order matters: "6" is refused and the model keeps the 3300 of the case before it. Volts
    // are typed and millivolts stored.
    struct Case {
        const char* typed;
        int32_t stored;
        const char* message;
    } cases[] = {{"3.3", 3300, nullptr}, {"6", 3300, "Value out of Range(2.200 - 5.500)"}, {"2.2", 2200, nullptr}};
    for (const Case& c : cases) {
        rec_.Clear();
        v->edit()->setText(c.typed);
        v->ValidateVoltage();
        EXPECT_EQ(rec_.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.typed;
        EXPECT_EQ(m_.FindMisc("SysVolt")->current, c.stored) << c.typed;
        // The edit is rewritten from the stored value, so "3.3" turns into "3.300" and the refused
        // "6" goes back to "3.300".
        EXPECT_EQ(v->edit()->text().toStdString(), optmodel::FormatThousandths(c.stored)) << c.typed;
    }
    m_.evFlag = 1;
    // Lowers the item's own minimum to 1 V, so that 1.2 V passes the range check and the refusal
    // can come only from the limit that evFlag brings in. The stored value stays at the 2200 of
    // the last case.
    m_.FindMisc("SysVolt")->selections[0].minimum = 1000;
    rec_.Clear();
    v->edit()->setText("1.2");
    v->ValidateVoltage();
    EXPECT_EQ(rec_.texts(), std::vector<std::string>{Str(8)});
    EXPECT_EQ(m_.FindMisc("SysVolt")->current, 2200);

    // An on-chip debug connection offers external supply.
    FakeTarget ocd;
    ocd.kind = 5;
    // The dialog is already open, yet it sees the new target through c_. Leaving the entry and
    // returning makes the page look at the connection again.
    c_.machine = &ocd;
    d->SelectEntry("RESB");
    d->SelectEntry("SysVolt");
    ASSERT_TRUE(v->external()->isVisible());
    EXPECT_FALSE(v->external()->isChecked()) << "a voltage is set";
    v->external()->click();
    // A stored voltage of 0 stands for external supply, which is why the box was unchecked while
    // 2200 was stored.
    EXPECT_EQ(m_.FindMisc("SysVolt")->current, 0);
    EXPECT_EQ(v->edit()->text(), "0.000");
    EXPECT_FALSE(v->edit()->isEnabled());
    v->external()->click();
    EXPECT_EQ(m_.FindMisc("SysVolt")->current, 5000) << "the default comes back";

    // A fixed-voltage adapter takes 3.3 and 5 only.
    c_.isAdapterAttached = [] { return true; };
    // Answers yes only to the flags value 14, the question the page asks about a fixed-voltage
    // adapter.
    c_.checkAdapterModel = [](int flags) { return flags == 14 ? 1 : 0; };
    rec_.Clear();
    // 3.0 lies within the item's range, so the message can come only from the adapter rule.
    v->edit()->setText("3.0");
    v->ValidateVoltage();
    EXPECT_EQ(rec_.texts(), std::vector<std::string>{"Value can only be 3.300 or 5.000"});
    v->edit()->setText("3.3");
    v->ValidateVoltage();
    EXPECT_EQ(m_.FindMisc("SysVolt")->current, 3300);
}

TEST_F(DialogTest, VoltagePageOfAnLdoChipIsExternal) {
    m_.ldo = 1;
    // With 0 stored the supply counts as external. ldo then locks the choice: the box is checked
    // but can't be changed.
    m_.FindMisc("SysVolt")->current = 0;
    auto d = Open();
    d->SelectEntry("SysVolt");
    EXPECT_TRUE(d->voltPage()->external()->isChecked());
    EXPECT_FALSE(d->voltPage()->external()->isEnabled());
    EXPECT_FALSE(d->voltPage()->edit()->isEnabled());
}

TEST_F(DialogTest, TrimPageDownloadsTheImageAndTheTestProgram) {
    std::vector<std::pair<uint32_t, std::string>> received;
    // Plays the part of the program that hosts the dialog and collects the WM_COPYDATA messages
    // sent to it, each as its number and its bytes.
    plat::Hwnd host = plat::CreateChannelWindow("TrimHost", "", [&](plat::Hwnd, const plat::WindowMessage& msg) {
        if (msg.message == plat::WM_COPYDATA) received.emplace_back(msg.dwData(), std::string(msg.data));
        return 1u;
    });
    ASSERT_NE(host, 0u);
    FakeTarget ice;
    std::vector<std::string> commands;
    c_.machine = &ice;
    c_.parent = host;
    c_.iceTrim = true;
    c_.trim.selectorIndex = 0;
    c_.trim.selectorMask = 0x0100;
    // The first entry applies when bit 8 of option word 0 is set. Its 2 and 3 lead to option words
    // 4 and 6, which hold the flat and the fine value under the masks 3Fh and 1Fh.
    c_.trim.entries = {{0x0100, 1, 2, 0x3F, 3, 0x1F}, {0, 2, 2, 0x7F, 3, 0x0F}};
    // Collects the commands instead of starting the loader; the dialog takes the 0 as success.
    c_.quickLoad = [&](const std::string& command) {
        commands.push_back(command);
        return 0;
    };
    m_.bodyName = "QXTEST";
    m_.SetOptionBits(0, 0x0100, 0x0100);  // selects the first entry
    // Bit 15 lies outside the flat mask 3Fh. It is set so that the test can tell whether saving
    // leaves the rest of the word alone.
    m_.SetOptionBits(4, 0xFFFF, 0x8020);  // flat field -32, bit 15 set
    auto d = Open();
    ASSERT_EQ(Entries(*d).back(), "ICE_HIRC Trim");
    d->SelectEntry("ICE_HIRC Trim");
    CTrim* t = d->trimPage();
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(d->nameLabel()->text(), "ICE_HIRC Trim");
    // The ranges follow from the masks, read as signed fields: 3Fh has six bits and runs from -32
    // to 31, 1Fh has five and runs from -16 to 15. The stored 20h has only the top bit of its
    // field set, which is -32.
    EXPECT_EQ(t->flat()->minimum(), -32);
    EXPECT_EQ(t->flat()->maximum(), 31);
    EXPECT_EQ(t->fine()->minimum(), -16);
    EXPECT_EQ(t->flatValue(), -32);
    EXPECT_EQ(t->flatEdit()->text(), "-32");
    // Selecting the entry is enough to download: one message announces it and one reports the
    // result.
    ASSERT_EQ(received.size(), 2u);
    // The length counts the terminating zero: 19 characters and the zero make 20.
    EXPECT_EQ(received[0], std::make_pair((2u << 16) + 8, std::string("Download Program...", 20)));
    EXPECT_EQ(received[1], std::make_pair((2u << 16) + 8, std::string("OK", 3)));
    EXPECT_EQ(ice.words, (std::vector<uint16_t>{0x1F13, 0x0192, 0x2801, 0}));
    // Compares the order too: the target is reset before the code goes in and again after it, and
    // only then started.
    EXPECT_EQ(ice.calls, (std::vector<std::string>{"reset", "download", "reset", "start"}));
    ASSERT_EQ(commands.size(), 1u);
    // The command opens with the host window in eight hex digits and the chip name, followed by a
    // quoted path. The path is a temporary one, so only its ending is checked.
    EXPECT_EQ(commands[0].rfind(plat::StrPrintf("/HIDE=%08X /MCU=QXTEST \"", host), 0), 0u) << commands[0];
    EXPECT_EQ(commands[0].substr(commands[0].size() - 5), ".opt\"");

    // Enter in an edit: the value into its range, saved and downloaded again.
    t->fineEdit()->setText("100");
    QTest::keyClick(t->fineEdit(), Qt::Key_Return);
    EXPECT_EQ(t->fineValue(), 15);
    EXPECT_EQ(t->fine()->value(), 15);
    EXPECT_EQ(m_.GetOptionBits(6, 0xFFFF), 0x000F);
    EXPECT_EQ(m_.GetOptionBits(4, 0xFFFF), 0x8020) << "the word's other bits stay";
    EXPECT_EQ(commands.size(), 2u);
    t->flat()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(t->flatValue(), -32) << "the bar keeps inside its range";
    t->flat()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step up from -32 is -31, which in six bits is 64 - 31 = 33, or 21h.
    EXPECT_EQ(m_.GetOptionBits(4, 0x3F), 0x21);
    EXPECT_EQ(commands.size(), 2u) << "a line move downloads when the scroll ends";

    // A chip without PAC and PA: the image goes all the same, the program does not.
    received.clear();
    // Takes PA and PAC away from the chip. TakeEdits then still announces the download, but its
    // second message is the error in place of "OK".
    m_.program.registers.clear();
    t->TakeEdits();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].second, std::string("Error: PAC and PA not found!", 29));
    // The window's callback writes into a local of this test, so the window must not outlive it.
    plat::DestroyChannelWindow(host);
}

TEST_F(DialogTest, OkWritesTheOptionFileAndCancelLeavesIt) {
    // Works on a copy in the temporary folder, so that pressing OK never changes the example
    // itself.
    std::string path = dir_.Write("demo.opt", *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.opt"));
    std::string before = dir_.Read(path);
    // Reads the option file first and the chip configuration second, then settles the two and
    // brings the selections into line. It is used for both dialogs and for reading the result
    // back.
    auto load = [&](optmodel::Model& m) {
        bool read = m.ReadOptionFile("QX48C10", path);
        ASSERT_TRUE(read);
        ASSERT_TRUE(m.LoadChipConfig("QX48C10", BL_BIN_DIR));
        m.Settle(true);
        m.SyncAllSelections();
    };
    {
        // Each part has its own model, declared before the dialog so that it is destroyed after
        // it. c_.model dangles once the block ends, so it has to be set again before the next
        // Open().
        optmodel::Model m;
        load(m);
        c_.model = &m;
        c_.optionFile = path;
        auto d = Open();
        d->SelectEntry("WDT");
        d->listPage()->list()->setCurrentRow(1);
        d->SelectEntry("SYSVOLT");
        // Leaves an edit with a pending value as well as a stored list choice, so Cancel is tested
        // against both.
        d->voltPage()->edit()->setText("3");
        QTest::mouseClick(d->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        // The dialog ends with 2 for Cancel and 1 for OK.
        EXPECT_EQ(d->result(), 2);
        EXPECT_EQ(dir_.Read(path), before) << "Cancel writes nothing";
    }
    {
        FakeTarget ice;
        ice.kind = 0;
        optmodel::Model m;
        load(m);
        c_.model = &m;
        c_.machine = &ice;
        auto d = Open();
        d->SelectEntry("WDT");
        d->listPage()->list()->setCurrentRow(1);
        QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
        EXPECT_EQ(d->result(), 1);
        // With this kind of connection OK resets the target once and neither downloads nor starts
        // anything.
        EXPECT_EQ(ice.calls, std::vector<std::string>{"reset"});
    }
    EXPECT_NE(dir_.Read(path), before);
    // A changed file alone proves little, so it is loaded into a fresh model, which must show the
    // watchdog choice made in the dialog.
    optmodel::Model back;
    load(back);
    EXPECT_EQ(back.FindOption("WDT")->current, 1);
    EXPECT_EQ(rec_.texts(), std::vector<std::string>{});
}

TEST_F(DialogTest, AltKeysAreTheDialogsOwn) {
    m_.options[0].mask = 0x100;  // a mask the self-check reports
    auto d = Open();
    // Alt+F4, which normally closes a window, has to be swallowed.
    QTest::keyClick(d.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(d->isVisible());
    // The key goes to the entry list, not to the dialog, to show that the dialog gets its Alt keys
    // whichever child has the focus.
    QTest::keyClick(d->entries(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(rec_.texts().size(), 1u);
    EXPECT_EQ(rec_.texts()[0].rfind("The following value mismatch mask in body option:\n", 0), 0u);
    QTest::keyClick(d->entries(), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(d->isVisible()) << "no mnemonic presses OK";
    QTest::keyClick(d->entries(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), 2);
}

TEST_F(DialogTest, EnterGivesTheFocusBackOrPressesTheFocusedButton) {
    auto d = Open();
    d->SelectEntry("SysVolt");
    d->voltPage()->edit()->setFocus();
    QTest::keyClick(d->voltPage()->edit(), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    QPushButton* cancel = d->findChild<QPushButton*>("cancel");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    // The result 2 tells that the focused Cancel button was pressed and not OK.
    EXPECT_EQ(d->result(), 2);
}

TEST_F(DialogTest, AltPAsksForThePrinterAndCancelPrintsNothing) {
    auto d = Open();
    std::string none = dir_ / "none.pdf";
    bool asked = false;
    // Queued before the key is sent, because the print dialog runs its own event loop and keyClick
    // does not return until it is closed. The timer fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto* p = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        asked = true;
        // Directs the output to a file, so that a report printed in spite of the cancel would
        // leave something to find.
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(QString::fromStdString(none));
        p->reject();
    });
    QTest::keyClick(d->entries(), Qt::Key_P, Qt::AltModifier);
    // Shows that the timer's function ran and met the print dialog; without it, the missing file
    // would prove nothing.
    EXPECT_TRUE(asked);
    EXPECT_FALSE(plat::FileExists(none));
    EXPECT_TRUE(d->isVisible());
}

TEST_F(DialogTest, PartialLockListsTheMiscItemsOnly) {
    // Set before Open(), since it decides which entries are listed: WDT, LVR and PA0-3 drop out.
    c_.partialInfo = 1;
    auto d = Open();
    EXPECT_EQ(Entries(*d), (QStringList{"SysFreq", "SysVolt", "RESB"}));
}

TEST_F(DialogTest, WarningDialogDrawsLinksBelowTheirWarnings) {
    CWarning w(c_);
    w.AddMessage("Mind the clock");
    w.AddMessage("Second warning");
    w.AddDocument("guideE.pdf");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The links come into being with the first paint, so the window has to be exposed before they
    // are read. Painting once more also shows that a repaint does not add the link a second time.
    w.repaint();
    ASSERT_EQ(w.links().size(), 1u) << "the second warning has no document";
    EXPECT_EQ(w.links()[0].document, "guideE.pdf");
    const Rect& r = w.links()[0].rect;
    EXPECT_GT(r.top, w.textRect().top) << "below the first warning";
    // A click on the edge does nothing; inside, the missing document leads to the update lookup,
    // which reaches no server here.
    w.ClickAt(r.left, r.top + 1);
    EXPECT_EQ(rec_.count(), 0u);
    w.ClickAt(r.left + 1, r.top + 1);
    // The first message comes from the failed lookup, the second from ClickAt, which got no
    // package name back.
    ASSERT_EQ(rec_.count(), 2u);
    EXPECT_FALSE(rec_.texts()[0].empty()) << "why the server was not reached";
    EXPECT_EQ(rec_.texts()[1], "No update file available!");

    CWarning one(c_);
    one.AddMessage("Only warning");
    one.AddDocument("a.pdf");
    one.AddDocument("b.pdf");
    one.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&one));
    one.repaint();
    EXPECT_EQ(one.links().size(), 1u) << "a document without its warning line is not drawn";
}

TEST_F(DialogTest, ErrorBoxOffersTheDownloadAddress) {
    // Constructed but never executed, so nothing waits for a user. The doubled backslash is a
    // single one in the text.
    CErrOpenDlg box("File not found 'doc\\guideE.pdf'", "https://x.invalid/DA-RURE11_Setup.zip",
                    "https://x.invalid/DA-RURE11_Setup.zip");
    EXPECT_EQ(box.message()->text(), "File not found 'doc\\guideE.pdf'");
    EXPECT_NE(box.link()->text().indexOf("DA-RURE11_Setup.zip"), -1);
    EXPECT_EQ(box.windowTitle(), "Error");
}

TEST_F(DialogTest, ReportPrintsToPdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    std::string pdf = dir_ / "report.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(PrintOptionReport(m_, &printer));
    std::string bytes = dir_.Read(pdf);
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    size_t pages = 0;
    // Counts the page objects in the raw PDF by the text that marks them. Moving one byte past
    // each match keeps the search from finding it again.
    for (size_t at = 0; (at = bytes.find("/Type /Page\n", at)) != std::string::npos; ++at) ++pages;
    // Used when the mark is not followed by a newline. It then also matches the page tree's "/Type
    // /Pages", which is 12 characters long and is left out by comparing that many.
    if (pages == 0)
        for (size_t at = 0; (at = bytes.find("/Type /Page", at)) != std::string::npos; ++at)
            if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 2u) << "[Body], then [MISC] and [Program]";
    const QString title = "QConfig";
    // Two bytes for each character, 14 for this title, in the byte order of the host.
    const std::string utf16(reinterpret_cast<const char*>(title.toStdU16String().data()), 2 * title.size());
    std::string big;  // the document's title is written in UTF-16, high byte first
    // Swaps each pair of bytes: on a little-endian host 'Q' is 51 00 in memory and becomes 00 51,
    // as it stands in the file.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) big += std::string{utf16[i + 1], utf16[i]};
    EXPECT_NE(bytes.find(big), std::string::npos) << "the document is named QConfig";
}

} // namespace
