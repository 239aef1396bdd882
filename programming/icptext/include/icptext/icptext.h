// The in-circuit engine's texts and settings: the status and error texts it reports to its
// caller's window (0x4C8, translated through "languages/icpengineDLL.lang" unless the host asked
// for them as written), the phase markers, and its two settings files: icpengine.ini beside the
// module and the dialog's check boxes in the IDE's setting.ini.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace icptext {

inline constexpr uint32_t kMsgStatus = 0x4C8;
enum Report : uint32_t {
    kReportStatus = 256,
    kReportError = 257,
    kPhaseOption = 258,
    kPhaseProgram = 259,
    kPhaseData = 260,
    kPhaseVoiceDownload = 261,
    kPhaseVoiceErase = 262,
};

// The engine-wide message settings. `window` delivers one 0x4C8 message (wParam, text or null for
// the phase markers); unset, a report does nothing.
struct IcpMessages {
    std::function<void(uint32_t wParam, const std::string* text)> window;
    int32_t codePage = 0;
    uintptr_t messageType = 0;  // not 0: texts go as written
    std::string languageFile;   // "<module folder>/languages/icpengineDLL.lang"
};
IcpMessages& Messages();
void SetErrMsgType(uintptr_t type);

// "ChineseSim" for code page 936, "ChineseTra" for 950, "English" for 1252; another code page
// follows the locale (2052, 1028, else English).
const char* LanguageSection(int32_t codePage, uint16_t locale);
// The key's text in the chosen section, at most 255 characters; the key itself when missing.
std::string IcpLanguageText(const std::string& key);
std::string IcpLocalizeText(const std::string& text);
void IcpReportStatus(const char* text);
void IcpReportError(const char* text);
void IcpSendOptionPhase();
void IcpSendProgramPhase();
void IcpSendDataPhase();
void IcpSendVoiceDownloadPhase();
void IcpSendVoiceErasePhase();

// "<module folder>/icpengine.ini".
std::string MakeIcpIniPath(const std::string& moduleFolder);
int32_t ReadTimingIndex(const std::string& iniPath, const std::string& chip, int32_t def);
// [WinUSBGUID] under the product id in "%X"; false when nothing is there.
bool ReadWinUsbGuid(const std::string& iniPath, uint16_t productId, std::string* guid);

// The dialog's two check boxes in [ICPrpgram] of setting.ini: nullopt leaves the dialog's own state.
struct DialogChecks {
    std::optional<bool> program, power;
};
DialogChecks ReadDialogChecks(const std::string& settingIni);
// Creates the folder when missing; false when the file cannot be written.
bool WriteDialogChecks(const std::string& settingIni, bool program, bool power);
// The IDE's per-user setting.ini; "" when the folder cannot be had.
std::string SettingIniPath();

} // namespace icptext
