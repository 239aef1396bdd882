// The programmer's driver table: which chips the writer driver files of the program folder list
// (one short entry per chip), their package tables and programming speeds, the driver's version,
// and the full body record of a chip built from its body line and its per-chip sections. Every
// driver file is read from a private decoded work copy that is deleted as soon as it is read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini.h"

namespace drvtable {

inline constexpr const char* kMsgOutdated = "ERR43:Driver is outdated!";             // string 219
inline constexpr const char* kMsgLoadFailed = "ERR_0030: Find or Load Driver Failed !";  // string 129
// The chip that is always entered when the table loads for one chip.
inline constexpr const char* kDefaultChip = "QX48C10";

// A body line's field 2 as a body kind (0, 12 and 14: 1; 1: 2; 2: 3; 5: 5; 6: 4; 7: 7; 8-10: 6).
uint32_t BodyKindOf(uint32_t field2);

struct ChipEntry {
    std::string name;  // at most 15 characters
    uint16_t idWord1 = 0, idWord2 = 0;
    uint32_t kind = 0;
    uint32_t romWords = 0, optionWords = 0, eepromSize = 0, extraSize = 0;
    uint8_t bodyClass = 0;
    uint32_t propertyFlags = 0;
    std::vector<std::string> alternatives;  // drivers the chip may be programmed with instead
};

struct PinConfig {
    bool convertibleToDip = false;
    std::string name;
};

struct ProgSpeedEntry {
    std::string name;  // at most 49 characters
    uint8_t step = 0;
    uint16_t speed = 0;
};

struct PartialLockRange {
    uint8_t first = 0;
    uint16_t second = 0;
    uint32_t start = 0, end = 0;
};

struct IgnoreMask {
    uint16_t address = 0, mask = 0;
};

struct DriverBody {
    std::string name;  // at most 15 characters
    uint32_t kind = 0;
    // The body line's fields by name (drvbody::BodyField).
    uint32_t idWord1 = 0, idWord2 = 0;  // the identification words
    uint32_t romAddress = 0, romWords = 0, optionAddress = 0, optionWords = 0, eepromAddress = 0;
    uint32_t eepromSize = 0;
    uint8_t eepromBlank = 0xFF;  // the number in "n{m}", 0xFF without braces
    uint32_t extraAddress = 0;   // the voice or data area; 0xF0000000: no data area
    uint32_t extraSize = 0;
    uint32_t programProtectOffset = 0, programProtectMask = 0, dataProtectOffset = 0, dataProtectMask = 0;
    std::vector<PartialLockRange> partialLock;
    uint32_t timeTableKey = 0;  // field 23
    uint16_t programming[3] = {};
    uint32_t resetEntrySet = 0;
    uint8_t romWidth = 0;  // the program word width in bits
    uint32_t flagBit6 = 0, flagBit3 = 0, flagBit7 = 0;
    uint8_t flagBits45 = 0;
    std::string text;  // at most 9 characters
    uint32_t timeTableBit0 = 0;
    uint16_t timeTableVersion = 0;  // [TimeTable] item 23 "a.b" as a * 256 + b
    // From [Trim_RC]: the option word P and mask Q of the trim state, the brace text of the trim
    // items (at most 99 characters) and the four values A.B,C.D of its second item.
    uint16_t trimQ = 0, trimP = 0;
    std::string trimText;
    uint16_t trimValues[4] = {};
    uint8_t word25 = 0;
    uint32_t noDataArea = 0;
    uint8_t word26Set = 0, word27Set = 0;
    uint8_t powerFlags = 0;  // low 4 bits the supply voltage code, bit 4 LDO trim
    uint8_t powerOnKey = 0;
    uint8_t bodyClass = 0;  // the programming index
    std::vector<IgnoreMask> ignore;
    std::vector<uint32_t> packages, ldoPackages;  // 1-based package table indexes, 0 when too large
    uint32_t selectedPackage = 0, selectedLdoPackage = 0;
    uint32_t hasIspData = 0;
    uint8_t ispFirst = 0;
    std::string ispText;  // at most 49 characters
    uint32_t ldoTrim = 0;  // bit 4 of the power flags
    uint32_t deviceCode = 0;
    uint32_t eeData3 = 0, eeData4 = 0;
};

// The lowest set bit of the value's low 8 bits (0 when none) and the run of set bits from there.
void BitRun(uint32_t value, uint32_t* width, uint32_t* position);

// The parts of a [Trim_RC] value that the body record keeps (the record's trim fields).
void ParseTrimRc(std::string value, DriverBody* body);

bool IsBodyGroupA(const DriverBody* body);  // classes 19, 20, 28, 30, 31, 32
bool IsBodyGroupB(const DriverBody* body);  // classes 22-26
bool IsBodyGroupC(const DriverBody* body);  // classes 15-18

// Chip names compare without regard to case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using ChipMap = std::map<std::string, ChipEntry, NoCaseLess>;

class CDriverTable {
public:
    // `programFolder` holds the driver files; `mapFolder` the chip map "MCUMap.ini" (created when
    // missing; the per-user application-data folder when empty).
    explicit CDriverTable(std::string programFolder, std::string mapFolder = {});

