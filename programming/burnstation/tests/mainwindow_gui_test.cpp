// The programmer's real main window, offscreen: its menu as Config.ini trims it, the writer found
// by the status poll, a chip chosen through the menu filling the tabs and the hex view, the exit.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "burnstation/codeeditwindow.h"
#include "burnstation/hovertip.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/lockedsum.h"
#include "burnstation/mainwindow.h"
#include "burnstation/optionreport.h"
#include "burnstation/settingswindows.h"
#include "burnstation/uiservices.h"
#include "controls/hexedit.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window.h"
#include "guihelpers.h"
#include "progfolder.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/qtwait.h"

namespace {

using namespace burnstation;

QStringList TopMenus(QMenuBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) out << a->text();
    return out;
}

QMenu* SubMenu(QWidget* top, const QString& key) { return top->findChild<QMenu*>("menu:" + key); }

// Answers the first file dialog shown while it is kept, once: `answer` reads from the dialog what
// the test checks and ends it.
class FirstFileDialog {
public:
    explicit FirstFileDialog(std::function<void(QFileDialog*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* files = qobject_cast<QFileDialog*>(w); files && files->isVisible() && !answered_) {
                    answered_ = true;
                    answer_(files);
                }
        });
        timer_.start();
    }
    void Stop() { timer_.stop(); }

private:
    std::function<void(QFileDialog*)> answer_;
    QTimer timer_;
    bool answered_ = false;
};

class MainWindowTest : public ::testing::Test {
protected:
    // Without a writer to find the status timer stays off (a poll for a missing writer takes its
    // time-outs).
    void Open(const std::string& config, bool poll = false) {
        app_ = std::make_unique<CProgrammerApp>(bstest::MakeProgramFolder(dir_, config, {}, ""),
                                                plat::Settings(dir_ / "registry.ini"));
        ASSERT_TRUE(app_->InitInstance());
        // The module gives the application the host's block: a host's command hears the texts.
        app_->block = &block_;
        dlg_ = std::make_unique<CWriterMainDlg>(*app_, &block_);
        dlg_->autoConnect = poll ? 1 : 0;
        window_ = std::make_unique<WriterMainWindow>(*dlg_);
    }
    // The same over a folder whose driver lists a chip of the test's own (a body line).
    void OpenWithChip(const std::string& body) {
        app_ = std::make_unique<CProgrammerApp>(bstest::FolderWithChip(dir_, body, ""), plat::Settings(dir_ / "registry.ini"));
        ASSERT_TRUE(app_->InitInstance());
        // The module gives the application the host's block: a host's command hears the texts.
        app_->block = &block_;
        dlg_ = std::make_unique<CWriterMainDlg>(*app_, &block_);
        dlg_->autoConnect = 1;
        window_ = std::make_unique<WriterMainWindow>(*dlg_);
    }
    // The window shown with the writer (one of QXVWRITER) found and QX48C10 chosen, its process
    // settings sent.
    void ShowWithChip(const plat::MessageRecorder& box) {
        Open(bstest::kFullConfig, true);
        ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
        window_->show();
        BL_ASSERT_WAIT(dlg_->writerInitialised == 1, 20000);
        // The window's menus follow the writer found on their next refresh.
        BL_ASSERT_WAIT(window_->Action(kCmdSelectIc)->isEnabled(), 5000);
        ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
        BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
    }
    // The same with the chip's image saved as a programming file and opened.
    void ShowWithFile(const plat::MessageRecorder& box) {
        ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
        const std::string file = dir_ / "p.mtp";
        ASSERT_TRUE(dlg_->SaveFile(file, false));
        ASSERT_TRUE(dlg_->LoadProgrammingFile(file));
        BL_ASSERT_WAIT(window_->Action(kCmdDownload)->isEnabled(), 5000);
    }
    // The same with the file downloaded to the writer.
    void ShowDownloaded(const plat::MessageRecorder& box) {
        ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
        window_->Action(kCmdDownload)->trigger();
        BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);
    }
    void TearDown() override {
        window_.reset();
        dlg_.reset();
    }
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    programming::ProgrammerStateBlock block_;
    std::unique_ptr<CProgrammerApp> app_;
    std::unique_ptr<CWriterMainDlg> dlg_;
    std::unique_ptr<WriterMainWindow> window_;
};

TEST_F(MainWindowTest, TheWriterFoundAndAChipChosenFillTheHexView) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    Open(bstest::kFullConfig, true);
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    EXPECT_EQ(window_->windowTitle(), "Corvane");
    EXPECT_EQ(TopMenus(window_->menuBar()), (QStringList{"&File", "&Language", "&Setting", "&Tool", "&Help"}));
    ASSERT_NE(window_->Action(kCmdSelectIc), nullptr);
    EXPECT_FALSE(window_->Action(kCmdSelectIc)->isEnabled());
    // The status timer's first tick finds the writer.
    BL_ASSERT_WAIT(dlg_->writerInitialised == 1, 10000);
    BL_ASSERT_WAIT(window_->Action(kCmdSelectIc)->isEnabled(), 5000);
    auto* label = window_->findChild<QLabel*>("ctl1217");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith("F/W: ")) << label->text().toStdString();
    auto* list = window_->findChild<QListWidget*>("ctl1020");
    BL_ASSERT_WAIT(bltest::Texts(list).contains("Connected to writer"), 5000);

    // Select IC and Process: "IC Select" without recent ICs takes the first of all.
    std::string chosen;
    QTimer::singleShot(0, [&] {
        QDialog* chooser = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CIcSelectDlg" && w->isVisible()) chooser = qobject_cast<QDialog*>(w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_FALSE(chooser->findChild<QWidget*>("ctl1261")->isEnabled()) << "no recent ICs yet";
        chosen = chooser->findChild<QComboBox*>("ctl1259")->currentText().toStdString();
        chooser->accept();
    });
    window_->Action(kCmdSelectIc)->trigger();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(dlg_->app.recentIc, chosen) << "the recent list starts with it";
    // The writer on line is sent the chip's process settings at once.
    BL_ASSERT_WAIT(dlg_->busy == 0, 10000);
    EXPECT_EQ(dlg_->processState, 1);
    QApplication::processEvents();
    EXPECT_EQ(window_->tabBar()->tabText(0), "Code");
    controls::CHexEdit* hex = window_->hexView();
    EXPECT_EQ(hex->Model().Data(), block_.codeBuffer);
    EXPECT_EQ(hex->Model().ByteLength(), block_.codeSize);
    EXPECT_EQ(hex->Model().AddressText(1), "00000008:");
    EXPECT_EQ(window_->findChild<QComboBox*>("ctl1033")->currentText().toStdString(), chosen);
    // A byte typed into the code changes the checksum.
    auto* sum = window_->findChild<QLineEdit*>("ctl1034");
    EXPECT_EQ(sum->text(), "0000H");
    hex->setFocus();
    QTest::keyClicks(hex, "12");
    QApplication::processEvents();
    EXPECT_NE(block_.codeBuffer[0] | block_.codeBuffer[1], 0);
    EXPECT_NE(sum->text(), "0000H");
    // Another tab shows its area.
    if (window_->tabBar()->count() > 1) {
        window_->tabBar()->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_EQ(hex->Model().Data(), block_.optionBuffer);
    }
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    // Exit closes the window.
    window_->Action(kCmdExit)->trigger();
    EXPECT_FALSE(window_->isVisible());
}

// A console program's remote commands, sent to the shown window as another process sends them:
// each one runs to its end while the window's status poll and the sequencer's texts go on.
// A screen shorter than the left column (the test screen's 600 rows): the window fits it, the
// column scrolls, and the progress bar at the bottom shows.
TEST_F(MainWindowTest, TheWindowFitsAShortScreen) {
    Open(bstest::kFullConfig);
    window_->show();
    const QRect screen = window_->screen()->availableGeometry();
    ASSERT_LT(screen.height(), 818) << "a screen shorter than the window's column";
    EXPECT_LE(window_->height(), screen.height());
    auto* bar = window_->findChild<QProgressBar*>("ctl" + QString::number(kCtlProgress));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->mapTo(window_.get(), QPoint(0, bar->height())).y(), window_->height());
}

TEST_F(MainWindowTest, RemoteCommandsDownloadProgramAndVerifyInTheWindow) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    Open(bstest::kFullConfig, true);
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    BL_ASSERT_WAIT(dlg_->writerInitialised == 1, 10000);
    ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
    const std::string file = dir_ / "p.mtp";
    ASSERT_TRUE(dlg_->SaveFile(file, false));
    const plat::Hwnd target = app_->mainWindow;
    ASSERT_NE(target, 0u);
    const struct {
        uint32_t command;
        std::string text;
        uint32_t result;
    } steps[] = {{512, file, 1}, {513, "", 1}, {520, "", 1}, {521, "", 1}, {518, "nothing", 0},
                 {600, "", 1}};  // a command the window does not know is answered 1 all the same
    for (const auto& s : steps) {
        std::atomic<bool> done{false};
        uint32_t result = 99;
        bool delivered = false;
        const auto start = std::chrono::steady_clock::now();
        std::thread sender([&] {
            result = plat::SendCopyData(target, 0, s.command, s.text + '\0', &delivered, 60000);
            done = true;
        });
        BL_ASSERT_WAIT(done, 60000);
        sender.join();
        EXPECT_TRUE(delivered) << s.command;
        EXPECT_EQ(result, s.result) << s.command;
        // Seconds, not the time-outs of texts that cannot be taken.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << s.command;
        EXPECT_EQ(block_.runMode, 0);
    }
    BL_ASSERT_WAIT(bltest::Texts(window_->findChild<QListWidget*>("ctl1020")).contains("Verifying ......"), 5000);
    EXPECT_EQ(dlg_->processState, 1);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A slowed writer: the bar moves through Download (the menu), Program and Verify (the buttons),
