// Finding a chip's programming-format description: the newest writer driver file of a kind in the
// builder's folder, decoded into a private work copy, and the chip's body lines in it, with the
// file-wide version code and the chip's resistor tolerance adjustment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chipdata/drvtext.h"
#include "platform/ini.h"

namespace ddfmaker {

// The newest "DriverMCU" (kind 0) or "DriverOtherChip" (kind 1) file of the folder; "" when none
// is numbered above 0.0.
std::string findNewestDriver(const std::string& folder, int kind);

// The first "body<n>" (n from 1 to count) of the section whose first item names the chip, case
// ignored; "" when none does or count is below 1.
std::string findBodyLine(const plat::IniFile& ini, std::string_view section, std::string_view chip);

// What the load step found for one chip.
struct Description {
    int code = 0;              // result code: 1, or 2, 3, 5
    std::string body;          // body line of image 0
    std::string body2;         // body line of image 1, "" for a one-body chip
    std::string driverPath;    // the driver file that was read
    bool otherChip = false;    // found in the "DriverOtherChip" file
    int32_t versionCode = 0;   // [Version] VersionCode of the "DriverMCU" file
    uint16_t toleranceAdjust[2] = {};  // Config.ini [RToleranceAdjust], read when the version code is 0
    // The decoded work copy the readers take the body's sections from; deleted with the object.
    std::unique_ptr<chipdata::DriverWorkCopy> workCopy;
    plat::IniFile ini;
};

// The load step of InitialAreaInfo: looks the chip up in the bodies of the MCU driver, then in the
// other chips' driver. On failure no work copy is left.
Description loadDescription(const std::string& folder, std::string_view chip);

}  // namespace ddfmaker
