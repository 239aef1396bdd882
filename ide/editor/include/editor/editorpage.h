// The values of the editor options page: read from the settings file's "EditorPage" section when
// it has one, else from the profile's "EDIT\EDITOR"; stored into the settings file whenever its
// path is known, else into the profile.
#pragma once

#include <cstdint>

#include "editor/settingsstore.h"

namespace editor {

struct EditorPageValues {
    int32_t autoIndent = 1;
    int32_t tabSize = 4;
    int32_t tabMode = 1;  // 1 keep tabs, 0 insert spaces
    int32_t saveBeforeRunning = 1;
    int32_t autoReload = 0;
    int32_t fileEncoding = 3;  // 1 ANSI, 3 UTF-8
    int32_t disableClassView = 0;
    int32_t disableSuggestionList = 0;
    int32_t disableSuggestionTip = 0;
    int32_t macroColouring = 0;
    int32_t inactiveColouring = 0;
    int32_t disableUnderline = 1;
    bool operator==(const EditorPageValues&) const = default;
};

inline constexpr int kMinTabSize = 1;
inline constexpr int kMaxTabSize = 64;

// settingFile: null when the settings file's path is empty.
EditorPageValues ReadEditorPage(const CIniFileStore* settingFile, const CSettingsStore& profile);
// False when the tab size is out of range (nothing is stored then).
bool WriteEditorPage(const EditorPageValues& values, CIniFileStore* settingFile, CSettingsStore& profile);
// The encoding combo's items are ANSI (1) and UTF-8 (3); any other value selects the first.
int EncodingItemIndex(int32_t value);
int32_t EncodingItemValue(int index);

} // namespace editor
