#include "progimage/body.h"

#include <cstring>

#include "parse.h"
#include "platform/ini.h"
#include "progimage/cfgtext.h"

namespace progimage {

namespace detail {

uint16_t PackPair(const std::string& item) {
    std::vector<std::pair<uint32_t, uint32_t>> pair;
    ParseDottedPair(item, pair);
    return uint16_t((pair[0].first & 0xFF) << 8 | (pair[0].second & 0xFF));
}

}  // namespace detail

uint32_t LoadCode(ValueForm form) {
    switch (form) {
    case ValueForm::BodyLine: return 0x10009;
    case ValueForm::PartialLock: return 0x1000C;
    case ValueForm::IgnoreWithBuiltIn: return 0x1000D;
    case ValueForm::IgnoreAsWritten: return 0x10023;
    case ValueForm::ConditionalCheck: return 0x1000E;
    case ValueForm::EEData: return 0x1000F;
    case ValueForm::Programming: return 0x10010;
    case ValueForm::TimeTable: return 0x10011;
    case ValueForm::PowerOn: return 0x10012;
    case ValueForm::RomCheck: return 0x10013;
    case ValueForm::RcTrim: return 0x10014;
    case ValueForm::LircTrim: return 0x10015;
    case ValueForm::MircTrim: return 0x10016;
    case ValueForm::TemperatureTrim: return 0x10017;
    case ValueForm::LdoTrim: return 0x1001C;
    }
    return 0;
}

bool CBody8Handler::ParseBodyLine(std::string value) {
    if (!detail::FitsValue(value)) return false;
    StripComment(value);
    CommasToSpaces(value);
    if (value.empty()) return false;
    std::vector<std::string> items = SplitItems(value);
    // The name and the text must fit their fields: a longer one refuses the line before anything
    // is stored.
    if (!items.empty() && items[0].size() >= kNameChars) return false;
    BodyHead& h = r_.head;
    for (size_t pos = 0; pos < items.size() && pos < 32; ++pos) {
        const std::string& item = items[pos];
        uint32_t n = ParseNumber(item);
        switch (pos) {
        case 0:
            h.name.fill(0);
            for (size_t i = 0; i < item.size(); ++i) h.name[i] = char16_t(uint8_t(item[i]));
            break;
        case 1: h.field1 = uint16_t(n & 0xFF); break;
        case 2: h.productId = n; break;
        case 3: h.optionId = n; break;
        case 4: h.romAddress = n; break;
        case 5: h.romWords = n; break;
        case 6: h.optionAddress = n; break;
        case 7: h.optionWords = n; break;
        case 8: h.eepromAddress = n; break;
        case 9: {
            std::string head, tail;
            std::string blank = SplitBraced(item, head, tail);
            h.eepromSize = ParseNumber(head);
            h.eepromBlank = item.find('{') == std::string::npos ? 0xFF : uint8_t(ParseNumber(blank));
            break;
        }
        case 10: h.extraAddress = n; break;
        case 11: h.extraSize = n; break;
        case 12: case 13: case 14: case 15: h.fields12to15[pos - 12] = n; break;
        case 16: h.field16 = n != 0; break;
        case 17: h.field17 = n != 0; break;
        case 18: h.field18 = (n & 0xFF) != 0; break;
        case 19: h.eeDataKey = uint8_t(n); break;
        case 20: h.chipKind = uint8_t(n); break;
        case 21: h.powerOnKey = uint8_t(n); break;
        case 22: h.timeTableKey = uint8_t(n); break;
        case 23: h.field23 = uint8_t(n); break;
        case 24: h.field24 = uint8_t(n); break;
        case 25: case 26: case 27: h.fields25to27[pos - 25] = n != 0; break;
        case 28: h.features = uint8_t(n); break;
        case 29: h.field29 = uint16_t(n); break;
        case 30: h.field30 = uint8_t(n); break;
        case 31: h.bodyText = item; break;
        }
    }
    return items.size() >= 32;
}

bool CBody8Handler::ReadBodyFirmwareVersions(const std::string& path, std::string_view bodyName) {
    std::string value = plat::ini::GetString(path, "CustomizeFirmwareVersion", bodyName);
    if (value.empty() || !detail::FitsValue(value)) return true;
    StripComment(value);
    CommasToSpaces(value);
    std::vector<std::string> items = SplitItems(value);
    for (size_t i = 0; i < items.size() && i < 3; ++i) r_.firmwareVersions[i] = uint16_t(ParseNumber(items[i]));
    return true;
}

bool CBody8Handler::ReadProgrammerFirmwareVersions(const std::string& path) {
    static const char* const kModels[] = {"InkpressPro2", "Gangpress00-8", "TapbridgePro2"};
    plat::IniFile ini;
    if (!ini.Load(path)) return true;
    for (size_t i = 0; i < 3; ++i) {
        std::optional<std::string> value = ini.Find("CustomizeFirmwareVersion", kModels[i]);
        if (!value) continue;
        std::string text = ini.GetString("CustomizeFirmwareVersion", kModels[i]);
        if (text.size() > kMaxValueText) text.resize(kMaxValueText);
        r_.firmwareVersions[3 + i] = uint16_t(ParseNumber(text));
    }
    return true;
}

void CBody8Handler::ReleaseBodyRecord(BodyRecord& record) { record = BodyRecord{}; }

}  // namespace progimage
