// The project commands of the main frame under the offscreen platform: backup and restore
// through the projvault module of the tool folder, and the new-project wizard through a stand-in
// wizard module.
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <set>

#include "builddriver/buildenv.h"
#include "buildfeature/buildcommands.h"
#include "debuggerfeature/debugcommands.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectpane.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/featureset.h"
#include "shellapp/framemenus.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestate.h"
#include "shellapp/mainframe.h"
#include "shelltest/dialogs.h"
#include "shelltest/shelltest.h"
#include "shownframe.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

std::set<std::string> ZipEntries(const std::string& archive) {
    std::set<std::string> out;
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) out.insert(zip_get_name(za, i, 0));
    zip_discard(za);
    return out;
}

class ProjectCommandsTest : public shelltest::ShellTest {
protected:
    // The stand-in wizard, which answers at once, before the tool folder's own.
    ProjectCommandsTest()
        : qxbin_("QXBIN", (std::string(BL_TEST_DIR) + "/shellmodules;" + BL_BIN_DIR).c_str()),
          qxcfg_("QXCFG", bltest::ChipsDir().c_str()) {}
    void SetUp() override {
        frame_ = std::make_unique<CMainFrame>(ide_);
        ASSERT_TRUE(frame_->Create());
    }
    void TearDown() override { frame_.reset(); }

    // Project > New with the stand-in wizard; the new project's settings, which come after it,
    // taken as they are. The ICE board type the wizard gave, as the settings saw it.
    int32_t NewProject() {
        int32_t board = -1;
        shelltest::AnswerWhenShown(frame_.get(), "ProjectSettingSheet", [this, &board](QDialog* d) {
            board = frame_->Features().Debugger().m_nIceBoardType;
            d->accept();
        });
        frame_->OnCommand(cmd::kNewProject);
        return board;
    }

    std::vector<std::string> OutputLines() const {
        std::vector<std::string> out;
        for (const QString& l : frame_->Features().Build().Output()->Lines()) out.push_back(l.toStdString());
        return out;
    }

    bltest::ScopedEnv qxbin_;
    bltest::ScopedEnv qxcfg_;
    std::unique_ptr<CMainFrame> frame_;
};

// The action of a menu entry of the main window, by the texts of its menu and its entry.
QAction* MenuEntry(QMainWindow* frame, const QString& menu, const QString& entry) {
    for (QAction* m : frame->menuBar()->actions()) {
        if (m->text() != menu || !m->menu()) continue;
        for (QAction* a : m->menu()->actions())
            if (a->text() == entry) return a;
    }
    return nullptr;
}

// Runs the step on the next modal dialog of that name as soon as it is shown.
void OnDialog(const char* name, std::function<void(QDialog*)> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [name, step, timer] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        step(d);
    });
    timer->start(20);
}

std::string Today() {
    return QDate::currentDate().toString("yyyyMMdd").toStdString();
}

