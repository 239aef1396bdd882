/*
 * Starts real child processes, mostly short shell scripts, and checks how their end, output and
 * failures are reported. Run does everything in one call: it starts the child, collects its output
 * under the given limits and returns an outcome. Process exposes the same steps one by one: Start,
 * then ReadSome until Eof, or Wait or Kill, after which the exit status can be read. OpenDocument
 * and StartDetached hand back no output, so their tests wait for a file that the started program
 * writes. Some checks read /proc and therefore need Linux.
 */
#include "platform/process.h"

#include "testing/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace plat;

std::vector<std::string> Sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// A process is gone when it no longer exists or is a zombie waiting for someone else to reap it.
bool ProcessGone(pid_t pid) {
    // Polls for at most 250 times 20 ms, about five seconds, because a signalled process does not
    // vanish at once.
    for (int i = 0; i < 250; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // The process can go away between opening and reading its stat file, so a failed read
        // counts as gone too.
        if (!stat || !std::getline(stat, line)) return true;
        // The program name stands in parentheses and may itself hold blanks or ")", so the search
        // runs from the end. In "123 (sleep) S" the last ")" is at index 10 and the state letter
        // two further on, at 12.
        auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size()) {
            char state = line[close + 2];
            if (state == 'Z' || state == 'X') return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Parsing stops at the line break after the number. Text without a number gives 0, which callers
// must rule out before using it: kill with pid 0 would signal the test's own process group.
pid_t FirstLinePid(const std::string& out) {
    return static_cast<pid_t>(std::strtol(out.c_str(), nullptr, 10));
}

// With a null buffer realpath allocates the result, so it has to be freed here. A path that cannot
// be resolved gives an empty string.
std::string RealPath(const std::string& p) {
    char* r = ::realpath(p.c_str(), nullptr);
    std::string s = r ? r : "";
    std::free(r);
    return s;
}

TEST(Run, ExitStatusIsCodeOr128PlusSignal) {
    struct Case {
        const char* script;
        int code;
        // Tells a signal from an ordinary exit with the same number: a child ended by SIGTERM,
        // which is 15, has code 143, but so would one that ran "exit 143", and there the signal is
        // 0.
        int signal;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"exit 255", 255, 0},
        {"kill -TERM $$", 128 + SIGTERM, SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL, SIGKILL},
        {"kill -HUP $$", 128 + SIGHUP, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult r = plat::Run(Sh(c.script));
        EXPECT_EQ(r.outcome, RunOutcome::Exited);
        EXPECT_EQ(r.exitCode, c.code);

        Process p;
        ASSERT_TRUE(p.Start(Sh(c.script)));
        // A quick script may well have finished by now, so this holds only as long as the status
        // stays hidden until a call such as Wait has collected it.
        EXPECT_EQ(p.exitCode(), -1) << "no status before the end";
        ASSERT_TRUE(p.Wait(10000));
        EXPECT_EQ(p.exitCode(), c.code);
        EXPECT_EQ(p.termSignal(), c.signal);
    }
}

TEST(Run, FailedStartIsAnErrorNotAnExitCode) {
    bltest::TempDir tmp;
    std::string notExecutable = tmp.Write("plain.txt", "echo hi\n");
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        SpawnOptions spawn;
        // The errno value wanted. It travels apart from the exit code, which stays -1, so a failed
        // start cannot be mistaken for a program that returned 126 or 127, the codes a shell uses
        // for this.
        int err;
    } cases[] = {
        {"missing path", {"/nonexistent/tool", "-x"}, {}, ENOENT},
        {"missing on PATH", {"bl-no-such-program-here"}, {}, ENOENT},
        {"not executable", {notExecutable}, {}, EACCES},
        {"empty argv", {}, {}, EINVAL},
        {"empty program", {""}, {}, EINVAL},
        {"NUL in an argument", {"/bin/sh", std::string("a\0b", 3)}, {}, EINVAL},
        {"missing folder", {"/bin/sh", "-c", "exit 0"}, {tmp / "nope", {}, true}, ENOENT},
        {"empty variable name", {"/bin/sh", "-c", "exit 0"}, {"", {{"", "x"}}, true}, EINVAL},
        {"'=' in a variable name", {"/bin/sh", "-c", "exit 0"}, {"", {{"A=B", "x"}}, true}, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        o.spawn = c.spawn;
        RunResult r = plat::Run(c.argv, o);
        EXPECT_EQ(r.outcome, RunOutcome::FailedToStart);
        EXPECT_EQ(r.errorNumber, c.err);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.exitCode, -1);
    }
}

TEST(Run, EnvironmentFolderAndStandardInput) {
    bltest::TempDir tmp;
    ::setenv("BL_PROC_KEEP", "kept", 1);
    RunOptions o;
    o.spawn.workDir = tmp.path();
    // A later entry for the same name wins, giving "two", and an entry here overrides the variable
    // inherited from the test process.
    o.spawn.env = {{"BL_PROC_NEW", "one"}, {"BL_PROC_KEEP", "replaced"}, {"BL_PROC_NEW", "two"}};
    // Standard input is /dev/null: read sees the end at once instead of waiting on ours.
    RunResult r = plat::Run(Sh("printf '%s|%s|%s|' \"$BL_PROC_NEW\" \"$BL_PROC_KEEP\" \"$(pwd -P)\"; "
                         "read x; echo \"read=$?\""),
                      o);
    ::unsetenv("BL_PROC_KEEP");
    ASSERT_EQ(r.outcome, RunOutcome::Exited) << r.error;
    // The folder is compared in resolved form because "pwd -P" prints it without symbolic links,
    // and the temporary folder may be reached through one. The final 1 is the status of read at
    // end of input.
    EXPECT_EQ(r.output, "two|replaced|" + RealPath(tmp.path()) + "|read=1\n");
}

TEST(Run, OnlyStandardDescriptorsReachTheChild) {
    int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    // Numbers 0 to 2 are open in the child in any case, so the probe below would prove nothing
    // with one of them.
    ASSERT_GE(leaky, 3);
    std::string fd = std::to_string(leaky);
    RunResult r = plat::Run(Sh("[ -e /proc/self/fd/" + fd + " ] && echo leaked || echo closed"));
    ::close(leaky);
    EXPECT_EQ(r.output, "closed\n");
}

TEST(Run, MergedAndSeparateStreams) {
    const std::string script = "echo out; echo err >&2; echo out2";
    RunResult merged = plat::Run(Sh(script));
    // Both streams share one pipe here, so the lines keep the order in which they were written.
    // Once split, the order between the two streams is lost.
    EXPECT_EQ(merged.output, "out\nerr\nout2\n");
    EXPECT_EQ(merged.errorOutput, "");

    RunOptions o;
    o.spawn.mergeStderr = false;
    RunResult split = plat::Run(Sh(script), o);
    EXPECT_EQ(split.output, "out\nout2\n");
    EXPECT_EQ(split.errorOutput, "err\n");
}

TEST(Run, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // Each stream far beyond a pipe's buffer, error written last: reading only one stream to its
    // end would block both sides.
    const std::string script =
        "head -c 1048576 /dev/zero | tr '\\0' a; head -c 1048576 /dev/zero | tr '\\0' b >&2";
    RunOptions o;
    // Turns a deadlock into a failed check instead of a test that hangs.
    o.timeoutMs = 60000;
    o.spawn.mergeStderr = false;
    RunResult split = plat::Run(Sh(script), o);
    ASSERT_EQ(split.outcome, RunOutcome::Exited);
    EXPECT_EQ(split.output, std::string(1048576, 'a'));
    EXPECT_EQ(split.errorOutput, std::string(1048576, 'b'));

    o.spawn.mergeStderr = true;
    RunResult merged = plat::Run(Sh(script), o);
    ASSERT_EQ(merged.outcome, RunOutcome::Exited);
    // The shell runs the two pipelines one after the other into the same pipe, so every "a" comes
    // before the first "b".
    EXPECT_EQ(merged.output, std::string(1048576, 'a') + std::string(1048576, 'b'));
}

TEST(Run, OverallAndSilenceLimits) {
    struct Case {
        const char* what;
        const char* script;
        int timeoutMs, silenceMs;
        RunOutcome outcome;
        // Tells which of the two limits ended the run; the outcome is TimedOut for both.
        bool silence;
        const char* outputStart;
    } cases[] = {
        {"overall limit", "sleep 30", 300, -1, RunOutcome::TimedOut, false, ""},
        {"silence after output", "printf x; sleep 30", 20000, 300, RunOutcome::TimedOut, true, "x"},
        {"steady output still meets the overall limit", "while :; do echo .; sleep 0.05; done", 1000, 700,
         RunOutcome::TimedOut, false, "."},
        {"closed output, still running", "exec >&- 2>&-; sleep 30", 20000, 300, RunOutcome::TimedOut, true,
         ""},
        {"quick tool within both limits", "echo done", 20000, 20000, RunOutcome::Exited, false, "done"},
    };
    // The steady case prints about every 50 ms, so its 700 ms of silence never build up and the
    // overall second has to end it. In the closed case the pipe reaches its end at once while the
    // child sleeps on, so Run may not take the end of output for the end of the process.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        o.timeoutMs = c.timeoutMs;
        o.silenceMs = c.silenceMs;
        RunResult r = plat::Run(Sh(c.script), o);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.silence, c.silence);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.output.rfind(c.outputStart, 0), 0u) << r.output;
        if (c.outcome == RunOutcome::TimedOut) {
            EXPECT_EQ(r.exitCode, 128 + SIGTERM);
        }
    }
}

