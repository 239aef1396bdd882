// ccpick2 [/hide=<hex>] [/ERRLOG="log"] [/OPT] (@"response file" | arguments)
//
// Runs kcc2e, kcc2d, kcc2c, kcc2b, kcc2 or kcc3 from its own folder by the chip's memory layout.
// Exit code 0 when the compiler succeeded, 1 when it failed or could not be started, 255 when the
// chip's format file is missing or unreadable (nothing is run).
#include "platform/cmdline.h"
#include "selector.h"
#include "toolchan/toolchan.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv, toolchan::CompilerShellGrammar());
    std::string text = plat::CommandLineText();
    if (text.find_first_not_of(" \t") == std::string::npos) {
        toolchan::WriteDebugOutput("Usage: ccpick2 [/hide=<hex>] [/ERRLOG=\"log\"] [/OPT] (@\"response file\" | arguments)\n");
        return 1;
    }
    return ccpick::Run(ccpick::Version::V2, text);
}
