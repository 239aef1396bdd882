#include "platform/window.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr uint32_t kMagic = 0x43574C42;  // "BLWC"
constexpr uint32_t kModeSend = 1;
constexpr uint32_t kModePost = 2;
constexpr size_t kFrameHeader = 16;

using Clock = std::chrono::steady_clock;

struct Window {
    Hwnd hwnd = 0;
    std::string cls, title, desktop;
    WindowHandler handler;
    int listenFd = -1;
    std::thread::id owner;
    std::string sockPath, regPath;
    int exitSlot = -1;
};

// The files of this process's windows in fixed storage, for the handler of a terminating signal,
// which may neither lock nor allocate. A slot is read only in state kSlotReady.
constexpr int kSlotFree = 0, kSlotFilling = 1, kSlotReady = 2;
struct ExitSlot {
    std::atomic<int> state{kSlotFree};
    char sock[112];
    char reg[128];
};
ExitSlot gExitSlots[128];

int ClaimExitSlot(const std::string& sock, const std::string& reg) {
    if (sock.size() >= sizeof gExitSlots[0].sock || reg.size() >= sizeof gExitSlots[0].reg) return -1;
    for (int i = 0; i < static_cast<int>(std::size(gExitSlots)); ++i) {
        ExitSlot& s = gExitSlots[i];
        int expected = kSlotFree;
        if (!s.state.compare_exchange_strong(expected, kSlotFilling)) continue;
        std::memcpy(s.sock, sock.c_str(), sock.size() + 1);
        std::memcpy(s.reg, reg.c_str(), reg.size() + 1);
        s.state.store(kSlotReady);
        return i;
    }
    return -1;  // that many windows: a signal leaves this one to the next lookup
}

void FreeExitSlot(int slot) {
    if (slot >= 0) gExitSlots[slot].state.store(kSlotFree);
}

// SIGTERM, SIGINT, SIGHUP: the process ends as the signal says, but not before its windows'
// files are gone, so that a tool stopped from a shell or by its starter leaves nothing behind.
void OnTerminate(int sig) {
    const int savedErrno = errno;
    for (ExitSlot& s : gExitSlots) {
        if (s.state.load() != kSlotReady) continue;
        ::unlink(s.reg);
        ::unlink(s.sock);
    }
    RaiseWithDefaultAction(sig);
    errno = savedErrno;
}

// Only where the default action is in place: a program's own handler (or an ignored SIGINT of a
// background job) stays as it is.
void InstallTerminateHandlers() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = OnTerminate;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

struct Conn {
    int fd = -1;
    Hwnd window = 0;
    ChannelFrameReader in;
    bool busy = false;  // a frame of this connection is being handled (nested pumps skip it)
};

struct State {
    std::mutex mu;
    std::map<Hwnd, std::shared_ptr<Window>> windows;
    std::map<int, std::shared_ptr<Conn>> conns;
};

State& S() {
    static State* s = new State;  // never destroyed: windows may be torn down from atexit
    return *s;
}

// Connections this thread opened to other windows, by target and mode.
struct SenderConns {
    std::map<std::pair<Hwnd, uint32_t>, int> fds;
    ~SenderConns() {
        for (auto& [k, fd] : fds) ::close(fd);
    }
};
thread_local SenderConns tSend;
thread_local std::function<void()> tWatchChanged;

std::string Dir() {
    std::string d = RuntimeDirectory();
    if (d.empty()) return d;
    MakeDirectories(d + "/windows", 0700);
    return d;
}

std::string HandleHex(Hwnd h) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", h);
    return b;
}

std::string SockPath(const std::string& dir, Hwnd h) { return dir + "/w" + HandleHex(h) + ".sock"; }
std::string RegPath(const std::string& dir, Hwnd h) { return dir + "/windows/" + HandleHex(h); }

