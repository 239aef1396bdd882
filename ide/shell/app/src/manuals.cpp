/*
 * Builds a manual's file name from a base name and a code page, looks for it along the
 * documentation folders and opens a given file in the system's viewer. OpenDocumentManual only
 * returns a path, and OpenManualFile is what starts the viewer, so a caller uses them in that
 * order. Message shows their failures to the user.
 */
#include "shellapp/manuals.h"

#include <vector>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "shellapp/environment.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

constexpr plat::StringRow kRows[] = {
    {38032, "Cannot find '%1!s!'"},
    {38055, "Unable to open '%1!s!'.\nPlease install Acrobat Reader."},
};
constexpr plat::StringTable kTable(kRows);

// The language module's text wins; kTable supplies the text when the module has none for the id.
int Message(QWidget* owner, uint32_t id, std::initializer_list<plat::MsgArg> args) {
    std::string text = LanguageModuleString(id).value_or(kTable.Load(id));
    return IdeMessageBox(owner, plat::FormatMessageText(text, args), plat::MB_OK | plat::MB_ICONINFORMATION);
}

std::optional<std::string> FindAlongDocFolders(const std::string& name) {
    std::vector<std::string> folders = Folders().docList;
    // The single folder counts only when the list is empty; otherwise the first folder with a
    // match wins.
    if (folders.empty() && !Folders().m_szDocFolder.empty()) folders.push_back(Folders().m_szDocFolder);
    for (const std::string& folder : folders)
        if (auto found = plat::FindNoCase(folder, name); found && plat::FileExists(*found)) return found;
    return std::nullopt;
}

} // namespace

int32_t ManualCodePage(int uiLanguage) {
    switch (uiLanguage) {
    case 0:
        switch (plat::SystemLanguage()) {
        case plat::kLangTraditionalChinese: return 950;
        case plat::kLangSimplifiedChinese: return 936;
        default: return 1252;
        }
    case 1: return 950;
    case 3: return 936;
    default: return 1252;
    }
}

std::optional<std::string> OpenDocumentManual(QWidget* owner, bool show, const std::string& base) {
    // With base "Guide" and UI language 3 this looks for "Guide(936).pdf".
    std::string name = plat::StrPrintf("%s(%d).pdf", base.c_str(), ManualCodePage(Languages().m_nUiLanguage));
    if (auto found = FindAlongDocFolders(name)) return found;
    if (OwnBrand() || show) {
        // name is overwritten, so a later message names the 1252 file.
        name = base + "(1252).pdf";
        if (auto found = FindAlongDocFolders(name)) return found;
    }
    if (show) Message(owner, 38032, {name});
    return std::nullopt;
}

bool OpenManualFile(QWidget* owner, const std::string& path) {
    if (plat::OpenDocument(path) == plat::OpenResult::Started) return true;
    Message(owner, 38055, {path});
    return false;
}

} // namespace shellapp
