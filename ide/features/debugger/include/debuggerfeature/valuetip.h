// The value tip's text: the variable under the mouse in a source view, while the target is stopped
// in debug mode, with its value.
#pragma once

#include <string>
#include <string_view>

class QObject;

namespace editor {
class CCrystalTextBuffer;
}

namespace shellapp {

// Whether a source view of the window shows value tips now: the project asks for them and the
// program, started under the debugger, is stopped on a connected target.
bool ValueTipsShown(const QObject* window);
// The tip's text for the word at a text position (line and character from 0) of a source view's
// text in the window, or for the text selected there, which is the expression as it stands; empty
// when nothing is to be shown there.
std::string ValueTipText(const QObject* window, const editor::CCrystalTextBuffer& buffer, int line, int character,
                         std::u16string_view selected = {});

} // namespace shellapp
