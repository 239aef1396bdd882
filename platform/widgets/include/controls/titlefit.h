// Top-level windows wide enough for a window manager to show their titles whole: a small
// window (a floating panel, a short dialog) otherwise gets its title cut to "Ru... n...".
#pragma once

#include <QString>

class QWidget;

namespace controls {

// The width a top-level window needs for its title bar to show `title`: the title in the bold
// face of the application's font, with room for the frame's icon and buttons.
int TitleBarWidth(const QString& title);
// Raises the minimum width of `window` to what its title needs; a wider minimum stays.
void FitTitle(QWidget* window);

} // namespace controls
