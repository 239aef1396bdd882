/*
 * Finds per-user data folders, one from the environment and one by asking a loaded module; both
 * functions return an empty string on failure.
 */
#include "platform/userdir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/module.h"

namespace plat {

std::string AppDataDir() {
    std::string base;
    // A relative or empty XDG_CONFIG_HOME counts as unset.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // The password database stands in when HOME is unset or empty.
            if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        if (!home || !*home) return {};
        base = std::string(home) + "/.config";
    }
    std::string dir = base + "/Benchline";
    if (!MakeDirectories(dir, 0700)) return {};
    return dir;
}

std::string QxCommonAppDataDir() {
    Module m;
    if (!m.Load("QXCommon.dll")) return {};
    auto fn = m.Symbol<int (*)(char*, int)>("GetAppDataPath_IDE");
    if (!fn) return {};
    char buf[260] = {};
    if (!fn(buf, 1)) return {};
    // Guarantees a terminator inside the buffer before it is read as a string.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

} // namespace plat
