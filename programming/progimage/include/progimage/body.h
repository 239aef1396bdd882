// Everything progimage reads of one chip body from its configuration file, and the parsers that
// fill it value by value. Each parser answers true when the value's syntax holds; on false the
// loader abandons the load with the value's code (LoadCode).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "progimage/valuelist.h"

namespace progimage {

// The body name holds 15 characters and its terminator.
constexpr size_t kNameChars = 16;

// The body line's fields (drvbody::BodyField) as the library keeps them.
struct BodyHead {
    std::array<char16_t, kNameChars> name{};
    uint16_t type = 0;  // the low byte of the body type
    uint32_t productId = 0, optionId = 0, romAddress = 0, romWords = 0, optionAddress = 0, optionWords = 0;
    uint32_t eepromAddress = 0, eepromSize = 0;
    uint8_t eepromBlank = 0;
    uint32_t extraAddress = 0, extraSize = 0;
    std::array<uint32_t, 4> protection{};  // program protect offset and mask, data protect offset and mask
    uint32_t partialLockFlag = 0, resetEntry = 0;  // 1 when the field is not 0
    uint8_t matchPatternFlag = 0, eeDataKey = 0, chipKind = 0, powerOnKey = 0, timeTableKey = 0, romWidth = 0,
            word25 = 0;
    std::array<uint32_t, 3> lineFlags{};  // fields 26, 27 and 28: 1 when not 0
    uint8_t features = 0;  // the power flags
    uint16_t deviceCode = 0;
    uint8_t propertyFlags = 0;
    std::string bodyText;
};

struct PartialLockEntry {
    uint16_t word = 0, bit = 0;
    uint8_t firstPage = 0, lastPage = 0;
};
struct IgnoreEntry {
    uint16_t index = 0, mask = 0;
};
struct CheckPair {
    uint16_t first = 0, second = 0;
};
struct ConditionalCheckRecord {
    uint16_t first = 0, second = 0;
    ValueList<uint8_t> bytes;
    ValueList<CheckPair> pairs;
};
struct ProgrammingBytes {
    std::array<uint8_t, 3> bytes{};
};
struct EEDataRecord {
    std::string text;
    uint8_t first = 0, second = 0;
    uint16_t third = 0;
};
constexpr size_t kTimeTableEntries = 27;
struct TimeTableRecord {
    std::array<uint32_t, kTimeTableEntries> entries{};
};

// One row of a trim step table.
struct TrimStep {
    uint8_t item0 = 0;
    uint32_t item1 = 0;
    uint16_t item2 = 0;
    std::array<uint8_t, 3> item2Bytes{};
    uint16_t item3 = 0;
    uint8_t item4a = 0, item4b = 0, item5a = 0, item5b = 0;
};
// One row of the LDO step table.
struct LdoStep {
    uint8_t item0 = 0;
    uint16_t item1 = 0, item2 = 0;
    uint32_t item3a = 0, item3b = 0;
    uint16_t item4 = 0;
    uint32_t item5a = 0, item5b = 0;
};

// The RC and MIRC records share their form; they differ in the run of plain numbers in the middle
// of the tail (seven for RC, four for MIRC).
template <size_t Middle>
struct OscillatorTrimRecord {
    static constexpr size_t kMiddle = Middle;
    std::array<uint16_t, 2> first{};
    ValueList<uint8_t> bytes;
    std::array<uint16_t, 2> second{};
    ValueList<TrimStep> steps;
    uint16_t item0 = 0, item1 = 0;
    std::array<uint8_t, 3> item1Bytes{};
    std::array<uint16_t, Middle> middle{};
    std::array<uint16_t, 2> pair{};
    std::array<uint16_t, 2> textPair{};
    std::string text;
    std::array<uint16_t, 3> last{};
};
struct RcTrimRecord : OscillatorTrimRecord<7> {
    ValueList<TrimStep> highSteps;
};
using MircTrimRecord = OscillatorTrimRecord<4>;
struct LircTrimRecord {
    std::array<uint16_t, 2> first{};
    ValueList<TrimStep> steps;
    std::array<uint8_t, 3> bytes{};
};
struct TemperatureTrimRecord {
    std::array<uint16_t, 2> first{};
    ValueList<uint8_t> bytes, bytes2;
    ValueList<uint32_t> words;
    uint8_t item0 = 0;
    uint16_t item1 = 0;
};
struct LdoTrimRecord {
    std::array<uint16_t, 2> first{};
    ValueList<LdoStep> steps;
    uint8_t item0 = 0, item1 = 0;
    uint16_t item2 = 0;
};

// One pin configuration line: its connector or pin name, code and whole line, and the DIP form of
// the code when the configuration has one.
struct PinConfigEntry {
    std::string name;
    int32_t code = 0;
    int32_t hasDip = 0;
    std::string line, dip, dpToAn;
};
struct PinTable {
    int32_t count = 0;
    std::unique_ptr<PinConfigEntry[]> rows;
    const PinConfigEntry& operator[](size_t i) const { return rows[i]; }
};
struct IspDataRecord {
    std::string name;
    uint32_t size = 0;
};
// The second chip inside a system-in-package body.
struct SlaveIcRecord {
    uint32_t present = 0;
    std::array<char16_t, kNameChars> name{};
    uint8_t flag = 0;
    std::string file;
    PinTable pinTable, connectorTable, defaultIcpTable;
    uint8_t operation = 0;
};

struct BodyRecord {
    BodyHead head;
    ValueList<PartialLockEntry> partialLock;
    ValueList<IgnoreEntry> ignoreAsWritten, ignoreWithBuiltIn;
    ProgrammingBytes programming;
    EEDataRecord eeData;
    TimeTableRecord timeTable;
    ConditionalCheckRecord conditionalCheck;
    std::string powerOnText, romCheckText;
    RcTrimRecord rcTrim;
    LircTrimRecord lircTrim;
    MircTrimRecord mircTrim;
    TemperatureTrimRecord temperatureTrim;
    LdoTrimRecord ldoTrim;
    PinTable pinTable, ldoPinTable, connectorTable, defaultIcpTable;
    IspDataRecord ispData;
    SlaveIcRecord slave;
    std::array<uint16_t, 6> firmwareVersions{};
};

// The values of a body, each with the code the loader abandons a load with when its parser refuses.
enum class ValueForm {
    BodyLine, PartialLock, IgnoreWithBuiltIn, IgnoreAsWritten, ConditionalCheck, EEData, Programming, TimeTable,
    PowerOn, RomCheck, RcTrim, LircTrim, MircTrim, TemperatureTrim, LdoTrim
};
uint32_t LoadCode(ValueForm form);

// What the library holds of one body of an image: its index in the body database (-1 before a
// load), its name, the record read from its configuration and the writers that support it.
struct BodyObject {
    int32_t bodyIndex = -1;
    std::array<char16_t, kNameChars> name{};
    std::string path;
    BodyRecord record;
    int32_t supportedWriters = 0;
};

// The parsers of one body's values, writing into the record the handler was made for; made over
// a body object with the database and configuration of the host's settings, it also finds the body
// and reads its whole configuration.
class CBody8Handler {
public:
    explicit CBody8Handler(BodyRecord& record) : r_(record) {}
    CBody8Handler(BodyObject& body, std::string databasePath, std::string configurationPath, std::string table,
                  int32_t checkSwitch);

