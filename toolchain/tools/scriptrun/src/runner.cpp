#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "scriptrun.h"
#include "toolchan/toolchan.h"

namespace scriptrun {

namespace {

// How long one turn of the wait loop waits for a message before it looks at the child again.
constexpr int kPollSliceMs = 10;

// The script's lines without their line ends (LF or CR LF). A zero byte ends a line's text, as it
// did for the C strings the scripts were made for.
std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    for (std::string_view line : plat::SplitTextLines(bytes)) lines.emplace_back(line.substr(0, line.find('\0')));
    return lines;
}

// The modification time of a file given by the script, the exact name first, then the same path
// without regard to case (the scripts were written for a file system that ignores case).
bool ModTime(const std::string& name, timespec* out) {
    std::string path = plat::ToSlashes(name);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        auto found = plat::ResolveNoCase(path);
        if (!found || ::stat(found->c_str(), &st) != 0) return false;
    }
    *out = st.st_mtim;
    return true;
}

bool Later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A missing target is never up to date; a dependency that does not exist does not count.
bool UpToDate(const RuleHead& rule) {
    timespec target{};
    if (!ModTime(rule.target, &target)) return false;
    for (const std::string& dep : rule.deps) {
        timespec t{};
        if (ModTime(dep, &t) && Later(t, target)) return false;
    }
    return true;
}

// The build driver names the tools as "mnemox.EXE"; the programs here have no suffix.
std::optional<std::string> FindIn(const std::string& dir, const std::string& name) {
    std::string path = plat::JoinPath(dir, name);
    if (plat::FileExists(path)) return path;
    auto found = plat::ResolveNoCase(path);
    if (found && plat::FileExists(*found)) return found;
    return plat::FindProgramNoCase(plat::DirOf(path), plat::FileNameOf(path));
}

std::string CurrentDir() {
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) return ".";
    buf.resize(buf.find('\0'));
    return buf;
}

// A quoted path is taken when the file exists; a plain name is looked for in the current folder,
// then along QXBIN, then in scriptrun's own folder, where the suite's tools lie beside it.
std::optional<std::string> FindProgram(const CommandParts& cmd) {
    if (cmd.program.empty()) return std::nullopt;
    std::string name = plat::ToSlashes(cmd.program);
    if (cmd.quoted) {
        if (plat::FileExists(name)) return name;
        auto found = plat::ResolveNoCase(name);
        if (found && plat::FileExists(*found)) return found;
        return std::nullopt;
    }
    if (auto p = FindIn(CurrentDir(), name)) return p;
    const char* bin = std::getenv("QXBIN");
    for (const std::string& dir : plat::SplitPathList(bin ? bin : "")) {
        if (auto p = FindIn(dir, name)) return p;
    }
    return FindIn(plat::SelfExeDir(), name);
}

class Runner {
public:
    explicit Runner(const Options& options)
        : options_(options),
          channel_(toolchan::Tool::ScriptRunner, options.hasReceiver ? options.receiver : 0) {}

    int Run();

private:
    enum class Next { Continue, Stop };

    bool RunScript();
    Next RunCommand(std::string_view line);
    bool WaitForCommand(plat::Process& child);
    void WaitForExit(plat::Process& child);
    void DrainOutput(plat::Process& child);
    uint32_t OnMessage(const plat::WindowMessage& msg);
    void Message(uint32_t n, std::string_view arg = {}) { channel_.SendText(FormatMessage(n, arg)); }

    Options options_;
    toolchan::ToolChannel channel_;
    plat::Hwnd self_ = 0;
    bool finished_ = true;
    bool buildFailed_ = false;
    toolchan::SilenceWaiter silence_;
    std::string programPath_;
};

int Runner::Run() {
    channel_.SendStart();
    self_ = plat::CreateChannelWindow("SCRIPTRUN", "SCRIPTRUN",
                                      [this](plat::Hwnd, const plat::WindowMessage& m) { return OnMessage(m); });
    if (self_ == 0) {
        channel_.SendEnd(toolchan::kStatusSetupFailed);
        return toolchan::kStatusSetupFailed;
    }
    channel_.SendText(Strings().Load(kStrBuilding));
    bool ranThrough = RunScript();
    // A failed command is a failed build even when no ":CheckBreak" follows it; otherwise the
    // build driver would take a broken build for a good one.
    uint16_t status = ranThrough && !buildFailed_ ? toolchan::kStatusSuccess : toolchan::kStatusFailure;
    channel_.SendEnd(status);
    plat::DestroyChannelWindow(self_);
    return status;
}

