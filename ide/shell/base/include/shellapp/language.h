// UI language modules: "qxideres*.dll" beside the program, each carrying the IDE's texts in one
// language. A module exports
//   const char* GetResourceString(unsigned id)   // UTF-8 text of a string id, null when none
// and names itself by string 39447. Index 0 is the program's own texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"

namespace shellapp {

// The string by which a module names its language.
inline constexpr uint32_t IDS_LANGUAGE_NAME = 39447;

struct UiLanguages {
    struct Entry {
        std::string name;
        std::string path;
    };
    std::vector<Entry> m_lstLanguages;
    int m_nUiLanguage = 0;
    std::string languageCode = "ENG";  // section of the tool-parameter texts
    // Told the code page of every language chosen (the adapter's library speaks it too).
    std::function<void(int32_t codePage)> onCodePage;
};
UiLanguages& Languages();

// The text of the current language module for an id; nullopt when it has none (or index 0).
std::optional<std::string> LanguageModuleString(uint32_t id);

// Lists the modules in programDir and applies the stored choice ("Language"/"file" of the
// profile), else the brand's language (the part of a module's path that names it; empty for
// none); true when a language was applied.
bool LoadUiLanguageModules(UiLanguages& langs, const std::string& programDir, plat::AppProfile& profile,
                           std::string_view brandLanguage = {});
// Chooses index (0 the program's own texts); false when the module does not load.
bool SetUiLanguage(UiLanguages& langs, int index, plat::AppProfile& profile);

// Index 0 the system's code page (UTF-8 here, 65001), 1 950, 3 936, any other 1252.
int32_t GetUiCodePage(int index);
std::string LanguageCodeOf(int32_t codePage);

} // namespace shellapp
