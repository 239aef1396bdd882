// The sample chip as a USB ICE emulates it: the bundled QX48R30 with an EV block for the USB ICE
// (socket 80H; the real chip id 2010H, version 1, that the virtual USB ICE reports) in a chip
// folder of the test's own, for QXCFG.
#pragma once

#include <string>

#include "platform/fs.h"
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

} // namespace icetest
