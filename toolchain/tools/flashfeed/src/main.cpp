// flashfeed [/1|/2|/3 ][/HIDE=<hex> ][/OID=<hex> ][/CHKDLL=<digit> ][/MCU=<chip> ]"file"
//
// Loads a task (.TSK), option (.OPT) or BOT (.BOT) file into the current debug target. Exit code
// 0 after a successful download, else 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flashfeed.h"
#include "platform/cmdline.h"
#include "toolchan/toolchan.h"

namespace {

constexpr const char kUsage[] =
    "usage: flashfeed [/1|/2|/3] [/HIDE=<8 hex digits>] [/OID=<8 hex digits>] [/CHKDLL=<digit>] [/MCU=<chip>] "
    "\"file.tsk|file.opt|file.bot\"\n";

// Started from a shell, the file name has lost its quotes: give them back to the word that is none
// of the option words (unless the user kept them).
std::string ShellText(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool option = (a.size() == 2 && (a[0] == '/' || a[0] == '-') && a[1] >= '1' && a[1] <= '3') ||
                      a.rfind("/HIDE=", 0) == 0 || a.rfind("/OID=", 0) == 0 || a.rfind("/CHKDLL=", 0) == 0 ||
                      a.rfind("/MCU=", 0) == 0;
        if (!text.empty()) text += ' ';
        text += option || a.find('"') != std::string::npos ? a : "\"" + a + "\"";
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    bool fromStarter = std::getenv(plat::kRawCommandLineEnv) != nullptr;
    plat::InitCommandLine(argc, argv);
    std::string text = fromStarter ? plat::CommandLineText() : ShellText(plat::CommandLineArgs());
    flashfeed::Args args;
    if (!flashfeed::ParseCommandLine(text, &args)) {
        if (!args.receiver) std::fputs(kUsage, stderr);
        toolchan::ToolChannel(toolchan::Tool::Downloader, args.receiver).SendEnd(toolchan::kStatusFailure);
        return 1;
    }
    return flashfeed::Run(args);
}
