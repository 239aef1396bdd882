// mcubench: the IDE.
#include <cstdlib>

#include <QApplication>

#include "shellapp/application.h"
#include "shellapp/cmdline.h"

int main(int argc, char** argv) {
    shellapp::InitIdeCommandLine(argc, argv);
    bool parsed = shellapp::ParseIdeCommandLine();
    // A command-line run needs no display: a silent one shows nothing, and one started where no
    // display exists still builds.
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (shellapp::IsCommandLineMode() && (shellapp::CommandLine().m_bSilent || noDisplay))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("mcubench");
    int code = 0;
    {
        shellapp::CmcubenchApp app;
        if (app.InitInstance(parsed)) QApplication::exec();
        code = app.ExitInstance();
    }
    return code;
}
