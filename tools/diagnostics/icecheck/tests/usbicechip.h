// The sample chip as a USB ICE emulates it: the bundled QX48R30 with an EV block for the USB ICE
// (socket 80H; the real chip id 2010H, version 1, that the virtual USB ICE reports) in a chip
// folder of the test's own, for QXCFG.
#pragma once

#include <string>

#include "platform/fs.h"
#include "platform/module.h"
#include "testing/env.h"
#include "records/cfgcodec.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace icetest {

inline std::string UsbIceChipDir(const bltest::TempDir& dir) {
    const std::string chips = bltest::ChipsDir();
    std::string plain;
    chipdata::DecodeCfgBytes(*plat::ReadFileBytes(chips + "/QX48R30.cfg"), &plain);
    std::string code;
    for (int i = 0; i < 68; ++i) {
        const char* b = i == 0 ? "80H" : i == 1 ? "02H" : i == 7 ? "01H" : i == 9 ? "09H" : i == 64 ? "10H"
                        : i == 65 ? "20H" : i == 66 ? "01H" : "00H";
        code += std::string(", ") + b;
    }
    const std::string block = "[EV_CHIP]\r\n'QX48R30 USB ICE', 80H, 80H, 1, 0\r\nOPTION_CODE" + code + "\r\n";
    const size_t at = plain.find("[REG_RD_SEQ]");
    plain.insert(at == std::string::npos ? plain.size() : at, block);
    dir.Write("chips/QX48R30.cfg", chipdata::EncodeCfgBytes(plain));
    for (const char* other : {"QX48R30.fmt", "QX48R30.unb"}) dir.Write(std::string("chips/") + other, *plat::ReadFileBytes(chips + "/" + other));
    return dir / "chips";
}

// The scene a self-test starts in, in this process: the tool folder, the chip folder above, the
// virtual USB ICE of that chip, a runtime folder of the test's own (iceport's state there is
// shared by every process that uses it) and iceport connected to the USB ICE, as the IDE leaves it.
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
    bltest::TempDir chipDir_, runtime_;
    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", UsbIceChipDir(chipDir_).c_str()};
    bltest::ScopedEnv ice_{"QXVUICE", "QX48R30"};
    bltest::ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
    plat::Module iceport_;
    bool connected_ = false;
};

} // namespace icetest
