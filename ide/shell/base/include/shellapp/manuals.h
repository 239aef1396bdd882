// Opening a manual from a link of the settings pages.
#pragma once

#include <string>

class QWidget;

namespace shellapp {

// Hands a document to the desktop's viewer; a failure names the document and asks for a PDF reader.
bool OpenManualFile(QWidget* owner, const std::string& path);

} // namespace shellapp