// and stands at 0 again once each is over.
TEST_F(MainWindowTest, TheBarMovesThroughDownloadProgramAndVerify) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    bltest::ScopedEnv slow("QXVWRITER_SLOW", "5");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    // The OTP chip answers its identity, so Program checks it: against the chip the worker has
    // just identified, not a field the window has not yet redrawn.
    auto* checkId = window_->findChild<QAbstractButton*>("ctl1008");
    ASSERT_NE(checkId, nullptr);
    window_->Sync();
    EXPECT_TRUE(checkId->isChecked());
    auto* bar = window_->findChild<QProgressBar*>("ctl1015");
    ASSERT_NE(bar, nullptr);
    QAction* download = window_->Action(kCmdDownload);
    auto* program = window_->findChild<QPushButton*>("ctl1002");
    auto* verify = window_->findChild<QPushButton*>("ctl1003");
    ASSERT_TRUE(download && program && verify);
    // Each step starts once its command is offered: the window enables it as the step before ends.
    const struct {
        const char* name;
        std::function<bool()> offered;
        std::function<void()> start;
    } steps[] = {
        {"Download", [&] { return download->isEnabled(); }, [&] { download->trigger(); }},
        {"Program", [&] { return program->isEnabled(); }, [&] { program->click(); }},
        {"Verify", [&] { return verify->isEnabled(); }, [&] { verify->click(); }},
    };
    // Every value the bar takes counts, however briefly it shows (a loaded machine polls seldom).
    int most = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&most](int v) { most = std::max(most, v); });
    for (const auto& [name, offered, start] : steps) {
        BL_ASSERT_WAIT(offered(), 5000) << name;
        most = 0;
        start();
        BL_ASSERT_WAIT(dlg_->busy == 0, 60000);
        EXPECT_GT(most, 0) << "the bar during " << name << testing::PrintToString(dlg_->messages);
        EXPECT_EQ(bar->maximum(), 100) << name;
        BL_ASSERT_WAIT_EQ(bar->value(), 0, 5000);
    }
    EXPECT_EQ(dlg_->processState, 1);
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 2u) << "the download and Program on the Plus writer";
}

// The panel's boxes and scope buttons are the model's choices by name: a click sets the choice, and
// a choice the model makes shows on its control.
TEST_F(MainWindowTest, ThePanelsBoxesAreTheModelsChoices) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowDownloaded(box));
    // The panel offers its controls again as the window takes in the download's end.
    auto* codeScope = window_->findChild<QAbstractButton*>("ctl1201");
    ASSERT_NE(codeScope, nullptr);
    BL_ASSERT_WAIT(codeScope->isEnabled(), 5000);
    window_->Sync();
    PanelChoices& choices = dlg_->choices;
    const struct {
        const char* control;
        bool PanelChoices::*choice;
    } boxes[] = {{"ctl1276", &PanelChoices::autoUpload}, {"ctl1008", &PanelChoices::checkId},
                 {"ctl1486", &PanelChoices::bootloader}};
    for (const auto& b : boxes) {
        auto* control = window_->findChild<QAbstractButton*>(b.control);
        ASSERT_NE(control, nullptr) << b.control;
        choices.*b.choice = false;
        window_->Sync();
        EXPECT_FALSE(control->isChecked()) << b.control;
        choices.*b.choice = true;
        window_->Sync();
        EXPECT_TRUE(control->isChecked()) << b.control;
        if (!control->isEnabled()) continue;
        control->click();
        EXPECT_FALSE(choices.*b.choice) << b.control;
    }
    const std::pair<const char*, int> scopes[] = {{"ctl1201", kScopeProgram}, {"ctl1202", kScopeProgramOption}};
    for (const auto& [control, scope] : scopes) {
        auto* radio = window_->findChild<QAbstractButton*>(control);
        ASSERT_NE(radio, nullptr) << control;
        // A click downloads again: the next waits for it.
        BL_ASSERT_WAIT(dlg_->busy == 0 && radio->isEnabled(), 20000) << control;
        radio->click();
        EXPECT_EQ(choices.scope, scope) << control;
        EXPECT_TRUE(radio->isChecked()) << control;
    }
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 2u) << "the downloads of the two scopes clicked";
}

// Read with "Auto Upload After Read" ticked, from its button: while the window asks whether to
// save what it read back, it shows the checksum and verify code of that code (the file's), not
// those of an empty image; answered No, it keeps them.
TEST_F(MainWindowTest, ReadWithAutoUploadShowsTheSumsOfTheCodeReadBack) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    {
        plat::MessageRecorder box;
        ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
        ASSERT_EQ(dlg_->LoadIc("QX48R30", false), 1);
        BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
        for (uint32_t i = 0; i < 0x20; ++i) dlg_->image.area(Area::Program)[i] = uint8_t(i * 7 + 1);
        const std::string file = dir_ / "p.otp";
        ASSERT_TRUE(dlg_->SaveFile(file, false));
        ASSERT_TRUE(dlg_->LoadProgrammingFile(file));
        // The file in the writer: what its Read then uploads.
        BL_ASSERT_WAIT(window_->Action(kCmdDownload)->isEnabled(), 5000);
        window_->Action(kCmdDownload)->trigger();
        BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);
        size_t warned = 0;
        EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
        EXPECT_EQ(warned, 1u) << "the download";
    }
    auto* sum = window_->findChild<QLineEdit*>("ctl1034");
    auto* verify = window_->findChild<QLineEdit*>("ctl1036");
    auto* read = window_->findChild<QPushButton*>("ctl1021");
    auto* autoUpload = window_->findChild<QAbstractButton*>("ctl1276");
    ASSERT_TRUE(sum && verify && read && autoUpload);
    BL_ASSERT_WAIT(read->isEnabled() && !sum->text().isEmpty(), 5000);
    const QString checksum = sum->text(), code = verify->text();
    ASSERT_NE(checksum, "0000H");
    if (!autoUpload->isChecked()) autoUpload->click();
    ASSERT_TRUE(dlg_->choices.autoUpload);
    // The question, answered No once the window has shown what it read (through the window's own
    // message routine, not the log of a scripted run; a Yes never opens the file dialog).
    bltest::ScopedEnv boxes("QXMSGBOX", "");
    dlg_->askSavePath = [](const std::string&) { return std::string(); };
    std::vector<std::string> asked;
    QString shownSum, shownCode;
    plat::SetGuiSink([&](const plat::MessageRequest& r) {
        asked.emplace_back(r.text);
        (void)QTest::qWaitFor([&] { return sum->text() == checksum; }, 3000);
        shownSum = sum->text();
        shownCode = verify->text();
        return plat::IDNO;
    });
    read->click();
    BL_ASSERT_WAIT(!asked.empty(), 20000);
    BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->app.currentFile.find('*') != std::string::npos, 20000);
    plat::SetGuiSink({});
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(asked, &warned), std::vector<std::string>{"Do you wish to save the uploaded data as file ?"});
    EXPECT_EQ(warned, 1u) << "the upload on the Plus writer";
    EXPECT_EQ(shownSum.toStdString(), checksum.toStdString());
    EXPECT_EQ(shownCode.toStdString(), code.toStdString());
    window_->Sync();
    EXPECT_EQ(sum->text().toStdString(), checksum.toStdString()) << testing::PrintToString(dlg_->messages);
    EXPECT_EQ(verify->text().toStdString(), code.toStdString());
}

// Upload from the menu that the writer fails at its first read (run with the status texts off)
// says why in the window's list, as the console does.
TEST_F(MainWindowTest, AFailedUploadNamesTheWritersCauseInTheList) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    window_->Action(kCmdDownload)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->busy == 0; }, 20000));
    // Upload is offered once Lock Upload is off.
    QAction* lock = window_->Action(kCmdLockUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock->isEnabled(); }, 5000));
    if (lock->isChecked()) lock->trigger();
    // The changed setting goes to the writer first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->busy == 0; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->Action(kCmdUpload)->isEnabled(); }, 5000));
    auto* list = window_->findChild<QListWidget*>("ctl1020");
    ASSERT_NE(list, nullptr);
    for (const auto& [fault, text] : {std::pair<const char*, const char*>{"checksum", "Upload failed: Data Checksum Error !"},
                                      {"busy", "Upload failed: Writer is Busy !"}}) {
        SCOPED_TRACE(fault);
        bltest::ScopedEnv failing("QXVWRITER_FAULT", fault);
        // Chosen once it is offered again after the run before, as from the menu.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->Action(kCmdUpload)->isEnabled(); }, 5000));
        window_->Action(kCmdUpload)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bltest::Texts(list).contains(text); }, 20000))
            << bltest::Texts(list).join("|").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg_->busy == 0; }, 20000));
    }
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 4u) << "the two downloads and the two uploads";
}