bool FillAddr(const std::string& path, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    if (path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool WaitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// Writes everything; the socket may be non-blocking. Never raises SIGPIPE.
bool SendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!WaitFd(fd, POLLOUT, 5000)) return false;
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void NotifyWatchChanged() {
    if (tWatchChanged) tWatchChanged();
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

void CloseConn(int fd) {
    {
        std::lock_guard<std::mutex> g(S().mu);
        S().conns.erase(fd);
    }
    ::close(fd);
}

// Handles the complete frames that have arrived on a connection. Returns the number handled;
// sets *dead when the connection must be closed (bad greeting, bad frame, peer gone).
int HandleFrames(const std::shared_ptr<Conn>& c, bool* dead) {
    int handled = 0;
    for (;;) {
        WindowMessage m;
        ChannelFrameReader::Status st = c->in.Next(&m);
        if (st == ChannelFrameReader::Status::More) return handled;
        if (st == ChannelFrameReader::Status::Bad) {
            *dead = true;
            return handled;
        }
        std::shared_ptr<Window> w;
        {
            std::lock_guard<std::mutex> g(S().mu);
            auto it = S().windows.find(c->window);
            if (it != S().windows.end()) w = it->second;
        }
        uint32_t result = 0;
        if (w && w->handler) {
            c->busy = true;
            result = w->handler(w->hwnd, m);
            c->busy = false;
        }
        ++handled;
        if (!m.posted) {
            unsigned char r[4];
            PutU32LE(r, result);
            if (!SendAll(c->fd, reinterpret_cast<char*>(r), 4)) {
                *dead = true;
                return handled;
            }
        }
    }
}

// The descriptors of this thread's windows and their connections.
void CollectOwn(std::vector<pollfd>* fds, std::vector<std::shared_ptr<Conn>>* conns,
                std::vector<std::shared_ptr<Window>>* wins) {
    auto me = std::this_thread::get_id();
    std::lock_guard<std::mutex> g(S().mu);
    for (auto& [h, w] : S().windows) {
        if (w->owner != me) continue;
        fds->push_back({w->listenFd, POLLIN, 0});
        wins->push_back(w);
        conns->push_back(nullptr);
    }
    for (auto& [fd, c] : S().conns) {
        if (c->busy) continue;
        auto it = S().windows.find(c->window);
        if (it == S().windows.end() || it->second->owner != me) continue;
        fds->push_back({fd, POLLIN, 0});
        wins->push_back(nullptr);
        conns->push_back(c);
    }
}

// One round: waits up to timeoutMs for this thread's descriptors, then serves what is ready.
// extraFd (if >= 0) is watched too; *extraReady tells whether it became readable.
int ServeOnce(int timeoutMs, int extraFd, bool* extraReady) {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Conn>> conns;
    std::vector<std::shared_ptr<Window>> wins;
    CollectOwn(&fds, &conns, &wins);
    if (extraFd >= 0) {
        fds.push_back({extraFd, POLLIN, 0});
        conns.push_back(nullptr);
        wins.push_back(nullptr);
    }
    if (extraReady) *extraReady = false;
    if (fds.empty()) {
        if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return 0;
    }
    int r = ::poll(fds.data(), fds.size(), timeoutMs);
    if (r <= 0) return 0;
    int handled = 0;
    bool changed = false;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        if (fds[i].fd == extraFd && extraFd >= 0 && i == fds.size() - 1) {
            if (extraReady) *extraReady = true;
            continue;
        }
        if (wins[i]) {  // a new peer
            int cfd = ::accept4(wins[i]->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (cfd < 0) continue;
            if (!PeerIsSameUser(cfd)) {
                ::close(cfd);
                continue;
            }
            auto c = std::make_shared<Conn>();
            c->fd = cfd;
            c->window = wins[i]->hwnd;
            std::lock_guard<std::mutex> g(S().mu);
            S().conns[cfd] = c;
            changed = true;
            continue;
        }
        auto& c = conns[i];
        if (!c || c->busy) continue;
        char buf[65536];
        bool dead = false;
        ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n > 0) {
            c->in.Append(std::string_view(buf, static_cast<size_t>(n)));
            handled += HandleFrames(c, &dead);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
            dead = true;
        }
        if (dead) {
            CloseConn(c->fd);
            changed = true;
        }
    }
    if (changed) NotifyWatchChanged();
    return handled;
}

bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// A text as it stands on one line of a registration.
std::string OneLine(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

struct RegInfo {
    pid_t pid = 0;
    std::string cls, title, desktop;
};

bool ReadReg(const std::string& path, RegInfo* info) {
    auto text = ReadFileBytes(path);
    if (!text) return false;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t e = text->find('\n', pos);
        if (e == std::string::npos) e = text->size();
        std::string line = text->substr(pos, e - pos);
        pos = e + 1;
        if (line.rfind("pid=", 0) == 0) info->pid = static_cast<pid_t>(std::atol(line.c_str() + 4));
        else if (line.rfind("class=", 0) == 0) info->cls = line.substr(6);
        else if (line.rfind("title=", 0) == 0) info->title = line.substr(6);
        else if (line.rfind("desktop=", 0) == 0) info->desktop = line.substr(8);
    }
    return info->pid > 0;
}

void RemoveStale(const std::string& dir, Hwnd h) {
    ::unlink(SockPath(dir, h).c_str());
    ::unlink(RegPath(dir, h).c_str());
}

bool IsOwnWindow(Hwnd h) {
    std::lock_guard<std::mutex> g(S().mu);
    return S().windows.count(h) != 0;
}

// False when nobody listens on the socket (its process died, or the pid now belongs to another
// process). A listener that is merely busy (a full backlog) still counts. The listener sees a
// peer that says nothing and drops it.
bool Listening(const std::string& sockPath) {
    sockaddr_un a;
    if (!FillAddr(sockPath, &a)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;  // cannot tell: never remove a live window
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int err = errno;
    ::close(fd);
    return r == 0 || (err != ECONNREFUSED && err != ENOENT);
}

// A registration whose process is gone or whose socket nobody listens on.
bool IsStale(const std::string& dir, Hwnd h, const RegInfo& info) {
    return !Alive(info.pid) || (!IsOwnWindow(h) && !Listening(SockPath(dir, h)));
}

// Registration removes what dead processes left (a cheap check of the pid only; lookups also
// try the socket of the windows they match).
void SweepDeadProcesses(const std::string& dir) {
    DIR* d = ::opendir((dir + "/windows").c_str());
    if (!d) return;
    std::vector<Hwnd> dead;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() != 8 || n.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        RegInfo info;
        if (ReadReg(dir + "/windows/" + n, &info) && !Alive(info.pid))
            dead.push_back(static_cast<Hwnd>(std::strtoul(n.c_str(), nullptr, 16)));
    }
    ::closedir(d);
    for (Hwnd h : dead) RemoveStale(dir, h);
}

void CleanupAtExit() {
    std::vector<std::shared_ptr<Window>> ws;
    {
        std::lock_guard<std::mutex> g(S().mu);
        for (auto& [h, w] : S().windows) ws.push_back(w);
    }
    for (auto& w : ws) {
        FreeExitSlot(w->exitSlot);
        ::unlink(w->regPath.c_str());
        ::unlink(w->sockPath.c_str());
    }
}

int Connect(Hwnd hwnd, uint32_t mode) {
    auto key = std::make_pair(hwnd, mode);
    auto it = tSend.fds.find(key);
    if (it != tSend.fds.end()) return it->second;
    std::string dir = RuntimeDirectory();
    if (dir.empty()) return -1;
    sockaddr_un a;
    if (!FillAddr(SockPath(dir, hwnd), &a)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int err = errno;
        ::close(fd);
        // Nobody listens: what is left of the window goes, so that no lookup finds it again.
        if ((err == ECONNREFUSED || err == ENOENT) && !IsOwnWindow(hwnd)) RemoveStale(dir, hwnd);
        return -1;
    }
    unsigned char hello[8];
    PutU32LE(hello, kMagic);
    PutU32LE(hello + 4, mode);
    if (!SendAll(fd, reinterpret_cast<char*>(hello), 8)) {
        ::close(fd);
        return -1;
    }
    tSend.fds[key] = fd;
    return fd;
}

void DropConnection(Hwnd hwnd, uint32_t mode) {
    auto it = tSend.fds.find({hwnd, mode});
    if (it == tSend.fds.end()) return;
    ::close(it->second);
    tSend.fds.erase(it);
}

std::string Frame(uint32_t message, uint32_t wParam, uint32_t lParam, std::string_view bytes) {
    std::string f;
    f.reserve(kFrameHeader + bytes.size());
    AppendU32LE(f, message);
    AppendU32LE(f, wParam);
    AppendU32LE(f, lParam);
    AppendU32LE(f, static_cast<uint32_t>(bytes.size()));
    f.append(bytes);
    return f;
}

uint32_t Send(Hwnd hwnd, uint32_t message, uint32_t wParam, uint32_t lParam, std::string_view bytes,
              bool* delivered, int timeoutMs) {
    if (delivered) *delivered = false;
    if (hwnd == 0 || bytes.size() > kMaxCopyData) return 0;
    // A window of this very thread is called directly, as the platform does.
    std::shared_ptr<Window> local;
    {
        std::lock_guard<std::mutex> g(S().mu);
        auto it = S().windows.find(hwnd);
        if (it != S().windows.end() && it->second->owner == std::this_thread::get_id()) local = it->second;
    }
    if (local) {
        WindowMessage m{message, wParam, lParam, bytes, false};
        uint32_t r = local->handler ? local->handler(hwnd, m) : 0;
        if (delivered) *delivered = true;
        return r;
    }
    int fd = Connect(hwnd, kModeSend);
    if (fd < 0) return 0;
    std::string f = Frame(message, wParam, lParam, bytes);
    if (!SendAll(fd, f.data(), f.size())) {
        DropConnection(hwnd, kModeSend);
        return 0;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    unsigned char reply[4];
    size_t got = 0;
    while (got < 4) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                DropConnection(hwnd, kModeSend);  // a late reply would put the stream out of step
                return 0;
            }
            wait = static_cast<int>(left);
        }
        bool ready = false;
        ServeOnce(wait, fd, &ready);  // keeps serving our own windows meanwhile
        if (!ready) continue;
        ssize_t n = ::recv(fd, reply + got, 4 - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            DropConnection(hwnd, kModeSend);
            return 0;
        }
    }
    if (delivered) *delivered = true;
    return GetU32LE(reply);
}

} // namespace

