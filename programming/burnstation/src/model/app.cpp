#include "burnstation/app.h"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "burnstation/burndata.h"
#include "chipdata/drvtext.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"

namespace burnstation {

namespace {

constexpr size_t kTranslateChars = 2000;
// A window that takes longer than this over one text is left behind, as the sequencer does.
constexpr int kSendTimeoutMs = 5000;

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The last component of a path written with either separator.
std::string LastComponent(const std::string& path) {
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

const char* LoadString(int id) {
    static const std::map<int, const char*> kStrings = {
        {1, "Unable to connect to writer"},
        {9, "ERR_0003: Failed to find "},
        {18, "ERR_0004: Invalid file format or failed to find driver !"},
        {19, "ERR_0005: Failed to load the data in the writer ! Please re-download file."},
        {20, "ERR_0006: Find no ddfmaker.DLL !"},
        {21, "ERR_0007: Load ddfmaker.DLL failed !"},
        {22, "ERR_0008: Find no BURNSEQ.DLL !"},
        {23, "ERR_0009: Load BURNSEQ.DLL failed !"},
        {24, "ERR_0010: Invalid SPC file format !"},
        {25, "ERR_0011: This SPC file version cannot be used in this program version ! (Version:"},
        {26, "ERR_0012: Driver type mismatched ! Driver type in File is"},
        {28, "ERR_0001: No language file found !"},
        {29, "ERR_0002: Error occurred when loading language file !"},
        {31, "Connected to writer"},
        {32, "Unable to identify this IC (No ID)"},
        {33, "No IC in writer"},
        {39, "Do you wish to save the uploaded data as file ?"},
        {34, "No operation is set"},
        {35, "Please select a programming command"},
        {68, "Check if IC is blank"},
        {70, "Write data in writer to IC"},
        {72, "Check if data in writer and IC is the same"},
        {73, "Lock IC"},
        {74, "Read data in IC to writer"},
        {120, "To set writer and run auto-programming"},
        {45, "Do you wish to save the current operations ?"},
        {109, "No user specified data setting"},
        {121, "Please select a section to delete"},
        {122, "Maximum number of section is"},
        {123, "Value of start or end address is invalid (section"},
        {125, "Address range may be different when switching to Map mode"},
        {128, "The specified start address or range (end address - start address + 1) will be a multiple of N (N : "},
        {138, "\"Plug and Burn\" is only for off-line programming"},
        {140, "Address range may be different when switching to different unit"},
        {142, "Not support user specified data for Memory IC for this F/W version"},
        {143, "Not support expression \"N-1\" and more USD records for this F/W version"},
        {179, "The following files have new version:"},
        {180, "Updating..."},
        {181, "Update OK ! Please press OK to restart Corvane."},
        {185, "Update LCD data Failed!"},
        {189, "Update failed! Please press 'OK' to restart  Corvane or press 'SKIP' to skip this step. "},
        {199, "New version(%1!s!)has been found, do you want to download it?"},
        {200, "New file(s) has been found,click here for more information."},
        {201, "Do you want to save the Update Pack?"},
        {205, "Does not support USD records being programmed to EEData for this F/W version!"},
        {206, "Only support \"N+1\" and \"N-1\" expression for this F/W version!"},
        {212, "Password cannot be the same all or continuous Numbers"},
        {213, "Please enter the four hexadecimal digits"},
        {215, "The range does not in program configuration has code"},
        {216, "Intelligent burning will be saved to %s, are you sure you want to save it?"},
        {40, "Driver is mismatched with the IC type ! (Read ID:"},
        {57, "ERR_0018: Load RFID CFG files failed !"},
        {58, "RFID needs IDCodeFile.idc to operate. Please ask your agent or Varnel for this file."},
        {59, "ERR_0019: Incorrect RFID CFG files !"},
        {61, "ERR_0021: Load IDCodeFile.idc failed !"},
        {63, "Please enter a number between 0 ~ "},
        {64, "Option value have been changed !Do you wish to save it ?"},
        {67, "ERR_0024: Save file failed !"},
        {101, "Does not support this IC"},
        {106, "ERR_0026: Download driver failed !"},
        {41, "Will reset the counter, do you wish continue ?"},
        {111, "ERR_0027: The data in the writer is invalid ! Please re-download file."},
        {117, "ERR_0028: The specfied IC is invalid !"},
        {118, "ERR_0029: The driver type in the writer is not supported ! ("},
        {129, "ERR_0030: Find or Load Driver Failed !"},
        {131, "Cannot exit program when the writer is running !"},
        {132, "ERR_0032: Obtain next user specified data failed !"},
        {133, "Not supported this function for this type of IC"},
        {134, "saved"},
        {135, "save failed !"},
        {136, "exported"},
        {137, "export failed !"},
        {145, "ERR_0035: Find no or Load optdigest.DLL Failed !"},
        {147, "ERR_0037: Find no fuseprint.EXE !"},
        {158, "No any programming file is found !#nPlease save file or open another file firstly"},
        {159, "This IC has no Option ROM !"},
        {149, "F/W updating ......"},
        {150, "Update F/W OK"},
        {151, "ERR_0038: Update F/W Failed !"},
        {154, "Not support F/W Update function for this writer !"},
        {155, "No writer is connected !"},
        {157, "F/W Version is newest !#nDo you still wish to update?"},
        {218, "ERR_0042: LCD FW is outdated, update failed!"},
        {141, "ERR_0034: Not supported F/W version !"},
        {153, "ERR_0039: Invalid F/W ! Please execute \"Menu\\Tool\\FW Update\" firstly !"},
        {160, "This writer cannot support this IC (IC ROM Size is too large)"},
        {161, "The writer's firmware does not support this IC, please update it first."},
        {162, "Because of the writer H/W restriction, the last"},
        {163, "bytes of the Voice/Data#nROM cannot be used(No upload, download, and program).#n#nAvailable ROM Range is"},
        {164, "ERR_0040: The selected IC package on writer is not supported !"},
        {165, "No support this IC on InkpressPro yet !"},
        {166, "This writer has no this function !"},
        {167, "The writer's F/W is for another MCU family !#nDo you still wish to update?"},
        {186, "Your Writer's F/W is too old to support this function !"},
        {190, "ERR_0013: Load sealpack.dll failed !"},
        {191, "This writer cannot support this IC! Please use InkpressPro"},
        {195, "Download encrypt information failed!"},
        {202, "\"Read locked IC's checksum\" and \"Identification Code\" functions are only for InkpressPro Firmware "
              "V0109 or later version,#n If you need these two functions, please update InkpressPro firmware or "
              "replace writer."},
        {198, "The file contains \"Partial Lock\" , Corvane will do a special treatment."},
        {204, "This file has been modified by another program.#nDo you want to reload it?"},
        {207, "The PID of burn file doesn't match, please contact to Varnel!"},
        {210, "SPC file config Invalid!"},
        {219, "ERR43:Driver is outdated!"},
        {221, "This file is not the Benchline generated,if continue to use it may cause HIRC/LVR/ERC in drift,etc"},
        {222, "The security mode doesn't support this IC."},
        {32875, "Before using the manual trim, you need to open \"write IC proteciton\""},
        // The writer runs the firmware of another programmer product.
        {32874, "The writer runs the firmware of another product; please update its firmware first."},
        // The refusal of a driver too old for security mode (the id is that of its menu command).
        {32873, "The security mode needs a newer driver for this IC."},
        // A module writer cannot take a chip's temperature calibration data.
        {32872, "This writer cannot calibrate the temperature of this IC; use a Pro writer."},
    };
    auto it = kStrings.find(id);
    return it == kStrings.end() ? "" : it->second;
}

namespace {

// A path made absolute once, so that it names the same file from whatever folder a later step
// runs in (the program folder with its drivers, libraries and languages; a recent file).
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

CProgrammerApp::CProgrammerApp(std::string programFolder, plat::Settings store)
    : folder_(programFolder.empty() ? plat::SelfExeDir() : AbsolutePath(programFolder)),
      registry_(store), profile_(kProfileCompany, kProfileName, std::move(store)), table_(folder_) {
    languagesFolder_ = plat::JoinPath(folder_, "languages");
    configPath_ = plat::JoinPath(folder_, "Config.ini");
    const std::string userFolder = plat::DirOf(registry_.path());
    settingsPath_ = userFolder.empty() ? configPath_ : plat::JoinPath(userFolder, "burnstation.ini");
}

bool CProgrammerApp::WriteSetting(const char* section, const char* key, const std::string& value) const {
    return plat::ini::WriteString(settingsPath_, section, key, value.c_str());
}

std::string ReadUserSetting(const std::string& userPath, const std::string& configPath, const char* section,
                            const char* key, const char* def) {
    // A default no file holds tells a key that is missing from one that is empty.
    static constexpr const char* kMissing = "\x01";
    if (!userPath.empty() && userPath != configPath) {
        std::string v = plat::ini::GetString(userPath, section, key, kMissing, 260);
        if (v != kMissing) return v;
    }
    return plat::ini::GetString(configPath, section, key, def, 260);
}

bool CProgrammerApp::InitInstance() {
    noCountMarker_ = plat::FileExists(plat::JoinPath(folder_, kNoCountMarker));
    swName_ = plat::ini::GetString(configPath_, "BasicSetting", "SW_NAME", "", 260);
    if (swName_.empty() && plat::FileExists(configPath_)) {
        plat::MessageBox("Config.ini Error!", "Error", plat::MB_OK);
        WriteProfile();
    }
    driverFile_ = chipdata::FindDriverFile(folder_, chipdata::kDriverMcu);
    return !driverFile_.empty();
}

bool CProgrammerApp::ExitInstance() {
    return WriteProfile();
}

int CProgrammerApp::LoadChipMap(int start, const std::string& driverName) {
    if (!driverName.empty()) driverFile_ = driverName;
    table_.Load();
    if (table_.LoadMessage() == drvtable::kMsgOutdated) {
        ShowMessageById(219, "Error", true);
        return 0;
    }
    startFlag = start;
    if (table_.entries().empty()) {
        ShowMessageById(129, "Error", true);
        return 0;
    }
    hasRfid = hasPTimer = hasKind45 = hasVoice = false;
    for (const auto& [name, entry] : table_.entries()) {
        if (entry.kind == 6) hasRfid = true;
        if (entry.kind == 7) hasPTimer = true;
        if (entry.kind == 4 || entry.kind == 5) hasKind45 = true;
        if (EqualNoCase(name, "Voice")) hasVoice = true;
    }
    installerName_ = swName_ + plat::StrPrintf("V%xBuild%xInstall.exe", 0x327u, 0x20190215u);
    ReadProfile();
    return 1;
}

void CProgrammerApp::ReadProfile() {
    auto number = [&](const char* key, int32_t* out) {
        const std::string v = profile_.GetString("Parameter", key);
        if (!v.empty()) *out = int32_t(std::strtol(v.c_str(), nullptr, 10));
    };
    number("OKCount", &okCount);
    number("FailCount", &failCount);
    const std::string erase = profile_.GetString("Parameter", "EraseBeforeProgramFlag");
    eraseBeforeProgram = !erase.empty() && std::strtol(erase.c_str(), nullptr, 10) != 0 ? 1 : 0;
    recentIc = profile_.GetString("Parameter", "RecentIC");
    int32_t type = previousFileType;
    number("PreviousFileType", &type);
    previousFileType = uint8_t(type);
    if (std::string lang = profile_.GetString("Lang", "language"); !lang.empty()) language = lang;
    recent_.clear();
    for (size_t i = 1; i <= kMaxRecentFiles; ++i)
        if (std::string f = profile_.GetString("Recent File List", "File" + std::to_string(i)); !f.empty())
            recent_.push_back(f);
    total = okCount + failCount;
    profileRead_ = true;
}

bool CProgrammerApp::WriteProfile() {
    // Values never read from the profile would overwrite the user's counters and recent files
    // with nothing: the profile stays as it is until it was read.
    if (!profileRead_) return true;
    bool ok = true;
    auto put = [&](const char* section, const std::string& key, const std::string& value) {
        ok = profile_.WriteString(section, key.c_str(), value.c_str()) && ok;
    };
    put("Parameter", "OKCount", std::to_string(okCount));
    put("Parameter", "FailCount", std::to_string(failCount));
    put("Parameter", "EraseBeforeProgramFlag", std::to_string(eraseBeforeProgram));
    put("Parameter", "RecentIC", recentIc);
    put("Parameter", "PreviousFileType", std::to_string(previousFileType));
    put("Lang", "language", language);
    // The list is written afresh, so that an entry removed since the last run does not come back.
    ok = profile_.WriteString("Recent File List", nullptr, nullptr) && ok;
    for (size_t i = 0; i < recent_.size(); ++i)
        put("Recent File List", "File" + std::to_string(i + 1), recent_[i]);
    return ok;
}

// ---- texts ----

std::string CProgrammerApp::TranslateText(const std::string& text) const {
    if (language.empty()) return text;
    const std::string path = plat::JoinPath(languagesFolder_, language);
    const std::string key = ReplaceAll(text, "\n", "#n");
    // A text the file does not hold comes back as it is: the profile read would drop its trailing
    // blanks ("ERR_0003: Failed to find " is followed by the file's name).
    static constexpr const char* kMissing = "\x01";
    const std::string answer = plat::ini::GetString(path, language, key, kMissing, kTranslateChars);
    return ReplaceAll(answer == kMissing ? key : answer, "#n", "\n");
}

void CProgrammerApp::SendText(plat::Hwnd window, uint32_t wParam, const std::string& text) const {
    if (window && plat::IsChannelWindow(window))
        plat::SendCopyData(window, wParam, kMsgStatus, text, nullptr, kSendTimeoutMs);
}

void CProgrammerApp::NotifyConsole(uint32_t code) const {
    if (const plat::Hwnd console = plat::FindChannelWindow("", swName_ + " - Window Command Mode"))
        plat::SendCopyData(console, 0, code, {}, nullptr, kSendTimeoutMs);
}

void CProgrammerApp::PrintLine(const std::string& line) const {
    if (writeLine) {
        writeLine(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string CProgrammerApp::ShowMessage(const std::string& text, plat::Hwnd /*owner*/,
                                        const std::string& caption, bool translate, const std::string& suffix,
                                        bool show, bool noBox) {
    const int mode = RunMode();
    if (!block || (mode != 2 && mode != 3)) {
        const std::string final = (translate ? TranslateText(text) : text) + suffix;
        if (!show) return final;
        if (block) {
            const plat::Hwnd console = plat::FindChannelWindow("", swName_ + " - Window Command Mode");
            if (console) {
                std::string bytes = final;
                bytes += '\0';
                plat::SendCopyData(console, 0, mode == 1 ? kConsoleRemoteText : kConsoleText, bytes, nullptr,
                                   kSendTimeoutMs);
                return final;
            }
            if (noBox) return final;
            // A remote command never waits on a box: the sender hears the text (513 for an
            // error) and the command goes on to its result.
            if (mode == 1) {
                const bool error = caption == "Error" || caption == TranslateText("Error");
                SendText(remoteSender, error ? kStatusFailed : kStatusPlain, final);
                return final;
            }
        }
        plat::MessageBox(final, caption, plat::MB_OK);
        return final;
    }
    const std::string final = text + suffix;
    if (show) {
        if (mode == 2)
            PrintLine(final);
        else
            SendText(hostWindow, kStatusPlain, final);
    }
    return final;
}

std::string CProgrammerApp::ShowMessageById(int id, const std::string& caption, bool translate,
                                            const std::string& suffix, bool show, plat::Hwnd owner) {
    return ShowMessage(LoadString(id), owner, caption, translate, suffix, show, false);
}

void CProgrammerApp::SendStatusById(int id, const std::string& suffix, bool translate, plat::Hwnd target) {
    std::string text = LoadString(id);
    if (translate) text = TranslateText(text);
    text += suffix;
    SendText(target ? target : mainWindow, translate ? kStatusTranslated : kStatusPlain, text);
}

std::string CProgrammerApp::ReportResult(plat::Hwnd owner, const std::string& subject, int kind,
                                         bool success) {
    int id = 0;
    if (kind == 0) id = success ? 134 : 135;
    if (kind == 2) id = success ? 136 : 137;
    if (!id) return {};
    const std::string line = subject + " " + TranslateText(LoadString(id));
    switch (RunMode()) {
    case 2:
        PrintLine(line);
        break;
    case 3:
        SendText(hostWindow, kStatusPlain, line);
        break;
    default:
        SendText(owner ? owner : mainWindow, kStatusTranslated, line);
        break;
    }
    return line;
}

// ---- languages ----

int CProgrammerApp::SystemCodePage() {
    switch (plat::SystemLanguage()) {
    case plat::kLangTraditionalChinese:
        return 950;
    case plat::kLangSimplifiedChinese:
        return 936;
    default:
        return 1252;
    }
}

bool CProgrammerApp::LoadLanguages() {
    languages.clear();
    DIR* dir = ::opendir(languagesFolder_.c_str());
    bool failed = false;
    if (dir) {
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                failed = errno != 0;
                break;
            }
            const std::string name = e->d_name;
            const std::string path = plat::JoinPath(languagesFolder_, name);
            // A language of the programmer describes itself; other modules' text files that share
            // the folder (the in-circuit engine's) are no language to offer.
            if (plat::MatchSpec(name, "*.lang") && plat::FileExists(path) &&
                !plat::ini::KeyNames(path, "descriptor").empty())
                languages.push_back(name);
        }
        ::closedir(dir);
    }
    if (languages.empty()) {
        ShowMessageById(28, "Error", true);
        return false;
    }
    if (failed) {
        ShowMessageById(29, "Error", true);
        return false;
    }
    // The listing's order is the file system's; by name it is the same on every machine.
    std::sort(languages.begin(), languages.end());
    // A language of the profile is taken as the folder spells it; one that is gone is chosen anew.
    if (const int known = language.empty() ? -1 : FindLanguageFile(language); known >= 0)
        language = languages[size_t(known)];
    else
        language.clear();
    if (language.empty()) {
        const std::string acp = std::to_string(SystemCodePage());
        for (const std::string& f : languages)
            if (plat::ini::GetString(plat::JoinPath(languagesFolder_, f), "descriptor", "ACP", "",
                                     kTranslateChars) == acp) {
                language = f;
                break;
            }
    }
    if (language.empty())
        language = FindLanguageFile("English.lang") >= 0 ? "English.lang" : languages.front();
    return true;
}

int CProgrammerApp::FindLanguageFile(const std::string& name) const {
    for (size_t i = 0; i < languages.size(); ++i)
        if (EqualNoCase(languages[i], name)) return int(i);
    return -1;
}

std::vector<std::string> CProgrammerApp::LanguageMenuTexts() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < languages.size() && i < size_t(kMaxLanguageCommands); ++i)
        out.push_back(plat::ini::GetString(plat::JoinPath(languagesFolder_, languages[i]), "descriptor",
                                           "langname", "", kTranslateChars));
    return out;
}

bool CProgrammerApp::ChooseLanguageCommand(int command) {
    const int index = command - kFirstLanguageCommand;
    if (index < 0 || index >= kMaxLanguageCommands || index >= int(languages.size())) return false;
    language = languages[size_t(index)];
    return true;
}

// ---- counters and recent files ----

void CProgrammerApp::ShowCounters() const {
    if (!setControlText) return;
    setControlText(kControlTotal, std::to_string(total));
    setControlText(kControlOk, std::to_string(okCount));
    setControlText(kControlFail, std::to_string(failCount));
}

void CProgrammerApp::UpdateCounters(int action, bool success) {
    switch (action) {
    case 0:
        break;
    case 1:
        ++(success ? okCount : failCount);
        total = okCount + failCount;
        break;
    case 2:
        okCount = failCount = total = 0;
        break;
    default:
        return;
    }
    ShowCounters();
}

void CProgrammerApp::AddRecentFile(const std::string& name) {
    if (name.empty()) return;
    const std::string path = AbsolutePath(name);
    std::erase_if(recent_, [&](const std::string& f) { return EqualNoCase(f, path); });
    if (recent_.size() > kMaxRecentFiles - 1) recent_.resize(kMaxRecentFiles - 1);
    recent_.insert(recent_.begin(), path);
    UpdateRecentFileMenu(fileMenu ? fileMenu() : nullptr);
}

void CProgrammerApp::RemoveRecentFile(size_t index) {
    if (index < recent_.size()) recent_.erase(recent_.begin() + std::ptrdiff_t(index));
    UpdateRecentFileMenu(fileMenu ? fileMenu() : nullptr);
}

std::string CProgrammerApp::GetRecentFile(size_t index) const {
    return index < recent_.size() ? recent_[index] : "";
}

void CProgrammerApp::UpdateRecentFileMenu(MenuEditor* menu) const {
    if (!menu) return;
    // The fixed items: 11, and the New popup when it stayed.
    const int fixed = hasRfid || hasPTimer ? 12 : 11;
    const int count = menu->ItemCount();
    const int shown = count - fixed - 2; // negative: no recent block yet
    if (shown < 0 && !recent_.empty()) menu->InsertItem(count - 2, 0, {});
    if (shown >= 0 && recent_.empty()) menu->RemoveAt(count - 2);
    for (int k = 1; k <= int(kMaxRecentFiles); ++k) {
        const int id = kFirstRecentCommand - 1 + k;
        if (k <= int(recent_.size())) {
            const std::string text = plat::StrPrintf("&%d %s", k, recent_[size_t(k - 1)].c_str());
            if (shown < k)
                menu->InsertItem(fixed + k - 1, id, text);
            else
                menu->SetText(id, text);
        } else if (shown >= k) {
            menu->RemoveById(id);
        }
    }
}

void CProgrammerApp::RemoveUnusedNewItems(MenuEditor* fileMenu, MenuEditor* newMenu) const {
    if (newMenu) {
        if (!hasRfid) newMenu->RemoveById(kNewRfidCommand);
        if (!hasPTimer) newMenu->RemoveById(kNewPTimerCommand);
    }
    if (fileMenu && !hasRfid && !hasPTimer) fileMenu->RemoveAt(0);
}

std::string CProgrammerApp::OpenFileFilter() const {
    struct Entry {
        int code;
        const char* filter;
        bool voiceOnly;
    };
    static const Entry kEntries[] = {
        {10, "OTP/MTP Files(*.otp;*.mtp)|*.otp;*.mtp|", false},
        {2, "BTP Files(*.btp)|*.btp|", false},
        {7, "PND Files(*.pnd)|*.pnd|", false},
        {5, "V58 Files(*.v58)|*.v58|", false},
        {3, "VOC Files(*.voc)|*.voc|", true},
        {4, "DAT Files(*.dat)|*.dat|", true},
    };
    const int first = previousFileType <= 1 ? 10 : previousFileType;
    std::string head, rest;
    for (const Entry& e : kEntries) {
        if (e.voiceOnly && !hasVoice) continue;
        (e.code == first && head.empty() ? head : rest) += e.filter;
    }
    return head + rest + "|";
}

bool CProgrammerApp::TakeChosenFile(const std::string& path) {
    if (!CheckFileExists(path, true)) return false;
    previousFileType = uint8_t(GetFileKind(path));
    return true;
}

bool CProgrammerApp::CheckFileExists(const std::string& path, bool report) {
    if (plat::FileExists(path)) return true;
    if (report) {
        std::string text = LoadString(9);
        if (RunMode() != 2 && RunMode() != 3) text = TranslateText(text);
        ShowMessage(text + LastComponent(path), 0, "Error", false);
    }
    return false;
}

std::string CProgrammerApp::MakeTempIniPath(const std::string& name) const {
    if (!name.empty()) return plat::PrivateTempPath(name + ".ini");
    return plat::CreateTempFile("~", ".ini", plat::PrivateTempDirectory());
}

void CProgrammerApp::DeleteFileIfPresent(const std::string& path) {
    if (plat::FileExists(path)) ::unlink(path.c_str());
}

} // namespace burnstation
