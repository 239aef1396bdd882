// The programmer's smart-programming editor, offscreen: Program brings Verify, a partial range is
// confirmed and chosen in Range Setting, whose map merges and splits with the mouse and says when
// a unit change is not exact; the restrict-burn-times field reverts a number too large; and Set
// Writer sends the block the virtual writer checks, which it then gives back byte for byte.
#include <QApplication>
#include <QFileDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/lotwisewindow.h"
#include "burnstation/mainwindow.h"
#include "burnstation/mainwnd.h"
#include "burnstation/rangesetting.h"
#include "burnstation/rangesettingwindow.h"
#include "burnstation/smalldialogs.h"
#include "burnstation/userdatawindow.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "guihelpers.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

using bstest::DoubleClick;
using bstest::Texts;

template <class W>
W* Find(QWidget* w, int id) {
    return w->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Runs `step` on the next modal window that opens (while the caller's exec runs).
void OnNextModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            OnNextModal(step);
            return;
        }
        step(w);
    });
}

programming::IcInfoRecord Ic(const char* name, uint32_t kind, uint32_t codeSize) {
    programming::IcInfoRecord ic;
    ic.name = name;
    ic.kind = kind;
    ic.codeSize = codeSize;
    return ic;
}

// A settings window of a template for an IC, without a writer, on the screen.
struct ShownEditor {
    ShownEditor(const bltest::TempDir& dir, int templateId, const programming::IcInfoRecord& ic)
        : app(bstest::MakeProgramFolder(dir), plat::Settings(dir / "registry.ini")),
          model(app, context, templateId, ic.name, ic, RangeFunctions{}),
          window(model) {}
    bool Show() {
        if (!window.Start()) return false;
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    CProgrammerApp app;
    programming::ProgrammingContext context;
    CLotwiseDlg model;
    LotwiseWindow window;
};

class LotwiseEditorTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    bltest::ScopedEnv tmp_{"TMPDIR", dir_.path().c_str()};
    bltest::ScopedEnv writer_{"QXVWRITER", "8007"};
    programming::ProgrammerStateBlock block_;
};

// The programmer's window with the virtual writer on line and the chip QX48C10 chosen.
void WriterWithChip(bstest::ProgrammerWindow& w, const plat::MessageRecorder& box) {
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    w.dlg.PollWriter();
    w.dlg.ApplyPoll();
    ASSERT_EQ(w.dlg.writerInitialised, 1) << testing::PrintToString(w.dlg.messages);
    ASSERT_EQ(w.dlg.LoadIc("QX48C10", false), 1);
}

// Save Config of the voice pseudo-IC asks where the setting goes: the save-file dialog for
// operation files, and the file written where the user chose.
TEST_F(LotwiseEditorTest, TheVoiceSettingIsSavedWhereTheUserChooses) {
    ShownEditor e(dir_, kTemplateWriter, Ic("Voice", 4, 0));
    e.model.programmingFilePath = dir_ / "voice data.otp";
    ASSERT_TRUE(e.Show());
    plat::MessageRecorder box{plat::IDYES};
    const std::string chosen = dir_ / "my settings/voice.spc";
    plat::MakeDirectories(dir_ / "my settings");
    QString title;
    OnNextModal([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        if (!files) return;
        title = files->windowTitle();
        files->selectFile(QString::fromStdString(chosen));
        static_cast<QDialog*>(files)->accept();
    });
    QTest::mouseClick(Find<QPushButton>(&e.window, 1060), Qt::LeftButton);
    EXPECT_EQ(title, "Save Operation File");
    EXPECT_TRUE(plat::FileExists(chosen));
    EXPECT_EQ(e.model.lastChosenFile, chosen);
}

