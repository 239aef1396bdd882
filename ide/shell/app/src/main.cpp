// mcubench: the IDE.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <QApplication>

#include "platform/display.h"
#include "platform/fs.h"
#include "platform/usage.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: mcubench [project]                          the IDE, opening a project (.pjtx)\n"
    "       mcubench -r|--rebuildall | -b|--build [-s|--silence] [-o|--output<log>] [-a|--active<project>]\n"
    "                [-d|--download | -p:3v|--program:3v | -p:5v|--program:5v] [--poweron|--poweroff] <project>\n"
    "       mcubench -pinforge<\"arguments\">\n"
    "A command-line build (--rebuildall or --build) runs without a window when --silence is given or no\n"
    "display exists; --output<log> writes the build log; --program:5v programs the chip in circuit after\n"
    "the build. The execution mode is the one of the user's settings (Benchline.INI, [connect] mode=;\n"
    "a new settings folder is emulation); --program needs emulation.\n"
    "Exit status: 0 success (or the window closed), 1 invalid command line, an absolute --output log\n"
    "that cannot be created, or no display for the window, 2 the project did not open, 3 a relative\n"
    "--output log that cannot be created in the project's output folder, 4 the build reported an error\n"
    "(also a failed --program before it reached the adapter), 5 no debug adapter to program with,\n"
    "6 programming failed, 7 the --active project is not in the workspace, 8 it could not be made the\n"
    "start project.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    // What this run reads once and asks for; it outlives the application, which hands it down.
    shellapp::IdeSession session;
    shellapp::InitIdeCommandLine(argc, argv);
    bool parsed = shellapp::ParseIdeCommandLine(session.CommandLine());
    // A command-line run needs no display: a silent one shows nothing, and one started where no
    // display exists still builds (an empty setting counts as none).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (session.CommandLine().IsCommandLineMode() && (session.CommandLine().m_bSilent || !plat::DisplayAvailable()) &&
        (!platform || !*platform))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window cannot open anywhere: Qt would end the program with an abort.
    if (!plat::DisplayAvailable()) {
        std::fprintf(stderr,
                     "mcubench: no display is available for its window (neither DISPLAY nor WAYLAND_DISPLAY "
                     "is set); build a project without one with --build or --rebuildall\n");
        return 1;
    }
    int code = 0;
    {
        QApplication qapp(argc, argv);
        QApplication::setApplicationName("mcubench");
        shellapp::CmcubenchApp app(session);
        if (app.InitInstance(parsed)) QApplication::exec();
        code = app.ExitInstance();
    }
    if (session.restartPending) {
        // Only now: the window channel is gone, so the new instance does not hand over to this one.
        const std::string self = plat::SelfExePath();
        execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "mcubench: could not start again: %s\n", std::strerror(errno));
    }
    return code;
}
