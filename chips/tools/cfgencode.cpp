// Encodes a plain chip data file with the chip-file codec: cfgencode <plain> <encoded>. The build
// runs it to make the bundled driver files; a person may run it after editing a plain source.
#include <cstdio>

#include "platform/usage.h"
#include "records/cfgcodec.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: cfgencode <plain> <encoded>\n"
    "Encodes a plain chip data file with the chip-file codec (the build makes the bundled driver files so).\n"
    "Exit status: 0 written, else 1.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (argc != 3) {
        std::fprintf(stderr, "usage: cfgencode <plain file> <encoded file>\n");
        return 2;
    }
    if (int rc = chipdata::EncodeCfgFile(argv[1], argv[2]); rc != chipdata::CFG_OK) {
        std::fprintf(stderr, "cfgencode: cannot encode %s into %s (code %d)\n", argv[1], argv[2], rc);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
