// The programmer's application object without its windows: the program folder and Config.ini,
// the driver file chosen at start-up and the chip map, the user's persistent values (counters,
// recent IC and files, last file type, language) in the per-user profile, and the routing of
// every text the programmer shows: translated through the ".lang" files of the languages folder
// in the interactive modes, and sent by run mode to a message box, standard output, the host
// window or the window-command console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drvtable/drvtable.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "programming/stateblock.h"

namespace burnstation {

class CWriterMainDlg;

inline constexpr uint32_t kMsgStatus = 0x4C8;
inline constexpr uint32_t kStatusPlain = 256;      // the text as written
inline constexpr uint32_t kStatusTranslated = 257; // the text was translated
inline constexpr uint32_t kStatusWriter = 275;     // the writer's connection or identity changed (4-byte flag)
inline constexpr uint32_t kStatusFailed = 513;     // a command failed: its text
// The copy-data kinds of a text for the window-command console: during a remote command, other.
inline constexpr uint32_t kConsoleRemoteText = 765;
inline constexpr uint32_t kConsoleText = 766;
inline constexpr uint32_t kConsoleWindowClosed = 767;

// The counters' controls in the main window.
inline constexpr int kControlTotal = 1035;
inline constexpr int kControlOk = 1273;
inline constexpr int kControlFail = 1274;

// The per-user profile: "Software\Varnel\Corvane\burnstation\<section>" of the user's settings.
inline constexpr const char* kProfileCompany = "Varnel\\Corvane";
inline constexpr const char* kProfileName = "burnstation";

inline constexpr size_t kMaxRecentFiles = 4;
inline constexpr int kMaxLanguageCommands = 19; // menu commands 32793-32811
inline constexpr int kFirstLanguageCommand = 32793;
inline constexpr const char* kNoCountMarker = "SOCKRA_NO_COUNT.DEC";

inline constexpr int kFirstRecentCommand = 32830; // 32830-32833
inline constexpr int kNewRfidCommand = 32819;
inline constexpr int kNewPTimerCommand = 32820;

// A menu as the application object edits it; the main window's menus implement it. Positions
// count every item, separators and popups included.
class MenuEditor {
public:
    virtual ~MenuEditor() = default;
    virtual int ItemCount() const = 0;
    // id 0 inserts a separator.
    virtual void InsertItem(int position, int id, const std::string& text) = 0;
    virtual void RemoveAt(int position) = 0;
    virtual void RemoveById(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
};

// The programmer's string table; "" for an id it does not hold.
const char* LoadString(int id);

// [section] key of the user's settings file when it holds the key, else of Config.ini (def when
// neither does); at most 260 bytes.
std::string ReadUserSetting(const std::string& userPath, const std::string& configPath, const char* section,
                            const char* key, const char* def);

class CProgrammerApp {
public:
    // `programFolder` empty: the host program's folder. The profile lives in `store`.
    explicit CProgrammerApp(std::string programFolder = {}, plat::Settings store = plat::Settings::User());

    // Start-up without windows: folders, the no-count marker, SW_NAME from Config.ini (an empty one
    // in an existing Config.ini is reported and the profile saved at once), and the newest writer
    // driver file of the program folder; false when there is none.
    bool InitInstance();
    // Saves the profile values; false when the profile could not be written.
    bool ExitInstance();
    // Loads the chip map from the driver files: 0 after the message of an outdated driver (219) or
    // of an empty chip map (129); else scans the chip kinds, builds the installer name, reads the
    // profile and gives 1. The table reads the folder's newest drivers, the ones InitInstance
    // found; a driver name given is only recorded as the chosen one.
    int LoadChipMap(int startFlag, const std::string& driverName = {});
    void ReadProfile();
    // Writes the values back; before the profile was read it is left as it is. False when it
    // could not be written.
    bool WriteProfile();

    // ---- texts ----
    // The translation from the current language file ("\n" looked up as "#n"); the text itself
    // when the file, its section or the key is missing.
    std::string TranslateText(const std::string& text) const;
    // Routes a text by run mode (below) and returns the final text. `owner` is the window a box
    // or a result belongs to (0: none).
    std::string ShowMessage(const std::string& text, plat::Hwnd owner, const std::string& caption,
                            bool translate, const std::string& suffix = {}, bool show = true,
                            bool noBox = false);
    std::string ShowMessageById(int id, const std::string& caption, bool translate,
                                const std::string& suffix = {}, bool show = true, plat::Hwnd owner = 0);
    // Sends the status line 0x4C8 to `target` (0: the main window) in every run mode.
    void SendStatusById(int id, const std::string& suffix, bool translate, plat::Hwnd target = 0);
    // Tells the window-command console, when one is open, a code without data (767: the window
    // closes).
    void NotifyConsole(uint32_t code) const;
    // "<subject> <result>" for a save (kind 0) or an export (kind 2), sent or printed by run mode;
    // returns the line ("" for another kind).
    std::string ReportResult(plat::Hwnd owner, const std::string& subject, int kind, bool success);

    // ---- languages ----
    // The language list at start-up: every "*.lang" of the languages folder (by name), and the
    // language when the profile names none: the first file whose [descriptor] ACP is the system's
    // code page, else "English.lang" when present, else the first file. False after message 28
    // (no file) or 29 (the folder could not be read).
    bool LoadLanguages();
    int FindLanguageFile(const std::string& name) const; // -1 when absent
    // [descriptor] langname of each file that a Language menu command can choose.
    std::vector<std::string> LanguageMenuTexts() const;
    // Language commands 32793-32811: the language becomes that entry; false for another command.
    bool ChooseLanguageCommand(int command);
    // The system's ANSI code page: 950 or 936 for a Chinese locale, else 1252.
    static int SystemCodePage();

