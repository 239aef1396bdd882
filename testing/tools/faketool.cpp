// faketool: a console tool that speaks the tool progress channel as a script tells it.
//
//   faketool [/HIDE=xxxxxxxx] [--code=N] [--script=FILE] STEP...
//
// The command text is read as a tool reads it: "/HIDE=" and 8 hexadecimal digits first (exact
// case) name the receiver; the rest is split into words by the Windows rules. --code= gives the
// tool code (decimal or 0x hexadecimal, default 0x0100); without a receiver the tool behaves as
// the tool of that code does (0x0100 the C compilers, 0x0002 the assemblers, 0x0010 the
// build-script runner, ...; an unknown code loses everything). --script= reads further steps from
// a file, one a line (blank lines and lines starting with '#' are skipped), after the steps
// given before it.
//
// Steps, run in order:
//   start | life               kind 1 / kind 4 with value 0
//   end:N                      kind 0x8000 with status N
//   value:K:N                  kind K with value N
//   text:TEXT | textw:TEXT     a text line (kind 2) / a UTF-16 line (kind 3)
//   write:TEXT                 TEXT to standard output
//   env:NAME                   "NAME=value\n" (or "NAME unset\n") to standard output
//   sleep:MS                   wait
//   touch:PATH                 create PATH (empty) or set its modification time to now
//   exit:N                     end at once with exit code N
//   crash                      die by SIGABRT, without an end message
// TEXT takes the escapes \n \r \t \\ and \xHH. Every step is checked before the first one runs.
//
// Exit codes: 0 at the end of the script, N after exit:N, 64 for a bad command line or script
// (nothing is sent then), 65 when touch fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "toolchan/toolchan.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitTouch = 65;

enum class Op { Start, Life, End, Value, Text, TextW, Write, Env, Sleep, Touch, Exit, Crash };

struct Step {
    Step(Op o = Op::Start, uint32_t x = 0, uint32_t y = 0) : op(o), a(x), b(y) {}
    Op op;
    uint32_t a, b;
    std::string text;
};

