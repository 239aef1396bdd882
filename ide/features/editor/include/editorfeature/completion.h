// The source view's completion list, parameter tip and symbol tips: the symbols of the class
// view's parse of the file (or, while it has none, the view's own parse of its text) listed as the
// user types, the declaration of the function whose arguments are typed, and the declaration of
// the symbol under the mouse when the engine has no text there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/completion.h"

class QIcon;
class QListWidget;

namespace symbols {
class CFunInfo;
}

namespace shellapp {

class SourceView;

// The class view's parses a lookup in a file reads, for a reader on the user interface thread:
// the file's own (null while there is none or a worker is parsing it) and the project's other
// files in the class view's order, the file's own place in that order being before others[after];
// none that a worker is parsing. The class view sets the provider.
struct LookupContexts {
    symbols::CFunInfo* own = nullptr;
    std::vector<symbols::CFunInfo*> others;
    size_t after = 0;
};
void SetClassViewContextProvider(std::function<LookupContexts(const std::string& path)> provider);
// The icons of the symbols' kinds (0 to 5), which the list shows as the class view does.
const QIcon& SymbolImage(int index);

void AttachCompletion(SourceView* view);
// Hides the view's completion list, parameter tip and value tip.
void HideCompletion(SourceView* view);
// The view's list, for tests.
QListWidget* CompletionListOf(SourceView* view);
// The declaration of the symbol at a text position (line and character from 0); empty for none.
std::u16string DeclarationAt(SourceView* view, int line, int character);
// Where that symbol is declared: its file and line (from 0); false when none is known.
bool DefinitionAt(SourceView* view, int line, int character, std::string* file, int* declaredLine);

} // namespace shellapp
