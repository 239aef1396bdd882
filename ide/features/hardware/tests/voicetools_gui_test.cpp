// The voice tools of the Tools menu on the real main window: enabled by the voice chip tables,
// the voice bench run with the chip's voice body and its library list taken into the project,
// and the downloader started with the data file and the window's handle.
#include <QAction>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/fs.h"
#include "platform/le.h"
#include "project/project.h"
#include "hardware/voicetools.h"
#include "editorfeature/sourcewindows.h"
#include "shelltest/debugwindow.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

TEST(VoiceTools, DataFileSpiLinesAndTheSizeWarning) {
    EXPECT_TRUE(IsSpiTemplateLine("QX61V10 1 2 3 spi"));
    EXPECT_TRUE(IsSpiTemplateLine("QX61V10\t1  2\t3 SPI 9"));
    EXPECT_FALSE(IsSpiTemplateLine("QX61V10 1 2 3"));
    EXPECT_FALSE(IsSpiTemplateLine("QX61V10 1 2 3 SPIX"));
    EXPECT_EQ(VoiceDataExtension(false, false, false), "VOC");
    EXPECT_EQ(VoiceDataExtension(true, false, false), "DAT");
    EXPECT_EQ(VoiceDataExtension(false, true, false), "DAT");
    EXPECT_EQ(VoiceDataExtension(false, false, true), "DAT");

    shell::VoiceMcuBody body;
    EXPECT_FALSE(VoiceDataTooLong(1049600, 0, false, 0, nullptr));
    EXPECT_TRUE(VoiceDataTooLong(1049601, 0, false, 0, nullptr));
    EXPECT_TRUE(VoiceDataTooLong(1049601, 0, false, 1, &body));
    EXPECT_FALSE(VoiceDataTooLong(1049601, 1, false, 0, nullptr));
    EXPECT_FALSE(VoiceDataTooLong(1049601, 0, true, 0, nullptr));
    EXPECT_FALSE(VoiceDataTooLong(1049601, 0, false, 2, nullptr));
    body.values[11] = 1;
    EXPECT_FALSE(VoiceDataTooLong(1049601, 0, false, 0, &body));
}

class VoiceToolsTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({"simulator.so"});
        if (IsSkipped()) return;
        bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
        messages_.Clear();
        plat::MakeDirectories(dir_ / "bin", 0755);
    }
    // A stand-in program that writes down its arguments, one in brackets each.
    void StandIn(const std::string& name) {
        dir_.Write("bin/" + name, "#!/bin/sh\nprintf '[%s]' \"$@\" > \"" + (dir_ / (name + ".args")) + "\"\n");
        ASSERT_EQ(chmod((dir_ / ("bin/" + name)).c_str(), 0755), 0);
    }
    std::string ArgsOf(const std::string& name) {
        for (int i = 0; i < 500 && !plat::FileExists(dir_ / (name + ".args")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return dir_.Read(name + ".args");
    }
};

TEST_F(VoiceToolsTest, TheVoiceBenchAndTheDownloaderOfAVoiceChip) {
    const std::string chip = frame_->BuildChip().m_sMcuName;
    EXPECT_FALSE(Choose(kToolsVoiceRomEditor));
    EXPECT_FALSE(Choose(kToolsVoiceDownload));
    ASSERT_NE(frame_->Action(kToolsVoiceDownload), nullptr);
    EXPECT_EQ(frame_->Action(kToolsVoiceDownload)->text(), "Voice && &Flash Download");

    // A voice body whose first number is 0: the editor only.
    shell::VoiceMcuBody body;
    body.name = chip;
    body.values[3] = 7;
    VoiceTablesOf(&frame_->Window()).voice = {body};
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(kToolsVoiceRomEditor)->isEnabled());
    EXPECT_FALSE(frame_->Action(kToolsVoiceDownload)->isEnabled());

    // The bench's library list beside the project file joins the project after its run.
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    const std::string projectFile = p->GetFilePath();
    // As the editor writes it: ".VTP", the name as 8-bit text ending in a zero.
    std::string list(128, '\0');
    plat::AppendU32LE(list, 1);
    const std::string lib = "voice.lib";
    list += char(lib.size() + 1);
    list += lib + '\0';
    list.resize(258, '\0');
    ASSERT_TRUE(plat::WriteFileAtomic(projectFile.substr(0, projectFile.rfind('.')) + ".VTP", list));
    p->m_listOfLib = {{"first.lib", -1, -1}, {"voice.lib", -1, -1}, {"last.lib", -1, -1}};
    auto libraries = [&] {
        std::string names;
        for (const project::LibFile& l : p->m_listOfLib) names += l.path + ",";
        return names;
    };
    // Looked up as the system looks up a program: not on PATH, the system says why, and the
    // libraries taken out for the run are back where they were.
    plat::MakeDirectories(dir_ / "nothing", 0755);
    {
        bltest::ScopedEnv path("PATH", (dir_ / "nothing").c_str());
        ASSERT_TRUE(Choose(kToolsVoiceRomEditor));
    }
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{std::strerror(ENOENT)});
    EXPECT_EQ(libraries(), "first.lib,voice.lib,last.lib,");
    EXPECT_TRUE(frame_->Window().isEnabled());
    messages_.Clear();

    // On PATH it runs with the chip's voice body; the libraries it lists then join the project,
    // and the keys go back to the source that had them.
    StandIn("voicebench");
    const std::string onPath = (dir_ / "bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    bltest::ScopedEnv path("PATH", onPath.c_str());
    QWidget* source = frame_->Sources().OpenSourceAt(dir_.Write("notes.asm", "; notes\n"), 1);
    ASSERT_NE(source, nullptr);
    source->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->hasFocus(); }, 5000));
    ASSERT_TRUE(Choose(kToolsVoiceRomEditor));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(ArgsOf("voicebench"), "[/c" + chip + "=7][4000][" + projectFile + "][0]");
    EXPECT_EQ(libraries(), "first.lib,last.lib,voice.lib,");
    EXPECT_TRUE(frame_->Window().isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->hasFocus(); }, 5000));

    // A run that leaves no list to read took nothing from the project.
    const std::string vtp = projectFile.substr(0, projectFile.rfind('.')) + ".VTP";
    dir_.Write("bin/voicebench", "#!/bin/sh\n: > \"" + vtp + "\"\nexit 1\n");
    ASSERT_EQ(chmod((dir_ / "bin/voicebench").c_str(), 0755), 0);
    ASSERT_TRUE(Choose(kToolsVoiceRomEditor));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(libraries(), "first.lib,last.lib,voice.lib,");
    EXPECT_TRUE(plat::FileExists(vtp));

    const std::string folders = (dir_ / "bin") + ";" + bltest::BinDir();
    bltest::ScopedEnv bin("QXBIN", folders.c_str());
    // The downloader gets the .DAT output of a chip with a voice body.
    VoiceTablesOf(&frame_->Window()).voice[0].values[0] = 1;
    ASSERT_TRUE(Choose(kToolsVoiceDownload));
    EXPECT_EQ(messages_.texts().size(), 1u) << "the data file is not there";
    messages_.Clear();
    const std::string dat = p->GetOutputFilePath("DAT");
    plat::MakeDirectories(p->m_sOutputDir, 0755);
    ASSERT_TRUE(plat::WriteFileAtomic(dat, std::string(16, '\x55')));
    StandIn("voiceload");
    // Emulation with no ICE bound: the downloader does not start, and the user hears why.
    frame_->Settings().m_nExecMode = 1;
    frame_->Settings().m_nConnectKind = 3;
    ASSERT_TRUE(Choose(kToolsVoiceDownload));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to connect to Varnel ICE."});
    EXPECT_FALSE(plat::FileExists(dir_ / "voiceload.args"));
    messages_.Clear();
    frame_->Settings().m_nExecMode = 0;
    // While the session simulates, the downloader gets the connection chosen for the hardware.
    frame_->Settings().m_nConnectKind = 4;
    ASSERT_TRUE(Choose(kToolsVoiceDownload));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    const std::string args = ArgsOf("voiceload");
    const std::string handle = plat::StrPrintf("%08x", unsigned(frame_->ChannelHandle()));
    EXPECT_EQ(args.substr(0, args.find("][" + handle)), "[" + chip + "][" + dat + "][0") << args;
    EXPECT_NE(args.find("][" + handle + "][4][0][0]"), std::string::npos) << args;
    EXPECT_FALSE(frame_->MonitorBusy());
}

// A voice bench that closes its output and runs on still holds the window until it ends, and the
// window is served meanwhile (it repaints, its timers run) instead of standing frozen.
TEST_F(VoiceToolsTest, TheWindowWaitsForTheBenchNotForItsOutput) {
    shell::VoiceMcuBody body;
    body.name = frame_->BuildChip().m_sMcuName;
    VoiceTablesOf(&frame_->Window()).voice = {body};
    dir_.Write("bin/voicebench", "#!/bin/sh\nexec >/dev/null 2>&1\nsleep 1\n");
    ASSERT_EQ(chmod((dir_ / "bin/voicebench").c_str(), 0755), 0);
    const std::string onPath = (dir_ / "bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    bltest::ScopedEnv path("PATH", onPath.c_str());
    bool served = false, heldMeanwhile = false;
    QTimer::singleShot(200, &frame_->Window(), [&] {
        served = true;
        heldMeanwhile = !frame_->Window().isEnabled();
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Choose(kToolsVoiceRomEditor));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(served);
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_TRUE(frame_->Window().isEnabled());
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

} // namespace