    // Finding, checking and loading a body (codes 0x10001 to 0x10028, 0x1100C, 0x11013).
    uint32_t FindBodyIndex(int32_t& index, uint16_t productId, uint16_t optionId);
    bool FindIndexByName(const std::string& name, int32_t& index);
    bool FindIndexByIds(uint16_t productId, uint16_t optionId, int32_t& index);
    bool CheckBodyAvailable(int32_t index, int32_t checkSwitch);
    uint32_t LoadBody(int32_t index, uint16_t productId, uint16_t optionId);
    bool GetSupportedWriters(const std::string& name, int32_t& value);
    // The whole load of one body: find, check, read, writers.
    uint32_t LoadBodyFromConfiguration(uint16_t productId, uint16_t optionId);

    // The master reader: decodes the configuration into a work file, reads every section of the
    // body in order and removes every work file it made, whatever the result.
    uint32_t ReadConfiguration(int32_t index, uint16_t productId, uint16_t optionId, const std::string& name);
    // The same over a configuration already decoded.
    uint32_t ReadDecodedConfiguration(const std::string& plainPath, int32_t index, uint16_t productId,
                                      uint16_t optionId, const std::string& name);
    uint32_t DecodeToTemp(const std::string& source, std::string& destination);
    // The configuration path names a file already decoded (a test or a fuzz run).
    void UsePlainConfiguration(bool plain) { plainConfiguration_ = plain; }

