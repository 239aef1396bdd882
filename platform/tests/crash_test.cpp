#include "platform/crash.h"

#include "testing/tempdir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each crash happens in a forked child, which installs the handler and then dies; the test
// process keeps its own handlers.
//
// Under AddressSanitizer: its fault handler owns SIGSEGV, SIGBUS and SIGFPE, but by default it lets
// a program install its own (allow_user_segv_handler), and our sigaction replaces it. Signals
// sent with raise() reach our handler whatever the sanitizer does with faults, so they cover every
// signal robustly; the real faults (a write to a PROT_NONE page, a stack overflow that needs the
// alternate stack) run only when the handler is verifiably in place, which InstallCrashHandler
// checks by reading the disposition back.

namespace {

using namespace plat;

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

std::string LocalStamp(time_t t) {
    struct tm lt {};
    localtime_r(&t, &lt);
    char buf[32];
    strftime(buf, sizeof buf, "%Y_%m_%d_%H_%M_%S", &lt);
    return buf;
}

// Splits "<%Y_%m_%d_%H_%M_%S>[b<stamp>]_<pid>.dmp"; false when the name has another shape.
struct ReportName {
    std::string time, stamp, pid;
};
bool ParseReportName(const std::string& name, ReportName& out) {
    const std::string suffix = ".dmp";
    if (name.size() < 19 + 2 + suffix.size() || name.compare(name.size() - 4, 4, suffix) != 0) return false;
    for (size_t i = 0; i < 19; ++i) {
        bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (sep ? name[i] != '_' : !isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    out.time = name.substr(0, 19);
    size_t us = name.rfind('_');
    if (us < 19) return false;
    out.pid = name.substr(us + 1, name.size() - 4 - us - 1);
    if (out.pid.empty() || out.pid.find_first_not_of("0123456789") != std::string::npos) return false;
    if (us == 19) {
        out.stamp.clear();
        return true;
    }
    if (name[19] != 'b') return false;
    out.stamp = name.substr(20, us - 20);
    return true;
}

void WriteMarker(const char* reportPath) {
    // Runs in the dying child: plain system calls only.
    const char* dir = std::getenv("BL_CRASH_MARKER");
    if (!dir) return;
    int fd = ::open(dir, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const char* state = ::access(reportPath, F_OK) == 0 ? "present:" : "missing:";
    (void)!::write(fd, state, std::strlen(state));
    (void)!::write(fd, reportPath, std::strlen(reportPath));
    ::close(fd);
}

volatile int g_stopDepth = -1;  // never reached; keeps the compiler from calling it endless

__attribute__((noinline)) int Recurse(int depth) {
    if (depth == g_stopDepth) return 0;
    volatile char pad[2048];
    pad[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + pad[0];  // not a tail call: every level keeps its frame
}

void WriteToProtectedPage() {
    void* p = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(p) = 1;
}

enum class Crash { Raise, Abort, ProtectedPage, StackOverflow };

constexpr int kInstallFailed = 77;

// Forks a child that installs the handler and crashes; returns its wait status and pid.
int CrashChild(const std::string& folder, Crash how, int sig, const CrashOptions& options, pid_t* pidOut,
               bool removeFolder = false) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!InstallCrashHandler(folder, "crashy", options)) ::_exit(kInstallFailed);
        if (removeFolder) ::rmdir(folder.c_str());
        switch (how) {
        case Crash::Raise: ::raise(sig); break;
        case Crash::Abort: std::abort();
        case Crash::ProtectedPage: WriteToProtectedPage(); break;
        case Crash::StackOverflow: Recurse(0); break;
        }
        ::_exit(0);
    }
    *pidOut = pid;
    int st = 0;
    ::waitpid(pid, &st, 0);
    return st;
}

struct CrashCase {
    const char* what;
    Crash how;
    int sig;
    const char* signalLine;
    bool faultAddress;
};

class CrashReport : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashReport, WritesReportAndDiesOfTheSameSignal) {
    const CrashCase& c = GetParam();
    bltest::TempDir tmp;
    std::string folder = tmp / "DPFiles";
    CrashOptions o;
    o.buildStamp = "2024/02/20";
    time_t before = ::time(nullptr);
    pid_t pid = 0;
    int st = CrashChild(folder, c.how, c.sig, o, &pid);
    // The report is stamped from the precise clock; time() reads a coarse one that can lag it by
    // a tick across a second's turn.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    time_t after = now.tv_sec;

