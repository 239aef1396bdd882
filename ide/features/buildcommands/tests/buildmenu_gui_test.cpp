// The Build menu through the real main window: its commands wait while a tool or the target runs,
// and a build shows the tools' lines, an error line opening its source at the line, and a build
// after the source was mended saving it first.
#include <sys/stat.h>
#include <unistd.h>

#include <QDockWidget>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>

#include "debuggerfeature/debugpanewidgets.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shellapp/receiver.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

class BuildMenuTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override { frame_.reset(); }

    std::unique_ptr<shelltest::MainWindow> frame_;
    plat::MessageRecorder messages_;
};

TEST_F(BuildMenuTest, BuildIsDisabledWhileABuildWaits) {
    QAction* build = frame_->Action(cmd::kBuild);
    frame_->UpdateCommandUi();
    EXPECT_FALSE(build->isEnabled()) << "no project: the placeholder";

    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u) << ::testing::PrintToString(messages_.texts());
    frame_->UpdateCommandUi();
    EXPECT_TRUE(build->isEnabled());
    EXPECT_EQ(frame_->Action(cmd::kSaveToV6Project)->text().toStdString(), "Save to &V6 Project (DEMO.PRJ)");

    for (int32_t ToolWaitState::*flag : {&ToolWaitState::m_bWaitBuildScript, &ToolWaitState::m_bWaitCompiler,
                                         &ToolWaitState::m_bWaitAssembler}) {
        frame_->WaitState().*flag = 1;
        frame_->UpdateCommandUi();
        EXPECT_FALSE(build->isEnabled());
        EXPECT_FALSE(frame_->Action(cmd::kRebuildAll)->isEnabled());
        EXPECT_TRUE(frame_->Action(cmd::kSaveProject)->isEnabled());
        frame_->WaitState().*flag = 0;
    }
    frame_->Monitor().m_bConnected = frame_->Monitor().m_bRunning = true;
    frame_->UpdateCommandUi();
    EXPECT_FALSE(build->isEnabled());
    EXPECT_FALSE(frame_->Action(cmd::kOpenProject)->isEnabled());
}

