/*
 * Loads the optional brand module and fits names, file suffixes and texts to the brand it
 * describes. LoadOemModule fills the shared OemBrand first, since the functions below derive their
 * results from its fields. Most of them leave the text alone while m_bOwnBrand is set;
 * ApplyBrandTextFilter does not check it, so BrandText does that before calling.
 */
#include "shellapp/oem.h"

#include <vector>

#include "platform/module.h"
#include "shellapp/idestrings.h"
#include "shellapp/program.h"

namespace shellapp {

OemBrand& Brand() {
    static OemBrand brand;
    return brand;
}

namespace {

// An empty search text would match at each position without end, hence the early return.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps over the inserted text. Without this, replacing "enc" by "encx" would find its own
        // output again and never finish.
        at += to.size();
    }
}

// Replaces the first of the spellings that occurs (all its occurrences), and only that one.
void ReplaceFirstFound(std::string& text, std::initializer_list<std::string_view> spellings, std::string_view to) {
    for (std::string_view s : spellings) {
        if (text.find(s) != std::string::npos) {
            ReplaceAll(text, s, to);
            return;
        }
    }
}

using TextOut2 = void (*)(char*, int, char*, int);
using TextOut1 = void (*)(char*, int);
using IntFn = int (*)();
using TextFn = const char* (*)();

constexpr int kTextSize = 1024;

std::string Text(TextFn fn) {
    const char* s = fn ? fn() : nullptr;
    return s ? std::string(s) : std::string();
}

// A missing entry leaves both strings as they were, so the caller must set them beforehand.
void Pair(TextOut2 fn, std::string* a, std::string* b) {
    if (!fn) return;
    std::vector<char> x(kTextSize, '\0'), y(kTextSize, '\0');
    fn(x.data(), kTextSize, y.data(), kTextSize);
    // Forces an end on text that fills the buffer; at most 1023 characters are taken.
    x.back() = y.back() = '\0';
    *a = x.data();
    *b = y.data();
}

void One(TextOut1 fn, std::string* a) {
    if (!fn) return;
    std::vector<char> x(kTextSize, '\0');
    fn(x.data(), kTextSize);
    x.back() = '\0';
    *a = x.data();
}

} // namespace

void LoadOemModule(OemBrand& brand, const std::string& programDir) {
    // The module is kept for the life of the process: the class name it gives is used throughout.
    static plat::Module module;
    plat::LoadOptions options;
    options.ownDir = programDir;
    // Only the program's own folder: a brand is never picked up from a tool folder.
    auto found = plat::FindModule("brandkit.dll", options);
    // Compares folder text exactly, so programDir must come without a trailing slash:
    // "/opt/ide/brandkit.dll" is cut to "/opt/ide".
    bool beside = found && found->substr(0, found->rfind('/')) == programDir;
    if (!beside || !module.Load("brandkit.dll", options)) {
        brand.m_strPrefix = "QX";
        brand.m_strCompany = "Varnel";
        brand.m_strCfgSuffix = "CFG";
        brand.m_strDrvSuffix = "DRV";
        brand.m_strEncSuffix = "ENC";
        // Leaves before m_bOwnBrand is cleared, so the defaults above do not turn the brand texts
        // on.
        return;
    }
    auto getCompanyName = module.Symbol<TextOut2>("GetCompanyName");
    auto getMcuInfoSuffix = module.Symbol<TextFn>("GetMCUInfoFileSuffix");
    auto getAvailableDevice = module.Symbol<IntFn>("GetAvailableDevice");
    auto getUrlAndAddr = module.Symbol<TextOut2>("GetCompanyURLAndAddr");
    auto getSupportLanguage = module.Symbol<TextOut1>("GetSupportLanguage");
    auto removeMenu = module.Symbol<int (*)(void*)>("RemoveMenuCustomer");
    auto needPinforge = module.Symbol<IntFn>("NeedPinforge");
    auto customAbout = module.Symbol<IntFn>("IsCustomerAboutDlg");
    auto showAbout = module.Symbol<void (*)(const char*)>("ShowAboutDlg");
    auto getPrjSuffix = module.Symbol<TextOut2>("GetPrjSuffix");
    auto needIcp = module.Symbol<IntFn>("NeedICPButton");
    auto appLook = module.Symbol<IntFn>("ApplicationLook");
    auto wndClass = module.Symbol<TextFn>("APPWndClassName");
    auto xtpSuffix = module.Symbol<TextFn>("GetXTPFileSuffix");
    auto dataSuffix = module.Symbol<TextFn>("GetDataFileSuffix");
    auto cfgSuffix = module.Symbol<TextFn>("GetCFGFileSuffix");
    auto drvSuffix = module.Symbol<TextFn>("GetDRVFileSuffix");
    auto ideVersion = module.Symbol<TextOut1>("GetIDEVersion");

    // With the module, every entry that is missing leaves the brand's own empty default.
    brand.m_strPrefix.clear();
    brand.m_strCompany.clear();
    Pair(getCompanyName, &brand.m_strCompany, &brand.m_strPrefix);
    if (getAvailableDevice) brand.m_nAvailableDevice = getAvailableDevice();
    Pair(getUrlAndAddr, &brand.m_strWebAddress, &brand.m_strPostalAddress);
    One(getSupportLanguage, &brand.m_strSupportLanguage);
    if (needPinforge) brand.m_bNeedPinforge = needPinforge();
    if (customAbout) brand.m_bCustomAboutDlg = customAbout();
    Pair(getPrjSuffix, &brand.m_strPrjSuffix, &brand.m_strPrjSuffix2);
    if (needIcp) brand.m_bNeedIcpButton = needIcp();
    if (appLook) brand.m_nAppLookDefault = appLook();
    // The flag records that the entry exists, even if it returned nothing, which is why
    // MainWindowClassName also checks the name for being empty.
    if (wndClass) {
        brand.m_strWndClassName = Text(wndClass);
        brand.m_bHasWndClassName = true;
    }
    brand.m_strXtpSuffix = Text(xtpSuffix);
    brand.m_strDataSuffix = Text(dataSuffix);
    brand.m_strCfgSuffix = Text(cfgSuffix);
    // Covers both a missing entry and an empty answer, as Text gives an empty string for either.
    if (brand.m_strCfgSuffix.empty()) brand.m_strCfgSuffix = "CFG";
    brand.m_strDrvSuffix = Text(drvSuffix);
    if (brand.m_strDrvSuffix.empty()) brand.m_strDrvSuffix = "DRV";
    brand.m_strEncSuffix = Text(getMcuInfoSuffix);
    if (brand.m_strEncSuffix.empty()) brand.m_strEncSuffix = "ENC";
    One(ideVersion, &brand.m_strIdeVersion);
    // Both pointers are null when the module lacks the entry, so test them before a call.
    brand.m_pfnRemoveMenuCustomer = removeMenu;
    brand.m_pfnShowAboutDlg = showAbout;
    brand.m_bOwnBrand = 0;
}