// A writer setting chosen from the Setting menu goes to the writer at once: each of them runs the
// download as File > Download does; LCM > Default marks itself and Simple no more.
TEST_F(MainWindowTest, ASettingChosenFromTheMenuIsDownloadedAtOnce) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowDownloaded(box));
    dlg_->displayFlags = 0x1E;  // as the Simple display leaves it
    dlg_->UpdateMenuState();
    window_->Sync();
    ASSERT_NE(window_->Action(kCmdLcmSimple), nullptr);
    EXPECT_TRUE(window_->Action(kCmdLcmSimple)->isChecked());
    // (The virtual writer is a Plus model, which has no buzzer.)
    for (int command : {int(kCmdLockUpload), int(kCmdVddOff), int(kCmdLcmDefault)}) {
        SCOPED_TRACE(command);
        QAction* action = window_->Action(command);
        ASSERT_NE(action, nullptr);
        BL_ASSERT_WAIT(action->isEnabled() && dlg_->busy == 0, 20000);
        dlg_->processDownloaded = 0;
        action->trigger();
        BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);
    }
    EXPECT_EQ(dlg_->lockUpload, 0);
    EXPECT_EQ(dlg_->vddDetection, 0);
    EXPECT_EQ(dlg_->displayFlags, 0x1F);
    EXPECT_TRUE(window_->Action(kCmdLcmDefault)->isChecked());
    EXPECT_FALSE(window_->Action(kCmdLcmSimple)->isChecked());
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 4u) << "the download and those of the three settings";
}

// An upload keeps the smart-programming setting the writer held as the programmer's operation
// file, from which Smart Programming Setting then starts; the saved file is the writer's image.
TEST_F(MainWindowTest, AnUploadKeepsTheWritersSmartProgrammingSetting) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowDownloaded(box));
    QAction* lock = window_->Action(kCmdLockUpload);
    BL_ASSERT_WAIT(lock->isEnabled(), 5000);
    if (lock->isChecked()) lock->trigger();
    // The changed setting goes to the writer first.
    BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
    BL_ASSERT_WAIT(window_->Action(kCmdUpload)->isEnabled(), 5000);
    ASSERT_TRUE(plat::MakeDirectories(dir_ / "read back"));
    const std::string saved = dir_ / "read back/up.mtp";
    dlg_->askSavePath = [&](const std::string&) { return saved; };
    box.QueueAnswer(plat::IDYES);
    window_->Action(kCmdUpload)->trigger();
    BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->app.currentFile == saved, 20000);
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{"Do you wish to save the uploaded data as file ?"});
    EXPECT_EQ(warned, 3u) << "the two downloads and the upload";
    const std::optional<std::string> spc = plat::ReadFileBytes(dlg_->operationFile);
    ASSERT_TRUE(spc && spc->size() > 21 + 98) << dlg_->operationFile;
    EXPECT_EQ(spc->substr(0, 4), "V1.0");
    EXPECT_EQ(std::string(spc->c_str() + 5), "QX48C10");
    // The download's setting: Blank Check, Program and Verify.
    EXPECT_EQ(uint8_t((*spc)[21 + 2]) & 0x0E, 0x0E);
    EXPECT_EQ(plat::ReadFileBytes(saved), plat::ReadFileBytes(dir_ / "p.mtp")) << "the file comes back as it was";
}

// Another program (the IDE's build) rewrote the open file while the window was in the background:
// becoming active asks once; No keeps the image in the window, Yes reloads the file, keeps the
// low-voltage choice and downloads it to the writer on line.
TEST_F(MainWindowTest, AFileChangedOnDiskIsOfferedForReloadOnceTheWindowIsActive) {
    namespace fs = std::filesystem;
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    const std::string file = dir_ / "p.mtp", built = dir_ / "built.mtp";
    ASSERT_TRUE(dlg_->SaveFile(file, false));
    block_.codeBuffer[0] = 0x5A;
    ASSERT_TRUE(dlg_->SaveFile(built, false));
    ASSERT_TRUE(dlg_->LoadProgrammingFile(file));
    ASSERT_EQ(block_.codeBuffer[0], 0);
    auto activate = [&] {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(window_.get(), &e);
        QApplication::processEvents();
    };
    auto rebuild = [&](int seconds) {
        fs::copy_file(built, file, fs::copy_options::overwrite_existing);
        fs::last_write_time(file, fs::last_write_time(built) + std::chrono::seconds(seconds));
    };
    activate();
    EXPECT_EQ(box.count(), 0u) << "an unchanged file asks nothing: " << testing::PrintToString(box.texts());

    rebuild(10);
    box.QueueAnswer(plat::IDNO);
    activate();
    ASSERT_EQ(box.count(), 1u) << testing::PrintToString(box.texts());
    const auto asked = box.messages()[0];
    EXPECT_EQ(asked.text, file + "\r\n\r\nThis file has been modified by another program.\nDo you want to reload it?");
    EXPECT_EQ(asked.caption, "Reload");
    EXPECT_EQ(asked.flags, plat::MB_YESNO | plat::MB_ICONINFORMATION);
    EXPECT_EQ(block_.codeBuffer[0], 0) << "No keeps the image";
    EXPECT_FALSE(dlg_->reloadCheckRunning());
    activate();
    EXPECT_EQ(box.count(), 1u) << "one question per change";

    rebuild(20);
    box.Clear();
    dlg_->lowVoltage = 1;
    dlg_->processDownloaded = 0;
    box.QueueAnswer(plat::IDYES);
    activate();
    ASSERT_EQ(box.count(), 1u) << testing::PrintToString(box.texts());
    EXPECT_EQ(block_.codeBuffer[0], 0x5A) << "Yes reloads the file";
    EXPECT_EQ(dlg_->lowVoltage, 1);
    // The download runs; the window asks nothing while it does.
    activate();
    BL_ASSERT_WAIT(!dlg_->reloadCheckRunning() && dlg_->busy == 0, 20000);
    EXPECT_EQ(dlg_->processDownloaded, 1);
    activate();
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned).size(), 1u) << testing::PrintToString(box.texts());
    EXPECT_EQ(warned, 1u) << "the download";
}

TEST_F(MainWindowTest, ARecentFileOpensFromTheFileMenuAndOneGoneLeavesTheList) {
    plat::MessageRecorder box;
    Open(bstest::kFullConfig, true);
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
    BL_ASSERT_WAIT(dlg_->busy == 0, 10000);
    const std::string file = dir_ / "r.mtp", gone = dir_ / "gone.mtp";
    block_.codeBuffer[0] = 0x3C;
    ASSERT_TRUE(dlg_->SaveFile(file, false));
    ASSERT_TRUE(dlg_->SaveFile(gone, false));
    std::filesystem::remove(gone);
    block_.codeBuffer[0] = 0;
    dlg_->app.AddRecentFile(file);
    dlg_->app.AddRecentFile(gone);
    box.Clear();
    // The second entry: the file itself, its image in the window.
    window_->OnCommand(kFirstRecentCommand + 1);
    EXPECT_EQ(dlg_->app.currentFile, file) << testing::PrintToString(box.texts());
    EXPECT_EQ(block_.codeBuffer[0], 0x3C);
    EXPECT_EQ(dlg_->app.recentFiles(), (std::vector<std::string>{file, gone})) << "an opened file goes first";
    // A file no longer there is reported and leaves the list.
    window_->OnCommand(kFirstRecentCommand + 1);
    EXPECT_EQ(box.count(), 1u) << testing::PrintToString(box.texts());
    EXPECT_EQ(dlg_->app.recentFiles(), std::vector<std::string>{file});
    EXPECT_EQ(dlg_->app.currentFile, file);
}

