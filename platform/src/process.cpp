#include "platform/process.h"

#include "platform/cmdline.h"
#include "platform/fs.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long long DeadlineAfter(int timeoutMs) { return timeoutMs < 0 ? -1 : NowMs() + timeoutMs; }

// Milliseconds left before the deadline, as poll wants them: -1 for none, never below 0.
int Remaining(long long deadlineMs) {
    if (deadlineMs < 0) return -1;
    long long left = deadlineMs - NowMs();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A descriptor that tells, by becoming readable, that the child has ended (Linux 5.3 and later).
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

std::string ErrText(int err) {
    char buf[256];
    // The GNU form returns the text, which may or may not live in buf.
    return ::strerror_r(err, buf, sizeof buf);
}

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Everything posix_spawn needs, released on every path out.
class Spawner {
public:
    Spawner() {
        okActions_ = posix_spawn_file_actions_init(&actions_) == 0;
        okAttr_ = posix_spawnattr_init(&attr_) == 0;
    }
    ~Spawner() {
        if (okActions_) posix_spawn_file_actions_destroy(&actions_);
        if (okAttr_) posix_spawnattr_destroy(&attr_);
    }
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    // Child side: standard input from /dev/null, output and error as given (-1: /dev/null), its
    // own process group or session, default signal handling (an ignored SIGPIPE of ours must not
    // reach a tool), an empty signal mask, and no descriptor of ours beyond 0..2.
    int Prepare(int outFd, int errFd, const std::string& workDir, bool newSession) {
        if (!okActions_ || !okAttr_) return ENOMEM;
        int rc = 0;
        if (!workDir.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions_, workDir.c_str());
        if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        if (rc == 0)
            rc = outFd >= 0 ? posix_spawn_file_actions_adddup2(&actions_, outFd, 1)
                            : posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        if (rc == 0)
            rc = errFd >= 0 ? posix_spawn_file_actions_adddup2(&actions_, errFd, 2)
                            : posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
        if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        flags |= newSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        if (rc == 0) rc = posix_spawnattr_setflags(&attr_, flags);
        if (rc == 0 && !newSession) rc = posix_spawnattr_setpgroup(&attr_, 0);
        if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
        if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &all);
        return rc;
    }

    int Spawn(pid_t* pid, const std::vector<std::string>& argv, char* const* envp) {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const char* file = argv[0].c_str();
        // A bare name is looked for along PATH; anything with a separator is taken as it is.
        if (argv[0].find('/') == std::string::npos)
            return posix_spawnp(pid, file, &actions_, &attr_, args.data(), envp);
        return posix_spawn(pid, file, &actions_, &attr_, args.data(), envp);
    }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool okActions_ = false;
    bool okAttr_ = false;
};

// Our environment with the caller's pairs added or replacing ours.
std::vector<std::string> BuildEnv(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : extra) {
        std::string entry = name + "=" + value;
        bool replaced = false;
        for (auto& cur : env) {
            if (cur.size() > name.size() && cur.compare(0, name.size(), name) == 0 &&
                cur[name.size()] == '=') {
                cur = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) env.push_back(std::move(entry));
    }
    return env;
}

bool MakePipe(int& readFd, int& writeFd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // Only our end is non-blocking: the child writes with ordinary blocking writes.
    int fl = ::fcntl(fds[0], F_GETFL);
    if (fl < 0 || ::fcntl(fds[0], F_SETFL, fl | O_NONBLOCK) != 0) {
        int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        errno = err;
        return false;
    }
    readFd = fds[0];
    writeFd = fds[1];
    return true;
}

} // namespace

Process::~Process() {
    if (started() && !ended_) Kill();
    CloseAll();
}

void Process::Fail(const std::string& what, int err) {
    error_ = what;
    errno_ = err;
}

void Process::CloseAll() {
    CloseFd(outFd_);
    CloseFd(errFd_);
    CloseFd(pidfd_);
}

