// The programming-body database: for every chip body, how it is programmed and verified, read from
// PROGSPEC.ini in the tool folder or from the newest encoded driver file DriverMCU_<major>_<minor>.DRV
// beside it that carries the same text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "chipinfo/bodytables.h"
#include "chipinfo/unicodeini.h"

namespace chipinfo {

// One body line of [Body] or [Body2]; the comment gives the line's field number.
struct BODYRECORD {
    static constexpr size_t kMaxName = 15;
    uint32_t bodyType = 0;     // 2, after the mapping 0->1, 1->2, 2->3, 12->9
    std::string name;          // 1, at most 15 characters
    uint32_t param3 = 0;       // 3
    uint32_t param4 = 0;       // 4
    uint32_t romSize = 0;      // 6, program-memory size
    uint32_t param8 = 0;       // 8
    uint32_t param8Copy = 0;   // 8
    uint32_t eepromSize = 0;   // 10, the number before an optional "{"
    uint32_t param12 = 0;      // 12
    uint32_t param5 = 0;       // 5
    uint32_t param7 = 0;       // 7
    uint32_t param9 = 0;       // 9
    uint32_t param11 = 0;      // 11
    uint32_t param13 = 0;      // 13
    uint32_t param14 = 0;      // 14
    uint32_t param15 = 0;      // 15
    uint32_t param16 = 0;      // 16
    uint32_t resetEntry = 0;   // 18, 1 when non-zero
    uint32_t progParam1 = 4;   // [Programming]
    uint32_t progParam2 = 4;   // [Programming]; 5 by default when romSize > 0x4000
    uint32_t progParam3 = 0;   // [Programming]
    uint32_t matchPatternNo = 0;  // 19
    uint32_t eeDataNo = 0;     // 20
    uint32_t eeDataValue = 0;  // [EEData]
    uint8_t evProgrammingIndex = 0;  // [EV_ProgrammingIndex], else field 21
    uint8_t programmingIndex = 0;    // 21
    std::unique_ptr<PARTIALLOCKTABLE> partialLock;
    std::unique_ptr<MATCHPATTERN> matchPattern;
    std::unique_ptr<PINPATTERN> pinPattern;  // body types 1 and 9 only
    std::unique_ptr<IGNORELIST> ignoreList;
    std::unique_ptr<CONDCHECKTABLE> conditionalCheck;
    std::unique_ptr<TRIMRCTABLE> trimRc;
    uint8_t eepromBlank = 0xFF;  // 10, the number after "{"
    uint32_t param22 = 0;        // 22
    uint32_t param23 = 0;        // 23, also the key of the body's [TimeTable] entry
    uint32_t timeTableValue = 0;
};

// The body-type code of a line's second field.
uint32_t MapBodyType(uint32_t field);

// The programming-format file of a tool folder: PROGSPEC.ini there, and the newest driver file
// "DriverMCU_<major>_<minor>.<suffix>" ("" when none).
std::string ProgspecPathIn(const std::string& folder);
std::string FindNewestDriverFileIn(const std::string& folder, std::string_view driverSuffix);
// Chooses the file (PROGSPEC.ini when it is strictly newer than the newest driver file or there is
// none, else the driver file decoded into a temporary file named with `tempPrefix`, removed once
// parsed) and parses it. *path is the file parsed; false (list empty) when neither exists or
// reading fails.
bool LoadProgspecFile(const std::string& folder, std::string_view driverSuffix, IniBuild build, UnicodeIni* ini,
                      std::string* path, std::string_view tempPrefix);
// One body line read into a record with its tables. The Digest build is the option digest's: 21
// fields, numbers hexadecimal when "0X" stands anywhere in a field, no EEPROM blank value, no
// emulator index and no time table; [Programming] is keyed by the programming index and read for
// body types 1 and 9 only, and match pattern 7 counts as any other.
std::unique_ptr<BODYRECORD> ParseBodyRecord(const UnicodeIni& ini, const BODYPATTERNS& patterns, std::string_view line,
                                            IniBuild build);

class CBodyInfo {
public:
    // toolFolder "" is the suite's tool folder (QXBIN's first existing folder, else the running
    // program's), found at each load; driverSuffix the customisation's driver suffix.
    explicit CBodyInfo(std::string toolFolder = {}, std::string driverSuffix = "DRV");
    virtual ~CBodyInfo();
    CBodyInfo(const CBodyInfo&) = delete;
    CBodyInfo& operator=(const CBodyInfo&) = delete;

    // Chooses and parses the file and reads every body. On failure shows string 115 ("Drv file is
    // missing, ...") and returns false; the next query tries again.
    bool LoadAll();
    bool loaded() const { return loaded_; }

    // The record of a body, the name matched exactly; kind 0 [Body], 1 [Body2]. Does not load.
    const BODYRECORD* FindBody(std::string_view name, int kind = 0) const;
    std::string GetIniValue(std::string_view section, std::string_view key, std::string_view def = {},
                            std::string_view path = {}) const;
    const UnicodeIni& ini() const { return ini_; }
    const std::string& path() const { return path_; }  // the file that was parsed
    const BODYPATTERNS& patterns() const { return patterns_; }

    // The queries by body name; each loads the database first when it is not loaded.
    uint8_t GetMcuEvProgrammingIndex(std::string_view name);
    uint8_t GetMcuProgrammingIndex(std::string_view name);
    // 1 and the flag for a listed body (flag 1 for types 2 and 3 / 1, 9 and 14); 0 and the flag
    // untouched when the body is not listed.
    int McuBodyTypeIs2Or3(std::string_view name, int32_t* flag);
    int McuBodyTypeIs1Or9Or14(std::string_view name, int32_t* flag);
    uint8_t GetMcuEepromBlankValue(std::string_view name);

    // The file LoadAll reads: PROGSPEC.ini when it is strictly newer than the newest driver file
    // (or there is none), else the driver file. "" when neither exists.
    std::string FindNewestDriverFile() const;
    std::string ProgspecPath() const;

private:
    bool EnsureLoaded() { return loaded_ || LoadAll(); }
    void Clear();

    bool loaded_ = false;
    UnicodeIni ini_;
    std::unordered_map<std::string, std::unique_ptr<BODYRECORD>> bodies_;
    std::unordered_map<std::string, std::unique_ptr<BODYRECORD>> bodies2_;
    BODYPATTERNS patterns_;
    std::string path_;
    std::string toolFolder_;
    std::string driverSuffix_;
    std::string Folder() const;
};

// The IDE's one instance, loaded on its first question.
CBodyInfo& TheBodyInfo();

} // namespace chipinfo

// The option digest's own build of the database: it reads one body on demand, every time afresh,
// and shows no message.
namespace PROGSPEC {

class CBodyInfo {
public:
    // The folder that holds PROGSPEC.ini and the driver files (the digest's own folder).
    explicit CBodyInfo(std::string toolFolder, std::string driverSuffix = "DRV")
        : toolFolder_(std::move(toolFolder)), driverSuffix_(std::move(driverSuffix)) {}

    // Chooses and parses the file, then reads the first [Body] line whose name equals `name`
    // without regard to case. Null when none matches or no file can be read.
    std::unique_ptr<chipinfo::BODYRECORD> LoadBodyByName(std::string_view name);
    // The file the last load parsed (a decoded copy is gone by then).
    const std::string& path() const { return path_; }
    const chipinfo::UnicodeIni& ini() const { return ini_; }

private:
    std::string toolFolder_, driverSuffix_;
    chipinfo::UnicodeIni ini_;
    std::string path_;
};

} // namespace PROGSPEC