    // Pin configuration tables.
    bool ReadConfigIdList(std::vector<int32_t>& list, std::string value);
    bool ReadPinTable(const std::string& file, std::vector<int32_t> ids, const std::string& section, PinTable& table);
    static int CountConnectorEntries(const PinTable& pins, std::vector<int32_t>& ids, bool& needIcp,
                                     bool& standardFound);
    bool ReadConnectorTable(const std::string& file, std::vector<int32_t> ids, const std::string& section,
                            PinTable& connectors, const PinTable& pins);
    static bool BuildDefaultIcpTable(PinTable& table);
    bool ReadLdoPinTable(const std::string& file, std::vector<int32_t> ids);
    static bool PinNamePrefix(const std::string& name, std::string& prefix);
    void ReadIspData(const std::string& file);
    bool ReadSipSetting();
    bool ReadSlaveIcPins();

    // Driver files.
    bool FindDriverFile(const std::string& kind, std::string& path);
    bool DecodeSipDriver(std::string& path);
    bool FindOtherFile(const std::string& name, std::string& path);

    bool ParseBodyLine(std::string value);
    bool ReadBodyFirmwareVersions(const std::string& path, std::string_view bodyName);
    bool ReadProgrammerFirmwareVersions(const std::string& path);
    bool ParsePartialLock(std::string value);
    // Selector 0 fills the list with the built-in pairs, 1 the list as written.
    bool ParseIgnore(std::string value, int selector);
    bool ParseConditionalCheck(std::string value);
    bool ParseEEData(std::string value);
    bool ParseProgramming(std::string value);
    bool ParseTimeTable(std::string value);
    bool ParsePowerOn(std::string value);
    bool ParseRomCheck(std::string value);
    bool ParseRcTrim(std::string value, std::string high);
    bool ParseLircTrim(std::string value, std::string companion);
    bool ParseMircTrim(std::string value, std::string companion);
    bool ParseTemperatureTrim(std::string value);
    // Refuses an empty value: it is read only when the body announces LDO trim data.
    bool ParseLdoTrim(std::string value);

    // Nested readers: false only for a list of more than 255 elements.
    bool ParseByteList(std::string_view text, ValueList<uint8_t>& list);
    bool ParseDottedWordList(std::string_view text, ValueList<uint32_t>& list);
    // Kind 0 RC (the RC high table with `high`), 1 MIRC, 2 LIRC.
    bool ParseTrimStepTable(std::string_view text, bool high, int kind);
    bool ParseLdoStepTable(std::string_view text);
    // Frees every table of the record and clears it.
    static void ReleaseBodyRecord(BodyRecord& record);

private:
    template <size_t M>
    bool ParseOscillatorTrim(const std::string& value, OscillatorTrimRecord<M>& r, int kind, std::string& tail);

    std::string BodyName() const;
    std::string Read(const std::string& file, const std::string& section, const std::string& key,
                     size_t chars = 1000);
    bool ReadRows(const std::string& file, const std::vector<int32_t>& ids, const std::string& section,
                  PinTable& table, bool ldo, const char* lastRow);
    uint32_t ReadSections(const std::string& plain, int32_t index, uint16_t productId, uint16_t optionId,
                          const std::string& name, std::vector<std::string>& madeFiles);

    BodyRecord& r_;
    BodyObject* body_ = nullptr;
    std::string databasePath_, configurationPath_, table_;
    int32_t checkSwitch_ = 0;
    bool plainConfiguration_ = false;
    std::vector<int32_t> idList_;
};

// The chip kinds whose ROM check list is the built-in one, and up to which the built-in ignore
// pairs are appended.
bool UsesBuiltInRomCheck(uint8_t chipKind);
constexpr uint8_t kLastKindWithBuiltInIgnore = 14;

}  // namespace progimage
