#include "progimage/body.h"

#include <cstring>

#include "drvbody/bodyline.h"
#include "parse.h"
#include "platform/ini.h"
#include "progimage/cfgtext.h"

namespace progimage {

using drvbody::BodyField;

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
    // Blanks go first and commas become the separators, so a run of commas is one separator and
    // the items are counted as the configuration tools wrote them.
    StripComment(value);
    CommasToSpaces(value);
    const std::vector<std::string> items = SplitItems(value);
    if (items.empty()) return false;
    // The name must fit its field: a longer one refuses the line before anything is stored.
    if (items[0].size() >= kNameChars) return false;
    static const std::string kNone;
    auto text = [&](BodyField f) -> const std::string& {
        size_t i = size_t(f) - 1;
        return i < items.size() ? items[i] : kNone;
    };
    auto n = [&](BodyField f) { return ParseNumber(text(f)); };
    BodyHead& h = r_.head;
    h.name.fill(0);
    for (size_t i = 0; i < items[0].size(); ++i) h.name[i] = char16_t(uint8_t(items[0][i]));
    h.type = uint16_t(n(BodyField::Type) & 0xFF);
    h.productId = n(BodyField::IdWord1);
    h.optionId = n(BodyField::IdWord2);
    h.romAddress = n(BodyField::RomAddress);
    h.romWords = n(BodyField::RomWords);
    h.optionAddress = n(BodyField::OptionAddress);
    h.optionWords = n(BodyField::OptionWords);
    h.eepromAddress = n(BodyField::EepromAddress);
    std::string sizeText, rest;
    const std::string blank = SplitBraced(text(BodyField::EepromSize), sizeText, rest);
    h.eepromSize = ParseNumber(sizeText);
    h.eepromBlank = text(BodyField::EepromSize).find('{') == std::string::npos ? 0xFF : uint8_t(ParseNumber(blank));
    h.extraAddress = n(BodyField::ExtraAddress);
    h.extraSize = n(BodyField::ExtraSize);
    for (size_t i = 0; i < h.protection.size(); ++i)
        h.protection[i] = n(static_cast<BodyField>(int(BodyField::ProgramProtectOffset) + int(i)));
    h.partialLockFlag = n(BodyField::PartialLock) != 0;
    h.resetEntry = n(BodyField::ResetEntry) != 0;
    h.matchPatternFlag = (n(BodyField::MatchPattern) & 0xFF) != 0;
    h.eeDataKey = uint8_t(n(BodyField::EeDataKey));
    h.chipKind = uint8_t(n(BodyField::ProgrammingIndex));
    h.powerOnKey = uint8_t(n(BodyField::PowerOnKey));
    h.timeTableKey = uint8_t(n(BodyField::TimeTableKey));
    h.romWidth = uint8_t(n(BodyField::RomWidth));
    h.word25 = uint8_t(n(BodyField::Word25));
    h.lineFlags[0] = n(BodyField::Word26) != 0;
    h.lineFlags[1] = n(BodyField::Word27) != 0;
    h.lineFlags[2] = n(BodyField::PropertyFlags28) != 0;
    h.features = uint8_t(n(BodyField::PowerFlags));
    h.deviceCode = uint16_t(n(BodyField::DeviceCode));
    h.propertyFlags = uint8_t(n(BodyField::PropertyFlags));
    h.bodyText = text(BodyField::Text);
    return items.size() >= size_t(drvbody::kBodyFields);
}

bool CBody8Handler::ReadBodyFirmwareVersions(const std::string& path, std::string_view bodyName) {
    std::string value = plat::ini::GetString(path, "CustomizeFirmwareVersion", bodyName);
    if (value.empty()) return true;
    // Read as a profile string of the value's width: a longer one is cut, not passed over.
    if (value.size() > kMaxValueText) value.resize(kMaxValueText);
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
