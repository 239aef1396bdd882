// imagegen [/HIDE=<hex> ]@"<parameter file>"
//
// Exit code 0 when every output that was asked for was written; 1 when the command line, the
// parameter file, the task file or the voice file fails, or any output failed.
#include <unistd.h>

#include "imagegen.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/strings.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    plat::Hwnd receiver = 0;
    std::string file;
    if (!imagegen::ParseCommandLine(plat::CommandLineText(), &receiver, &file)) return 1;
    if (receiver) toolchan::WriteDebugOutput(plat::StrPrintf("IMAGEGEN.EXE : hWnd = %x\n", receiver));
    auto bytes = plat::ReadFileBytes(file);
    // The parameter file is consumed, read or not.
    ::unlink(file.c_str());
    imagegen::Params params;
    params.receiver = receiver;
    if (!bytes || !imagegen::ReadParameters(*bytes, &params)) return 1;
    return imagegen::RunGenerator(params, imagegen::LinkedChipDb());
}
