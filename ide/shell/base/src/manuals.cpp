/*
 * Opens a manual through the document opener and, if that does not start, shows a message naming
 * the path and returns false.
 */
#include "shellapp/manuals.h"

#include "platform/msgbox.h"
#include "platform/strings.h"
#include "shellapp/helpdocs.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"

namespace shellapp {

namespace {

constexpr plat::StringRow kRows[] = {
    {38055, "Unable to open '%1!s!'.\nPlease install Acrobat Reader."},
};
constexpr plat::StringTable kTable(kRows);

} // namespace

bool OpenManualFile(QWidget* owner, const std::string& path) {
    if (DocumentOpener()(path) == plat::OpenResult::Started) return true;
    // The module's text wins; the row above serves when it has none.
    std::string text = LanguageModuleString(38055).value_or(kTable.Load(38055));
    IdeMessageBox(owner, plat::FormatMessageText(text, {path}), plat::MB_OK | plat::MB_ICONINFORMATION);
    return false;
}

} // namespace shellapp
