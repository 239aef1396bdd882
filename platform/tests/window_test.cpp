#include "platform/window.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/tempfile.h"
#include "testing/tempdir.h"

using namespace plat;

namespace {

// Each test gets its own runtime folder, so windows of other runs are never seen.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
    bltest::TempDir dir_;
};

// The terminating signals with their default actions, as for a program started from a shell: a
// run under nohup or in a background job inherits an ignored SIGHUP or SIGINT, which the windows'
// handler leaves as it is, and a child the tests tell to end would then never end. Before the
// first window of the process, which installs the handler.
const bool gDefaultTerminateSignals = [] {
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_DFL);
    return true;
}();

// Runs fn in a child process; its result is the exit code. A forked child drops the parent's
// windows, so it only serves the ones it creates.
template <typename Fn>
pid_t Child(Fn fn) {
    pid_t pid = fork();
    if (pid == 0) _exit(fn());
    return pid;
}

int Reap(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
}

Hwnd WaitForWindow(const char* cls) {
    for (int i = 0; i < 500; ++i) {
        if (Hwnd h = FindChannelWindow(cls, "")) return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// Every entry of the runtime folder and its registrations ("windows/<handle>").
std::vector<std::string> RuntimeEntries() {
    std::vector<std::string> out;
    for (std::string sub : {"", "/windows"}) {
        DIR* d = opendir((RuntimeDirectory() + sub).c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && !(sub.empty() && n == "windows")) out.push_back(sub + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// A child that makes a window of class cls, hands its handle over the pipe, then serves it until
// it is ended from outside.
pid_t ServingChild(const char* cls, int ready[2]) {
    return Child([cls, ready]() -> int {
        Hwnd h = CreateChannelWindow(cls, "", [](Hwnd, const WindowMessage&) -> uint32_t { return 1; });
        if (write(ready[1], &h, sizeof h) != sizeof h) return 1;
        for (;;) PumpMessages(100);
    });
}

Hwnd ReadHandle(int ready[2]) {
    Hwnd h = 0;
    if (read(ready[0], &h, sizeof h) != static_cast<ssize_t>(sizeof h)) return 0;
    return h;
}

using Entries = std::vector<std::string>;

} // namespace

TEST(WindowMessageNumbers, SameNameSameNumberInEveryProcess) {
    uint32_t a = RegisterWindowMessage("CLOSE_LCD_SIM");
    EXPECT_EQ(a, RegisterWindowMessage("close_lcd_sim"));
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, RegisterWindowMessage("OTHER_MESSAGE"));
    pid_t pid = Child([a] { return RegisterWindowMessage("CLOSE_LCD_SIM") == a ? 0 : 1; });
    EXPECT_EQ(Reap(pid), 0);
}

// A lookup for a desktop sees only that desktop's window; one without a desktop sees all. A
// window of another process is never the process's own.
TEST_F(WindowTest, ADesktopAndTheOwnProcessNarrowTheLookup) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t other = Child([ready]() -> int {
        Hwnd h = CreateChannelWindow("Oakmere", "", [](Hwnd, const WindowMessage&) -> uint32_t { return 1; },
                                     "display=:7\nsettings=/home/b");
        if (write(ready[1], &h, sizeof h) != sizeof h) return 1;
        for (;;) PumpMessages(100);
    });
    const Hwnd theirs = ReadHandle(ready);
    ASSERT_NE(theirs, 0u);
    EXPECT_EQ(FindChannelWindow("Oakmere", "", "display=:7\nsettings=/home/b"), theirs);
    EXPECT_EQ(FindChannelWindow("Oakmere", "", "display=:7\nsettings=/home/a"), 0u);
    EXPECT_EQ(FindChannelWindow("Oakmere", "", "display=:8\nsettings=/home/b"), 0u);
    EXPECT_EQ(FindChannelWindow("oakmere", ""), theirs);
    EXPECT_EQ(FindOwnChannelWindow("Oakmere"), 0u);
    const Hwnd mine = CreateChannelWindow("Oakmere", "", [](Hwnd, const WindowMessage&) -> uint32_t { return 2; },
                                          "display=:8\nsettings=/home/b");
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(FindOwnChannelWindow("OAKMERE"), mine);
    EXPECT_EQ(FindChannelWindow("Oakmere", "", "display=:8\nsettings=/home/b"), mine);
    EXPECT_EQ(FindChannelWindow("Oakmere", "", "display=:7\nsettings=/home/b"), theirs);
    DestroyChannelWindow(mine);
    EXPECT_EQ(FindOwnChannelWindow("Oakmere"), 0u);
    kill(other, SIGTERM);
    Reap(other);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(WindowTest, FindSendPostAndDestroyAcrossThreads) {
    std::atomic<Hwnd> hwnd{0};
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread owner([&] {
        hwnd = CreateChannelWindow("Oakmere", "Bench Main", [&](Hwnd self, const WindowMessage& m) -> uint32_t {
            if (m.message == WM_COPYDATA) return m.dwData() + static_cast<uint32_t>(m.data.size()) + (self != 0);
            if (m.posted) posted += static_cast<int>(m.lParam);
            return m.wParam * 2;
        });
        while (!stop) PumpMessages(10);
        DestroyChannelWindow(hwnd);
    });
    while (!hwnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(FindChannelWindow("OAKMERE", ""), hwnd);
    EXPECT_EQ(FindChannelWindow("", "bench main"), hwnd);
    EXPECT_EQ(FindChannelWindow("Oakmere", "other"), 0u);
    EXPECT_TRUE(IsChannelWindow(hwnd));
    bool delivered = false;
    EXPECT_EQ(SendCopyData(hwnd, hwnd, 0x01160800, "path", &delivered), 0x01160800u + 4 + 1);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(SendChannelMessage(hwnd, WM_USER + 1, 21, 0), 42u);
    EXPECT_TRUE(PostChannelMessage(hwnd, WM_USER + 2, 0, 5));
    EXPECT_TRUE(PostChannelMessage(hwnd, WM_USER + 2, 0, 6));
    for (int i = 0; i < 200 && posted < 11; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(posted.load(), 11);
    stop = true;
    owner.join();
    EXPECT_EQ(FindChannelWindow("Oakmere", ""), 0u);
    EXPECT_EQ(SendChannelMessage(hwnd, WM_USER, 1, 0, &delivered), 0u);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(PostChannelMessage(hwnd, WM_USER, 0, 0));
}

TEST_F(WindowTest, TenThousandCopyDataMessagesAcrossProcessesInOrder) {
    constexpr uint32_t kCount = 10000;
    pid_t pid = Child([] {
        uint32_t next = 0;
        bool bad = false;
        Hwnd h = CreateChannelWindow("BlOrder", "", [&](Hwnd, const WindowMessage& m) -> uint32_t {
            if (m.message != WM_COPYDATA || m.data.size() != 4 + (m.dwData() % 64)) bad = true;
            uint32_t seq = GetU32LE(reinterpret_cast<const unsigned char*>(m.data.data()));
            if (seq != next || m.dwData() != seq) bad = true;
            ++next;
            return seq + 1;
        });
        if (!h) return 2;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (next < kCount && std::chrono::steady_clock::now() < until) PumpMessages(100);
        return bad ? 3 : (next == kCount ? 0 : 4);
    });
    Hwnd h = WaitForWindow("BlOrder");
    ASSERT_NE(h, 0u);
    int wrong = 0;
    for (uint32_t i = 0; i < kCount; ++i) {
        std::string payload;
        AppendU32LE(payload, i);
        payload.append(i % 64, static_cast<char>('a' + i % 26));
        if (SendCopyData(h, 0, i, payload) != i + 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Reap(pid), 0);
}

TEST_F(WindowTest, BlockedSenderStillServesItsOwnWindow) {
    // The child's handler calls back into our window before it answers: without nested serving
    // both sides would wait for ever.
    std::atomic<int> callbacks{0};
    pid_t pid = Child([] {
        Hwnd caller = 0;
        bool done = false;
        int answer = 0;
        CreateChannelWindow("BlCallee", "", [&](Hwnd, const WindowMessage& m) -> uint32_t {
            caller = m.wParam;
            answer = static_cast<int>(SendChannelMessage(caller, WM_USER, 7, 0, nullptr, 5000));
            done = true;
            return static_cast<uint32_t>(answer);
        });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) PumpMessages(50);
        return answer == 107 ? 0 : 1;
    });
    Hwnd mine = CreateChannelWindow("BlCaller", "", [&](Hwnd, const WindowMessage& m) -> uint32_t {
        ++callbacks;
        return m.wParam + 100;
    });
    ASSERT_NE(mine, 0u);
    Hwnd callee = WaitForWindow("BlCallee");
    ASSERT_NE(callee, 0u);
    bool delivered = false;
    EXPECT_EQ(SendChannelMessage(callee, WM_USER, mine, 0, &delivered, 10000), 107u);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(callbacks.load(), 1);
    EXPECT_EQ(Reap(pid), 0);
    DestroyChannelWindow(mine);
}

TEST_F(WindowTest, ReceiverThatWentAwayFailsQuietly) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = Child([&] {
        Hwnd h = CreateChannelWindow("BlGone", "", [](Hwnd, const WindowMessage&) -> uint32_t {
            _exit(0);  // dies in the middle of a message, without an answer
        });
        if (write(ready[1], &h, sizeof h) != sizeof h) return 1;
        for (;;) PumpMessages(100);
    });
    Hwnd h = 0;
    ASSERT_EQ(read(ready[0], &h, sizeof h), static_cast<ssize_t>(sizeof h));
    bool delivered = true;
    EXPECT_EQ(SendCopyData(h, 0, 0x00020010, std::string(100000, 'x'), &delivered), 0u);
    EXPECT_FALSE(delivered);
    EXPECT_EQ(Reap(pid), 0);
    // Its registration is stale now: not found, and sends keep failing without a signal.
    EXPECT_EQ(FindChannelWindow("BlGone", ""), 0u);
    EXPECT_EQ(SendCopyData(h, 0, 1, "x", &delivered), 0u);
    EXPECT_FALSE(PostChannelMessage(h, WM_USER, 0, 0));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(WindowTest, MalformedPeersAreDroppedAndTimeoutsHonoured) {
    std::atomic<Hwnd> hwnd{0};
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread owner([&] {
        hwnd = CreateChannelWindow("BlStrict", "", [&](Hwnd, const WindowMessage& m) -> uint32_t {
            ++seen;
            if (m.wParam == 99) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return 1;
        });
        while (!stop) PumpMessages(10);
        DestroyChannelWindow(hwnd);
    });
    while (!hwnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto rawSend = [&](const std::string& bytes) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        char name[16];
        snprintf(name, sizeof name, "/w%08x.sock", hwnd.load());
        std::string path = RuntimeDirectory() + name;
        std::strcpy(a.sun_path, path.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char c;
        ssize_t n = recv(fd, &c, 1, 0);  // the window closes a bad peer: EOF, no answer
        close(fd);
        return n;
    };
    EXPECT_EQ(rawSend("garbage!"), 0);
    std::string frame;
    AppendU32LE(frame, 0x43574C42);
    AppendU32LE(frame, 1);
    AppendU32LE(frame, WM_USER);  // a plain message that claims data
    AppendU32LE(frame, 0);
    AppendU32LE(frame, 0);
    AppendU32LE(frame, 8);
    frame += "12345678";
    EXPECT_EQ(rawSend(frame), 0);
    EXPECT_EQ(seen.load(), 0);
    bool delivered = true;
    EXPECT_EQ(SendChannelMessage(hwnd, WM_USER, 99, 0, &delivered, 50), 0u);
    EXPECT_FALSE(delivered);
    EXPECT_EQ(SendChannelMessage(hwnd, WM_USER, 1, 0, &delivered, 5000), 1u) << "the next send starts afresh";
    EXPECT_TRUE(delivered);
    stop = true;
    owner.join();
}

TEST_F(WindowTest, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    std::atomic<Hwnd> hwnd{0};
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread owner([&] {
        hwnd = CreateChannelWindow("BlPrivate", "", [&](Hwnd, const WindowMessage&) -> uint32_t {
            ++seen;
            return 1;
        });
        while (!stop) PumpMessages(10);
        DestroyChannelWindow(hwnd);
    });
    while (!hwnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Open the folder and socket to everyone, so that only the credential check stands in the way.
    char name[16];
    snprintf(name, sizeof name, "/w%08x.sock", hwnd.load());
    std::string sock = RuntimeDirectory() + name;
    chmod(dir_.path().c_str(), 0755);
    chmod(RuntimeDirectory().c_str(), 0755);
    chmod(sock.c_str(), 0777);
    pid_t pid = Child([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, sock.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 3;
        std::string frame;
        AppendU32LE(frame, 0x43574C42);
        AppendU32LE(frame, 1);
        for (int i = 0; i < 4; ++i) AppendU32LE(frame, i == 0 ? WM_USER : 0);
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char c;
        return recv(fd, &c, 1, 0) <= 0 ? 0 : 4;  // closed (or reset) without an answer
    });
    EXPECT_EQ(Reap(pid), 0);
    EXPECT_EQ(seen.load(), 0);
    stop = true;
    owner.join();
}

TEST_F(WindowTest, ClosedWindowsAndEndedProcessesLeaveNothingBehind) {
    Hwnd h = CreateChannelWindow("BlTidy", "", [](Hwnd, const WindowMessage&) -> uint32_t { return 1; });
    ASSERT_NE(h, 0u);
    EXPECT_EQ(RuntimeEntries().size(), 2u) << "a socket and a registration";
    DestroyChannelWindow(h);
    EXPECT_EQ(RuntimeEntries(), Entries{});

    // A process that ends by exit() with its window still open, from main or from a thread.
    pid_t pid = Child([]() -> int {
        CreateChannelWindow("BlTidy", "main", [](Hwnd, const WindowMessage&) -> uint32_t { return 1; });
        std::thread([] {
            CreateChannelWindow("BlTidy", "thread", [](Hwnd, const WindowMessage&) -> uint32_t { return 1; });
        }).join();
        std::exit(RuntimeEntries().size() == 4 ? 0 : 1);
    });
    EXPECT_EQ(Reap(pid), 0);
    EXPECT_EQ(RuntimeEntries(), Entries{});

    // One that is told to end (by its starter's time-out, or Ctrl+C at a shell).
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid = ServingChild("BlTidy", ready);
        ASSERT_NE(ReadHandle(ready), 0u);
        kill(pid, sig);
        EXPECT_EQ(Reap(pid), 100 + sig) << "it still ends by the signal";
        EXPECT_EQ(RuntimeEntries(), Entries{}) << "signal " << sig;
        close(ready[0]);
        close(ready[1]);
    }
}

TEST_F(WindowTest, StaleEntriesAreNeverDeliveredToAndAreCleanedUp) {
    // A receiver that was killed outright leaves its files; the next send finds nobody there.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = ServingChild("BlKilled", ready);
    Hwnd killed = ReadHandle(ready);
    ASSERT_NE(killed, 0u);
    kill(pid, SIGKILL);
    EXPECT_EQ(Reap(pid), 100 + SIGKILL);
    EXPECT_EQ(RuntimeEntries().size(), 2u);
    bool delivered = true;
    EXPECT_EQ(SendCopyData(killed, 0, 1, "x", &delivered), 0u);
    EXPECT_FALSE(delivered);
    EXPECT_EQ(RuntimeEntries(), Entries{}) << "the failed send removed it";

    // Again, now found by a lookup.
    pid = ServingChild("BlKilled", ready);
    killed = ReadHandle(ready);
    ASSERT_NE(killed, 0u);
    kill(pid, SIGKILL);
    EXPECT_EQ(Reap(pid), 100 + SIGKILL);
    EXPECT_FALSE(IsChannelWindow(killed));
    EXPECT_EQ(FindChannelWindow("BlKilled", ""), 0u);
    EXPECT_EQ(RuntimeEntries(), Entries{});

    // A registration whose pid lives on in another process (here: ours) but whose socket nobody
    // listens on.
    const std::string dir = RuntimeDirectory();
    const std::string sock = dir + "/w12345678.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, sock.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
    auto writeReg = [&](pid_t owner) {
        return WriteFileAtomic(dir + "/windows/12345678",
                               "pid=" + std::to_string(owner) + "\nclass=BlReused\ntitle=\n");
    };
    ASSERT_TRUE(writeReg(getpid()));
    EXPECT_EQ(FindChannelWindow("BlReused", ""), 0u);
    EXPECT_EQ(RuntimeEntries(), Entries{});
    EXPECT_FALSE(PostChannelMessage(0x12345678, WM_USER, 0, 0));

    // A new registration sweeps out those of processes that are gone, whatever their class.
    ASSERT_TRUE(writeReg(pid));  // reaped above
    Hwnd mine = CreateChannelWindow("BlFresh", "", [](Hwnd, const WindowMessage&) -> uint32_t { return 1; });
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(RuntimeEntries().size(), 2u);
    EXPECT_EQ(FindChannelWindow("BlFresh", ""), mine) << "a live window of our own stays";
    DestroyChannelWindow(mine);
    close(ready[0]);
    close(ready[1]);
}