TEST_F(ProjectCommandsTest, BackupAndRestoreFromTheMenusOfTheShownWindow) {
    frame_.reset();
    frame_ = shelltest::ShownMainFrame(ide_);
    ASSERT_TRUE(frame_);
    plat::MessageRecorder messages({plat::IDYES});
    std::string project = SampleProject();
    std::string folder = plat::DirOf(project);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    QAction* backup = MenuEntry(frame_.get(), "&Project", "&Backup...");
    QAction* restore = MenuEntry(frame_.get(), "&Project", "&Restore...");
    ASSERT_TRUE(backup && restore);

    const std::string name = "demo_" + Today() + "_000.ZIP";
    OnDialog("BackupProjectDialog", [&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("FileName")->text().toStdString(), name);
        d->findChild<QPlainTextEdit*>("Description")->setPlainText("before the change");
        d->accept();
    });
    // A changed source is offered for saving first (Yes), so that the backup holds the edit.
    SourceView* view = frame_->Features().Sources().OpenSourceAt(folder + "/demo.asm", 1);
    ASSERT_NE(view, nullptr);
    view->Buffer().InsertTextWithUndo(nullptr, 0, 0, u"; edited\n", nullptr, editor::CE_ACTION_TYPING);
    backup->trigger();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Save changes to " + folder + "/demo.asm?"});
    EXPECT_EQ(plat::ReadFileBytes(folder + "/demo.asm").value_or("").rfind("; edited\n", 0), 0u);
    frame_->Screen().CloseActive();
    std::string archive = folder + "/BACKUP/" + name;
    ASSERT_TRUE(plat::FileExists(archive)) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(OutputLines().back(), "Backup the project to " + archive + " is successful.");
    EXPECT_EQ(ide_.Recent().backups[0], archive);
    EXPECT_EQ(ZipEntries(archive), (std::set<std::string>{"demo.pjtx", "demo.asm", "demo.opt"}));
    plat::RunResult unzip = plat::Run({"unzip", "-t", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    EXPECT_TRUE(plat::FileExists(folder + "/BACKUP/demo.BFL"));

    std::string original = *plat::ReadFileBytes(folder + "/demo.asm");
    ASSERT_TRUE(plat::WriteFileAtomic(folder + "/demo.asm", "; changed\n"));
    messages.Clear();
    // The warning comes first; then no backup chosen: nothing changes.
    OnDialog("RestoreProjectDialog", [&](QDialog* d) { d->reject(); });
    restore->trigger();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Warning! All files will be overwritten to old ones.\n"
                                                         "Proceed to restore the project ?"});
    EXPECT_EQ(plat::ReadFileBytes(folder + "/demo.asm").value_or(""), "; changed\n");
    std::string shown;
    OnDialog("RestoreProjectDialog", [&](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("Backups");
        shown = list->currentItem() ? list->currentItem()->text().toStdString() : "";
        EXPECT_EQ(d->findChild<QPlainTextEdit*>("Description")->toPlainText(), "before the change");
        QTest::mouseClick(d->findChild<QPushButton*>("RestoreButton"), Qt::LeftButton);
    });
    restore->trigger();
    EXPECT_EQ(shown, name);
    // The open project's present state is kept as the "last" backup before it is overwritten.
    EXPECT_EQ(ZipEntries(folder + "/BACKUP/demo_last.ZIP"), (std::set<std::string>{"demo.pjtx", "demo.asm", "demo.opt"}));
    EXPECT_EQ(plat::ReadFileBytes(folder + "/demo.asm").value_or(""), original);
    EXPECT_EQ(OutputLines().back(), "Restore to " + folder + " is successful.");
    EXPECT_FALSE(frame_->Features().Projects().CurrentProject()->m_bDefault);
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->m_sProjectName, "demo");

    // A restore from the recent list shows no dialog; answering No to the warning leaves everything.
    ASSERT_TRUE(plat::WriteFileAtomic(folder + "/demo.asm", "; changed again\n"));
    messages.QueueAnswer(plat::IDNO);
    frame_->Features().Project().OnRestoreProject(archive);
    EXPECT_EQ(plat::ReadFileBytes(folder + "/demo.asm").value_or(""), "; changed again\n");
    messages.QueueAnswer(plat::IDYES);
    frame_->Features().Project().OnRestoreProject(archive);
    EXPECT_EQ(plat::ReadFileBytes(folder + "/demo.asm").value_or(""), original);
    // The "last" backup restored brings back what it held, not the state it then replaces.
    ASSERT_TRUE(plat::WriteFileAtomic(folder + "/demo.asm", "; third\n"));
    messages.QueueAnswer(plat::IDYES);
    frame_->Features().Project().OnRestoreProject(folder + "/BACKUP/demo_last.ZIP");
    EXPECT_EQ(plat::ReadFileBytes(folder + "/demo.asm").value_or(""), "; changed again\n");
}

// An example opened and left alone has nothing to save: closing it asks nothing and writes nothing.
TEST_F(ProjectCommandsTest, AProjectJustOpenedIsUnchanged) {
    plat::MessageRecorder messages;
    std::string project = SampleProject("QX48R30");
    const std::string before = *plat::ReadFileBytes(project);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    EXPECT_FALSE(frame_->Features().Projects().Workspace().NeedsSave());
    EXPECT_TRUE(frame_->Features().Project().CloseProject());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
    EXPECT_EQ(plat::ReadFileBytes(project).value_or(""), before);
}

// Project > Open Project starts in the open project's folder, not in the folder the IDE was
// started in.
TEST_F(ProjectCommandsTest, OpenProjectStartsInTheProjectsFolder) {
    plat::MessageRecorder messages;
    std::string project = SampleProject("QX48R30");
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    std::string shown;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        shown = dlg->directory().absolutePath().toStdString();
        dlg->reject();
    });
    frame_->OnCommand(cmd::kOpenProject);
    EXPECT_EQ(shown, plat::DirOf(project));
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->GetFilePath(), project);
}