ChannelFrameReader::Status ChannelFrameReader::Next(WindowMessage* msg) {
    if (mode_ == 0) {
        if (in_.size() < 8) return Status::More;
        auto* b = reinterpret_cast<const unsigned char*>(in_.data());
        uint32_t mode = GetU32LE(b + 4);
        if (GetU32LE(b) != kMagic || (mode != kModeSend && mode != kModePost)) return Status::Bad;
        mode_ = mode;
        in_.erase(0, 8);
    }
    if (in_.size() < kFrameHeader) return Status::More;
    auto* b = reinterpret_cast<const unsigned char*>(in_.data());
    WindowMessage m;
    m.message = GetU32LE(b);
    m.wParam = GetU32LE(b + 4);
    m.lParam = GetU32LE(b + 8);
    uint32_t cb = GetU32LE(b + 12);
    if (cb > kMaxCopyData || (cb != 0 && m.message != WM_COPYDATA)) return Status::Bad;
    if (in_.size() < kFrameHeader + cb) return Status::More;
    frame_ = in_.substr(0, kFrameHeader + cb);
    in_.erase(0, kFrameHeader + cb);
    m.data = std::string_view(frame_).substr(kFrameHeader, cb);
    m.posted = mode_ == kModePost;
    *msg = m;
    return Status::Frame;
}

