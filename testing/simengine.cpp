/*
 * Loads the simulator module into the test process and asks it for its target. The environment and
 * the settings file with the chip's name are put in place before the module is loaded, so that its
 * start-up code already finds them.
 */
#include "testing/simengine.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "platform/fs.h"
#include "platform/ini.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace bltest {

hw::CMachine* OpenSimulatorEngine(const TempDir& settings, const std::string& chip, void** handle,
                                  std::string* error) {
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    setenv("QXCFG", ChipsDir().c_str(), 1);
    plat::MakeDirectories(settings / "Benchline");
    plat::ini::WriteString(settings / "Benchline/iceport.ini", "Sim", "Body", chip.c_str());
    *handle = dlopen((BinDir() + "/simulator.so").c_str(), RTLD_NOW);
    if (!*handle) {
        *error = dlerror();
        return nullptr;
    }
    // From here on the module is loaded, so the caller holds an open handle even when null is
    // returned.
    auto get = reinterpret_cast<hw::CMachine* (*)()>(dlsym(*handle, "GetMachine"));
    if (!get) {
        *error = "no GetMachine in simulator.so";
        return nullptr;
    }
    hw::CMachine* m = get();
    if (!m) *error = "GetMachine answered no target";
    return m;
}

} // namespace bltest
