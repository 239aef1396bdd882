// mnemox: the console cross-assembler.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "mnemox/assembler.h"
#include "platform/cmdline.h"
#include "platform/fs.h"

namespace {

// From a shell: mnemox /chip=QX48C10 "my dir/demo.asm", demo.obj, demo.lst
using K = plat::ShellOptionKind;
constexpr plat::ShellOption kOptions[] = {
    {"hide=", K::Value}, {"nologo", K::Flag}, {"?", K::Flag},   {"h", K::Value},
    {"combine_string", K::Flag}, {"chip", K::Value}, {"case", K::Flag}, {"D", K::Value},
    {"I", K::Value},     {"Z", K::Flag},
};

} // namespace

int main(int argc, char** argv) {
    plat::ShellGrammar grammar;
    grammar.options = kOptions;
    grammar.switches = "/-";
    grammar.separators = ",;";
    plat::InitCommandLine(argc, argv, grammar);
    // A file-size limit then shows as a failed write, which fails the run and removes the partial
    // file, instead of ending the process with its files half-written.
    ::signal(SIGXFSZ, SIG_IGN);
    mnemox::AsmEnvironment env;
    env.ownDir = plat::SelfExeDir();
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size())) cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    else cwd = ".";
    env.currentDir = cwd;
    return mnemox::AsmMain(plat::CommandLineText(), env);
}
