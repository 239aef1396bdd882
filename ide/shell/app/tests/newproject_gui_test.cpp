// Project > New on the real main window with the wizard of the tool folder: a bundled chip, a
// language and a folder give a project that opens, builds and runs in the simulator, in assembly
// and in C; Cancel leaves nothing behind; the chip page's checks show their texts in the balloon.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "debugger/runcontrol.h"
#include "editor/bookmarks.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/settings.h"
#include "projectfeature/projectcommands.h"
#include "shellapp/commands.h"
#include "shelllib/mcushowlist.h"
#include "shelltest/debugwindow.h"
#include "shelltest/dialogs.h"
#include "startwiz/wizardinfo.h"
#include "testing/env.h"
#include "testing/qtapp.h"

namespace {

using namespace shellapp;

constexpr uint32_t kGo = 32799, kStop = 32804;

class NewProjectTest : public shelltest::DebugWindowTest {
protected:
    NewProjectTest()
        : bin_("QXBIN", bltest::BinDir().c_str()), cfg_("QXCFG", bltest::ChipsDir().c_str()),
          lib_("QXLIB", bltest::BinDir().c_str()) {}
    void SetUp() override {
        OpenWindow({"startwiz.so", "chiproster.so", "fusecfg.so", "iceport.so", "mnemox", "kcc2", "binder",
                    "simulator.so"});
        if (!frame_) return;
        // The available-chip list the application writes at start, which the wizard's chip box shows.
        shell::CMCUShowList chips;
        shell::RefreshMcuShowList(chips, bltest::ChipsDir(), ide_.Stores().appDataFolder + "/MCUSL7.LT", {});
        ASSERT_TRUE(chips.Save(ide_.Stores().appDataFolder + "/MCUSL7.LT"));
    }

    // Chooses Project > New from the menu bar with `work` driving the wizard sheet, and `option`
    // the option editor's dialog when it comes.
    void NewProject(std::function<void(QDialog*)> work, bool acceptOptions = true, bool settingsOk = true) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            ASSERT_EQ(sheet->objectName(), "CWizTools");
            ran = true;
            if (acceptOptions) AcceptOptionEditorSoon();
            // The new project's settings come after the wizard, for the user to review.
            shelltest::AnswerWhenShown(&frame_->Window(), "ProjectSettingSheet",
                                       [this, settingsOk](QDialog* d) {
                                           ++settingsShown_;
                                           settingsOk ? d->accept() : d->reject();
                                       });
            work(sheet);
        });
        QAction* action = nullptr;
        for (QAction* top : frame_->Window().menuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->data().toUInt() == cmd::kNewProject) action = a;
        ASSERT_NE(action, nullptr) << "reachable from the menus";
        action->trigger();
        EXPECT_TRUE(ran);
    }
    void AcceptOptionEditorSoon() {
        // Bound to the test's window: a dialog that never came stops the looking with the test.
        QTimer::singleShot(50, &frame_->Window(), [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != "ConfigDialog") return AcceptOptionEditorSoon();
            QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
    }
    static void Click(QDialog* sheet, const char* name) {
        auto* b = sheet->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        b->click();
    }
    static void ChooseChip(QDialog* sheet, const QString& chip) {
        auto* box = sheet->findChild<QComboBox*>("chip");
        int index = box->findText(chip);
        ASSERT_GE(index, 0) << chip.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The chip page filled for a project `name` in the test's "work" folder.
    void FillChipPage(QDialog* sheet, const QString& name, const QString& chip) {
        sheet->findChild<QLineEdit*>("projectName")->setText(name);
        sheet->findChild<QLineEdit*>("location")->setText(QString::fromStdString(dir_ / "work"));
        ChooseChip(sheet, chip);
    }
    static std::string Title(QDialog* sheet) { return sheet->windowTitle().toStdString(); }
    int settingsShown_ = 0;
    // The balloon's text while it shows, else "".
    static std::string Tip(QDialog* sheet) {
        QWidget* w = sheet->findChild<QWidget*>("CTooltipDS");
        return w && w->isVisible() ? w->property("tipText").toString().toStdString() : std::string();
    }
    std::string BuildOutput() { return frame_->BuildOutput()->Lines().join("\n").toStdString(); }
    // The build's tool folder as an installation of its own ("inst" of the test's folder) whose
    // wizard's tool list also names a C compiler of the version-3 kind, which the suite does not
    // ship; QXBIN names it alone, as the wizard's data files are read from its first folder.
    std::string InstallationWithV3Compiler() {
        std::string inst = dir_ / "inst";
        plat::MakeDirectories(inst);
        for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(bltest::BinDir())) {
            std::string name = e.path().filename().string();
            // The test writes its own ISP description in place of the shipped ones: files, never links.
            if (name != "startwiz.so" && name != "QXIDE.xml" && name.rfind("SimIspMcu_", 0) != 0)
                std::filesystem::create_symlink(e.path(), std::filesystem::path(inst) / name);
        }
        // The wizard finds its tool list and data in its own folder: a copy, not a link.
        std::filesystem::copy_file(bltest::BinDir() + "/startwiz.so", inst + "/startwiz.so");
        std::string tools = plat::ReadFileBytes(bltest::BinDir() + "/QXIDE.xml").value_or("");
        size_t end = tools.find("</LanguageTool>");
        EXPECT_NE(end, std::string::npos);
        if (end != std::string::npos)
            tools.insert(end, "<Tool ToolID=\"3\" Name=\"Benchline/C V3\" SupportLongInstr=\"1\" Default=\"0x030600\">"
                              "<Item ExeName=\"kcc2.EXE\" Version=\"3.60\" ID=\"0x030600\"/></Tool>\n");
        dir_.Write("inst/QXIDE.xml", tools);
        return inst;
    }
    static void ChooseTool(QDialog* sheet, const char* part) {
        auto* tools = sheet->findChild<QComboBox*>("tool");
        int tool = tools->findText(part, Qt::MatchContains);
        ASSERT_GE(tool, 0) << part;
        tools->setCurrentIndex(tool);
        emit tools->activated(tool);
    }

    bltest::ScopedEnv bin_, cfg_, lib_;
};

