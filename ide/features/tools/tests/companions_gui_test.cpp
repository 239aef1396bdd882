// The Tools menu's companion programs through the real main window: a program missing from QXBIN
// is told once in the system's words and nothing is started or written; the LCD simulator of the
// bundled LCD chip gets its map file and its arguments, the code generator its folder, language and chip; the peripheral manager opens on a bound chip.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"
#include "projectfeature/projectcommands.h"
#include "shellapp/ideprofile.h"
#include "shellapp/outputpane.h"
#include "shellapp/language.h"
#include "shelltest/debugwindow.h"
#include "shellapp/commands.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

constexpr uint32_t kDiagnose = 32819, kLcdSimulator = 32825, kLibraryManager = 32822, kSnippetgen = 38345,
                   kPeripherals = 32826;

class CompanionWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({"simulator.so"});
        if (IsSkipped()) return;
        project_ = SampleProject("QX48R30");
        bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
        ASSERT_EQ(frame_->OpenProject(project_), 1u) << ::testing::PrintToString(messages_.texts());
        messages_.Clear();
        plat::MakeDirectories(dir_ / "bin", 0755);
    }
    std::string MapPath() { return ide_.Stores().appDataFolder + "/panelsim.MAP"; }
    std::string project_;
};

TEST_F(CompanionWindowTest, AMissingProgramIsToldOnceAndNothingIsStarted) {
    bltest::ScopedEnv bin("QXBIN", (dir_ / "bin").c_str());
    for (auto [command, program] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {kLcdSimulator, "panelsim"}, {kLibraryManager, "archivist"}, {kSnippetgen, "snippetgen"},
             {kDiagnose, "icecheck32"}}) {
        messages_.Clear();
        frame_->Settings().m_nConnectKind = 0;
        ASSERT_TRUE(Choose(command)) << program;
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{std::string("Cannot find '") + program + "'"}) << program;
        EXPECT_TRUE(frame_->Window().isEnabled());
        EXPECT_FALSE(frame_->MonitorBusy()) << program;
    }
    EXPECT_FALSE(plat::FileExists(MapPath())) << "no map file without the simulator";
}

// The self-test takes the emulator, not the user's breakpoints: their marks stay drawn, the marks
// of the last messages go.
TEST_F(CompanionWindowTest, DiagnoseLeavesTheBreakpointsDrawn) {
    const std::string source = plat::DirOf(project_) + "/demo.asm";
    ASSERT_NE(frame_->Sources().OpenSourceAt(source, 12), nullptr);
    ASSERT_TRUE(Choose(32810));  // Toggle Breakpoint
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->LineWithMark(editor::LineMarkBreakpoint), 12);
    view->Buffer().ChangeLineFlag(3, editor::LineMarkError, true, true);
    frame_->BuildOutput()->AppendLine("Error(A0010) demo.asm 4 : Unexpected symbol 'BOGUS'");
    frame_->BuildOutput()->MarkLine(0);
    bltest::ScopedEnv bin("QXBIN", (dir_ / "bin").c_str());
    frame_->Settings().m_nConnectKind = 0;
    ASSERT_TRUE(Choose(kDiagnose));
    EXPECT_EQ(view->LineWithMark(editor::LineMarkBreakpoint), 12);
    EXPECT_EQ(view->Buffer().FindLineWithMark(editor::LineMarkError), -1);
    EXPECT_EQ(frame_->BuildOutput()->MarkedLine(), -1);
}

