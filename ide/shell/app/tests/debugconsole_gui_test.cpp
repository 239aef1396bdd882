// The debug console program against the real main window on the simulator: a console script
// sets a breakpoint in the C example, runs to it, reads data memory and prints what the program
// computed; a failing line stops the script with its line number. Debug > Command Mode opens the
// console's window and, chosen again, closes it.
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "debugger/debuginfo.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "shellapp/commands.h"
#include "shelltest/debugwindow.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

class DebugConsoleTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX66X50/c", "c", {"demo.pjtx", "demo.c", "demo.opt"});
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB", "dbgconsole"});
        if (IsSkipped()) return;
        ASSERT_TRUE(frame_->RegisterChannel("Oakmere"));
    }
    // Runs the console at a terminal with `input` on its standard input, while this thread runs
    // the window's event loop; its output.
    std::string RunConsole(const std::string& input, int* exitCode) {
        const std::string in = dir_.Write("c/input.txt", input);
        plat::Process p;
        plat::SpawnOptions o;
        o.env = {{"DBG_INPUT", in}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
        EXPECT_TRUE(p.Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$DBG_INPUT\"", bltest::BinDir() + "/dbgconsole",
                             "/Prj=" + dir_ / "c/demo", plat::StrPrintf("/HIDE=%08X", frame_->ChannelHandle())},
                            o));
        std::string out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            plat::ReadResult r = p.ReadSome(plat::Process::kMaxRead, 0);
            if (r.status == plat::ReadStatus::Data) {
                out += r.data;
                continue;
            }
            if (r.status != plat::ReadStatus::Timeout) break;
            QTest::qWait(10);
        }
        if (!p.Wait(1000)) p.Kill();
        *exitCode = p.exitCode();
        return out;
    }
};

TEST_F(DebugConsoleTest, AScriptRunsTheExampleToABreakpointAndReadsWhatItComputed) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady);

    // The table is filled with 8 down to 1; the break at _clrwdt() comes after their sum.
    dir_.Write("c/sum.cmd", "BP C," + dir_ / "c/demo.c" + "!.62\nGO\nWES\nDR 2.60,8\n");
    int status = -1;
    std::string out = RunConsole("LF -V sum\nQ\n", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\nLoading command: WES\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n 60 : 08 07 06 05 04 03 02 01 XX XX XX XX XX XX XX XX"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nEnd of load File."), std::string::npos) << out;
    const uint16_t pc = session_->Run().m_wStoppedPc;
    std::string path;
    uint32_t line = 0;
    ASSERT_TRUE(session_->Info().GetAddressLine(pc, path, line));
    EXPECT_EQ(line + 1, 62u);

    // The sum in main's variable, read where the debug information puts it.
    debugger::SymbolRef total;
    ASSERT_TRUE(session_->Info().FindScopeSymbolAt("total", dir_ / "c/demo.c", pc, total));
    out = RunConsole(plat::StrPrintf("DR %X.%X,2\n", total.address >> 8, total.address & 0xFF), &status);
    EXPECT_EQ(status, 0) << out;
    const std::string row = plat::StrPrintf("\n %02X :", total.address & 0xF0);
    const size_t at = out.find(row);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at + row.size() + 3 * (total.address % 16), 6), " 24 00") << out;

    // A line the IDE refuses, then one the console does not know: the first stops the script.
    dir_.Write("c/bad.cmd", "DR 0,1\nFB .nosuch 1\nNOPE\n");
    out = RunConsole("LF bad\n", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("\nRAM address exceeded.\nInvalid command in line 1\n"), std::string::npos) << out;
    EXPECT_EQ(dir_.Read("c/demo.res").find("RAM address exceeded."), std::string::npos)
        << "the failing line's own output shows on screen, not in the result file";
}

TEST_F(DebugConsoleTest, CommandModeOpensTheConsoleWindowAndClosesIt) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(Choose(cmd::kBuild));
    constexpr uint32_t kCommandMode = 32813;
    ASSERT_TRUE(Choose(kCommandMode));
    plat::Hwnd console = 0;
    QElapsedTimer t;
    t.start();
    while (!console && t.elapsed() < 20000) {
        QTest::qWait(20);
        console = plat::FindChannelWindow("dbgconsole", "");
    }
    ASSERT_NE(console, 0u) << "the console's window opened";
    // Chosen again, the command tells the console to close.
    ASSERT_TRUE(Choose(kCommandMode));
    t.restart();
    while (plat::IsChannelWindow(console) && t.elapsed() < 20000) QTest::qWait(20);
    EXPECT_FALSE(plat::IsChannelWindow(console));
}

} // namespace