    // Reads both driver files; true when both were read and the MCU driver is supported. With a
    // chip name only that chip's and the default chip's lines are read, through the chip map.
    bool Load(const std::string& chip = {});
    // The message a caller shows after Load: the outdated text, the load failure text, or "".
    std::string LoadMessage() const;

    const ChipEntry* FindEntry(const std::string& name) const;
    const ChipEntry* FindEntryById(uint16_t word1, uint16_t word2) const;

    // A listed chip as the caller asks for it: its entry, the current body, or a body record read
    // afresh (the caller's). Empty when the name is empty or no entry matches.
    struct Found {
        const ChipEntry* entry = nullptr;
        const DriverBody* current = nullptr;
        std::unique_ptr<DriverBody> body;
        explicit operator bool() const { return entry || current || body; }
    };
    Found FindChip(const std::string& name, bool wantEntry, bool wantCurrent) const;
    Found FindChipById(uint16_t word1, uint16_t word2, bool wantEntry, bool wantCurrent) const;
    // The body record of a listed chip, read again from the drivers; null when unknown.
    std::unique_ptr<DriverBody> LoadBody(const std::string& name) const;
    // The record of one body line, read with the sections of a decoded work copy; null for an empty
    // line or a field 2 of 512 or more.
    std::unique_ptr<DriverBody> ParseBody(const std::string& line, const plat::IniFile& work) const;

    // False when a listed [Ignore] pair of the current chip (a, m) has word a AND m AND 0xFF not 0
    // (address 31 excepted), or when the driver cannot be read; true otherwise.
    bool CheckIgnoredBits(const uint16_t* words, size_t count) const;
    // The last pair the current chip's [Ignore] value lists (before the defaults); false when none.
    bool GetLastIgnorePair(uint16_t* address, uint16_t* mask) const;
    // [Trim_LDO] of the current chip; true when not empty and the current body is an LDO-trim body.
    bool ReadTrimLdo(std::string* text) const;

    std::string GetPinConfigName(uint32_t index, bool ldo) const;
    bool GetPinConfigFlag(uint32_t index, bool ldo) const;
    // [Body] <chip> of the chip map: the body key, or "".
    std::string MapKeyOf(const std::string& chip) const;

    // Makes `body` the current body. With both a body and a 60-byte boot-loader block, the block is
    // cleared and the body's ISP text goes into its bytes 10-59.
    static constexpr size_t kIspBlockSize = 60;
    void SetCurrentBody(std::unique_ptr<DriverBody> body, uint8_t* ispBlock = nullptr);
    // The byte of the driver-file information block for a package of the current chip: the
    // [DPToAN] value of the package's base name at the place its LDO package line gives after
    // "0xFB00"; 0 when nothing matches or the driver cannot be read.
    uint8_t FindDpToAnCode(const std::string& packageName) const;
    const DriverBody* currentBody() const { return current_.get(); }
    DriverBody* currentBody() { return current_.get(); }
    const ChipMap& entries() const { return entries_; }
    const std::vector<ProgSpeedEntry>& speeds() const { return speeds_; }
    bool useDefaultSpeed() const { return useDefaultSpeed_; }
    bool engineering() const { return engineering_; }
    bool unsupported() const { return unsupported_; }
    uint32_t versionCode() const { return versionCode_; }
    uint32_t major() const { return major_; }
    uint32_t minor() const { return minor_; }
    const std::string& tag() const { return tag_; }
    // "DRV: %08d-%04d_%s " (without "_%s" when there is no tag).
    std::string Caption() const;
    const std::string& mapPath() const { return mapPath_; }
    const std::string& mcuDriverPath() const { return mcuDriver_; }
    const std::string& otherDriverPath() const { return otherDriver_; }
    // Called with the percentage while the chip map is rebuilt.
    std::function<void(int)> progress;

private:
    bool LoadOnce(const std::string& chip);
    Found Pick(const ChipEntry* entry, bool wantEntry, bool wantCurrent) const;
    void AddChipEntry(const std::string& line);
    bool ReadPinConfigs(const plat::IniFile& work, bool fillNow);
    void ReadLdoPinConfigs(const plat::IniFile& work);
    void ReadSpeeds(const plat::IniFile& work);
    void ReadChangeable(ChipEntry& entry, const std::string& value);
    void ReadVersion(const plat::IniFile& work);
    std::unique_ptr<DriverBody> ScanFor(const plat::IniFile& work, const char* section,
                                        const std::string& name) const;

    std::string folder_, mapPath_, mcuDriver_, otherDriver_;
    std::unique_ptr<DriverBody> current_;
    ChipMap entries_;
    mutable std::vector<std::unique_ptr<PinConfig>> pins_;  // slots may be filled on demand
    std::vector<std::unique_ptr<PinConfig>> ldoPins_;
    std::vector<ProgSpeedEntry> speeds_;
    bool engineering_ = false, unsupported_ = false, useMap_ = true, useDefaultSpeed_ = true;
    bool loaded_ = false;
    std::string requested_;
    uint32_t versionCode_ = 0, major_ = 0, minor_ = 0;
    std::string tag_;
};

} // namespace drvtable
