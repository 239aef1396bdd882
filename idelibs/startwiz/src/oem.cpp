/*
 * Keeps the wizard's single branding record and derives the brand-dependent file, folder and
 * suffix names from it. LoadWizardOem resets that shared record and fills it from a branding
 * module when one lies in the given folder; the name functions read it through Oem(), so the
 * record has to be loaded before they can give branded names. The other functions search folder
 * lists taken from environment variables, ask a helper module for the data folder and check a chip
 * against the voice template list.
 */
#include "startwiz/oem.h"

#include <cstdlib>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "startwiz/wizstrings.h"

namespace startwiz {

namespace {

using TextOut2 = void (*)(char*, int, char*, int);
using IntFn = int (*)();
using TextFn = const char* (*)();
constexpr int kTextSize = 260;

std::string Text(TextFn fn) {
    const char* s = fn ? fn() : nullptr;
    return s ? s : "";
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again: with "CFG" turned into "XCFG" each occurrence is changed once. The
// pattern must not be empty.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The first folder of the list that holds the file (names found without regard to case).
std::string FindAlong(const char* variable, std::string_view name, bool program) {
    const char* list = std::getenv(variable);
    for (const std::string& dir : plat::SplitPathList(list ? list : "")) {
        auto found = program ? plat::FindProgramNoCase(dir, name) : plat::FindNoCase(dir, name);
        if (found) return *found;
    }
    return {};
}

} // namespace

// Starts as the folder of the running executable. The reference is writable, so a caller can
// redirect the later lookups that pass this folder as ownDir.
std::string& WizardToolFolder() {
    static std::string folder = plat::SelfExeDir();
    return folder;
}

std::string WizardAppDataDir() {
    plat::Module common;
    plat::LoadOptions options;
    options.ownDir = WizardToolFolder();
    if (!common.Load("QXCommon.dll", options)) return {};
    auto get = common.Symbol<int (*)(char*, int)>("GetAppDataPath_IDE");
    if (!get) return {};
    std::vector<char> buffer(260, '\0');
    get(buffer.data(), 0);
    // The forced final zero keeps the text terminated even if the module fills the whole buffer.
    buffer.back() = '\0';
    return buffer.data();
}

WizardOem& Oem() {
    static WizardOem oem;
    return oem;
}

void LoadWizardOem(const std::string& folder) {
    WizardOem& oem = Oem();
    // Starting from a fresh record means that a later call for a folder without a module falls
    // back to the default brand instead of keeping the previous one.
    oem = WizardOem{};
    static plat::Module module;
    plat::LoadOptions options;
    options.ownDir = folder;
    auto found = plat::FindModule("brandkit.dll", options);
    // The lookup may find the module in another place, and such a hit is refused. The folders are
    // compared as text, so another spelling of the same folder counts as a different one.
    if (!found || plat::DirOf(*found) != folder || !module.Load("brandkit.dll", options)) return;
    oem.prefix.clear();
    oem.company.clear();
    if (auto names = module.Symbol<TextOut2>("GetCompanyName")) {
        std::vector<char> company(kTextSize, '\0'), prefix(kTextSize, '\0');
        names(company.data(), kTextSize, prefix.data(), kTextSize);
        company.back() = prefix.back() = '\0';
        oem.company = company.data();
        oem.prefix = prefix.data();
    }
    if (auto need = module.Symbol<IntFn>("NeedPinforge")) oem.needPinforge = need();
    // Text() turns a missing function and a null result into an empty string, so the one emptiness
    // test covers both of these and a truly empty suffix.
    oem.cfgSuffix = Text(module.Symbol<TextFn>("GetCFGFileSuffix"));
    if (oem.cfgSuffix.empty()) oem.cfgSuffix = "CFG";
    oem.drvSuffix = Text(module.Symbol<TextFn>("GetDRVFileSuffix"));
    if (oem.drvSuffix.empty()) oem.drvSuffix = "DRV";
    oem.encSuffix = Text(module.Symbol<TextFn>("GetMCUInfoFileSuffix"));
    if (oem.encSuffix.empty()) oem.encSuffix = "ENC";
    oem.defaultBrand = false;
}

// The three name functions share nameBuffer, so the returned reference shows the latest name asked
// for; copy it before calling another of them. With the prefix "AB" this one gives "/ABIDE.xml".
const std::string& GetToolchainSettingsFileName() {
    WizardOem& oem = Oem();
    oem.nameBuffer = oem.defaultBrand ? "/QXIDE.xml" : plat::StrPrintf("/%sIDE.xml", oem.prefix.c_str());
    return oem.nameBuffer;
}

const std::string& GetIdeSettingsFileName() {
    WizardOem& oem = Oem();
    // The IDE's own settings file, letter for letter: the wizard's settings live in it.
    oem.nameBuffer = oem.defaultBrand ? "Benchline.INI" : plat::StrPrintf("%s-IDE.INI", oem.prefix.c_str());
    return oem.nameBuffer;
}

const std::string& GetProjectTemplateFolderName() {
    WizardOem& oem = Oem();
    oem.nameBuffer = oem.defaultBrand ? "/QXK_Project" : plat::StrPrintf("/%s_Project", oem.prefix.c_str());
    return oem.nameBuffer;
}

// Only one spelling is exchanged per text. With the suffix "DAT", "b.cfg" becomes "b.DAT", but
// "A.CFG b.cfg" becomes "A.DAT b.cfg" because the upper-case form takes precedence.
std::string ApplyCfgSuffix(std::string text) {
    if (Oem().defaultBrand) return text;
    if (text.find("CFG") != std::string::npos)
        ReplaceAll(text, "CFG", Oem().cfgSuffix);
    else
        ReplaceAll(text, "cfg", Oem().cfgSuffix);
    return text;
}

std::string LoadCfgSuffixedString(uint32_t id) { return ApplyCfgSuffix(WizardString(id)); }

bool IsVoiceTemplateChip(std::string_view chip) {
    std::string ini = FindAlong("QXVOCBIN", "QX-VOICETEM.INI", false);
    if (ini.empty() || FindAlong("QXVOCBIN", "Tmplpick.exe", true).empty()) return false;
    plat::IniFile file;
    file.Load(ini);
    // Keys run MCU0, MCU1 and so on, and the first empty one ends the list, so entries behind a
    // gap in the numbering are not seen.
    for (int i = 0;; ++i) {
        std::string value = file.GetString("TEMPLATE_INI", plat::StrPrintf("MCU%d", i), "");
        if (value.empty()) return false;
        if (value == chip) return true;
    }
}

} // namespace startwiz