TEST(Run, TimeOutEndsTheWholeProcessGroup) {
    RunOptions o;
    o.timeoutMs = 300;
    // The background sleep is a child of the shell, not of the test, so a signal to the shell
    // alone would leave it running. Its pid is printed first so that it can be looked up
    // afterwards.
    RunResult r = plat::Run(Sh("sleep 100 & echo $!; sleep 100"), o);
    ASSERT_EQ(r.outcome, RunOutcome::TimedOut);
    pid_t grandchild = FirstLinePid(r.output);
    ASSERT_GT(grandchild, 0) << r.output;
    EXPECT_TRUE(ProcessGone(grandchild));
}

TEST(Process, EndIsNoticedWhileAGrandchildHoldsThePipe) {
    // The shell ends at once; the sleep it leaves behind keeps the pipe's write end open, so the
    // pipe alone would stay silent until the silence limit.
    Process p;
    ASSERT_TRUE(p.Start(Sh("sleep 30 & echo $!")));
    std::string out;
    for (;;) {
        // The 20 second wait is shorter than the 30 second sleep. A reader that relied on the pipe
        // closing would get Timeout here, so Eof has to come from noticing that the shell has
        // ended.
        ReadResult r = p.ReadSome(Process::kMaxRead, 20000);
        ASSERT_NE(r.status, ReadStatus::Timeout);
        ASSERT_NE(r.status, ReadStatus::Error);
        if (r.status == ReadStatus::Eof) break;
        out += r.data;
    }
    EXPECT_TRUE(p.ended());
    EXPECT_EQ(p.exitCode(), 0);
    pid_t grandchild = FirstLinePid(out);
    ASSERT_GT(grandchild, 0) << out;
    ::kill(grandchild, SIGKILL);

    RunOptions o;
    o.silenceMs = 20000;
    o.timeoutMs = 25000;
    // The same through Run: both limits fall before the sleep ends, so a missed exit would show as
    // TimedOut instead of Exited.
    RunResult r = plat::Run(Sh("sleep 30 & echo $!"), o);
    EXPECT_EQ(r.outcome, RunOutcome::Exited);
    if (pid_t g = FirstLinePid(r.output); g > 0) ::kill(g, SIGKILL);
}

