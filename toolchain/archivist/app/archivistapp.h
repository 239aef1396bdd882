// The application: with a command line it runs the commands and ends without touching a display;
// without one it shows the main dialog.
#pragma once

namespace archivist {

class CArchivistApp {
public:
    // Call after plat::InitCommandLine; returns the process exit status.
    int Run(int argc, char** argv);

private:
    int RunDialog(int argc, char** argv);
};

} // namespace archivist
