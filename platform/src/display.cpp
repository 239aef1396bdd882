/*
 * Judges from environment variables alone whether a GUI has a display; no connection is tried.
 */
#include "platform/display.h"

#include <cstdlib>
#include <string>

namespace plat {

bool DisplayAvailable() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    const std::string platform = env("QT_QPA_PLATFORM");
    // Other Qt platforms, such as offscreen, need no display server.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) return true;
    return !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty();
}

} // namespace plat