Hwnd CreateChannelWindow(std::string_view className, std::string_view title, WindowHandler handler,
                         std::string_view desktop) {
    std::string dir = Dir();
    if (dir.empty()) return 0;
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(CleanupAtExit);
        // A peer that goes away must never end us with SIGPIPE, even on writes outside this layer.
        signal(SIGPIPE, SIG_IGN);
        // A forked child must not answer for its parent's windows (their files stay the parent's).
        InstallTerminateHandlers();
        pthread_atfork(nullptr, nullptr, [] {
            for (ExitSlot& slot : gExitSlots) slot.state.store(kSlotFree);
            for (auto& [h, w] : S().windows) ::close(w->listenFd);
            for (auto& [fd, c] : S().conns) ::close(fd);
            S().windows.clear();
            S().conns.clear();
            for (auto& [k, fd] : tSend.fds) ::close(fd);
            tSend.fds.clear();
        });
    });
    SweepDeadProcesses(dir);
    std::random_device rd;
    std::mt19937 rng(rd() ^ static_cast<unsigned>(getpid()));
    for (int attempt = 0; attempt < 64; ++attempt) {
        Hwnd h = 0x00010000u + (rng() % 0x7FFE0000u);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return 0;
        std::string sock = SockPath(dir, h);
        sockaddr_un a;
        if (!FillAddr(sock, &a)) {
            ::close(fd);
            return 0;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            if (errno != EADDRINUSE) return 0;
            if (!Listening(sock)) RemoveStale(dir, h);
            continue;
        }
        ::chmod(sock.c_str(), 0600);
        if (::listen(fd, 64) != 0) {
            ::close(fd);
            ::unlink(sock.c_str());
            return 0;
        }
        auto w = std::make_shared<Window>();
        w->hwnd = h;
        w->cls = std::string(className);
        w->title = std::string(title);
        w->desktop = OneLine(desktop);
        w->handler = std::move(handler);
        w->listenFd = fd;
        w->owner = std::this_thread::get_id();
        w->sockPath = sock;
        w->regPath = RegPath(dir, h);
        std::string reg = "pid=" + std::to_string(getpid()) + "\nclass=" + w->cls + "\ntitle=" + w->title + "\n";
        if (!w->desktop.empty()) reg += "desktop=" + w->desktop + "\n";
        // A registration means nothing after a restart of the machine: no wait for the disk.
        if (!WriteFileAtomic(w->regPath, reg, Durability::kBuildProduct)) {
            ::close(fd);
            ::unlink(sock.c_str());
            return 0;
        }
        w->exitSlot = ClaimExitSlot(w->sockPath, w->regPath);
        {
            std::lock_guard<std::mutex> g(S().mu);
            S().windows[h] = w;
        }
        NotifyWatchChanged();
        return h;
    }
    return 0;
}