TEST_F(NewProjectTest, AssemblyAndCProjectsOpenBuildAndRun) {
    struct Case {
        const char* name;
        const char* chip;
        const char* language;
        const char* source;
        const char* tool;  // a part of the language tool's text
    } cases[] = {{"blink", "QX48C10", "asm", "blink.asm", "Assembler"}, {"count", "QX66X50", "c", "count.c", "C V2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bookmark the pane still lists from before is not the new project's.
        ide_.Bookmarks().AddBookmark("old", "/elsewhere/old.c", 3, true);
        NewProject([&](QDialog* sheet) {
            FillChipPage(sheet, c.name, c.chip);
            auto* tools = sheet->findChild<QComboBox*>("tool");
            int tool = tools->findText(c.tool, Qt::MatchContains);
            ASSERT_GE(tool, 0) << c.tool;
            tools->setCurrentIndex(tool);
            emit tools->activated(tool);
            ASSERT_EQ(sheet->findChild<QPushButton*>("next")->text(), " Next (&N) > ");
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
            Click(sheet, c.language);
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Deployment - Step3");
            EXPECT_EQ(sheet->findChild<QLineEdit*>("fileName")->text().toStdString(), c.source);
            Click(sheet, "next");
        });
        std::string folder = dir_ / (std::string("work/") + c.name);
        ASSERT_TRUE(plat::FileExists(folder + "/" + c.source)) << ::testing::PrintToString(messages_.texts());
        EXPECT_TRUE(plat::FileExists(folder + "/" + c.name + ".opt"));
        project::CQXIdeProject* p = frame_->GetCurrentProject();
        ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages_.texts());
        EXPECT_EQ(p->m_sTargetChip, c.chip);
        EXPECT_EQ(p->m_sProjectName, c.name);
        EXPECT_TRUE(plat::FileExists(folder + "/" + c.name + ".pjtx")) << "saved by the IDE";
        EXPECT_EQ(ide_.Bookmarks().GetBookmarkCount({}), 0);
        EXPECT_EQ(plat::ReadFileBytes(folder + "/" + c.name + ".pjtx").value_or("").find("old.c"), std::string::npos);
        // Reviewed and taken as they are, the settings give the project its program file.
        EXPECT_EQ(settingsShown_, 1);
        settingsShown_ = 0;
        EXPECT_EQ(p->m_bOtpFile + p->m_bCodFile, 1);

        ASSERT_TRUE(Choose(cmd::kBuild)) << ::testing::PrintToString(messages_.texts());
        std::string output = BuildOutput();
        EXPECT_NE(output.find(std::string("'") + c.name + "' - Total 0 error(s)"), std::string::npos) << output;
        debugger::CRunControl& run = session_->Run();
        ASSERT_TRUE(run.m_bDebugReady) << output;
        ASSERT_TRUE(Choose(kGo));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.monitor.running; }, 10000)) << "the program runs";
        ASSERT_TRUE(Choose(kStop));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running && !run.monitor.runStarted; }, 10000));
        frame_->Project().CloseProject();
    }
}

