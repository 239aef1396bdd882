// A stand-in for mcubench's end of the console channel: a window of class "Oakmere" on a thread of
// its own that records every request and answers it, while the request is handled, with the
// replies the test queued; and a console on the test's thread whose window text is kept.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dbgconsole/console.h"
#include "platform/window.h"
#include "consolechan/consolechannel.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace dbgtest {

struct Reply {
    uint16_t code = 0;
    std::string data;
};

struct Sent {
    uint16_t number = 0;
    std::string data;
};

class IdePeer {
public:
    IdePeer() {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return started_; });
    }
    ~IdePeer() {
        quit_ = true;
        thread_.join();
    }
    plat::Hwnd window() const { return window_; }

    // The replies to the next requests, one list per request.
    void Queue(std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(replies));
    }
    // A reply sent by the peer's own thread, outside any request, once `requests` more requests
    // have been answered (a run that ended after the wait began).
    void SendLater(Reply r, size_t requests = 0) {
        std::lock_guard lock(mutex_);
        later_.push_back({std::move(r), seen_ + requests});
    }
    std::vector<Sent> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(requests_, {});
    }

private:
    void Answer(const Reply& r) {
        if (plat::Hwnd console = plat::FindChannelWindow(shell::console::kConsoleWindowClass, ""))
            plat::SendCopyData(console, 0, shell::console::AnswerDwData(r.code), r.data, nullptr, 5000);
    }
    void Run() {
        window_ = plat::CreateChannelWindow(shell::console::kIdeWindowClass, "", [this](plat::Hwnd, const plat::WindowMessage& m) {
            if (m.message != plat::WM_COPYDATA || (m.dwData() & 0xFFFF) != shell::console::kRequestLow) return 0u;
            std::vector<Reply> replies;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back({static_cast<uint16_t>((m.dwData() >> 16) - 0x100), std::string(m.data)});
                ++seen_;
                if (!replies_.empty()) {
                    replies = std::move(replies_.front());
                    replies_.pop_front();
                }
            }
            for (const Reply& r : replies) Answer(r);
            return 1u;
        });
        {
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        cv_.notify_all();
        while (!quit_) {
            plat::PumpMessages(10);
            std::vector<Reply> later;
            {
                std::lock_guard lock(mutex_);
                for (auto it = later_.begin(); it != later_.end();) {
                    if (seen_ < it->second) {
                        ++it;
                        continue;
                    }
                    later.push_back(std::move(it->first));
                    it = later_.erase(it);
                }
            }
            for (const Reply& r : later) Answer(r);
        }
        plat::DestroyChannelWindow(window_);
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool started_ = false;
    std::atomic<bool> quit_{false};
    std::atomic<plat::Hwnd> window_{0};
    std::deque<std::vector<Reply>> replies_;
    std::vector<std::pair<Reply, size_t>> later_;  // the reply and the count of requests it waits for
    size_t seen_ = 0;
    std::vector<Sent> requests_;
};

class TestHost : public dbgconsole::ChannelHost {
public:
    void AppendText(const std::string& text) override { this->text += text; }
    void SetModeText(const std::string& t) override { mode = t; }
    void SetTitle(const std::string& t) override { title = t; }
    void CloseWindow() override { ++closes; }
    bool Send(plat::Hwnd ide, uint32_t dwData, std::string_view data) override {
        return !windowGone && ChannelHost::Send(ide, dwData, data);
    }
    std::string text, mode, title;
    int closes = 0;
    bool windowGone = false;  // the IDE's window goes between the look-up and the send
};

// A private runtime folder (so that no other test's windows are seen), the peer, and a console
// with its window on the test's thread.
class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_ = std::make_unique<bltest::ScopedEnv>("XDG_RUNTIME_DIR", runDir_.path().c_str());
        cwd_ = CurrentDir();
    }
    void TearDown() override {
        if (own_) plat::DestroyChannelWindow(own_);
        console_.reset();
        peer_.reset();
        if (!cwd_.empty()) (void)!::chdir(cwd_.c_str());
        runtime_.reset();
    }
    static std::string CurrentDir() {
        char buf[4096];
        return ::getcwd(buf, sizeof buf) ? buf : "";
    }
    // Starts the peer (unless withoutIde) and the console on the project.
    void StartConsole(const std::string& project, bool withIde = true) {
        if (withIde) peer_ = std::make_unique<IdePeer>();
        console_ = std::make_unique<dbgconsole::Console>(host_);
        own_ = plat::CreateChannelWindow(shell::console::kConsoleWindowClass, "",
                                         [this](plat::Hwnd, const plat::WindowMessage& m) { return console_->OnCopyData(m); });
        ASSERT_NE(own_, 0u);
        console_->Start(peer_ ? peer_->window() : 0, project);
    }
    // Runs one typed line and gives the text it added to the window.
    std::string Enter(const std::string& line) {
        host_.text.clear();
        console_->EnterLine(line);
        return host_.text;
    }

    bltest::TempDir runDir_;
    std::unique_ptr<bltest::ScopedEnv> runtime_;
    std::string cwd_;
    TestHost host_;
    std::unique_ptr<IdePeer> peer_;
    std::unique_ptr<dbgconsole::Console> console_;
    plat::Hwnd own_ = 0;
};

} // namespace dbgtest
