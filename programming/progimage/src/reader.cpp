// The master reader of one body's configuration and its pin configuration tables.
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "parse.h"
#include "platform/ini.h"
#include "progimage/access.h"
#include "progimage/body.h"
#include "progimage/cfgtext.h"

namespace progimage {

namespace {

const char kStandardIcpRow[] =
    "1,ICP(Pinmate12B),0x00000101,60000,0xFF00,29,0xFE00,27,41,39,41,43,45,37,35,33,,,,,42,40,0xFD00,31";
const char kIcpRowA[] = "1,ICP,0x00000102,60000,0xFF00,12,0xFE00,23,13,20,13,15,17,16,14,21,,,,,,,0xFD00,22";
const char kIcpRowB[] = "1,ICP,0x00000102,60000,0xFF00,12,0xFE00,23,20,20,13,15,17,16,14,21,,,,,,,0xFD00,22";

// Removes every work file a read made when it goes, on every path out.
struct WorkFiles {
    std::vector<std::string> paths;
    ~WorkFiles() {
        for (const std::string& p : paths) {
            std::error_code ec;
            std::filesystem::remove(p, ec);
        }
    }
};

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The first three tokens of a row (the second is the name, the third the code).
bool FillRow(PinConfigEntry& row, std::string text) {
    StripComment(text);
    row.line = text.substr(0, kMaxValueText);
    CommasToSpaces(text);
    std::vector<std::string> items = SplitItems(text);
    if (items.empty()) return false;
    if (items.size() > 1) row.name = items[1].substr(0, kMaxValueText);
    if (items.size() > 2) row.code = int32_t(ParseNumber(items[2]));
    return true;
}

}  // namespace

std::string CBody8Handler::Read(const std::string& file, const std::string& section, const std::string& key,
                                size_t chars) {
    plat::IniFile ini;
    ini.Load(file);
    return ini.GetString(section, key, "", chars);
}

bool CBody8Handler::ReadConfigIdList(std::vector<int32_t>& list, std::string value) {
    StripComment(value);
    CommasToSpaces(value);
    std::vector<std::string> items = SplitItems(value);
    if (items.empty()) return true;
    uint32_t declared = ParseNumber(items[0]);
    for (size_t i = 1; i < items.size(); ++i) list.push_back(int32_t(ParseNumber(items[i])));
    return list.size() == declared;
}

bool CBody8Handler::ReadRows(const std::string& file, const std::vector<int32_t>& ids, const std::string& section,
                             PinTable& table, bool ldo, const char* lastRow) {
    plat::IniFile ini;
    ini.Load(file);
    table.count = int32_t(ids.size() + (lastRow ? 1 : 0));
    if (table.count == 0) return true;
    table.rows = std::make_unique<PinConfigEntry[]>(size_t(table.count));
    bool complete = true;
    for (int32_t i = 0; i < table.count; ++i) {
        PinConfigEntry& row = table.rows[size_t(i)];
        std::string text = lastRow && i == table.count - 1
                               ? std::string(lastRow)
                               : ini.GetString(section, "config" + std::to_string(ids[size_t(i)]), "", 1000);
        if (!FillRow(row, text)) {
            complete = false;
            continue;
        }
        std::string prefix;
        if (ldo && PinNamePrefix(row.name, prefix)) {
            std::string dp = ini.GetString("DPToAN", prefix, "", 1000);
            StripComment(dp);
            row.dpToAn = dp;
        }
        char key[16];
        std::snprintf(key, sizeof key, "0x%08x", uint32_t(row.code));
        std::string dip = ini.GetString("ConvertToDIP", key, "", 1000);
        if (!dip.empty()) {
            StripComment(dip);
            row.dip = dip;
            row.hasDip = 1;
        }
    }
    return complete;
}

bool CBody8Handler::ReadPinTable(const std::string& file, std::vector<int32_t> ids, const std::string& section,
                                 PinTable& table) {
    if (ids.empty()) {
        table.count = 0;
        return true;
    }
    return ReadRows(file, ids, section, table, false, nullptr);
}

int CBody8Handler::CountConnectorEntries(const PinTable& pins, std::vector<int32_t>& ids, bool& needIcp,
                                         bool& standardFound) {
    bool removed = false;
    for (int32_t i = pins.count - 1; i >= 0; --i) {
        const PinConfigEntry& row = pins[size_t(i)];
        if (EqualNoCase(row.name, "ICP(Pinmate12E)")) continue;
        if (EqualNoCase(row.name, "ICP(Pinmate12B)") && EqualNoCase(row.line, kStandardIcpRow)) standardFound = true;
        if (row.name.find("ICP") != std::string::npos && size_t(i) < ids.size()) {
            ids.erase(ids.begin() + i);
            removed = true;
        }
    }
    if (!removed) return int(ids.size());
    needIcp = true;
    return int(ids.size()) + 1;
}

bool CBody8Handler::ReadConnectorTable(const std::string& file, std::vector<int32_t> ids, const std::string& section,
                                       PinTable& connectors, const PinTable& pins) {
    bool needIcp = false, standardFound = false;
    if (CountConnectorEntries(pins, ids, needIcp, standardFound) == 0) return true;
    return ReadRows(file, ids, section, connectors, false,
                    needIcp ? (standardFound ? kIcpRowA : kIcpRowB) : nullptr);
}

bool CBody8Handler::BuildDefaultIcpTable(PinTable& table) {
    table.count = 1;
    table.rows = std::make_unique<PinConfigEntry[]>(1);
    FillRow(table.rows[0], kIcpRowB);
    return true;
}

bool CBody8Handler::PinNamePrefix(const std::string& name, std::string& prefix) {
    if (name.size() >= 3 && strncasecmp(name.c_str(), "ICP", 3) == 0) {
        prefix = "ICP";
        return true;
    }
    std::optional<detail::Match> m = detail::Search(name, "([a-z]+)");
    if (!m) return false;
    prefix = (*m)[1];
    return true;
}

bool CBody8Handler::ReadLdoPinTable(const std::string& file, std::vector<int32_t> ids) {
    if (ids.empty()) {
        r_.ldoPinTable.count = 0;
        return true;
    }
    return ReadRows(file, ids, "LDOPinConfigTable", r_.ldoPinTable, true, nullptr);
}

void CBody8Handler::ReadIspData(const std::string& file) {
    std::string value = Read(file, "ISPData", BodyName());
    if (value.empty()) return;
    std::vector<std::string> items = SplitItems(value);
    if (items.empty()) return;
    r_.ispData.size = ((ParseNumber(items[0]) & 0xFF) + 1) * 1024;
    if (items.size() > 1) r_.ispData.name = items[1].substr(0, 49);
}

bool CBody8Handler::ReadSipSetting() {
    if ((r_.head.optionId >> 14) != 3) return true;
    std::string sip;
    if (!DecodeSipDriver(sip)) return false;
    WorkFiles made{{sip}};
    std::string value = Read(sip, "Sip Setting", BodyName(), 260);
    if (value.empty()) return true;
    SlaveIcRecord& s = r_.slave;
    s.present = 1;
    StripComment(value);
    CommasToSpaces(value);
    std::vector<std::string> items = SplitItems(value);
    s.name.fill(0);
    if (!items.empty())
        for (size_t i = 0; i < items[0].size() && i < 15; ++i) s.name[i] = char16_t(uint8_t(items[0][i]));
    s.flag = items.size() > 1 && ParseNumber(items[1]) != 0;
    s.file.clear();
    if (items.size() > 2) FindOtherFile(items[2], s.file);
    return true;
}

bool CBody8Handler::ReadSlaveIcPins() {
    SlaveIcRecord& s = r_.slave;
    if (!s.present) return true;
    std::string sip;
    if (!DecodeSipDriver(sip)) return false;
    WorkFiles made{{sip}};
    std::string slaveName;
    for (char16_t c : s.name) {
        if (!c) break;
        slaveName.push_back(char(c));
    }
    std::vector<int32_t> ids;
    if (!ReadConfigIdList(ids, Read(sip, "SlaveICPinConfig", slaveName))) return false;
    s.operation = uint8_t(ParseNumber(Read(sip, "Operation", slaveName)));
    s.pinTable = PinTable{};
    return ReadPinTable(sip, ids, "SlaveIC PinConfigTable", s.pinTable) &&
           ReadConnectorTable(sip, ids, "SlaveIC PinConfigTable", s.connectorTable, s.pinTable) &&
           BuildDefaultIcpTable(s.defaultIcpTable);
}

uint32_t CBody8Handler::ReadConfiguration(int32_t index, uint16_t productId, uint16_t optionId,
                                          const std::string& name) {
    if (plainConfiguration_) return ReadDecodedConfiguration(configurationPath_, index, productId, optionId, name);
    WorkFiles made;
    std::string plain;
    if (uint32_t code = DecodeToTemp(configurationPath_, plain)) return code;
    made.paths.push_back(plain);
    return ReadSections(plain, index, productId, optionId, name, made.paths);
}

uint32_t CBody8Handler::ReadDecodedConfiguration(const std::string& plainPath, int32_t index, uint16_t productId,
                                                 uint16_t optionId, const std::string& name) {
    WorkFiles made;
    return ReadSections(plainPath, index, productId, optionId, name, made.paths);
}

uint32_t CBody8Handler::ReadSections(const std::string& plain, int32_t index, uint16_t productId, uint16_t optionId,
                                     const std::string& name, std::vector<std::string>& madeFiles) {
    plat::IniFile ini;
    ini.Load(plain);
    auto get = [&](const std::string& section, const std::string& key) { return ini.GetString(section, key, "", 1000); };
    std::string line = get("Body", "body" + std::to_string(index));
    if (line.empty()) return kNoBodyKey;
    if (!ParseBodyLine(line)) return LoadCode(ValueForm::BodyLine);
    BodyHead& h = r_.head;
    if ((productId || optionId) && (productId != h.productId || optionId != h.optionId)) return kIdsDiffer;
    std::string body = BodyName();
    if (!name.empty() && !EqualNoCase(name, body)) return kNameDiffers;
    ReadBodyFirmwareVersions(plain, body);
    ReadProgrammerFirmwareVersions(plain);
    if (!ParsePartialLock(get("PARTIALLOCK", body))) return LoadCode(ValueForm::PartialLock);
    std::string ignore = get("Ignore", body);
    if (!ParseIgnore(ignore, 0)) return LoadCode(ValueForm::IgnoreWithBuiltIn);
    if (!ParseIgnore(ignore, 1)) return LoadCode(ValueForm::IgnoreAsWritten);
    if (!ParseConditionalCheck(get("ConditionalCheck", body))) return LoadCode(ValueForm::ConditionalCheck);
    if (!ParseEEData(get("EEData", std::to_string(h.eeDataKey ? h.eeDataKey : 1)))) return LoadCode(ValueForm::EEData);
    if (!ParseProgramming(get("Programming", std::to_string(h.chipKind)))) return LoadCode(ValueForm::Programming);
    if (!ParseTimeTable(get("TimeTable", std::to_string(h.timeTableKey)))) return LoadCode(ValueForm::TimeTable);
    if (!ParsePowerOn(get("PowerOn", std::to_string(h.powerOnKey)))) return LoadCode(ValueForm::PowerOn);
    if (!ParseRomCheck(get("CheckRom", "RomTable"))) return LoadCode(ValueForm::RomCheck);
    std::string rc = get("TRIM_RC", body), rcHigh = get("Trim_RC_High", body), lirc = get("Trim_LIRC", body);
    std::string mirc = get("Trim_MIRC", body), temperature = get("Trim_Temperature", body), ldo = get("Trim_LDO", body);
    if (!ParseRcTrim(rc, rcHigh)) return LoadCode(ValueForm::RcTrim);
    if (!ParseLircTrim(lirc, {})) return LoadCode(ValueForm::LircTrim);
    if (!ParseMircTrim(mirc, {})) return LoadCode(ValueForm::MircTrim);
    if (!ParseTemperatureTrim(temperature)) return LoadCode(ValueForm::TemperatureTrim);
    bool hasLdo = h.features & 0x10;
    if (hasLdo && !ParseLdoTrim(ldo)) return LoadCode(ValueForm::LdoTrim);

    std::string pins = plain;
    if ((h.productId & 0xFFFF) == 236) {
        std::string rf;
        if (!FindDriverFile("RF", rf)) return kNoRfDriver;
        madeFiles.push_back(rf);
        pins = rf;
    }
    if (h.extraAddress == 0xF0000000) {
        std::string voice;
        if (!FindDriverFile("VOICE", voice)) return kNoVoiceDriver;
        madeFiles.push_back(voice);
        pins = voice;
    }
    idList_.clear();
    if (!ReadConfigIdList(idList_, Read(pins, "BodyPinConfig", body))) return 0x10018;
    if (!ReadPinTable(pins, idList_, "PinConfigTable", r_.pinTable)) return 0x10019;
    if (!ReadConnectorTable(pins, idList_, "PinConfigTable", r_.connectorTable, r_.pinTable)) return 0x10025;
    if (!BuildDefaultIcpTable(r_.defaultIcpTable)) return 0x10026;
    if (hasLdo) {
        idList_.clear();
        if (!ReadConfigIdList(idList_, get("LDOBodyPinConfig", body))) return 0x10028;
        if (!ReadLdoPinTable(plain, idList_)) return 0x10027;
    }
    ReadIspData(plain);
    if (!ReadSipSetting()) return 0x1001A;
    if (!ReadSlaveIcPins()) return 0x1001B;
    return 0;
}

}  // namespace progimage
