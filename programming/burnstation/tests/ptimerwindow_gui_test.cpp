// The P-Timer panel on the screen over the main window: reached from the main window's menus, its
// option grid's lists change the main window's option image, and its files open and save there.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/mainwindow.h"
#include "burnstation/ptimerwindow.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "guihelpers.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

using bstest::Ctl;

PTimerWindow* OpenPanel() {
    auto* panel = dynamic_cast<PTimerWindow*>(QApplication::activeModalWidget());
    EXPECT_NE(panel, nullptr);
    if (panel) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    return panel;
}

class PTimerInTheProgrammer : public ::testing::Test {
protected:
    PTimerInTheProgrammer() : app_(bstest::PTimerProgramFolder(dir_), plat::Settings(dir_ / "registry.ini")) {}
    void SetUp() override {
        ASSERT_TRUE(app_.InitInstance());
        dlg_.autoConnect = 0;
        ASSERT_TRUE(window_.Start());
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    std::vector<uint8_t> Option() const {
        const uint8_t* o = dlg_.image.area(Area::Option);
        return o ? std::vector<uint8_t>(o, o + dlg_.image.areaSize(Area::Option)) : std::vector<uint8_t>();
    }
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    programming::ProgrammerStateBlock block_;
    CProgrammerApp app_;
    CWriterMainDlg dlg_{app_, &block_};
    WriterMainWindow window_{dlg_};
};

TEST_F(PTimerInTheProgrammer, NewPTimerFromTheMenuComposesTheOptionImageInTheGrid) {
    ASSERT_TRUE(app_.hasPTimer);
    QAction* fresh = window_.Action(kCmdPTimer);
    ASSERT_TRUE(fresh && fresh->isEnabled());
    const std::string saved = dir_ / "timer";
    bool seen = false;
    QTimer::singleShot(0, [&] {
        PTimerWindow* panel = OpenPanel();
        ASSERT_TRUE(panel);
        seen = true;
        EXPECT_TRUE(panel->windowTitle().endsWith(" for P-Timer  -  Untitle.OPN")) << panel->windowTitle().toStdString();
        ASSERT_NE(dlg_.body(), nullptr);
        EXPECT_EQ(dlg_.body()->name, "VQ114");
        // A new file: every option at its first choice, over 16 words of zeros.
        EXPECT_EQ(Option(), std::vector<uint8_t>(32, 0));
        QComboBox* pcr1 = Ctl<QComboBox>(*panel, 3004);
        ASSERT_EQ(pcr1->count(), 19);
        EXPECT_EQ(Ctl<QPushButton>(*panel, 5004)->text(), "PCR1M");
        // The last prescaler choice is 0x102: bit 8 in word 3's high byte, 2 in its low byte.
        pcr1->setFocus();
        QTest::keyClick(pcr1, Qt::Key_End);
        EXPECT_EQ(pcr1->currentText(), "TMR0_OV/2^18");
        std::vector<uint8_t> want(32, 0);
        want[6] = 0x01;
        want[7] = 0x02;
        EXPECT_EQ(Option(), want);
        EXPECT_TRUE(panel->model().optionChanged);
        // The oscillator row decides whether Calibration may be checked.
        QComboBox* osc = Ctl<QComboBox>(*panel, 3000);
        auto* calibration = Ctl<QCheckBox>(*panel, CPTimerPanelDlg::kCtlCalibration);
        EXPECT_FALSE(calibration->isEnabled());
        osc->setFocus();
        QTest::keyClick(osc, Qt::Key_Down);
        EXPECT_EQ(osc->currentText(), "Internal RC OSC");
        EXPECT_TRUE(calibration->isEnabled());
        want[1] = 0x08;
        EXPECT_EQ(Option(), want);
        // Twenty rows do not fit: the vertical bar scrolls them a row a step.
        auto* vertical = Ctl<QScrollBar>(*panel, CPTimerPanelDlg::kCtlVScroll);
        ASSERT_TRUE(vertical->isEnabled());
        const int top = Ctl<QPushButton>(*panel, 5001)->y();
        vertical->setValue(1);
        EXPECT_EQ(Ctl<QPushButton>(*panel, 5001)->y(), top - 30);
        // The panel offers the main window's languages; choosing one keeps its captions in it.
        QAction* english = panel->Action(kFirstLanguageCommand);
        ASSERT_TRUE(english);
        EXPECT_TRUE(english->isChecked());
        english->trigger();
        EXPECT_EQ(Ctl<QPushButton>(*panel, CPTimerPanelDlg::kCtlSetWriter)->text(), "Set Writer");
        // Without a writer the operations stay grayed.
        EXPECT_FALSE(Ctl<QPushButton>(*panel, CPTimerPanelDlg::kCtlProgram)->isEnabled());
        // Save As writes the option file; Exit then asks nothing and leaves the programmer.
        panel->model().askSavePath = [&] { return saved; };
        panel->OnCommand(kCmdSaveAs);
        EXPECT_TRUE(panel->windowTitle().endsWith("  -  timer.opn"));
        plat::MessageRecorder box;
        QTest::mouseClick(Ctl<QPushButton>(*panel, 2), Qt::LeftButton);
        EXPECT_EQ(box.count(), 0u);
    });
    fresh->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(window_.isVisible()) << "Exit of the panel leaves the programmer";
    OpnContent read;
    ASSERT_EQ(LoadOpnFile(saved + ".opn", kPTimerOptionBytes, false, &read), 0);
    EXPECT_EQ(read.data, Option());
}

TEST_F(PTimerInTheProgrammer, AnOptionFileOpensInThePanelAndAnotherChipsIsRefused) {
    std::vector<uint8_t> data(kPTimerOptionBytes, 0);
    data[7] = 0x05;   // PCR1M: TMR0_OV/2^5
    data[31] = 0x0A;  // TMR1B: 10
    const std::string good = dir_ / "TEST.OPN";
    ASSERT_TRUE(SaveOpnFile(good, "x", data));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        PTimerWindow* panel = OpenPanel();
        ASSERT_TRUE(panel);
        seen = true;
        EXPECT_EQ(Ctl<QComboBox>(*panel, 3004)->currentText(), "TMR0_OV/2^5");
        EXPECT_EQ(Ctl<QComboBox>(*panel, 3019)->currentText(), "10");
        EXPECT_EQ(Option(), data);
        // The opened file heads the recent files of the File menu.
        auto recentEntry = [&]() -> QAction* {
            for (QAction* a : panel->menuBar()->actions().front()->menu()->actions())
                if (a->text().endsWith("TEST.OPN")) return a;
            return nullptr;
        };
        ASSERT_TRUE(recentEntry());
        EXPECT_TRUE(recentEntry()->text().startsWith("&1 "));
        // Another chip's file: string 18, and the panel is empty again.
        const std::vector<uint8_t> other = BuildOpnFile("x", "QX48C10", data);
        const std::string bad = dir_.Write("other.opn", std::string(other.begin(), other.end()));
        plat::MessageRecorder box;
        EXPECT_FALSE(panel->model().Open(bad, false));
        EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0004: Invalid file format or failed to find driver !"});
        panel->Sync();
        EXPECT_EQ(Ctl<QComboBox>(*panel, 3004)->currentIndex(), 0);
        // A host's commands to the main window go to the panel while it is open: 512 opens an
        // option file, 516 saves under a name, 517 leaves.
        // A recent file opens again from the menu.
        ASSERT_TRUE(recentEntry());
        recentEntry()->trigger();
        EXPECT_EQ(Ctl<QComboBox>(*panel, 3019)->currentText(), "10");
        EXPECT_EQ(dlg_.remote.OnCopyData(512, good), 1);
        EXPECT_EQ(Ctl<QComboBox>(*panel, 3004)->currentText(), "TMR0_OV/2^5");
        const std::string copy = dir_ / "copy.opn";
        EXPECT_EQ(dlg_.remote.OnCopyData(516, copy), 1);
        OpnContent read;
        ASSERT_EQ(LoadOpnFile(copy, kPTimerOptionBytes, false, &read), 0);
        EXPECT_EQ(read.data, data);
        EXPECT_EQ(dlg_.remote.OnCopyData(517, {}), 1);
    });
    window_.RunPTimer(CPTimerPanelDlg::kActionOpen, good);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(dlg_.remote.subPanelCommands) << "the main window takes its commands again";
}