TEST_F(BuildMenuTest, BuildShowsTheToolsLinesAndAnErrorLineOpensItsSource) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = SampleProject("QX48C10");
    std::string source = dir_ / "projects/QX48C10/demo.asm";
    std::string good = dir_.Read("projects/QX48C10/demo.asm");
    dir_.Write("projects/QX48C10/demo.asm", "; broken\n        ORG 0\n        BOGUS 1\n        END\n");
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());

    // A watch pane in front of the output: the build brings the output forward.
    QDockWidget* output = frame_->Pane(cmd::kPaneOutput);
    QDockWidget* watch = frame_->Pane(cmd::kPaneWatchFirst);
    ASSERT_TRUE(output && watch);
    watch->show();
    watch->raise();
    BL_ASSERT_WAIT(output->visibleRegion().isEmpty(), 5000);
    frame_->Action(cmd::kBuild)->trigger();
    BL_ASSERT_WAIT(!output->visibleRegion().isEmpty(), 5000);
    QStringList lines = frame_->BuildOutput()->Lines();
    std::string all = lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("Varnel Cross Assembler Version 2.98")) << all;
    EXPECT_EQ(lines.back().toStdString(), "'demo' - Total 1 error(s), 0 warning(s)") << all;
    int errorLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("Error(A")) errorLine = i;
    ASSERT_GE(errorLine, 0) << all;
    EXPECT_FALSE(plat::FileExists(dir_ / "projects/QX48C10/demo.TSK"));

    // A double click on the error line opens the source with the cursor on that line.
    OutputPane* pane = frame_->BuildOutput();
    QTextCursor at(pane->document()->findBlockByNumber(errorLine));
    pane->ensureCursorVisible();
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(at).center());
    // The double click leaves the button down for the application, which takes no typing then.
    QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(at).center());
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Path(), source);
    EXPECT_EQ(view->CurrentLine(), 3);
    EXPECT_EQ(view->SelectedText(), "        BOGUS 1");
    // The error line is red and marked, the source line carries the error mark, and the status bar
    // the message.
    EXPECT_EQ(pane->LineColour(errorLine), kOutputRed);
    EXPECT_EQ(pane->LineColour(0), kOutputNormal);
    EXPECT_EQ(pane->MarkedLine(), errorLine);
    EXPECT_EQ(view->Buffer().FindLineWithMark(editor::LineMarkError), 2);
    EXPECT_EQ(frame_->StatusText().toStdString(), "Unexpected symbol 'BOGUS'");
    // Assembler/Compiler on the open file that the assembler refuses ends with its messages, without
    // a summary line.
    frame_->Action(cmd::kCompile)->trigger();
    lines = frame_->BuildOutput()->Lines();
    EXPECT_TRUE(lines.contains("Assembling...")) << lines.join("\n").toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Error(A"); }))
        << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.join("\n").contains(" - Total ")) << lines.join("\n").toStdString();

    // Mended in the editor, the next Build saves it first and makes the program files; the file
    // keeps its LF line ends.
    view->View().SelectAll();
    view->View().ReplaceSelection(plat::Utf8ToUtf16(good));
    // Translated alone, the mended file ends with its summary (no emulator is needed for that) and
    // loses the marks of the old messages and of the old program's current and stepped lines; a
    // bookmark stays.
    view->Buffer().ChangeLineFlag(2, editor::LineMarkError, true, true);
    view->Buffer().ChangeLineFlag(3, editor::LineMarkCurrent, true, true);
    view->Buffer().ChangeLineFlag(4, editor::LineMarkTrace, true, true);
    view->Buffer().ChangeLineFlag(5, editor::LineMarkBookmark, true, true);
    frame_->Action(cmd::kCompile)->trigger();
    lines = frame_->BuildOutput()->Lines();
    EXPECT_EQ(lines.back().toStdString(), "'demo.asm' - Total 0 error(s), 0 warning(s)") << lines.join("\n").toStdString();
    for (uint32_t mark : {editor::LineMarkError, editor::LineMarkCurrent, editor::LineMarkTrace})
        EXPECT_EQ(view->Buffer().FindLineWithMark(mark), -1) << std::hex << mark;
    EXPECT_EQ(view->Buffer().FindLineWithMark(editor::LineMarkBookmark), 5);
    view->Buffer().ChangeLineFlag(5, editor::LineMarkBookmark, false, true);
    view->View().SelectAll();
    view->View().ReplaceSelection(plat::Utf8ToUtf16(good));
    EXPECT_TRUE(view->IsModified());
    frame_->Action(cmd::kBuild)->trigger();
    lines = frame_->BuildOutput()->Lines();
    EXPECT_EQ(lines.back().toStdString().rfind("'demo' - Total 0 error(s)", 0), 0u) << lines.join("\n").toStdString();
    EXPECT_EQ(dir_.Read("projects/QX48C10/demo.asm"), good);
    EXPECT_FALSE(view->IsModified());
    EXPECT_TRUE(plat::FileExists(dir_ / "projects/QX48C10/demo.TSK"));
    EXPECT_TRUE(plat::FileExists(dir_ / "projects/QX48C10/demo.COD"));
    // The build says which source it saved; with nothing changed it says nothing of the kind.
    EXPECT_EQ(lines.front().toStdString(), "'" + source + "' saved before the build.");
    // A source translated on its own after the build shows none of the program's checksums.
    messages_.Clear();
    frame_->Action(cmd::kCompile)->trigger();
    lines = frame_->BuildOutput()->Lines();
    EXPECT_EQ(lines.back().toStdString(), "'demo.asm' - Total 0 error(s), 0 warning(s)") << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.join("\n").contains("Checksum")) << lines.join("\n").toStdString();
    EXPECT_EQ(messages_.count(), 0u) << ::testing::PrintToString(messages_.texts());
    frame_->Action(cmd::kBuild)->trigger();
    EXPECT_FALSE(frame_->BuildOutput()->Lines().join("\n").contains("saved before the build"));
    // With "Save before running tools" off a change stays in the editor only.
    ide_.Editor().saveBeforeRunning = 0;
    view->View().SelectAll();
    view->View().ReplaceSelection(plat::Utf8ToUtf16(good + "; more\n"));
    frame_->Action(cmd::kBuild)->trigger();
    EXPECT_EQ(dir_.Read("projects/QX48C10/demo.asm"), good);
    EXPECT_TRUE(view->IsModified());
    EXPECT_FALSE(frame_->BuildOutput()->Lines().join("\n").contains("saved before the build"));
    ide_.Editor().saveBeforeRunning = 1;
    view->Buffer().SetModified(false);
}

