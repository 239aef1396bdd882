#include "platform/crash.h"

#include "platform/fs.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kStampMax = 64;
constexpr size_t kProgramMax = 255;
// Room for the file name after the folder: "/", 19 for the time, "b", the stamp, "_", the pid,
// ".dmp", ".tmp" and the NUL.
constexpr size_t kNameRoom = 1 + 19 + 1 + kStampMax + 1 + 20 + 4 + 4 + 1;
constexpr size_t kFolderMax = PATH_MAX - kNameRoom;
constexpr size_t kAltStackSize = 128 * 1024;  // backtrace() needs more than the minimum
constexpr int kMaxFrames = 64;
constexpr unsigned kSaveSeconds = 10;

// What the handler reads; filled before the handlers go in.
struct Config {
    char folder[kFolderMax + 1];
    char program[kProgramMax + 1];
    char stamp[kStampMax + 1];
    long utcOffset;  // seconds east of UTC at install time; localtime_r is not safe in a handler
    void (*afterReport)(const char*);
};
Config g_config;
// The program's last save before the process ends (set and cleared while it runs).
std::atomic<void (*)(void*)> g_savePass{nullptr};
std::atomic<void*> g_saveContext{nullptr};
std::atomic<long> g_crashTid{0};  // the thread that is writing the report; 0: none
char g_path[PATH_MAX + kNameRoom];
char g_tmpPath[PATH_MAX + kNameRoom];

