// The value tip's text: the variable under the mouse in a source view, while the target is stopped
// in debug mode, with its value.
#pragma once

#include <string>

#include "editorfeature/tipwindow.h"

namespace shellapp {

// The tip's text for the word at a text position of the view (line and character from 0); empty
// when nothing is to be shown there.
std::string ValueTipText(SourceView* view, int line, int character);

} // namespace shellapp
