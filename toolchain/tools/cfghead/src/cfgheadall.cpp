// cfgheadall: runs cfghead on every "*.cfg" file of the current folder.
//
// Exit code 0 when every conversion succeeded; 1 when a converter could not be started or failed
// (the batch goes on with the next file either way), and when the folder holds no such file.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/usage.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: cfgheadall\n"
    "Runs cfghead on every \"*.cfg\" file of the current folder.\n"
    "Exit status: 0 when every conversion succeeded, 1 when one failed or the folder has none.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    std::vector<std::string> names;
    if (DIR* d = ::opendir(".")) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (plat::MatchSpec(name, "*.cfg") && plat::FileExists(name)) names.push_back(name);
        }
        ::closedir(d);
    }
    // The folder's own order is arbitrary on Linux; sorted names make the batch repeatable.
    std::sort(names.begin(), names.end());

    if (names.empty()) {
        std::fputs("cfgheadall: no *.cfg file in the current folder\n", stderr);
        return 1;
    }
    const std::string converter = plat::JoinPath(plat::SelfExeDir(), "cfghead");
    int failed = 0;
    for (const std::string& name : names) {
        std::printf("Convert %s .h....", name.c_str());
        std::fflush(stdout);
        // An argument vector, never a shell line: a file name is only ever a file name.
        plat::RunResult r = plat::Run({converter, name});
        if (r.outcome == plat::RunOutcome::FailedToStart) {
            std::printf("fail!\n");
            ++failed;
            continue;
        }
        std::fwrite(r.output.data(), 1, r.output.size(), stdout);
        if (r.exitCode != 0) ++failed;
        std::printf("done!\n");
    }
    return failed ? 1 : 0;
}