// The settings of the programmer's window work over the window's programming context, the one the
// application points at: its writer and the program words as the image holds them now, and
// nothing of a closed session left in it.
TEST_F(LotwiseEditorTest, TheSettingsReachTheWindowsImageThroughItsContext) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_NO_FATAL_FAILURE(WriterWithChip(w, box));
    CWriterMainDlg& dlg = w.dlg;
    EXPECT_EQ(w.app.context, &dlg.context);
    uint8_t* program = dlg.image.area(Area::Program);
    ASSERT_NE(program, nullptr);
    for (const uint16_t first : {0x1234, 0x0000}) {
        SCOPED_TRACE(first);
        program[0] = uint8_t(first), program[1] = uint8_t(first >> 8);
        program[2] = 0xCD, program[3] = 0xAB;
        const programming::IcInfoRecord* settingsIc = nullptr;
        {
            SmartSession session(w.panels);
            ASSERT_TRUE(session.model);
            EXPECT_EQ(&session.context, w.app.context);
            EXPECT_EQ(session.context.block, &block_);
            EXPECT_EQ(session.context.writerType, block_.writerModel);
            ASSERT_EQ(session.context.programImageSize, dlg.image.areaSize(Area::Program));
            EXPECT_EQ(session.context.programImage[0], first);
            EXPECT_EQ(session.context.programImage[1], 0xABCD);
            EXPECT_EQ(session.context.icRecord, session.model->ic());
            settingsIc = session.model->ic();
            ASSERT_NE(session.model->BuildOperationBlob(), nullptr);
            EXPECT_NE(session.context.operationBlock, nullptr);
        }
        EXPECT_EQ(dlg.context.operationBlock, nullptr);
        EXPECT_EQ(dlg.context.operationBlockSize, 0);
        // The window's own record of its chip is back, the one its timing and voltage dialogs take.
        ASSERT_NE(dlg.context.icRecord, nullptr);
        EXPECT_NE(dlg.context.icRecord, settingsIc);
        EXPECT_EQ(dlg.context.icRecord->name, dlg.RefreshContext().icRecord->name);
        EXPECT_EQ(dlg.context.icRecord->codeSize, dlg.body()->romWords);
    }
}

TEST_F(LotwiseEditorTest, SetWriterSendsTheBlockTheWriterChecksAndGivesBack) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_NO_FATAL_FAILURE(WriterWithChip(w, box));
    CWriterMainDlg& dlg = w.dlg;
    for (uint32_t i = 0; i < 0x800; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 3 + 1);
    const std::string source = dir_ / "a.mtp";
    ASSERT_TRUE(dlg.SaveFile(source, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
    dlg.UpdateOperationButtons(false);
    EXPECT_TRUE(dlg.enabled[kCtlSmart]) << "the downloaded process opens the settings";

    SmartSession session(w.panels);
    ASSERT_TRUE(session.model);
    LotwiseWindow window(*session.model, nullptr, &w.panels);
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* setWriter = Find<QPushButton>(&window, 1096);
    auto* autoRun = Find<QPushButton>(&window, 1013);
    EXPECT_TRUE(setWriter->isEnabled()) << "a writer is connected";
    EXPECT_FALSE(autoRun->isEnabled()) << "nothing sent yet";

    DoubleClick(window.availableList(), "Program");
    EXPECT_EQ(Texts(window.chosenList()), (QStringList{"Program", "Verify"})) << "Program brings Verify";
    // Verify stays while Program is chosen.
    DoubleClick(window.chosenList(), "Verify");
    EXPECT_EQ(Texts(window.chosenList()), (QStringList{"Program", "Verify"}));
    // The selected operation's areas: the code chosen whole.
    auto* program = window.chosenList()->findItems("Program", Qt::MatchExactly).front();
    QTest::mouseClick(window.chosenList()->viewport(), Qt::LeftButton, {},
                      window.chosenList()->visualItemRect(program).center());
    EXPECT_TRUE(Find<QCheckBox>(&window, 1041)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(&window, 1042)->isChecked());

    QTest::mouseClick(setWriter, Qt::LeftButton);
    EXPECT_FALSE(setWriter->isEnabled()) << "nothing starts a second run";
    EXPECT_FALSE(window.chosenList()->isEnabled());
    BL_ASSERT_WAIT(!session.model->runActive, 10000);
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 1u) << "the run on the Plus writer";
    EXPECT_TRUE(autoRun->isEnabled()) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(Find<QLabel>(&window, 1219)->text().left(15), "Operation Time:");
    const std::vector<uint8_t> sent(session.context.operationBlock,
                                    session.context.operationBlock + session.context.operationBlockSize);
    ASSERT_GE(sent.size(), 98u);
    EXPECT_EQ(sent[2], kOpBitProgram | kOpBitVerify);

    // What the writer keeps is the block, byte for byte.
    std::vector<uint8_t> back(sent.size(), 0);
    block_.autoCommand = {back.data(), int32_t(back.size())};
    EXPECT_EQ(dlg.link.funOperate(8, 5, 0, 0, 0, 0), 0) << testing::PrintToString(dlg.messages);
    block_.autoCommand = {};
    EXPECT_EQ(back, sent);

    // A change takes Auto away until the next send.
    DoubleClick(window.availableList(), "Blank Check");
    EXPECT_FALSE(autoRun->isEnabled());
}