// Opening another project closes the one before: a changed source is asked about (Cancel keeps
// everything), and its windows go with it.
TEST_F(ProjectCommandsTest, OpeningAnotherProjectClosesTheOneBefore) {
    plat::MessageRecorder messages;
    std::string first = SampleProject("QX48R30");
    std::string second = SampleProject("QX48C10");
    std::string source = plat::DirOf(first) + "/demo.asm";
    const std::string before = *plat::ReadFileBytes(source);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(first), 1u);
    SourceView* view = frame_->Features().Sources().OpenSourceAt(source, 1);
    ASSERT_NE(view, nullptr);
    view->Buffer().InsertTextWithUndo(nullptr, 0, 0, u"; edited\n", nullptr, editor::CE_ACTION_TYPING);
    messages.QueueAnswer(plat::IDCANCEL);
    EXPECT_EQ(frame_->Features().Projects().OpenProject(second), 0u);
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->GetFilePath(), first);
    EXPECT_TRUE(view->IsModified());
    messages.QueueAnswer(plat::IDNO);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(second), 1u);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Save changes to " + source + "?", "Save changes to " + source + "?"}));
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->GetFilePath(), second);
    EXPECT_EQ(frame_->Screen().MdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(plat::ReadFileBytes(source).value_or(""), before);
}

TEST_F(ProjectCommandsTest, MissingLibrariesAreNamed) {
    bltest::ScopedEnv none("QXBIN", "");
    plat::MessageRecorder messages;
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    frame_->OnCommand(cmd::kBackup);
    frame_->OnCommand(cmd::kNewProject);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Cannot find 'projvault.so'", "Cannot find 'startwiz.so'"}));
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->m_sProjectName, "demo");
}

TEST_F(ProjectCommandsTest, WizardAnswerBecomesASavedProject) {
    plat::MessageRecorder messages({plat::IDNO});
    bltest::ScopedEnv dir("BL_TEST_WIZARD_DIR", dir_.path().c_str());
    dir_.Write("wiz/main.asm", "  nop\n");
    dir_.Write("wiz/out/demo.MEM", "\x01\x00\x01\x00");
    const int32_t board = NewProject();
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(p->m_sTargetChip, "QX48C10");
    EXPECT_EQ(p->m_bUseBootLoader, 1);
    EXPECT_EQ(p->m_nBootLoaderMode, 2);
    EXPECT_EQ(p->m_sOutputDir, dir_ / "wiz/out");
    EXPECT_EQ(p->m_strMCUPackage, "SOP16");
    EXPECT_EQ(board, 7) << "the wizard's, until the settings bind the target again";
    ASSERT_FALSE(p->m_listOfSources.empty());
    EXPECT_EQ(p->m_listOfSources.front().path, dir_ / "wiz/main.asm");
    ASSERT_EQ(p->m_listOfLib.size(), 1u);
    EXPECT_EQ(p->m_listOfLib.front().path, "util");
    EXPECT_TRUE(plat::FileExists(dir_ / "wiz/demo.pjtx"));
    EXPECT_TRUE(plat::FileExists(dir_ / "wiz/out/demo.MEM.bak"));
    EXPECT_FALSE(plat::FileExists(dir_ / "wiz/out/demo.MEM"));
    EXPECT_NE(frame_->Menus().Title().find(dir_ / "wiz/demo.pjtx"), std::string::npos);
    // The Work Space shows it, and it heads the recent projects.
    ASSERT_NE(frame_->Features().Projects().ProjectPane(), nullptr);
    ASSERT_GT(frame_->Features().Projects().ProjectPane()->topLevelItemCount(), 0);
    EXPECT_EQ(frame_->Features().Projects().ProjectPane()->topLevelItem(0)->text(0).toStdString().rfind("Project: demo", 0), 0u);
    EXPECT_EQ(ide_.Recent().projects[0], dir_ / "wiz/demo.pjtx");
}