void DestroyChannelWindow(Hwnd hwnd) {
    std::shared_ptr<Window> w;
    std::vector<int> closing;
    {
        std::lock_guard<std::mutex> g(S().mu);
        auto it = S().windows.find(hwnd);
        if (it == S().windows.end()) return;
        w = it->second;
        S().windows.erase(it);
        for (auto c = S().conns.begin(); c != S().conns.end();) {
            if (c->second->window == hwnd) {
                closing.push_back(c->first);
                c = S().conns.erase(c);
            } else {
                ++c;
            }
        }
    }
    for (int fd : closing) ::close(fd);
    FreeExitSlot(w->exitSlot);
    ::close(w->listenFd);
    ::unlink(w->regPath.c_str());
    ::unlink(w->sockPath.c_str());
    NotifyWatchChanged();
}

namespace {

// The registrations of live windows that fit (pid 0: of any process); the dead ones met are removed.
Hwnd FindRegistered(std::string_view className, std::string_view title, std::string_view desktop, pid_t pid) {
    std::string dir = Dir();
    if (dir.empty()) return 0;
    DIR* d = ::opendir((dir + "/windows").c_str());
    if (!d) return 0;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() == 8 && n.find_first_not_of("0123456789abcdef") == std::string::npos) names.push_back(n);
    }
    ::closedir(d);
    Hwnd found = 0;
    for (auto& n : names) {
        Hwnd h = static_cast<Hwnd>(std::strtoul(n.c_str(), nullptr, 16));
        RegInfo info;
        if (!ReadReg(dir + "/windows/" + n, &info)) continue;
        if (!Alive(info.pid)) {
            RemoveStale(dir, h);
            continue;
        }
        if (found) continue;  // the rest only has its dead removed
        if (pid != 0 && info.pid != pid) continue;
        if (!className.empty() && !IEquals(info.cls, className)) continue;
        if (!title.empty() && !IEquals(info.title, title)) continue;
        if (!desktop.empty() && info.desktop != OneLine(desktop)) continue;
        if (IsStale(dir, h, info)) {
            RemoveStale(dir, h);
            continue;
        }
        found = h;
    }
    return found;
}

} // namespace

