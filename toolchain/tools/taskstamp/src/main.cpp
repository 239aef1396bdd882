// taskstamp [/HIDE=xxxxxxxx] "chip" "source task file" "destination task file"
// From a shell: taskstamp QX48C10 demo.tsk stamped.tsk
//
// Exit code 0 after the copy was stamped; 1 when the command line lacks the three quoted strings
// (nothing is sent) or the source or destination fails (a text line and a failed end are sent).
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "taskstamp.h"
#include "toolchan/toolchan.h"

namespace {

constexpr plat::ShellOption kOptions[] = {{"HIDE=", plat::ShellOptionKind::Value}};

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: taskstamp [/HIDE=<hex>] \"chip\" \"source task file\" \"destination task file\"\n"
    "Copies a task file with the chip's stamp. From a shell: taskstamp QX48C10 demo.tsk stamped.tsk\n"
    "Exit status: 0 after the copy was stamped, else 1.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    plat::InitCommandLine(argc, argv, grammar);
    taskstamp::Args args;
    if (!taskstamp::ParseCommandLine(plat::CommandLineText(), &args)) {
        toolchan::WriteDebugOutput("Usage: taskstamp [/HIDE=<handle>] \"chip\" \"source\" \"destination\"\n");
        return 1;
    }
    return taskstamp::Run(args);
}
