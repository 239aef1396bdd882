/*
 * Passes the engine's reports to the host's window and reads and writes its ini settings. The host
 * fills the shared message settings first; each report then goes through one sender, which
 * translates the text if asked to and calls the window directly, on the reporting thread. A text
 * is its own key in the language file, so one without a translation goes out unchanged. The ini
 * functions keep nothing between calls and go to the file each time.
 */
#include "icptext/icptext.h"

#include <cstdio>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/userdir.h"

namespace icptext {

// Built on the first call and returned by reference, so what a caller assigns applies to all later
// reports.
IcpMessages& Messages() {
    static IcpMessages messages;
    return messages;
}

void SetErrMsgType(uintptr_t type) { Messages().messageType = type; }

const char* LanguageSection(int32_t codePage, uint16_t locale) {
    // A known code page wins over the locale: 1252 gives English even on a Chinese system.
    switch (codePage) {
    case 936: return "ChineseSim";
    case 950: return "ChineseTra";
    case 1252: return "English";
    default: break;
    }
    if (locale == plat::kLangSimplifiedChinese) return "ChineseSim";
    if (locale == plat::kLangTraditionalChinese) return "ChineseTra";
    return "English";
}

std::string IcpLanguageText(const std::string& key) {
    const IcpMessages& m = Messages();
    const char* section = LanguageSection(m.codePage, plat::SystemLanguage());
    return plat::ini::GetString(m.languageFile, section, key, key, 256);
}

std::string IcpLocalizeText(const std::string& text) {
    return Messages().messageType != 0 ? text : IcpLanguageText(text);
}

namespace {

// A null text marks a phase and reaches the window as null. Otherwise the window gets a pointer to
// a local string, which it must copy to keep beyond the call.
void Send(uint32_t wParam, const char* text) {
    const IcpMessages& m = Messages();
    if (!m.window) return;
    if (!text) {
        m.window(wParam, nullptr);
        return;
    }
    std::string localized = IcpLocalizeText(text);
    m.window(wParam, &localized);
}

} // namespace

// Null becomes an empty text here, since the sender would take it for a phase marker.
void IcpReportStatus(const char* text) { Send(kReportStatus, text ? text : ""); }
void IcpReportError(const char* text) { Send(kReportError, text ? text : ""); }
void IcpSendOptionPhase() { Send(kPhaseOption, nullptr); }
void IcpSendProgramPhase() { Send(kPhaseProgram, nullptr); }
void IcpSendDataPhase() { Send(kPhaseData, nullptr); }
void IcpSendVoiceDownloadPhase() { Send(kPhaseVoiceDownload, nullptr); }
void IcpSendVoiceErasePhase() { Send(kPhaseVoiceErase, nullptr); }

std::string MakeIcpIniPath(const std::string& moduleFolder) { return plat::JoinPath(moduleFolder, "icpengine.ini"); }

int32_t ReadTimingIndex(const std::string& iniPath, const std::string& chip, int32_t def) {
    return plat::ini::GetInt(iniPath, "TimingIndex", chip, def);
}

bool ReadWinUsbGuid(const std::string& iniPath, uint16_t productId, std::string* guid) {
    char key[8];
    // Without leading zeros: product id 0x00AB is looked up as "AB".
    std::snprintf(key, sizeof key, "%X", productId);
    *guid = plat::ini::GetString(iniPath, "WinUSBGUID", key, "", 260);
    return !guid->empty();
}

DialogChecks ReadDialogChecks(const std::string& settingIni) {
    DialogChecks checks;
    auto read = [&](const char* key) -> std::optional<bool> {
        // The default -1 marks a missing key, so a stored -1 counts as missing too. 1 means
        // checked, and another value such as 0 or 2 means unchecked.
        int32_t v = plat::ini::GetInt(settingIni, "ICPrpgram", key, -1);
        if (v == -1) return std::nullopt;
        return v == 1;
    };
    checks.program = read("CheckProgram");
    checks.power = read("CheckPower");
    return checks;
}

bool WriteDialogChecks(const std::string& settingIni, bool program, bool power) {
    // An empty path is what SettingIniPath returns when there is no folder.
    if (settingIni.empty()) return false;
    plat::MakeDirectories(plat::DirOf(settingIni));
    // If the first key cannot be written, the second is not tried.
    return plat::ini::WriteString(settingIni, "ICPrpgram", "CheckProgram", program ? "1" : "0") &&
           plat::ini::WriteString(settingIni, "ICPrpgram", "CheckPower", power ? "1" : "0");
}

std::string SettingIniPath() {
    std::string folder = plat::AppDataDir();
    return folder.empty() ? std::string() : folder + "/setting.ini";
}

} // namespace icptext