// Build > Clear takes every program file the build made, the raw image of imagegen too; a project
// whose tool-chain has no builder says so for Build, Compile and Clear.
TEST_F(BuildMenuTest, ClearRemovesTheProgramFilesAndNoBuilderIsAnError) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    frame_->Action(cmd::kBuild)->trigger();
    QStringList lines = frame_->BuildOutput()->Lines();
    ASSERT_EQ(lines.back().toStdString().rfind("'demo' - Total 0 error(s)", 0), 0u) << lines.join("\n").toStdString();
    const std::string folder = dir_ / "projects/QX48C10/";
    for (const char* made : {"demo.TSK", "demo.COD", "demo.bin"}) ASSERT_TRUE(plat::FileExists(folder + made)) << made;
    frame_->Action(cmd::kClean)->trigger();
    for (const char* made : {"demo.TSK", "demo.COD", "demo.bin", "demo.MAP", "demo.OBJ"})
        EXPECT_FALSE(plat::FileExists(folder + made)) << made;
    EXPECT_TRUE(plat::FileExists(folder + "demo.asm"));

    frame_->GetCurrentProject()->m_nCrossToolVendor = 9;
    ASSERT_NE(frame_->Sources().OpenSourceAt(folder + "demo.asm", 1), nullptr);
    // Build says so as an error in a fresh pane; Compile and Clear add the plain text to what the
    // pane shows.
    struct Case {
        uint32_t id;
        QStringList lines;
    } cases[] = {
        {cmd::kBuild, {"Error: Unable to create the builder!"}},
        {cmd::kCompile, {"before", "Unable to create the builder!"}},
        {cmd::kClean, {"before", "Unable to create the builder!"}},
    };
    for (const Case& c : cases) {
        frame_->BuildOutput()->Clear();
        frame_->BuildOutput()->AppendLine("before");
        frame_->Action(c.id)->trigger();
        EXPECT_EQ(frame_->BuildOutput()->Lines(), c.lines) << c.id;
    }
    EXPECT_FALSE(plat::FileExists(folder + "demo.TSK"));
}

// A build that ran its tools shows the new program in the Disassembly pane, with its source lines,
// and writes that listing into the project's listing file, also when no target takes the download;
// a project that asks for no listing gets no file.
TEST_F(BuildMenuTest, ABuildWritesTheProjectListingTheDisassemblyPaneShows) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    QDockWidget* dock = frame_->Pane(cmd::kPaneDisassembly);
    auto* pane = dock ? dynamic_cast<DisassemblyPane*>(dock->widget()) : nullptr;
    ASSERT_NE(pane, nullptr);
    const std::string list = dir_ / "projects/QX48C10/demo.list";
    for (int asked : {0, 1}) {
        SCOPED_TRACE(asked);
        p->m_bGenDisassembly = asked;
        frame_->Action(cmd::kRebuildAll)->trigger();
        const std::string all = frame_->BuildOutput()->Lines().join("\n").toStdString();
        ASSERT_NE(all.find("Unable to connect to Varnel ICE."), std::string::npos) << all;
        EXPECT_EQ(plat::FileExists(list), asked == 1);
    }
    std::string shown;
    for (int i = 0; i < pane->View()->Model().rowCount(); ++i) shown += pane->View()->LineText(i) + "\r\n";
    EXPECT_EQ(dir_.Read("projects/QX48C10/demo.list"), shown);
    EXPECT_NE(shown.find(";file " + (dir_ / "projects/QX48C10/demo.asm")), std::string::npos) << shown;
    EXPECT_NE(shown.find("0000\t"), std::string::npos) << shown;
}

