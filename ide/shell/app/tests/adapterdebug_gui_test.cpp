// The debug adapter on the real main window: the virtual adapter with a bundled chip as its target,
// found at start through the adapter manager's table and named in the connection message, and the
// build of the C example downloading through it.
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debugger/runcontrol.h"
#include "hardware/iceport.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "shellapp/adaptertools.h"
#include "shellapp/commands.h"
#include "shellapp/debugsession.h"
#include "shellapp/ideprofile.h"
#include "shellapp/mainframe.h"
#include "shellapp/outputpane.h"
#include "debugwindow.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

class AdapterDebugWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX48C10/c", "ocd", {"demo.pjtx", "demo.c", "demo.opt"});
    }
    void TearDown() override {
        CProbeflash::The().Unload();
        DebugWindowTest::TearDown();
    }

    // The window in `mode`, started as the application starts it: the stored mode, the hardware
    // found, the project opened, the target bound and connected.
    void Start(const char* mode, const std::string& folder) {
        frame_.reset();
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "probeflash.so", "MATH6.LIB"});
        if (HasFatalFailure() || IsSkipped()) return;
        plat::ini::WriteString(shellapp::Stores().iniPath, "connect", "mode", mode, plat::IniEncoding::Utf16Le);
        EXPECT_EQ(frame_->OpenProject(dir_ / (folder + "/demo.pjtx")), 1u) << ::testing::PrintToString(messages_.texts());
        session_->StartupConnect();
    }

    std::vector<std::string> OutputLines() {
        std::vector<std::string> out;
        for (const QString& l : frame_->BuildOutput()->Lines()) out.push_back(l.toStdString());
        return out;
    }
};

// The start-up through the adapter: found through the polling list, connected for on-chip
// debugging, named from the adapter table; a build then goes past the adapter's checks into the
// download.
TEST_F(AdapterDebugWindowTest, StartConnectsTheAdapterAndTheBuildDownloadsThroughIt) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    // Read when iceport loads: the adapter's target runs the chip.
    bltest::ScopedEnv adapter("QXVTAP", "QX48C10");
    bltest::ScopedEnv fault("QXVTAP_FAULT", nullptr);
    ASSERT_EQ(CProbeflash::The().Load(nullptr), 1) << ::testing::PrintToString(messages_.texts());
    Start("EMULATION", "ocd");
    ASSERT_FALSE(HasFailure());
    const FrameState& s = frame_->Settings();
    EXPECT_EQ(s.m_nConnectKind, hw::kKindOnChipDebug);
    EXPECT_EQ(session_->AdapterVendorId(), 0x0F1E);
    EXPECT_EQ(session_->AdapterProductId(), 0x800C);
    EXPECT_EQ(s.m_nConnectState, 2) << "the adapter is dealt with";
    EXPECT_TRUE(session_->Run().monitor.connected);
    const std::vector<std::string> said = messages_.texts();
    EXPECT_NE(std::find(said.begin(), said.end(), "Connected to Tapbridge8."), said.end()) << ::testing::PrintToString(said);
    EXPECT_EQ(frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString(), "Emulation");

    messages_.Clear();
    EXPECT_TRUE(Choose(cmd::kBuild));
    const std::vector<std::string> out = OutputLines();
    EXPECT_NE(std::find(out.begin(), out.end(), "'demo' - Total 0 error(s), 0 warning(s)"), out.end())
        << ::testing::PrintToString(out);
    for (const std::string& line : out) {
        EXPECT_EQ(line.find("Tapbridge is not connected"), std::string::npos) << line;
        EXPECT_EQ(line.find("Unable to get function"), std::string::npos) << line;
        EXPECT_EQ(line.find("Unable to connect"), std::string::npos) << line;
    }
}

} // namespace