// Order matters: the longer product names go before the bare "Tapbridge" and "Varnel" they
// contain. With prefix "AB" and company "Acme", "Varnel Tapbridge by Varnel" becomes "AB-Link by
// Acme"; replacing "Varnel" first would leave "Acme AB-Link".
std::string ApplyBrandTextFilter(std::string_view in, const OemBrand& brand, std::string_view programStem) {
    std::string text(in);
    std::string link = brand.m_strPrefix + "-Link";
    for (std::string_view name : {"Varnel Tapbridge", "Varnel ICE", "QX-ICE", "Tapbridge"}) ReplaceAll(text, name, link);
    ReplaceAll(text, "QX8", brand.m_strPrefix);
    ReplaceAll(text, "Benchline", programStem);
    ReplaceAll(text, "Varnel", brand.m_strCompany);
    return text;
}

std::string BrandText(std::string_view text) {
    if (OwnBrand()) return std::string(text);
    return ApplyBrandTextFilter(text, Brand(), ProgramStem());
}

// Once "CFG" is found, any "cfg" in the same text stays as it is.
std::string LoadCfgSuffixedString(uint32_t id, const OemBrand& brand) {
    std::string text = IdeString(id);
    if (!brand.m_bOwnBrand) ReplaceFirstFound(text, {"CFG", "cfg"}, brand.m_strCfgSuffix);
    return text;
}

std::string ApplyDrvSuffix(std::string_view in, const OemBrand& brand) {
    std::string text(in);
    if (!brand.m_bOwnBrand) ReplaceFirstFound(text, {"DRV", "Drv", "drv"}, brand.m_strDrvSuffix);
    return text;
}

// With suffix "XYZ" the built-in text ends in "mcuinfo.XYZ". The match is on lower case, and a
// translated text is treated the same way.
std::string GetEncSuffixText(const OemBrand& brand) {
    std::string text = IdeString(38072);
    if (!brand.m_bOwnBrand) ReplaceAll(text, "enc", brand.m_strEncSuffix);
    return text;
}

// Without a usable name from the module, the name is built from the prefix: "AB" gives
// "AB-IDE-Frame".
std::string MainWindowClassName(const OemBrand& brand) {
    if (brand.m_bOwnBrand) return "Oakmere";
    if (brand.m_bHasWndClassName && !brand.m_strWndClassName.empty()) return brand.m_strWndClassName;
    return brand.m_strPrefix + "-IDE-Frame";
}

// Prefix "AB" gives "AB-IDE". For the own brand the name is the application title, so changing
// that text also changes the profile name.
std::string ProfileName(const OemBrand& brand) {
    return brand.m_bOwnBrand ? IdeString(IDS_APP_TITLE) : brand.m_strPrefix + "-IDE";
}

std::string RegistryCompany(const OemBrand& brand) { return brand.m_bOwnBrand ? "Varnel" : brand.m_strCompany; }

} // namespace shellapp
