#include "optmodel/brand.h"

#include "platform/module.h"
#include "platform/text.h"

namespace optmodel {

namespace {

std::string Wide(const char16_t* s) {
    if (!s) return {};
    std::u16string u;
    for (size_t i = 0; i < 259 && s[i]; ++i) u.push_back(s[i]);
    return plat::Utf16ToUtf8(u);
}

} // namespace

// The module's entries in the conventions of the suite's other callers: texts into the caller's
// buffers as UTF-8, suffixes and names as NUL-terminated UTF-16 texts that the module owns.
BrandSettings LoadBrandSettings(const std::string& dir) {
    BrandSettings b;
    static plat::Module module;  // stays loaded with the library
    plat::LoadOptions opt;
    opt.ownDir = dir;
    opt.plainNameOnly = true;
    if (!module.Load("brandkit.dll", opt)) {
        b.companyPrefix = "QX";
        b.companyName = "Varnel";
        return b;
    }
    using TwoTexts = void (*)(char*, size_t, char*, size_t);
    using OneText = void (*)(char*, size_t);
    using Number = int32_t (*)();
    using Text = const char16_t* (*)();
    auto companyName = module.Symbol<TwoTexts>("GetCompanyName");
    auto device = module.Symbol<Number>("GetAvailableDevice");
    auto urlAddr = module.Symbol<TwoTexts>("GetCompanyURLAndAddr");
    auto language = module.Symbol<OneText>("GetSupportLanguage");
    auto pinforge = module.Symbol<Number>("NeedPinforge");
    auto about = module.Symbol<Number>("IsCustomerAboutDlg");
    auto prjSuffix = module.Symbol<TwoTexts>("GetPrjSuffix");
    auto icp = module.Symbol<Number>("NeedICPButton");
    auto look = module.Symbol<Number>("ApplicationLook");
    auto wndClass = module.Symbol<Text>("APPWndClassName");
    auto xtp = module.Symbol<Text>("GetXTPFileSuffix");
    auto data = module.Symbol<Text>("GetDataFileSuffix");
    auto cfg = module.Symbol<Text>("GetCFGFileSuffix");
    auto drv = module.Symbol<Text>("GetDRVFileSuffix");
    auto enc = module.Symbol<Text>("GetMCUInfoFileSuffix");
    b.removeMenuEntry = module.Symbol<void*>("RemoveMenuCustomer");
    b.aboutBoxEntry = module.Symbol<void*>("ShowAboutDlg");
    auto two = [](TwoTexts fn, std::string* first, std::string* second) {
        char a[260] = {}, c[260] = {};
        fn(a, sizeof a, c, sizeof c);
        a[sizeof a - 1] = c[sizeof c - 1] = '\0';
        *first = a;
        *second = c;
    };
    if (companyName) two(companyName, &b.companyName, &b.companyPrefix);
    if (device) b.availableDevices = device();
    if (urlAddr) two(urlAddr, &b.webAddress, &b.postalAddress);
    if (language) {
        char a[260] = {};
        language(a, sizeof a);
        a[sizeof a - 1] = '\0';
        b.supportLanguage = a;
    }
    if (pinforge) b.needPinforge = pinforge();
    if (about) b.ownAboutBox = about();
    if (prjSuffix) two(prjSuffix, &b.projectSuffix1, &b.projectSuffix2);
    if (icp) b.needIcpButton = icp();
    if (look) b.applicationLook = look();
    if (wndClass) b.windowClass = Wide(wndClass());
    if (xtp) b.xtpSuffix = Wide(xtp());
    if (data) b.dataSuffix = Wide(data());
    // The suffixes become parts of file names: only a plain name will do.
    auto suffix = [](Text fn, const char* def) {
        std::string s = fn ? Wide(fn()) : std::string();
        return s.empty() || !plat::IsPlainModuleName(s) ? std::string(def) : s;
    };
    b.cfgSuffix = suffix(cfg, "CFG");
    b.drvSuffix = suffix(drv, "DRV");
    b.encSuffix = suffix(enc, "ENC");
    b.isDefault = 0;
    return b;
}

std::string ApplyCfgSuffix(bool isDefault, std::string_view suffix, std::string text) {
    if (isDefault) return text;
    std::string_view from = text.find("CFG") != std::string::npos ? "CFG" : "cfg";
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += suffix.size())
        text.replace(at, from.size(), suffix);
    return text;
}

} // namespace optmodel
