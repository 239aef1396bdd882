// The scene a self-test starts in, in this process: the tool folder, the bundled chips (QX48R30
// carries the USB ICE's EV block), the virtual USB ICE of that chip, a runtime folder of the
// test's own (iceport's state there is shared by every process that uses it) and iceport connected
// to the USB ICE, as the IDE leaves it.
#pragma once

#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace icetest {

class UsbIceScene {
public:
    UsbIceScene() {
        plat::LoadOptions keep;
        keep.keepMapped = true;
        if (iceport_.Load("iceport.dll", keep))
            if (auto xconnect = iceport_.Symbol<int32_t (*)(int32_t)>("xconnect")) connected_ = xconnect(4) == 1;
    }
    bool connected() const { return connected_; }

private:
    bltest::TempDir runtime_;
    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv ice_{"QXVUICE", "QX48R30"};
    bltest::ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
    plat::Module iceport_;
    bool connected_ = false;
};

} // namespace icetest
