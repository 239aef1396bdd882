/*
 * Finds the language modules in the program folder, keeps one of them loaded and serves its texts
 * by id. LoadUiLanguageModules fills the list and picks the stored or brand language;
 * SetUiLanguage does the switch, saves the choice and passes on the code page. Index 0 means the
 * built-in texts, and modules count from 1 in list order.
 */
#include "shellapp/language.h"

#include <dirent.h>

#include <algorithm>

#include "platform/module.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace shellapp {
namespace {

using StringFn = const char* (*)(unsigned);

// The lookup points into the module's code, so it must not outlive the module; the two are changed
// together.
struct Current {
    std::unique_ptr<plat::Module> module;
    StringFn lookup = nullptr;
};
Current& Active() {
    static Current c;
    return c;
}

std::optional<std::string> ModuleName(plat::Module& m) {
    auto fn = m.Symbol<StringFn>("GetResourceString");
    if (!fn) return std::nullopt;
    const char* s = fn(IDS_LANGUAGE_NAME);
    if (!s || !*s) return std::nullopt;
    std::string name(s);
    if (name.size() > 256) name.resize(256);
    return name;
}

bool IsLanguageModuleName(const std::string& file) {
    return plat::IStartsWith(file, "qxideres") && plat::IEndsWith(file, ".so");
}

} // namespace

UiLanguages& Languages() {
    static UiLanguages langs;
    return langs;
}

// Copies the text, so the result stays valid after the module is switched or unloaded.
std::optional<std::string> LanguageModuleString(uint32_t id) {
    Current& c = Active();
    if (!c.lookup) return std::nullopt;
    const char* s = c.lookup(id);
    if (!s) return std::nullopt;
    return std::string(s);
}

// The index is a place in the list sorted by file name, so that order decides which module gets
// which code page. Index 2 takes the default, 1252.
int32_t GetUiCodePage(int index) {
    switch (index) {
    case 0: return 65001;
    case 1: return 950;
    case 3: return 936;
    default: return 1252;
    }
}

std::string LanguageCodeOf(int32_t codePage) {
    if (codePage == 950) return "TRA";
    if (codePage == 936) return "SIM";
    return "ENG";
}

// An index outside the list selects the built-in texts. When a module fails to load, false comes
// back before anything has changed, so the former language stays active.
bool SetUiLanguage(UiLanguages& langs, int index, plat::AppProfile& profile) {
    Current& c = Active();
    if (index >= 1 && index <= static_cast<int>(langs.m_lstLanguages.size())) {
        auto m = std::make_unique<plat::Module>();
        plat::LoadOptions o;
        const std::string& path = langs.m_lstLanguages[static_cast<size_t>(index - 1)].path;
        o.ownDir = path.substr(0, path.rfind('/'));
        if (!m->Load(path.substr(path.rfind('/') + 1), o)) return false;
        // Set before the move below destroys the old module. If the symbol is missing, the lookup
        // is null and the built-in texts serve.
        c.lookup = m->Symbol<StringFn>("GetResourceString");
        c.module = std::move(m);
        langs.m_nUiLanguage = index;
        profile.WriteString("Language", "file", path.c_str());
    } else {
        c.lookup = nullptr;
        c.module.reset();
        langs.m_nUiLanguage = index;
        profile.WriteString("Language", "file", "");
    }
    int32_t cp = GetUiCodePage(langs.m_nUiLanguage);
    if (langs.onCodePage) langs.onCodePage(cp);
    langs.languageCode = LanguageCodeOf(cp);
    // The program's own tables follow the module's language.
    plat::SetUiLanguage(langs.m_nUiLanguage == 0 ? plat::SystemLanguage() : plat::LanguageFromCodePage(cp));
    return true;
}

bool LoadUiLanguageModules(UiLanguages& langs, const std::string& programDir, plat::AppProfile& profile,
                           std::string_view brandLanguage) {
    bool applied = false;
    const bool oemLanguage = !brandLanguage.empty();
    std::string stored = profile.GetString("Language", "file", "");
    if (oemLanguage && stored.empty()) stored = brandLanguage;
    if (stored.empty()) applied = SetUiLanguage(langs, 0, profile);

    std::vector<std::string> files;
    if (DIR* d = opendir(programDir.c_str())) {
        while (dirent* e = readdir(d))
            if (IsLanguageModuleName(e->d_name)) files.push_back(e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());  // a stable order from one start to the next
    langs.m_lstLanguages.clear();
    plat::LoadOptions o;
    o.ownDir = programDir;
    for (const std::string& file : files) {
        plat::Module m;
        if (!m.Load(file, o)) continue;
        auto name = ModuleName(m);
        if (!name) continue;
        std::string path = programDir + "/" + file;
        // The entry must be in the list before SetUiLanguage runs, which finds the path by index.
        langs.m_lstLanguages.push_back({*name, path});
        int index = static_cast<int>(langs.m_lstLanguages.size());
        if (stored.empty()) continue;
        bool match = oemLanguage ? path.find(brandLanguage) != std::string::npos : plat::IEquals(path, stored);
        // The scan goes on after a match, so with several matches the last one that loads stays
        // active.
        if (match && SetUiLanguage(langs, index, profile)) applied = true;
    }
    // The adapter manager speaks the language found, also when the stored one is gone.
    const int32_t cp = GetUiCodePage(langs.m_nUiLanguage);
    if (langs.onCodePage) langs.onCodePage(cp);
    langs.languageCode = LanguageCodeOf(cp);
    return applied;
}

} // namespace shellapp