// A code configuration project takes the tool's settings (the file is the tool's exchange file,
// used up); the project folder's "doc" documents make up the new project's document book.
TEST_F(ProjectCommandsTest, WizardProjectTakesTheCodeConfigurationSettingsAndItsDocuments) {
    plat::MessageRecorder messages({plat::IDNO});
    bltest::ScopedEnv dir("BL_TEST_WIZARD_DIR", dir_.path().c_str());
    bltest::ScopedEnv pinforge("BL_TEST_WIZARD_PINFORGE", "1");
    dir_.Write("wiz/main.asm", "  nop\n");
    dir_.Write("wiz/_Pinforge.ini", "[Config]\nGUID={0A1B}\n[Tools]\nCompiler=-Dclock\n");
    dir_.Write("wiz/doc/pins of board.pdf", "%PDF");
    dir_.Write("wiz/doc/notes/old.txt", "");
    NewProject();
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(p->m_bPinforge, 1);
    EXPECT_EQ(p->m_strGUID, "{0A1B}");
    EXPECT_NE(p->m_CompilerFlagString.find("-Dclock"), std::string::npos) << p->m_CompilerFlagString;
    EXPECT_FALSE(plat::FileExists(dir_ / "wiz/_Pinforge.ini"));
    EXPECT_EQ(p->m_DocBook, (std::list<project::DOCUMENTBOOK>{{"pins of board.pdf", dir_ / "wiz/doc/pins of board.pdf"}}));
}

TEST_F(ProjectCommandsTest, WizardPairSplitsTheRomAndMarksBothProjects) {
    plat::MessageRecorder messages({plat::IDNO});
    bltest::ScopedEnv dir("BL_TEST_WIZARD_DIR", dir_.path().c_str());
    bltest::ScopedEnv pair("BL_TEST_WIZARD_PAIR", "1");
    dir_.Write("wiz/boot.asm", "  nop\n");
    NewProject();
    auto& list = frame_->Features().Projects().Workspace().m_listProjects;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(messages.texts().empty()) << ::testing::PrintToString(messages.texts());
    project::CQXIdeProject& app = *list.front();
    project::CQXIdeProject& boot = *list.back();
    EXPECT_EQ(boot.m_sProjectName, "boot");
    EXPECT_EQ(app.m_nEmulatedISPType, 1);
    EXPECT_EQ(boot.m_nEmulatedISPType, 0);
    EXPECT_NE(std::find(app.m_listOfSymDef.begin(), app.m_listOfSymDef.end(), "_CROM2PROM=1A"), app.m_listOfSymDef.end());
    EXPECT_NE(std::find(boot.m_listOfSymDef.begin(), boot.m_listOfSymDef.end(), "_CROM2PROM=2B"), boot.m_listOfSymDef.end());
    // The sample chip's ROM is 1024 words: the application takes 128 to 1007, the boot-loader 0 to 127.
    ASSERT_FALSE(boot.m_listOfSources.empty());
    EXPECT_EQ(boot.m_listOfSources.front().StartAddr, 0);
    EXPECT_EQ(boot.m_listOfSources.front().EndAddr, 127);
    ASSERT_FALSE(app.m_listOfSources.empty());
    EXPECT_EQ(app.m_listOfSources.front().StartAddr, 128);
    EXPECT_EQ(app.m_listOfSources.front().EndAddr, 1007);
    EXPECT_TRUE(plat::FileExists(dir_ / "wiz/boot.pjtx"));
}

TEST_F(ProjectCommandsTest, OpenTheOpenWorkspaceOrTheBinarySiblingOfAMissingXmlFile) {
    plat::MessageRecorder messages({plat::IDNO});
    std::string project = SampleProject();
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    p->m_bModified = 1;  // a reopen would have read the file again and cleared it
    EXPECT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    EXPECT_EQ(frame_->Features().Projects().CurrentProject(), p);
    EXPECT_EQ(p->m_bModified, 1);

    std::string binary = project.substr(0, project.size() - 1);
    p->WriteBinaryFile(binary);
    ASSERT_TRUE(frame_->Features().Project().CloseProject());
    std::remove(project.c_str());
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(frame_->Features().Projects().CurrentProject()->m_sProjectName, "demo");
    EXPECT_EQ(ide_.Recent().projects[0], binary);
    // The settings file keeps the XML form of the name.
    EXPECT_EQ(plat::ini::GetString(ide_.Stores().iniPath, "project", "path", ""), project);
    EXPECT_TRUE(plat::FileExists(binary + ".bak"));
    // The search folders of the project are in the environment for the tools.
    EXPECT_NE(std::string(std::getenv("QXLIB")).find(std::string(BL_BIN_DIR) + ";"), std::string::npos);
    // A project whose library folders leave out the suite's "LIB" still searches it first, with
    // the tool folder after it; the project's list stays as the user made it.
    project::CQXIdeProject* cur = frame_->Features().Projects().CurrentProject();
    cur->m_listLibDir = {"mylibs"};
    ASSERT_TRUE(frame_->Features().Projects().ApplyProjectPaths(cur->m_nCrossToolVendor));
    const std::string lib = build::SuiteFolder(cur->Host(), "LIB");
    const std::string qxlib = std::getenv("QXLIB");
    EXPECT_EQ(qxlib.rfind(lib + ";" + plat::SelfExeDir() + ";", 0), 0u) << qxlib;
    EXPECT_NE(qxlib.find(";" + cur->m_sProjectDirectory + "/mylibs;"), std::string::npos) << qxlib;
    EXPECT_EQ(cur->m_listLibDir, std::vector<std::string>{"mylibs"});
}

