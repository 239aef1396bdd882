// Response files ("@file") as the tools read them, and the command text they hold split into
// words by the run-time rules.
#include "platform/cmdline.h"
#include "support.h"

static bool quiet = [] {
    fuzz::QuietOutput();
    return true;
}();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::WriteScratch("reply.rsp", fuzz::Bytes(data, size));
    plat::ReadResponseFile(path);
    plat::ReadResponseLines(path);
    plat::ReadResponseLines(path, 7);
    plat::ReadResponseFirstLine(path, 5);
    if (auto text = plat::ReadResponseCommandText(path)) {
        std::vector<std::string> words = plat::SplitCommandLine(*text);
        plat::SplitCommandLineWithProgram(*text);
        // A rebuilt text gives the same words back.
        if (plat::SplitCommandLine(plat::BuildCommandLine(words)) != words)
            __builtin_trap();
    }
    return 0;
}
