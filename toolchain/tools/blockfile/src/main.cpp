// blockfile [/HIDE=<hex> ]("option file" "binary image" "BOT file" | @"response file")
//
// Exit code 0 when the BOT file was written; 1 after an error (its T message is sent) and when the
// command line names no three files (then nothing is sent).
#include "blockfile.h"
#include "platform/cmdline.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    blockfile::Args args;
    if (!blockfile::ParseCommandLine(plat::CommandLineText(), &args)) return 1;
    return blockfile::Run(args);
}