// "Setting" opens User Specified Data for the operation; a field set there shows in the preview,
// goes with Save Config into the operation file that File Save stores in the programming file,
// loads again from that file, and reaches the writer with Set Writer.
TEST_F(LotwiseEditorTest, UserDataIsSetPreviewedSavedWithTheFileAndSent) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_NO_FATAL_FAILURE(WriterWithChip(w, box));
    CWriterMainDlg& dlg = w.dlg;
    const std::string source = dir_ / "serial numbers.mtp";
    ASSERT_TRUE(dlg.SaveFile(source, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
    WriterMainWindow mainWindow(dlg);

    SmartSession session(w.panels, [&](int id) { mainWindow.OnCommand(id); });
    ASSERT_TRUE(session.model);
    CLotwiseDlg& model = *session.model;
    LotwiseWindow window(model, nullptr, &w.panels);
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* setting = Find<QPushButton>(&window, 1037);
    EXPECT_FALSE(setting->isEnabled()) << "nothing selected";
    DoubleClick(window.availableList(), "User Specified Data (USD)");
    auto* usd = window.chosenList()->findItems("User Specified Data (USD)", Qt::MatchExactly).front();
    QTest::mouseClick(window.chosenList()->viewport(), Qt::LeftButton, {}, window.chosenList()->visualItemRect(usd).center());
    ASSERT_TRUE(setting->isEnabled());

    // The first field: two bytes at 10H from N+1 with the seed 100; the preview, then OK.
    std::string previewed;
    OnNextModal([&](QWidget* top) {
        auto* u = dynamic_cast<UserDataWindow*>(top);
        ASSERT_TRUE(u);
        const UserDataWindow::FieldControls& f = u->field(0);
        QTest::mouseClick(f.expression, Qt::LeftButton);
        EXPECT_EQ(f.exp->text(), "N+1");
        EXPECT_FALSE(f.records->isEnabled()) << "N+1 takes no count";
        f.offset->selectAll();
        QTest::keyClicks(f.offset, "10");
        f.length->setCurrentIndex(1);
        emit f.length->activated(1);
        f.seed->selectAll();
        QTest::keyClicks(f.seed, "100");
        EXPECT_FALSE(u->field(2).present->isEnabled()) << "Third only after Second";
        OnNextModal([&](QWidget* p) {
            if (auto* text = p->findChild<QPlainTextEdit*>("ctl1297")) previewed = text->toPlainText().toStdString();
            static_cast<QDialog*>(p)->accept();
        });
        QTest::mouseClick(u->preview(), Qt::LeftButton);
        QTest::mouseClick(u->findChild<QPushButton*>("ctl1"), Qt::LeftButton);
    });
    QTest::mouseClick(setting, Qt::LeftButton);
    EXPECT_EQ(previewed.substr(0, 43), "1st IC:\nOn Program ROM\n0010H:65H\n0011H:00H\n") << previewed;
    ASSERT_TRUE(model.userDataSettings.HasSetting()) << testing::PrintToString(box.texts());
    EXPECT_EQ(model.userDataSettings.descriptors[0][0], kUdPlusOne);
    EXPECT_TRUE(model.changed);

    // Save Config: the operation file, and the programming file that holds it.
    box.QueueAnswer(plat::IDYES);
    QTest::mouseClick(Find<QPushButton>(&window, 1060), Qt::LeftButton);
    EXPECT_FALSE(model.changed);
    ASSERT_FALSE(dlg.operationFile.empty());
    const auto spc = plat::ReadFileBytes(dlg.operationFile);
    ASSERT_TRUE(spc && spc->size() > 21 + 98 + 2) << testing::PrintToString(box.texts());
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));
    EXPECT_EQ(plat::ReadFileBytes(dlg.AttachedFilePath()), spc) << "the file carries the operation file";
    // The operation file loads again with its field.
    {
        programming::ProgrammingContext again;
        CLotwiseDlg reread(w.app, again, kTemplateWriter, model.icName, *model.ic(), RangeFunctions{});
        ASSERT_EQ(reread.LoadOperationFile(dlg.operationFile, false), 1);
        EXPECT_EQ(reread.userDataSettings.descriptors, model.userDataSettings.descriptors);
        EXPECT_EQ(reread.userData, 1);
    }

    // Set Writer: the writer keeps the section as it was sent.
    QTest::mouseClick(Find<QPushButton>(&window, 1096), Qt::LeftButton);
    BL_ASSERT_WAIT(!model.runActive, 10000);
    const std::vector<uint8_t> sent(session.context.userDataSection,
                                    session.context.userDataSection + session.context.userDataSectionSize);
    ASSERT_EQ(sent.size(), 16u + 16u + 2u);
    std::vector<uint8_t> back(sent.size(), 0);
    block_.userData = {back.data(), int32_t(back.size())};
    EXPECT_EQ(dlg.link.funOperate(8, 6, 0, 0, 0, 0), 0) << testing::PrintToString(dlg.messages);
    block_.userData = {};
    EXPECT_EQ(back, sent);
}

