// dbgconsole, the debug console beside mcubench: its window when a display is there, else the
// console at the terminal.
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "consolechan/consolechannel.h"
#include "consolewindow.h"
#include "dbgconsole/program.h"
#include "msgbox_qt.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/usage.h"
#include "platform/userdir.h"

namespace {


// The window placement is the user's own, so it lives in their settings folder (the program's
// folder may not be writable, and is shared by every user of an installation); one left in the
// program's folder by an earlier version is taken over once.
std::string SettingsFile() {
    const std::string dir = plat::AppDataDir();
    if (dir.empty()) return {};
    const std::string file = dir + "/dbgconsole.ini";
    if (!plat::FileExists(file)) {
        if (auto old = plat::ReadFileBytes(plat::SelfExeDir() + "/dbgconsole.ini")) plat::WriteFileAtomic(file, *old);
    }
    return file;
}

} // namespace

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, dbgconsole::HelpMessage())) return *answered;
    if (dbgconsole::IsHelpRequest(args)) {
        std::fputs(dbgconsole::HelpMessage().c_str(), stdout);
        return dbgconsole::kExitOk;
    }
    const bool gui = plat::DisplayAvailable();
    // One console per desktop: the running one comes to the front.
    if (plat::Hwnd running = plat::FindChannelWindow(shell::console::kConsoleWindowClass, "")) {
        if (gui) plat::SendChannelMessage(running, dbgconsole::BringToFrontMessage(), 0, 0, nullptr, 3000);
        std::fputs("dbgconsole: a debug console is already running\n", stderr);
        return dbgconsole::kExitNotStarted;
    }
    std::unique_ptr<QApplication> app;
    if (gui) {
        app = std::make_unique<QApplication>(argc, argv);
        plat::SetGuiSink(plat::ShowQtMessageBox);
    }
    const dbgconsole::StartLine start = dbgconsole::ParseStartLine(dbgconsole::JoinArguments(args));
    if (!start.ok) {
        for (const std::string& m : start.messages) plat::MessageBox(m, "DBGCONSOLE", plat::MB_OK);
        std::fputs(dbgconsole::UsageMessage().c_str(), stderr);
        plat::SetGuiSink({});
        return dbgconsole::kExitNotStarted;
    }
    if (!gui) return dbgconsole::RunTerminal(start, STDIN_FILENO, STDOUT_FILENO);
    int status = dbgconsole::kExitOk;
    {
        dbgconsole::CMainFrame frame(start, SettingsFile());
        if (!frame.ok()) {
            std::fputs("dbgconsole: cannot open the console's window on the window channel\n", stderr);
            status = dbgconsole::kExitNotStarted;
        } else {
            frame.ShowPlaced();
            app->exec();
        }
    }
    plat::SetGuiSink({});
    return status;
}
