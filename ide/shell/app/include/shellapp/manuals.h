// The suite's PDF manuals in the documentation folders, named by title and UI code page, and the
// desktop viewer that opens a document.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace shellapp {

// The code page a manual's name carries for a UI language setting (0: the system's language).
int32_t ManualCodePage(int uiLanguage);

// "<base>(<code page>).pdf" along the documentation folders; under the own brand, or when `show`
// is set, the English manual stands in for a missing one. Not found: with `show`, "Cannot find"
// names the last name tried.
std::optional<std::string> OpenDocumentManual(QWidget* owner, bool show, const std::string& base);

// Hands a document to the desktop's viewer; a failure names the document and asks for a PDF reader.
bool OpenManualFile(QWidget* owner, const std::string& path);

} // namespace shellapp