TEST_F(CompanionWindowTest, TheLcdSimulatorGetsItsMapFileAndArguments) {
    // A stand-in simulator that writes down its arguments.
    const std::string args = dir_ / "bin/args.txt";
    dir_.Write("bin/panelsim", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"" + args + "\"\n");
    ASSERT_EQ(chmod((dir_ / "bin/panelsim").c_str(), 0755), 0);
    bltest::ScopedEnv bin("QXBIN", (dir_ / "bin").c_str());
    ASSERT_TRUE(Choose(kLcdSimulator));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    const std::optional<std::string> map = plat::ReadFileBytes(MapPath());
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), 1024u + 4 + 7 + 6);
    EXPECT_EQ(map->substr(0, 1024), std::string(1024, '\xFF'));
    EXPECT_EQ(plat::GetU32LE(reinterpret_cast<const unsigned char*>(map->data() + 1024)), 7u);
    EXPECT_EQ(map->substr(1028, 7), "QX48R30");
    // The chip's "LCD, 1, 0" (monitor channel 0) and its LCD memory 40H to 5FH of bank 1.
    EXPECT_EQ(map->substr(1035), std::string("\x00\x00\x40\x01\x5F\x01", 6));

    ASSERT_TRUE(QTest::qWaitFor([&] { return plat::FileExists(args) && !plat::ReadFileBytes(args)->empty(); }, 10000));
    const int mode = frame_->Settings().m_nExecMode;
    EXPECT_EQ(*plat::ReadFileBytes(args), "[" + std::to_string(mode) + "]") << "no .LCD output file: the mode alone";
}

// Tools > V3 snippetgen starts the generator with the project's output folder, the code page of
// the IDE's language and the project's chip, each one argument, and does not wait for it.
TEST_F(CompanionWindowTest, SnippetgenGetsTheOutputFolderLanguageAndChip) {
    const std::string args = dir_ / "bin/args.txt";
    dir_.Write("bin/snippetgen", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"" + args + ".part\"; mv \"" + args + ".part\" \"" +
                                     args + "\"\n");
    ASSERT_EQ(chmod((dir_ / "bin/snippetgen").c_str(), 0755), 0);
    bltest::ScopedEnv bin("QXBIN", (dir_ / "bin").c_str());
    ASSERT_TRUE(Choose(kSnippetgen));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(QTest::qWaitFor([&] { return plat::FileExists(args); }, 10000));
    const std::string out = frame_->GetCurrentProject()->m_sOutputDir;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(*plat::ReadFileBytes(args), "[/outdir=" + out + "][/lang=" +
                                              std::to_string(GetUiCodePage(Languages().m_nUiLanguage)) +
                                              "][/mcu=QX48R30]");
}

TEST_F(CompanionWindowTest, TheLcdSimulatorHearsOfTheBoundModeAndStopsForABuild) {
    std::vector<std::pair<uint32_t, uint32_t>> heard;
    plat::Hwnd lcd = plat::CreateChannelWindow("panelsim", "panelsim", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        heard.push_back({m.message, m.wParam});
        return 1;
    });
    ASSERT_NE(lcd, 0u);
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_EQ(session_->Connection().SelectExecMode(0), 1);
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{{1635, 0}}));
    heard.clear();
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), (std::pair<uint32_t, uint32_t>{1634, 0}));
    plat::DestroyChannelWindow(lcd);
}

// Tools > Virtual Peripherals: with no chip bound to the simulator the manager says so in the
// IDE's own message box and stays closed; once a debug session has bound the chip it opens.
TEST_F(CompanionWindowTest, VirtualPeripheralsOpenTheManagerOnceTheChipIsBound) {
    if (!plat::FileExists(bltest::BinDir() + "/periphhub.so") || !plat::FileExists(bltest::BinDir() + "/mnemox"))
        GTEST_SKIP() << "needs periphhub and the assembler";
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str()), cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");  // the manager's messages come to the recorder
    auto manager = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "VPMCLASS") return w;
        return nullptr;
    };
    ASSERT_TRUE(Choose(kPeripherals));
    // (The plug-in list lies in the program's folder, which here is the test's.)
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_EQ(messages_.texts().back(), "Benchline is not in simulation mode.");
    EXPECT_EQ(manager(), nullptr);
    messages_.Clear();

    // The QX48C10 example, built into a debug session on the simulator.
    frame_->Project().CloseProject();
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild)) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(session_->Run().m_bDebugReady) << frame_->BuildOutput()->Lines().join("\n").toStdString()
                                                << ::testing::PrintToString(messages_.texts());
    messages_.Clear();
    ASSERT_TRUE(Choose(kPeripherals));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager() && manager()->isVisible(); }, 10000));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    manager()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager() == nullptr; }, 10000)) << "closed, the manager goes";
}

} // namespace