bool ParseNumber(std::string_view text, unsigned long max, unsigned long* out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    *out = v;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (++i >= in.size()) return false;
        switch (in[i]) {
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case '\\': out->push_back('\\'); break;
        case 'x': {
            if (i + 2 >= in.size()) return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

bool ParseStep(std::string_view word, Step* step) {
    size_t colon = word.find(':');
    std::string_view name = word.substr(0, colon);
    std::string_view arg = colon == std::string_view::npos ? std::string_view() : word.substr(colon + 1);
    bool hasArg = colon != std::string_view::npos;
    unsigned long n = 0, m = 0;
    if (name == "start" && !hasArg) *step = {Op::Start};
    else if (name == "life" && !hasArg) *step = {Op::Life};
    else if (name == "crash" && !hasArg) *step = {Op::Crash};
    else if (name == "end" && ParseNumber(arg, 0xFFFF, &n)) *step = {Op::End, static_cast<uint32_t>(n)};
    else if (name == "exit" && ParseNumber(arg, 255, &n)) *step = {Op::Exit, static_cast<uint32_t>(n)};
    else if (name == "sleep" && ParseNumber(arg, 60000, &n)) *step = {Op::Sleep, static_cast<uint32_t>(n)};
    else if (name == "value") {
        size_t c2 = arg.find(':');
        if (c2 == std::string_view::npos || !ParseNumber(arg.substr(0, c2), 0xFFFF, &n) ||
            !ParseNumber(arg.substr(c2 + 1), 0xFFFF, &m))
            return false;
        *step = {Op::Value, static_cast<uint32_t>(n), static_cast<uint32_t>(m)};
    } else if ((name == "text" || name == "textw" || name == "write") && hasArg) {
        *step = {name == "text" ? Op::Text : name == "textw" ? Op::TextW : Op::Write};
        if (!Unescape(arg, &step->text)) return false;
    } else if (name == "env" && !arg.empty()) {
        *step = {Op::Env};
        step->text = std::string(arg);
    } else if (name == "touch" && !arg.empty()) {
        *step = {Op::Touch};
        step->text = std::string(arg);
    } else {
        return false;
    }
    return true;
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "faketool: %s\nusage: faketool [/HIDE=xxxxxxxx] [--code=N] [--script=FILE] STEP...\n",
                 why.c_str());
    return kExitUsage;
}

toolchan::Tool ToolOfCode(uint16_t code, bool* known) {
    using toolchan::Tool;
    *known = true;
    switch (code) {
    case toolchan::kCodeAssembler: return Tool::Assembler;
    case toolchan::kCodeLinker: return Tool::Linker;
    case toolchan::kCodeDownloader: return Tool::Downloader;
    case toolchan::kCodeScriptRunner: return Tool::ScriptRunner;
    case toolchan::kCodeProgramFileGenerator: return Tool::ProgramFileGenerator;
    case toolchan::kCodeBotGenerator: return Tool::BotGenerator;
    case toolchan::kCodeCCompiler: return Tool::CCompiler;
    case toolchan::kCodeStamper: return Tool::TaskStamper;
    default: *known = false; return Tool::Linker;
    }
}

bool Touch(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return ok;
}

[[noreturn]] void Crash() {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);  // no core file left behind by a test
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    std::string text = plat::CommandLineText();
    toolchan::HideArg hide = toolchan::ParseHide(text);
    if (hide.status == toolchan::HideStatus::Malformed) return Usage("/HIDE= needs 8 hexadecimal digits");

    unsigned long code = toolchan::kCodeCCompiler;
    std::vector<Step> steps;
    for (const std::string& word : plat::SplitCommandLine(std::string_view(text).substr(hide.consumed))) {
        if (word.rfind("--code=", 0) == 0) {
            if (!ParseNumber(std::string_view(word).substr(7), 0xFFFF, &code)) return Usage("bad " + word);
        } else if (word.rfind("--script=", 0) == 0) {
            auto lines = plat::ReadResponseLines(word.substr(9));
            if (!lines) return Usage("cannot read " + word.substr(9));
            for (const std::string& line : *lines) {
                std::string_view l = plat::TrimView(line);
                if (l.empty() || l[0] == '#') continue;
                Step s;
                if (!ParseStep(l, &s)) return Usage("bad step '" + std::string(l) + "'");
                steps.push_back(std::move(s));
            }
        } else {
            Step s;
            if (!ParseStep(word, &s)) return Usage("bad step '" + word + "'");
            steps.push_back(std::move(s));
        }
    }

    bool known = false;
    toolchan::Tool tool = ToolOfCode(static_cast<uint16_t>(code), &known);
    toolchan::ToolChannel channel(hide.hwnd, static_cast<uint16_t>(code),
                                  known ? toolchan::NoReceiverPolicyOf(tool) : toolchan::NoReceiverPolicy{});

    for (const Step& s : steps) {
        switch (s.op) {
        case Op::Start: channel.SendStart(); break;
        case Op::Life: channel.SendLife(); break;
        case Op::End: channel.SendEnd(static_cast<uint16_t>(s.a)); break;
        case Op::Value: channel.SendValue(static_cast<uint16_t>(s.a), static_cast<uint16_t>(s.b)); break;
        case Op::Text: channel.SendText(s.text); break;
        case Op::TextW: channel.SendTextW(plat::Utf8ToUtf16(s.text)); break;
        case Op::Write:
            std::fwrite(s.text.data(), 1, s.text.size(), stdout);
            std::fflush(stdout);
            break;
        case Op::Env: {
            const char* v = std::getenv(s.text.c_str());
            const std::string line = s.text + (v ? "=" + std::string(v) : std::string(" unset")) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
            break;
        }
        case Op::Sleep: std::this_thread::sleep_for(std::chrono::milliseconds(s.a)); break;
        case Op::Touch:
            if (!Touch(s.text)) {
                std::fprintf(stderr, "faketool: cannot touch %s\n", s.text.c_str());
                return kExitTouch;
            }
            break;
        case Op::Exit:
            std::fflush(stdout);
            return static_cast<int>(s.a);
        case Op::Crash: Crash();
        }
    }
    return 0;
}
