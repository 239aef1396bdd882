// blockfile [/HIDE=<hex> ]("option file" "binary image" "BOT file" | @"response file")
// From a shell: blockfile demo.opt demo.bin demo.bot
//
// Exit code 0 when the BOT file was written; 1 after an error (its T message is sent) and when the
// command line names no three files (then nothing is sent).
#include "blockfile.h"
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "toolchan/toolchan.h"

namespace {

constexpr plat::ShellOption kOptions[] = {{"HIDE=", plat::ShellOptionKind::Value}};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: blockfile [/HIDE=<hex> ](\"option file\" \"binary image\" \"BOT file\" | @\"response file\")\n"
    "Makes a BOT file of an option file and a binary image. From a shell: blockfile demo.opt demo.bin demo.bot\n"
    "Exit status: 0 when the BOT file was written, else 1.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    plat::InitCommandLine(argc, argv, grammar);
    blockfile::Args args;
    if (!blockfile::ParseCommandLine(plat::CommandLineText(), &args)) {
        toolchan::WriteDebugOutput(
            "Usage: blockfile [/HIDE=<handle>] (\"option file\" \"binary image\" \"BOT file\" | @\"response file\")\n");
        return 1;
    }
    return blockfile::Run(args);
}
