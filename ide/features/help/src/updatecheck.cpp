/*
 * Fetches the server's tool page over HTTPS, picks two release names out of it and compares the
 * numbers in them with the running IDE and the installed package. CheckForUpdates drives this:
 * QueryServerVersions downloads and parses the page, and the outcome goes out through the
 * functions of the host. The code opens no window itself, which lets it run on a background
 * thread. A number that cannot be found counts as 0, so a missing installed package makes any
 * dated release look newer.
 */
#include "help/updatecheck.h"

#include <cctype>

#include "builddriver/buildenv.h"
#include "controls/httpsession.h"
#include "controls/litehtml.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/idestrings.h"
#include "shellapp/ideprofile.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {
constexpr const char* kSection = "AppUpdateSetting";
}

void ReadUpdateSettings(const std::string& settingsFile, UpdateCheckRequest& request) {
    // A missing key counts as switched on, and any value other than 0 is turned into 1.
    request.checkIde = plat::ini::GetInt(settingsFile, kSection, "ChkIDE", 1) != 0;
    request.checkPackage = plat::ini::GetInt(settingsFile, kSection, "ChkMCU", 1) != 0;
}

void WriteUpdateSettings(const std::string& settingsFile, int32_t checkIde, int32_t checkPackage) {
    plat::ini::WriteString(settingsFile, kSection, "ChkIDE", checkIde ? "1" : "0", plat::IniEncoding::Utf16Le);
    plat::ini::WriteString(settingsFile, kSection, "ChkMCU", checkPackage ? "1" : "0", plat::IniEncoding::Utf16Le);
}

std::string UpdateBaseUrl(const std::string& settingsFile) {
    const std::string server = plat::ini::GetString(settingsFile, kSection, "Server", "");
    if (server.empty()) return {};
    return "https://" + server + "/writerreg/toolsdownload/";
}

int32_t IdeVersionNumber(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != '.') digits += c;
    int32_t n = int32_t(std::strtol(digits.c_str(), nullptr, 10));
    // Two-part versions are scaled up to compare with three-part ones: 72 becomes 720, below 725.
    return n < 100 ? n * 10 : n;
}

int32_t NumberAt(const std::string& text, size_t index) {
    int32_t n = 0;
    // The cast matters because isdigit is undefined for negative char values. An index past the
    // end gives 0.
    for (size_t i = index; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) n = n * 10 + (text[i] - '0');
    return n;
}

int32_t InstalledPackageDate(const std::string& iniPath) {
    const std::string value = plat::ini::GetString(iniPath, "UPDATE", "FILE", "", 259);
    // The number starts right after the seven characters of the prefix: "QX-MCUi240315" gives
    // 240315. Dates in this form compare correctly as plain numbers.
    if (value.size() < 7 || !plat::IEquals(value.substr(0, 7), "QX-MCUi")) return 0;
    return NumberAt(value, 7);
}

bool FindToolEntryText(const std::u16string& page, const std::string& key, std::string& text) {
    if (page.empty()) return false;
    controls::CHtmlElementCollection collection;
    collection.SetFilter("p", "data-tool", key);
    controls::CLiteHTMLReader reader;
    reader.SetText(page);
    reader.handler = &collection;
    // Two matches are refused like none, so an ambiguous page never decides which file is offered.
    if (reader.ParseDocument() == 0 || collection.matched != 1) return false;
    std::u16string inner;
    if (!collection.GetMatchedText(page, inner)) return false;
    text = controls::TrimChars(" \t\r\n", plat::Utf16ToUtf8(inner));
    // The text names a file on the server and in the temporary folder: a plain name only.
    if (text.empty()) return false;
    // Read as unsigned, the bytes of non-ASCII UTF-8 characters are above 0x7F and pass; as signed
    // values they would fall below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '"' || c == '%') return false;
    return text != "." && text != "..";
}

bool QueryServerVersions(ServerVersions& versions, const std::string& baseUrl, const std::string& caFile) {
    if (baseUrl.empty()) return false;
    controls::HttpSession session(baseUrl);
    session.caFile = caFile;
    if (!session.Send("GET")) return false;
    std::string temp;
    if (!build::MakeGuidTempPath(&temp, "tmp")) return false;
    // Removes the temporary page on each return that follows, including the early ones.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeAfter{temp};
    if (!session.SaveBody(temp)) return false;
    auto bytes = plat::ReadFileBytes(temp);
    if (!bytes) return false;
    auto page = controls::DecodeUtf8Text(*bytes);
    if (!page) return false;
    const std::string prefix = Brand().m_strPrefix.empty() ? "QX" : Brand().m_strPrefix;
    std::string ide, package;
    if (!FindToolEntryText(*page, prefix + "-Benchline", ide) || !FindToolEntryText(*page, prefix + "-MCUUpdate", package))
        return false;
    // Reached only with both entries found, so a failed query leaves the caller's structure
    // unchanged.
    versions.ideText = ide;
    versions.packageText = package;
    versions.ideNumber = NumberAt(ide, 9);
    // The same scaling as in IdeVersionNumber, so both sides compare alike.
    if (versions.ideNumber < 100) versions.ideNumber *= 10;
    versions.packageDate = NumberAt(package, 7);
    return true;
}

void CheckForUpdates(const UpdateCheckRequest& request, const UpdateCheckHost& host) {
    if (!request.checkIde && !request.checkPackage) return;
    const bool manual = !request.automatic;
    ServerVersions server;
    if (!QueryServerVersions(server, host.baseUrl, host.caFile)) {
        if (manual && host.message) host.message(IDS_SERVER_VERSION_FAILED);
        return;
    }
    bool newer = false;
    auto offer = [&](const std::string& shown, const std::string& title, const std::string& fileName) {
        // Set even if the user then declines, which keeps the closing "latest version" message
        // from appearing.
        newer = true;
        const std::string text = IdeFormat(IDS_NEW_VERSION_FOUND, {shown});
        if (!manual) {
            if (host.balloon) host.balloon(title, text);
        } else if (host.askYesNo && host.askYesNo(text) && host.download) {
            host.download(fileName);
        }
    };
    if (request.checkIde && server.ideNumber > IdeVersionNumber(host.runningVersion)) {
        std::string shown;
        build::ParseVersionFromFileName(server.ideText, &shown);
        offer(shown, IdeString(IDS_PRODUCT_NAME), server.ideText);
        return;  // a newer IDE brings its own chip support
    }
    if (request.checkPackage && server.packageDate > InstalledPackageDate(host.packageIni)) {
        // 240315 splits into 24, 03 and 15 and is shown as "2024/03/15".
        const int32_t d = server.packageDate;
        offer(plat::StrPrintf("20%02d/%02d/%02d", int(d / 10000), int(d % 10000 / 100), int(d % 100)), IdeString(IDS_MCU_UPDATE),
              server.packageText);
    }
    // An automatic check that finds nothing newer ends silently.
    if (manual && !newer && host.message) host.message(IDS_LATEST_VERSION);
}

} // namespace shellapp