TEST(Process, ReadSomeChunksAreBounded) {
    struct Case {
        int bytes;
        size_t maxBytes;
        size_t limit;
    } cases[] = {
        {10000, 100, 100},
        {20000, 100000, Process::kMaxRead},  // clamped to the largest chunk
        {40, 0, 1},                          // clamped to at least one byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, max " << c.maxBytes);
        Process p;
        ASSERT_TRUE(p.Start(Sh("head -c " + std::to_string(c.bytes) + " /dev/zero")));
        size_t total = 0;
        for (;;) {
            ReadResult r = p.ReadSome(c.maxBytes, 10000);
            ASSERT_NE(r.status, ReadStatus::Timeout);
            // An error leaves the loop just as the end does; the total below then falls short and
            // shows it.
            if (r.status != ReadStatus::Data) break;
            EXPECT_GE(r.data.size(), 1u);
            EXPECT_LE(r.data.size(), c.limit);
            total += r.data.size();
        }
        EXPECT_EQ(total, static_cast<size_t>(c.bytes));
    }
}

TEST(Process, TimeoutWaitAndKill) {
    Process idle;
    EXPECT_EQ(idle.ReadSome(10, 0).status, ReadStatus::Error) << "nothing started";
    EXPECT_FALSE(idle.Wait(0));

    Process p;
    ASSERT_TRUE(p.Start(Sh("sleep 30")));
    // The refused start must leave the running child alone, which the reads and the Kill below
    // depend on.
    EXPECT_FALSE(p.Start(Sh("exit 0"))) << "one child at a time";
    EXPECT_EQ(p.errorNumber(), EBUSY);
    EXPECT_EQ(p.ReadSome(Process::kMaxRead, 100).status, ReadStatus::Timeout);
    EXPECT_EQ(p.ReadSome(Process::kMaxRead, 0).status, ReadStatus::Timeout);
    EXPECT_FALSE(p.Wait(50));
    EXPECT_TRUE(p.running());
    p.Kill();
    // No Wait comes between, so Kill itself must stay until the child has ended and its status is
    // collected.
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.termSignal(), SIGTERM);
    EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(p.ReadSome(Process::kMaxRead, 1000).status, ReadStatus::Eof);
    p.Kill();  // a second kill of an ended child does nothing
    EXPECT_EQ(p.exitCode(), 128 + SIGTERM);

    ASSERT_TRUE(p.Start(Sh("exit 7"))) << "an ended Process starts a new child";
    ASSERT_TRUE(p.Wait(10000));
    EXPECT_EQ(p.exitCode(), 7);
}

