// The OEM customisation module's settings ("brandkit.dll" beside the option editor library):
// company texts, file-name suffixes and a few flags, read once when the library loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace optmodel {

struct BrandSettings {
    int32_t isDefault = 1;
    int32_t needPinforge = 0;
    int32_t ownAboutBox = 0;
    int32_t needIcpButton = 1;
    std::string companyPrefix, companyName, webAddress, postalAddress, supportLanguage;
    std::string projectSuffix1, projectSuffix2, windowClass, xtpSuffix, dataSuffix;
    std::string cfgSuffix = "CFG", drvSuffix = "DRV", encSuffix = "ENC";
    int32_t applicationLook = 213;
    int32_t availableDevices = 0;
    void* removeMenuEntry = nullptr;
    void* aboutBoxEntry = nullptr;
};

// Fills the settings from "brandkit.dll" in `dir`; without the module the defaults with company
// prefix "QX" and name "Varnel". The module stays loaded.
BrandSettings LoadBrandSettings(const std::string& dir);

// Every "CFG" of the text (else every "cfg") becomes the chip configuration suffix, unless the
// settings are the defaults.
std::string ApplyCfgSuffix(bool isDefault, std::string_view suffix, std::string text);
inline std::string ApplyCfgSuffix(const BrandSettings& b, std::string text) {
    return ApplyCfgSuffix(b.isDefault != 0, b.cfgSuffix, std::move(text));
}

} // namespace optmodel