// A source of no kind the tools take stops the build as an error that the summary counts.
TEST_F(BuildMenuTest, ASourceOfNoKnownKindStopsTheBuildAsAnError) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    project::PRJSOURCEFILE notes;
    notes.path = dir_.Write("projects/QX48C10/notes.txt", "to do\n");
    frame_->GetCurrentProject()->m_listOfSources.push_back(notes);
    frame_->Action(cmd::kBuild)->trigger();
    const QStringList lines = frame_->BuildOutput()->Lines();
    EXPECT_TRUE(lines.contains(QString::fromStdString("Error: " + notes.path + ": Invalid file type!")))
        << lines.join("\n").toStdString();
    EXPECT_EQ(lines.back().toStdString(), "'demo' - Total 1 error(s), 0 warning(s)") << lines.join("\n").toStdString();
    EXPECT_FALSE(plat::FileExists(dir_ / "projects/QX48C10/demo.TSK"));
}

// A project of the other vendor's compiler runs the compiler that the IDE's settings name (the
// path in quotes, with a blank in it): the build hands it the project's command file, a compile of
// the open source the single-file command file through the build-script runner, which still finds
// it after the builder is gone.
TEST_F(BuildMenuTest, TheOtherVendorsCompilerIsTheOneTheSettingsName) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    const std::string seen = dir_ / "seen.cmd";
    const std::string compiler = dir_.Write("other cc/cc", "#!/bin/sh\ncp \"$2\" \"" + seen + "\"\n");
    ASSERT_EQ(::chmod(compiler.c_str(), 0755), 0);
    plat::ini::WriteString(ide_.Stores().iniPath, "Trident", "COMPILER", ("\"" + compiler + "\"").c_str(),
                           plat::IniEncoding::Utf16Le);
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    frame_->GetCurrentProject()->m_nCrossToolVendor = 1;
    const std::string source = dir_ / "projects/QX48C10/demo.asm";

    frame_->Action(cmd::kRebuildAll)->trigger();
    ASSERT_TRUE(plat::FileExists(seen)) << frame_->BuildOutput()->Lines().join("\n").toStdString();
    const std::string project = dir_.Read("seen.cmd");
    EXPECT_EQ(project.rfind("--chip=QX48C10 \r\n", 0), 0u) << project;
    EXPECT_NE(project.find("--rebuildall \r\n"), std::string::npos) << project;
    EXPECT_NE(project.find("\"" + source + "\" "), std::string::npos) << project;

    ::unlink(seen.c_str());
    ASSERT_NE(frame_->Sources().OpenSourceAt(source, 1), nullptr);
    frame_->Action(cmd::kCompile)->trigger();
    BL_ASSERT_WAIT(plat::FileExists(seen) && !dir_.Read("seen.cmd").empty(), 10000);
    EXPECT_EQ(dir_.Read("seen.cmd"), "--chip=QX48C10\r\n-C\r\n--outdir=" + (dir_ / "projects/QX48C10") +
                                          "\r\n--double\r\n\"" + source + "\"");
}

} // namespace

// The status bar's line and column follow the output pane while it has the focus.
TEST_F(BuildMenuTest, TheStatusBarShowsTheOutputPanesCursorWhileItHasTheFocus) {
    OutputPane* pane = frame_->BuildOutput();
    frame_->Pane(cmd::kPaneOutput)->show();
    pane->AppendLine("first line");
    pane->AppendLine("second line");
    frame_->UpdateCommandUi();
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndLineCol), "Ln 1, Col 1") << "no source and no output pane with the focus";
    QTextCursor at(pane->document()->findBlockByNumber(1));
    at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(at).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); }, 5000));
    frame_->UpdateCommandUi();
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndLineCol),
              QString("Ln 2, Col %1").arg(pane->textCursor().positionInBlock() + 1));
    EXPECT_EQ(pane->textCursor().blockNumber(), 1);
}