TEST_F(MainWindowTest, TheRecentFilesAreNumberedInOrderAndEachOpensItsOwn) {
    plat::MessageRecorder box;
    const std::string a = dir_ / "a.mtp", b = dir_ / "b.mtp", c = dir_ / "c.mtp";
    {
        // The profile's list is in the menu from the start, before the New popup goes.
        plat::Settings store(dir_ / "registry.ini");
        store.SetString("Software\\Varnel\\Corvane\\burnstation\\Recent File List", "File1", a);
        store.SetString("Software\\Varnel\\Corvane\\burnstation\\Recent File List", "File2", b);
    }
    Open(bstest::kFullConfig, true);
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    ASSERT_EQ(dlg_->app.recentFiles(), (std::vector<std::string>{a, b}));
    ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
    BL_ASSERT_WAIT(dlg_->busy == 0, 10000);
    for (const std::string& f : {a, b, c}) {
        block_.codeBuffer[0] = uint8_t(f[f.size() - 5]);
        ASSERT_TRUE(dlg_->SaveFile(f, false));
        dlg_->app.AddRecentFile(f);
    }
    block_.codeBuffer[0] = 0;
    // The File menu as the window shows it now (a new shape makes the menu bar anew).
    auto fileMenu = [&] {
        window_->Sync();
        return window_->menuBar()->actions().front()->menu();
    };
    auto entries = [&] {
        std::vector<std::string> out;
        for (QAction* e : fileMenu()->actions())
            if (e->text().startsWith('&') && e->text().size() > 1 && e->text()[1].isDigit())
                out.push_back(e->text().toStdString());
        return out;
    };
    auto entry = [&](int k) -> QAction* {
        for (QAction* e : fileMenu()->actions())
            if (e->text().startsWith(QStringLiteral("&%1 ").arg(k))) return e;
        return nullptr;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"&1 " + c, "&2 " + b, "&3 " + a}));
    // Each entry opens its own file, which then heads the list.
    const struct {
        int k;
        std::string opens;
        std::vector<std::string> after;
    } cases[] = {
        {3, a, {"&1 " + a, "&2 " + c, "&3 " + b}},
        {3, b, {"&1 " + b, "&2 " + a, "&3 " + c}},
        {2, a, {"&1 " + a, "&2 " + b, "&3 " + c}},
        {1, a, {"&1 " + a, "&2 " + b, "&3 " + c}},
    };
    for (const auto& t : cases) {
        QAction* e = entry(t.k);
        ASSERT_TRUE(e) << t.k;
        // The file already open asks first; OK opens it again.
        const bool again = t.opens == dlg_->app.currentFile;
        if (again) box.QueueAnswer(plat::IDOK);
        e->trigger();
        EXPECT_EQ(dlg_->app.currentFile, t.opens) << testing::PrintToString(box.texts());
        EXPECT_EQ(block_.codeBuffer[0], uint8_t(t.opens[t.opens.size() - 5]));
        EXPECT_EQ(entries(), t.after) << t.k;
        EXPECT_EQ(box.count(), again ? 1u : 0u) << testing::PrintToString(box.texts());
        box.Clear();
    }
}

TEST_F(MainWindowTest, ConfigIniTrimsTheMenus) {
    plat::MessageRecorder box;
    Open("[BasicSetting]\nSW_NAME=Corvane\n[Main_Menu]\n&File=1\n&Tool=0\n[Setting]\nLCM=0\n[File]\nUpload=0\n");
    ASSERT_TRUE(window_->Start());
    EXPECT_EQ(TopMenus(window_->menuBar()), (QStringList{"&File", "&Language", "&Setting", "&Help"}));
    QMenu* setting = SubMenu(window_->menuBar(), "&Setting");
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(SubMenu(setting, "LCM"), nullptr);
    EXPECT_NE(SubMenu(setting, "Security Mode"), nullptr);
    EXPECT_EQ(window_->Action(kCmdUpload), nullptr);
    EXPECT_NE(window_->Action(kCmdDownload), nullptr);
    // Choosing a speed or the lock-upload item changes the marks.
    ASSERT_NE(window_->Action(kCmdLockUpload), nullptr);
    EXPECT_TRUE(window_->Action(kCmdLockUpload)->isChecked());
    window_->OnCommand(kCmdLockUpload);
    EXPECT_FALSE(window_->Action(kCmdLockUpload)->isChecked());
    EXPECT_EQ(box.count(), 0u);
}

TEST_F(MainWindowTest, HiddenKeysAndTips) {
    plat::MessageRecorder box;
    Open(bstest::kFullConfig);
    ASSERT_TRUE(window_->Start());
    // The window's shortcut for the key, run as the key would run it.
    QShortcut* f1 = nullptr;
    for (QShortcut* sc : window_->findChildren<QShortcut*>())
        if (sc->key() == QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F1)) f1 = sc;
    ASSERT_NE(f1, nullptr);
    emit f1->activated();
    window_->Sync();
    auto* list = window_->findChild<QListWidget*>("ctl1020");
    EXPECT_TRUE(bltest::Texts(list).contains(
        "This function has been moved to the background, please use \"Shift + Ctrl + Alt + T\"!"));
    // The control's help text is the balloon's.
    ASSERT_NE(window_->hoverTip(), nullptr);
    EXPECT_EQ(window_->hoverTip()->TextOf(window_->findChild<QWidget*>("ctl1001")), "Check if IC is blank");
    EXPECT_EQ(box.count(), 0u);
}

// Help > Supported MCU List is gray, with a tip that says why, until the list is in the Manual
// folder of the programmer.
TEST_F(MainWindowTest, TheSupportedChipListIsOfferedWhenThereIsOne) {
    plat::MessageRecorder box;
    Open(bstest::kFullConfig);
    ASSERT_TRUE(window_->Start());
    QAction* list = window_->Action(kCmdSupportedChips);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->toolTip(), "The supported MCU list is not installed in the Manual folder.");
    plat::MakeDirectories(app_->programFolder() + "/Manual");
    ASSERT_TRUE(plat::WriteFileAtomic(app_->programFolder() + "/Manual/SupportedMCUList.pdf", "%PDF-1.4\n"));
    dlg_->UpdateMenuState();
    window_->Sync();
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->toolTip(), list->text());
    EXPECT_EQ(box.count(), 0u);
}

TEST(ProgrammerWidgets, HexValueEditAndTranslatedBoxButtons) {
    CHexValueEdit edit;
    edit.SetMaxChars(3);
    QTest::keyClicks(&edit, "1g2az");
    EXPECT_EQ(edit.text(), "12a");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "12");

    // The programmer's box shows the captions of the language in force.
    bltest::TempDir dir;
    bltest::ScopedEnv log("QXMSGBOX", nullptr);
    dir.Write("prog/languages/Deutsch.lang", "[Deutsch.lang]\nS_YES=Ja\nS_NO=Nein\n");
    CProgrammerApp app(dir / "prog", plat::Settings(dir / "registry.ini"));
    app.language = "Deutsch.lang";
    InstallProgrammerMessageBox();
    QStringList captions;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w)) {
                for (QAbstractButton* button : b->buttons()) captions << button->text();
                for (QAbstractButton* button : b->buttons())
                    if (button->text() == "Nein") button->click();
            }
    });
    EXPECT_EQ(HookedMessageBox(app, "Weiter?", "Frage", plat::MB_YESNO), plat::IDNO);
    plat::SetGuiSink({});
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"Ja", "Nein"}));
}

// The title names the opened file; an edit marks it with "*" and offers Save and Save As, which
// are grayed while the image is as its file holds it; the save clears the mark.
TEST_F(MainWindowTest, AnEditMarksTheTitleAndOffersTheSave) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    QApplication::processEvents();
    EXPECT_EQ(window_->windowTitle(), "Corvane  -  p.mtp");
    EXPECT_FALSE(window_->Action(kCmdSave)->isEnabled());
    EXPECT_FALSE(window_->Action(kCmdSaveAs)->isEnabled());
    EXPECT_TRUE(window_->Action(kCmdExportHex)->isEnabled());
    controls::CHexEdit* hex = window_->hexView();
    hex->setFocus();
    QTest::keyClicks(hex, "7");
    QApplication::processEvents();
    EXPECT_EQ(window_->windowTitle(), "Corvane  -  p.mtp*");
    EXPECT_TRUE(window_->Action(kCmdSave)->isEnabled());
    EXPECT_TRUE(window_->Action(kCmdSaveAs)->isEnabled());
    window_->Action(kCmdSave)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window_->windowTitle(), "Corvane  -  p.mtp");
    EXPECT_FALSE(window_->Action(kCmdSave)->isEnabled());
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    ASSERT_TRUE(dlg_->LoadProgrammingFile(dir_ / "p.mtp"));
    EXPECT_NE(block_.codeBuffer[0] | block_.codeBuffer[1], 0) << "the typed digit was saved";
}

