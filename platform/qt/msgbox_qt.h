// The message sink of a Qt program that has no dialog of its own: a box with the buttons, icon and
// default button the flags give, over the active window; the answer is the button pressed, Escape
// or the close button the box's Cancel (or No, or the only button).
#pragma once

#include "platform/msgbox.h"

namespace plat {

int ShowQtMessageBox(const MessageRequest& r);

// `sink` as a sink that any thread may call: a box asked for on another thread than the
// application's is shown on the application's (widgets live there only) while the caller waits
// for the answer.
GuiSink OnGuiThread(GuiSink sink);

} // namespace plat