TEST_F(ProjectCommandsTest, AnOldProjectNamedInCapitalsIsRecordedWithTheXmlExtension) {
    plat::MessageRecorder messages({plat::IDNO});
    std::string project = SampleProject();
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    std::string old = plat::DirOf(project) + "/demo.PJT";
    frame_->Features().Projects().CurrentProject()->WriteBinaryFile(old);
    ASSERT_TRUE(frame_->Features().Project().CloseProject());
    ASSERT_EQ(frame_->Features().Projects().OpenProject(old), 1u) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(plat::ini::GetString(ide_.Stores().iniPath, "project", "path", ""), old + "x");
}

TEST_F(ProjectCommandsTest, ProjectFromParametersGetsTheToolChainDefinesForItsRom) {
    struct Case {
        int kind;
        const char* chip;
        std::vector<std::string> defines;
    } cases[] = {
        {3, "QX48C10", {"__V3__", "Disable_Bit_Initial"}},
        {3, "QX48R30", {"__V3__", "__PBP__=1", "Disable_Bit_Initial"}},
        {3, "QX66X50", {"__V3__", "__PBP__=2", "Disable_Bit_Initial"}},
        {0, "QX48C10", {"__V1__"}},
        {1, "QX48C10", {}},
        {2, "QX48C10", {"__V2__"}},
    };
    plat::MessageRecorder messages({plat::IDNO, plat::IDNO, plat::IDNO, plat::IDNO, plat::IDNO, plat::IDNO});
    int n = 0;
    for (const Case& c : cases) {
        std::string folder = dir_ / ("made" + std::to_string(n++));
        dir_.Write(folder.substr(dir_.path().size() + 1) + "/main.asm", "  nop\n");
        ProjectRequest r;
        r.projectPath = folder + "/made.pjtx";
        r.chip = c.chip;
        r.toolChain = c.kind;
        r.sources = "main.asm;extra.asm;";
        ASSERT_EQ(frame_->Features().Receiver().CreateProject(r), 1u) << c.chip;
        project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
        EXPECT_EQ(p->m_listOfSymDef, c.defines) << c.kind << " " << c.chip;
        std::vector<std::string> sources;
        for (const auto& s : p->m_listOfSources) sources.push_back(s.path);
        EXPECT_EQ(sources, (std::vector<std::string>{folder + "/main.asm", folder + "/extra.asm"}));
        EXPECT_TRUE(plat::FileExists(folder + "/made.pjtx"));
    }
}