// A changed image asks to be saved before another file replaces it: from a recent entry No keeps
// it, from Open No lets it go; Yes saves it first. The file already open asks to be opened again.
TEST_F(MainWindowTest, AChangedImageAsksToBeSavedBeforeAnotherFileOpens) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    const std::string first = dir_ / "p.mtp", other = dir_ / "other one.mtp";
    ASSERT_TRUE(dlg_->SaveFile(other, false));
    dlg_->app.AddRecentFile(other);
    ASSERT_TRUE(dlg_->LoadProgrammingFile(first));
    auto recentIndex = [&](const std::string& path) {
        const std::vector<std::string> r = dlg_->app.recentFiles();
        return int(std::find(r.begin(), r.end(), path) - r.begin());
    };
    auto type = [&] {
        QApplication::processEvents();
        window_->Sync();
        controls::CHexEdit* hex = window_->hexView();
        hex->setFocus();
        QTest::keyClicks(hex, "7");
        QApplication::processEvents();
        ASSERT_TRUE(dlg_->modified);
    };
    const auto firstBytes = plat::ReadFileBytes(first), otherBytes = plat::ReadFileBytes(other);
    ASSERT_NO_FATAL_FAILURE(type());
    box.Clear();
    box.QueueAnswer(plat::IDNO);
    window_->OnCommand(kFirstRecentCommand + recentIndex(other));
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.messages()[0].text, first + " has been changed. Do you want to save it?");
    EXPECT_EQ(box.messages()[0].caption, "Confirm");
    EXPECT_EQ(dlg_->app.currentFile, first) << "No keeps the changed image";
    EXPECT_TRUE(dlg_->modified);

    // File > Open: No lets the change go and the chosen file opens.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* files = qobject_cast<QFileDialog*>(w); files && files->isVisible()) {
                files->selectFile(QString::fromStdString(other));
                static_cast<QDialog*>(files)->accept();
            }
    });
    watch.start();
    box.Clear();
    box.QueueAnswer(plat::IDNO);
    window_->Action(kCmdOpen)->trigger();
    watch.stop();
    EXPECT_EQ(box.count(), 1u) << testing::PrintToString(box.texts());
    EXPECT_EQ(dlg_->app.currentFile, other);
    EXPECT_EQ(plat::ReadFileBytes(first), firstBytes) << "No saves nothing";

    // Yes saves the change before the next file opens.
    ASSERT_NO_FATAL_FAILURE(type());
    box.Clear();
    box.QueueAnswer(plat::IDYES);
    window_->OnCommand(kFirstRecentCommand + recentIndex(first));
    EXPECT_EQ(dlg_->app.currentFile, first) << testing::PrintToString(box.texts());
    EXPECT_NE(plat::ReadFileBytes(other), otherBytes) << "the change was saved";

    // Unchanged, the open file itself: Cancel leaves it as it is.
    box.Clear();
    box.QueueAnswer(plat::IDCANCEL);
    window_->OnCommand(kFirstRecentCommand + recentIndex(first));
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.messages()[0].text, "This file is open already. Open it again?");
    EXPECT_EQ(box.messages()[0].caption, "Warning");
    EXPECT_EQ(dlg_->app.currentFile, first);
}

// File > Open and File > Open and Download ask with the "Open File" dialog, the kind of the last
// file opened listed first, and so does the RFID window's Open (command 0 here); Cancel opens
// nothing.
TEST_F(MainWindowTest, TheOpenCommandsAskWithTheOpenFileDialog) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    const std::string before = dlg_->app.currentFile;
    dlg_->app.previousFileType = 7;
    for (int command : {int(kCmdOpen), int(kCmdOpenAndDownload), 0}) {
        SCOPED_TRACE(command);
        if (command) {
            BL_ASSERT_WAIT(window_->Action(command)->isEnabled(), 5000);
        }
        QString title, first;
        FirstFileDialog watch([&](QFileDialog* files) {
            title = files->windowTitle();
            first = files->nameFilters().value(0);
            static_cast<QDialog*>(files)->reject();
        });
        if (command)
            window_->Action(command)->trigger();
        else
            EXPECT_EQ(window_->ChooseProgrammingFile(), "");
        watch.Stop();
        EXPECT_EQ(title, "Open File");
        EXPECT_EQ(first, "PND Files(*.pnd)");
        EXPECT_EQ(dlg_->app.currentFile, before);
    }
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A chosen chip's image has no file yet: Save asks where it goes, the chip's name proposed, and
// never writes it into the working folder; Cancel saves nothing and keeps the change.
TEST_F(MainWindowTest, SavingAChosenChipsImageAsksWhereItGoes) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    const std::filesystem::path work = dir_ / "work folder";
    std::filesystem::create_directories(work);
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{std::filesystem::current_path()};
    std::filesystem::current_path(work);
    const std::string chipFile = dlg_->app.currentFile;
    ASSERT_EQ(chipFile.find('/'), std::string::npos) << chipFile;
    window_->Sync();
    controls::CHexEdit* hex = window_->hexView();
    hex->setFocus();
    QTest::keyClicks(hex, "7");
    QApplication::processEvents();
    ASSERT_TRUE(dlg_->modified);

    const std::string chosen = dir_ / "my chip";
    QString proposed;
    bool accept = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* files = qobject_cast<QFileDialog*>(w); files && files->isVisible()) {
                proposed = files->selectedFiles().value(0);
                if (accept) {
                    files->selectFile(QString::fromStdString(chosen));
                    static_cast<QDialog*>(files)->accept();
                } else {
                    static_cast<QDialog*>(files)->reject();
                }
            }
    });
    watch.start();
    box.Clear();
    window_->Action(kCmdSave)->trigger();
    EXPECT_TRUE(proposed.endsWith(QString::fromStdString(chipFile))) << proposed.toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(work)) << "Cancel writes nothing";
    EXPECT_EQ(dlg_->app.currentFile, chipFile);
    EXPECT_TRUE(dlg_->modified);

    accept = true;
    proposed.clear();
    window_->Action(kCmdSave)->trigger();
    watch.stop();
    EXPECT_FALSE(proposed.isEmpty()) << "asked again";
    const std::string saved = chosen + plat::ToLowerAscii(plat::ExtensionOf(chipFile));
    EXPECT_TRUE(plat::FileExists(saved));
    EXPECT_EQ(dlg_->app.currentFile, saved);
    EXPECT_FALSE(dlg_->modified);
    EXPECT_TRUE(std::filesystem::is_empty(work));
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    // With its file, Save writes there without asking.
    QTest::keyClicks(hex, "5");
    QApplication::processEvents();
    proposed.clear();
    watch.start();
    window_->Action(kCmdSave)->trigger();
    watch.stop();
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_FALSE(dlg_->modified);
}

// In Security Mode a file opened with File > Open goes on to the Smart Programming Setting (its
// security form), as a recent file does; outside it nothing follows the open.
TEST_F(MainWindowTest, FileOpenInSecurityModeGoesOnToTheSmartProgrammingSetting) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    // A chip whose driver line is new enough for the security mode (ROM width 14).
    ASSERT_NO_FATAL_FAILURE(
        OpenWithChip("QX48D10,0,0x0484,0x0001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,14,0,0,0,0,0,0,0,A"));
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    BL_ASSERT_WAIT(dlg_->writerInitialised == 1, 20000);
    BL_ASSERT_WAIT(window_->Action(kCmdSelectIc)->isEnabled(), 5000);
    ASSERT_EQ(dlg_->LoadIc("QX48D10", false), 1) << testing::PrintToString(box.texts());
    BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
    // A file downloaded, so that the writer holds a process and the setting may be made.
    const std::string file = dir_ / "a file/p.mtp", other = dir_ / "a file/q.mtp";
    std::filesystem::create_directories(dir_ / "a file");
    ASSERT_TRUE(dlg_->SaveFile(other, false));
    ASSERT_TRUE(dlg_->SaveFile(file, false));
    ASSERT_TRUE(dlg_->LoadProgrammingFile(file));
    BL_ASSERT_WAIT(window_->Action(kCmdDownload)->isEnabled(), 5000);
    window_->Action(kCmdDownload)->trigger();
    BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);
    dlg_->securityDeviceCodes = {dlg_->body()->deviceCode};
    // The LCD data that a chip loaded in security mode sends first is built on a chip the folder has.
    dlg_->lcdReferenceChip = "QX48C10";

    std::string toOpen;
    int shown = 0;
    bool securityForm = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* files = qobject_cast<QFileDialog*>(w)) {
                files->selectFile(QString::fromStdString(toOpen));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* smart = qobject_cast<QDialog*>(w); smart && smart->objectName() == "CLotwiseDlg") {
                ++shown;
                securityForm = smart->findChild<QWidget*>("ctl1463") != nullptr;
                smart->reject();
            }
        }
    });
    watch.start();
    for (const bool security : {true, false}) {
        SCOPED_TRACE(security);
        dlg_->securityMode = security;
        toOpen = security ? other : file;
        shown = 0;
        securityForm = false;
        box.Clear();
        BL_ASSERT_WAIT(window_->Action(kCmdOpen)->isEnabled(), 5000);
        window_->Action(kCmdOpen)->trigger();
        EXPECT_EQ(dlg_->app.currentFile, toOpen) << testing::PrintToString(box.texts());
        QTest::qWait(300);
        BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
        EXPECT_EQ(shown, security ? 1 : 0) << testing::PrintToString(box.texts());
        EXPECT_EQ(securityForm, security);
    }
    watch.stop();
    dlg_->securityMode = false;
}

// After a read of a locked IC's checksum the download image is built again, as the read may have
// used its place.
TEST_F(MainWindowTest, AReadOfALockedChipsChecksumBuildsTheDownloadImageAgain) {
    bltest::ScopedEnv writer("QXVWRITER", "8009");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    ASSERT_EQ(dlg_->BuildDownloadImage(), 0);
    const std::vector<uint8_t> built = dlg_->downloadImage();
    ASSERT_FALSE(built.empty());
    ASSERT_EQ(block_.programData.data, dlg_->downloadImage().data());
    std::fill(block_.programData.data, block_.programData.data + block_.programData.size, 0xEE);
    ASSERT_NE(dlg_->downloadImage(), built);
    bool read = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "CLockedChecksumDlg") {
                auto* button = d->findChild<QAbstractButton*>("ctl1431");
                if (!read && button && button->isEnabled()) {
                    read = true;
                    button->click();
                } else if (read && button && button->isEnabled()) {
                    d->reject();
                }
            }
    });
    watch.start();
    BL_ASSERT_WAIT(window_->Action(kCmdLockedChecksum)->isEnabled(), 5000);
    window_->Action(kCmdLockedChecksum)->trigger();
    watch.stop();
    ASSERT_TRUE(read);
    EXPECT_EQ(dlg_->downloadImage(), built);
    EXPECT_EQ(block_.programData.data, dlg_->downloadImage().data());
}

