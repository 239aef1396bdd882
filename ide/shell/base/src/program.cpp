#include "shellapp/program.h"

#include <unistd.h>

#include "platform/fs.h"

namespace shellapp {

std::string ProgramStem() {
    std::string exe = plat::SelfExePath();
    std::string file = exe.substr(exe.rfind('/') + 1);
    size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string ProgramDir() { return plat::SelfExeDir(); }

std::string CurrentFolder() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace shellapp
