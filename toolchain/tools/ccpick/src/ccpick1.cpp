// ccpick1 [/hide=<hex>] [/ERRLOG="log"] (@"response file" | arguments)
//
// Runs kcc1c (multi-ROM chip), kcc1b (multi-RAM) or kcc1a from its own folder; kcc1a as well when
// the chip's format file is missing or unreadable. Exit code 0 when the compiler succeeded, 1 when
// it failed or could not be started.
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "selector.h"
#include "toolchan/toolchan.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: ccpick1 [/hide=<hex>] [/ERRLOG=\"log\"] (@\"response file\" | arguments)\n"
    "Runs kcc1c (several ROM banks), kcc1b (several RAM banks) or kcc1a from its own folder, chosen\n"
    "by the chip's memory layout, with the arguments it was given.\n"
    "Without a readable format file for the chip it runs kcc1a.\n"
    "Exit status: 0 when the compiler succeeded, 1 when it failed or could not be started.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv, toolchan::CompilerShellGrammar());
    std::string text = plat::CommandLineText();
    if (text.find_first_not_of(" \t") == std::string::npos) {
        toolchan::WriteDebugOutput("Usage: ccpick1 [/hide=<hex>] [/ERRLOG=\"log\"] (@\"response file\" | arguments)\n");
        return 1;
    }
    return ccpick::Run(ccpick::Version::V1, text);
}