// An older writer reads a locked chip's checksum with the chip: the window lays out the upload
// area for its chip, the writer fills it, and the checksum block is the option part past the
// program. The chip's own voice and the writer's lock detection are as before afterwards.
TEST_F(MainWindowTest, ALockedChipsChecksumOnAnOlderWriterComesFromTheUploadedOptionPart) {
    using bstest::Ctl;
    bltest::ScopedEnv writer("QXVWRITER", "8009");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    ASSERT_EQ(dlg_->BuildDownloadImage(), 0);
    const std::vector<uint8_t> built = dlg_->downloadImage();
    // A device image as long as the builder's, lock detection on.
    const programming::DataArea stub = block_.deviceDescription;
    std::vector<uint8_t> image(1607, 0);
    image[92] = 0x10;
    const programming::DataArea device{image.data(), int32_t(image.size())};
    block_.deviceDescription = device;
    std::vector<std::vector<int>> calls;
    int32_t uploadSize = 0;
    uint8_t lockDetection = 0xFF;
    CLockedChecksumDlg d(*app_, block_, [&](const burnseq::Call& c) {
        calls.push_back({int(c.op), c.area, c.flag});
        if (int(c.op) == 7) lockDetection = device.data[92] & 0x10;
        if (int(c.op) == 8 && c.area == 0xFE) {
            // The stored checksum 1234H, verify code 5678H and identification "ABC" in bits 8-13
            // of option words 20-29, format 0.
            uploadSize = block_.programData.size;
            if (uploadSize < 0x800 + 0x40) return 1;
            uint8_t* option = block_.programData.data + 0x800;
            std::fill_n(option, 0x40, 0);
            const std::pair<int, int> words[] = {{0x2A, 0x12}, {0x2C, 0x0D}, {0x2E, 0x05}, {0x30, 0x19},
                                                 {0x32, 0x38}, {0x34, 0x10}, {0x36, 0x14}, {0x38, 0x09},
                                                 {0x3A, 0x03}};
            for (auto [at, high] : words) option[at + 1] = uint8_t(high);
        }
        return 0;
    });
    dlg_->FillLockedChecksum(d);
    ASSERT_EQ(d.layout, LockedLayout::E);
    ASSERT_EQ(d.writerType, 3);
    ASSERT_LT(d.firmwareVersion & 0xFFF, 0x10Eu);
    LockedChecksumWindow w(d, *app_);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(Ctl<QPushButton>(w, 1431), Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{7, 0xFF, 0}, {5, 0xFF, 0}, {8, 0xFE, 0}}));
    EXPECT_EQ(lockDetection, 0) << "the writer is not to stop at the locked chip";
    EXPECT_EQ(uploadSize, int32_t(built.size()));
    EXPECT_EQ(Ctl<QLineEdit>(w, 1444)->text(), "1234H");
    EXPECT_EQ(Ctl<QLineEdit>(w, 1445)->text(), "5678H");
    EXPECT_EQ(Ctl<QLineEdit>(w, 1443)->text(), "ABC");
    EXPECT_EQ(Ctl<QLabel>(w, 1466)->text(), "");
    dlg_->AfterLockedChecksum();
    EXPECT_EQ(device.data[92] & 0x10, 0x10);
    EXPECT_EQ(dlg_->downloadImage(), built);
    EXPECT_EQ(block_.programData.data, dlg_->downloadImage().data());
    // A writer that fails the read says so, and shows no values.
    calls.clear();
    CLockedChecksumDlg failing(*app_, block_, [&](const burnseq::Call& c) { return int(c.op) == 5 ? 1 : 0; });
    dlg_->FillLockedChecksum(failing);
    LockedChecksumWindow again(failing, *app_);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QTest::mouseClick(Ctl<QPushButton>(again, 1431), Qt::LeftButton);
    EXPECT_EQ(Ctl<QLineEdit>(again, 1444)->text(), "");
    EXPECT_EQ(Ctl<QLabel>(again, 1466)->text(), "Read error!");
    dlg_->AfterLockedChecksum();
    EXPECT_EQ(block_.programData.data, dlg_->downloadImage().data());
    block_.deviceDescription = stub;
}

// Tool > Option Report shows the digest's report of the current file in "MCU Option".
TEST_F(MainWindowTest, TheOptionReportShowsTheFilesOptionsInTheOptionTextWindow) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    const std::optional<std::string> report = OptionReportText(*dlg_);
    ASSERT_TRUE(report && report->find("QX48C10") != std::string::npos) << testing::PrintToString(box.texts());
    QString title, shown;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "COptionTextDlg") {
                title = d->windowTitle();
                if (auto* text = d->findChild<QPlainTextEdit*>("ctl1296")) shown = text->toPlainText();
                d->accept();
            }
    });
    watch.start();
    ASSERT_TRUE(window_->Action(kCmdOptionReport)->isEnabled());
    window_->Action(kCmdOptionReport)->trigger();
    watch.stop();
    EXPECT_EQ(title, "MCU Option");
    // The report's lines end in CR LF, the window's in LF.
    EXPECT_EQ(shown, QString::fromStdString(*report).remove('\r'));
}

// Shift+Ctrl+Z starts the window-command console where it is installed beside the programmer.
TEST_F(MainWindowTest, TheHiddenKeyStartsTheCommandConsoleWhereItIsInstalled) {
    plat::MessageRecorder box;
    Open(bstest::kFullConfig, true);
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    QShortcut* key = nullptr;
    for (QShortcut* s : window_->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)) key = s;
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(dlg_->CommandConsoleInstalled());
    emit key->activated();
    const std::string marker = dir_ / "prog/console started";
    const std::string console = dir_ / "prog/NewburncmdMode";
    dir_.Write("prog/NewburncmdMode", "#!/bin/sh\necho up > \"$(dirname \"$0\")/console started\"\n");
    ASSERT_EQ(chmod(console.c_str(), 0755), 0);
    EXPECT_TRUE(dlg_->CommandConsoleInstalled());
    emit key->activated();
    BL_ASSERT_WAIT(plat::FileExists(marker), 5000);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// Every file opened turns VDD Detection on again, in the menu and in what the next download sends.
TEST_F(MainWindowTest, OpeningAFileTurnsVddDetectionOnAgain) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    window_->Action(kCmdVddOff)->trigger();
    BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
    window_->Sync();
    EXPECT_TRUE(window_->Action(kCmdVddOff)->isChecked());
    EXPECT_EQ(dlg_->vddDetection, 0);
    window_->OnCommand(kFirstRecentCommand);
    window_->Sync();
    EXPECT_EQ(dlg_->vddDetection, 1);
    EXPECT_EQ(dlg_->previousVddDetection, 1);
    EXPECT_TRUE(window_->Action(kCmdVddOn)->isChecked());
    EXPECT_FALSE(window_->Action(kCmdVddOff)->isChecked());
}

// Shift+Ctrl+Alt+B opens a second programming file, and only after a file whose boot-loader block
// has a size.
TEST_F(MainWindowTest, TheHiddenKeyOpensASecondFileAfterOneWithABootLoader) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    const std::string second = dir_ / "second one.mtp";
    ASSERT_TRUE(dlg_->SaveFile(second, false));
    ASSERT_TRUE(dlg_->LoadProgrammingFile(dir_ / "p.mtp"));
    QShortcut* key = nullptr;
    for (QShortcut* s : window_->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_B)) key = s;
    ASSERT_NE(key, nullptr);
    QString title;
    FirstFileDialog watch([&](QFileDialog* files) {
        title = files->windowTitle();
        files->selectFile(QString::fromStdString(second));
        static_cast<QDialog*>(files)->accept();
    });
    emit key->activated();
    QTest::qWait(50);
    EXPECT_TRUE(title.isEmpty()) << "no boot-loader block: no dialog";
    dlg_->fileComments.bootBlock = true;
    dlg_->fileComments.bootSize = 0x200;
    emit key->activated();
    watch.Stop();
    EXPECT_EQ(title, "Open File");
    EXPECT_EQ(dlg_->secondFile, second);
    EXPECT_EQ(dlg_->app.currentFile, second);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A checksum scope clicked with the writer on line downloads again, so that the writer shows the
// sum of that scope; in security mode it does not.
TEST_F(MainWindowTest, AScopeClickedDownloadsAgain) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowDownloaded(box));
    auto* option = window_->findChild<QAbstractButton*>("ctl1202");
    auto* code = window_->findChild<QAbstractButton*>("ctl1201");
    ASSERT_TRUE(option && code);
    BL_ASSERT_WAIT(dlg_->busy == 0 && option->isEnabled(), 5000);
    dlg_->processDownloaded = 0;
    option->click();
    EXPECT_EQ(dlg_->choices.scope, kScopeProgramOption);
    BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);
    BL_ASSERT_WAIT(code->isEnabled(), 5000);
    dlg_->processDownloaded = 0;
    dlg_->securityMode = true;
    code->click();
    QTest::qWait(100);
    EXPECT_EQ(dlg_->choices.scope, kScopeProgram);
    EXPECT_EQ(dlg_->busy, 0);
    EXPECT_EQ(dlg_->processDownloaded, 0);
    dlg_->securityMode = false;
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 2u) << "the download and that of the scope clicked";
}

