#include "dbgconsole/program.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/strings.h"
#include "platform/text.h"
#include "consolechan/consolechannel.h"

namespace dbgconsole {

namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

class TerminalHost : public ChannelHost {
public:
    explicit TerminalHost(int fd) : fd_(fd) {}
    void AppendText(const std::string& text) override { WriteAll(fd_, text); }
    void SetModeText(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void CloseWindow() override { closed = true; }
    bool closed = false;

private:
    int fd_;
};

// One text of the command table as --help shows it: blanks and tabs run together, the line feeds
// kept, the backslashes that stand before quotes for the console's own printing dropped.
std::vector<std::string> TableLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            lines.emplace_back();
        } else if (c == ' ' || c == '\t') {
            if (!lines.back().empty() && lines.back().back() != ' ') lines.back() += ' ';
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            continue;
        } else {
            lines.back() += c;
        }
    }
    std::vector<std::string> kept;
    for (std::string& l : lines) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        if (!l.empty()) kept.push_back(l);
    }
    return kept;
}

// The words the console takes, as H lists them at its prompt (and WES, which scripts use).
std::string WordList() {
    std::string list = "Words (one a line, after the prompt or in a script; H lists them too):\n";
    std::vector<int> rows;
    for (int row = 0; row <= kRowComment; ++row) rows.push_back(row);
    rows.push_back(kRowWaitStop);
    for (int row : rows) {
        const std::string name = CommandName(row);
        std::vector<std::string> help = TableLines(HelpText(row));
        std::string what = help.empty() ? "" : help.front();
        // A help text starts with its word.
        if (what.rfind(name, 0) == 0) what.erase(0, name.size());
        while (!what.empty() && what.front() == ' ') what.erase(0, 1);
        list += "  " + name + std::string(name.size() < 5 ? 5 - name.size() : 1, ' ') + what + "\n";
        for (const std::string& form : TableLines(UsageText(row))) list += "       " + form + "\n";
    }
    return list;
}

} // namespace

std::string UsageMessage() {
    return "usage: dbgconsole [/Prj=PROJECT] /HIDE=HANDLE\n"
           "       dbgconsole --help\n"
           "\n"
           "The debug console drives the debugger of a running mcubench: commands typed after the\n"
           "prompt QX8> (H lists them) or read from a script by LF become requests to mcubench's\n"
           "main window. mcubench starts it from Debug > Command Mode; from a shell give the project\n"
           "path without its extension and mcubench's window handle in hexadecimal (/HIDE= last).\n"
           "\n"
           "With a display the console opens its window; without one (DISPLAY and WAYLAND_DISPLAY\n"
           "unset) it reads command lines from standard input and writes to standard output.\n"
           "\n"
           "Exit status: 0 every command succeeded, 1 a command or a script line failed,\n"
           "2 the console did not start (command line, another console running).\n";
}

std::string HelpMessage() { return UsageMessage() + "\n" + WordList(); }

std::string JoinArguments(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
    return text;
}

bool IsHelpRequest(const std::vector<std::string>& args) {
    if (args.size() != 1) return false;
    for (const char* word : {"--help", "-h", "-?", "/?", "/h"})
        if (plat::IEquals(args[0], word)) return true;
    return false;
}

int RunTerminal(const StartLine& start, int inputFd, int outputFd) {
    TerminalHost host(outputFd);
    Console console(host);
    const plat::Hwnd own = plat::CreateChannelWindow(
        shell::console::kConsoleWindowClass, "dbgconsole",
        [&console](plat::Hwnd, const plat::WindowMessage& m) { return console.OnCopyData(m); });
    if (!own) {
        WriteAll(2, "dbgconsole: cannot open the console's window on the window channel\n");
        return kExitNotStarted;
    }
    const bool echo = !::isatty(inputFd);
    console.Start(start.ide, start.project);
    WriteAll(outputFd, console.Banner() + kPrompt);
    std::string pending;
    bool eof = false;
    while (!host.closed && !(eof && pending.find('\n') == std::string::npos)) {
        const size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (echo) WriteAll(outputFd, line + "\n");
            console.EnterLine(line);
            if (!host.closed) WriteAll(outputFd, std::string("\n") + kPrompt);
            continue;
        }
        std::vector<pollfd> fds{{inputFd, POLLIN, 0}};
        for (int fd : plat::ChannelWatchFds()) fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
        if (fds.size() > 1) plat::PumpMessages(0);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            const ssize_t n = ::read(inputFd, buf, sizeof buf);
            if (n > 0)
                pending.append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) {
                eof = true;
                // A last line without its line end still runs.
                if (!pending.empty()) pending += '\n';
            }
        }
    }
    if (!host.closed) WriteAll(outputFd, "\n");
    console.CloseConsoleFiles("Close File");
    plat::DestroyChannelWindow(own);
    return console.anyFailed() ? kExitCommandFailed : kExitOk;
}

} // namespace dbgconsole
