// The in-circuit engine's programming job as far as it is read from files: the programming file's
// records routed into the program, option, data and voice images by the chip's body, the initial
// block a comment record announces, the option file of the EEPROM jobs, and the parameter blocks
// the adapter takes before any area is written. Every block ends in its block check: the two's
// complement of the 16-bit sum of the bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icpbody/icpbody.h"

namespace icpengine {

// An image of one area: its word address and bytes.
struct AreaImage {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

struct InitialBlock {
    uint16_t words = 0;  // 0, 512, 1024, 2048 or 4096
    uint8_t header[14] = {};
    uint8_t unitData[64] = {};
};

struct Job {
    std::unique_ptr<icpbody::IcpBody> body;
    std::optional<AreaImage> program, option, data, voice;
    std::optional<InitialBlock> initial;
    bool pageFlag = false;  // the program goes in 256-byte pages, else 64-byte ones
    std::string imagePath;
};

// What the programming file's head record says (payload: u16 chip type, u16 format version, then
// for version 1 items of 8 bytes).
struct HeadInfo {
    uint32_t chipType = 0, chipId = 0, size = 0, secondCount = 0;
};
HeadInfo ParseHead(std::string_view payload);

// The programming file read into a job: "" on success, else the error text the engine reports
// ("Unable to open MTP file", "Unable to find drv file", "Get body info failed", "Invalid file
// format" for a record the programmer refuses, "The file '...' holds no programming data!" for a
// head without data). A file whose records are damaged is not read: a chip is never programmed
// from part of an image, nor erased for a file that cannot be programmed. The driver file is the
// newest of the folder with the brand's driver suffix as its extension.
std::string LoadProgrammingFile(const std::string& path, const std::string& driverFolder, bool buildFlag, Job* job,
                                const std::string& driverSuffix = "DRV");

// The option bytes of an option file: the first record must be the header ('H'), the first later
// 'P' record holds u32 (not used), u16 n and n bytes. nullopt when the file has no header, no such
// record, or a 'P' record whose count claims more bytes than it holds.
std::optional<std::vector<uint8_t>> ReadOptionBytes(std::string_view file);

// The class code the blocks carry, from the family code, else from the chip type.
uint16_t ClassCodeOf(uint8_t familyCode, uint8_t chipType);
// "pnd" 4, "otp" 1, "mtp" 2, else 0: the text after the path's last ".", case ignored.
int FileKindOf(const std::string& path);
// The block check of the bytes.
uint16_t BlockCheck(const uint8_t* bytes, size_t size);

// Whether the run's supply is the low one (3 V) and, for the power-on block, how a build run is
// supplied.
struct Supply {
    bool lowVoltage = false;
    bool buildRun = false, externalActive = false;
    int options = 0;
};
// The 16-byte power-on block; nullopt for a body without a timing record.
std::optional<std::vector<uint8_t>> PowerOnBlock(const icpbody::IcpBody& body, const Supply& supply);
// The 10-byte EEADDClk block with the chip's timing index and the image builder's clock byte.
std::optional<std::vector<uint8_t>> EeAddClkBlock(const icpbody::IcpBody& body, uint16_t timingIndex,
                                                  uint8_t builderClock);

} // namespace icpengine
