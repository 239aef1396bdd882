// dotpanel: the LED matrix plug-in.
#include <dlfcn.h>

#include <new>
#include <string>

#include "periph/dotpanel.h"
#include "platform/export.h"

namespace {

// Qt's libraries cannot be unloaded cleanly: once this plug-in has brought them in, they stay.
const bool kQtKept = [] {
    void* core = ::dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (core) ::dlclose(core);
    return core != nullptr;
}();

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) {
    std::string name = "LED_" + std::to_string(gCounter++);
    try {
        return new periph::CDotpanelDevice(name.c_str(), x, y);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
