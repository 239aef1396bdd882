// Running child programs: the tools of a build, helper utilities, documents opened in the desktop's
// viewer.
//
// A child is always started from an argument vector (never through a shell), with standard input
// from /dev/null and standard output and error on one pipe (or two), in a process group of its
// own so that ending it also ends whatever it started. Every wait runs against the monotonic clock.
// Only descriptors 0, 1 and 2 reach the child.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct SpawnOptions {
    // The child's current folder; empty: ours. A folder that does not exist fails the start.
    std::string workDir;
    // Added to (or replacing) our environment in the child, in order; a later pair wins. A name
    // that is empty or holds '=' fails the start.
    std::vector<std::pair<std::string, std::string>> env;
    // Standard error shares standard output's pipe (as the build tools' output pane needs);
    // false: a second pipe, read through the same ReadSome with stream 2.
    bool mergeStderr = true;
};

// Starting a tool from a command text, as its starter writes it: argv is the program and the
// text split by the command-line rules, and the text itself travels in the environment so that the
// tool reads its quotes unchanged (see kRawCommandLineEnv in cmdline.h).
std::vector<std::string> CommandTextArgv(const std::string& program, std::string_view text);
void PassCommandText(SpawnOptions& options, std::string_view text);

enum class ReadStatus {
    Data,     // `data` holds 1..maxBytes bytes
    Eof,      // no more output: the pipes are closed, or the child has ended and nothing is left
    Timeout,  // nothing arrived within the time-out and the child still runs
    Error,    // nothing started, or the read failed
};

struct ReadResult {
    ReadStatus status = ReadStatus::Error;
    std::string data;
    int stream = 1;  // 1 standard output (or both, merged), 2 standard error
};

class Process {
public:
    static constexpr size_t kMaxRead = 4096;
    static constexpr int kDefaultGraceMs = 300;

    Process() = default;
    // A child that still runs is ended with Kill(); one that ended is reaped.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts argv[0] with the arguments argv[1..]. A name without '/' is looked for along PATH.
    // False when nothing was started: an empty argv, a missing or unrunnable program, a missing
    // folder, a bad environment name, no pipes, or a Process that already holds a child; error()
    // and errorNumber() tell why. A child that starts and then fails is a normal exit status.
    bool Start(const std::vector<std::string>& argv, const SpawnOptions& options = {});

    // Waits up to timeoutMs (negative: no limit; 0: only what is there) for output and returns
    // at most maxBytes of it (clamped into 1..kMaxRead). A child that ends is noticed at once,
    // even when something it started keeps the pipe open: what is left in the pipe is still
    // returned, then Eof. So a loop of ReadSome(kMaxRead, silenceMs) sees Timeout exactly when
    // the child stayed silent for silenceMs.
    ReadResult ReadSome(size_t maxBytes, int timeoutMs);

    // Waits up to timeoutMs (negative: no limit) for the child to end; true when it has ended.
    // Output left unread in the pipe does not hold the wait up.
    bool Wait(int timeoutMs);

    // Ends the child's whole process group: SIGTERM, up to graceMs for the child to go, then
    // SIGKILL to the group. Returns when the child has been reaped (at once when it already was).
    void Kill(int graceMs = kDefaultGraceMs);

    bool started() const { return pid_ > 0; }
    bool running();  // started and not ended (checks without waiting)
    bool ended() const { return ended_; }
    pid_t pid() const { return pid_; }

    // After the child ended: its exit code, or 128 + the signal that ended it. -1 before that, and
    // when someone else reaped the child (a process that ignores SIGCHLD).
    int exitCode() const { return ended_ ? exitCode_ : -1; }
    // The signal that ended the child; 0 when it exited or has not ended.
    int termSignal() const { return ended_ ? termSignal_ : 0; }

    const std::string& error() const { return error_; }
    int errorNumber() const { return errno_; }

private:
    bool Reap(bool block);
    bool WaitUntil(long long deadlineMs);  // deadline on the monotonic clock, < 0: none
    void Fail(const std::string& what, int err);
    void CloseAll();

    pid_t pid_ = -1;
    int pidfd_ = -1;    // readable when the child ends; -1 where the kernel has none
    int outFd_ = -1;
    int errFd_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    int termSignal_ = 0;
    int outLeft_ = -1;  // bytes left in each pipe when the child ended
    int errLeft_ = -1;
    std::string error_;
    int errno_ = 0;
};

struct RunOptions {
    SpawnOptions spawn;
    int timeoutMs = -1;  // overall limit from the start; negative: none
    int silenceMs = -1;  // longest stretch without output; negative: none
};

enum class RunOutcome {
    Exited,         // the child ended by itself; see exitCode
    TimedOut,       // a limit passed and the child's process group was ended
    FailedToStart,  // nothing ran; see error
};

struct RunResult {
    RunOutcome outcome = RunOutcome::FailedToStart;
    int exitCode = -1;        // Exited: the code, or 128 + signal; TimedOut: what the kill gave
    bool silence = false;     // TimedOut: the silence limit passed (not the overall one)
    std::string output;       // standard output (and error, when merged)
    std::string errorOutput;  // standard error when not merged
    std::string error;        // FailedToStart: why
    int errorNumber = 0;      // FailedToStart: the system's error number, when there is one
};

// Starts the program, collects its output until it ends or a limit passes, and reports the result.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

enum class OpenResult {
    Started,      // the viewer was started (whether it can show the file is its own business)
    NotFound,     // no such file or folder (or an empty path)
    Executable,   // refused: a program, not a document
    FailedToStart,
};

// Opens a document or folder with the desktop's viewer (xdg-open) and returns without waiting.
// A file with an execute bit, or that starts like a program (ELF, "#!", "MZ"), is refused.
OpenResult OpenDocument(const std::string& path);

// Starts a program in a session of its own that nobody waits for (a companion program the user
// works with; it outlives us), with standard input, output and error on /dev/null. A name without
// '/' is looked for along PATH. False when nothing was started.
bool StartDetached(const std::vector<std::string>& argv);

} // namespace plat
