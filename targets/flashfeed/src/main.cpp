// flashfeed [/1|/2|/3 ][/HIDE=<hex> ][/OID=<hex> ][/CHKDLL=<digit> ][/MCU=<chip> ]"file"
//
// Loads a task (.TSK), option (.OPT) or BOT (.BOT) file into the current debug target. Exit code
// 0 after a successful download, else 1. From a shell: flashfeed demo.tsk
#include <cstdio>

#include "flashfeed.h"
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "toolchan/toolchan.h"

namespace {

constexpr const char kUsage[] =
    "usage: flashfeed [/1|/2|/3 ][/HIDE=<hex> ][/OID=<hex> ][/CHKDLL=<digit> ][/MCU=<chip> ]\"file\"\n"
    "Loads a task (.TSK), option (.OPT) or BOT (.BOT) file into the current debug target.\n"
    "From a shell: flashfeed demo.tsk\n"
    "Exit status: 0 after a successful download, else 1.\n";

// Every option stands in its fixed place at the head of the text, in this order.
constexpr plat::ShellOption kOptions[] = {
    {"1", plat::ShellOptionKind::Flag, true},       {"2", plat::ShellOptionKind::Flag, true},
    {"3", plat::ShellOptionKind::Flag, true},       {"HIDE=", plat::ShellOptionKind::Value, true},
    {"OID=", plat::ShellOptionKind::Value, true},   {"CHKDLL=", plat::ShellOptionKind::Value, true},
    {"MCU=", plat::ShellOptionKind::Value, true},
};

} // namespace

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    grammar.switches = "/-";
    plat::InitCommandLine(argc, argv, grammar);
    flashfeed::Args args;
    if (!flashfeed::ParseCommandLine(plat::CommandLineText(), &args)) {
        if (!args.receiver) std::fputs(kUsage, stderr);
        toolchan::ToolChannel(toolchan::Tool::Downloader, args.receiver).SendEnd(toolchan::kStatusFailure);
        return 1;
    }
    return flashfeed::Run(args);
}
