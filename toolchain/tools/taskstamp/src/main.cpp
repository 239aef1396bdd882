// taskstamp [/HIDE=xxxxxxxx] "chip" "source task file" "destination task file"
//
// Exit code 0 after the copy was stamped; 1 when the command line lacks the three quoted strings
// (nothing is sent) or the source or destination fails (a text line and a failed end are sent).
#include "platform/cmdline.h"
#include "taskstamp.h"
#include "toolchan/toolchan.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    taskstamp::Args args;
    if (!taskstamp::ParseCommandLine(plat::CommandLineText(), &args)) {
        toolchan::WriteDebugOutput("Usage: taskstamp [/HIDE=<handle>] \"chip\" \"source\" \"destination\"\n");
        return 1;
    }
    return taskstamp::Run(args);
}
