// The configuration option commands under the offscreen platform, with
// stand-ins of the option editor and the option converter in a tool folder of the tests.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <utime.h>

#include "grepper/grepper.h"
#include "options/optioncommands.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "shellapp/application.h"
#include "shellapp/commands.h"
#include "shellapp/oem.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectsettings.h"
#include "shellapp/receiver.h"
#include "editorfeature/sourceview.h"
#include "shelltest/dialogs.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/records.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

// The stand-ins come before the tool folder, which holds the real option editor.
std::string Modules() { return std::string(BL_TEST_DIR) + "/optionmodules"; }

class OptionCommandsTest : public shelltest::ShellTest {
protected:
    // The environment is set here, before SetUp() creates the window. The log path can use dir_
    // because the base class is constructed before these members. QXBIN is a semicolon-separated
    // search list.
    OptionCommandsTest()
        : qxbin_("QXBIN", (Modules() + ";" + std::string(BL_BIN_DIR)).c_str()),
          qxcfg_("QXCFG", bltest::ChipsDir().c_str()),
          log_("BL_TEST_FUSECFG_LOG", (dir_ / "fusecfg.log").c_str()) {}
    // The ASSERT checks return from SetUp() on failure, and googletest then skips the test body,
    // so a body can rely on an open project and a filled folder_.
    void SetUp() override {
        frame_ = std::make_unique<shelltest::MainWindow>(ide_);
        ASSERT_TRUE(frame_->Create());
        project_ = SampleProject("QX48C10");
        folder_ = plat::DirOf(project_);
        ASSERT_EQ(frame_->OpenProject(project_), 1u) << ::testing::PrintToString(messages_.texts());
    }
    void TearDown() override {
        frame_.reset();
        // What the frame's widgets left queued goes before the test ends.
        QCoreApplication::sendPostedEvents();
        // Outside an event loop, the plain call above can hold back deletions requested with
        // deleteLater(). Naming the event type delivers them, while the message recorder and the
        // environment members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Splits the editor's log into one string per call, oldest first: "a\nb\n" gives {"a", "b"}
    // and an empty log gives an empty list. The split counts on a newline after the last call too.
    // The log grows through a test, so counts include earlier runs.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        std::string all = dir_.Read("fusecfg.log");
        for (size_t at = 0, end; at < all.size(); at = end + 1) {
            end = all.find('\n', at);
            out.push_back(all.substr(at, end - at));
        }
        return out;
    }
    // Sets access and modification time to the same whole second, so that tests of file age don't
    // depend on the clock. A failing ASSERT leaves only this helper, and the calling test runs on.
    void SetTime(const std::string& path, time_t t) {
        struct utimbuf times {t, t};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    // Gives 0 for a file that can't be examined, which no test here uses as a real time.
    time_t TimeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
    }

    // Runs the command with `answer` working the dialog it opens.
    void WithDialog(uint32_t command, std::function<void(QDialog*)> answer) {
        shelltest::WithDialog(*frame_, command, std::move(answer));
    }

    // Members are destroyed in reverse order, so the window would go before the recorder and the
    // environment settings even without the reset in TearDown().
    bltest::ScopedEnv qxbin_, qxcfg_, log_;
    plat::MessageRecorder messages_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    std::string project_, folder_;
};

TEST_F(OptionCommandsTest, EditorRunsOnTheOptionFileAndAChangeAsksForANewBuild) {
    // The board type comes back as the last argument of the editor's call, hence the 5 expected
    // below.
    frame_->IceBoardType() = 5;
    frame_->BuildReady() = 1;
    frame_->OnCommand(cmd::kConfigurationOptions);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"MicFig QX48C10 " + folder_ + "/demo.opt 5"}));
    EXPECT_EQ(frame_->BuildReady(), 1) << "closed without saving";
    EXPECT_EQ(frame_->WaitState().m_bWaitBuildScript, 0);

    // With a modification time far in the past, a write by the editor shows as a newer time.
    SetTime(folder_ + "/demo.opt", 1000);
    bltest::ScopedEnv edit("BL_TEST_FUSECFG_EDIT", "1");
    frame_->Settings().m_nExecMode = 0;
    frame_->OnCommand(cmd::kConfigurationOptions);
    EXPECT_EQ(frame_->BuildReady(), 0);
    // In simulation a warning comes first, and the editor opens after it.
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Invalid configuration options in the software simulation"}));
    // The second run added a line to the first one's, which shows that the simulation warning did
    // not stop the editor.
    EXPECT_EQ(Calls().size(), 2u);
}

