// ccpick2 [/hide=<hex>] [/ERRLOG="log"] [/OPT] (@"response file" | arguments)
//
// Runs kcc2e, kcc2d, kcc2c, kcc2b, kcc2 or kcc3 from its own folder by the chip's memory layout.
// Exit code 0 when the compiler succeeded, 1 when it failed or could not be started, 255 when the
// chip's format file is missing or unreadable (nothing is run).
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "selector.h"
#include "toolchan/toolchan.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: ccpick2 [/hide=<hex>] [/ERRLOG=\"log\"] [/OPT] (@\"response file\" | arguments)\n"
    "Runs kcc2e, kcc2d, kcc2c, kcc2b, kcc2 or kcc3 from its own folder, chosen by the chip's memory\n"
    "layout, with the arguments it was given.\n"
    "Exit status: 0 when the compiler succeeded, 1 when it failed or could not be started, 255 when\n"
    "the chip's format file is missing or unreadable.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv, toolchan::CompilerShellGrammar());
    std::string text = plat::CommandLineText();
    if (text.find_first_not_of(" \t") == std::string::npos) {
        toolchan::WriteDebugOutput("Usage: ccpick2 [/hide=<hex>] [/ERRLOG=\"log\"] [/OPT] (@\"response file\" | arguments)\n");
        return 1;
    }
    return ccpick::Run(ccpick::Version::V2, text);
}
