// The writer firmware the programmer expects: the firmware table (by hardware code and prefix, a
// prefix-only entry, the SC variants), the firmware files of the program folder by code and
// version, and whether a writer's firmware has to be replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace burnstation {

struct FirmwareEntry {
    uint32_t hardware = 0;
    uint32_t code = 0;
    uint8_t version = 0;
    uint32_t plainName = 0;  // 1: found by hardware code and prefix; 0: by prefix only
    const char* prefix = "";
};

// The firmware code the table gives a hardware code under a prefix (entries found by name only).
std::optional<uint32_t> FirmwareCodeByName(uint32_t hardware, const std::string& prefix);
// The hardware codes the table names a firmware for (its entries found by name): the chips
// security mode takes.
std::vector<uint32_t> FirmwareHardwareCodes();
// The code of the prefix-only entry (0 when there is none).
uint32_t FirmwareCodeByPrefix(const std::string& prefix);
// The newest version byte the tables know for a firmware code (the main table, then the SC one).
uint8_t NewestFirmwareVersion(uint32_t code);
// The SC firmware code of a main firmware code.
std::optional<uint32_t> ScFirmwareCode(uint32_t code);
// "InkpressPro_%04X_%02X" or, without a version, "InkpressPro_%04X".
std::string FirmwareFileName(uint32_t code);

// The firmware code a chip asks of the writer: the SC table's for an SC writer, else the chip's
// device code under "InkpressPro_" and then "InkpressProTrimLDO_", else the prefix-only Pro code.
uint32_t ExpectedFirmwareCode(uint32_t deviceCode, bool haveChip, bool scWriter, uint32_t writerCode);

// The firmware file of a code in a folder: 0 the code is not supported, 2 its file is missing, 3
// it is there; the version used.
struct FirmwareFileFound {
    int result = 0;
    uint32_t version = 0;
    std::string path;
};
FirmwareFileFound FindFirmwareFile(const std::string& folder, uint32_t code, bool search);
// Whether a writer with firmware code and version has to be updated to the expected code.
bool FirmwareUpdateNeeded(const std::string& folder, uint32_t writerCode, uint32_t writerVersion, uint32_t expected,
                          bool search);

}  // namespace burnstation
