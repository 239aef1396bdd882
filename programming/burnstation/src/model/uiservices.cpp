#include "burnstation/uiservices.h"

#include <array>
#include <cctype>
#include <cstdlib>

#include "burnstation/app.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace burnstation {

namespace {

struct Scheme {
    const char* name;
    uint32_t color;
};
// The desktop entries take the classic desktop's colours.
const Scheme kScheme[] = {
    {"DEF_BACKGROUND", 0xFFFFFF},
    {"DEF_TEXT", 0x000000},
    {"DEF_SELBACKGROUND", 0xD1B499},
    {"DEF_SELTEXT", 0xFFFFFF},
    {"DEF_DESELBACKGROUND", 0xDBCDBF},
    {"DEF_DESELTEXT", 0x000000},
    {"BLACK", 0x000000},
    {"BLUE", 0xFF0000},
    {"GREEN", 0x00FF00},
    {"CYAN", 0xFFFF00},
    {"RED", 0x0000FF},
    {"MANGENTA", 0xFF00FF},
    {"YELLOW", 0x00FFFF},
    {"WHITE", 0xFFFFFF},
    {"DARKBLUE", 0x800000},
    {"DARKGREEN", 0x008000},
    {"BLUEGREEN", 0x808000},
    {"BROWN", 0x000080},
    {"PURPUR", 0x800080},
    {"OLIV", 0x008080},
    {"DARKGRAY", 0x808080},
    {"LIGHTGRAY", 0xC0C0C0},
    {"LIGHTBLUE", 0xF0CAA6},
    {"DARKWHITE", 0xF0FBFF},
    {"MIDDLEGRAY", 0xA4A0A0},
    {"", 0xFEE6CE},
    {"", 0xF0F0F0},
};

thread_local const ButtonCaptions* tActiveCaptions = nullptr;

} // namespace

uint32_t GetSchemeColor(int index) {
    return index >= 0 && index < int(std::size(kScheme)) ? kScheme[index].color : 0x008000;
}

const char* GetSchemeColorName(int index) {
    return index >= 0 && index < int(std::size(kScheme)) ? kScheme[index].name : "";
}

const ButtonCaptions* ActiveButtonCaptions() {
    return tActiveCaptions;
}

int HookedMessageBox(const CProgrammerApp& app, const std::string& text, const std::string& caption,
                     uint32_t type) {
    const ButtonCaptions captions{app.TranslateText("S_YES"), app.TranslateText("S_NO"),
                                  app.TranslateText("S_CANCEL"), app.TranslateText("S_OK")};
    // In force for this thread until the box closes, boxes opened from inside it included.
    const ButtonCaptions* before = tActiveCaptions;
    tActiveCaptions = &captions;
    const int answer = plat::MessageBox(text, caption, type);
    tActiveCaptions = before;
    return answer;
}

std::string FindViewerInFolder(const std::string& folder) {
    std::string dir = folder;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    if (dir.empty()) return {};
    std::string last = plat::FileNameOf(plat::ToSlashes(dir));
    for (char& c : last)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (last != "BIN") {
        const auto bin = plat::FindNoCase(dir, "BIN");
        if (!bin) return {};
        dir = *bin;
    }
    return plat::FindProgramNoCase(dir, "fusesheet.exe").value_or("");
}

bool AcceptViewerFolder(CProgrammerApp& app, const std::string& folder) {
    const std::string viewer = FindViewerInFolder(folder);
    app.WriteSetting("FUSESHEET_EXE", "Path", viewer);
    if (viewer.empty()) {
        app.ShowMessage("Can not find fusesheet.exe.", 0, "Warning", true);
        return false;
    }
    std::vector<std::string> argv = {viewer};
    if (!app.currentFile.empty()) argv.push_back(app.currentFile);
    return plat::StartDetached(argv);
}

std::string GetWriterFirmwarePath(const std::string& programFolder, const std::string& name) {
    return plat::JoinPath(plat::JoinPath(programFolder, "WriterFW"), name + ".HEX");
}

std::string GetDocumentsFolder() {
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR");
        d && plat::IsAbsolutePath(d) && plat::DirectoryExists(d))
        return d;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const std::string docs = plat::JoinPath(home, "Documents");
    return plat::DirectoryExists(docs) ? docs : std::string();
}

bool HexValueAccepts(int length, int maxChars, bool hexOnly, char32_t ch) {
    if (ch == 8) return true;
    if (maxChars >= 0 && length >= maxChars) return false;
    if (!hexOnly) return true;
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == 22;
}

} // namespace burnstation
