// scriptrun [/HIDE=xxxxxxxx] [/All] "script"
//
// Exit code: the end status (0 the script ran through and no command failed, 1 a failure, 2 no
// window of its own); 1 as well when the command line names no script or a handle that cannot
// be read, in which case nothing is sent.
#include "platform/cmdline.h"
#include "scriptrun.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    scriptrun::Options options;
    if (scriptrun::ParseCommandLine(plat::CommandLineText(), &options) != scriptrun::CommandLineError::None) return 1;
    return scriptrun::RunScriptRunner(options);
}
