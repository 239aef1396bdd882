// The source view's completion list, parameter tip and symbol tips: the symbols of the class
// view's parse of the file (or, while it has none, the view's own parse of its text) listed as the
// user types, the declaration of the function whose arguments are typed, and the declaration of
// the symbol under the mouse when the engine has no text there.
#pragma once

#include <functional>
#include <string>

#include "editor/completion.h"

class QListWidget;

namespace symbols {
class CFunInfo;
}

namespace shellapp {

class SourceView;

// The class view's parse of a file, for a reader on the user interface thread; null while it has
// none (or a worker is parsing it). The class view sets it.
void SetClassViewContextProvider(std::function<symbols::CFunInfo*(const std::string& path)> provider);

void AttachCompletion(SourceView* view);
// The view's list, for tests.
QListWidget* CompletionListOf(SourceView* view);
// The declaration of the symbol at a text position (line and character from 0); empty for none.
std::u16string DeclarationAt(SourceView* view, int line, int character);

} // namespace shellapp