// Three candidate files cover the import's outcomes: a wrong chip gives an error, a missing header
// is refused without a message, and a matching chip leads to a question whose answer decides. The
// matching file spells the chip in lower case, so the comparison must ignore case.
TEST_F(OptionCommandsTest, ImportChecksTheChipAndAsksBeforeReplacing) {
    using bltest::Rec;
    std::string header = Rec(0x48).Name("QCONFIG").Bytes();
    // The bytes are kept to prove that the two refusals and the answer No left the project's file
    // as it was.
    std::string mine = *plat::ReadFileBytes(folder_ + "/demo.opt");
    std::string other = dir_.Write("other.opt", header + Rec(0x88).B(0).B(1).Name("QX66X50").Bytes() + Rec(0x8A).Bytes());
    std::string same = dir_.Write("same.opt", header + Rec(0x88).B(0).B(1).Name("qx48c10").Bytes() + Rec(0x8A).Bytes());
    std::string bare = dir_.Write("bare.opt", Rec(0x88).B(0).B(1).Name("QX48C10").Bytes());

    EXPECT_FALSE(frame_->Options().ImportConfigurationOptions(other));
    EXPECT_EQ(messages_.texts().back(), "Error:MCU Mismatched!");
    // The recorder keeps earlier messages, so silence is proved by an unchanged count and not by
    // an empty list.
    size_t shown = messages_.texts().size();
    EXPECT_FALSE(frame_->Options().ImportConfigurationOptions(bare));
    EXPECT_EQ(messages_.texts().size(), shown) << "no header: silently nothing";
    // The answer has to be queued before the call, because the question is asked and answered
    // inside it.
    messages_.QueueAnswer(plat::IDNO);
    EXPECT_FALSE(frame_->Options().ImportConfigurationOptions(same));
    EXPECT_EQ(*plat::ReadFileBytes(folder_ + "/demo.opt"), mine);

    messages_.QueueAnswer(plat::IDYES);
    EXPECT_TRUE(frame_->Options().ImportConfigurationOptions(same));
    EXPECT_EQ(*plat::ReadFileBytes(folder_ + "/demo.opt"), *plat::ReadFileBytes(same));
    EXPECT_EQ(Calls().back(), "MicFig QX48C10 " + folder_ + "/demo.opt 0") << "the editor opens on the import";
}

// The argument is the old chip, while the project already carries the new one. The call returns
// true in all three cases here, even when the option file is deleted, so the return value doesn't
// tell whether the options survived.
TEST_F(OptionCommandsTest, ConversionToANewChipKeepsOrDeletesTheOptionFile) {
    std::string opt = folder_ + "/demo.opt";
    frame_->GetCurrentProject()->m_sTargetChip = "QX48R30";
    EXPECT_TRUE(frame_->Options().ConvertProjectOptions("QX48C10"));
    EXPECT_EQ(dir_.Read(opt), "QX48C10->QX48R30");
    {
        // A converter result of -1 counts as a failed conversion: the options of the old chip are
        // removed and not left for the new one.
        bltest::ScopedEnv failing("BL_TEST_FUSEPORT_RESULT", "-1");
        EXPECT_TRUE(frame_->Options().ConvertProjectOptions("QX48C10"));
        EXPECT_FALSE(plat::FileExists(opt));
    }
    // Without the converter the next editor run starts from the chip's defaults.
    dir_.Write(opt, "x");
    bltest::ScopedEnv bare("QXBIN", BL_BIN_DIR);
    EXPECT_TRUE(frame_->Options().ConvertProjectOptions("QX48C10"));
    EXPECT_FALSE(plat::FileExists(opt));
}

