// The documents of the Help menu: the table of their names per UI language, the lookups that turn
// a name into an installed file (the PDF manuals numbered by code page along the documentation
// path, the versioned documents of the installation's doc folder), and the desktop viewer they
// are opened with.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/process.h"

class QWidget;

namespace shellapp {

// The Help menu's documents: their commands, their entries of the document table, their menu texts
// (empty for a command no menu item carries), and how each is found and what a viewer that does
// not start says.
enum class HelpDocKind { Manual, ManualSystemError, Localized, DocFolder };
struct HelpDocument {
    uint32_t id;
    size_t entry;
    const char* text;
    HelpDocKind kind;
};
std::span<const HelpDocument> HelpDocuments();
// Null when the command is none of them.
const HelpDocument* FindHelpDocument(uint32_t command);
bool IsHelpDocumentCommand(uint32_t command);
// The path of a Help command's document when it is installed.
bool ResolveHelpDocument(uint32_t command, std::string* path);

// The base names of the Help menu's documents, one per menu position, for a UI language setting
// (0 the system's, 1 Traditional Chinese, 2 English, 3 Simplified Chinese).
const std::vector<std::string>& DocumentTable(int uiLanguage);

// The PDF manual "<base>(<code page>).pdf" of the UI language along the documentation path
// (QXDOC); under the own brand, or when showing, the English one "(1252)" next. With `show` a
// manual that is not there is said so. True with its path when found.
bool OpenDocumentManual(std::string* path, QWidget* owner, bool show, const std::string& base);

// The installed copy of a versioned document ("QS30700.doc" finds "QS30700E_V2.doc"): the
// language's letter (E, T, S) before English, the document's own extension before "pdf", the
// highest version among the names found. A path that does not exist when there is none.
std::string FindLocalizedDocument(const std::string& base, const std::string& docFolder);
// The installation's doc folder: "doc" beside the program's folder.
std::string InstallDocFolder();

// Opens a document with the desktop's viewer; tests put a stand-in here.
std::function<plat::OpenResult(const std::string& path)>& DocumentOpener();
// The system's words for why the viewer did not take a document.
std::string OpenFailureText(plat::OpenResult r);

} // namespace shellapp
