// scriptrun [/HIDE=xxxxxxxx] [/All] "script"
// From a shell: scriptrun /All build.mak
//
// Exit code: the end status (0 the script ran through and no command failed, 1 a failure, 2 no
// window of its own); 1 as well when the command line names no script or a handle that cannot
// be read, in which case nothing is sent.
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "scriptrun.h"
#include "toolchan/toolchan.h"

namespace {

using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {{"HIDE=", K::Value}, {"All", K::Flag}};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: scriptrun [/HIDE=<hex>] [/All] \"script\"\n"
    "Runs a build script. From a shell: scriptrun /All build.mak\n"
    "Exit status: 0 when the script ran through and no command failed, 1 on a failure or a command\n"
    "line that names no script, 2 without a window of its own.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    grammar.switches = "/-";
    plat::InitCommandLine(argc, argv, grammar);
    scriptrun::Options options;
    if (scriptrun::ParseCommandLine(plat::CommandLineText(), &options) != scriptrun::CommandLineError::None) {
        toolchan::WriteDebugOutput("Usage: scriptrun [/HIDE=<handle>] [/All] \"script\"\n");
        return 1;
    }
    return scriptrun::RunScriptRunner(options);
}
