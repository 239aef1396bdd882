/*
 * Shows the shell's messages, either in a box or, during a command-line run, as lines in that
 * run's log. The helpers for string ids, system errors and module loading all end in
 * IdeMessageBox, which applies the brand's wording and picks between the two by g_console.
 * InstallCommandLineMessageLog sets that pointer and must run before the first message that is
 * meant for the log.
 */
#include "shellapp/idemsgbox.h"

#include <QWidget>

#include <cstring>

#include "platform/module.h"
#include "shellapp/cmdline.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {

// Not owned. InstallCommandLineMessageLog(nullptr) has to be called before the object goes away,
// because the library log callback holds the same pointer.
IdeCommandLine* g_console = nullptr;  // the log of a command-line run

} // namespace

std::string MessageCaption() { return ProfileName(Brand()); }

int IdeMessageBox(QWidget* /*owner*/, std::string_view text, uint32_t type) {
    std::string shown = BrandText(text);
    if (g_console) {
        g_console->WriteConsoleLine("MessageBox:" + shown);
        // No button was pressed, so a caller that asks a question must be ready for 0 as the
        // answer.
        return 0;
    }
    return plat::MessageBoxEx(shown, MessageCaption(), type, MessageButtonLanguage());
}

int IdeMessageBoxId(uint32_t id, QWidget* owner, uint32_t type, std::initializer_list<plat::MsgArg> args) {
    return IdeMessageBox(owner, IdeFormat(id, args), type);
}

void PostIdeMessageBox(QWidget* owner, std::string text) {
    // The box opens from the event loop of the owner's thread, after the caller has returned, so
    // the text is moved into the call. Qt drops the call if the owner is destroyed first.
    QMetaObject::invokeMethod(
        owner, [owner, text = std::move(text)] { IdeMessageBox(owner, text, plat::MB_OK | plat::MB_ICONINFORMATION); },
        Qt::QueuedConnection);
}

uint16_t GetUiLanguageId(int32_t codePage) {
    if (codePage == 936) return plat::kLangSimplifiedChinese;
    if (codePage == 950) return plat::kLangTraditionalChineseNeutral;
    return plat::kLangEnglish;
}

uint16_t MessageButtonLanguage() {
    const int index = Languages().m_nUiLanguage;
    int32_t codePage = GetUiCodePage(index);
    // The system's default language: its code page is UTF-8 here, so the locale's language says
    // which Chinese code page it stands for.
    if (index == 0) {
        const plat::LangId system = plat::SystemLanguage();
        if (system == plat::kLangSimplifiedChinese) codePage = 936;
        else if (system == plat::kLangTraditionalChinese) codePage = 950;
    }
    return GetUiLanguageId(codePage);
}

bool FormatSystemErrorText(int code, std::string* text) {
    if (code == 0) return false;
    char buf[256];
    // This form of strerror_r returns the text, which need not be in buf, so only the returned
    // pointer is used.
    const char* s = strerror_r(code, buf, sizeof buf);
    if (!s || !*s) return false;
    *text = s;
    return true;
}

void ShowSystemErrorBox(int code, QWidget* owner) {
    std::string text;
    if (FormatSystemErrorText(code, &text) && !text.empty()) IdeMessageBox(owner, text, plat::MB_OK | plat::MB_ICONINFORMATION);
}

void InstallCommandLineMessageLog(IdeCommandLine* line) {
    if (!line) {
        if (g_console) plat::SetCommandLineLog({});
        g_console = nullptr;
        return;
    }
    // Outside command-line mode nothing changes, and a log installed earlier stays in place.
    if (!line->IsCommandLineMode()) return;
    g_console = line;
    // Messages of the libraries (project model, build driver) reach the same log.
    plat::SetCommandLineLog([line](std::string_view text) { line->WriteConsoleLine(text); }, 0);
}

bool LoadModuleOrReport(plat::Module& module, const std::string& name) {
    if (module.Load(name)) return true;
    std::string text = IdeFormat(IDS_UNABLE_TO_LOAD, {module.path().empty() ? name : module.path()});
    if (!module.error().system.empty()) text += " (" + module.error().system + ")";
    IdeMessageBox(nullptr, text, plat::MB_OK | plat::MB_ICONERROR);
    return false;
}

} // namespace shellapp
