// imagegen [/HIDE=<hex> ]@"<parameter file>"
// From a shell: imagegen @demo.par
//
// Exit code 0 when every output that was asked for was written; 1 when the command line, the
// parameter file, the task file or the voice file fails, or any output failed.
#include <unistd.h>

#include "imagegen.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/usage.h"

namespace {

constexpr plat::ShellOption kOptions[] = {{"HIDE=", plat::ShellOptionKind::Value}};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: imagegen [/HIDE=<hex> ]@\"<parameter file>\"\n"
    "Makes the program files (OTP, MTP, COD and the rest) that a parameter file asks for.\n"
    "From a shell: imagegen @demo.par\n"
    "Exit status: 0 when every output asked for was written, else 1.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    plat::InitCommandLine(argc, argv, grammar);
    plat::Hwnd receiver = 0;
    std::string file;
    if (!imagegen::ParseCommandLine(plat::CommandLineText(), &receiver, &file)) {
        toolchan::WriteDebugOutput("Usage: imagegen [/HIDE=<handle>] @\"parameter file\"\n");
        return 1;
    }
    // A developer's trace: the build log shows the tool's standard error.
    if (receiver && plat::DebugTracesOn())
        toolchan::WriteDebugOutput(plat::StrPrintf("IMAGEGEN.EXE : hWnd = %x\n", receiver));
    auto bytes = plat::ReadFileBytes(file);
    // A parameter file that was read is consumed, also when a value of it fails; one that could
    // not be read, or a file without the generator's section (a source named by mistake), stays
    // for the user, and each failure is said.
    if (!bytes) {
        toolchan::WriteDebugOutput("imagegen: Unable to read the parameter file '" + file + "'\n");
        return 1;
    }
    if (!imagegen::HasParameterSection(*bytes)) {
        toolchan::WriteDebugOutput("imagegen: '" + file + "' is not a parameter file\n");
        return 1;
    }
    ::unlink(file.c_str());
    imagegen::Params params;
    params.receiver = receiver;
    if (!imagegen::ReadParameters(*bytes, &params)) {
        toolchan::WriteDebugOutput("imagegen: '" + file + "' is not a parameter file\n");
        return 1;
    }
    return imagegen::RunGenerator(params, imagegen::LinkedChipDb());
}
