#include "files.h"

#include "platform/ini.h"
#include "platform/paths.h"

namespace targetflash {

namespace {
std::string g_folder;
std::string g_section = "En";
std::string g_langFile;
} // namespace

void SetUpFiles(const std::string& programFolder, plat::LangId language) {
    g_folder = programFolder;
    g_langFile = plat::JoinPath(programFolder, "targetflash.lang");
    g_section = language == 1028 ? "Tran" : language == 2052 ? "Simp" : "En";
}

const std::string& ProgramFolder() { return g_folder; }
const std::string& LanguageSection() { return g_section; }
std::string SettingsFilePath() { return plat::JoinPath(g_folder, "targetflashConfin.ini"); }

std::string Text(std::string_view key) { return plat::ini::GetString(g_langFile, g_section, key, key, 2048); }

std::string TextWith(std::string_view key, std::string_view arg) {
    std::string text = Text(key);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

} // namespace targetflash
