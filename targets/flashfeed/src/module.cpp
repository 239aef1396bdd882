// flashfeed.dll: the downloader as the IDE's build loads it, in the IDE's own process. It takes
// the argument line the program takes; 0 after a successful download.
#include "flashfeed.h"
#include "platform/export.h"

BL_EXPORT int DLL_QLOAD(const char* line) {
    flashfeed::Args args;
    if (!line || !flashfeed::ParseCommandLine(line, &args)) return 1;
    args.inProcess = true;
    // The caller's window waits inside this call: what the download says goes to the debugger
    // output instead.
    args.receiver = 0;
    return flashfeed::Run(args);
}

// The chip's programming index, which the build hands over before an on-chip debug download. The
// adapter's target takes program memory the same way for every index: it selects nothing here.
BL_EXPORT int SetProgrammingIdx(int /*index*/) { return 1; }
