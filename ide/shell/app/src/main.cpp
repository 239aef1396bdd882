// mcubench: the IDE.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <QApplication>

#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "platform/fs.h"

int main(int argc, char** argv) {
    // What this run reads once and asks for; it outlives the application, which hands it down.
    shellapp::IdeSession session;
    shellapp::InitIdeCommandLine(argc, argv);
    bool parsed = shellapp::ParseIdeCommandLine(session.CommandLine());
    // A command-line run needs no display: a silent one shows nothing, and one started where no
    // display exists still builds.
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (session.CommandLine().IsCommandLineMode() && (session.CommandLine().m_bSilent || noDisplay))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