TEST(Process, KillEscalatesWhenTermIsIgnored) {
    Process p;
    ASSERT_TRUE(p.Start(Sh("trap '' TERM; echo ready; sleep 100")));
    // Waiting for "ready" makes sure that the trap is set. A Kill sent earlier could end the shell
    // by SIGTERM, and the escalation would go untested.
    ReadResult r = p.ReadSome(Process::kMaxRead, 10000);
    ASSERT_EQ(r.status, ReadStatus::Data);
    ASSERT_EQ(r.data, "ready\n");
    // SIGTERM gets 100 ms to work before SIGKILL follows. The sleep inherits the ignored signal
    // from the shell, so it does not react to the first one either.
    p.Kill(100);
    EXPECT_EQ(p.termSignal(), SIGKILL);
    EXPECT_EQ(p.exitCode(), 128 + SIGKILL);
}

TEST(Process, DestructionEndsARunningChild) {
    pid_t pid;
    {
        Process p;
        ASSERT_TRUE(p.Start(Sh("sleep 30")));
        // Taken while the object still exists; the checks after the block have nothing but this
        // number to go by.
        pid = p.pid();
    }
    // Reaped by the destructor: not even a zombie is left.
    EXPECT_EQ(::kill(pid, 0), -1);
    // Signal 0 only probes. ESRCH means that no process has this pid, whereas a zombie would still
    // be found.
    EXPECT_EQ(errno, ESRCH);
}