TEST_F(OptionCommandsTest, ViewerWantsAProgramBuiltAfterTheOptions) {
    // The option file's time of 5000 is the mark: a program file of 4000 is stale and one of 6000
    // is current. The task file keeps the time of its writing, far later than 5000, so only the
    // program file decides.
    SetTime(folder_ + "/demo.opt", 5000);
    dir_.Write(folder_ + "/demo.COD", "c");
    dir_.Write(folder_ + "/demo.TSK", "t");
    SetTime(folder_ + "/demo.COD", 4000);
    frame_->OnCommand(cmd::kOptionTableViewer);
    EXPECT_EQ(messages_.texts().back(), "Build/ReBuild the project before printing the option.");
    SetTime(folder_ + "/demo.COD", 6000);
    {
        bltest::ScopedEnv none("QXBIN", Modules().c_str());
        frame_->OnCommand(cmd::kOptionTableViewer);
        EXPECT_EQ(messages_.texts().back(), "Cannot find 'fusesheet'");
    }
    // The menu command starts the viewer found along QXBIN with the program file.
    std::string log = dir_ / "viewer.log";
    // The script writes to a temporary name and renames it, so the wait below can't see the log
    // before its line is complete.
    dir_.Write("viewer/fusesheet", "#!/bin/sh\necho \"$@\" > " + log + ".tmp && mv " + log + ".tmp " + log + "\n");
    ::chmod((dir_ / "viewer/fusesheet").c_str(), 0755);
    bltest::ScopedEnv viewer("QXBIN", (dir_ / "viewer").c_str());
    size_t before = messages_.count();
    frame_->Action(cmd::kOptionTableViewer)->trigger();
    // The viewer runs as a separate process, so the test polls for its log, up to 500 times 10 ms
    // or about five seconds. qWait() keeps Qt events running meanwhile.
    for (int i = 0; i < 500 && !plat::FileExists(log); ++i) QTest::qWait(10);
    EXPECT_EQ(dir_.Read(log), folder_ + "/demo.COD\n");
    EXPECT_EQ(messages_.count(), before);
    // An OEM brand with a program-file extension of its own: the viewer shows that file.
    OemBrand saved = Brand();
    // Brand() is state shared by the whole process. It is copied before the change and put back
    // before the last check, so that later tests see the usual brand.
    Brand().m_bOwnBrand = 0;
    Brand().m_strXtpSuffix = "XTP";
    dir_.Write(folder_ + "/demo.XTP", "x");
    ::unlink(log.c_str());
    frame_->Action(cmd::kOptionTableViewer)->trigger();
    for (int i = 0; i < 500 && !plat::FileExists(log); ++i) QTest::qWait(10);
    Brand() = saved;
    EXPECT_EQ(dir_.Read(log), folder_ + "/demo.XTP\n");
}

TEST_F(OptionCommandsTest, BuildSavesTheOptionsWithoutTouchingTheOptionFileTime) {
    std::string opt = folder_ + "/demo.opt";
    // An arbitrary old time: if the build rewrote the file without restoring its time, the later
    // comparison would show the present time instead.
    SetTime(opt, 1234567);
    frame_->IceBoardType() = 2;
    frame_->OnCommand(cmd::kRebuildAll);
    std::vector<std::string> calls = Calls();
    // The whole log is searched because the position of the save among the calls is not part of
    // what is tested.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SaveOption QX48C10 " + opt + " 2"), calls.end())
        << ::testing::PrintToString(calls);
    EXPECT_EQ(TimeOf(opt), 1234567);
    // rfind() with position 0 is a "starts with" test, so the text after the error count may vary.
    EXPECT_EQ(frame_->BuildOutput()->Lines().back().toStdString().rfind("'demo' - Total 0 error(s)", 0), 0u)
        << frame_->BuildOutput()->Lines().join("\n").toStdString();
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(OptionCommandsTest, SettingsWithANewChipConvertTheOptionsAndLeaveStaleFilesBehind) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // Gives the sources real address ranges first, so that the -1 expected later can only come
    // from the chip change.
    p->SetAllAddressRanges(0, 100);
    dir_.Write(folder_ + "/demo.MEM", "data");
    dir_.Write(folder_ + "/demo.CCF", "[Config]");
    // The settings are applied as a pair: `before` describes the project as it is, and `after` is
    // a copy with the edits.
    ProjectSettingsValues before = ProjectSettingsValues::From(*p);
    ProjectSettingsValues after = before;
    after.chip = "QX48R30";
    // The parent folder "nowhere" doesn't exist, so this output folder is not taken over and the
    // project keeps its old one, while the other edits still apply.
    after.outputDir = dir_ / "nowhere/out";
    after.includeDirs = {"inc"};
    frame_->RebuildNeeded() = 0;
    frame_->ApplyProjectSettings(before, after);
    EXPECT_EQ(p->m_sTargetChip, "QX48R30");
    EXPECT_EQ(dir_.Read(folder_ + "/demo.opt"), "QX48C10->QX48R30");
    EXPECT_FALSE(plat::FileExists(folder_ + "/demo.MEM")) << "neither chip has EEPROM";
    EXPECT_FALSE(plat::FileExists(folder_ + "/demo.CCF"));
    for (const project::PRJSOURCEFILE& s : p->m_listOfSources) EXPECT_EQ(s.StartAddr, -1) << s.path;
    EXPECT_EQ(p->m_sOutputDir, folder_) << "the output folder's parent is missing";
    EXPECT_EQ(frame_->BuildChip().m_sMcuName, "QX48R30");
    EXPECT_EQ(frame_->RebuildNeeded(), 1);
    // The relative "inc" is expected as a full path under the project folder, closed by a
    // semicolon as a list entry.
    EXPECT_NE(std::string(std::getenv("QXINCLUDE")).find(folder_ + "/inc;"), std::string::npos);
    std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "MicFig QX48R30 " + folder_ + "/demo.opt 0") << "the options of the new chip are reviewed";
}