// By the registrations, not this copy's table: a module with its own copy of this library shares
// the process (and its windows) with the program that loaded it.
Hwnd FindOwnChannelWindow(std::string_view className) { return FindRegistered(className, {}, {}, ::getpid()); }

Hwnd FindChannelWindow(std::string_view className, std::string_view title, std::string_view desktop) {
    return FindRegistered(className, title, desktop, 0);
}

bool IsChannelWindow(Hwnd hwnd) {
    if (hwnd == 0) return false;
    {
        std::lock_guard<std::mutex> g(S().mu);
        if (S().windows.count(hwnd)) return true;
    }
    std::string dir = RuntimeDirectory();
    RegInfo info;
    if (dir.empty() || !ReadReg(RegPath(dir, hwnd), &info)) return false;
    if (!IsStale(dir, hwnd, info)) return true;
    RemoveStale(dir, hwnd);
    return false;
}

uint32_t SendChannelMessage(Hwnd hwnd, uint32_t message, uint32_t wParam, uint32_t lParam, bool* delivered,
                            int timeoutMs) {
    return Send(hwnd, message, wParam, lParam, {}, delivered, timeoutMs);
}

uint32_t SendCopyData(Hwnd hwnd, uint32_t wParam, uint32_t dwData, std::string_view bytes, bool* delivered,
                      int timeoutMs) {
    return Send(hwnd, WM_COPYDATA, wParam, dwData, bytes, delivered, timeoutMs);
}

bool PostChannelMessage(Hwnd hwnd, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (hwnd == 0) return false;
    int fd = Connect(hwnd, kModePost);
    if (fd < 0) return false;
    std::string f = Frame(message, wParam, lParam, {});
    if (!SendAll(fd, f.data(), f.size())) {
        DropConnection(hwnd, kModePost);
        return false;
    }
    return true;
}

int PumpMessages(int timeoutMs) {
    int handled = ServeOnce(timeoutMs, -1, nullptr);
    // Drain what else is already there without waiting again.
    for (int more; (more = ServeOnce(0, -1, nullptr)) > 0;) handled += more;
    return handled;
}

std::vector<int> ChannelWatchFds() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Conn>> conns;
    std::vector<std::shared_ptr<Window>> wins;
    CollectOwn(&fds, &conns, &wins);
    std::vector<int> out;
    for (auto& p : fds) out.push_back(p.fd);
    return out;
}

void SetChannelWatchChanged(std::function<void()> onChange) { tWatchChanged = std::move(onChange); }

uint32_t RegisterWindowMessage(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a over the lower-cased name
    for (char c : name) {
        h ^= static_cast<unsigned char>(AsciiLower(c));
        h *= 16777619u;
    }
    return 0xC000u + (h % 0x4000u);
}

} // namespace plat
