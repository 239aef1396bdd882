// The in-circuit engine's record of a chip's programming description, read from the chip's body
// line and per-chip sections of the encoded writer driver file (through a private decoded work
// copy that is deleted before the reader returns).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvbody/trimrc.h"

namespace icpbody {

struct IcpPartialLockRange {
    uint8_t first = 0, second = 0;
    uint32_t start = 0, end = 0;
};

struct IcpTimeTable {
    uint16_t index = 0;
    uint8_t item13 = 0, item14 = 0, item22 = 0;
    uint16_t item27 = 0;    // read as hexadecimal
    double maxVoltage = 0;  // item 23, a decimal floating-point number
};

struct IgnoreMask {
    uint16_t address = 0, mask = 0;
};

// One group of a [ConditionalCheck] value "first,second,{w1,w2,...},b1,u1,b2,u2,..."; groups are
// separated by "+". A group whose first number is 255 has no words but keeps its pairs.
struct ConditionalCheckPair {
    uint8_t value8 = 0;
    uint16_t value16 = 0;
};
struct ConditionalCheckGroup {
    uint32_t first = 0, second = 0;
    std::vector<uint16_t> words;
    std::vector<ConditionalCheckPair> pairs;
};
// At most 30 groups, 500 words and 333 pairs a group: what the value holds beyond is not read.
inline constexpr size_t kMaxCheckGroups = 30, kMaxCheckWords = 500, kMaxCheckPairs = 333;

// The [Trim_RC] record (drvbody/trimrc.h), read with the driver files' number rule.
using TrimRcEntry = drvbody::TrimRcEntry;
using IcpTrimRc = drvbody::TrimRc;
inline constexpr size_t kMaxTrimEntries = drvbody::TrimRc::kMaxEntries;

// The body line's fields (drvbody::BodyField) as the engine keeps them: its extra area is the line's
// EEPROM area (fields 9 and 10), its data area the line's third area (fields 11 and 12).
struct IcpBody {
    std::string name;  // upper-cased, at most 15 characters
    uint32_t kind = 0, idWord1 = 0, idWord2 = 0, romAddress = 0, programWords = 0, optionAddress = 0,
             optionWords = 0, extraAddress = 0, extraWords = 0, dataAddress = 0, dataBytes = 0;
    uint32_t protection[4] = {};  // program protect offset and mask, data protect offset and mask
    uint8_t programmingIndex = 0;
    std::vector<IcpPartialLockRange> partialLock;
    uint16_t programming[3] = {};
    std::optional<IcpTimeTable> timeTable;
    uint32_t resetEntry = 0;
    uint8_t romWidth = 0;
    std::string text;  // at most 10 characters
    uint32_t timeTableFlag = 0;
    uint8_t word25 = 0;
    uint32_t noDataArea = 0;
    uint8_t word26Set = 0, word27Set = 0, powerOnKey = 0;
    std::vector<IgnoreMask> ignore;  // empty when the chip has none
    uint8_t eeData = 0;
    uint32_t powerFlagsSet = 0;  // 1 when the power flags are not 0
    uint8_t lowVoltage = 0;  // set by the job, never by the reader
    uint32_t propertyFlags = 0;
    uint8_t timeTableIndex = 0;
    std::optional<std::vector<ConditionalCheckGroup>> conditionalCheck;  // none when missing or empty
    std::optional<IcpTrimRc> trimRc;                                     // none when missing or empty
    uint8_t trimTemperature = 0;                                         // 0 when missing
};

// The section readers, for values taken from a driver file's per-chip sections.
std::vector<ConditionalCheckGroup> ParseConditionalCheck(std::string value);
IcpTrimRc ParseIcpTrimRc(std::string value);
// The first item behind "0x<hex>.<hex>{...}" and the two brace groups that follow it; false when
// the value holds no such form or no item behind it.
bool ReadTrimTemperature(const std::string& value, uint8_t* out);

// Token 2 as a kind: 0 and 12 give 1, 1 gives 2, 2 gives 3, 5 gives 5, 6 gives 4, 7 gives 7, 8-10
// give 6; every other value (14 too) gives 0.
uint32_t IcpKindOf(uint32_t token2);

// Null when the driver does not decode or no body line matches; the first matching line wins.
// `evMode` takes the programming index from [EV_ProgrammingIndex] when the chip has one there.
std::unique_ptr<IcpBody> ReadIcpBodyByName(const std::string& chip, const std::string& driverPath, bool evMode);
std::unique_ptr<IcpBody> ReadIcpBodyById(uint32_t id1, uint32_t id2, const std::string& driverPath, bool evMode);

} // namespace icpbody