    if (WIFEXITED(st) && WEXITSTATUS(st) == kInstallFailed) {
#if defined(__SANITIZE_ADDRESS__)
        if (c.how == Crash::ProtectedPage || c.how == Crash::StackOverflow)
            GTEST_SKIP() << "the sanitizer keeps its own fault handler here";
#endif
        FAIL() << "InstallCrashHandler failed";
    }
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), c.sig);

    std::vector<std::string> files = ListDir(folder);
    ASSERT_EQ(files.size(), 1u) << "one report, no temporary file left";
    const std::string& name = files[0];
    ReportName parts;
    ASSERT_TRUE(ParseReportName(name, parts)) << name;
    EXPECT_GE(parts.time, LocalStamp(before)) << "named with the local time of the crash";
    EXPECT_LE(parts.time, LocalStamp(after));
    EXPECT_EQ(parts.stamp, "2024_02_20");
    EXPECT_EQ(parts.pid, std::to_string(pid));

    std::string text = tmp.Read("DPFiles/" + name);
    EXPECT_NE(text.find("Program: crashy\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Pid: " + std::to_string(pid) + "\n"), std::string::npos);
    EXPECT_NE(text.find(c.signalLine), std::string::npos) << text;
    EXPECT_EQ(text.find("Address: 0x") != std::string::npos, c.faultAddress) << text;
    auto bt = text.find("Backtrace:\n");
    ASSERT_NE(bt, std::string::npos);
    EXPECT_GT(text.size(), bt + 12) << "frames follow";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashReport,
    testing::Values(CrashCase{"RaiseSegv", Crash::Raise, SIGSEGV, "Signal: 11 (SIGSEGV)\n", false},
                    CrashCase{"RaiseBus", Crash::Raise, SIGBUS, "Signal: 7 (SIGBUS)\n", false},
                    CrashCase{"RaiseFpe", Crash::Raise, SIGFPE, "Signal: 8 (SIGFPE)\n", false},
                    CrashCase{"RaiseIll", Crash::Raise, SIGILL, "Signal: 4 (SIGILL)\n", false},
                    CrashCase{"Abort", Crash::Abort, SIGABRT, "Signal: 6 (SIGABRT)\n", false},
                    CrashCase{"ProtectedPage", Crash::ProtectedPage, SIGSEGV, "Signal: 11 (SIGSEGV)\n", true},
                    CrashCase{"StackOverflow", Crash::StackOverflow, SIGSEGV, "Signal: 11 (SIGSEGV)\n", true}),
    [](const testing::TestParamInfo<CrashCase>& i) { return std::string(i.param.what); });

TEST(CrashHandler, HookRunsAfterTheReportAndFolderIsRemade) {
    bltest::TempDir tmp;
    std::string folder = tmp / "deep/DPFiles";
    std::string marker = tmp / "marker";
    ::setenv("BL_CRASH_MARKER", marker.c_str(), 1);
    CrashOptions o;
    o.buildStamp = "v1.2 beta/\\x";  // characters unfit for a file name become '_'
    o.afterReport = WriteMarker;
    pid_t pid = 0;
    // The folder is removed after the install: the handler makes it again.
    int st = CrashChild(folder, Crash::Raise, SIGABRT, o, &pid, true);
    ::unsetenv("BL_CRASH_MARKER");
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGABRT);

    std::vector<std::string> files = ListDir(folder);
    ASSERT_EQ(files.size(), 1u);
    ReportName parts;
    ASSERT_TRUE(ParseReportName(files[0], parts)) << files[0];
    EXPECT_EQ(parts.stamp, "v1.2_beta__x");
    EXPECT_EQ(parts.pid, std::to_string(pid));
    EXPECT_EQ(tmp.Read("marker"), "present:" + folder + "/" + files[0]);
}

TEST(CrashHandler, NoStampNoBPart) {
    bltest::TempDir tmp;
    pid_t pid = 0;
    int st = CrashChild(tmp.path(), Crash::Raise, SIGILL, {}, &pid);
    ASSERT_TRUE(WIFSIGNALED(st));
    std::vector<std::string> files = ListDir(tmp.path());
    ASSERT_EQ(files.size(), 1u);
    ReportName parts;
    ASSERT_TRUE(ParseReportName(files[0], parts)) << files[0];
    EXPECT_EQ(files[0], parts.time + "_" + std::to_string(pid) + ".dmp");
}

TEST(CrashHandler, BadFolderIsRefusedBeforeAnythingIsInstalled) {
    bltest::TempDir tmp;
    std::string file = tmp.Write("plain", "x");
    struct sigaction before {};
    ::sigaction(SIGSEGV, nullptr, &before);
    for (const std::string& folder : {std::string(), file + "/DPFiles", std::string(PATH_MAX, 'a')}) {
        SCOPED_TRACE(folder.substr(0, 40));
        EXPECT_FALSE(InstallCrashHandler(folder, "x"));
    }
    struct sigaction after {};
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

} // namespace