TEST_F(LotwiseEditorTest, ARangeIsConfirmedThenChosenInTheMap) {
    ShownEditor e(dir_, kTemplateWriter, Ic("QXF100", 2, 0x1000));
    ASSERT_TRUE(e.Show());
    CLotwiseDlg& model = e.model;
    LotwiseWindow& window = e.window;
    DoubleClick(window.availableList(), "Program");
    auto* item = window.chosenList()->findItems("Program", Qt::MatchExactly).front();
    QTest::mouseClick(window.chosenList()->viewport(), Qt::LeftButton, {},
                      window.chosenList()->visualItemRect(item).center());
    auto* range = Find<QRadioButton>(&window, 1043);
    ASSERT_TRUE(range->isEnabled());
    plat::MessageRecorder box;
    // A wrong word first: refused, the confirmation stays; then "Partial".
    OnNextModal([](QWidget* confirm) {
        auto* edit = Find<QLineEdit>(confirm, 1505);
        ASSERT_TRUE(edit);
        QTest::keyClicks(edit, "partial");
        QTest::mouseClick(Find<QPushButton>(confirm, 1), Qt::LeftButton);
        EXPECT_TRUE(confirm->isVisible());
        edit->clear();
        QTest::keyClicks(edit, "Partial");
        QTest::mouseClick(Find<QPushButton>(confirm, 1), Qt::LeftButton);
    });
    QTest::mouseClick(range, Qt::LeftButton);
    // The confirmation opens once the click is over.
    BL_ASSERT_WAIT_EQ(model.program.codeMode, int32_t(kModeRange), 5000);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"IDS_INTPUT_ERROR"});
    EXPECT_EQ(model.program.codeMode, kModeRange);
    auto* select = Find<QPushButton>(&window, 1023);
    ASSERT_TRUE(select->isEnabled());
    // Select...: pages 2 to 5 in the list view, then the map view keeps them.
    OnNextModal([](QWidget* w) {
        auto* rs = dynamic_cast<RangeSettingWindow*>(w);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->windowTitle(), "Range Setting (PROM, Program)");
        QTest::mouseClick(Find<QRadioButton>(rs, kRcMap), Qt::LeftButton);
        QTest::mouseClick(rs->map(), Qt::LeftButton, {}, rs->CellRect(5).center());
        QTest::mouseClick(rs->map(), Qt::LeftButton, {}, rs->CellRect(2).center());
        QTest::mouseClick(Find<QPushButton>(rs, 1), Qt::LeftButton);
    });
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_EQ(RangesOfList(model.program.codeRanges), (std::vector<CellRange>{{0x200, 0x5FF}}));
    EXPECT_TRUE(model.changed);
}

