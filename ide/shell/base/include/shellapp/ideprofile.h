// The IDE's settings: the application profile (the settings store's key of the company and the
// profile name), the IDE settings file in the per-user folder, the editor settings file, the three
// recent lists, and the project file type registered with the desktop on the user's request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace shellapp {

// The paths and the profile of the running IDE, set by the start-up.
struct IdeStores {
    std::string appDataFolder;  // the per-user folder
    std::string iniPath;        // "Benchline.INI" (or "<prefix>-IDE.INI")
    std::string settingIniPath; // the editor settings file
    plat::AppProfile profile{"Varnel", "Benchline"};
};

// "Benchline.INI" under the own brand, else "<prefix>-IDE.INI", in the folder.
std::string IdeIniPath(const std::string& appDataFolder);
// The IDE's settings are one UTF-8 file: a file of an earlier start in UTF-16 is rewritten in
// UTF-8 (its text unchanged), and the settings of a file beside it whose name differs only in
// letter case (the wizard's "Benchline.ini") move into it, where it has no value of its own, before
// that file goes. False when a file could not be rewritten (then it stays as it was).
bool UnifyIdeSettingsFile(const std::string& iniPath);

// The private-profile read with a buffer of 4096 characters.
std::string ReadIniString(const std::string& section, const std::string& key, const std::string& def,
                          const std::string& file);

class CQRecentFileList {
public:
    CQRecentFileList(std::string section, std::string entryFormat, int size, int displayLength,
                     std::string emptyMenuText);
    virtual ~CQRecentFileList() = default;

    // The framework's add: the path goes to the top; an entry of the same path moves up.
    virtual void Add(const std::string& path);
    void Remove(int index);
    void ReadList(const std::string& iniFile);
    bool WriteList(const std::string& iniFile) const;

    // The menu items: "&n name" per entry (n = position + 1 mod 10, names shortened relative to
    // the current folder to the display length, '&' doubled); an empty list is one disabled item
    // of the empty-menu text (`enabled` cleared).
    std::vector<std::string> MenuTexts(const std::string& currentDir, bool* enabled) const;

    int size() const { return static_cast<int>(m_arrNames.size()); }
    const std::string& operator[](int i) const { return m_arrNames[static_cast<size_t>(i)]; }
    std::string KeyOf(int index) const;

    std::vector<std::string> m_arrNames;

protected:
    std::string section_;
    std::string format_;
    int displayLength_;
    std::string emptyText_;
};

class CQRecentBackupFileList : public CQRecentFileList {
public:
    using CQRecentFileList::CQRecentFileList;
    // Plain text compared without regard to case; the text is not made a full path.
    void Add(const std::string& text) override;
};

// The display form of a path: relative to the current folder when below it, and shortened to
// maxLength with "..." in place of the middle folders.
std::string AbbreviatePath(const std::string& path, const std::string& currentDir, int maxLength);

struct EditorSettings {
    int32_t disableClassView = 0;
    int32_t disablePromptList = 0;
    int32_t disablePromptTip = 0;
    int32_t tabSize = 4;
    int32_t tabToSpace = 1;
    int32_t autoIndent = 1;
    int32_t saveBeforeRunning = 1;
    int32_t autoReload = 0;
    int32_t encodingForFile = 3;
    int32_t macroColouring = 0;
    int32_t inactiveColouring = 0;
    int32_t disableUnderline = 1;
    int32_t showLineNumbers = 1;
    std::string fontName = "Fixedsys";
    int32_t fontSize = 12;
    int32_t showIncludeDepend = 1;
};

// Reads the editor settings file's "EditorPage", or the older profile values when it has none;
// a font that is not among the fixed-pitch fonts becomes "Fixedsys".
EditorSettings LoadEditorSettings(const std::string& settingIniPath, const plat::AppProfile& profile,
                                  const std::vector<std::string>& fixedFonts);
bool SaveEditorFontSetting(const std::string& settingIniPath, const std::string& face, int32_t size);
bool WriteShowIncludeDependSetting(const std::string& settingIniPath, int32_t value);

void WriteAreaCodeDefaults(const std::string& iniPath);
// The device monitor's switch (default 1); 0 shows a warning.
int32_t ReadMonitorSwitch(const plat::AppProfile& profile);

// The project file type as a desktop entry and a MIME type of this user, below dataHome
// ($XDG_DATA_HOME, default ~/.local/share): "<ext>file" opens with the program. False when a file
// could not be written (*failed, when given, names the folder or file). Every start outside a
// command-line run registers it with `onlyWhenChanged`: a registration already in place as it
// would be written is left as it is, desktop caches and default opener too.
bool RegisterProjectFileType(const std::string& programPath, const std::string& extension,
                             const std::string& dataHome, std::string* failed = nullptr, bool onlyWhenChanged = false);
// $XDG_DATA_HOME or ~/.local/share.
std::string UserDataHome();
// The text of the desktop entry for the program and extension.
std::string ProjectDesktopEntry(const std::string& programPath, const std::string& extension);

} // namespace shellapp