// We never write to a child's pipe (its input is /dev/null), so no SIGPIPE can come from here.
bool Process::Start(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (started() && !ended_) {
        Fail("a child is already running", EBUSY);
        return false;
    }
    CloseAll();
    pid_ = -1;
    ended_ = false;
    exitCode_ = -1;
    termSignal_ = 0;
    outLeft_ = errLeft_ = -1;
    error_.clear();
    errno_ = 0;

    if (argv.empty() || argv[0].empty()) {
        Fail("no program given", EINVAL);
        return false;
    }
    for (const auto& a : argv) {
        if (HasNul(a)) {
            Fail("an argument holds a NUL character", EINVAL);
            return false;
        }
    }
    for (const auto& [name, value] : options.env) {
        if (name.empty() || name.find('=') != std::string::npos || HasNul(name) || HasNul(value)) {
            Fail("bad environment variable name '" + name + "'", EINVAL);
            return false;
        }
    }
    // posix_spawn reports a missing folder as ENOENT, the same as a missing program: tell them
    // apart here so the message names the right one.
    if (!options.workDir.empty() && !DirectoryExists(options.workDir)) {
        Fail("folder not found: '" + options.workDir + "'", ENOENT);
        return false;
    }

    int outW = -1, errW = -1;
    if (!MakePipe(outFd_, outW) || (!options.mergeStderr && !MakePipe(errFd_, errW))) {
        int err = errno;
        CloseFd(outW);
        CloseAll();
        Fail(std::string("cannot create a pipe: ") + ErrText(err), err);
        return false;
    }

    std::vector<std::string> env = BuildEnv(options.env);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    Spawner sp;
    pid_t pid = -1;
    int rc = sp.Prepare(outW, options.mergeStderr ? outW : errW, options.workDir, false);
    if (rc == 0) rc = sp.Spawn(&pid, argv, envp.data());
    CloseFd(outW);
    CloseFd(errW);
    if (rc != 0) {
        CloseAll();
        Fail("cannot start '" + argv[0] + "': " + ErrText(rc), rc);
        return false;
    }
    pid_ = pid;
    pidfd_ = OpenPidFd(pid);
    return true;
}

bool Process::Reap(bool block) {
    if (ended_) return true;
    if (pid_ <= 0) return false;
    int st = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    ended_ = true;
    if (r == pid_) {
        if (WIFSIGNALED(st)) {
            termSignal_ = WTERMSIG(st);
            exitCode_ = 128 + termSignal_;
        } else {
            exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
    }  // else someone else reaped it (SIGCHLD ignored): ended, status unknown (-1)
    CloseFd(pidfd_);
    // What the child left in the pipes is still delivered; what something it started writes
    // later is not waited for.
    auto pending = [](int fd) {
        int n = 0;
        if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0) return 0;
        return n;
    };
    outLeft_ = pending(outFd_);
    errLeft_ = pending(errFd_);
    return true;
}

bool Process::running() { return started() && !Reap(false); }

ReadResult Process::ReadSome(size_t maxBytes, int timeoutMs) {
    ReadResult res;
    if (!started()) return res;
    size_t n = maxBytes < 1 ? 1 : (maxBytes > kMaxRead ? kMaxRead : maxBytes);
    char buf[kMaxRead];
    const long long deadline = DeadlineAfter(timeoutMs);

    // One read from fd; true when it gave data (in res), false when there was nothing or the
    // pipe closed (fd then closed).
    auto readFrom = [&](int& fd, int stream, int* budget) {
        size_t want = n;
        if (budget) {
            if (*budget <= 0) {
                CloseFd(fd);
                return false;
            }
            if (static_cast<size_t>(*budget) < want) want = static_cast<size_t>(*budget);
        }
        ssize_t r;
        do {
            r = ::read(fd, buf, want);
        } while (r < 0 && errno == EINTR);
        if (r > 0) {
            if (budget) *budget -= static_cast<int>(r);
            res.status = ReadStatus::Data;
            res.data.assign(buf, static_cast<size_t>(r));
            res.stream = stream;
            return true;
        }
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || budget) CloseFd(fd);
        return false;
    };

    for (;;) {
        if (outFd_ < 0 && errFd_ < 0) {
            res.status = ReadStatus::Eof;
            return res;
        }
        if (ended_) {
            // Drain what was left when the child ended, then report the end.
            if (outFd_ >= 0 && readFrom(outFd_, 1, &outLeft_)) return res;
            if (errFd_ >= 0 && readFrom(errFd_, 2, &errLeft_)) return res;
            continue;
        }

        pollfd fds[3];
        int nfds = 0, outIx = -1, errIx = -1, pidIx = -1;
        if (outFd_ >= 0) {
            outIx = nfds;
            fds[nfds++] = {outFd_, POLLIN, 0};
        }
        if (errFd_ >= 0) {
            errIx = nfds;
            fds[nfds++] = {errFd_, POLLIN, 0};
        }
        if (pidfd_ >= 0) {
            pidIx = nfds;
            fds[nfds++] = {pidfd_, POLLIN, 0};
        }
        int wait = Remaining(deadline);
        // Without a pid descriptor the child's end is checked between short polls.
        if (pidfd_ < 0 && (wait < 0 || wait > 50)) wait = 50;
        int pr = ::poll(fds, static_cast<nfds_t>(nfds), wait);
        if (pr < 0) {
            if (errno == EINTR) continue;
            res.status = ReadStatus::Error;
            return res;
        }
        if (outIx >= 0 && fds[outIx].revents) {
            if (readFrom(outFd_, 1, nullptr)) return res;
            continue;
        }
        if (errIx >= 0 && fds[errIx].revents) {
            if (readFrom(errFd_, 2, nullptr)) return res;
            continue;
        }
        if (pidIx >= 0 && fds[pidIx].revents) {
            Reap(false);
            continue;
        }
        if (pidfd_ < 0 && Reap(false)) continue;
        if (deadline >= 0 && Remaining(deadline) == 0) {
            res.status = ReadStatus::Timeout;
            return res;
        }
    }
}

