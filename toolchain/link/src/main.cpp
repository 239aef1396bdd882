// binder [/HIDE=xxxxxxxx] [/option ...] objectfile [,taskfile [,mapfile [,dbgfile [,libraryfiles]]]] [;]
// binder [/HIDE=xxxxxxxx] [/option ...] @batchfile
//
// Exit code: 0 when the link had no errors, 1 otherwise (also after a fatal error); 0 after /? or
// /HELP.
#include "driver.h"
#include "platform/cmdline.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    return binder::LinkerMain(plat::CommandLineText());
}
