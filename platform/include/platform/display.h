// Whether a program can show its windows: a Qt platform other than X11 or Wayland named in
// QT_QPA_PLATFORM (offscreen, for one), or DISPLAY or WAYLAND_DISPLAY set.
#pragma once

namespace plat {

bool DisplayAvailable();

} // namespace plat