bool Runner::RunScript() {
    auto bytes = plat::ReadFileBytes(options_.scriptPath);
    if (!bytes) {
        Message(kMsgOpenError, options_.scriptPath);
        return false;
    }
    std::vector<std::string> lines = SplitLines(*bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        switch (ClassifyLine(line)) {
        case LineKind::Blank:
        case LineKind::Comment:
            break;
        case LineKind::Control:
            if (!IsCheckBreak(line)) {
                Message(kMsgUnknownControl);
                return false;
            }
            if (buildFailed_) return false;
            break;
        case LineKind::Rule: {
            RuleHead rule;
            bool ok = ParseRuleLine(line, &rule);
            while (ok && rule.more) {
                if (++i >= lines.size()) {
                    ok = false;
                    break;
                }
                ok = ParseNames(lines[i], &rule.deps, &rule.more);
            }
            if (!ok) {
                Message(kMsgInvalidFormat);
                return false;
            }
            if (++i >= lines.size() || ClassifyLine(lines[i]) == LineKind::Blank) {
                Message(kMsgNoExecutionLine);
                return false;
            }
            if (!options_.rebuildAll && UpToDate(rule)) break;
            if (RunCommand(lines[i]) == Next::Stop) return false;
            break;
        }
        case LineKind::Command:
            if (RunCommand(line) == Next::Stop) return false;
            break;
        }
    }
    return true;
}

Runner::Next Runner::RunCommand(std::string_view line) {
    CommandParts cmd;
    if (!SplitCommand(line, &cmd)) {
        Message(kMsgInvalidFormat);
        return Next::Stop;
    }
    auto program = FindProgram(cmd);
    if (!program) {
        Message(kMsgNotFound, cmd.program);
        return Next::Stop;
    }
    size_t limit = options_.hasReceiver ? kMaxArgsWithReceiver : kMaxArgsWithoutReceiver;
    if (cmd.args.size() > limit) {
        Message(kMsgArgsTooLong);
        return Next::Stop;
    }
    // The child reads its command text from the raw copy in the environment, so the quotes of
    // "@"file"" or /errlog="x" reach it as the script wrote them; argv carries the same words.
    std::string text = options_.hasReceiver ? plat::StrPrintf("/HIDE=%08x ", self_) + cmd.args : cmd.args;
    std::vector<std::string> argv = plat::CommandTextArgv(*program, text);
    plat::SpawnOptions spawn;
    plat::PassCommandText(spawn, text);

    programPath_ = *program;
    plat::Process child;
    if (!child.Start(argv, spawn)) {
        Message(kMsgCannotExecute, programPath_);
        return Next::Stop;
    }
    if (!WaitForCommand(child)) {
        Message(kMsgTimeOut, programPath_);
        return Next::Stop;
    }
    return Next::Continue;
}

// False when the tool stayed silent past the limit (it is ended then), or, with a receiver, ended
// in failure without its end message.
bool Runner::WaitForCommand(plat::Process& child) {
    finished_ = false;
    silence_.Arm();
    for (;;) {
        plat::PumpMessages(std::min<int32_t>(kPollSliceMs, silence_.RemainingMs()));
        DrainOutput(child);
        if (finished_) {
            WaitForExit(child);
            return true;
        }
        if (!child.running()) {
            // A tool that dies without its end message is noticed now, not as a time-out later.
            // Whatever it sent before it ended is handled first, since its end message may be
            // among it.
            while (plat::PumpMessages(0) > 0) {
            }
            DrainOutput(child);
            if (!finished_) {
                finished_ = true;
                if (child.exitCode() != 0) {
                    buildFailed_ = true;
                    // A tool that was to report here and failed without its end message (it
                    // crashed) is taken to have hung, as its silence would have shown: its time-out
                    // is told and the build stops, rather than failing without a word.
                    if (options_.hasReceiver) return false;
                }
            }
            return true;
        }
        if (silence_.Expired()) {
            child.Kill();
            DrainOutput(child);
            finished_ = true;
            return false;
        }
    }
}

// The end message is a tool's last act before it exits: give it the time to do so (relaying what
// it still sends), so that it is not ended while it closes its files. One that outstays the limit
// is ended.
void Runner::WaitForExit(plat::Process& child) {
    silence_.Arm();
    while (child.running() && !silence_.Expired()) {
        plat::PumpMessages(std::min<int32_t>(kPollSliceMs, silence_.RemainingMs()));
        DrainOutput(child);
    }
    if (child.running()) child.Kill();
    DrainOutput(child);
}

// The tools' own output goes on to our standard error, the place of their debugger output. With
// no receiver it is the only sign of life a tool can give, so it re-arms the silence limit then.
void Runner::DrainOutput(plat::Process& child) {
    for (;;) {
        plat::ReadResult r = child.ReadSome(plat::Process::kMaxRead, 0);
        if (r.status != plat::ReadStatus::Data) return;
        toolchan::WriteDebugOutput(r.data);
        if (!options_.hasReceiver) silence_.Arm();
    }
}

// Every copy-data message goes on unchanged to our receiver; an end message finishes the command
// and a status other than 0 (or none readable) fails the build.
uint32_t Runner::OnMessage(const plat::WindowMessage& msg) {
    if (msg.message != plat::WM_COPYDATA) return 0;
    channel_.Relay(msg.dwData(), msg.data);
    silence_.Arm();
    if (toolchan::KindOf(msg.dwData()) == toolchan::kKindEnd) {
        finished_ = true;
        std::optional<uint16_t> status = toolchan::ValueOf(msg.data);
        if (!status || *status != toolchan::kStatusSuccess) buildFailed_ = true;
    }
    return 1;
}

} // namespace

int RunScriptRunner(const Options& options) {
    Runner runner(options);
    return runner.Run();
}

} // namespace scriptrun
