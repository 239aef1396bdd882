// The update check: the releases listed on the download server's tool page against the running
// IDE's version and the installed chip-support package, asked for from the Help menu (with
// messages) or once after start (a balloon only). A newer release is offered for download and
// saved where the user says; nothing downloaded is ever run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace shellapp {

struct UpdateCheckRequest {
    int32_t checkIde = 1, checkPackage = 1;
    int32_t automatic = 0;  // 1 the background check after start
};

// The two switches of section "AppUpdateSetting" of the IDE settings file.
void ReadUpdateSettings(const std::string& settingsFile, UpdateCheckRequest& request);
void WriteUpdateSettings(const std::string& settingsFile, int32_t checkIde, int32_t checkPackage);

// "https://<server>/writerreg/toolsdownload/" with the server of the settings ("Server" of
// "AppUpdateSetting"); empty while none is set.
std::string UpdateBaseUrl(const std::string& settingsFile);

// "7.2.5" gives 725, "7.2" 720.
int32_t IdeVersionNumber(const std::string& text);
// The decimal digits from a character index of a text (0 for none).
int32_t NumberAt(const std::string& text, size_t index);
// The installed package's date (YYMMDD) from "MCUUpdate.ini"; 0 without one.
int32_t InstalledPackageDate(const std::string& iniPath);
// The release entry of the page: exactly one p element whose data-tool attribute is the key, its
// text trimmed and a plain file name; false otherwise.
bool FindToolEntryText(const std::u16string& page, const std::string& key, std::string& text);

struct ServerVersions {
    int32_t packageDate = 0, ideNumber = 0;
    std::string packageText, ideText;
};
// The tool page fetched and both entries found.
bool QueryServerVersions(ServerVersions& versions, const std::string& baseUrl, const std::string& caFile = {});

// What the check shows; the frame's message boxes and tray balloon unless a test stands in.
struct UpdateCheckHost {
    std::string baseUrl, caFile;
    std::string runningVersion;  // string 8631
    std::string packageIni;      // "MCUUpdate.ini" beside the program
    std::function<void(uint32_t id)> message;
    std::function<bool(const std::string& text)> askYesNo;
    std::function<void(const std::string& title, const std::string& text)> balloon;
    // A newer release the user wants: its file name on the server.
    std::function<void(const std::string& fileName)> download;
};
void CheckForUpdates(const UpdateCheckRequest& request, const UpdateCheckHost& host);

} // namespace shellapp