// Async-signal-safe text building into a fixed buffer.
struct Buf {
    char* p;
    size_t cap;
    size_t len = 0;
    void Add(const char* s) {
        while (*s && len + 1 < cap) p[len++] = *s++;
        p[len] = 0;
    }
    void AddChar(char c) {
        if (len + 1 < cap) p[len++] = c;
        p[len] = 0;
    }
    void AddUInt(unsigned long long v, int minDigits = 1) {
        char d[24];
        int n = 0;
        do {
            d[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        while (n < minDigits && n < 24) d[n++] = '0';
        while (n) AddChar(d[--n]);
    }
    void AddHex(uintptr_t v) {
        Add("0x");
        char d[2 * sizeof v];
        int n = 0;
        do {
            d[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        while (n) AddChar(d[--n]);
    }
};

void WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        s += w;
        n -= static_cast<size_t>(w);
    }
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), without the C library.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

struct Stamp {
    int year;
    unsigned mon, day, hour, min, sec;
};

Stamp LocalNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    long long t = static_cast<long long>(ts.tv_sec) + g_config.utcOffset;
    long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    long long secs = t - days * 86400;
    Stamp s{};
    CivilFromDays(days, s.year, s.mon, s.day);
    s.hour = static_cast<unsigned>(secs / 3600);
    s.min = static_cast<unsigned>(secs / 60 % 60);
    s.sec = static_cast<unsigned>(secs % 60);
    return s;
}

void AddTime(Buf& b, const Stamp& s, char dateSep, char mid, char timeSep) {
    b.AddUInt(static_cast<unsigned long long>(s.year < 0 ? 0 : s.year), 4);
    b.AddChar(dateSep);
    b.AddUInt(s.mon, 2);
    b.AddChar(dateSep);
    b.AddUInt(s.day, 2);
    b.AddChar(mid);
    b.AddUInt(s.hour, 2);
    b.AddChar(timeSep);
    b.AddUInt(s.min, 2);
    b.AddChar(timeSep);
    b.AddUInt(s.sec, 2);
}

void WriteReport(int sig, siginfo_t* info) {
    ::mkdir(g_config.folder, 0700);  // removed since the install: make it again
    const Stamp now = LocalNow();
    const pid_t pid = ::getpid();

    Buf name{g_path, sizeof g_path};
    name.Add(g_config.folder);
    name.AddChar('/');
    AddTime(name, now, '_', '_', '_');
    if (g_config.stamp[0]) {
        name.AddChar('b');
        name.Add(g_config.stamp);
    }
    name.AddChar('_');
    name.AddUInt(static_cast<unsigned long long>(pid));
    name.Add(".dmp");
    Buf tmp{g_tmpPath, sizeof g_tmpPath};
    tmp.Add(g_path);
    tmp.Add(".tmp");

    int fd = ::open(g_tmpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;

    char text[1024];
    Buf b{text, sizeof text};
    b.Add("Program: ");
    b.Add(g_config.program);
    b.Add("\nPid: ");
    b.AddUInt(static_cast<unsigned long long>(pid));
    b.Add("\nThread: ");
    b.AddUInt(static_cast<unsigned long long>(::syscall(SYS_gettid)));
    b.Add("\nSignal: ");
    b.AddUInt(static_cast<unsigned long long>(sig));
    b.Add(" (");
    b.Add(SignalName(sig));
    b.Add(")\n");
    if (info) {
        b.Add("Code: ");
        if (info->si_code < 0) {
            b.AddChar('-');
            b.AddUInt(static_cast<unsigned long long>(-static_cast<long long>(info->si_code)));
        } else {
            b.AddUInt(static_cast<unsigned long long>(info->si_code));
        }
        b.AddChar('\n');
        if (sig != SIGABRT && info->si_code > 0) {  // a fault from the hardware, not a kill()
            b.Add("Address: ");
            b.AddHex(reinterpret_cast<uintptr_t>(info->si_addr));
            b.AddChar('\n');
        }
    }
    b.Add("Time: ");
    AddTime(b, now, '-', ' ', ':');
    b.Add("\nBacktrace:\n");
    WriteAll(fd, text, b.len);

    void* frames[kMaxFrames];
    int n = ::backtrace(frames, kMaxFrames);
    if (n > 0) backtrace_symbols_fd(frames, n, fd);
    ::fsync(fd);
    ::close(fd);
    if (::rename(g_tmpPath, g_path) != 0) ::unlink(g_tmpPath);
}

void OnCrash(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const long tid = ::syscall(SYS_gettid);
    long none = 0;
    if (!g_crashTid.compare_exchange_strong(none, tid)) {
        // Another thread is writing the report and will end the process: let it finish, but do
        // not wait forever. A fault of the reporting thread itself ends the process at once.
        for (int i = 0; none != tid && i < 100; ++i) {
            timespec ts{0, 100 * 1000 * 1000};
            ::nanosleep(&ts, nullptr);
        }
        RaiseWithDefaultAction(sig);
        errno = savedErrno;
        return;
    }
    // From here on a fault of any kind ends the process plainly.
    for (int s : kSignals) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        if (s != sig) ::sigaction(s, &sa, nullptr);
    }
    WriteReport(sig, info);
    if (g_config.afterReport && g_path[0]) g_config.afterReport(g_path);
    if (void (*pass)(void*) = g_savePass.load()) {
        // A save that hangs (the fault may lie inside a lock it needs) still ends the process.
        ::alarm(kSaveSeconds);
        pass(g_saveContext.load());
    }
    RaiseWithDefaultAction(sig);
    errno = savedErrno;
}

void CopyCut(char* dst, size_t cap, const std::string& src) {
    size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

bool InstallAltStack() {
    static void* stack = nullptr;
    if (!stack) {
        void* p = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        stack = p;
    }
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    return ::sigaltstack(&ss, nullptr) == 0;
}

} // namespace

void RaiseWithDefaultAction(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    // Still blocked while the handler runs: delivered on return, with the default action. A real
    // fault would also recur on return; a raised or aborting one needs this.
    ::raise(sig);
}

void SetCrashSavePass(void (*pass)(void*), void* context) {
    g_saveContext.store(context);
    g_savePass.store(pass);
}

void* CrashSaveContext() { return g_saveContext.load(); }

bool InstallCrashHandler(const std::string& folder, const std::string& programName,
                         const CrashOptions& options) {
    if (folder.empty() || folder.size() > kFolderMax || folder.find('\0') != std::string::npos) return false;
    if (!MakeDirectories(folder, 0700)) return false;

    Config c{};
    CopyCut(c.folder, sizeof c.folder, folder);
    CopyCut(c.program, sizeof c.program, programName);
    size_t n = 0;
    for (char ch : options.buildStamp) {
        if (n == kStampMax) break;
        bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                     ch == '.' || ch == '-' || ch == '_';
        c.stamp[n++] = plain ? ch : '_';
    }
    c.stamp[n] = 0;
    time_t t = ::time(nullptr);
    struct tm lt {};
    c.utcOffset = ::localtime_r(&t, &lt) ? lt.tm_gmtoff : 0;
    c.afterReport = options.afterReport;

    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    // Handlers off while the configuration changes, so none reads a half-written one.
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kSignals) sigaddset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    g_config = c;
    g_path[0] = 0;
    g_crashTid.store(0);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    bool ok = InstallAltStack();
    for (int s : kSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = OnCrash;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        if (::sigaction(s, &sa, nullptr) != 0) {
            ok = false;
            continue;
        }
        // A sanitizer may accept the call and keep its own handler: check what is in place.
        struct sigaction now {};
        if (::sigaction(s, nullptr, &now) != 0 || !(now.sa_flags & SA_SIGINFO) || now.sa_sigaction != OnCrash)
            ok = false;
    }
    return ok;
}

} // namespace plat
