// The program folder of targetflash and the files in it: the language file with its section
// chosen once by the system's language, the text lookup by key, and the settings file.
#pragma once

#include <string>
#include <string_view>

#include "platform/strings.h"

namespace targetflash {

// Sets the program folder and the language section ("Tran" for 1028, "Simp" for 2052, else "En").
void SetUpFiles(const std::string& programFolder, plat::LangId language);
const std::string& ProgramFolder();
const std::string& LanguageSection();
std::string SettingsFilePath();  // "targetflashConfin.ini" in the program folder

// The text of a key in the chosen section, at most 2047 characters; the key itself when the
// file, the section or the key is missing. Safe from any thread.
std::string Text(std::string_view key);
// The text of a key with its placeholder "%s" replaced by `arg` (the file's text is never used as
// a format); the text as it stands when it has none.
std::string TextWith(std::string_view key, std::string_view arg);

} // namespace targetflash
