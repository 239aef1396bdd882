// archivist: the library manager.
#include "archivistapp.h"
#include "platform/cmdline.h"
#include "platform/usage.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: archivist                                   (the library manager's window)\n"
    "       archivist -a|--add LIBRARY OBJECT...          add modules\n"
    "       archivist -d|--delete LIBRARY MODULE...       delete modules\n"
    "       archivist -g|--get LIBRARY MODULE...          extract modules\n"
    "       archivist -s|--show LIBRARY [MODULE...]       list the library or modules\n"
    "       archivist ... -o|--output REPORT [-r]         write the listing into REPORT (-r replaces it)\n"
    "The library manager: makes and edits the libraries the linker searches.\n"
    "Exit status: 0 when every command succeeded, else 1.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv);
    archivist::CArchivistApp app;
    return app.Run(argc, argv);
}