// A chip with a motor template: Next of the file-type page opens the motor dialog; its Back keeps
// the page, a range error keeps the dialog, and its confirm gives a project of the template's
// files and the parameter header that builds.
TEST_F(NewProjectTest, MotorChipGetsTheMotorDialogAndABuildingProject) {
    dir_.Write("tools/bin/.keep", "");
    dir_.Write("tools/motor/motor.INI", "[C]\nQX66X50=drive\n");
    dir_.Write("tools/Motor/C/drive/demo.pjt", "not copied");
    dir_.Write("tools/Motor/C/drive/spin.c",
               "#include \"Motor.h\"\nunsigned char words[3];\nvoid main()\n{\n    words[0] = _HDCT0;\n"
               "    words[1] = _HDCT6;\n    words[2] = _PWM_FREQ;\n    while (1)\n        ;\n}\n");
    std::string bin = dir_ / "tools/bin";
    bltest::ScopedEnv tools("QXBIN", (bin + ";" + bltest::BinDir()).c_str());
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");  // the wizard's messages come to the recorder
    auto motorSoon = [](std::function<void(QDialog*)> work) {
        QTimer::singleShot(0, [work] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->objectName(), "CMotorDlg");
            EXPECT_EQ(d->windowTitle().toStdString(), "Project Option (Motor) - Step3");
            work(d);
        });
    };
    NewProject([&](QDialog* sheet) {
        FillChipPage(sheet, "spin", "QX66X50");
        auto* tools = sheet->findChild<QComboBox*>("tool");
        int tool = tools->findText("C V2", Qt::MatchContains);
        ASSERT_GE(tool, 0);
        EXPECT_EQ(tools->itemText(tool).toStdString(), "Benchline(V2.47)/C V2") << "the version shown once";
        tools->setCurrentIndex(tool);
        emit tools->activated(tool);
        Click(sheet, "next");
        ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
        Click(sheet, "c");
        motorSoon([](QDialog* d) {
            EXPECT_EQ(d->findChild<QComboBox*>("poles")->currentText().toStdString(), "2");
            EXPECT_EQ(d->findChild<QComboBox*>("poles")->count(), 25);
            EXPECT_FALSE(d->findChild<QRadioButton*>("angle120")->isEnabled()) << "until the Hall box is checked";
            EXPECT_EQ(d->findChild<QLabel*>("hallLabel")->text().toStdString(), "60 Degree");
            Click(d, "motorBack");
        });
        Click(sheet, "next");
        ASSERT_EQ(Title(sheet), "Project Option - Step2") << "Back keeps the page";
        EXPECT_FALSE(plat::FileExists(dir_ / "work/spin/Motor.h"));
        motorSoon([this](QDialog* d) {
            messages_.Clear();
            d->findChild<QLineEdit*>("pwmFreq")->setText("21");
            Click(d, "motorNext");
            EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Please enter an integer between 4 and 20."});
            EXPECT_TRUE(d->isVisible()) << "the dialog stays";
            EXPECT_FALSE(plat::FileExists(dir_ / "work/spin/Motor.h")) << "nothing written";
            messages_.Clear();
            d->findChild<QLineEdit*>("pwmFreq")->setText("16");
            Click(d, "hall");
            Click(d, "angle120");
            EXPECT_EQ(d->findChild<QLabel*>("hallLabel")->text().toStdString(), "120 Degree");
            EXPECT_EQ(d->findChild<QLineEdit*>("hallState30")->text().toStdString(), "0");
            EXPECT_EQ(d->findChild<QLineEdit*>("hallState60")->text().toStdString(), "1");
            d->findChild<QComboBox*>("forward10")->setCurrentIndex(2);
            d->findChild<QComboBox*>("forward11")->setCurrentIndex(1);
            Click(d, "motorNext");
        });
        Click(sheet, "next");
    });
    std::string folder = dir_ / "work/spin";
    std::string header = plat::ReadFileBytes(folder + "/Motor.h").value_or("");
    for (const char* line : {"#define _ANGLE 1\r\n", "#define _HALL 1\r\n", "#define _PWM_FREQ 16\r\n",
                             "#define _HDCT0 6\r\n", "#define _HDCT6 9\r\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line << header;
    EXPECT_TRUE(plat::FileExists(folder + "/spin.c"));
    EXPECT_FALSE(plat::FileExists(folder + "/demo.pjt"));
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(p->m_sTargetChip, "QX66X50");
    std::vector<std::string> sources;
    for (const project::PRJSOURCEFILE& f : p->m_listOfSources) sources.push_back(f.path);
    EXPECT_EQ(sources, (std::vector<std::string>{folder + "/spin.c", folder + "/Motor.h"}));
    ASSERT_TRUE(Choose(cmd::kBuild)) << ::testing::PrintToString(messages_.texts());
    std::string output = BuildOutput();
    EXPECT_NE(output.find("'spin' - Total 0 error(s)"), std::string::npos) << output;
    frame_->Project().CloseProject();
}

// A voice chip: the file-type page hands over to the voice-template chooser, which runs while the
// sheet is out of sight. Its Back (exit code 1) brings the sheet back where it was on the
// file-type page; its success gives the project the sources it listed.
TEST_F(NewProjectTest, VoiceChipProjectComesFromTheTemplateChooser) {
    dir_.Write("voice/QX-VOICETEM.INI", "[TEMPLATE_INI]\nMCU0=QX66X50\n");
    std::string chooser = dir_.Write("voice/Tmplpick",
                                     "#!/bin/sh\n"
                                     "printf '%s\\n' \"$@\" > \"$STANDIN/args\"\n"
                                     "if [ -f \"$STANDIN/back\" ]; then\n"
                                     "  while [ ! -f \"$STANDIN/go\" ]; do sleep 0.05; done\n"
                                     "  rm \"$STANDIN/back\"; exit 1\n"
                                     "fi\n"
                                     "printf 'void main()\\r\\n{\\r\\n}\\r\\n' > \"$2/tune.c\"\n"
                                     "printf '%s\\0\\0' \"$2/tune.c\" > \"$5\"\n");
    chmod(chooser.c_str(), 0755);
    dir_.Write("standin/back", "");
    bltest::ScopedEnv voice("QXVOCBIN", (dir_ / "voice").c_str()), standin("STANDIN", (dir_ / "standin").c_str());
    NewProject([&](QDialog* sheet) {
        FillChipPage(sheet, "tune", "QX66X50");
        Click(sheet, "next");
        ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
        EXPECT_FALSE(sheet->findChild<QRadioButton*>("asm")->isEnabled()) << "C is forced";
        QRect before = sheet->geometry();
        Click(sheet, "next");
        EXPECT_EQ(sheet->windowOpacity(), 0.0) << "out of sight while the chooser runs";
        EXPECT_TRUE(sheet->isVisible()) << "the sheet still runs";
        dir_.Write("standin/go", "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Title(sheet) == "Project Option - Step2"; }, 20000));
        EXPECT_EQ(sheet->windowOpacity(), 1.0);
        EXPECT_EQ(sheet->geometry(), before) << "back where it was";
        std::string args = plat::ReadFileBytes(dir_ / "standin/args").value_or("");
        std::string folder = dir_ / "work/tune";
        EXPECT_EQ(args.substr(0, args.find('\n')), "/CQX66X50=0");
        EXPECT_NE(args.find("\n" + folder + "\n"), std::string::npos) << args;
        EXPECT_NE(args.find("\n0\n" + folder + "/srcFile.bin\n"), std::string::npos) << "C, then the list file";
        Click(sheet, "next");
    });
    std::string folder = dir_ / "work/tune";
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(p->m_sTargetChip, "QX66X50");
    EXPECT_FALSE(plat::FileExists(folder + "/tune.opt")) << "a voice project gets no option file";
    ASSERT_EQ(p->m_listOfSources.size(), 1u);
    EXPECT_EQ(p->m_listOfSources.front().path, folder + "/tune.c");
    frame_->Project().CloseProject();
}

// The chooser succeeds but lists nothing: the message, and the run ends without a project.
TEST_F(NewProjectTest, VoiceChooserWithoutASourceListCancels) {
    dir_.Write("voice/QX-VOICETEM.INI", "[TEMPLATE_INI]\nMCU0=QX66X50\n");
    std::string chooser = dir_.Write("voice/Tmplpick.exe", "#!/bin/sh\nexit 0\n");
    chmod(chooser.c_str(), 0755);
    bltest::ScopedEnv voice("QXVOCBIN", (dir_ / "voice").c_str());
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");  // the wizard's messages come to the recorder
    NewProject(
        [&](QDialog* sheet) {
            FillChipPage(sheet, "mute", "QX66X50");
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
            messages_.Clear();
            Click(sheet, "next");
        },
        false);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to find the voice template!"});
    EXPECT_FALSE(plat::DirectoryExists(dir_ / "work/mute")) << "the folder the run made is gone";
    EXPECT_TRUE(frame_->GetCurrentProject()->m_bDefault) << "no project";
}

// An emulated-ISP pair. The suite ships no C compiler of the kind the option needs, nor library
// code, so they come from an installation made here: the build's tool folder with a wizard whose
// tool list names such a compiler, a description of its own and library code. The
// run writes both projects' files and option files, and the IDE opens the pair.
TEST_F(NewProjectTest, EmulatedIspPairIsWrittenAndOpened) {
    std::string inst = InstallationWithV3Compiler();
    dir_.Write("inst/SimIspMcu_UART.xml",
               "<SimIsp><MCU><Name>QX48R30</Name><IapErasePageSize>64</IapErasePageSize>"
               "<BLCodeSize version=\"1.0\">496</BLCodeSize><CROM2PROM/>"
               "<Macro><UARTInterRupAddr Value=\"0x0C\"/><EmuRegDefine Value=\"DEF\"/><EmuRegIAPDef Value=\"IAP\"/>"
               "<PageErase Value=\"PE\"/></Macro></MCU></SimIsp>");
    const std::pair<const char*, const char*> library[] = {
        {"AP/$mcu$_AP.c", "#include \"$mcu_h$\"\nvoid main_AP(void) {} /* $ap_start_addr_0x$ */\n"},
        {"AP/AP_Entry.c", "/* $ap_start_addr$ */\n"},
        {"AP/regs_mapping.h", "/* $EmuRegDefine$ $PageErase$ */\n"},
        {"AP/Signature_Used.c", "$set_sig_address_value$\n"},
        {"AP/AP_STARTUP_OPTION.h", "/* $ap_start_addr$ */\n"},
        {"BL/$mcu$_InterruptVector_Redirection.c", "/* $ap_start_addr$ */\n"},
        {"BL/$mcu$_UART_IAP_BL.c", "/* signature $SIG_LB$ $SIG_HB$ */\n"},
        {"BL/System_Control.h", "/* $sig_addr$ $iap_erase_page_size$ $ap_start_addr$ */\n"},
        {"BL/regs_mapping.h", "/* $PageErase$ */\n"},
        {"BL/AP_STARTUP_OPTION.h", "/* $ap_start_addr$ */\n"},
        {"BL/xmodem.c", "/* $read_buf_addr$ */\n"},
    };
    for (auto [name, text] : library) dir_.Write(std::string("inst/simisp/UART/1.0/") + name, text);
    bltest::ScopedEnv bin("QXBIN", inst.c_str());
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");  // the wizard's messages come to the recorder

    NewProject(
        [&](QDialog* sheet) {
            FillChipPage(sheet, "pair", "QX48R30");
            auto* tools = sheet->findChild<QComboBox*>("tool");
            int tool = tools->findText("C V3", Qt::MatchContains);
            ASSERT_GE(tool, 0) << "the installation's compiler is offered";
            tools->setCurrentIndex(tool);
            emit tools->activated(tool);
            Click(sheet, "emulatedIsp");
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Location - Step2")
                << Tip(sheet) << ::testing::PrintToString(messages_.texts());
            EXPECT_EQ(sheet->findChild<QLineEdit*>("bootloaderName")->text().toStdString(), "pair_BL");
            EXPECT_EQ(sheet->findChild<QLineEdit*>("applicationName")->text().toStdString(), "pair_AP");
            EXPECT_EQ(sheet->findChild<QLineEdit*>("startAddress")->text().toStdString(), "200")
                << "0x1F0 to whole pages";
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Location - Step3")
                << ::testing::PrintToString(messages_.texts());
            EXPECT_EQ(sheet->findChild<QLabel*>("bootloaderLine")->text().toStdString(),
                      "a)Bootloader project(pair_BL): QX48R30_UART_IAP_BL.c System_init()");
            Click(sheet, "next");
        },
        true, false); // the IDE's own tool list, which the settings offer, names no such compiler
    EXPECT_EQ(settingsShown_, 1);
    std::string ap = dir_ / "work/pair/pair_AP", bl = dir_ / "work/pair/pair_BL";
    EXPECT_TRUE(plat::FileExists(ap + "/pair_AP.opt")) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(plat::FileExists(bl + "/pair_BL.opt"));
    EXPECT_FALSE(plat::FileExists(dir_ / "work/pair/pair.opt")) << "the option file moved into both";
    EXPECT_EQ(plat::ReadFileBytes(ap + "/QX48R30_AP.c").value_or(""),
              "#include \"QX48R30.h\"\nvoid main_AP(void) {} /* 0x200 */\n");
    EXPECT_EQ(plat::ReadFileBytes(bl + "/AP_STARTUP_OPTION.h").value_or(""), "/* 200 */\n");
    EXPECT_TRUE(plat::FileExists(bl + "/QX48R30_UART_IAP_BL.c"));
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(p->m_sProjectName, "pair_AP");
    EXPECT_EQ(p->m_nCrossToolVendor, 3);
    ASSERT_EQ(frame_->Workspace().m_listProjects.size(), 2u) << "the application and its boot-loader";
    EXPECT_EQ(frame_->Workspace().m_listProjects.back()->m_sProjectName, "pair_BL");
    EXPECT_TRUE(plat::FileExists(ap + "/pair_AP.pjtx"));
    frame_->Project().CloseProject();
}

// A Pinforge project: the chip page hands over to the code configuration program, which gets the
// project's names and writes the source list and its configuration file; an exit code other than
// 0 cancels the run.
TEST_F(NewProjectTest, PinforgeProjectComesFromTheConfigurationProgram) {
    std::string inst = InstallationWithV3Compiler();
    std::string pinforge = dir_ / "pinforge";
    ASSERT_TRUE(plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir", pinforge));
    dir_.Write("pinforge/MCU/QX48R30.xml", "<chip/>");
    std::string program = dir_.Write("pinforge/BIN/Pinforge",
                                     "#!/bin/sh\n"
                                     "printf '%s\\n' \"$@\" > \"$STANDIN/args\"\n"
                                     "code=$(cat \"$STANDIN/code\")\n"
                                     "[ \"$code\" = 0 ] || exit \"$code\"\n"
                                     "folder=${2#-prjpath=}; list=${4#-srcfiles=}; config=${5#-configfile=}\n"
                                     "printf 'void main()\\r\\n{\\r\\n}\\r\\n' > \"$folder/main.c\"\n"
                                     "printf '[Option]\\r\\nHIRC=0\\r\\n' > \"$config\"\n"
                                     "printf '%s\\0\\0' \"$folder/main.c\" > \"$list\"\n");
    chmod(program.c_str(), 0755);
    bltest::ScopedEnv bin("QXBIN", inst.c_str()), standin("STANDIN", (dir_ / "standin").c_str());
    struct Case {
        const char* name;
        const char* code;
        bool made;
    } cases[] = {{"failed", "3", false}, {"forged", "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("standin/code", c.code);
        NewProject([&](QDialog* sheet) {
            FillChipPage(sheet, c.name, "QX48R30");
            ChooseTool(sheet, "C V3");
            Click(sheet, "pinforge");
            Click(sheet, "next");
        }, c.made);
        std::string folder = dir_ / (std::string("work/") + c.name);
        std::string args = plat::ReadFileBytes(dir_ / "standin/args").value_or("");
        EXPECT_EQ(args, "-chip=QX48R30\n-prjpath=" + folder + "\n-prjname=" + c.name + "\n-srcfiles=" + folder +
                            "/srcFile.bin\n-configfile=" + folder + "/_Pinforge.ini\n-DisClose\n-CloseAfterGen\n");
        project::CQXIdeProject* p = frame_->GetCurrentProject();
        if (!c.made) {
            EXPECT_TRUE(p->m_bDefault) << "cancelled";
            EXPECT_FALSE(plat::DirectoryExists(folder));
            continue;
        }
        ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages_.texts());
        EXPECT_EQ(p->m_bPinforge, 1);
        std::vector<std::string> sources;
        for (const project::PRJSOURCEFILE& f : p->m_listOfSources) sources.push_back(f.path);
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(sources.front(), folder + "/main.c") << "the program's list (the IDE adds its start-up file)";
        EXPECT_TRUE(plat::FileExists(folder + "/" + c.name + ".opt"));
        frame_->Project().CloseProject();
    }
}

TEST_F(NewProjectTest, CancelRemovesTheFolderTheRunMade) {
    NewProject(
        [&](QDialog* sheet) {
            FillChipPage(sheet, "gone", "QX48C10");
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
            ASSERT_TRUE(plat::DirectoryExists(dir_ / "work/gone"));
            Click(sheet, "cancel");
        },
        false);
    EXPECT_FALSE(plat::DirectoryExists(dir_ / "work/gone"));
    EXPECT_TRUE(frame_->GetCurrentProject()->m_bDefault) << "no project";
}

// The entry as the IDE binds it: Cancel gives 0 and a description whose fields are all zero.
TEST_F(NewProjectTest, CancelGivesZeroAndAZeroedDescription) {
    plat::Module wizard;
    plat::LoadOptions from;
    from.ownDir = bltest::BinDir();
    ASSERT_TRUE(wizard.Load("startwiz.dll", from)) << wizard.errorText();
    auto run = wizard.Symbol<startwiz::QStartwizardFn>("QStartwizard");
    auto release = wizard.Symbol<startwiz::FreePrjMemFn>("FreePrjMem");
    ASSERT_TRUE(run && release);
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->findChild<QPushButton*>("back")->text().toStdString(), " < Back (&B) ");
        EXPECT_EQ(sheet->findChild<QPushButton*>("cancel")->text().toStdString(), " Cancel ");
        EXPECT_FALSE(sheet->findChild<QPushButton*>("back")->isEnabled());
        Click(sheet, "cancel");
    });
    int ice = -7;
    startwiz::WizardProjectInfo* info = nullptr;
    EXPECT_EQ(run(&frame_->Window(), &ice, &info), 0);
    ASSERT_NE(info, nullptr) << "set before the sheet opens";
    EXPECT_EQ(ice, -7) << "untouched";
    const startwiz::WizardProjectInfo zero{};
    EXPECT_EQ(std::memcmp(info, &zero, sizeof zero), 0);
    release(&info);
    EXPECT_EQ(info, nullptr);
    release(nullptr);
}

