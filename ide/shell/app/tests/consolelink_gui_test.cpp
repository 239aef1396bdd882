// The debugger console channel through the real main window, on the simulator: a console client
// of its own thread (the console's window "dbgconsole") sends requests to the frame's window and
// receives the answers, as the debug console program does.
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "debugger/breakmodel.h"
#include "debugger/runcontrol.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shellapp/commands.h"
#include "consolechan/consolechannel.h"
#include "shelltest/debugwindow.h"
#include "testing/env.h"

namespace {

using namespace shellapp;
using namespace shell::console;

constexpr uint32_t kCommandMode = 32813;

struct Reply {
    uint16_t code = 0;
    std::string data;
};

// The console's side: a window of its own thread that records every answer, and requests sent
// from that thread while the test's thread runs the IDE's event loop.
class ConsoleClient {
public:
    explicit ConsoleClient(plat::Hwnd ide) : ide_(ide) {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return started_; });
    }
    ~ConsoleClient() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        thread_.join();
    }
    bool ok() const { return window_ != 0; }

    // Sends one request and returns the answers that came while it was handled.
    std::vector<Reply> Request(uint16_t n, std::string data = {}) {
        size_t before = 0;
        {
            std::lock_guard lock(mutex_);
            before = answers_.size();
            jobs_.push_back({n, std::move(data)});
        }
        const bool done = QTest::qWaitFor(
            [this] {
                std::lock_guard lock(mutex_);
                return jobs_.empty() && !sending_;
            },
            20000);
        EXPECT_TRUE(done) << "request " << n;
        std::lock_guard lock(mutex_);
        return {answers_.begin() + long(before), answers_.end()};
    }
    // Waits (running the IDE's loop) for an answer with the code after the first `from`.
    bool WaitFor(uint16_t code, size_t from, int ms) {
        return QTest::qWaitFor(
            [&] {
                std::lock_guard lock(mutex_);
                for (size_t i = from; i < answers_.size(); ++i)
                    if (answers_[i].code == code) return true;
                return false;
            },
            ms);
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }
    std::vector<Reply> Since(size_t from) {
        std::lock_guard lock(mutex_);
        return {answers_.begin() + long(from), answers_.end()};
    }

private:
    void Run() {
        window_ = plat::CreateChannelWindow(kConsoleWindowClass, "", [this](plat::Hwnd, const plat::WindowMessage& m) {
            if (m.message == plat::WM_COPYDATA && (m.dwData() & 0xFFFF) == kAnswerLow) {
                std::lock_guard lock(mutex_);
                answers_.push_back({static_cast<uint16_t>(m.dwData() >> 16), std::string(m.data)});
            }
            return 1u;
        });
        {
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        cv_.notify_all();
        for (;;) {
            std::pair<uint16_t, std::string> job;
            {
                std::lock_guard lock(mutex_);
                if (quit_) break;
                if (!jobs_.empty()) {
                    job = jobs_.front();
                    sending_ = true;
                    jobs_.pop_front();
                }
            }
            if (sending_) {
                plat::SendCopyData(ide_, 0, RequestDwData(job.first), job.second);
                std::lock_guard lock(mutex_);
                sending_ = false;
            } else {
                plat::PumpMessages(5);
            }
        }
        plat::DestroyChannelWindow(window_);
    }

    plat::Hwnd ide_;
    std::atomic<plat::Hwnd> window_{0};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool started_ = false, quit_ = false;
    std::atomic<bool> sending_{false};
    std::deque<std::pair<uint16_t, std::string>> jobs_;
    std::vector<Reply> answers_;
};

class ConsoleLinkWindowTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX66X50/c", "c", {"demo.pjtx", "demo.c", "demo.opt"});
        source_ = dir_ / "c/demo.c";
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB"});
        if (IsSkipped()) return;
        ASSERT_TRUE(frame_->RegisterChannel("OakmereConsoleTest"));
    }
    std::string source_;
};

std::string Codes(const std::vector<Reply>& answers) {
    std::string out;
    for (const Reply& a : answers) out += plat::StrPrintf("%04X ", unsigned(a.code));
    return out;
}

