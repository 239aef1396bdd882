// dbgconsole, the debug console beside mcubench, at the terminal.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbgconsole/program.h"
#include "platform/cmdline.h"
#include "platform/msgbox.h"
#include "shelllib/consolechannel.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (dbgconsole::IsHelpRequest(args)) {
        std::fputs(dbgconsole::UsageMessage().c_str(), stdout);
        return dbgconsole::kExitOk;
    }
    // One console per desktop.
    if (plat::FindChannelWindow(shell::console::kConsoleWindowClass, "")) {
        std::fputs("dbgconsole: a debug console is already running\n", stderr);
        return dbgconsole::kExitNotStarted;
    }
    const dbgconsole::StartLine start = dbgconsole::ParseStartLine(dbgconsole::JoinArguments(args));
    if (!start.ok) {
        for (const std::string& m : start.messages) plat::MessageBox(m, "DBGCONSOLE", plat::MB_OK);
        std::fputs(dbgconsole::UsageMessage().c_str(), stderr);
        return dbgconsole::kExitNotStarted;
    }
    return dbgconsole::RunTerminal(start, STDIN_FILENO, STDOUT_FILENO);
}