TEST_F(OptionCommandsTest, SheetEditsACopyAndCancelChangesNothing) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // Both values are saved to compare with: the output folder after Cancel, and the link flags
    // after OK, which must survive a pass through the sheet untouched.
    std::string flags = p->m_LinkFlagString, out = p->m_sOutputDir;
    WithDialog(cmd::kProjectSettings, [](QDialog* d) {
        d->findChild<QLineEdit*>("OutputFolder")->setText("elsewhere");
        d->reject();
    });
    EXPECT_EQ(p->m_sOutputDir, out);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/elsewhere"));
    WithDialog(cmd::kProjectSettings, [](QDialog* d) {
        // On OK a relative name is resolved against the project folder, and the folder is created.
        d->findChild<QLineEdit*>("OutputFolder")->setText("out");
        d->accept();
    });
    EXPECT_EQ(p->m_sOutputDir, folder_ + "/out");
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/out"));
    EXPECT_EQ(p->m_LinkFlagString, flags);
}

TEST_F(OptionCommandsTest, AnotherToolChainDropsTheObjectFilesOfTheSources) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    std::string obj = dir_.Write(folder_ + "/demo.OBJ", "old object");
    ProjectSettingsValues before = ProjectSettingsValues::From(*p);
    ProjectSettingsValues after = before;
    // Applying equal settings is the control case: without a change of tool chain the object file
    // must stay.
    frame_->ApplyProjectSettings(before, after);
    EXPECT_TRUE(plat::FileExists(obj)) << "the same chain keeps them";
    WithDialog(cmd::kProjectSettings, [](QDialog* d) {
        auto* chain = d->findChild<QComboBox*>("ToolChain");
        // The entry is found by its stored data value, not its position, so the order of the list
        // doesn't matter.
        chain->setCurrentIndex(chain->findData(2));
        d->accept();
    });
    EXPECT_EQ(p->m_nCrossToolVendor, 2);
    EXPECT_FALSE(plat::FileExists(obj));
}

TEST_F(OptionCommandsTest, AddedFilesJoinTheSourcesAndAskForARebuild) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    size_t n = p->m_listOfSources.size();
    frame_->RebuildNeeded() = 0;
    std::string extra = dir_.Write(folder_ + "/extra.asm", "        END\n");
    EXPECT_TRUE(frame_->Project().AddFilesToProject({extra}));
    EXPECT_EQ(p->m_listOfSources.size(), n + 1);
    EXPECT_EQ(frame_->RebuildNeeded(), 1);
    // Cleared again, so that the refused duplicate can be seen to ask for no rebuild.
    frame_->RebuildNeeded() = 0;
    EXPECT_FALSE(frame_->Project().AddFilesToProject({extra})) << "already a member";
    EXPECT_EQ(frame_->RebuildNeeded(), 0);
}

} // namespace