TEST_F(ConsoleLinkWindowTest, ConsoleRequestsDriveTheDebuggerOfTheWindow) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv lib("QXLIB", bltest::BinDir().c_str());
    ConsoleClient console(frame_->ChannelHandle());
    ASSERT_TRUE(console.ok());
    ASSERT_EQ(frame_->OpenProject(dir_ / "c/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());

    // Before a build every target request is refused.
    std::vector<Reply> a = console.Request(kReqStepInto);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsError);
    EXPECT_EQ(DecodeText(a[0].data), "Unable to execute the instruction in this status.");

    ASSERT_TRUE(Choose(cmd::kBuild));
    debugger::CRunControl& run = session_->Run();
    ASSERT_TRUE(run.m_bDebugReady);
    ASSERT_TRUE(run.monitor.connected);

    a = console.Request(kReqBreakList);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsBreakList);
    EXPECT_TRUE(a[0].data.empty());

    // A break on the line that calls sum_table, added by the console, stops a Go of the console.
    a = console.Request(kReqBreakAdd, EncodeBreakSpec("C," + source_ + "!.49,,"));
    ASSERT_EQ(a.size(), 1u) << Codes(a);
    EXPECT_EQ(a[0].code, kAnsDone) << DecodeText(a[0].data);
    a = console.Request(kReqBreakList);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(plat::IEquals(DecodeText(a[0].data), "+ {C," + source_ + "!.49,,}\r\n")) << DecodeText(a[0].data);

    const size_t beforeGo = console.Count();
    a = console.Request(kReqGo, EncodeInt32(-1));
    ASSERT_GE(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsRunning);
    ASSERT_TRUE(console.WaitFor(kAnsRunEnded, beforeGo, 15000)) << Codes(console.Since(beforeGo));
    EXPECT_FALSE(session_->Console().ConsoleRun());
    std::string path;
    uint32_t line = 0;
    ASSERT_TRUE(session_->Info().GetAddressLine(run.m_wStoppedPc, path, line));
    EXPECT_EQ(line + 1, 49u);

    // Program memory at the program counter: the address and four words of the ROM cache.
    a = console.Request(kReqDumpRom, EncodeDumpRequest({-1, 4, 0}));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(a[0].code, kAnsRomDump);
    ASSERT_EQ(a[0].data.size(), 10u);
    auto dump = DecodeRomDump(a[0].data);
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->start, run.m_wStoppedPc);
    EXPECT_EQ(dump->words[0], session_->Memory().GetRomWord(run.m_wStoppedPc));

    // Data memory written and read back through the target (the chip's RAM is 60H to 0FFH of each bank).
    a = console.Request(kReqDumpRam, EncodeDumpRequest({0x50, 1, 0}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(DecodeText(a[0].data), "RAM address exceeded.");
    a = console.Request(kReqWriteRam, EncodeRamWrite({0, 0x60, "", 3, {0x11, 0x22, 0x33}}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsDone) << DecodeText(a[0].data);
    a = console.Request(kReqDumpRam, EncodeDumpRequest({0x60, 3, 0}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsRamDump);
    EXPECT_EQ(a[0].data, std::string("\x11\x22\x33", 3));
    EXPECT_EQ(session_->Target()->ReadRam(0x61), 0x22);
    a = console.Request(kReqDumpRam, EncodeDumpRequest({0, 1, 200}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(DecodeText(a[0].data), "RAM address exceeded.");
    a = console.Request(kReqWriteRam, EncodeRamWrite({0, 0, "NOSUCHREGISTER", 1, {1}}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(DecodeText(a[0].data), "Unable to find the register!");

    // Step Into: the call's first line; the answer carries the counter.
    a = console.Request(kReqStepInto);
    ASSERT_EQ(a.size(), 1u) << Codes(a);
    ASSERT_EQ(a[0].code, kAnsStepResult) << DecodeText(a[0].data);
    auto step = DecodeStepResult(a[0].data);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->pc, run.m_wStoppedPc);
    ASSERT_TRUE(session_->Info().GetAddressLine(step->pc, path, line));
    EXPECT_GE(line + 1, 29u);
    EXPECT_LE(line + 1, 33u);
    // The editor's arrow follows the console's step, as it follows the menu's.
    QApplication::processEvents();
    EXPECT_EQ(MarkedLine(source_), int(line) + 1);
    a = console.Request(kReqStepOver);
    ASSERT_EQ(a.size(), 1u) << Codes(a);
    ASSERT_EQ(a[0].code, kAnsStepResult) << DecodeText(a[0].data);
    ASSERT_TRUE(session_->Info().GetAddressLine(run.m_wStoppedPc, path, line));
    QApplication::processEvents();
    EXPECT_EQ(MarkedLine(source_), int(line) + 1);

    // The trace listing of the simulator (the build turned the trace on, the Trace pane has read
    // the records): the records from the trace's start on.
    a = console.Request(kReqTrace, EncodeCount16(5));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsTraceList);
    const std::string listing = DecodeText(a[0].data);
    EXPECT_EQ(listing.rfind("+00000: ", 0), 0u) << listing;
    EXPECT_NE(listing.find("\r\n+00005: "), std::string::npos) << listing;

    // The breaks cleared, a reset, and the wait on a stopped target answers at once.
    a = console.Request(kReqBreakClear, EncodeAllBreaks());
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsDone);
    a = console.Request(kReqReset);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsDone) << DecodeText(a[0].data);
    EXPECT_EQ(run.m_wStoppedPc, 0);
    a = console.Request(kReqWaitRun);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].code, kAnsRunEnded);

    // Command Mode with the console's window there tells it to close.
    const size_t beforeClose = console.Count();
    ASSERT_TRUE(Choose(kCommandMode));
    ASSERT_TRUE(console.WaitFor(kAnsClose, beforeClose, 5000));
}

} // namespace
