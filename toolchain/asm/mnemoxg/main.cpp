// mnemoxg: the C-debug build of the console cross-assembler.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "cdebug.h"
#include "platform/cmdline.h"
#include "platform/fs.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    // A file-size limit then shows as a failed write, which fails the run and removes the partial
    // file, instead of ending the process with its files half-written.
    ::signal(SIGXFSZ, SIG_IGN);
    mnemox::AsmEnvironment env;
    env.ownDir = plat::SelfExeDir();
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size())) cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    else cwd = ".";
    env.currentDir = cwd;
    return mnemoxg::CdebugMain(plat::CommandLineText(), env);
}
