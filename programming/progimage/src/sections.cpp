// The programming values of a body: partial lock, ignore lists, conditional check, EEPROM data,
// programming bytes, time table, power-on and ROM check lists.
#include "parse.h"
#include "progimage/body.h"
#include "progimage/cfgtext.h"
#include "progimage/checks.h"

namespace progimage {

using detail::FitsValue;
using detail::Search;
using detail::Store;

namespace {

const char kBuiltInIgnore[] =
    "0x10,0x0FFFF,0x11,0x0FFFF,0x12,0x0FFFF,0x13,0x0FFFF,0x14,0xFFFF,0x15,0xFF00,0x16,0xFF00,0x17,0xFF00,"
    "0x18,0xFF00,0x19,0xFF00,0x1A,0xFF00,0x1B,0xFF00,0x1C,0xFF00,0x1D,0xFF00,0x1E,0xFF00,0x1F,0xFF00";
const char kBuiltInRomCheck[] =
    "0x3f,0x00,0x2a,0x15,0x15,0x2a,0x00,0x3f,0x38,0x07,0x2d,0x12,0x12,0x2d,0x07,0x38";

// The value prepared for item reading: comment and blanks out, commas to blanks.
std::string Prepared(std::string value) {
    StripComment(value);
    CommasToSpaces(value);
    return value;
}

// The item at a position, or "" past the end: a short value gives zeros, never a repeat of the
// item read last.
const std::string& ItemAt(const std::vector<std::string>& items, size_t i) {
    static const std::string kNone;
    return i < items.size() ? items[i] : kNone;
}

}  // namespace

bool UsesBuiltInRomCheck(uint8_t kind) {
    return kind == 19 || kind == 20 || (kind >= 28 && kind <= 32);
}

bool CBody8Handler::ParsePartialLock(std::string value) {
    if (!FitsValue(value)) return false;
    StripComment(value);
    std::vector<PartialLockEntry> entries;
    std::string rest = value;
    while (!rest.empty()) {
        auto match = Search(rest, R"((0x[0-9a-f]+).([0-9a-fx]+)\{([0-9]+)[\-]*([0-9]*)\})");
        if (!match) return false;
        PartialLockEntry e;
        e.word = uint16_t(ParseNumber((*match)[1]));
        e.bit = uint16_t(ParseNumber((*match)[2]));
        e.firstPage = uint8_t(ParseNumber((*match)[3]));
        e.lastPage = uint8_t(ParseNumber(!(*match)[4].empty() ? (*match)[4] : (*match)[3]));
        if (e.lastPage < e.firstPage) return false;
        entries.push_back(e);
        rest = match->suffix;
    }
    return Store(r_.partialLock, entries);
}

bool CBody8Handler::ParseIgnore(std::string value, int selector) {
    // The option word count as the image has it: at least 32 words below chip kind 15.
    uint32_t words = OptionWordCount(r_.head);
    if (words == 0) return true;
    if (!FitsValue(value)) return false;
    StripComment(value);
    if (selector == 0) {
        if (!value.empty()) value += ',';
        if (r_.head.chipKind <= kLastKindWithBuiltInIgnore) value += kBuiltInIgnore;
    }
    CommasToSpaces(value);
    std::vector<std::string> items = SplitItems(value);
    // A lone index without its mask is refused: which bits it meant is unknown.
    if (items.size() % 2) return false;
    std::vector<IgnoreEntry> entries;
    for (size_t i = 0; i < items.size(); i += 2) {
        uint32_t index = ParseNumber(items[i]);
        if (index >= words) return false;
        entries.push_back({uint16_t(index), uint16_t(ParseNumber(items[i + 1]))});
    }
    return Store(selector == 0 ? r_.ignoreWithBuiltIn : r_.ignoreAsWritten, entries);
}

bool CBody8Handler::ParseConditionalCheck(std::string value) {
    if (!FitsValue(value)) return false;
    StripComment(value);
    if (value.empty()) return true;
    size_t comma1 = value.find(',');
    size_t comma2 = comma1 == std::string::npos ? comma1 : value.find(',', comma1 + 1);
    if (comma2 == std::string::npos) return false;
    ConditionalCheckRecord& c = r_.conditionalCheck;
    c.first = uint16_t(ParseNumber(std::string_view(value).substr(0, comma1)));
    c.second = uint16_t(ParseNumber(std::string_view(value).substr(comma1 + 1, comma2 - comma1 - 1)));
    auto match = Search(value.substr(comma2), R"(\{([0-9a-fx,]+)\})");
    if (!match) return false;
    std::string list = (*match)[1];
    CommasToSpaces(list);
    std::vector<uint8_t> bytes;
    for (const std::string& item : SplitItems(list)) bytes.push_back(uint8_t(ParseNumber(item)));
    if (!Store(c.bytes, bytes)) return false;
    std::string tail = match->suffix;
    if (!tail.empty() && tail[0] == ',') tail.erase(0, 1);
    CommasToSpaces(tail);
    std::vector<std::string> items = SplitItems(tail);
    if (items.size() % 2) return false;
    std::vector<CheckPair> pairs;
    for (size_t i = 0; i < items.size(); i += 2)
        pairs.push_back({uint16_t(ParseNumber(items[i])), uint16_t(ParseNumber(items[i + 1]))});
    return Store(c.pairs, pairs);
}

bool CBody8Handler::ParseEEData(std::string value) {
    if (!FitsValue(value)) return false;
    value = Prepared(std::move(value));
    if (value.empty()) return false;
    std::vector<std::string> items = SplitItems(value);
    EEDataRecord& e = r_.eeData;
    e.text = ItemAt(items, 0);
    e.first = uint8_t(ParseNumber(ItemAt(items, 1)));
    e.second = uint8_t(ParseNumber(ItemAt(items, 2)));
    e.third = uint16_t(ParseNumber(ItemAt(items, 3)));
    return true;
}

bool CBody8Handler::ParseProgramming(std::string value) {
    if (!FitsValue(value)) return false;
    value = Prepared(std::move(value));
    if (value.empty()) return false;
    std::vector<std::string> items = SplitItems(value);
    for (size_t i = 0; i < 3; ++i) r_.programming.bytes[i] = uint8_t(ParseNumber(ItemAt(items, i)));
    return true;
}

bool CBody8Handler::ParseTimeTable(std::string value) {
    if (!FitsValue(value)) return false;
    value = Prepared(std::move(value));
    if (value.empty()) return false;
    std::vector<std::string> items = SplitItems(value);
    for (size_t i = 0; i < items.size() && i < kTimeTableEntries; ++i)
        r_.timeTable.entries[i] = i >= 22 && i <= 25 ? detail::PackPair(items[i]) : ParseNumber(items[i]);
    return items.size() >= kTimeTableEntries;
}

bool CBody8Handler::ParsePowerOn(std::string value) {
    if (!FitsValue(value)) return false;
    r_.powerOnText = Prepared(std::move(value));
    return true;
}

bool CBody8Handler::ParseRomCheck(std::string value) {
    if (!FitsValue(value)) return false;
    r_.romCheckText = Prepared(UsesBuiltInRomCheck(r_.head.chipKind) ? std::string(kBuiltInRomCheck) : std::move(value));
    return true;
}

}  // namespace progimage
