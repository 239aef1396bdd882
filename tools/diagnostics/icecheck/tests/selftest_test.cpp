// The self-test against the virtual USB ICE: the Test button's run with its monitor messages to
// the IDE's window, and the program at a terminal, whole and with a worn cell in each space.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "icecheck/selftest.h"
#include "platform/process.h"
#include "platform/module.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/toolrun.h"
#include "usbicescene.h"
#include "testing/tempdir.h"

namespace icecheck {
namespace {


class Recorder : public Host {
public:
    std::vector<std::string> lines;
    int busy = 0;
    void Log(const std::string& line) override { lines.push_back(line); }
    void ClearLog() override { lines.clear(); }
    void Pump() override {}
    // The run's waits are for the hardware; the virtual ICE needs only a moment to run into its break.
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50))); }
    void Busy(bool on) override { busy += on ? 1 : -1; }
};

TEST(IcecheckSelfTest, TheTestButtonPausesTheIdeMonitorAroundItsRun) {
    icetest::UsbIceScene scene;
    ASSERT_TRUE(scene.connected());
    // The IDE's window on a thread of its own, as in another process.
    std::mutex mu;
    std::vector<std::pair<uint32_t, bool>> monitor;
    std::atomic<plat::Hwnd> ideWindow{0};
    std::atomic<bool> stop{false};
    std::thread ideThread([&] {
        ideWindow = plat::CreateChannelWindow("Oakmere", "Benchline", [&](plat::Hwnd, const plat::WindowMessage& m) {
            std::lock_guard<std::mutex> g(mu);
            if (m.message == kMonitorMessage && m.wParam == kMonitorPause) monitor.emplace_back(m.lParam, m.posted);
            return 0u;
        });
        while (!stop) plat::PumpMessages(20);
        plat::DestroyChannelWindow(ideWindow);
    });
    auto seen = [&] {
        std::lock_guard<std::mutex> g(mu);
        return monitor;
    };
    for (int i = 0; i < 100 && !ideWindow; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const plat::Hwnd ide = ideWindow;
    ASSERT_NE(ide, 0u);
    {
        SelfTest test;
        ASSERT_EQ(test.Start("QX48R30"), "");
        ASSERT_NE(test.chip(), nullptr);
        Recorder host;
        EXPECT_EQ(test.TestButton(0, host), 0);
        ASSERT_GE(host.lines.size(), 7u);
        EXPECT_EQ(host.lines[0], "Testing QX-ICE on USB");
        EXPECT_EQ(host.lines[2].rfind("Core Chip detected: ID:", 0), 0u);
        EXPECT_EQ(host.lines[4].rfind("Real Chip detected: ID:", 0), 0u);
        EXPECT_EQ(host.lines.back(), "Total Error(s): 0");
        EXPECT_EQ(host.busy, 0);
        for (int i = 0; i < 50 && seen().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(seen(), (std::vector<std::pair<uint32_t, bool>>{{0, false}, {1, true}}));
        // Test All tells the monitor nothing.
        EXPECT_EQ(test.Run(kTestAll, host), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(seen().size(), 2u);
        EXPECT_EQ(host.lines.back(), "Total Error(s): 0");
    }
    stop = true;
    ideThread.join();
}

plat::RunResult RunIcecheck(std::vector<std::pair<std::string, std::string>> env, const std::string& test = "/TEST=ALL",
                            bool testFirst = false) {
    bltest::TempDir home;
    plat::RunOptions o;
    o.timeoutMs = 60000;
    // A runtime folder of its own: iceport's state there is shared by every process that uses it.
    o.spawn.env = {{"QXBIN", bltest::BinDir()}, {"QXCFG", bltest::ChipsDir()}, {"QXVUICE", "QX48R30"},
                   {"HOME", home.path()}, {"XDG_RUNTIME_DIR", home.path()}, {"QXMSGBOX", "log"}};
    for (auto& e : env) o.spawn.env.push_back(e);
    if (testFirst) return plat::Run({bltest::BinDir() + "/icecheck", test, "/MCU=QX48R30"}, o);
    return plat::Run({bltest::BinDir() + "/icecheck", "/MCU=QX48R30", test}, o);
}

TEST(IcecheckSelfTest, AtATerminalEveryWornCellGivesItsLine) {
    // A worn cell in an area window's fourth byte is not the ICE's: the run passes.
    const plat::RunResult whole = RunIcecheck({{"QXVUICE_WORN", "5:0x7:0xFF"}});
    EXPECT_EQ(whole.exitCode, 0) << whole.output;
    for (const char* heading : {"Testing code space...", "Testing running a program...", "Testing break space...",
                                "Testing trace space...", "Verify 0140h - 015fh",
                                "Verify 0040h - 00ffh", "Testing area space..."})
        EXPECT_NE(whole.output.find(std::string(heading) + "\nPass\n"), std::string::npos) << heading << "\n" << whole.output;
    EXPECT_NE(whole.output.find("\nTotal Error(s): 0\n"), std::string::npos) << whole.output;
    EXPECT_LT(whole.output.find("Verify 0140h"), whole.output.find("Verify 0040h")) << "the last bank first";

    // One worn cell in each space: each test names its first difference, written and read, and
    // the pattern that found it (the trace's high byte only the counting pattern reaches).
    const plat::RunResult worn = RunIcecheck({{"QXVUICE_WORN", "0:0x20:0x80,4:0x2:0x04,1:0x7FFF:0x01,2:0x50:0x10,5:0x4:0x02"}});
    EXPECT_EQ(worn.exitCode, 1) << worn.output;
    for (const char* line : {"Testing code space...\nFailed! ([0010h]: W:aah, R:2ah, code=00aah)\n\n",
                             "Testing break space...\nFailed! ([0001h]: W:55h, R:51h, code=0055h)\n",
                             "Testing trace space...\nFailed! ([3FFFh]: W:3fffh, R:3effh, code=fe01h)\n",
                             "Verify 0040h - 00ffh\nFailed! ([0050h]: W:55h, R:45h, code=55h)\n",
                             "Testing area space...\nFailed! ([0004h]: W:aah, R:a8h \n, code=aah)\n"})
        EXPECT_NE(worn.output.find(line), std::string::npos) << line << "\n" << worn.output;
    EXPECT_EQ(worn.output.find("Testing running a program..."), std::string::npos) << "no run on a failed code space";
    EXPECT_NE(worn.output.find("\nTotal Error(s): 5\n"), std::string::npos) << worn.output;
}

TEST(IcecheckSelfTest, TheTestOptionMayComeBeforeTheChip) {
    // As the usage text orders them: the chip is still read.
    const plat::RunResult r = RunIcecheck({}, "/TEST=ALL", true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Cannot find cfg"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nTotal Error(s): 0\n"), std::string::npos) << r.output;
}

TEST(IcecheckSelfTest, StartFailuresEndTheProgram) {
    const plat::RunResult noChip = RunIcecheck({{"QXVUICE", ""}});
    EXPECT_EQ(noChip.exitCode, 2);
    EXPECT_NE(noChip.output.find("ICE is not connected!"), std::string::npos) << noChip.output;
    bltest::TempDir home;
    plat::RunOptions o;
    o.spawn.env = {{"QXBIN", bltest::BinDir()}, {"QXCFG", bltest::ChipsDir()}, {"QXVUICE", "QX48R30"},
                   {"HOME", home.path()}, {"XDG_RUNTIME_DIR", home.path()}, {"QXMSGBOX", "log"}};
    const plat::RunResult unknown = plat::Run({bltest::BinDir() + "/icecheck", "/MCU=NOSUCH", "/TEST=ALL"}, o);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("Cannot find cfg: NOSUCH!"), std::string::npos) << unknown.output;
    // The help gives the statuses a script meets here and above.
    const plat::RunResult help = plat::Run({bltest::BinDir() + "/icecheck", "--help"}, o);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("1 when a test failed, 2 when the tests could not run"), std::string::npos) << help.output;
}

} // namespace
} // namespace icecheck
