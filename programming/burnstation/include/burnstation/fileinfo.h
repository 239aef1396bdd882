// The 150-byte file-information block that travels with a download: the file's name and kind,
// the chip identity, checksum and verify code, dates, display settings and the driver version,
// each group closed by a 16-bit check value.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace burnstation {

inline constexpr size_t kFileInfoSize = 150;

struct FileInfoInputs {
    std::string currentFile;
    int fileKind = 0;
    uint8_t displayFlags = 0x1F;  // bit 0: show the file's name, else the product name
    std::string productName;
    uint16_t identityB = 0;
    uint16_t checksum = 0;
    uint32_t minutes = 0;  // since 1 January 2007, local time
    uint8_t uploadLock = 255;
    uint16_t fileWord = 0;
    uint32_t dataRecordSeen = 0;
    const uint8_t* headEntries = nullptr;
    uint32_t headEntriesSize = 0;
    bool icSetup = false;
    int speedIndex = -1;
    uint8_t ldoTrim = 0;  // chips with the LDO-trim flag only
    uint16_t verifyCode = 0;
    uint32_t serial4 = 0;
    std::array<uint8_t, 6> serial6{};
    uint32_t unixTime = 0;
    std::string driverPath;
};

std::array<uint8_t, kFileInfoSize> BuildFileInfoBlock(const FileInfoInputs& in);
// The driver file's name without its folder, the leading characters found in "DriverMCU_" and the
// trailing ones found in ".drv", and then without its ninth character.
std::string DriverVersionField(const std::string& driverPath);
// Whole minutes from 1 January 2007 00:00 local time to `now`.
uint32_t MinutesSince2007(std::time_t now);

}  // namespace burnstation