// Typing a chip's name into the chip box: the first letter drops the list, which then has the
// keys; the typing still chooses the chip, and Enter closes the list on it without leaving the page.
TEST_F(NewProjectTest, TypingChoosesTheChipWhileTheListIsDropped) {
    NewProject(
        [&](QDialog* sheet) {
            auto* box = sheet->findChild<QComboBox*>("chip");
            box->lineEdit()->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), "Q");
            ASSERT_TRUE(box->view()->isVisible()) << "the first letter drops the list";
            QTest::keyClicks(box->view(), "X48R");
            EXPECT_EQ(box->currentText().toStdString(), "QX48R30");
            EXPECT_EQ(box->lineEdit()->selectedText().toStdString(), "30");
            EXPECT_EQ(box->view()->currentIndex().row(), box->findText("QX48R30")) << "the list shows the chip";
            QTest::keyClick(box->view(), Qt::Key_Backspace);
            // The selection and one letter go, and the rest is typed ahead again.
            EXPECT_EQ(box->lineEdit()->text().toStdString(), "QX48C10");
            EXPECT_EQ(box->lineEdit()->selectedText().toStdString(), "C10");
            QTest::keyClicks(box->view(), "R");
            QTest::keyClick(box->view(), Qt::Key_Return);
            EXPECT_FALSE(box->view()->isVisible());
            EXPECT_EQ(box->currentText().toStdString(), "QX48R30") << "Enter keeps the typed chip";
            // Typing that matches no chip empties the list; Enter still closes it and keeps the
            // text, and the closed list holds every chip again.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), "Q");
            QTest::keyClicks(box->view(), "Z");
            EXPECT_TRUE(box->view()->isVisible());
            EXPECT_EQ(box->count(), 0);
            QTest::keyClick(box->view(), Qt::Key_Return);
            EXPECT_FALSE(box->view()->isVisible()) << "Enter closes the emptied list";
            EXPECT_EQ(box->currentText().toStdString(), "QZ");
            EXPECT_GT(box->count(), 0);
            EXPECT_EQ(Title(sheet), "Project Location - Step1");
            Click(sheet, "cancel");
        },
        false);
}

