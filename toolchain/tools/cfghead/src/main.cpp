// cfghead <cfg_path>: writes <cfg_path without its extension>.h.
//
// Exit code 0 after the header was written; 1 after a usage, decoding or write failure.
#include <cstdio>
#include <string>

#include "cfghead.h"
#include "platform/usage.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: cfghead <chip configuration file>\n"
    "Writes the chip's include header beside it: <file without its extension>.h.\n"
    "Exit status: 0 after the header was written, 1 after a usage, decoding or write failure.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (argc != 2) {
        std::fputs("Usage cfghead <cfg_path>\n", stderr);
        return 1;
    }
    std::string out;
    int code = cfghead::Convert(argv[1], &out);
    std::fputs(out.c_str(), stdout);
    return code;
}