// Puts a stand-in viewer first on PATH that records the path it was given.
class OpenDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The script writes under a temporary name and then renames, so Opened sees the whole path
        // or nothing. It finds mv through the old PATH, which stays behind the test's own folder.
        std::string viewer = tmp_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$BL_OPEN_LOG.tmp\"\n"
                                                        "mv \"$BL_OPEN_LOG.tmp\" \"$BL_OPEN_LOG\"\n");
        ::chmod(viewer.c_str(), 0755);
        ::setenv("PATH", (tmp_.path() + "/bin:" + oldPath_).c_str(), 1);
        ::setenv("BL_OPEN_LOG", (tmp_ / "opened").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("BL_OPEN_LOG");
    }
    // What the viewer was asked to open; nullopt when it did not run within a few seconds.
    std::optional<std::string> Opened() {
        for (int i = 0; i < 250; ++i) {
            std::string s = tmp_.Read("opened");
            // The record is deleted once read, so that a test opening several documents cannot
            // take an earlier answer for the next one.
            if (!s.empty()) {
                ::unlink((tmp_ / "opened").c_str());
                return s;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    bltest::TempDir tmp_;
    std::string oldPath_;
};

TEST_F(OpenDocumentTest, DocumentsAndFoldersOpen) {
    std::string doc = tmp_.Write("docs/Manual.pdf", "%PDF-1.4\n");
    for (const std::string& path : {doc, tmp_ / "docs", tmp_.path() + "/docs/../docs/Manual.pdf"}) {
        SCOPED_TRACE(path);
        // Started says only that the viewer was launched, so the path it received is awaited
        // separately.
        ASSERT_EQ(OpenDocument(path), OpenResult::Started);
        EXPECT_EQ(Opened(), RealPath(path)) << "the viewer gets the absolute name";
    }
}

TEST_F(OpenDocumentTest, ProgramsAndMissingPathsAreRefused) {
    std::string withX = tmp_.Write("tool.txt", "plain text\n");
    ::chmod(withX.c_str(), 0744);
    // Opening a FIFO for reading blocks until a writer appears, so the file type must be checked
    // before the content is looked at.
    std::string fifo = tmp_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Apart from tool.txt, which is refused for its execute bit, the programs are known by their
    // first bytes: an ELF header, "#!" or "MZ", whatever the extension says. The ELF literal is
    // split after \x7f because the E would otherwise be read as another hex digit.
    struct Case {
        std::string path;
        OpenResult want;
    } cases[] = {
        {withX, OpenResult::Executable},
        {tmp_.Write("elf.dat", std::string("\x7f" "ELF\x02\x01\x01", 7)), OpenResult::Executable},
        {tmp_.Write("run.txt", "#!/bin/sh\necho hi\n"), OpenResult::Executable},
        {tmp_.Write("setup.doc", "MZ\x90\x00"), OpenResult::Executable},
        {tmp_ / "missing.pdf", OpenResult::NotFound},
        {"", OpenResult::NotFound},
        {fifo, OpenResult::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenDocument(c.path), c.want);
    }
    EXPECT_EQ(tmp_.Read("opened"), "") << "the viewer never ran";
}

TEST_F(OpenDocumentTest, MissingViewerIsAFailedStart) {
    // The document itself is fine, so the result must blame the viewer: PATH names just one
    // folder, which was never made.
    std::string doc = tmp_.Write("a.txt", "text\n");
    ::setenv("PATH", (tmp_ / "empty-bin").c_str(), 1);
    EXPECT_EQ(OpenDocument(doc), OpenResult::FailedToStart);
}

} // namespace

TEST(StartDetached, StartsAProgramNobodyWaitsFor) {
    bltest::TempDir dir;
    std::string mark = dir / "ran";
    // The first argument after the script becomes $0, so the path reaches the shell without any
    // quoting.
    ASSERT_TRUE(plat::StartDetached({"/bin/sh", "-c", "echo out; touch \"$0\"", mark}));
    // Nothing can be waited for, so the mark is polled for up to 500 times 10 ms, about five
    // seconds.
    for (int i = 0; i < 500 && !std::ifstream(mark).good(); ++i) usleep(10000);
    EXPECT_TRUE(std::ifstream(mark).good());
    EXPECT_FALSE(plat::StartDetached({}));
    // The caller learns of a missing program from the return value, although the child is never
    // waited for.
    EXPECT_FALSE(plat::StartDetached({dir / "no-such-program"}));
}
