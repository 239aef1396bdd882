// The chip body line of the writer driver files and PROGSPEC.ini ([Body], [Body2], [OtherChip]):
// a comma list whose first field is the chip name and whose other fields are numbers. Every reader
// of a body (the IDE's body database, the option digest, the programmer's driver table, the
// in-circuit engine and the device image builder) cuts the line here and takes its fields by name;
// each reads the numbers with its own rule. The MTP file library takes only the field names: it
// turns the commas into blanks and counts a run of them as one separator.
//
// Grammar: field ("," field)*; a field is trimmed of blanks at both ends; a missing field reads
// "". Field 10 (the EEPROM size) may carry a brace group "size{blank}"; commas inside the braces
// belong to the field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace drvbody {

// The number rules of the readers.
enum class NumberRule {
    // The writer driver files: hexadecimal when the trimmed, upper-cased text holds "0X" or "H"
    // anywhere, else decimal; reading stops at the first character that cannot continue the number.
    Driver,
    // The IDE's body database: blanks skipped, hexadecimal after a leading "0x", else decimal.
    LeadingHex,
    // The option digest: trimmed, upper-cased, hexadecimal when "0X" stands anywhere.
    MarkedHex,
};

// The Driver rule ("0001.drv" gives 1, "3FH" 0x3F, "" 0); a value beyond 32 bits reads as
// 0xFFFFFFFF.
uint32_t ParseIniNumber(std::string_view text);
uint32_t ReadNumber(std::string_view text, NumberRule rule);

// `text` trimmed at both ends; the head before the first `delimiter` (which may be longer than one
// character, such as "},") with trailing blanks removed is returned, and `text` keeps what follows
// it with leading blanks removed. Without the delimiter the whole text is the head and `text`
// becomes empty, so successive calls walk a list field by field and a missing field reads "".
std::string CutFirstToken(std::string& text, std::string_view delimiter);
inline std::string CutFirstToken(std::string& text, char delimiter) {
    return CutFirstToken(text, std::string_view(&delimiter, 1));
}

// The fields of a body line, numbered as in the line (the name is field 1).
enum class BodyField : int {
    Name = 1,
    Type,              // the body type code
    IdWord1,           // the first identification word (product id)
    IdWord2,           // the second identification word (option id)
    RomAddress,
    RomWords,          // program-memory size in words
    OptionAddress,
    OptionWords,
    EepromAddress,
    EepromSize,        // "size" or "size{blank}"
    ExtraAddress,      // the third area; 0xF0000000 when the body has a voice area and no data area
    ExtraSize,
    ProgramProtectOffset,
    ProgramProtectMask,
    DataProtectOffset,
    DataProtectMask,
    PartialLock,       // not 0: the body has a [PartialLock] entry
    ResetEntry,
    MatchPattern,      // key of [MatchPattern]
    EeDataKey,         // key of [EEData]
    ProgrammingIndex,  // key of [Programming]; the body class of the programmer
    PowerOnKey,        // key of [Poweron]
    TimeTableKey,      // key of [TimeTable]
    RomWidth,          // the program word width in bits
    Word25,
    Word26,
    Word27,
    PropertyFlags28,
    PowerFlags,        // low 4 bits the supply voltage code, bit 4: LDO trim data
    DeviceCode,
    PropertyFlags,     // bit 2: not listed; bits 3-7 the programmer's flags
    Text,              // a short text
};
inline constexpr int kBodyFields = 32;

class BodyLine {
public:
    BodyLine() = default;
    explicit BodyLine(std::string_view line);

    // The field's text ("" when the line is shorter).
    const std::string& Text(BodyField field) const { return fields_[Index(field)]; }
    const std::string& Name() const { return Text(BodyField::Name); }
    // The field read by a rule; the EEPROM size is the number before its "{".
    uint32_t Number(BodyField field, NumberRule rule = NumberRule::Driver) const;
    // The number after the EEPROM size's "{"; none without a brace.
    std::optional<uint32_t> EepromBlank(NumberRule rule = NumberRule::Driver) const;
    // How many fields the line holds (an empty field after a last comma is not counted).
    size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

private:
    static size_t Index(BodyField f) { return static_cast<size_t>(f) - 1; }
    std::array<std::string, kBodyFields> fields_{};
    size_t count_ = 0;
};

// The n-th comma item of a section value (counted from 1), trimmed; "" beyond the end. How the
// readers take the items of [TimeTable], [Programming] and [EEData].
std::string Item(std::string_view value, int n);

// What the body's [TimeTable] value says that more than one reader needs: bit 0 of item 15 read
// as hexadecimal (every "0X" removed first), and item 23 "a.b" as a * 256 + b (the low 8 bits of
// each).
uint32_t TimeTableFlag(std::string_view value);
uint16_t TimeTableVersion(std::string_view value);

} // namespace drvbody