// A project made from parameters takes the switches of the project before it, not its files,
// defines, folders or identity; the chip's option id and the output folder are the new project's.
TEST_F(ProjectCommandsTest, ProjectFromParametersTakesTheSettingsOfTheProjectBefore) {
    plat::MessageRecorder messages({plat::IDNO, plat::IDNO});
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    project::CQXIdeProject* old = frame_->Features().Projects().CurrentProject();
    const std::string oldFolder = old->m_sProjectDirectory;
    old->m_bListFile = 0;
    old->m_bGenDisassembly = 0;
    old->m_bDisplayHexValue = 1;
    old->m_bRunToMainAfterBuild = 0;
    old->m_nSteppingCmd = 1;
    old->m_strEntryFun = "boot";
    old->m_listOfSymDef = {"__V3__", "MINE=1"};
    old->m_listIncludeDir = {"inc"};
    old->m_strGUID = "{0123}";
    old->m_sOutputDir = oldFolder + "/Output";
    const uint32_t oldCompiler = old->m_dwIDCompiler;
    ASSERT_NE(old->m_dwOID, 0u);

    const std::string folder = dir_ / "made in parts";
    dir_.Write("made in parts/main.asm", "  nop\n");
    ProjectRequest r;
    r.projectPath = folder + "/made.pjtx";
    r.chip = "QX48C10";
    r.toolChain = old->m_nCrossToolVendor;
    r.sources = "main.asm";
    ASSERT_EQ(frame_->Features().Receiver().CreateProject(r), 1u);
    project::CQXIdeProject* p = frame_->Features().Projects().CurrentProject();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_bListFile, 0);
    EXPECT_EQ(p->m_bGenDisassembly, 0);
    EXPECT_EQ(p->m_bDisplayHexValue, 1);
    EXPECT_EQ(p->m_bRunToMainAfterBuild, 0);
    EXPECT_EQ(p->m_nSteppingCmd, 1);
    EXPECT_EQ(p->m_strEntryFun, "boot");
    EXPECT_EQ(p->m_dwIDCompiler, oldCompiler);  // the same tool chain
    ASSERT_EQ(p->m_listOfSources.size(), 1u);
    EXPECT_EQ(p->m_listOfSources.front().path, folder + "/main.asm");
    EXPECT_EQ(p->m_listOfSymDef, (std::vector<std::string>{"__V1__"}));
    EXPECT_TRUE(p->m_listIncludeDir.empty());
    EXPECT_EQ(p->m_strGUID, "");
    EXPECT_EQ(p->m_sProjectName, "made");
    EXPECT_EQ(p->m_sOutputDir, folder + "/Output");
    EXPECT_TRUE(plat::DirectoryExists(folder + "/Output"));
    EXPECT_FALSE(plat::DirectoryExists(oldFolder + "/Output"));
    EXPECT_EQ(p->m_dwOID, 0x04810001u);  // QX48C10's, from the chip database
    // Saved with it: nothing to ask about at the close.
    EXPECT_EQ(frame_->Features().Projects().Workspace().NeedsSave(), 0);
}

// Opening a project stores its chip's option id from the chip database when the file holds
// another; the examples hold their chips' ids and open unchanged.
TEST_F(ProjectCommandsTest, OpeningAProjectTakesItsChipsOptionId) {
    plat::MessageRecorder messages({plat::IDNO, plat::IDNO, plat::IDNO, plat::IDNO});
    ProjectSetup& projects = frame_->Features().Projects();
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        ASSERT_EQ(projects.OpenProject(SampleProject(chip)), 1u) << chip;
        EXPECT_EQ(projects.Workspace().NeedsSave(), 0) << chip;
    }
    EXPECT_TRUE(messages.texts().empty()) << ::testing::PrintToString(messages.texts());
    const std::string path = SampleProject("QX48R30");
    std::string text = *plat::ReadFileBytes(path);
    const std::string id = "m_dwOID=\"75694081\"";
    ASSERT_NE(text.find(id), std::string::npos);
    text.replace(text.find(id), id.size(), "m_dwOID=\"0\"");
    dir_.Write("projects/QX48R30/demo.pjtx", text);
    ASSERT_EQ(projects.OpenProject(path), 1u);
    EXPECT_EQ(projects.CurrentProject()->m_dwOID, 0x04830001u);
    EXPECT_EQ(projects.Workspace().NeedsSave(), 1);
}

TEST_F(ProjectCommandsTest, StartProjectAndDelete) {
    plat::MessageRecorder messages({plat::IDNO});
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    ide_.CommandLine().m_strStartProject = "nosuch";
    EXPECT_EQ(frame_->Features().Projects().ApplyStartProject(), 0);
    EXPECT_EQ(ide_.CommandLine().m_nExitCode, kExitStartProjectMissing);
    EXPECT_EQ(messages.texts().back(), "Can not find the start project nosuch'");
    ide_.CommandLine().m_strStartProject = "DEMO";
    EXPECT_EQ(frame_->Features().Projects().ApplyStartProject(), 1);
    ide_.CommandLine().Reset();

    // One project: delete does nothing; two: the answer Yes removes it and its option file.
    project::CQXIdeProject* demo = frame_->Features().Projects().CurrentProject();
    messages.Clear();
    frame_->Features().Projects().OnDeleteProject(demo);
    EXPECT_TRUE(messages.texts().empty());
    project::CQXIdeProject* copy = frame_->Features().Project().OnCloneProject(demo);
    ASSERT_NE(copy, nullptr);
    std::string option = plat::DirOf(demo->GetFilePath()) + "/demo_1.opt";
    ASSERT_TRUE(plat::FileExists(option));
    messages.QueueAnswer(plat::IDYES);
    frame_->Features().Projects().OnDeleteProject(copy);
    EXPECT_EQ(messages.texts().back(), "Are you sure to delete demo_1 ?");
    EXPECT_EQ(frame_->Features().Projects().Workspace().m_listProjects.size(), 1u);
    EXPECT_FALSE(plat::FileExists(option));
}

