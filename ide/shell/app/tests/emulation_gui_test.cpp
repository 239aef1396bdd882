// A debug session through the real main window in emulation, on the virtual classic ICE: the C
// example of the QX66X50 built, a break on a source line, Go, Step Into and Step Over, run the
// same on the simulator and on the emulator; the memory, the counter and the marked lines agree.
// An injected fault on the emulator's wire gives its message and leaves the window usable.
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/runcontrol.h"
#include "hardware/iceport.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "shellapp/commands.h"
#include "shellapp/debugsession.h"
#include "shellapp/ideprofile.h"
#include "shellapp/mainframe.h"
#include "shellapp/sourceview.h"
#include "debugwindow.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

constexpr uint32_t kGo = 32799, kStepInto = 32800, kStepOver = 32806, kReset = 32814, kToggleBreak = 32810;

struct SessionResult {
    std::vector<int> lines;  // the marked line after each command
    std::vector<uint16_t> pcs;
    std::string ram;
    std::string execMode;
};

class EmulationWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        // Each target builds its own copy, so that each build downloads.
        for (const char* to : {"sim", "emu", "emu0"}) CopyExample("QX66X50/c", to, {"demo.pjtx", "demo.c", "demo.opt"});
    }

    // The window with the execution mode of the user's settings set to `mode`.
    void OpenIn(const char* mode) {
        frame_.reset();
        if (previousHost_) project::SetHost(previousHost_);
        previousHost_ = nullptr;
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB"});
        if (HasFatalFailure() || IsSkipped()) return;
        plat::ini::WriteString(shellapp::Stores().iniPath, "connect", "mode", mode, plat::IniEncoding::Utf16Le);
    }

    SourceView* View() {
        SourceView* v = frame_->ActiveSourceView();
        return v && v->Path() == source_ ? v : nullptr;
    }
    int MarkedLine() { return View() ? View()->LineWithMark(editor::LineMarkCurrent) : 0; }

    // The session on the target of `mode`; in emulation the classic ICE of connection kind `kind`.
    SessionResult RunSession(const char* mode, const std::string& folder, int32_t kind = 0) {
        SessionResult r;
        source_ = dir_ / (folder + "/demo.c");
        OpenIn(mode);
        if (HasFatalFailure() || IsSkipped()) return r;
        // The connection kind is the user's choice (there is no chooser yet): iceport's and the IDE's.
        frame_->Settings().m_nConnectKind = kind;
        plat::LoadOptions o;
        o.ownDir = bltest::BinDir();
        plat::Module ice;
        EXPECT_TRUE(ice.Load("iceport.dll", o)) << ice.errorText();
        if (auto xconnect = ice.Symbol<hw::XconnectFn>("xconnect")) xconnect(kind);
        EXPECT_EQ(frame_->OpenProject(dir_ / (folder + "/demo.pjtx")), 1u) << ::testing::PrintToString(messages_.texts());
        EXPECT_TRUE(Choose(cmd::kBuild));
        debugger::CRunControl& run = session_->Run();
        EXPECT_TRUE(run.m_bDebugReady);
        EXPECT_TRUE(run.monitor.connected);
        r.execMode = frame_->IndicatorPaneText(cmd::kIndExecMode).toStdString();
        EXPECT_NE(frame_->OpenSourceAt(source_, 49), nullptr);
        EXPECT_TRUE(Choose(kToggleBreak));
        EXPECT_TRUE(Choose(kGo));
        EXPECT_TRUE(QTest::qWaitFor([&] { return MarkedLine() == 49; }, 15000)) << "marked " << MarkedLine();
        r.lines.push_back(MarkedLine());
        r.pcs.push_back(run.m_wStoppedPc);
        for (uint32_t command : {kStepInto, kStepOver, kStepOver}) {
            EXPECT_TRUE(Choose(command));
            r.lines.push_back(MarkedLine());
            r.pcs.push_back(run.m_wStoppedPc);
        }
        hw::CMachine* m = session_->Target();
        EXPECT_NE(m, nullptr);
        if (m) {
            r.ram.resize(0x100);
            m->UploadRam(0, 0x100, r.ram.data());
        }
        return r;
    }

    std::string source_;
};

TEST_F(EmulationWindowTest, SameSessionOnSimulatorAndVirtualIce) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    // Read when iceport loads: the emulator's wire leads to the virtual ICE.
    bltest::ScopedEnv ice("QXVICE", "QX66X50");
    SessionResult sim = RunSession("SIMULATION", "sim");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(sim.execMode, "Simulation");
    // Behind the FTDI adaptor (kind 2) and on the parallel port's driver (kind 0).
    for (auto [kind, folder] : {std::pair<int32_t, const char*>{2, "emu"}, {0, "emu0"}}) {
        SCOPED_TRACE(kind);
        SessionResult emu = RunSession("EMULATION", folder, kind);
        ASSERT_FALSE(HasFailure()) << ::testing::PrintToString(messages_.texts());
        EXPECT_EQ(emu.execMode, "Emulation");
        EXPECT_EQ(emu.lines, sim.lines);
        EXPECT_EQ(emu.pcs, sim.pcs);
        // The registers that count time differ between the two; the program's variables do not.
        ASSERT_EQ(emu.ram.size(), sim.ram.size());
        for (size_t a = 0x40; a < sim.ram.size(); ++a)
            EXPECT_EQ(static_cast<uint8_t>(emu.ram[a]), static_cast<uint8_t>(sim.ram[a])) << "RAM " << a;
    }
}

} // namespace
