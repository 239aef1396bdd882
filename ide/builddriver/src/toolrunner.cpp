// The tool runner: one worker thread per command, its output handed to the UI thread in the
// order it came, a fixed time limit per command and a cancel that ends the tool's process group.
#include "builddriver/toolrunner.h"

#include <csignal>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "builddriver/buildenv.h"
#include "text/longlines.h"
#include "builddriver/buildhost.h"
#include "builddriver/toolreport.h"
#include "builddriver/chipservices.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

namespace {

std::atomic<bool> g_cancel{false};
std::atomic<int> g_timeLimitMs{40000};

// The wake-up of the UI thread while a tool runs: readable when the worker has text for it, when
// the worker has ended and when a cancel was asked for (from any thread).
class Wakeup {
public:
    Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Wakeup() {
        if (fd_ >= 0) ::close(fd_);
    }
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    int fd() const { return fd_; }
    void Raise() const {
        const uint64_t one = 1;
        if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
    }
    void Drain() const {
        uint64_t n = 0;
        if (fd_ >= 0) (void)!::read(fd_, &n, sizeof n);
    }

private:
    int fd_;
};

// The wake-up of the command that runs now, for CancelBuild.
std::mutex g_activeMutex;
const Wakeup* g_active = nullptr;

// The program to start: a path is taken as given (matched without regard to case), a bare name
// only from the current folder, as the system's process start does; never along PATH.
std::string ResolveToolPath(const std::string& toolPath) {
    std::string path = plat::ToSlashes(toolPath);
    if (path.empty()) return {};
    if (path.find('/') == std::string::npos) {
        auto hit = plat::FindProgramNoCase(".", path);
        return hit ? "./" + plat::FileNameOf(*hit) : std::string();
    }
    if (plat::FileExists(path)) return path;
    auto hit = plat::ResolveNoCase(path);
    return hit && plat::FileExists(*hit) ? *hit : std::string();
}

// The command line without its first word (the program's file name).
std::string ArgumentText(const std::string& commandLine) {
    size_t i = 0;
    while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    bool quoted = false;
    for (; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t')) break;
    }
    if (i < commandLine.size()) ++i;  // the blank between the name and the arguments
    std::string args = commandLine.substr(i);
    while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();
    return args;
}

std::string BlankCarriageReturns(std::string text) {
    for (char& c : text)
        if (c == '\r') c = ' ';
    return text;
}

// One tool text for the main frame: to its window when it has one (which counts it as a tool
// message), else line by line to the output pane, counted here.
void DeliverToolText(BuildHost& host, const std::string& text, ToolReport& report) {
    uint32_t wnd = host.MainWindow();
    if (wnd) {
        bool delivered = false;
        plat::SendCopyData(wnd, 0, 0x00020010, text + std::string(1, '\0'), &delivered);
        if (delivered) return;
    }
    report.CountText(text);
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        host.AppendOutputText(text.substr(start, end - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

// The hand-over from the worker to the UI thread: the worker waits until its text was written,
// as a synchronously sent message does. Each text and the worker's end raise the wake-up the UI
// thread waits on beside its window messages. While it lives, what the tool says is counted into
// `report`, from its output here and from its messages to the main window there.
class OutputChannel {
public:
    OutputChannel(BuildHost& host, ToolReport& report) : host_(host), report_(report) {
        std::lock_guard lock(g_activeMutex);
        outer_ = g_active;
        g_active = &wake_;
        host_.CountToolRun(&report_);
    }
    ~OutputChannel() {
        host_.CountToolRun(nullptr);
        std::lock_guard lock(g_activeMutex);
        g_active = outer_;
    }
    int wakeFd() const { return wake_.fd(); }
    void Send(const std::string& text) {
        std::unique_lock lock(mutex_);
        queue_.push_back(text);
        ++sent_;
        uint64_t mine = sent_;
        wake_.Raise();
        done_.wait(lock, [&] { return handled_ >= mine || abandoned_; });
    }
    // On the UI thread: delivers the texts that came.
    void Serve() {
        wake_.Drain();
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
            std::string text = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            DeliverToolText(host_, text, report_);
            lock.lock();
            ++handled_;
            done_.notify_all();
        }
    }
    void WakeUp() { wake_.Raise(); }
    // The UI thread stops serving: a waiting worker goes on without its text being written.
    void Abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        queue_.clear();
        done_.notify_all();
    }

private:
    BuildHost& host_;
    ToolReport& report_;
    Wakeup wake_;
    const Wakeup* outer_ = nullptr;  // a command that runs around this one (a nested build)
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::string> queue_;
    uint64_t sent_ = 0, handled_ = 0;
    bool abandoned_ = false;
};

// The runner's line for a tool that failed without an error line of its own.
std::string SilentFailureText(const std::string& toolPath, int code) {
    const std::string tool = plat::FileNameOf(plat::ToSlashes(toolPath));
    if (code > 128 && code < 128 + NSIG)
        return plat::StrPrintf("Error: '%s' was ended by signal %d (%s)", tool.c_str(), code - 128, strsignal(code - 128));
    if (code != 0) return plat::StrPrintf("Error: '%s' ended with exit code %d", tool.c_str(), code);
    return plat::StrPrintf("Error: '%s' reported a failure", tool.c_str());
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

enum class Wait { Ended, TimedOut, Cancelled };

// Runs one command on a worker thread and serves its output and the window's messages until it
// ends, its time is up or the build is cancelled; the tool's exit code in `code`, what it said in
// `report`. The UI thread sleeps until one of those happens.
Wait RunOnWorker(BuildHost& host, const QBUILDCMDLINE& command, const ToolEnvironment& env, int* code,
                 ToolReport* report) {
    OutputChannel channel(host, *report);
    std::atomic<bool> finished{false};
    std::atomic<bool> stop{false};
    int result = -1;
    std::thread worker([&] {
        result = ToolWorkerProc(command, [&](const std::string& text) { channel.Send(text); }, &stop, env);
        finished = true;
        channel.WakeUp();
    });
    const long long deadline = NowMs() + g_timeLimitMs.load();
    Wait outcome = Wait::Ended;
    for (;;) {
        channel.Serve();
        if (finished) break;
        if (!host.HasMainWindow()) std::_Exit(0);  // the IDE is being closed
        if (g_cancel.load()) {
            outcome = Wait::Cancelled;
            break;
        }
        const long long left = deadline - NowMs();
        if (left < 0) {
            outcome = Wait::TimedOut;
            break;
        }
        host.WaitForMessages(channel.wakeFd(), static_cast<int>(std::min<long long>(left + 1, INT32_MAX)));
    }
    if (outcome != Wait::Ended) {
        stop = true;
        channel.Abandon();
    }
    worker.join();
    *code = result;
    return outcome;
}

} // namespace

std::string FormatBuildErrorText(int code, const std::string& insert) {
    static const char* const kTexts[] = {
        "Cannot find '%1!s!'",
        "Unable to execute '%1!s!'",
        "Unable to create '%1!s!'",
        "Time out",
        "Controller mismatch",
        "Unable to process received message",
        "Builder memory allocation error",
        "Unable to prepare '%1!s!' argument",
        "Unable to open '%1!s!'",
    };
    std::string head = plat::StrPrintf("Error(Q%04d) : ", code);
    if (code < 1001 || code >= 1001 + static_cast<int>(std::size(kTexts))) return head;
    // A missing or failing program or library is named as this system has it.
    const std::string named = code == 1001 || code == 1002 ? plat::HostFileName(insert) : insert;
    return head + plat::FormatMessageText(kTexts[code - 1001], {named});
}

void CancelBuild() {
    g_cancel = true;
    std::lock_guard lock(g_activeMutex);
    if (g_active) g_active->Raise();
}
void SetToolTimeLimit(int milliseconds) { g_timeLimitMs = milliseconds > 0 ? milliseconds : 40000; }
int ToolTimeLimit() { return g_timeLimitMs.load(); }

int ToolWorkerProc(const QBUILDCMDLINE& command, const std::function<void(const std::string&)>& deliver,
                   const std::atomic<bool>* stop, const ToolEnvironment& env) {
    std::string program = ResolveToolPath(command.toolPath);
    if (program.empty()) return -1;
    std::string args = ArgumentText(command.commandLine);
    plat::SpawnOptions spawn;
    spawn.mergeStderr = true;
    spawn.env = env;
    plat::PassCommandText(spawn, args);
    plat::Process child;
    if (!child.Start(plat::CommandTextArgv(program, args), spawn)) {
        if (child.error().rfind("cannot create a pipe", 0) == 0) {
            project::IdeMessageBox("Error On CreatePipe()", 0);
            return 1;
        }
        return -1;
    }

    std::string carry;
    for (;;) {
        if (stop && stop->load()) {
            child.Kill();
            return child.exitCode();
        }
        plat::ReadResult r = child.ReadSome(plat::Process::kMaxRead, 50);
        if (r.status == plat::ReadStatus::Data) {
            carry += r.data;
            size_t last = carry.rfind('\n');
            if (last == std::string::npos) continue;
            std::string text = carry.substr(0, last + 1);
            carry.erase(0, last + 1);
            deliver(BlankCarriageReturns(std::move(text)));
            continue;
        }
        if (r.status == plat::ReadStatus::Timeout) continue;
        // The tool has closed its output or ended: wait for its end, still open to a stop.
        while (!child.Wait(50)) {
            if (stop && stop->load()) {
                child.Kill();
                return child.exitCode();
            }
        }
        if (!carry.empty()) deliver(BlankCarriageReturns(std::move(carry)));
        return child.exitCode();
    }
}

int RunToolCommands(CQBuilder& builder, bool rebuildAll) {
    g_cancel = false;
    BuildHost& host = builder.Host();
    const std::vector<text::LongLine>& longLines = text::PathValueTable();
    if (!longLines.empty()) {
        for (const text::LongLine& l : longLines)
            host.AppendOutputText(plat::StrPrintf("Error: %s %d: The line length(%d Bytes) longer than the limit(%d Bytes)",
                                                  l.path.c_str(), l.line, l.lengthBytes, text::kLongLineLimitBytes));
        return 0;
    }
    if (builder.m_request.asked.DownloadOnly()) return RunDownloadPhase(builder);

    bool anyRan = false;
    for (const QBUILDCMDLINE& command : builder.m_commands) {
        if (!rebuildAll && !IsFileNewerThan(command.inputFile, command.outputFile)) continue;
        if (!command.message.empty()) SendBuildOutputLine(host, command.message);
        int code = -1;
        ToolReport report;
        Wait w = RunOnWorker(host, command, builder.ToolEnv(), &code, &report);
        if (w == Wait::TimedOut) {
            host.AppendOutputText(FormatBuildErrorText(1004));
            return 0;
        }
        if (w == Wait::Cancelled) {
            g_cancel = false;
            host.AppendOutputText("Error: Build stopped");
            return 0;
        }
        // A failure is the exit code's or the end status's: a tool whose end message said it
        // failed has failed whatever its exit code.
        if (code != 0 || report.Failed()) {
            if (code == -1) {
                host.AppendOutputText(FormatBuildErrorText(1002, command.toolPath));
            } else if (report.errors == 0) {
                // A tool that failed without saying so (an output it could not write, a crash)
                // still fails the build in words.
                host.AppendOutputText(SilentFailureText(command.toolPath, code));
            }
            return 0;
        }
        // The linker is told by its own name, not by a folder on its path.
        if (plat::FileNameOf(plat::ToSlashes(command.toolPath)).find("binder") != std::string::npos &&
            EncodeDllExists(builder.Project().m_sTargetChip) && !EncodeProjectTaskFile(builder))
            return 0;
        anyRan = true;
    }
    RunPostBuildSteps(builder, anyRan);
    // A source translated on its own has nothing to download: no emulator is needed for it.
    if (builder.m_request.job != BuildJob::kProject) return 1;
    return RunDownloadPhase(builder);
}

bool EncodeProjectTaskFile(CQBuilder& builder) {
    SendBuildOutputLine(builder.Host(), "Encoding Tsk File...");
    if (EncodeTaskFileCode(builder.Project().m_sTargetChip, builder.Project().GetOutputFilePath("TSK"))) return true;
    SendBuildOutputLine(builder.Host(), "Error: Failed to encode tsk file");
    return false;
}

} // namespace build