// Clone and Delete of the Project menu and the Delete key of the Work Space act on the project
// selected there, not on the current one: deleting a selected clone keeps the current project
// and its option file.
TEST_F(ProjectCommandsTest, CloneAndDeleteTakeTheProjectSelectedInTheWorkSpace) {
    frame_.reset();
    frame_ = shelltest::ShownMainFrame(ide_);
    ASSERT_TRUE(frame_);
    plat::MessageRecorder messages;
    ASSERT_EQ(frame_->Features().Projects().OpenProject(SampleProject()), 1u);
    project::CQXIdeProject* demo = frame_->Features().Projects().CurrentProject();
    const std::string folder = plat::DirOf(demo->GetFilePath());
    project::CQXIdeProject* copy = frame_->Features().Project().OnCloneProject(demo);
    ASSERT_NE(copy, nullptr);
    CProjectPane* pane = frame_->Features().Projects().ProjectPane();
    ASSERT_NE(pane, nullptr);
    auto select = [&](project::CQXIdeProject* p) {
        QTreeWidgetItem* item = pane->WidgetItem(pane->Tree().FindProjectItem(p));
        ASSERT_NE(item, nullptr);
        pane->setCurrentItem(item);
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& p : frame_->Features().Projects().Workspace().m_listProjects)
            out.push_back(p->m_sProjectName);
        return out;
    };

    select(copy);
    QAction* clone = MenuEntry(frame_.get(), "&Project", "C&lone Project");
    QAction* remove = MenuEntry(frame_.get(), "&Project", "&Delete Project");
    ASSERT_TRUE(clone && remove);
    clone->trigger();
    EXPECT_EQ(names(), (std::vector<std::string>{"demo", "demo_1", "demo_1_1"}));

    struct Case {
        const char* what;
        std::string name;
        std::function<void()> run;
    } cases[] = {
        {"the Delete key", "demo_1", [&] { QTest::keyClick(pane, Qt::Key_Delete); }},
        {"the Project menu", "demo_1_1", [&] { remove->trigger(); }},
    };
    for (const Case& c : cases) {
        project::CQXIdeProject* target = nullptr;
        for (const auto& p : frame_->Features().Projects().Workspace().m_listProjects)
            if (p->m_sProjectName == c.name) target = p.get();
        ASSERT_NE(target, nullptr) << c.what;
        select(target);
        messages.QueueAnswer(plat::IDYES);
        c.run();
        ASSERT_FALSE(messages.texts().empty()) << c.what;
        EXPECT_EQ(messages.texts().back(), "Are you sure to delete " + c.name + " ?") << c.what;
        EXPECT_FALSE(plat::FileExists(folder + "/" + c.name + ".opt")) << c.what;
        EXPECT_TRUE(plat::FileExists(folder + "/demo.opt")) << c.what;
        EXPECT_EQ(frame_->Features().Projects().CurrentProject(), demo) << c.what;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"demo"}));
    // The last project is never deleted: the Project menu grays Delete Project as the Work
    // Space's menu does, and offers it again with a second project.
    for (size_t projects : {1u, 2u}) {
        if (projects == 2) {
            ASSERT_NE(frame_->Features().Project().OnCloneProject(demo), nullptr);
        }
        select(demo);
        frame_->States().UpdateCommandUi();
        pane->Tree().ContextMenu(pane->Tree().FindProjectItem(demo));
        EXPECT_EQ(remove->isEnabled(), projects > 1) << projects;
        EXPECT_EQ(pane->Tree().IsCommandEnabled(cmd::kDeleteProject), projects > 1) << projects;
    }
}

