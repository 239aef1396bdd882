#include "burnstation/sipinfo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "records/cfgcodec.h"

namespace burnstation {

namespace {

// The driver's numbers: hexadecimal when the text holds "0X" or "H", blanks removed first.
uint32_t Number(const std::string& text) {
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t') t += c;
    t = plat::ToUpperAscii(t);
    const bool hex = t.find("0X") != std::string::npos || t.find('H') != std::string::npos;
    return uint32_t(std::strtoul(t.c_str(), nullptr, hex ? 16 : 10));
}

std::vector<std::string> Items(const std::string& text, bool dropBlanks) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        if (c == ',') {
            out.push_back(dropBlanks ? item : plat::Trim(item));
            item.clear();
        } else if (!dropBlanks || (c != ' ' && c != '\t')) {
            item += c;
        }
    }
    out.push_back(dropBlanks ? item : plat::Trim(item));
    return out;
}

}  // namespace

int ReadSipSettings(const plat::IniFile& driver, const std::string& master, SipSettings* out) {
    SipSettings s;
    const std::string setting = driver.GetString("Sip Setting", master);
    if (plat::Trim(setting).empty()) return 0;
    // Blanks around the items go; a file name keeps its own.
    const std::vector<std::string> items = Items(setting, false);
    s.slaveName = items[0];
    s.ask = items.size() > 1 && Number(items[1]) != 0;
    if (!s.ask) {
        if (items.size() < 3 || items[2].empty()) return -1;
        s.slaveFile = items[2];
    }
    const std::vector<std::string> configs = Items(driver.GetString("SlaveICPinConfig", s.slaveName), false);
    if (configs[0].empty()) return -1;
    const uint32_t n = Number(configs[0]);
    for (uint32_t i = 1; i <= n; ++i) {
        if (i >= configs.size()) return -1;
        const std::string text =
            driver.GetString("SlaveIC PinConfigTable", "config" + std::to_string(Number(configs[i])));
        if (text.empty()) return -1;
        const std::vector<std::string> parts = Items(text.substr(0, 2000), false);
        s.pinConfigs.push_back(parts.size() > 1 ? parts[1] : std::string());
    }
    s.operationCode = Number(Items(driver.GetString("Operation", s.slaveName), false)[0]);
    *out = std::move(s);
    return 1;
}

bool PlaceSlavePackage(const plat::IniFile& common, size_t index, std::vector<uint8_t>* image) {
    const std::vector<std::string> pack = Items(common.GetString("SIP_COMMON", "Pack"), false);
    const std::vector<std::string> place = Items(common.GetString("SIP_COMMON", "ASIC_PACK_OFFSET"), false);
    if (index >= pack.size() || pack[index].empty() || place.size() < 2) return false;
    const uint32_t value = Number(pack[index]);
    const size_t offset = Number(place[0]), length = std::min<size_t>(Number(place[1]), 4);
    // The field must lie before the sum that closes the image.
    if (image->size() < 2 || offset > image->size() - 2 || length > image->size() - 2 - offset) return false;
    for (size_t i = 0; i < length; ++i) (*image)[offset + i] = uint8_t(value >> (8 * i));
    uint16_t sum = 0;
    for (size_t i = 0; i + 2 < image->size(); ++i) sum = uint16_t(sum + (*image)[i]);
    sum = uint16_t(-sum);
    (*image)[image->size() - 2] = uint8_t(sum);
    (*image)[image->size() - 1] = uint8_t(sum >> 8);
    return true;
}

CSipInfo::CSipInfo(CProgrammerApp& app) : app_(app) {}

std::string CSipInfo::CommonPath() const { return app_.MakeTempIniPath("~SIP_COM"); }

std::string CSipInfo::DriverPath() const {
    const std::optional<std::string> folder = plat::FindNoCase(app_.programFolder(), "SIP");
    const std::optional<std::string> driver = folder ? plat::FindNoCase(*folder, "SIP.drv") : std::nullopt;
    return driver ? *driver : std::string();
}

void CSipInfo::Clear() {
    deviceImage.clear();
    rcData.clear();
    areaData.clear();
    downloadImage.clear();
    autoCommand.clear();
    packageNames.clear();
}

void CSipInfo::ClearSlave() { plat::ini::WriteString(CommonPath(), "SIP_COMMON", "SLAVE", "0"); }

int CSipInfo::LoadSlaveSettings(const std::string& master, uint32_t* operationCode, std::string* slaveName,
                                bool* ask, std::string* slaveFile) {
    CProgrammerApp::DeleteFileIfPresent(CommonPath());
    ClearSlave();
    // The driver is decoded in memory: no plain copy of it is left on the disk.
    const std::string path = DriverPath();
    const std::optional<std::string> bytes = path.empty() ? std::nullopt : plat::ReadFileBytes(path);
    std::string plain;
    if (!bytes || chipdata::DecodeCfgBytes(*bytes, &plain) != chipdata::CFG_OK) return -1;
    plat::IniFile driver;
    driver.Parse(plain);
    SipSettings s;
    const int r = ReadSipSettings(driver, master, &s);
    if (r != 1) return r;
    *slaveName = s.slaveName;
    *ask = s.ask;
    if (s.ask) {
        HookedMessageBox(app_, app_.TranslateText("Open File for Slave IC"), app_.TranslateText("Warning"), plat::MB_OK);
        const std::string chosen = chooseSlaveFile ? chooseSlaveFile() : std::string();
        if (chosen.empty()) return 2;
        *slaveFile = chosen;
    } else {
        // Only a file of the SIP folder: a name with folders in it cannot point elsewhere.
        *slaveFile = plat::JoinPath(plat::DirOf(path), plat::FileNameOf(s.slaveFile));
    }
    pinConfigs = std::move(s.pinConfigs);
    *operationCode = s.operationCode;
    plat::ini::WriteString(CommonPath(), "SIP_COMMON", "SLAVE", "1");
    return 1;
}

bool CSipInfo::LoadSlavePackage(const std::string& package) {
    for (size_t i = 0; i < packageNames.size(); ++i) {
        if (!plat::IEquals(packageNames[i], package)) continue;
        plat::IniFile common;
        common.Load(CommonPath());
        if (PlaceSlavePackage(common, i, &deviceImage)) return true;
        break;  // the builder gave no value for it, or one that does not fit the image
    }
    app_.ShowMessage(app_.TranslateText("Package not defined for Slave IC!"), app_.mainWindow, "Error", false);
    return false;
}

}  // namespace burnstation