// The writer settings of the Setting menu take effect with a download that runs at once: each
// is stored, carries its mark and goes to the writer.
TEST_F(MainWindowTest, WriterSettingsOfTheSettingMenuAreDownloadedAtOnce) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    const struct {
        int command;
        std::function<bool()> stored;
    } cases[] = {
        {kCmdVddOff, [&] { return dlg_->vddDetection == 0; }},
        {kCmdVddOn, [&] { return dlg_->vddDetection == 1; }},
        {kCmdLcmDefault, [&] { return dlg_->displayFlags == 0x1F; }},
    };
    dlg_->displayFlags = 0x04;  // Simple's flags, before Default
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        BL_ASSERT_WAIT(dlg_->busy == 0 && window_->Action(c.command)->isEnabled(), 5000);
        dlg_->processDownloaded = 0;
        window_->Action(c.command)->trigger();
        EXPECT_TRUE(c.stored());
        BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);
        window_->Sync();
        EXPECT_TRUE(window_->Action(c.command)->isChecked());
    }
    EXPECT_FALSE(window_->Action(kCmdLcmSimple)->isChecked()) << "Default sets bit 0";
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 3u) << "the downloads of the three settings";
    // This writer is of kind 1 (the Plus model), which has no buzzer functions: the refusal,
    // nothing stored, nothing sent.
    ASSERT_EQ(block_.writerModel, 1);
    const int volume = dlg_->buzzer;
    dlg_->processDownloaded = 0;
    window_->Action(kCmdBuzzerMute)->trigger();
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{
                               "Buzzer functions are only for InkpressPro Firmware V010D or later version!"});
    EXPECT_EQ(dlg_->buzzer, volume);
    EXPECT_EQ(dlg_->busy, 0);
    EXPECT_EQ(dlg_->processDownloaded, 0);
}

// Setting > Convert to DIP: the chip's packages with the current one chosen; the conversion is
// offered only for a convertible package of a chip that allows it; OK takes the package and the
// flag, checks the menu entry and downloads.
TEST_F(MainWindowTest, ConvertToDipChoosesThePackageAndOffersTheConversionWhereAllowed) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithFile(box));
    struct Seen {
        QStringList packages;
        QString current;
        std::vector<bool> offered;  // per package
    };
    // Opens the dialog from the menu, looks at each package and leaves with `pick` (checked when
    // `convert`), or cancels when pick is empty.
    auto run = [&](const QString& pick, bool convert) {
        Seen seen;
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg_->busy == 0 && window_->Action(kCmdConvertToDip)->isEnabled(); }, 5000));
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "CConvertToDipDlg" && w->isVisible()) {
                    auto* list = w->findChild<QComboBox*>("ctlPackage");
                    auto* check = w->findChild<QCheckBox*>("ctlConvertToDip");
                    if (!list || !check) return;
                    seen.current = list->currentText();
                    for (int i = 0; i < list->count(); ++i) {
                        seen.packages << list->itemText(i);
                        list->setCurrentIndex(i);
                        seen.offered.push_back(check->isEnabled());
                    }
                    auto* dialog = qobject_cast<QDialog*>(w);
                    if (pick.isEmpty()) return dialog->reject();
                    list->setCurrentIndex(list->findText(pick));
                    if (convert) check->click();
                    dialog->accept();
                }
        });
        window_->Action(kCmdConvertToDip)->trigger();
        return seen;
    };
    dlg_->processDownloaded = 0;
    Seen plain = run("SOP16", true);
    EXPECT_EQ(plain.packages, (QStringList{"DIP16", "SOP16"}));
    EXPECT_EQ(plain.current, "DIP16");
    EXPECT_EQ(plain.offered, (std::vector<bool>{false, false})) << "QX48C10 names no supply voltage";
    EXPECT_EQ(dlg_->packageName, "SOP16");
    EXPECT_EQ(dlg_->body()->selectedPackage, 1u);
    EXPECT_EQ(dlg_->convertToDip, 0);
    BL_ASSERT_WAIT(dlg_->busy == 0 && dlg_->processDownloaded, 20000);

    drvtable::DriverBody* b = app_->driverTable().currentBody();
    b->kind = 5;
    b->powerFlags = 1;
    Seen allowed = run("SOP16", true);
    EXPECT_EQ(allowed.current, "SOP16");
    EXPECT_EQ(allowed.offered, (std::vector<bool>{false, true})) << "only SOP16 converts";
    EXPECT_EQ(dlg_->convertToDip, 1);
    BL_ASSERT_WAIT(dlg_->busy == 0, 20000);
    window_->Sync();
    EXPECT_TRUE(window_->Action(kCmdConvertToDip)->isChecked());
    run("", false);
    EXPECT_EQ(dlg_->convertToDip, 1) << "Cancel keeps the choice";
    b->powerFlags = 0;
    EXPECT_FALSE(dlg_->ConvertToDipAllowed());
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 2u) << "the downloads";
}

// Security Mode On and Off are offered for a chip the firmware table names (On only with a program
// word wider than 13 bits), and for no chip at all.
TEST_F(MainWindowTest, SecurityModeIsOfferedForTheChipsTheFirmwareTableNames) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    drvtable::DriverBody* b = app_->driverTable().currentBody();
    const struct {
        uint32_t deviceCode;
        uint8_t romWidth;
        bool on, off;
    } cases[] = {{0xA118, 14, true, true}, {0xA118, 13, false, true}, {0x1234, 16, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceCode + c.romWidth);
        b->deviceCode = c.deviceCode;
        b->romWidth = c.romWidth;
        dlg_->UpdateMenuState();
        window_->Sync();
        EXPECT_EQ(window_->Action(kCmdSecurityOn)->isEnabled(), c.on);
        EXPECT_EQ(window_->Action(kCmdSecurityOff)->isEnabled(), c.off);
    }
}

// Setting > Identification Code Setting offers the password codes for the chips whose option words
// take them (body classes 19, 20, 28, 30-32) and the identification code alone for the others.
TEST_F(MainWindowTest, TheIdentificationCodeOffersThePasswordsForTheChipsThatTakeThem) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    drvtable::DriverBody* b = app_->driverTable().currentBody();
    for (const auto& [bodyClass, offered] : {std::pair{uint8_t(19), true}, {uint8_t(31), true}, {uint8_t(29), false},
                                             {uint8_t(0), false}}) {
        SCOPED_TRACE(int(bodyClass));
        b->bodyClass = bodyClass;
        bool seen = false, enable = false, disable = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "CIdCodeDlg" && w->isVisible()) {
                    seen = true;
                    enable = w->findChild<QCheckBox*>("ctl1009")->isVisible();
                    disable = w->findChild<QCheckBox*>("ctl1010")->isVisible();
                    qobject_cast<QDialog*>(w)->reject();
                }
        });
        ASSERT_TRUE(window_->Action(kCmdIdCode)->isEnabled());
        window_->Action(kCmdIdCode)->trigger();
        ASSERT_TRUE(seen);
        EXPECT_EQ(enable, offered);
        EXPECT_EQ(disable, offered);
    }
}

// Tool > Code Edit offers the option words for editing once Internal Functions allows it, and only
// then.
TEST_F(MainWindowTest, CodeEditShowsTheOptionTabWhenInternalFunctionsAllowIt) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    auto tabsOfCodeEdit = [&] {
        QStringList tabs;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "CCodeEditDlg" && w->isVisible()) {
                    if (auto* bar = w->findChild<QTabBar*>("ctl1420"))
                        for (int i = 0; i < bar->count(); ++i) tabs << bar->tabText(i);
                    qobject_cast<QDialog*>(w)->reject();
                }
        });
        window_->Action(kCmdCodeEdit)->trigger();
        return tabs;
    };
    EXPECT_EQ(tabsOfCodeEdit(), (QStringList{"Code"}));
    CInternalFunctionsDlg settings(*app_);
    dlg_->FillInternalFunctions(settings);
    settings.values[CInternalFunctionsDlg::kModifyOption] = 1;
    dlg_->ApplyInternalFunctions(settings);
    EXPECT_EQ(tabsOfCodeEdit(), (QStringList{"Code", "Option"}));
}

