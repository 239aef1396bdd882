// The tool texts: the names the tool-chain settings file gives the build options, looked up in the
// tool-parameter texts file ("ToolsParam.lang" in the program folder) under the section of the
// current user-interface language ("TRA", "SIM" or "ENG"). The IDE names the file at start-up
// and the section whenever the language changes; the option pages and the debugger translate.
#pragma once

#include <string>
#include <string_view>

namespace store {

inline constexpr const char* kToolTextsFile = "ToolsParam.lang";

void SetToolTextSource(std::string languageFile, std::string section);
void SetToolTextFile(std::string languageFile);
void SetToolTextSection(std::string section);
// Replaces `text` by its translation, the text itself when the file has none (at most 1023
// characters are read).
void TranslateToolText(std::string& text);
std::string ToolText(std::string_view text);

} // namespace store
