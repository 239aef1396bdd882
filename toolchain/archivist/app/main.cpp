// archivist: the library manager.
#include "archivistapp.h"
#include "platform/cmdline.h"
#include "platform/usage.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: archivist                                   (the library manager's window)\n"
    "       archivist -a|--add LIBRARY OBJECT... [-r]     add modules (-r: without their debug records)\n"
    "       archivist -d|--delete LIBRARY MODULE...       delete modules\n"
    "       archivist -g|--get LIBRARY MODULE PATH... [-r]\n"
    "                                                   each module into its PATH (-r: and delete it)\n"
    "       archivist -s|--show LIBRARY [MODULE...|/?] -o|--output REPORT [-r]\n"
    "                                                   list the library or modules into REPORT\n"
    "                                                   (-r replaces it)\n"
    "The library manager: makes and edits the libraries the linker searches. The commands run in order\n"
    "and stop at the first error; its text goes to REPORT when -o names one, else to standard error.\n"
    "Exit status: 0 when every command succeeded, else the error's number read as hexadecimal\n"
    "(Error(U0011) gives 17; a bad object file 255).\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv);
    archivist::CArchivistApp app;
    return app.Run(argc, argv);
}