TEST_F(NewProjectTest, AnEmptyChipListGivesOneEmptyItem) {
    std::remove((ide_.Stores().appDataFolder + "/MCUSL7.LT").c_str());
    NewProject(
        [&](QDialog* sheet) {
            auto* box = sheet->findChild<QComboBox*>("chip");
            EXPECT_EQ(box->count(), 1);
            EXPECT_EQ(box->currentText().toStdString(), "");
            Click(sheet, "cancel");
        },
        false);
}

TEST_F(NewProjectTest, ChipPageChecksShowTheirTextsInTheBalloon) {
    dir_.Write("work/keep/file.txt", "mine");
    NewProject(
        [&](QDialog* sheet) {
            auto tip = [&] { return Tip(sheet); };
            FillChipPage(sheet, "", "QX48C10");
            Click(sheet, "next");
            EXPECT_EQ(tip(), "The project name is empty!");
            sheet->findChild<QLineEdit*>("projectName")->setText("p");
            sheet->findChild<QLineEdit*>("location")->setText("relative/folder");
            Click(sheet, "next");
            EXPECT_EQ(tip(), "The format of the location path is invalid!");
            sheet->findChild<QComboBox*>("chip")->setEditText("QX99");
            sheet->findChild<QLineEdit*>("location")->setText(QString::fromStdString(dir_ / "work"));
            Click(sheet, "next");
            EXPECT_EQ(tip(), "Invalied MCU name!");
            EXPECT_EQ(Title(sheet), "Project Location - Step1") << "the page stays";
            Click(sheet, "cancel");
        },
        false);
    EXPECT_FALSE(plat::DirectoryExists(dir_ / "work/p"));
    EXPECT_TRUE(plat::FileExists(dir_ / "work/keep/file.txt"));
}

} // namespace