// The writer read back from the panel: the P-Timer it holds opens in a new panel with its options.
TEST(PTimerUpload, TheWriterGivesThePanelsDownloadBackToANewPanel) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    programming::ProgrammerStateBlock block;
    // The real device image builder, over the P-Timer of the other tests.
    CProgrammerApp app(bstest::FolderWithChip(
                           dir, "VQ114,7,0x0114,0x0001,0,0,0x8000,16,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A", ""),
                       plat::Settings(dir / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    CWriterMainDlg dlg(app, &block);
    dlg.autoConnect = 0;
    WriterMainWindow window(dlg);
    ASSERT_TRUE(window.Start());
    window.show();
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);
    window.Sync();
    // Upload is locked until the Setting menu unlocks it.
    QAction* unlock = window.Action(kCmdLockUpload);
    ASSERT_TRUE(unlock && unlock->isEnabled());
    unlock->trigger();
    ASSERT_EQ(dlg.lockUpload, 0);
    plat::MessageRecorder box;
    const std::string saved = dir / "read.opn";
    // The new panel may open before the first one's Upload has returned: it is looked for from the
    // start, among the panels opened after the upload began.
    QPointer<PTimerWindow> first;
    bool uploading = false, taken = false;
    auto* again = new QTimer(&window);
    QObject::connect(again, &QTimer::timeout, [&] {
        auto* panel = dynamic_cast<PTimerWindow*>(QApplication::activeModalWidget());
        if (!uploading || !panel || panel == first || taken || !panel->isVisible()) return;
        taken = true;
        EXPECT_EQ(Ctl<QComboBox>(*panel, 3004)->currentText(), "TMR0_OV/2^5");
        EXPECT_TRUE(panel->windowTitle().endsWith("  -  read.opn")) << panel->windowTitle().toStdString();
        EXPECT_TRUE(Ctl<QPushButton>(*panel, CPTimerPanelDlg::kCtlProgram)->isEnabled());
        QTest::mouseClick(Ctl<QPushButton>(*panel, 2), Qt::LeftButton);
    });
    again->start(50);
    QTimer::singleShot(0, [&] {
        first = OpenPanel();
        ASSERT_TRUE(first);
        // A failed step closes the panel, so that the test ends.
        struct Closer {
            QPointer<PTimerWindow>& panel;
            const bool& uploading;
            ~Closer() {
                if (!uploading && panel) static_cast<QDialog*>(panel.data())->reject();
            }
        } closer{first, uploading};
        QComboBox* pcr1 = Ctl<QComboBox>(*first, 3004);
        pcr1->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(pcr1, Qt::Key_Down);
        ASSERT_EQ(pcr1->currentText(), "TMR0_OV/2^5");
        first->Action(kCmdDownload)->trigger();
        ASSERT_EQ(dlg.processState, 1) << testing::PrintToString(box.texts());
        // Its save prompt and then the upload's question: saved as an option file.
        box.QueueAnswer(plat::IDNO);
        box.QueueAnswer(plat::IDYES);
        dlg.askSavePath = [&](const std::string& proposed) {
            EXPECT_EQ(plat::FileNameOf(proposed), "Untitle.opn");
            return saved;
        };
        QAction* upload = first->Action(kCmdUpload);
        ASSERT_TRUE(upload && upload->isEnabled());
        uploading = true;
        upload->trigger();
    });
    window.Action(kCmdPTimer)->trigger();
    BL_ASSERT_WAIT(taken, 20000);
    OpnContent read;
    ASSERT_EQ(LoadOpnFile(saved, kPTimerOptionBytes, false, &read), 0);
    EXPECT_EQ(read.data[7], 0x05);
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), (std::vector<std::string>{LoadString(64), LoadString(39)}));
    EXPECT_EQ(warned, 1u) << "the upload on the Plus writer";
}

}  // namespace