// Closing the window with unsaved changes of the workspace asks to save them, whichever project
// holds them: Cancel keeps the window and the changes, Yes writes every project to the file.
TEST_F(ProjectCommandsTest, ClosingTheWindowAsksToSaveTheWorkspacesChanges) {
    struct Case {
        const char* change;
        std::function<void(CMainFrame&, const std::string& folder)> make;
        const char* saved;  // found in the project file after Yes
    };
    const Case cases[] = {
        {"a file added to the project",
         [](CMainFrame& f, const std::string& folder) { f.Features().Project().AddFilesToProject({folder + "/extra.asm"}); },
         "extra.asm"},
        {"a clone of the project", [](CMainFrame& f, const std::string&) { f.Features().Project().OnCloneProject(f.Features().Projects().CurrentProject()); },
         "demo_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        frame_.reset();
        frame_ = shelltest::ShownMainFrame(ide_);
        ASSERT_TRUE(frame_);
        std::string project = SampleProject();
        std::string folder = plat::DirOf(project);
        dir_.Write("projects/QX66X50/extra.asm", "; extra\n");
        ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
        c.make(*frame_, folder);
        plat::MessageRecorder messages({plat::IDCANCEL});
        EXPECT_FALSE(frame_->close());
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Save changes to demo?"});
        EXPECT_TRUE(frame_->isVisible());
        EXPECT_EQ(plat::ReadFileBytes(project).value_or("").find(c.saved), std::string::npos);
        messages.QueueAnswer(plat::IDYES);
        EXPECT_TRUE(frame_->close());
        EXPECT_NE(plat::ReadFileBytes(project).value_or("").find(c.saved), std::string::npos);
    }
}

// A No to a changed source takes effect only once nothing cancels the exit: a Cancel at the
// workspace's question after it keeps the source's changes and writes neither the source, nor the
// workspace's state, nor the start project; closing then with No to both writes the start project
// and leaves the files as they were.
TEST_F(ProjectCommandsTest, ACancelAtTheWorkspacesQuestionKeepsTheSourcesAndWritesNothing) {
    std::string project = SampleProject();
    std::string source = plat::DirOf(project) + "/demo.asm";
    const std::string before = *plat::ReadFileBytes(source);
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    SourceView* view = frame_->Features().Sources().OpenSourceAt(source, 1);
    ASSERT_NE(view, nullptr);
    view->Buffer().InsertTextWithUndo(nullptr, 0, 0, u"; edited\n", nullptr, editor::CE_ACTION_TYPING);
    ASSERT_NE(frame_->Features().Project().OnCloneProject(frame_->Features().Projects().CurrentProject()), nullptr);
    const std::string projectText = plat::ReadFileBytes(project).value_or("");
    const std::string& ini = frame_->Session().Stores().iniPath;
    plat::ini::WriteString(ini, "project", "path", "untouched", plat::IniEncoding::Utf16Le);

    plat::MessageRecorder messages({plat::IDNO, plat::IDCANCEL});
    EXPECT_FALSE(frame_->close());
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Save changes to " + source + "?", "Save changes to demo?"}));
    EXPECT_TRUE(view->IsModified()) << "the No took no effect";
    EXPECT_EQ(plat::ReadFileBytes(source).value_or(""), before);
    EXPECT_EQ(plat::ReadFileBytes(project).value_or(""), projectText);
    EXPECT_EQ(plat::ini::GetString(ini, "project", "path", ""), "untouched");

    messages.Clear();
    messages.QueueAnswer(plat::IDNO);
    messages.QueueAnswer(plat::IDNO);
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Save changes to " + source + "?", "Save changes to demo?"}));
    EXPECT_EQ(plat::ReadFileBytes(source).value_or(""), before);
    EXPECT_EQ(plat::ini::GetString(ini, "project", "path", ""), project);
}

// Project > Save Project on the first project of a workspace of two keeps the second in the
// workspace's file; on the second it writes that project's own file.
TEST_F(ProjectCommandsTest, SaveProjectKeepsTheWorkspacesOtherProjects) {
    plat::MessageRecorder messages;
    std::string project = SampleProject();
    ASSERT_EQ(frame_->Features().Projects().OpenProject(project), 1u);
    project::CQXIdeProject* copy = frame_->Features().Project().OnCloneProject(frame_->Features().Projects().CurrentProject());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(frame_->Features().Project().SaveProject(false, false));
    ASSERT_NE(plat::ReadFileBytes(project).value_or("").find("demo_1"), std::string::npos);
    frame_->States().UpdateCommandUi();
    QAction* save = frame_->Menus().Action(cmd::kSaveProject);
    ASSERT_TRUE(save && save->isEnabled());
    save->trigger();
    EXPECT_NE(plat::ReadFileBytes(project).value_or("").find("demo_1"), std::string::npos);
    frame_->Features().Projects().Workspace().m_posCurrent = copy;
    save->trigger();
    EXPECT_TRUE(plat::FileExists(copy->GetFilePath()));
    EXPECT_NE(plat::ReadFileBytes(project).value_or("").find("demo_1"), std::string::npos);
    EXPECT_TRUE(messages.texts().empty()) << ::testing::PrintToString(messages.texts());
}

} // namespace
