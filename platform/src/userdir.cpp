#include "platform/userdir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/fs.h"

namespace plat {

std::string AppDataDir() {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        if (!home || !*home) return {};
        base = std::string(home) + "/.config";
    }
    std::string dir = base + "/Benchline";
    if (!MakeDirectories(dir, 0700)) return {};
    return dir;
}

} // namespace plat