bool Process::WaitUntil(long long deadlineMs) {
    if (!started()) return false;
    for (;;) {
        if (Reap(false)) return true;
        int left = Remaining(deadlineMs);
        if (left == 0) return false;
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            int pr = ::poll(&p, 1, left);
            if (pr < 0 && errno != EINTR) return Reap(true);  // cannot poll: wait the plain way
        } else if (deadlineMs < 0) {
            return Reap(true);
        } else {
            timespec ts{0, (left > 10 ? 10 : left) * 1000000L};
            nanosleep(&ts, nullptr);
        }
    }
}

bool Process::Wait(int timeoutMs) { return WaitUntil(DeadlineAfter(timeoutMs)); }

void Process::Kill(int graceMs) {
    if (!started() || Reap(false)) return;
    // The child leads its own group (its pid is the group's id), so the group signal also
    // reaches what it started.
    ::killpg(pid_, SIGTERM);
    WaitUntil(DeadlineAfter(graceMs < 0 ? 0 : graceMs));
    // Members that ignored SIGTERM or outlived the child; while any is left the group id cannot
    // be handed to another process.
    ::killpg(pid_, SIGKILL);
    Reap(true);
}

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult out;
    Process p;
    if (!p.Start(argv, options.spawn)) {
        out.error = p.error();
        out.errorNumber = p.errorNumber();
        return out;
    }
    const long long overall = DeadlineAfter(options.timeoutMs);
    long long lastOutput = NowMs();
    // The nearer of the two limits, or -1.
    auto nextDeadline = [&] {
        long long silence = options.silenceMs < 0 ? -1 : lastOutput + options.silenceMs;
        if (overall < 0) return silence;
        if (silence < 0) return overall;
        return silence < overall ? silence : overall;
    };
    auto timedOut = [&] {
        out.silence = !(overall >= 0 && NowMs() >= overall);
        p.Kill();
        out.outcome = RunOutcome::TimedOut;
        out.exitCode = p.exitCode();
    };

    for (;;) {
        long long d = nextDeadline();
        if (d >= 0 && Remaining(d) == 0) {
            timedOut();
            return out;
        }
        ReadResult r = p.ReadSome(Process::kMaxRead, Remaining(d));
        if (r.status == ReadStatus::Data) {
            (r.stream == 2 ? out.errorOutput : out.output) += r.data;
            lastOutput = NowMs();
        } else if (r.status != ReadStatus::Timeout) {
            break;  // Eof, or a read that failed: nothing more will come
        }
    }
    // The pipes are closed; a child that still runs produces no more output, so both limits hold.
    if (!p.Wait(Remaining(nextDeadline()))) {
        timedOut();
        return out;
    }
    out.outcome = RunOutcome::Exited;
    out.exitCode = p.exitCode();
    return out;
}

OpenResult OpenDocument(const std::string& path) {
    struct stat st{};
    if (path.empty() || HasNul(path) || ::stat(path.c_str(), &st) != 0) return OpenResult::NotFound;
    if (S_ISREG(st.st_mode)) {
        if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return OpenResult::Executable;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            unsigned char head[4] = {};
            ssize_t r;
            do {
                r = ::read(fd, head, sizeof head);
            } while (r < 0 && errno == EINTR);
            ::close(fd);
            bool elf = r >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
            bool script = r >= 2 && head[0] == '#' && head[1] == '!';
            bool dosExe = r >= 2 && head[0] == 'M' && head[1] == 'Z';
            if (elf || script || dosExe) return OpenResult::Executable;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        return OpenResult::NotFound;  // devices, pipes, sockets are neither document nor folder
    }
    // An absolute name, so that a path starting with '-' is never taken for an option.
    char* abs = ::realpath(path.c_str(), nullptr);
    if (!abs) return OpenResult::NotFound;
    std::vector<std::string> argv{"xdg-open", abs};
    ::free(abs);

    return StartDetached(argv) ? OpenResult::Started : OpenResult::FailedToStart;
}

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    for (const auto& a : argv)
        if (HasNul(a)) return false;
    Spawner sp;
    pid_t pid = -1;
    int rc = sp.Prepare(-1, -1, std::string(), true);
    if (rc == 0) rc = sp.Spawn(&pid, argv, environ);
    if (rc != 0) return false;
    // Nobody waits for the program; a thread of its own reaps it so that no zombie is left.
    try {
        std::thread([pid] {
            int s;
            while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the program still runs; its entry stays until we exit.
    }
    return true;
}

std::vector<std::string> CommandTextArgv(const std::string& program, std::string_view text) {
    std::vector<std::string> argv{program};
    for (std::string& word : SplitCommandLine(text)) argv.push_back(std::move(word));
    return argv;
}

void PassCommandText(SpawnOptions& options, std::string_view text) {
    options.env.emplace_back(kRawCommandLineEnv, std::string(text));
}

} // namespace plat