    // ---- counters and recent files ----
    // Action 0 shows, 1 counts one success or failure, 2 clears; the values go to the counters'
    // controls as "%d". Any other action does nothing.
    void UpdateCounters(int action, bool success);
    void AddRecentFile(const std::string& path);
    void RemoveRecentFile(size_t index);
    std::string GetRecentFile(size_t index) const;
    const std::vector<std::string>& recentFiles() const { return recent_; }
    // Brings the recent-file block of the File menu (before its last separator and Exit) in line
    // with the list: items "&1 <path>" ... with commands 32830-32833, and a separator before them
    // while there are any. Null: the message owner has no File menu, nothing to do.
    void UpdateRecentFileMenu(MenuEditor* fileMenu) const;
    // File > New keeps "RFID" and "P-Timer" only for chip kinds the chip map lists; with neither
    // the New popup (the File menu's first item) goes.
    void RemoveUnusedNewItems(MenuEditor* fileMenu, MenuEditor* newMenu) const;

    // The open-file dialog's filter, the last file type's entry first.
    std::string OpenFileFilter() const;
    // The path the open-file dialog gave: when the file exists (else as CheckFileExists reports)
    // its kind becomes the last file type; true then.
    bool TakeChosenFile(const std::string& path);
    // True when the file exists; otherwise, when `report`, "ERR_0003: Failed to find <name>".
    bool CheckFileExists(const std::string& path, bool report);
    // The private temporary folder + name + ".ini", or for an empty name a new file of its own
    // ending in ".ini"; "" when neither can be had.
    std::string MakeTempIniPath(const std::string& name) const;
    bool HasNoCountMarker() const { return noCountMarker_; }
    static void DeleteFileIfPresent(const std::string& path);

    // ---- the host interface and the windows ----
    programming::ProgrammerStateBlock* block = nullptr;
    plat::Hwnd hostWindow = 0; // SetMsgWnd
    plat::Hwnd mainWindow = 0; // the message owner: status lines and results
    plat::Hwnd remoteSender = 0; // the window of the program whose remote command runs, if it gave one
    // The last main-window object constructed, which messages, counters and menus address, and
    // the never-shown one of the console and window-command modes (null until the first call).
    CWriterMainDlg* mainDialog = nullptr;
    CWriterMainDlg* sharedDialog = nullptr;
    // The programming context the windows share: the smart-programming exports' own from
    // CreateLotwise to DestroyLotwise, else the first main-window object's; null without either.
    programming::ProgrammingContext* context = nullptr;
    // Shows a text in a control of the message owner (the counters); unset, nothing is shown.
    std::function<void(int control, const std::string& text)> setControlText;
    // The message owner's File menu, which AddRecentFile and RemoveRecentFile rebuild; unset or
    // null when it has none.
    std::function<MenuEditor*()> fileMenu;
    // One line of standard output (command-line mode); unset, the line goes to stdout, flushed.
    std::function<void(const std::string& line)> writeLine;

    // ---- values ----
    const std::string& programFolder() const { return folder_; }
    const std::string& languagesFolder() const { return languagesFolder_; }
    const std::string& configPath() const { return configPath_; }
    // The user's own programmer settings (buzzer, VDD detection, security mode, the option table
    // viewer's path): "burnstation.ini" beside the user's store, in the user's settings folder, not
    // in Config.ini of the program folder, which an installation may not let him write and which
    // every user of it shares. Config.ini when the user has no settings folder.
    const std::string& settingsPath() const { return settingsPath_; }
    // A setting as the user last chose it, else (while his file holds none) as Config.ini gives
    // it: the product's default, and where an earlier version kept the user's choice.
    std::string Setting(const char* section, const char* key, const char* def) const {
        return ReadUserSetting(settingsPath_, configPath_, section, key, def);
    }
    bool WriteSetting(const char* section, const char* key, const std::string& value) const;
    const std::string& swName() const { return swName_; }
    const std::string& driverFile() const { return driverFile_; }
    const std::string& installerName() const { return installerName_; }
    const plat::AppProfile& profile() const { return profile_; }
    plat::AppProfile& profile() { return profile_; }
    // The store the profile lives in, where other keys of the company are read too.
    const plat::Settings& registry() const { return registry_; }
    drvtable::CDriverTable& driverTable() { return table_; }

    std::string language; // file name of the current language file
    std::vector<std::string> languages;
    int32_t okCount = 0, failCount = 0, total = 0;
    std::string recentIc;
    uint8_t previousFileType = 0;
    int32_t eraseBeforeProgram = 0;
    // The current chip's set-up is done: its connection method was chosen, or a download of it
    // went through. Each chip load clears it.
    int32_t setupDone = 0;
    std::string currentFile;
    int startFlag = 0;
    bool hasRfid = false, hasPTimer = false, hasKind45 = false, hasVoice = false;

    // Sends 0x4C8 (wParam, text) to a window of the channel; nothing for another handle.
    void SendText(plat::Hwnd window, uint32_t wParam, const std::string& text) const;
    // One line of the console (writeLine when set, else standard output).
    void PrintLine(const std::string& line) const;

private:
    int RunMode() const { return block ? block->runMode : 0; }
    void ShowCounters() const;

    std::string folder_, languagesFolder_, configPath_, settingsPath_, swName_, driverFile_, installerName_;
    bool noCountMarker_ = false;
    bool profileRead_ = false;
    plat::Settings registry_;
    plat::AppProfile profile_;
    drvtable::CDriverTable table_;
    std::vector<std::string> recent_;
};

} // namespace burnstation