// OK of Tool > Code Edit: the RC-trim state follows the edited option word, the process must be
// sent again, the chip is selected again and the user is told to download.
TEST_F(MainWindowTest, CodeEditsOkTakesTheTrimStateAndAsksForADownload) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    drvtable::DriverBody* b = app_->driverTable().currentBody();
    b->trimP = 1;
    b->trimQ = 0x0004;
    for (const auto& [word1, state] : {std::pair{0x0004, 1}, std::pair{0x0000, 2}}) {
        SCOPED_TRACE(word1);
        box.Clear();
        dlg_->processState = 1;
        dlg_->newIc = 0;
        dlg_->rcTrimState = 3 - state;
        dlg_->image.area(Area::Option)[2] = uint8_t(word1);
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* edit = dynamic_cast<CodeEditWindow*>(w)) edit->accept();
        });
        window_->Action(kCmdCodeEdit)->trigger();
        EXPECT_EQ(box.texts(), std::vector<std::string>{
                                   "You need to execute 'Menu/File/Download' to download your setting to writer"});
        EXPECT_EQ(dlg_->rcTrimState, state);
        EXPECT_EQ(dlg_->processState, 0);
        EXPECT_EQ(dlg_->newIc, 1);
        EXPECT_EQ(dlg_->body()->name, "QX48C10");
    }
}

// Tool > Code Edit takes the window's settings: the body's code word width gives the warning,
// security mode hides the content and a boot loader's reserved tail is kept out of view.
TEST_F(MainWindowTest, CodeEditShowsWhatTheWindowSetsForTheChip) {
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    ASSERT_NO_FATAL_FAILURE(ShowWithChip(box));
    const uint32_t programBytes = dlg_->image.areaSize(Area::Program);
    ASSERT_GT(programBytes, 0x400u);
    struct Seen {
        QString warning;
        int length = -1;
        char16_t placeholder = 0;
    };
    auto open = [&](const char* typed = nullptr) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* edit = dynamic_cast<CodeEditWindow*>(w)) {
                    seen.warning = edit->warning()->text();
                    seen.length = edit->editor()->Model().ByteLength();
                    seen.placeholder = edit->editor()->Model().placeholder;
                    if (typed) {
                        edit->editor()->setFocus();
                        QTest::keyClicks(edit->editor(), typed);
                    }
                    edit->reject();
                }
        });
        window_->Action(kCmdCodeEdit)->trigger();
        return seen;
    };
    // A word typed over and Cancel: the image is as it was.
    const std::vector<uint8_t> before(dlg_->image.area(Area::Program), dlg_->image.area(Area::Program) + programBytes);
    Seen plain = open("12AB");
    EXPECT_EQ(plain.warning, "");
    EXPECT_EQ(plain.length, int(programBytes));
    EXPECT_EQ(plain.placeholder, 0);
    EXPECT_EQ(std::vector<uint8_t>(dlg_->image.area(Area::Program), dlg_->image.area(Area::Program) + programBytes), before);
    EXPECT_NE(uint16_t(before[0] | before[1] << 8), 0x12AB) << "the typed word differs from the image's";

    app_->driverTable().currentBody()->romWidth = 14;
    dlg_->securityMode = true;
    dlg_->fileComments.bootSettings = true;
    dlg_->fileComments.bootBytes[0] = 'e';
    Seen set = open();
    EXPECT_EQ(set.warning, "Warning: Current IC storage cell is 14bits, the largest data cannot be more than 3FFF!");
    EXPECT_EQ(set.length, int(programBytes) - 1024) << "kind 'e' reserves 1024 bytes when the file sets no size";
    EXPECT_EQ(set.placeholder, u'*');
    dlg_->fileComments.bootBlock = true;
    dlg_->fileComments.bootSize = 0x200;
    EXPECT_EQ(open().length, int(programBytes) - 0x200) << "the boot-loader block's own size";
    dlg_->securityMode = false;
}

// A system-in-package chip whose SIP driver leaves the slave's file to the user: the warning, then
// the window's open-file dialog for MTP files; the chosen file becomes the slave's.
TEST_F(MainWindowTest, TheSlaveFileOfASystemInPackageChipIsChosenInTheWindow) {
    bltest::ScopedEnv temp("TMPDIR", dir_.path().c_str());
    plat::MessageRecorder box;
    app_ = std::make_unique<CProgrammerApp>(
        bstest::FolderWithChip(dir_, "QX48S10,0,0x0482,0xC001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A"),
        plat::Settings(dir_ / "registry.ini"));
    ASSERT_TRUE(app_->InitInstance());
    dlg_ = std::make_unique<CWriterMainDlg>(*app_, &block_);
    dlg_->autoConnect = 0;
    window_ = std::make_unique<WriterMainWindow>(*dlg_);
    ASSERT_TRUE(window_->Start()) << testing::PrintToString(box.texts());
    window_->show();
    ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
    const std::string slave = dir_ / "my slaves/first.MTP";
    plat::MakeDirectories(dir_ / "my slaves");
    ASSERT_TRUE(dlg_->SaveFile(slave, false));
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes("[Sip Setting]\nQX48S10=QX48C10,0x1,\n"
                                                           "[SlaveICPinConfig]\nQX48C10=1,2\n"
                                                           "[SlaveIC PinConfigTable]\nconfig2=0,SOP16,0x11\n"));
    QString title;
    QStringList filters;
    FirstFileDialog watch([&](QFileDialog* files) {
        title = files->windowTitle();
        filters = files->nameFilters();
        files->selectFile(QString::fromStdString(slave));
        static_cast<QDialog*>(files)->accept();
    });
    // The test's builder gives the slave's package no value: the chip stays chosen, its slave's
    // package still to be found.
    EXPECT_EQ(dlg_->LoadIc("QX48S10", false), 0);
    watch.Stop();
    EXPECT_EQ(title, "Open File");
    EXPECT_EQ(filters, QStringList{"MTP File(*.MTP)"});
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"Open File for Slave IC", "Package not defined for Slave IC!"}));
    EXPECT_EQ(dlg_->sip.packageNames, std::vector<std::string>{"SOP16"});
    EXPECT_FALSE(dlg_->sip.downloadImage.empty()) << "the chosen file's image";
    EXPECT_EQ(dlg_->sipFlag, 1);
}

TEST_F(MainWindowTest, AFailedStartUpShowsNoWindow) {
    plat::MessageRecorder box;
    Open("[BasicSetting]\nSW_NAME=Corvane\n[Main_Menu]\n&Tool=1\n");
    EXPECT_EQ(window_->Run(), kDialogCancel);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Config.ini Error!"});
}

// The boxes of the modules the programmer loads come to its hosted box from the thread that asked
// for them. One asked for beside the window's thread is shown on the window's thread, and the
// asking thread waits for the answer given there.
TEST(ProgrammerModule, AHostedBoxAskedForBesideTheWindowIsShownOnItsThreadAndAnswered) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    bltest::ScopedEnv shown("QXMSGBOX", "");  // the box goes to the program, not to a log line
    plat::Module module;
    ASSERT_TRUE(module.Load(std::string(BL_BIN_DIR) + "/burnstation.so")) << module.errorText();
    using BoxFn = int (*)(const char*, size_t, const char*, size_t, uint32_t);
    auto hosted = module.Symbol<BoxFn>("HostedMessageBox");
    ASSERT_NE(hosted, nullptr);
    plat::MessageRecorder box({plat::IDNO});
    const std::string text = "Check INI Success !", caption = "ddfmaker";
    std::atomic<int> answer{0};
    std::thread worker([&] {
        answer = hosted(text.data(), text.size(), caption.data(), caption.size(), plat::MB_YESNO);
    });
    // Until the window's thread takes it, nobody is asked and the worker waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(box.count(), 0u);
    EXPECT_EQ(answer, 0);
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         answer == 0 && std::chrono::steady_clock::now() < end;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(box.texts(), std::vector<std::string>{text});
    EXPECT_EQ(answer, plat::IDNO);
}

// A worker's box that comes while a box of the window's thread is open is shown over it.
TEST(ProgrammerModule, AHostedBoxAskedForWhileAnotherIsOpenIsShownToo) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    bltest::ScopedEnv shown("QXMSGBOX", "");
    plat::Module module;
    ASSERT_TRUE(module.Load(std::string(BL_BIN_DIR) + "/burnstation.so")) << module.errorText();
    using BoxFn = int (*)(const char*, size_t, const char*, size_t, uint32_t);
    auto hosted = module.Symbol<BoxFn>("HostedMessageBox");
    ASSERT_NE(hosted, nullptr);
    const std::string first = "first", second = "second", caption = "ddfmaker";
    std::vector<std::string> seen;
    std::atomic<int> workerAnswer{0};
    std::thread worker;
    plat::SetGuiSink([&](const plat::MessageRequest& r) {
        seen.emplace_back(r.text);
        if (r.text == first) {
            // Open: the worker asks meanwhile, and this box's loop takes its box.
            worker = std::thread([&] {
                workerAnswer = hosted(second.data(), second.size(), caption.data(), caption.size(), plat::MB_YESNO);
            });
            for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                 workerAnswer == 0 && std::chrono::steady_clock::now() < end;)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return plat::IDOK;
        }
        return plat::IDNO;
    });
    EXPECT_EQ(hosted(first.data(), first.size(), caption.data(), caption.size(), plat::MB_OK), plat::IDOK);
    if (worker.joinable()) worker.join();
    plat::SetGuiSink({});
    EXPECT_EQ(seen, (std::vector<std::string>{first, second}));
    EXPECT_EQ(workerAnswer, plat::IDNO);
}

}  // namespace
