// cfghead <cfg_path>: writes <cfg_path without its extension>.h.
//
// Exit code 0 after the header was written; 1 after a usage, decoding or write failure.
#include <cstdio>
#include <string>

#include "cfghead.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage cfghead <cfg_path>\n", stderr);
        return 1;
    }
    std::string out;
    int code = cfghead::Convert(argv[1], &out);
    std::fputs(out.c_str(), stdout);
    return code;
}
