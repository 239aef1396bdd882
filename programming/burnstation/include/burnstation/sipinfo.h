// The slave IC of a system-in-package chip: its name, file, pin configurations and operation code
// from the SIP driver ("SIP/SIP.drv" beside the host program, stored encoded), and its chosen
// package written into the slave's device image from the values the device image builder leaves
// in the shared work file "~SIP_COM" (section SIP_COMMON).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ini.h"

namespace burnstation {

class CProgrammerApp;

// What the driver's sections give for one master IC.
struct SipSettings {
    std::string slaveName;
    bool ask = false;       // the user chooses the slave's file
    std::string slaveFile;  // the file named in the driver (in its SIP folder) when not asked
    std::vector<std::string> pinConfigs;
    uint32_t operationCode = 0;
};

// The sections of a decoded SIP driver for the master: 1 ready, 0 no slave for this IC, -1 the
// description is incomplete (a slave file missing where not asked, no pin configurations, a
// configuration without its text).
int ReadSipSettings(const plat::IniFile& driver, const std::string& master, SipSettings* out);
// The package value of position `index` ("Pack") placed into the image at the offset and length
// "ASIC_PACK_OFFSET" gives (little-endian), and the image's last two bytes made the 16-bit two's
// complement of the sum of the bytes before them. False, with the image unchanged, when the
// work file lacks the value or the field does not fit before the sum.
bool PlaceSlavePackage(const plat::IniFile& common, size_t index, std::vector<uint8_t>* image);

class CSipInfo {
public:
    explicit CSipInfo(CProgrammerApp& app);

    // "SLAVE" = "0" in the common work file.
    void ClearSlave();
    // Forgets the slave's image parts and package names.
    void Clear();
    // 1 ready ("SLAVE" = "1"), 0 no slave for this IC, 2 the user cancelled the file choice, -1 the
    // driver cannot be read or its description is incomplete.
    int LoadSlaveSettings(const std::string& master, uint32_t* operationCode, std::string* slaveName, bool* ask,
                          std::string* slaveFile);
    // The slave's package by name (case ignored) into its device image; false after "Package not
    // defined for Slave IC!" when the slave has no such package.
    bool LoadSlavePackage(const std::string& package);

    std::string CommonPath() const;
    std::string DriverPath() const;  // "" when the SIP folder or its driver is missing

    // The slave's device image (its last two bytes the sum) and package names, set when the slave
    // file is loaded; with them what the download sends the writer for the slave: its RC data,
    // area data, download image and auto-command data.
    std::vector<uint8_t> deviceImage;
    std::vector<uint8_t> rcData, areaData, downloadImage, autoCommand;
    std::vector<std::string> packageNames;
    std::vector<std::string> pinConfigs;
    // The open-file dialog of an asked slave file ("" for Cancel), and the warning shown first.
    std::function<std::string()> chooseSlaveFile;

private:
    CProgrammerApp& app_;
};

}  // namespace burnstation