TEST_F(LotwiseEditorTest, TheMapMergesAndSplitsAndAnInexactUnitChangeSaysSo) {
    CProgrammerApp app(bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini"));
    CRangeSettingDlg model(app);
    model.operation = "Erase";
    model.memoryName = "VROM";
    model.memoryKind = 4;
    model.size = 0x10000;
    model.mapOnly = true;
    RangeSettingWindow window(model);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto click = [&](uint32_t unit) { QTest::mouseClick(window.map(), Qt::LeftButton, {}, window.CellRect(unit).center()); };
    click(5);
    click(2);
    click(6);
    click(7);  // touches 2..5: one range
    EXPECT_EQ(model.selection().ranges(), (std::vector<CellRange>{{2, 7}}));
    QTest::mouseClick(Find<QPushButton>(&window, kRcDeleteSelect), Qt::LeftButton);
    click(4);
    click(4);
    EXPECT_EQ(model.selection().ranges(), (std::vector<CellRange>{{2, 3}, {5, 7}}));
    plat::MessageRecorder box;
    auto* fourK = Find<QRadioButton>(&window, kRc4K);
    ASSERT_TRUE(fourK->isVisible() && fourK->isEnabled());
    QTest::mouseClick(fourK, Qt::LeftButton);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Address range may be different when switching to different unit"});
    EXPECT_EQ(model.selection().ranges(), (std::vector<CellRange>{{0, 1}}));
    EXPECT_TRUE(Find<QPushButton>(&window, kRcAddSelect)->isChecked()) << "the map starts again in Add Select";
    QTest::mouseClick(Find<QPushButton>(&window, 1), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(RangesOfList(model.ranges), (std::vector<CellRange>{{0, 0x1FFF}}));
}

TEST_F(LotwiseEditorTest, RestrictBurnTimesRevertsANumberTooLarge) {
    ShownEditor e(dir_, kTemplateSecurity, Ic("QX48C10", 1, 0x400));
    ASSERT_TRUE(e.Show());
    CLotwiseDlg& model = e.model;
    LotwiseWindow& window = e.window;
    auto* field = Find<QLineEdit>(&window, 1463);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "10");
    EXPECT_EQ(field->maxLength(), 6);
    plat::MessageRecorder box;
    auto type = [&](const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    type("2500");
    EXPECT_EQ(field->text(), "2500");
    type("130001");
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Please enter an integer no more than 130000"});
    EXPECT_EQ(box.messages()[0].caption, "Input Error");
    EXPECT_EQ(field->text(), "2500") << "the last number taken comes back";
    type("0");
    EXPECT_EQ(field->text(), "10");
    // The password marks follow the two fields.
    QTest::keyClicks(Find<QLineEdit>(&window, 1464), "135790");
    EXPECT_TRUE(model.security.passwordOk);
    EXPECT_FALSE(model.security.confirmOk);
    QTest::keyClicks(Find<QLineEdit>(&window, 1470), "135790");
    EXPECT_TRUE(model.security.confirmOk);
    EXPECT_TRUE(Find<QPushButton>(&window, 1096)->isEnabled()) << "security mode sends without a poll";
}

}  // namespace
