// The 150-byte file-information block that travels with a download: the file's name and kind,
// the chip identity, checksum and verify code, dates, display settings and the driver version,
// each group closed by a 16-bit check value.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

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

// What a file-information block uploaded from a writer gives: whether its check holds (the short
// form, with byte 26 set, covers the first 26 bytes, the full form all 150), the file's name (the
// 15 characters of bytes 1-15 with the extension of its kind; never a folder, whatever the writer
// holds), that extension alone ("" for a kind that has none, such as the kind of a long name) and
// the full form's file word, data-record flag, head entries (at most 40 bytes), IC-setup bit and
// speed index.
struct UploadedFileInfo {
    bool good = false, shortForm = false;
    std::string name, extension;
    uint16_t fileWord = 0;
    uint8_t dataRecord = 0;
    std::vector<uint8_t> headEntries;
    bool icSetup = false;
    int speedIndex = 0;
};
UploadedFileInfo ReadUploadedFileInfo(const uint8_t* info, size_t size);
// A block that ends in the two's complement of the 16-bit sum of the bytes before it.
bool BlockSumIsGood(const uint8_t* bytes, size_t size);
// The length a writer's probe of a block gives (the 16-bit word at lengthAt, or with wide the
// 24-bit value there): 0 for none, -1 for a probe too short to hold it or a length not in
// (smallest, largest].
int64_t UploadedBlockLength(const uint8_t* probe, size_t probeSize, size_t lengthAt, size_t smallest, size_t largest,
                            bool wide = false);
// The device code whose user specified data gives its length in 24 bits.
inline constexpr uint32_t kWideUserDataDevice = 0x911B;
// The package a Pro writer's serial-data block names: its 16-character name in the record at the
// place its head gives (byte 3), when the block is as long as its first word says, holds that
// record's 256 bytes and ends in its sum; empty when it does not.
std::optional<std::string> UploadedSerialPackage(const uint8_t* block, size_t size);
// The driver file's name without its folder, the leading characters found in "DriverMCU_" and the
// trailing ones found in ".drv", and then without its ninth character.
std::string DriverVersionField(const std::string& driverPath);
// Whole minutes from 1 January 2007 00:00 local time to `now`.
uint32_t MinutesSince2007(std::time_t now);

}  // namespace burnstation
